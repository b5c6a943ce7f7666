// Texts the DOM stores must hold only units that XML 1.0 allows, or the serializer stops a save
// part-way through the file. Forbidden: units below U+0020 except TAB, LF and CR; U+FFFE;
// U+FFFF; surrogates that are not part of a pair.
#pragma once

#include "foundation/string_base.h"

namespace oq::xml {

// `text` itself when it holds no forbidden unit (no copy is made), else a copy in `storage`
// with each forbidden unit replaced by '_'. A null text counts as "".
const char16_t* XmlTextSanitize(const char16_t* text, rgo::String& storage);

}  // namespace oq::xml
