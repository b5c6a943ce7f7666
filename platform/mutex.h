// A recursive mutex, like a Windows critical section.
#pragma once

namespace oq::platform {

// Usable from static initialisation and destruction; not copyable. Keeps its owner thread and
// depth, so TryLock and IsOwnedByCaller answer alike on every backend.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();
    // True only when the calling thread holds the mutex.
    bool IsOwnedByCaller() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace oq::platform
