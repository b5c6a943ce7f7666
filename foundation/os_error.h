// Exceptions of failed operating-system calls: the base with its native error number, the Win32
// error (GetLastError numbering) and the C runtime's errno.
#pragma once

#include <cstdint>

#include "foundation/exception.h"
#include "foundation/string_base.h"

namespace oq::rgo::osdep {

// A failed system call: a narrow message in the ANSI code page and the system's error number.
class OSException : public exception::Exception {
public:
    // Message "Unknown error", native number 0.
    OSException();
    OSException(const StringA& message, std::uint32_t native);
    OSException(const OSException& other) = default;
    OSException& operator=(const OSException& other) = default;
    ~OSException() noexcept override = default;

    const char* what() const noexcept override;
    std::uint32_t Code() const noexcept override { return 42; }
    virtual std::uint32_t NativeCode() const noexcept { return native; }

    // Replaces the message by the system text of the native number, cut before its line end
    // (see CutSystemText). Without a system text the message stays as it is.
    void RefreshMessage();

protected:
    // Message "Unknown error" with the given native number; nothing reads the system yet.
    explicit OSException(std::uint32_t nativeNumber);

    StringA message;
    std::uint32_t native = 0;
};

// A failed Win32 call; Code maps the Win32 error number to the library's code.
class WinError : public OSException {
public:
    // The thread's last error (read before anything allocates), with its system text.
    WinError();
    // The given error number with its system text.
    explicit WinError(std::uint32_t number);
    WinError(const StringA& message, std::uint32_t number);

    std::uint32_t Code() const noexcept override;
};

// A failed C runtime call; Code is 0 for 0, 7 for ENOENT and 42 otherwise.
class PosixError : public OSException {
public:
    // The thread's errno (read before anything allocates), with its text.
    PosixError();
    PosixError(const StringA& message, std::uint32_t number);

    std::uint32_t Code() const noexcept override;
};

// The library code of a Win32 error number.
std::uint32_t WinErrorCode(std::uint32_t error) noexcept;

// The length of a system message text kept as the message: the text is cut before the
// character that precedes its first CR ("... specified.\r\n" loses ".\r\n"); a CR at index 0
// gives 0, a text without CR is kept whole.
std::uint32_t CutSystemText(const char* text, std::uint32_t length) noexcept;

}  // namespace oq::rgo::osdep
