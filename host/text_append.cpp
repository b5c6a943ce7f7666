/*
 * Converts narrow text to UTF-16 straight into the tail of the caller's string. The ANSI and UTF-8
 * entry points differ only in the code page they pass to one shared routine that measures, grows
 * and converts; ASCII needs no measuring, since each byte gives one unit.
 */
#include "host/text_append.h"

#include <cstdint>

#include "platform/code_page.h"

namespace DataCache {

namespace {

void AppendLossy(std::uint32_t codePage, oq::rgo::String& text, const char* first,
                 const char* last) {
    const std::ptrdiff_t bytes = last - first;
    if (bytes <= 0) {
        return;
    }
    const int length = bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
    const int units = oq::platform::ToWide(codePage, first, length, nullptr, 0);
    if (units <= 0) {
        return;
    }
    const std::uint32_t start = text.Length();
    text.Resize(start + static_cast<std::uint32_t>(units));
    // Begin() is read only after Resize, because growth may move the characters.
    const int written = oq::platform::ToWide(codePage, first, length, text.Begin() + start, units);
    // A failed second pass restores the old length: start 5, units 3, written 0 gives 5.
    text.Resize(start + static_cast<std::uint32_t>(written > 0 ? written : 0));
}

}  // namespace

void AppendAnsiLossy(oq::rgo::String& text, const char* first, const char* last) {
    AppendLossy(oq::platform::kCodePageAnsi, text, first, last);
}

void AppendUtf8Lossy(oq::rgo::String& text, const char* first, const char* last) {
    AppendLossy(oq::platform::kCodePageUtf8, text, first, last);
}

void AppendAscii(oq::rgo::String& text, const char* first, const char* last) {
    const std::uint32_t start = text.Length();
    text.Resize(start + static_cast<std::uint32_t>(last - first));
    char16_t* out = text.Begin() + start;
    for (const char* at = first; at != last; ++at) {
        *out++ = static_cast<char16_t>(static_cast<unsigned char>(*at));
    }
}

}  // namespace DataCache
