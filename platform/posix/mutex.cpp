#include "platform/mutex.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace oq::platform {

struct Mutex::Impl {
    pthread_mutex_t mutex;
    // The holder, or 0; only the holder writes its own id here, so a thread that reads its own
    // id holds the mutex.
    std::atomic<std::uint64_t> owner{0};
    std::uint32_t depth = 0;  // read and written by the holder only

    void Acquired(std::uint64_t caller) {
        ++depth;
        owner.store(caller);
    }
};

namespace {

// A process-unique, non-zero id of the calling thread; valid from static initialisation to
// static destruction.
std::uint64_t CallerId() {
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t id = next.fetch_add(1);
    return id;
}

}  // namespace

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
    impl_->Acquired(CallerId());
}

bool Mutex::TryLock() {
    if (pthread_mutex_trylock(&impl_->mutex) != 0) return false;
    impl_->Acquired(CallerId());
    return true;
}

void Mutex::Unlock() {
    if (--impl_->depth == 0) impl_->owner.store(0);
    pthread_mutex_unlock(&impl_->mutex);
}

bool Mutex::IsOwnedByCaller() const { return impl_->owner.load() == CallerId(); }

}  // namespace oq::platform
