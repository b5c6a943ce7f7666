/*
 * Caps the process's address space through the soft RLIMIT_AS limit, and makes FIFOs and bound
 * sockets. MemoryCap's constructor saves the earlier soft limit, and its destructor puts that back
 * only if the cap took hold. Where OQ_MEMORY_CAP is 0 or undefined, both do nothing and Active()
 * stays false.
 */
#include "platform/testing/hostile_input.h"

#if defined(__SANITIZE_ADDRESS__)
#define OQ_MEMORY_CAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OQ_MEMORY_CAP 0
#endif
#endif
#if !defined(OQ_MEMORY_CAP) && !defined(_WIN32)
#define OQ_MEMORY_CAP 1
#endif

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#endif

namespace oq::testing {

#if defined(OQ_MEMORY_CAP) && OQ_MEMORY_CAP
namespace {

// The bytes of address space the process has mapped (/proc/self/statm counts pages).
std::uint64_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

MemoryCap::MemoryCap(std::uint64_t headroom) {
    struct rlimit limit;
    const std::uint64_t mapped = MappedBytes();
    // `mapped` is 0 when statm cannot be read; a limit of the headroom alone could lie below what
    // is already mapped.
    if (mapped == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return;
    previous = limit.rlim_cur;
    const std::uint64_t wanted = mapped + headroom;
    // A soft limit may not exceed the hard one, so no cap is set and `active` stays false.
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) return;
    limit.rlim_cur = wanted;
    active = setrlimit(RLIMIT_AS, &limit) == 0;
}

MemoryCap::~MemoryCap() {
    if (!active) return;
    struct rlimit limit;
    // Read afresh so that the hard limit is passed back unchanged.
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    limit.rlim_cur = previous;
    setrlimit(RLIMIT_AS, &limit);
}
#else
MemoryCap::MemoryCap(std::uint64_t) {}
MemoryCap::~MemoryCap() = default;
#endif

bool FifoCreate(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return mkfifo(path.c_str(), 0600) == 0;
#endif
}

bool SocketCreate(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The terminating NUL must fit too: a 108-byte sun_path takes names up to 107 bytes.
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The socket's file system entry outlives the descriptor.
    close(fd);
    return bound;
#endif
}

}  // namespace oq::testing
