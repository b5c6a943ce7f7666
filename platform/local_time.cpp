#include "platform/local_time.h"

#include "platform/local_time_backend.h"

namespace oq::platform {

bool LocalTimeFromUtcSeconds(std::int64_t t, std::tm& out) {
    std::tm result{};
    if (!detail::RuntimeLocalTime(t, result)) return false;
    out = result;
    return true;
}

bool UtcSecondsFromLocalTime(std::tm& in, std::int64_t& t) {
    // The runtime answers -1 both for a refusal and for 1969-12-31 23:59:59 UTC; a refusal
    // leaves tm_wday as it was, a success always sets it to 0..6.
    in.tm_wday = -1;
    const std::int64_t value = detail::RuntimeMakeTime(in);
    if (value == -1 && in.tm_wday == -1) return false;
    t = value;
    return true;
}

}  // namespace oq::platform
