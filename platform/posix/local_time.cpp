#include "platform/local_time.h"

#include <cstdlib>
#include <ctime>

namespace oq::platform {

bool LocalTimeFromUtcSeconds(std::int64_t t, std::tm& out) {
    const time_t value = static_cast<time_t>(t);
    if (static_cast<std::int64_t>(value) != t) return false;
    std::tm result{};
    if (localtime_r(&value, &result) == nullptr) return false;
    out = result;
    return true;
}

bool UtcSecondsFromLocalTime(std::tm& in, std::int64_t& t) {
    // mktime answers -1 both for a refusal and for 1969-12-31 23:59:59 UTC; a refusal leaves
    // tm_wday as it was, a success always sets it to 0..6.
    in.tm_wday = -1;
    const time_t value = mktime(&in);
    if (value == static_cast<time_t>(-1) && in.tm_wday == -1) return false;
    t = static_cast<std::int64_t>(value);
    return true;
}

void TimeZoneSetForTest(const char* tz) {
    if (tz != nullptr) {
        setenv("TZ", tz, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace oq::platform
