/*
 * Converts paths between the interface's UTF-16 and the system's UTF-8, refusing text that would
 * not survive the trip. Both directions measure with a null buffer first, then convert into a
 * string of exactly that size. WideName also runs its result back through Narrow to prove that
 * nothing was replaced.
 */
#include "platform/posix/native_path.h"

#include <cerrno>
#include <climits>

#include "platform/code_page.h"
#include "platform/last_error.h"

namespace oq::platform::posix {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool FailIllegalSequence() {
    errno = EILSEQ;
    LastErrorSet(kErrorInvalidName);
    return false;
}

// UTF-8 of `length` units through the platform code page (0 is UTF-8 on POSIX).
bool Narrow(const char16_t* units, int length, std::string& out) {
    out.clear();
    if (length == 0) return true;
    const int needed = ToNarrow(kCodePageAnsi, units, length, nullptr, 0);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    return ToNarrow(kCodePageAnsi, units, length, out.data(), needed) == needed;
}

}  // namespace

bool NativePath(const char16_t* path, std::string& out) {
    std::u16string units;
    for (const char16_t* p = path; *p != 0; ++p) {
        // At the last unit p[1] is the terminator, so a trailing high surrogate falls to the
        // failure below. For a pair, this branch appends the high half and steps p, and the shared
        // push appends the low half.
        if (IsHighSurrogate(*p) && IsLowSurrogate(p[1])) {
            units.push_back(*p++);
        } else if (IsHighSurrogate(*p) || IsLowSurrogate(*p)) {
            return FailIllegalSequence();
        }
        units.push_back(*p == u'\\' ? u'/' : *p);
    }
    if (units.size() > INT_MAX) {
        errno = ENAMETOOLONG;
        LastErrorSet(kErrorFilenameExcedRange);
        return false;
    }
    return Narrow(units.data(), static_cast<int>(units.size()), out);
}

bool WideName(const char* name, std::size_t length, std::u16string& out) {
    out.clear();
    if (length == 0) return true;
    if (length > INT_MAX) return false;
    const int bytes = static_cast<int>(length);
    const int needed = ToWide(kCodePageAnsi, name, bytes, nullptr, 0);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    if (ToWide(kCodePageAnsi, name, bytes, out.data(), needed) != needed) return false;
    // Invalid bytes widen to U+FFFD; only a name that converts back unchanged is valid UTF-8.
    std::string back;
    // A lone byte FF comes back as EF BF BD, three bytes against one, and is refused; a name that
    // really contains EF BF BD passes. On false, out may still hold the widened text.
    return Narrow(out.data(), needed, back) && back.compare(0, back.size(), name, length) == 0 &&
           back.size() == length;
}

}  // namespace oq::platform::posix
