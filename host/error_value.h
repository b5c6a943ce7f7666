// The host error value: a host error code and a message. The host defines its layout (code,
// then text; no virtual operations), passes it to the exports as their status record and catches
// it by type, so it is thrown by value and caught by reference.
#pragma once

#include <cstdint>

#include "foundation/host_error_code.h"
#include "foundation/string_base.h"

namespace DataCache {

class ToIntMsgVq {
  public:
    ToIntMsgVq() = default;
    explicit ToIntMsgVq(std::uint32_t code) : code(code) {}
    // A text that is complete without a location.
    ToIntMsgVq(std::uint32_t code, const oq::rgo::String& text) : code(code), text(text) {}
    // The located form: "<stem>(<line>): ERROR(<code>): ". The stem of `file` runs from after its
    // last '/' or '\' to before the last '.' behind that separator; it is converted from code
    // page 0. A null file or an empty stem gives a text starting with "(". Throw sites pass
    // literal stems and lines ("Config", 82); a path gives the same text.
    ToIntMsgVq(const char* file, std::uint32_t line, std::uint32_t code);

    ToIntMsgVq(const ToIntMsgVq& other) = default;
    ToIntMsgVq& operator=(const ToIntMsgVq& other);
    ~ToIntMsgVq() = default;

    cErrCodeVq CodeGet() { return static_cast<cErrCodeVq>(code); }
    std::uint32_t CodeGet() const { return code; }
    void CodeSet(std::uint32_t value) { code = value; }
    // Sets the code only; the text stays.
    ToIntMsgVq& operator=(std::uint32_t value) {
        code = value;
        return *this;
    }

    oq::rgo::String TextGet() const { return text; }
    void TextSet(const oq::rgo::String& value) { text = value; }
    // Code 0 and an empty text; the text keeps its buffer.
    void Clear();

    bool operator==(std::uint32_t value) const { return code == value; }
    bool operator!=(std::uint32_t value) const { return code != value; }

    // Each appends to the text and returns the value. Null C strings append nothing; narrow text
    // is converted from code page 0 without failing (invalid bytes become U+FFFD). Numbers read
    // as "%d", "%u", "%I64i", "%I64u" and "%g" in the C locale, each at its own width.
    ToIntMsgVq& operator<<(const oq::rgo::String& value);
    ToIntMsgVq& operator<<(const char16_t* value);
    ToIntMsgVq& operator<<(const char* value);
    ToIntMsgVq& operator<<(int value);
    ToIntMsgVq& operator<<(long value);
    ToIntMsgVq& operator<<(long long value);
    ToIntMsgVq& operator<<(short value);
    ToIntMsgVq& operator<<(signed char value);
    ToIntMsgVq& operator<<(unsigned value);
    ToIntMsgVq& operator<<(unsigned long value);
    ToIntMsgVq& operator<<(unsigned long long value);
    ToIntMsgVq& operator<<(unsigned short value);
    ToIntMsgVq& operator<<(unsigned char value);
    ToIntMsgVq& operator<<(double value);
    ToIntMsgVq& operator<<(float value);

  private:
    void AppendSigned(long long value);
    void AppendUnsigned(unsigned long long value);

    std::uint32_t code = 0;
    oq::rgo::String text;
};

// The start/stop export's check of the incoming status: `cErrCodeVq(0) != status`.
inline bool operator!=(std::uint32_t code, const ToIntMsgVq& value) {
    return value != code;
}

}  // namespace DataCache
