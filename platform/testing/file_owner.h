// Tests only: the owner of a file and whether this process may give files away (POSIX; Windows
// keeps no owner that the library handles).
#pragma once

#include <cstdint>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace oq::testing {

// True when the process may change the owner of its files (root).
inline bool MayGiveFilesAway() {
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}

// The owner and group of `path`; false when they cannot be read.
inline bool FileOwnerGet(const std::filesystem::path& path, std::uint32_t& owner,
                         std::uint32_t& group) {
#ifdef _WIN32
    (void)path;
    owner = group = 0;
    return false;
#else
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    owner = info.st_uid;
    group = info.st_gid;
    return true;
#endif
}

inline bool FileOwnerSet(const std::filesystem::path& path, std::uint32_t owner,
                         std::uint32_t group) {
#ifdef _WIN32
    (void)path;
    (void)owner;
    (void)group;
    return false;
#else
    return chown(path.c_str(), owner, group) == 0;
#endif
}

}  // namespace oq::testing
