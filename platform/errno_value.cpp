// The C runtime's errno, the same call on every backend.
#include <cerrno>

#include "platform/last_error.h"

namespace oq::platform {

int ErrnoGet() { return errno; }
void ErrnoSet(int value) { errno = value; }

}  // namespace oq::platform
