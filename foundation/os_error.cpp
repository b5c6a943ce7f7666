/*
 * Builds exceptions from operating-system error numbers and maps those numbers to the library's
 * own codes. The base first stores the number under a placeholder message; then WinError, through
 * RefreshMessage, or PosixError, in its constructor body, puts the system's text in its place.
 * Constructors that are given a text keep it and ask the system for nothing.
 */
#include "foundation/os_error.h"

#include <string>

#include "foundation/numeric_cast.h"
#include "platform/last_error.h"

namespace oq::rgo::osdep {

namespace {
constexpr const char* kUnknownError = "Unknown error";
}

OSException::OSException() : message(kUnknownError) {}

OSException::OSException(const StringA& text, std::uint32_t nativeNumber)
    : message(text), native(nativeNumber) {}

OSException::OSException(std::uint32_t nativeNumber)
    : message(kUnknownError), native(nativeNumber) {}

const char* OSException::what() const noexcept { return message.CStr(); }

void OSException::RefreshMessage() {
    std::string text;
    if (!platform::SystemMessageTextNarrow(native, text)) return;
    const std::uint32_t length = NumericCast<std::uint32_t>(text.size());
    message.Assign(text.data(), CutSystemText(text.data(), length));
}

std::uint32_t CutSystemText(const char* text, std::uint32_t length) noexcept {
    for (std::uint32_t i = 0; i < length; ++i) {
        // In "Denied.\r\n" the CR is at index 7, so 6 is returned and "Denied" remains. The test
        // for 0 keeps i - 1 from wrapping round to 0xFFFFFFFF.
        if (text[i] == '\r') return i == 0 ? 0 : i - 1;
    }
    return length;
}

// The last error is read as the argument, before the base allocates its message.
WinError::WinError() : WinError(platform::LastErrorGet()) {}

// The refresh has to follow the base constructor, since it looks the text up by the stored native
// number.
WinError::WinError(std::uint32_t number) : OSException(number) { RefreshMessage(); }

WinError::WinError(const StringA& text, std::uint32_t number) : OSException(text, number) {}

std::uint32_t WinError::Code() const noexcept { return WinErrorCode(native); }

// Several numbers share a code (2, 3 and 15 all give 7), so the original can be recovered only
// from NativeCode.
std::uint32_t WinErrorCode(std::uint32_t error) noexcept {
    switch (error) {
        case 0: return 0;
        case 2: case 3: case 15: return 7;
        case 4: return 11;
        case 5: return 0x80070005u;
        case 6: case 87: return 1;
        case 8: case 14: return 2;
        case 11: return 23;
        case 16: case 19: case 32: case 33: return 8;
        case 20: return 37;
        // Negative codes travel as their unsigned 32-bit pattern: 2^32 - 508 = 0xFFFFFE04.
        case 23: return 0xFFFFFE04u;  // -508
        case 38: return 4;
        case 39: return 9;
        case 80: return 0xFFFFFF9Eu;  // -98
        default: return 42;
    }
}

// errno is read as the argument, before the base allocates its message.
PosixError::PosixError() : OSException(static_cast<std::uint32_t>(platform::ErrnoGet())) {
    // Uses the stored number and does not read errno again, which the base's allocation may have
    // changed.
    const std::string text = platform::ErrnoText(static_cast<int>(native));
    message.Assign(text.data(), NumericCast<std::uint32_t>(text.size()));
}

PosixError::PosixError(const StringA& text, std::uint32_t number) : OSException(text, number) {}

std::uint32_t PosixError::Code() const noexcept {
    switch (native) {
        case 0: return 0;
        // The same 7 that WinErrorCode gives for Win32 error 2, so a missing file looks alike from
        // both sources.
        case 2: return 7;
        default: return 42;
    }
}

}  // namespace oq::rgo::osdep
