// POSIX has no debugger output channel: texts are dropped.
#include "platform/sink_backend.h"

namespace oq::platform::backend {

void DebugOutputSystem(const char16_t*) {}

}  // namespace oq::platform::backend
