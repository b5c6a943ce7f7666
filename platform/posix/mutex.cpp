/*
 * Implements a recursive lock as a pthread mutex paired with an owner record, which is marked
 * after the mutex is taken and consulted before it is released.
 */
#include "platform/mutex.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/mutex_owner.h"

namespace oq::platform {

struct Mutex::Impl {
    pthread_mutex_t mutex;
    detail::MutexOwner owner;
};

std::uint64_t detail::CallerThreadId() {
    static std::atomic<std::uint64_t> next{1};
    // Ids start at 1 and each thread draws its own once, on its first call, so 0 names no thread.
    thread_local const std::uint64_t id = next.fetch_add(1);
    return id;
}

Mutex::Mutex() : impl_(new Impl) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&impl_->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&impl_->mutex);
    delete impl_;
}

void Mutex::Lock() {
    pthread_mutex_lock(&impl_->mutex);
    impl_->owner.Acquired();
}

bool Mutex::TryLock() {
    // Any error, not only a busy mutex, counts as not acquired and leaves owner untouched.
    if (pthread_mutex_trylock(&impl_->mutex) != 0) return false;
    impl_->owner.Acquired();
    return true;
}

void Mutex::Unlock() {
    // Only the holder releases: a thread that holds nothing would corrupt the lock.
    if (impl_->owner.Releasing()) pthread_mutex_unlock(&impl_->mutex);
}

bool Mutex::IsOwnedByCaller() const { return impl_->owner.IsCaller(); }

}  // namespace oq::platform
