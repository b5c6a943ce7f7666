/*
 * Converts between time_t and local calendar time through the C library, and switches the time
 * zone through TZ.
 */
#include "platform/local_time.h"

#include <cstdlib>
#include <ctime>

#include "platform/local_time_backend.h"

namespace oq::platform {

bool detail::RuntimeLocalTime(std::int64_t t, std::tm& result) {
    const time_t value = static_cast<time_t>(t);
    // A value that a narrower time_t cannot hold is refused instead of being converted as another
    // time.
    if (static_cast<std::int64_t>(value) != t) return false;
    return localtime_r(&value, &result) != nullptr;
}

std::int64_t detail::RuntimeMakeTime(std::tm& in) {
    return static_cast<std::int64_t>(mktime(&in));
}

void TimeZoneSetForTest(const char* tz) {
    if (tz != nullptr) {
        setenv("TZ", tz, 1);
    } else {
        unsetenv("TZ");
    }
    // localtime_r need not reread TZ by itself.
    tzset();
}

}  // namespace oq::platform
