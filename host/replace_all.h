// Replacing every occurrence of a pattern in a text, left to right in one pass: the search goes
// on after each inserted replacement, so a replacement that holds the pattern is not replaced
// again. An empty pattern changes nothing.
#pragma once

#include "foundation/string_base.h"

namespace oq::xml::dom {

void ReplaceAllInPlace(oq::rgo::String& text, const oq::rgo::String& pattern,
                       const oq::rgo::String& replacement);
// Null C strings act as empty ones.
void ReplaceAllInPlace(oq::rgo::String& text, const char16_t* pattern, const char16_t* replacement);

}  // namespace oq::xml::dom
