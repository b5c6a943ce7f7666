#include "platform/os_version.h"

namespace oq::platform {

// An NT-family answer that is none of the versions the library tests for (5.0, 5.1, 6.0).
OsVersion OsVersionGet() { return OsVersion{2, 6, 2}; }

}  // namespace oq::platform
