// The code-page fault seam, the same on every backend.
#include <cstdint>

#include "platform/code_page.h"
#include "platform/code_page_arguments.h"
#include "platform/fault_count.h"

namespace oq::platform {
namespace {

thread_local std::uint32_t tFailNth = 0;  // 0: off; counts down to the failing call

}  // namespace

void fault::CodePageFailNth(std::uint32_t k) { tFailNth = k; }
void fault::CodePageReset() { tFailNth = 0; }

bool detail::CodePageFaultInjected() { return detail::CountDown(tFailNth); }

}  // namespace oq::platform
