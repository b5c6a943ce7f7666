// The plugin's two exported entry points; the export table holds exactly these names on every
// target. Each hands its arguments to the module state.
#include <cstdint>

#include "document/module.h"

#if defined(_WIN32)
#define OQ_EXPORT __declspec(dllexport)
#else
#define OQ_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

OQ_EXPORT void KOR_130_DriverInit(void* module, std::int16_t reason,
                                  DataCache::ToIntMsgVq* status) {
    QRV::DriverInit(module, reason, status);
}

OQ_EXPORT void KOR_130_KWP(DataCache::IHostVq* host, void* unused, const DataCache::GUID* iid,
                           void** object, DataCache::ToIntMsgVq* status) {
    QRV::Factory(host, unused, iid, object, status);
}

}  // extern "C"
