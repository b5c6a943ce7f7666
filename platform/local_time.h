// Local time of the process's time zone: the C runtime's localtime/mktime pair, in seconds since
// 1970-01-01 00:00:00 UTC.
#pragma once

#include <cstdint>
#include <ctime>

namespace oq::platform {

// The local calendar time of UTC second t. False (out untouched) when the runtime cannot
// represent it.
bool LocalTimeFromUtcSeconds(std::int64_t t, std::tm& out);

// The UTC second of the local calendar time in `in`, as mktime reads it: tm_isdst < 0 lets the
// runtime decide whether daylight saving applies. `in` is normalised. False when the runtime
// refuses the time.
bool UtcSecondsFromLocalTime(std::tm& in, std::int64_t& t);

// Tests only: sets the TZ variable of the process (nullptr removes it) and rereads the zone.
void TimeZoneSetForTest(const char* tz);

}  // namespace oq::platform
