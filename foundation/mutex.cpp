/*
 * Forwards each lock operation to a heap-allocated platform mutex, so the header needs only a
 * forward declaration of that type.
 */
#include "foundation/mutex.h"

#include "platform/mutex.h"

namespace oq::rgo::osdep {

Mutex::Mutex() : section(new platform::Mutex) {}
Mutex::~Mutex() { delete section; }

void Mutex::Lock() { section->Lock(); }
void Mutex::Unlock() { section->Unlock(); }
bool Mutex::TryLock() { return section->TryLock(); }
bool Mutex::IsOwnedByCaller() const { return section->IsOwnedByCaller(); }

}  // namespace oq::rgo::osdep
