/*
 * Turns Win32 error numbers and errno values into text, and reads and sets the thread's last
 * error. Both message functions ask the English table first and fall back on FormattedText for
 * numbers outside it; the narrow one then converts the wide text to the ANSI code page. When they
 * return false, the caller's text is unchanged.
 */
#include "platform/last_error.h"

#include <windows.h>

#include <cstring>

#include "platform/code_page.h"
#include "platform/message_texts.h"
#include "platform/win32/wide.h"

namespace oq::platform {
namespace {

// The system's text of a number outside the platform's own table: English where the system has
// it, else in the user's language. Leaves the last error as it was.
bool FormattedText(std::uint32_t error, std::u16string& text) {
    const DWORD saved = GetLastError();
    // System messages can hold inserts such as %1. No arguments are passed here, so the inserts
    // must be left unexpanded.
    constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    WCHAR buffer[1024];
    constexpr DWORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    DWORD length =
        FormatMessageW(kFlags, nullptr, error, kEnglish, buffer, ARRAYSIZE(buffer), nullptr);
    if (length == 0) {
        length = FormatMessageW(kFlags, nullptr, error, 0, buffer, ARRAYSIZE(buffer), nullptr);
    }
    SetLastError(saved);
    if (length == 0) return false;
    text.assign(win32::U(buffer), length);
    return true;
}

}  // namespace

std::uint32_t LastErrorGet() { return GetLastError(); }
void LastErrorSet(std::uint32_t error) { SetLastError(error); }

bool SystemMessageText(std::uint32_t error, std::u16string& text) {
    if (const char* message = detail::EnglishMessageText(error)) {
        // The table's texts are ASCII.
        text.assign(message, message + std::strlen(message));
        return true;
    }
    return FormattedText(error, text);
}

bool SystemMessageTextNarrow(std::uint32_t error, std::string& text) {
    if (const char* message = detail::EnglishMessageText(error)) {
        text.assign(message);
        return true;
    }
    std::u16string wide;
    if (!FormattedText(error, wide)) return false;
    const DWORD saved = GetLastError();
    const int length = static_cast<int>(wide.size());
    // The first call only measures. The second must write exactly that many bytes, or the
    // conversion counts as failed.
    const int needed = ToNarrow(kCodePageAnsi, wide.data(), length, nullptr, 0);
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    const bool converted =
        needed > 0 && ToNarrow(kCodePageAnsi, wide.data(), length, narrow.data(), needed) == needed;
    // The conversion may have changed the last error, so it is put back on success and failure
    // alike.
    SetLastError(saved);
    if (!converted) return false;
    text = std::move(narrow);
    return true;
}

std::string ErrnoText(int value) {
    char buffer[256];
    // A failing strerror_s gives an empty string instead of whatever the buffer held.
    if (strerror_s(buffer, sizeof buffer, value) != 0) buffer[0] = '\0';
    return std::string(buffer);
}

}  // namespace oq::platform
