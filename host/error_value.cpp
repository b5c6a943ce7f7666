/*
 * Builds the code and text of a host error value. The located constructor cuts a source path down
 * to its stem and writes the opening of the message, after which callers chain << to add details.
 * Each << appends to the text and leaves the code alone. The integer overloads widen to 64 bits
 * without changing the value and meet in AppendSigned or AppendUnsigned.
 */
#include "host/error_value.h"

#include <cstring>
#include <type_traits>

#include "host/number_chars.h"
#include "host/text_append.h"

namespace DataCache {

// Standard layout puts the code at offset 0, where the host's layout has it; a virtual method
// would break this.
static_assert(std::is_standard_layout_v<ToIntMsgVq>);
// The host's layout: the u32 code, then the 24-byte string at the next 8-byte boundary.
static_assert(sizeof(ToIntMsgVq) == 32);

namespace {

// The stem of a source path: after the last '/' or '\', before the last '.' behind it.
void StemFind(const char* file, const char*& first, const char*& last) {
    const char* separatorEnd = file;
    const char* dot = nullptr;
    const char* at = file;
    for (; *at != '\0'; ++at) {
        if (*at == '/' || *at == '\\') {
            separatorEnd = at + 1;
            // A dot in a directory name must not count: without this reset "v1.2/Config" would end
            // before it starts. As it is, that path gives "Config", "a.b.cpp" gives "a.b" and
            // ".cpp" gives an empty stem.
            dot = nullptr;
        } else if (*at == '.') {
            dot = at;
        }
    }
    first = separatorEnd;
    last = dot != nullptr ? dot : at;
}

}  // namespace

ToIntMsgVq::ToIntMsgVq(const char* file, std::uint32_t line, std::uint32_t code) {
    // Clear also zeroes the code, so it has to run before the code is set. For "host/Config.cpp",
    // 82 and 65 the finished text is "Config(82): ERROR(65): ".
    Clear();
    this->code = code;
    if (file != nullptr) {
        const char* first = nullptr;
        const char* last = nullptr;
        StemFind(file, first, last);
        AppendAnsiLossy(text, first, last);
    }
    text += u"(";
    AppendUnsigned(line);
    text += u"): ERROR(";
    AppendUnsigned(code);
    text += u"): ";
}

ToIntMsgVq& ToIntMsgVq::operator=(const ToIntMsgVq& other) {
    if (this != &other) {
        // The text goes first, so a copy that throws leaves the old code in place.
        text = other.text;
        code = other.code;
    }
    return *this;
}

void ToIntMsgVq::Clear() {
    code = 0;
    text.EmptyKeepBuffer();
}

void ToIntMsgVq::AppendSigned(long long value) {
    const NumberChars number = NumberCharsOf(value);
    AppendAscii(text, number.begin(), number.end());
}

void ToIntMsgVq::AppendUnsigned(unsigned long long value) {
    const NumberChars number = NumberCharsOf(value);
    AppendAscii(text, number.begin(), number.end());
}

ToIntMsgVq& ToIntMsgVq::operator<<(const oq::rgo::String& value) {
    text += value;
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(const char16_t* value) {
    if (value != nullptr) {
        text += value;
    }
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(const char* value) {
    if (value != nullptr) {
        AppendAnsiLossy(text, value, value + std::strlen(value));
    }
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(int value) {
    AppendSigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(long value) {
    AppendSigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(long long value) {
    AppendSigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(short value) {
    AppendSigned(value);
    return *this;
}

// Character types count as numbers here: a signed char of 65 appends "65", not "A".
ToIntMsgVq& ToIntMsgVq::operator<<(signed char value) {
    AppendSigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(unsigned value) {
    AppendUnsigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(unsigned long value) {
    AppendUnsigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(unsigned long long value) {
    AppendUnsigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(unsigned short value) {
    AppendUnsigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(unsigned char value) {
    AppendUnsigned(value);
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(double value) {
    const NumberChars number = NumberCharsOf(value);
    AppendAscii(text, number.begin(), number.end());
    return *this;
}

ToIntMsgVq& ToIntMsgVq::operator<<(float value) {
    return *this << static_cast<double>(value);
}

}  // namespace DataCache
