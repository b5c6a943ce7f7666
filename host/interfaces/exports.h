// The plugin library's two exports, as a host looks them up ("KOR_130_DriverInit" and
// "KOR_130_KWP" in libkorqrv.so or korqrv.dll) and calls them. Both report through the status
// record the host passes: its code (and, for a thrown error, its text) is written, and a call
// that succeeds leaves it as it was.
#pragma once

#include <cstdint>

#include "host/error_value.h"
#include "host/interfaces/host.h"
#include "host/interfaces/unknown.h"

namespace DataCache::plugin {

inline constexpr char kDriverInitName[] = "KOR_130_DriverInit";
inline constexpr char kFactoryName[] = "KOR_130_KWP";

// Reason 0 starts the library (call it first; a non-zero code on entry starts nothing and gets
// the text "Unable to initialize the memory methods"); reason 1 sets code 0; any other 157.
using DriverInitFunction = void (*)(void* module, std::int16_t reason, ToIntMsgVq* status);
// A new object for the interface id (IID_IInterface: the plugin object; IID_IFile: the file-set
// object), reference count 1, to *object. The first non-null host object is kept for the life of
// the library. Code 1 for another id, 62 when no object can be made.
using FactoryFunction = void (*)(IHostVq* host, void* unused, const GUID* iid, void** object,
                                 ToIntMsgVq* status);

}  // namespace DataCache::plugin
