#include "platform/console.h"

#include <cstdio>

#include "platform/sink_backend.h"

namespace oq::platform {
namespace {

thread_local std::string* consoleCapture = nullptr;

// Units converted at a time, so that the bytes fit a stack buffer (3 bytes a unit at most).
constexpr int kChunkUnits = 256;

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

void BytesPut(const char* bytes, int count) {
    if (count <= 0) return;
    if (consoleCapture != nullptr) {
        consoleCapture->append(bytes, static_cast<std::size_t>(count));
    } else {
        std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
    }
}

}  // namespace

void ConsoleWrite(const char16_t* text) {
    if (text == nullptr) return;
    char bytes[kChunkUnits * 3];
    const char16_t* at = text;
    while (*at != 0) {
        int units = 0;
        while (units < kChunkUnits && at[units] != 0) ++units;
        // A surrogate pair stays in one chunk.
        if (units == kChunkUnits && IsHighSurrogate(at[units - 1]) && at[units] != 0) --units;
        BytesPut(bytes, backend::Utf8FromUtf16(at, units, bytes, sizeof bytes));
        at += units;
    }
}

void ConsoleFlush() {
    if (consoleCapture == nullptr) std::fflush(stdout);
}

void ConsoleCaptureSet(std::string* capture) {
    consoleCapture = capture;
}

}  // namespace oq::platform
