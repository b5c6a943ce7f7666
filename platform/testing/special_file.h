// Tests only: files that are neither regular files nor folders, made on POSIX (nothing on
// Windows, which has none of them in a file tree).
#pragma once

#include <filesystem>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace oq::testing {

enum class SpecialKind { Fifo, Socket };

// Makes a FIFO or a bound Unix socket at `path`; false when the system cannot.
inline bool SpecialFileMake(const std::filesystem::path& path, SpecialKind kind) {
#ifdef _WIN32
    (void)path;
    (void)kind;
    return false;
#else
    if (kind == SpecialKind::Fifo) return mkfifo(path.c_str(), 0600) == 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
#endif
}

}  // namespace oq::testing
