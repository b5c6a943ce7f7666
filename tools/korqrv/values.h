// The host's typed values as korqrv prints them: one value as text (the header's own texts for
// the special floats and times), as a JSON value, and the names of the type tags.
#pragma once

#include <cstdint>
#include <string>

#include "host/value_array.h"

namespace korqrv {

// "u8", "i16", ... "ref" for a host type tag; "?" for another.
const char* TypeName(std::uint32_t tag);
// The size of one value of the tag in a bulk file, 0 when it has none there.
std::uint32_t TypeSize(std::uint32_t tag);

// Value `index` of the array: numbers in their shortest exact text ("NaN", "INF", "-INF" for the
// special floats), times as the header's time text, strings as they are, references as the id.
std::string ValueText(const DataCache::ValueArrayVq& values, std::int32_t index);
// The same as a JSON value: numbers as numbers, special floats and times as strings, strings as
// strings, references as {"ref": ID}.
std::string ValueJson(const DataCache::ValueArrayVq& values, std::int32_t index);
// A JSON string of UTF-8 text.
std::string JsonString(const std::string& text);

// Whether two arrays hold the same values bit for bit (floats by their bits, references by
// instance id).
bool SameValues(const DataCache::ValueArrayVq& a, const DataCache::ValueArrayVq& b);

}  // namespace korqrv
