// The pattern time format: reading a text into a record.
#include <cstring>

#include "foundation/integer_text.h"
#include "foundation/number_text.h"
#include "foundation/time_format.h"

namespace oq::util::conv {

namespace {

bool IsDigit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }

// Two's-complement addition: saturated field values must not overflow.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

enum class Meridiem { kNone, kAm, kPm };

}  // namespace

TimeRecord& TimeFormatImp::ParseBuffer(TimeRecord& out, const char16_t* text,
                                       const std::uint32_t& length) {
    rgo::Vector<rgo::String> tokens;
    const std::uint32_t count = text == nullptr ? 0 : length;
    if (fixedWidth != 0) {
        TokensFixedWidth(text, count, tokens);
    } else {
        TokensDelimited(text, count, tokens);
    }
    RecordFill(out, tokens);
    return out;
}

// Piece i, as long as run i, is the token of run i; a last piece cut short is dropped.
void TimeFormatImp::TokensFixedWidth(const char16_t* text, std::uint32_t length,
                                     rgo::Vector<rgo::String>& tokens) const {
    std::uint32_t offset = 0;
    for (const rgo::String* run = runs.Begin(); run != runs.End(); ++run) {
        const std::uint32_t width = run->Length();
        if (width > length - offset) break;
        tokens.PushBack(rgo::String(text + offset, width));
        offset += width;
    }
}

// Digits make field tokens; other characters make literal tokens, each matched against the runs
// still ahead so that the token list stays aligned with the runs.
void TimeFormatImp::TokensDelimited(const char16_t* text, std::uint32_t length,
                                    rgo::Vector<rgo::String>& tokens) const {
    const std::uint32_t runCount = runs.Size();
    std::uint32_t position = 0;
    rgo::String digits;
    rgo::String literal;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (IsDigit(unit)) {
            digits += unit;
            continue;
        }
        // The digits so far filled the field run at the position.
        if (!digits.IsEmpty() && position < runCount) ++position;

        if (twelveHour != 0 && position < runCount && IsAmPm(runs.At(position)->CStr()[0])) {
            // The marker takes as many characters as its run is long; the one after it is
            // skipped.
            const std::uint32_t width = runs.At(position)->Length();
            const std::uint32_t taken = width < length - i ? width : length - i;
            literal.Append(text + i, taken);
            i += taken;
            ++position;
        } else {
            std::uint32_t end = i + 1;
            while (end < length && text[end] == unit) ++end;
            literal.Append(text + i, end - i);
            i = end - 1;
            std::uint32_t match = position;
            while (match < runCount && runs.At(match)->Compare(literal) != 0) ++match;
            if (match < runCount) {
                // Tokens i < match - 1 stay; the digits (if any) and the literal follow. A match
                // at the first run has nothing before it to align.
                if (match > 0) tokens.Resize(match - 1);
                position = match + 1;
            } else {
                position = runCount;
            }
        }
        if (!digits.IsEmpty()) {
            tokens.PushBack(digits);
            digits = u"";
        }
        tokens.PushBack(literal);
        literal = u"";
    }
    if (!digits.IsEmpty()) tokens.PushBack(digits);
}

const char* TimeFormatImp::Narrow(const char* prefix, const rgo::String& token) {
    const auto prefixLength = static_cast<std::uint32_t>(std::strlen(prefix));
    scratch.Clear();
    scratch.Reserve(prefixLength + token.Length() + 1);
    for (const char* p = prefix; *p != 0; ++p) scratch.PushBack(*p);
    for (const char16_t* unit = token.Begin(); unit != token.End(); ++unit) {
        scratch.PushBack(static_cast<char>(static_cast<unsigned char>(*unit & 0xFF)));
    }
    scratch.PushBack(0);
    return scratch.Begin();
}

void TimeFormatImp::RecordFill(TimeRecord& out, const rgo::Vector<rgo::String>& tokens) {
    out = TimeRecord{};
    Meridiem meridiem = Meridiem::kNone;
    const std::uint32_t count = runs.Size() < tokens.Size() ? runs.Size() : tokens.Size();
    for (std::uint32_t i = 0; i < count; ++i) {
        const rgo::String& token = *tokens.At(i);
        if (token.IsEmpty()) continue;
        const rgo::String& run = *runs.At(i);
        const char16_t letter = run.CStr()[0];
        if (!IsFieldLetter(letter)) continue;
        if (IsAmPm(letter)) {
            const char16_t first = token.CStr()[0];
            if (first == u'A' || first == u'a') meridiem = Meridiem::kAm;
            if (first == u'P' || first == u'p') meridiem = Meridiem::kPm;
            continue;
        }
        if (letter == u'f') {
            out.fraction = StringToDouble(Narrow("0.", token));
            continue;
        }
        const std::int32_t value = TextToInt32(Narrow("", token));
        if (std::int32_t TimeRecord::*field = PlainField(letter)) {
            out.*field = value;
        } else if (letter == u'Y') {
            out.year = value;
            // Two-digit years: 00-59 are 2000-2059, 60-100 are 1960-2000.
            if (TwoDigitYear(run) && value >= 0 && value <= 100) {
                out.year += value < 60 ? 2000 : 1900;
            }
        } else {  // h
            out.hour = compatible ? value : WrappingAdd(out.hour, value);
        }
    }
    if (meridiem == Meridiem::kAm && out.hour == 12) out.hour = 0;
    if (meridiem == Meridiem::kPm && out.hour != 12) out.hour = WrappingAdd(out.hour, 12);
}

}  // namespace oq::util::conv
