// The count-down shared by the "k-th call from now" fault seams.
#pragma once

#include <cstdint>

namespace oq::platform::detail {

// `nth` 0 is off; otherwise it counts down, and the call that brings it to 0 is the one to fail.
inline bool CountDown(std::uint32_t& nth) { return nth != 0 && --nth == 0; }

}  // namespace oq::platform::detail
