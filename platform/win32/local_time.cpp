/*
 * Converts between 64-bit times and broken-down local time through the C runtime.
 * TimeZoneSetForTest changes TZ for the whole process; the runtime applies it at _tzset.
 */
#include "platform/local_time.h"

#include <stdlib.h>
#include <time.h>

#include "platform/local_time_backend.h"

namespace oq::platform {

bool detail::RuntimeLocalTime(std::int64_t t, std::tm& result) {
    const __time64_t value = static_cast<__time64_t>(t);
    return _localtime64_s(&result, &value) == 0;
}

std::int64_t detail::RuntimeMakeTime(std::tm& in) {
    return static_cast<std::int64_t>(_mktime64(&in));
}

void TimeZoneSetForTest(const char* tz) {
    _putenv_s("TZ", tz != nullptr ? tz : "");
    _tzset();
}

}  // namespace oq::platform
