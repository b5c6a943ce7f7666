#include "platform/mutex.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace oq::platform {

struct Mutex::Impl {
    CRITICAL_SECTION section;
    // The holder's thread id, or 0 (no thread has id 0); only the holder writes its own id here,
    // so a thread that reads its own id holds the mutex.
    std::atomic<DWORD> owner{0};
    std::uint32_t depth = 0;  // read and written by the holder only
};

Mutex::Mutex() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }

Mutex::~Mutex() {
    DeleteCriticalSection(&impl_->section);
    delete impl_;
}

void Mutex::Lock() {
    EnterCriticalSection(&impl_->section);
    ++impl_->depth;
    impl_->owner.store(GetCurrentThreadId());
}

bool Mutex::TryLock() {
    if (!TryEnterCriticalSection(&impl_->section)) return false;
    ++impl_->depth;
    impl_->owner.store(GetCurrentThreadId());
    return true;
}

void Mutex::Unlock() {
    if (--impl_->depth == 0) impl_->owner.store(0);
    LeaveCriticalSection(&impl_->section);
}

bool Mutex::IsOwnedByCaller() const { return impl_->owner.load() == GetCurrentThreadId(); }

}  // namespace oq::platform
