// POSIX backend: the locale whose collation orders texts without case.
#pragma once

#include <string>

namespace oq::platform::posix {

// The user's collation locale from the values of LC_ALL, LC_COLLATE and LANG (null when unset):
// the first non-empty one, without its ".codeset" and "@modifier". "C", "POSIX" or no value at
// all give "en_US", never ICU's default locale (en_US_POSIX compares with case).
std::string CollationLocaleName(const char* lcAll, const char* lcCollate, const char* lang);

}  // namespace oq::platform::posix
