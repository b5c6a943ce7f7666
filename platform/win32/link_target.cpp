/*
 * Turns a path into the path it really names, by opening it with links followed and asking the
 * handle for its final name. LinkTargetResolve does so only for a reparse point and otherwise
 * answers the path as given, while RealPathGet also accepts a path whose tail does not exist. Both
 * leave it to FinalPathGet to close the handle.
 */
#include "platform/link_target.h"

#include <windows.h>

#include <string>

#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/win32/wide.h"

namespace oq::platform {
namespace {

using win32::W;

// The final path without the prefix of GetFinalPathNameByHandleW: "\\?\C:\..." gives "C:\...",
// "\\?\UNC\server\..." gives "\\server\...".
std::u16string WithoutPrefix(std::u16string path) {
    // Tested first, since the shorter prefix matches here too. Position 7 is the backslash after
    // UNC, so "\\?\UNC\srv\d" leaves "\srv\d", and one more backslash gives "\\srv\d".
    if (path.rfind(u"\\\\?\\UNC\\", 0) == 0) return u"\\" + path.substr(7);
    if (path.rfind(u"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

// The final path of the open `file`, without the prefix; closes the file. False, with the last
// error set, when it cannot be had.
bool FinalPathGet(HANDLE file, std::u16string& path) {
    std::u16string final(MAX_PATH, u'\0');
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(file, W(final.data()), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED);
        // A fitting answer excludes the terminator and is below the size; a buffer too small gets
        // the size needed, so the call is repeated.
        if (length == 0 || length < final.size()) break;
        final.resize(length + 1);
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (length == 0) {
        LastErrorSet(error);
        return false;
    }
    final.resize(length);
    path = WithoutPrefix(std::move(final));
    return true;
}

}  // namespace

bool LinkTargetResolve(const char16_t* path, std::u16string& target) {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        target = path;
        return true;
    }
    const HANDLE file =
        CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            LastErrorSet(error);
            return false;
        }
        // A link to nothing: replacing it replaces the link.
        target = path;
        return true;
    }
    return FinalPathGet(file, target);
}

// Cuts names off the end until the rest opens, then appends them to its final path. With only C:\a
// existing, C:\a\b\c gives rest "c", then "b\c", and the answer is the final path of C:\a plus
// "\b\c".
bool RealPathGet(const char16_t* path, std::u16string& real) {
    std::u16string native;
    if (!FullPathNameGet(path, native)) return false;
    std::u16string rest;
    for (;;) {
        const HANDLE file = CreateFileW(
            W(native.c_str()), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (!FinalPathGet(file, real)) return false;
            if (!rest.empty()) {
                if (real.back() != u'\\') real += u'\\';
                real += rest;
            }
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
        // The limit of 3 keeps the backslash of a root such as C:\, where a failure ends the
        // search.
        while (native.size() > 3 && (native.back() == u'\\' || native.back() == u'/')) {
            native.pop_back();
        }
        const std::size_t slash = native.find_last_of(u"\\/");
        if (slash == std::u16string::npos || slash + 1 >= native.size()) return false;
        const std::u16string last = native.substr(slash + 1);
        rest = rest.empty() ? last : last + u'\\' + rest;
        native.resize(slash + 1);
    }
}

}  // namespace oq::platform
