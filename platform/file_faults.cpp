#include "platform/file_faults.h"

#include <cerrno>
#include <cstdint>

#include "platform/fs.h"

namespace oq::platform {
namespace {

struct FileFaults {
    std::uint32_t openDeniedNth = 0;    // 0: off; counts down to the failing open
    std::uint32_t readFailNth = 0;      // 0: off; counts down to the failing read
    std::uint32_t tempNameFailNth = 0;  // 0: off; counts down to the failing temp name
    std::uint32_t closeFailNth = 0;     // 0: off; counts down to the failing close
    std::uint32_t sizeFailNth = 0;      // 0: off; counts down to the failing size query
    bool writeLimited = false;
    std::uint64_t writeLeft = 0;
};

thread_local FileFaults tFaults;

// Counts down a "k-th call from now" seam; true for the call it hits.
bool CountDown(std::uint32_t& nth) { return nth != 0 && --nth == 0; }

// Counts down an I/O-error seam; true, with errno EIO, for the call it hits.
bool IoErrorInjected(std::uint32_t& nth) {
    if (!CountDown(nth)) return false;
    errno = EIO;
    return true;
}

}  // namespace

namespace fault {
void OpenAccessDeniedNth(std::uint32_t k) { tFaults.openDeniedNth = k; }
void WriteLimit(std::uint64_t bytes) {
    tFaults.writeLimited = true;
    tFaults.writeLeft = bytes;
}
void ReadFailNth(std::uint32_t k) { tFaults.readFailNth = k; }
void TempNameFailNth(std::uint32_t k) { tFaults.tempNameFailNth = k; }
void CloseFailNth(std::uint32_t k) { tFaults.closeFailNth = k; }
void SizeFailNth(std::uint32_t k) { tFaults.sizeFailNth = k; }
void FileReset() { tFaults = FileFaults{}; }
}  // namespace fault

namespace detail {

bool OpenFaultInjected() {
    if (!CountDown(tFaults.openDeniedNth)) return false;
    errno = EACCES;
    return true;
}

std::size_t WriteAllowance(std::size_t count) {
    if (!tFaults.writeLimited || count <= tFaults.writeLeft) return count;
    if (tFaults.writeLeft == 0) errno = ENOSPC;
    return static_cast<std::size_t>(tFaults.writeLeft);
}

void WriteDone(std::size_t written) {
    if (tFaults.writeLimited) tFaults.writeLeft -= written;
}

bool ReadFaultInjected() { return IoErrorInjected(tFaults.readFailNth); }
bool CloseFaultInjected() { return IoErrorInjected(tFaults.closeFailNth); }
bool SizeFaultInjected() { return IoErrorInjected(tFaults.sizeFailNth); }

bool TempNameFaultInjected() {
    if (!CountDown(tFaults.tempNameFailNth)) return false;
    errno = EACCES;
    return true;
}

}  // namespace detail
}  // namespace oq::platform
