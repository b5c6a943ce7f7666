/*
 * Tracks which thread holds a recursive lock, and how many times over.
 */
#include "platform/mutex_owner.h"

namespace oq::platform::detail {

void MutexOwner::Acquired() {
    ++depth_;
    owner_.store(CallerThreadId());
}

bool MutexOwner::Releasing() {
    if (!IsCaller()) return false;
    // Cleared while the system lock is still held, so the next holder's id is not overwritten;
    // depth 2 to 1 keeps the owner.
    if (--depth_ == 0) owner_.store(0);
    return true;
}

bool MutexOwner::IsCaller() const {
    return owner_.load() == CallerThreadId();
}

}  // namespace oq::platform::detail
