// The library's lock: a recursive mutex, as a Windows critical section.
#pragma once

namespace oq::platform {
class Mutex;
}

namespace oq::rgo::osdep {

// Owns a heap platform mutex. Not copyable; usable from static initialisation and destruction.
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
    platform::Mutex* section;
};

// Holds the mutex for its lifetime.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexGuard() { mutex_.Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace oq::rgo::osdep
