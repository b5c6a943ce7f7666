/*
 * Gives the fuzz targets a started Xerces, a captured debugger channel, decoded input text and a
 * scratch folder. The state lives in function-local statics, so each piece is built on first use
 * and kept for the process. ProcessStart hands the address of the DebugLines string to the capture
 * and empties that same string on each call, so it belongs at the start of an input.
 */
#include "fuzz/fuzz_support.h"

#include <filesystem>
#include <random>

#include <xercesc/util/PlatformUtils.hpp>

#include "platform/debug_output.h"

namespace oq::fuzz {

std::u16string& DebugLines() {
    static std::u16string lines;
    return lines;
}

void ProcessStart() {
    static const bool started = [] {
        xercesc::XMLPlatformUtils::Initialize();
        platform::DebugOutputCaptureSet(&DebugLines());
        return true;
    }();
    (void)started;
    DebugLines().clear();
}

std::u16string Utf16(const std::uint8_t* data, std::size_t size) {
    std::u16string out;
    out.reserve(size);
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i];
        std::uint32_t point = 0xFFFD;
        std::size_t length = 1;
        // Smallest code point the sequence length may encode: C0 80 decodes to 0, below 0x80, and
        // is refused as overlong.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, point = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, minimum = 0x10000;
        } else {
            length = 0;
        }
        if (length > 1) {
            // The bound is tested first, so the loop reads nothing past the input when its end
            // cuts a sequence off.
            bool valid = i + length <= size;
            for (std::size_t k = 1; valid && k < length; ++k) {
                valid = (data[i + k] & 0xC0) == 0x80;
                point = (point << 6) | (data[i + k] & 0x3F);
            }
            if (!valid || point < minimum || point > 0x10FFFF ||
                (point >= 0xD800 && point <= 0xDFFF)) {
                point = 0xFFFD;
                // Only the lead byte is consumed and decoding resumes right after it: E2 41 gives
                // U+FFFD, then 'A'.
                length = 1;
            }
        } else if (length == 0) {
            point = 0xFFFD;
            length = 1;
        }
        if (point >= 0x10000) {
            // The 20 bits left are split over a surrogate pair: U+1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            point -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (point >> 10));
            out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
        i += length;
    }
    return out;
}

const std::u16string& ScratchFolder() {
    static const std::u16string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("oq-fuzz-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(path);
        return path.u16string();
    }();
    return folder;
}

}  // namespace oq::fuzz

// Debian's Xerces 3.2 leaks one declaration of every external DTD it reads, inside
// XMLScanner::scanProlog (the same suppression as the test suites').
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
