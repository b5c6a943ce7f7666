/*
 * Refines ENOENT for calls on a path by looking at the parent directory, since errno alone does
 * not tell a missing file from a missing directory.
 */
#include <sys/stat.h>

#include <cerrno>

#include "platform/last_error.h"
#include "platform/posix/errno_map.h"

namespace oq::platform::posix {
namespace {

// Whether the directory that would hold `path` exists.
bool ParentExists(const std::string& path) {
    // Trailing slashes are skipped so that "a/b/" has the parent "a" and not "a/b"; "/x" finds its
    // slash at 0 and has the parent "/".
    std::string::size_type end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::string::size_type slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return true;  // the current directory
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat info;
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::uint32_t Win32FromErrnoOnPath(int err, const std::string& path, ErrnoUse use) {
    if (err == ENOENT && !path.empty() && !ParentExists(path)) return kErrorPathNotFound;
    return Win32FromErrno(err, use);
}

bool FailFromErrnoOnPath(int err, const std::string& path, ErrnoUse use) {
    LastErrorSet(Win32FromErrnoOnPath(err, path, use));
    return false;
}

}  // namespace oq::platform::posix
