/*
 * Sends a text to the calling thread's capture string if one is set, else to the system; the
 * caller keeps that string alive while it is set.
 */
#include "platform/debug_output.h"

#include "platform/sink_backend.h"

namespace oq::platform {
namespace {

thread_local std::u16string* debugCapture = nullptr;

}  // namespace

void DebugOutputWrite(const char16_t* text) {
    if (text == nullptr) return;
    if (debugCapture != nullptr) {
        debugCapture->append(text);
        return;
    }
    backend::DebugOutputSystem(text);
}

void DebugOutputCaptureSet(std::u16string* capture) {
    debugCapture = capture;
}

}  // namespace oq::platform
