// The runtime's two local-time calls behind platform/local_time.h; each backend has its own pair.
#pragma once

#include <cstdint>
#include <ctime>

namespace oq::platform::detail {

// localtime_r / _localtime64_s of UTC second t into `result`; false when the runtime cannot
// represent t.
bool RuntimeLocalTime(std::int64_t t, std::tm& result);

// mktime / _mktime64 of `in`, normalising it: the UTC second, or -1, which stands both for a
// refusal and for 1969-12-31 23:59:59 UTC.
std::int64_t RuntimeMakeTime(std::tm& in);

}  // namespace oq::platform::detail
