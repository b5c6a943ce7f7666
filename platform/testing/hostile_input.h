// Helpers of the tests of hostile input: a cap on the test process's memory while a table of
// such inputs runs, and named pipes and sockets to offer where a file is expected.
#pragma once

#include <cstdint>
#include <filesystem>

namespace oq::testing {

// While it lives, the process may map at most `headroom` bytes more than it has mapped now, so
// that an input that makes the code under test allocate without bound fails (out of memory)
// instead of taking the machine's memory. POSIX only, and not under AddressSanitizer, which
// maps terabytes of shadow memory; elsewhere it does nothing.
class MemoryCap {
  public:
    explicit MemoryCap(std::uint64_t headroom);
    MemoryCap(const MemoryCap&) = delete;
    MemoryCap& operator=(const MemoryCap&) = delete;
    ~MemoryCap();

    bool Active() const { return active; }

  private:
    bool active = false;
    std::uint64_t previous = 0;
};

// Makes a named pipe (FIFO) at `path`; false where the platform makes none (Windows).
bool FifoCreate(const std::filesystem::path& path);
// Makes a bound Unix socket at `path`; false where the platform makes none (Windows) or the
// path is too long for a socket address.
bool SocketCreate(const std::filesystem::path& path);

}  // namespace oq::testing
