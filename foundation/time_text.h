// The default time text of a timestamp: [-]YYYY-MM-DDThh:mm:ss[.fraction], the year clamped to
// -9999..9999 and the fraction written with up to 21 places, trailing zeros removed.
#pragma once

#include "foundation/string_fwd.h"
#include "foundation/timestamp.h"

namespace oq::util::conv {

// Appends the default text of `time` to `out`; throws what String::Append throws. A fraction
// that reads as a whole second (0xFFFFFFFFFFFFFC00 and above) is written as the next second.
void TimeFormatDefault(const rgo::Timestamp& time, rgo::String& out);

// Reads a default text: an optional leading '-' for the year, then the run of '-', '.', ':', 'T'
// and digits, whose fields sit at fixed positions (year 0, month 5, day 8, hour 11, minute 14,
// second 17). A run shorter than 19 characters (or a null text) throws the bare host code
// DataCache::cErrTimeTextTooShort (71). A '.' at position 19 and the digits right after it give
// the fraction; anything after them (an exponent, a zone) is ignored.
void TimeParseDefault(const char16_t* text, rgo::Timestamp& time);

}  // namespace oq::util::conv
