// The pattern time format: the object, its pattern runs and the factories.
#include "foundation/time_format.h"

#include "foundation/mem_alloc.h"

namespace oq::util::conv {

namespace {

// The field letters in the order of the localized letters; the compatible format knows the
// first seven.
constexpr char16_t kFieldLetters[] = u"YMDhmsfpP";
// Leaves out the terminating NUL of the array. The AM/PM letters stand last, so a loop that stops
// after seven letters leaves out exactly those two.
constexpr std::uint32_t kLetterCount = 9;
constexpr std::uint32_t kCompatibleLetterCount = 7;

}  // namespace

// Pairs with the operator delete below: the block comes from MemAlloc, so it has to go back
// through MemFree.
void* TimeFormatImp::operator new(std::size_t bytes) { return rgo::MemAlloc(bytes); }

void TimeFormatImp::operator delete(void* block) noexcept { rgo::MemFree(block); }

TimeFormatImp::~TimeFormatImp() = default;

std::uint32_t TimeFormatImp::Release() {
    // Kept in a local because the member is gone once the object has deleted itself.
    const std::uint32_t count = --refCount;
    if (count == 0) {
        // The virtual destructor lets this also destroy a TimeFormatImp_1_3 in full.
        delete this;
    }
    return count;
}

std::uint32_t TimeFormatImp::AddRef() { return ++refCount; }

bool TimeFormatImp::IsAmPm(char16_t unit) const noexcept {
    return !compatible && (unit == u'p' || unit == u'P');
}

// Tests the seven letters both formats share; p and P go through IsAmPm, which turns them down in
// the compatible format and so makes them literal text there.
bool TimeFormatImp::IsFieldLetter(char16_t unit) const noexcept {
    for (std::uint32_t i = 0; i < kCompatibleLetterCount; ++i) {
        if (unit == kFieldLetters[i]) return true;
    }
    return IsAmPm(unit);
}

// A run of exactly two: "YY" writes 2024 as 24 and reads 24 back as 2024, while "Y" and "YYYY"
// carry the whole year.
bool TimeFormatImp::TwoDigitYear(const rgo::String& run) const noexcept {
    return !compatible && run.Length() == 2;
}

// Null tells FieldWrite and RecordFill that the letter needs handling of its own, as Y, h and f
// do.
std::int32_t TimeRecord::*TimeFormatImp::PlainField(char16_t letter) noexcept {
    switch (letter) {
        case u'M':
            return &TimeRecord::month;
        case u'D':
            return &TimeRecord::day;
        case u'm':
            return &TimeRecord::minute;
        case u's':
            return &TimeRecord::second;
        default:
            return nullptr;
    }
}

// Works on a copy. Letters "JMT" turn "TT.MM.JJJJ" into "DD.MM.YYYY"; characters not listed stay,
// so an unlisted "h" is still the hour.
bool TimeFormatImp::PatternSetLocalized(const rgo::String& pattern, const rgo::String& letters) {
    const std::uint32_t known = compatible ? kCompatibleLetterCount : kLetterCount;
    const std::uint32_t count = letters.Length() < known ? letters.Length() : known;
    rgo::String mapped(pattern);
    for (char16_t* unit = mapped.Begin(); unit != mapped.End(); ++unit) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (*unit == letters.CStr()[i]) {
                *unit = kFieldLetters[i];
                // Without the stop a mapped unit could be mapped again: with letters "MY", 'M'
                // becomes 'Y' and the next step would turn it back into 'M'.
                break;
            }
        }
    }
    return PatternSet(mapped);
}

bool TimeFormatImp::PatternSet(const rgo::String& pattern) {
    runs.Clear();
    twelveHour = 0;
    fixedWidth = 0;

    // A run is one repeated character; AM/PM letters in any mix form one run.
    const char16_t* const text = pattern.CStr();
    const std::uint32_t length = pattern.Length();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (IsAmPm(text[i])) twelveHour = 1;
        const bool last = i + 1 == length;
        // Testing for the last unit first keeps text[i + 1] inside the pattern. "hh:mm" gives
        // "hh", ":", "mm"; no run is ever empty, so reading a run's first unit is valid.
        if (last || (text[i + 1] != text[i] && !(IsAmPm(text[i]) && IsAmPm(text[i + 1])))) {
            runs.PushBack(rgo::String(text + start, i + 1 - start));
            start = i + 1;
        }
    }

    // Two field runs next to each other make the texts fixed-width; an AM/PM run following a
    // field run does not count as the second.
    std::uint32_t adjacent = 0;
    for (const rgo::String* run = runs.Begin(); run != runs.End(); ++run) {
        const char16_t first = run->CStr()[0];
        if (!IsFieldLetter(first)) {
            adjacent = 0;
            continue;
        }
        if (++adjacent < 2) continue;
        if (twelveHour != 0 && IsAmPm(first)) {
            // Staying at 1 lets a field after the marker still count: "hh:mmpp" remains delimited,
            // "hhppmm" becomes fixed-width.
            adjacent = 1;
            continue;
        }
        fixedWidth = 1;
        break;
    }
    return true;
}

TimeRecord& TimeFormatImp::ParseText(TimeRecord& out, const rgo::String& text) {
    return Parse(out, text);
}

TimeRecord& TimeFormatImp::Parse(TimeRecord& out, const rgo::String& text) {
    const std::uint32_t length = text.Length();
    return ParseBuffer(out, text.CStr(), length);
}

rgo::String& TimeFormatImp::FormatText(rgo::String& out, const TimeRecord& record) {
    return Format(out, record);
}

namespace {

// Sets the pattern of a new format; the format is released when that throws.
template <class Set>
ITimeFormat* Created(TimeFormatImp* format, Set set) {
    try {
        set(*format);
    } catch (...) {
        // Drops the only reference, which deletes the format before the exception goes on.
        format->Release();
        throw;
    }
    return format;
}

}  // namespace

ITimeFormat* TimeFormatCreate(const rgo::String& pattern) {
    return Created(new TimeFormatImp(), [&](ITimeFormat& f) { f.PatternSet(pattern); });
}

ITimeFormat* TimeFormatCreateLocalized(const rgo::String& pattern, const rgo::String& letters) {
    return Created(new TimeFormatImp(),
                   [&](ITimeFormat& f) { f.PatternSetLocalized(pattern, letters); });
}

// The constructor sets the compatible rules before the pattern is split, as the splitting depends
// on them: "hhpp" becomes an hour run and a literal "pp", with no twelve-hour clock.
ITimeFormat* TimeFormat13Create(const rgo::String& pattern) {
    return Created(new compatibility::TimeFormatImp_1_3(),
                   [&](ITimeFormat& f) { f.PatternSet(pattern); });
}

ITimeFormat* TimeFormat13CreateLocalized(const rgo::String& pattern, const rgo::String& letters) {
    return Created(new compatibility::TimeFormatImp_1_3(),
                   [&](ITimeFormat& f) { f.PatternSetLocalized(pattern, letters); });
}

}  // namespace oq::util::conv
