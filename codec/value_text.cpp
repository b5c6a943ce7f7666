/*
 * Turns ids, numbers and times into their stored text and reads ids back. InstanceIdWrite is the
 * one place that spells an id, shared by InstanceIdFormat and the reference tokens, and
 * InstanceIdParse checks the prefix before it hands the rest to InstanceIdTextRead. FileChunkSink
 * and TimeTextWriter keep state between calls: a failure mark and a count for the one, a format
 * and a text buffer for the other.
 */
#include "codec/value_text.h"

#include <algorithm>

#include "foundation/integer_text.h"

namespace QRV {

namespace {

bool IdEnd(char16_t unit) noexcept {
    return unit == 0 || unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

}  // namespace

std::uint32_t InstanceIdWrite(std::int32_t id, char* out) noexcept {
    out[0] = 'k';
    out[1] = 'o';
    out[2] = 'r';
    // The longest id, -2147483648, takes 11 units after the prefix, so out needs room for 14.
    return 3 + static_cast<std::uint32_t>(std::to_chars(out + 3, out + 14, id).ptr - (out + 3));
}

oq::rgo::String InstanceIdFormat(std::int32_t id) {
    char text[16];
    const std::uint32_t length = InstanceIdWrite(id, text);
    return oq::rgo::String(text, text + length);
}

std::int32_t InstanceIdTextRead(const char16_t* text) {
    char16_t digits[21];
    std::uint32_t count = 0;
    // A quote does not end the copy: from 12") all four units are taken, and the conversion stops
    // after the leading digits with 12.
    for (; text != nullptr && count < 20 && !IdEnd(text[count]); ++count) {
        digits[count] = text[count];
    }
    digits[count] = 0;
    return oq::util::conv::TextToInt32(digits);
}

std::int32_t InstanceIdParse(const char16_t* text) {
    if (text == nullptr || text[0] != u'k' || text[1] != u'o' || text[2] != u'r') {
        DataCache::ErrorCodeThrow(DataCache::cErrBadInstanceId);
    }
    return InstanceIdTextRead(text + 3);
}

void ReferenceTokenAppend(oq::rgo::String& out, std::int32_t id) {
    char token[24] = {'i', 'd', '(', '"'};
    std::uint32_t length = 4 + InstanceIdWrite(id, token + 4);
    token[length++] = '"';
    token[length++] = ')';
    char16_t wide[24];
    std::copy(token, token + length, wide);
    out.Append(wide, length);
}

void FloatValueAppend(oq::rgo::String& out, double value) {
    oq::util::conv::FloatWrite(out, 0, detail::FloatTextDigits(value), value);
}

void FloatValueAppend(oq::rgo::String& out, float value) {
    // Widened first, so the 15 digits show the float's exact value: 0.1f is written as
    // 0.100000001490116.
    FloatValueAppend(out, static_cast<double>(value));
}

void Int64ValueAppend(oq::rgo::String& out, std::int64_t value) {
    char16_t text[oq::util::conv::kIntegerTextMax];
    out.Append(text, oq::util::conv::Int64ToText(value, text));
}

void FileChunkSink::Flush() {
    if (used_ == 0) return;
    if (!failed_) {
        std::uint32_t done = 0;
        if (!oq::platform::FileWrite(file_, chunk_, used_, done) || done != used_) {
            failed_ = true;
        } else {
            units_ += used_;
        }
    }
    // Emptied after a failure too, because Room and Put count on a free chunk once Flush returns.
    used_ = 0;
}

namespace detail {

// The result refers to the writer's own buffer and holds only until the next call.
const oq::rgo::String& TimeTextWriter::Text(const oq::rgo::Timestamp& time) {
    text_.EmptyKeepBuffer();
    if (pattern_ == nullptr) {
        oq::util::conv::TimeFormatDefault(time, text_);
        return text_;
    }
    if (!format_) {
        format_.Reset(oq::util::conv::TimeFormatCreate(*pattern_));
        if (!format_) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    }
    const oq::rgo::TimestampParts parts = time.Split();
    // Keeps the year within four digits and a sign.
    const oq::util::conv::TimeRecord record{std::clamp<std::int32_t>(parts.year, -9999, 9999),
                                            parts.month,
                                            parts.day,
                                            parts.hour,
                                            parts.minute,
                                            parts.second,
                                            time.FractionGet()};
    format_->Format(text_, record);
    return text_;
}

}  // namespace detail

}  // namespace QRV
