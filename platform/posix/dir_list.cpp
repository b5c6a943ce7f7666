/*
 * Lists a directory as a snapshot: the entries are read and converted first, the native stream is
 * closed, and the listing is then made from the collected entries.
 */
#include "platform/dir_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dir_listing.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"

namespace oq::platform {
namespace {

// Reads every name that can be named back; a directory link counts as a directory, as a
// junction does on Windows.
std::vector<DirEntry> ReadEntries(DIR* dir) {
    std::vector<DirEntry> entries;
    const int dirFd = dirfd(dir);
    while (const dirent* item = readdir(dir)) {
        const std::size_t length = std::strlen(item->d_name);
        // Paths here treat a backslash as a separator, so a name containing one could not be
        // opened again.
        if (std::memchr(item->d_name, '\\', length) != nullptr) continue;
        DirEntry entry;
        if (!posix::WideName(item->d_name, length, entry.name)) continue;
        struct stat info;
        // Flags of 0 make fstatat follow links; a dangling link fails the call and is listed as a
        // non-directory.
        entry.isDirectory = fstatat(dirFd, item->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

DirListing* DirOpen(const char16_t* directory) {
    std::string native;
    if (!posix::NativePath(directory, native)) return nullptr;
    // opendir fails on an empty name, so an empty path is taken as the current directory.
    DIR* dir = opendir(native.empty() ? "." : native.c_str());
    if (dir == nullptr) {
        posix::FailFromErrno(errno);
        return nullptr;
    }
    std::vector<DirEntry> entries = ReadEntries(dir);
    closedir(dir);
    return DirListingMake(std::move(entries));
}

}  // namespace oq::platform
