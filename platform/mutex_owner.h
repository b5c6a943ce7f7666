// The owner thread and depth of a recursive mutex, the same on every backend: a backend's Mutex
// takes and releases its system lock and tells this record, so that TryLock and
// IsOwnedByCaller answer alike everywhere.
#pragma once

#include <atomic>
#include <cstdint>

namespace oq::platform::detail {

// A process-unique, non-zero id of the calling thread, valid from static initialisation to
// static destruction. Each backend has its own.
std::uint64_t CallerThreadId();

class MutexOwner {
public:
    // The caller has just taken the system lock.
    void Acquired();
    // The caller is about to release the system lock: true when it holds it, false (nothing
    // changes, and the system lock must not be released) for any other thread.
    bool Releasing();
    // True only when the calling thread holds the lock.
    bool IsCaller() const;

private:
    // The holder, or 0; only the holder writes its own id here, so a thread that reads its own
    // id holds the lock.
    std::atomic<std::uint64_t> owner_{0};
    std::uint32_t depth_ = 0;  // read and written by the holder only
};

}  // namespace oq::platform::detail
