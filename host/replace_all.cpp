/*
 * Both public overloads turn their arguments into views and run one search loop, which builds the
 * new text apart and swaps it in at the end.
 */
#include "host/replace_all.h"

#include <string_view>

namespace oq::xml::dom {
namespace {

std::u16string_view View(const char16_t* text) {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

std::u16string_view View(const oq::rgo::String& text) {
    return std::u16string_view(text.CStr(), text.Length());
}

void ReplaceAll(oq::rgo::String& text, std::u16string_view pattern,
                std::u16string_view replacement) {
    if (pattern.empty()) return;
    // This view points into the buffer of text, so text must not change before the tail is copied
    // below.
    const std::u16string_view source = View(text);
    std::size_t found = source.find(pattern);
    if (found == std::u16string_view::npos) return;
    oq::rgo::String result;
    // End of the last match: for "aXbX" with X replaced by "--", matches at 1 and 3 copy "a" and
    // "b", the tail is empty, and "a--b--" results.
    std::size_t done = 0;
    do {
        result.Append(source.data() + done, static_cast<std::uint32_t>(found - done));
        result.Append(replacement.data(), static_cast<std::uint32_t>(replacement.size()));
        done = found + pattern.size();
        found = source.find(pattern, done);
    } while (found != std::u16string_view::npos);
    result.Append(source.data() + done, static_cast<std::uint32_t>(source.size() - done));
    text.Swap(result);
}

}  // namespace

void ReplaceAllInPlace(oq::rgo::String& text, const oq::rgo::String& pattern,
                       const oq::rgo::String& replacement) {
    ReplaceAll(text, View(pattern), View(replacement));
}

void ReplaceAllInPlace(oq::rgo::String& text, const char16_t* pattern,
                       const char16_t* replacement) {
    ReplaceAll(text, View(pattern), View(replacement));
}

}  // namespace oq::xml::dom
