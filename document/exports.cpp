// The plugin's exported entry points. Stubs until the plugin object is built; the export table
// holds exactly these two names on every target.
#if defined(_WIN32)
#define OQ_EXPORT __declspec(dllexport)
#else
#define OQ_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

OQ_EXPORT void KOR_130_DriverInit(void* /*module*/, short /*reason*/, void* /*status*/) {}

OQ_EXPORT void KOR_130_KWP(void* /*host*/, void* /*params*/, const void* /*iid*/, void** /*object*/,
                           void* /*status*/) {}

}  // extern "C"
