#include "platform/local_time.h"

#include <stdlib.h>
#include <time.h>

namespace oq::platform {

bool LocalTimeFromUtcSeconds(std::int64_t t, std::tm& out) {
    const __time64_t value = static_cast<__time64_t>(t);
    std::tm result{};
    if (_localtime64_s(&result, &value) != 0) return false;
    out = result;
    return true;
}

bool UtcSecondsFromLocalTime(std::tm& in, std::int64_t& t) {
    // _mktime64 answers -1 both for a refusal and for 1969-12-31 23:59:59 UTC; a refusal leaves
    // tm_wday as it was, a success always sets it to 0..6.
    in.tm_wday = -1;
    const __time64_t value = _mktime64(&in);
    if (value == static_cast<__time64_t>(-1) && in.tm_wday == -1) return false;
    t = static_cast<std::int64_t>(value);
    return true;
}

void TimeZoneSetForTest(const char* tz) {
    _putenv_s("TZ", tz != nullptr ? tz : "");
    _tzset();
}

}  // namespace oq::platform
