/*
 * Resolves paths in two ways, both ending in wide text. LinkTargetResolve follows links only at
 * the last name and may return a path that does not exist; RealPathGet makes the path absolute and
 * resolves links throughout its existing part. A resolved name that is not valid UTF-8 fails,
 * since it has no wide form.
 */
#include "platform/link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"

namespace oq::platform {
namespace {

// ERROR_CANT_RESOLVE_FILENAME, as Windows names a loop of links.
constexpr std::uint32_t kErrorCantResolveFilename = 1921;
// The most links followed, as the kernel's own limit.
constexpr int kMaxLinks = 40;

}  // namespace

bool LinkTargetResolve(const char16_t* path, std::u16string& target) {
    std::string native;
    if (!posix::NativePath(path, native)) return false;
    const std::string given = native;
    for (int links = 0;; ++links) {
        struct stat info;
        if (lstat(native.c_str(), &info) != 0) {
            // A missing name ends the walk as success, so a dangling link yields the name it
            // points at.
            if (errno != ENOENT) return posix::FailFromErrno(errno);
            break;
        }
        if (!S_ISLNK(info.st_mode)) break;
        // Forty links are followed; a forty-first fails, which also ends a loop.
        if (links == kMaxLinks) {
            LastErrorSet(kErrorCantResolveFilename);
            return false;
        }
        std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
        for (;;) {
            const ssize_t length = readlink(native.c_str(), link.data(), link.size());
            if (length < 0) return posix::FailFromErrno(errno);
            // A full buffer may mean a cut-off target, since st_size can be too small; only a
            // shorter length proves it whole.
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(link.size() * 2);
        }
        // A relative target counts from the link's folder: "a/b" pointing to "c" becomes "a/c".
        if (link.empty() || link.front() != '/') {
            const std::size_t slash = native.rfind('/');
            if (slash != std::string::npos) link.insert(0, native, 0, slash + 1);
        }
        native = std::move(link);
    }
    // With no link followed, the caller's own spelling comes back, backslashes included.
    if (native == given) {
        target = path;
        return true;
    }
    std::u16string wide;
    if (!posix::WideName(native.data(), native.size(), wide)) {
        LastErrorSet(kErrorNoUnicodeTranslation);
        return false;
    }
    target = std::move(wide);
    return true;
}

bool RealPathGet(const char16_t* path, std::u16string& real) {
    std::u16string full;
    if (!FullPathNameGet(path, full)) return false;
    std::string native;
    if (!posix::NativePath(full.c_str(), native)) return false;
    // The deepest existing ancestor is resolved; the rest follows as text.
    std::string rest;
    // With only "/a" existing, "/a/b/c" moves "c", then "b/c", into rest; "/a" resolves and rest
    // is appended.
    for (;;) {
        char* resolved = realpath(native.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string result(resolved);
            std::free(resolved);
            if (!rest.empty()) {
                if (result.back() != '/') result += '/';
                result += rest;
            }
            if (!posix::WideName(result.data(), result.size(), real)) {
                LastErrorSet(kErrorNoUnicodeTranslation);
                return false;
            }
            return true;
        }
        if (errno != ENOENT && errno != ENOTDIR) return posix::FailFromErrno(errno);
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        const std::size_t slash = native.rfind('/');
        if (slash == std::string::npos || native.size() <= 1) return posix::FailFromErrno(ENOENT);
        const std::string last = native.substr(slash + 1);
        rest = rest.empty() ? last : last + '/' + rest;
        // Keeps the root's slash, so "/x" becomes "/" and not an empty path.
        native.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace oq::platform
