// Code pages on Windows: the system's own conversions. 0 is the process code page (CP_ACP).
#include "platform/code_page.h"

#include <windows.h>

#include "platform/code_page_arguments.h"
#include "platform/last_error.h"
#include "platform/win32/wide.h"

namespace oq::platform {
namespace {

constexpr UINT kUtf8 = 65001;
constexpr UINT kGb18030 = 54936;

int Fail(std::uint32_t error) {
    LastErrorSet(error);
    return 0;
}

UINT SystemCodePage(std::uint32_t codePage) {
    return codePage == kCodePageAnsi ? CP_ACP : static_cast<UINT>(codePage);
}

// No best-fit mapping ("?" for what the code page lacks), except where the code page takes no
// flags: UTF-8 and GB 18030 refuse WC_NO_BEST_FIT_CHARS with ERROR_INVALID_FLAGS.
DWORD NarrowFlags(UINT systemCodePage) {
    const UINT actual = systemCodePage == CP_ACP ? GetACP() : systemCodePage;
    return actual == kUtf8 || actual == kGb18030 ? 0 : WC_NO_BEST_FIT_CHARS;
}

}  // namespace

int ToNarrow(std::uint32_t codePage, const char16_t* text, int length, char* out, int capacity) {
    if (!detail::CodePageArgumentsValid(codePage, text, length, out, capacity)) {
        return Fail(kErrorInvalidParameter);
    }
    if (detail::CodePageFaultInjected()) return Fail(kErrorNoUnicodeTranslation);
    const UINT system = SystemCodePage(codePage);
    return WideCharToMultiByte(system, NarrowFlags(system), win32::W(text), length,
                               capacity > 0 ? out : nullptr, capacity, nullptr, nullptr);
}

int ToWide(std::uint32_t codePage, const char* text, int length, char16_t* out, int capacity) {
    if (!detail::CodePageArgumentsValid(codePage, text, length, out, capacity)) {
        return Fail(kErrorInvalidParameter);
    }
    if (detail::CodePageFaultInjected()) return Fail(kErrorNoUnicodeTranslation);
    return MultiByteToWideChar(SystemCodePage(codePage), 0, text, length,
                               capacity > 0 ? win32::W(out) : nullptr, capacity);
}

}  // namespace oq::platform
