/*
 * Holds the fault settings and the call count of each thread, which AllocFaultInjected reads and
 * updates, so a fault set on one thread leaves the others alone.
 */
#include "platform/alloc_faults.h"

#include <cstdint>

#include "platform/alloc.h"
#include "platform/fault_count.h"

namespace oq::platform {
namespace {

struct AllocFaults {
    std::uint32_t failNth = 0;       // 0: off; counts down to the failing call
    std::size_t failAtLeast = 0;     // 0: off
    std::uint64_t calls = 0;
};

thread_local AllocFaults tFaults;

}  // namespace

bool detail::AllocFaultInjected(std::size_t bytes) {
    ++tFaults.calls;
    // Counts down before the size test, so a call that fails by its size still uses up one of the
    // k.
    if (detail::CountDown(tFaults.failNth)) return true;
    return tFaults.failAtLeast != 0 && bytes >= tFaults.failAtLeast;
}

namespace fault {
void AllocFailNth(std::uint32_t k) { tFaults.failNth = k; }
void AllocFailAtLeast(std::size_t bytes) { tFaults.failAtLeast = bytes; }
std::uint64_t AllocCalls() { return tFaults.calls; }
void AllocReset() { tFaults = AllocFaults{}; }
}  // namespace fault

}  // namespace oq::platform
