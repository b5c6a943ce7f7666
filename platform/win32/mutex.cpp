#include "platform/mutex.h"

#include <windows.h>

#include <cstdint>

#include "platform/mutex_owner.h"

namespace oq::platform {

struct Mutex::Impl {
    CRITICAL_SECTION section;
    detail::MutexOwner owner;
};

// No thread has id 0.
std::uint64_t detail::CallerThreadId() { return GetCurrentThreadId(); }

Mutex::Mutex() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }

Mutex::~Mutex() {
    DeleteCriticalSection(&impl_->section);
    delete impl_;
}

void Mutex::Lock() {
    EnterCriticalSection(&impl_->section);
    impl_->owner.Acquired();
}

bool Mutex::TryLock() {
    if (!TryEnterCriticalSection(&impl_->section)) return false;
    impl_->owner.Acquired();
    return true;
}

void Mutex::Unlock() {
    // Only the holder releases: a thread that holds nothing would corrupt the lock.
    if (impl_->owner.Releasing()) LeaveCriticalSection(&impl_->section);
}

bool Mutex::IsOwnedByCaller() const { return impl_->owner.IsCaller(); }

}  // namespace oq::platform
