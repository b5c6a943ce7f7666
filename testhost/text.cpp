/*
 * Converts through the library's wide and narrow strings, and copies the result out by length.
 */
#include "testhost/text.h"

namespace testhost {

std::string Narrow(std::u16string_view text) {
    const oq::rgo::String wide(text.data(), static_cast<std::uint32_t>(text.size()));
    const oq::rgo::StringA narrow(wide);
    return std::string(narrow.CStr(), narrow.Length());
}

}  // namespace testhost
