#include "platform/file_faults.h"

#include <cerrno>
#include <cstdint>

#include "platform/fault_count.h"
#include "platform/fs.h"

namespace oq::platform {
namespace {

struct FileFaults {
    std::uint32_t openDeniedNth = 0;      // 0: off; counts down to the failing open
    std::uint32_t readFailNth = 0;        // 0: off; counts down to the failing read
    std::uint32_t tempNameFailNth = 0;    // 0: off; counts down to the failing temp name
    std::uint32_t closeFailNth = 0;       // 0: off; counts down to the failing close
    std::uint32_t sizeFailNth = 0;        // 0: off; counts down to the failing size query
    std::uint32_t moveFailNth = 0;        // 0: off; counts down to the failing move
    std::uint32_t deleteFailNth = 0;      // 0: off; counts down to the failing delete
    std::uint32_t flushFailNth = 0;       // 0: off; counts down to the failing flush
    std::uint32_t folderSyncFailNth = 0;  // 0: off; counts down to the failing folder sync
    bool unnamedOff = false;
    bool writeLimited = false;
    std::uint64_t writeLeft = 0;
    fault::FileCalls calls;
};

thread_local FileFaults tFaults;

// Counts a call of a "k-th call from now" seam and counts the seam down; true for the call it
// hits.
bool CountedDown(std::uint32_t& nth, std::uint64_t& calls) {
    ++calls;
    return detail::CountDown(nth);
}

// Counts a call of an I/O-error seam and counts it down; true, with errno EIO, for the call it
// hits.
bool IoErrorInjected(std::uint32_t& nth, std::uint64_t& calls) {
    if (!CountedDown(nth, calls)) return false;
    errno = EIO;
    return true;
}

// Counts a call of an access-denied seam and counts it down; true, with errno EACCES, for the
// call it hits.
bool AccessDeniedInjected(std::uint32_t& nth, std::uint64_t& calls) {
    if (!CountedDown(nth, calls)) return false;
    errno = EACCES;
    return true;
}

}  // namespace

namespace fault {
void OpenAccessDeniedNth(std::uint32_t k) {
    tFaults.openDeniedNth = k;
}
void WriteLimit(std::uint64_t bytes) {
    tFaults.writeLimited = true;
    tFaults.writeLeft = bytes;
}
void ReadFailNth(std::uint32_t k) {
    tFaults.readFailNth = k;
}
void TempNameFailNth(std::uint32_t k) {
    tFaults.tempNameFailNth = k;
}
void CloseFailNth(std::uint32_t k) {
    tFaults.closeFailNth = k;
}
void SizeFailNth(std::uint32_t k) {
    tFaults.sizeFailNth = k;
}
void MoveFailNth(std::uint32_t k) {
    tFaults.moveFailNth = k;
}
void DeleteFailNth(std::uint32_t k) {
    tFaults.deleteFailNth = k;
}
FileCalls FileCallsGet() {
    return tFaults.calls;
}
void FileReset() {
    tFaults = FileFaults{};
}
void FolderSyncFailNth(std::uint32_t k) {
    tFaults.folderSyncFailNth = k;
}
void FlushFailNth(std::uint32_t k) {
    tFaults.flushFailNth = k;
}
void UnnamedFilesOff(bool off) {
    tFaults.unnamedOff = off;
}
}  // namespace fault

namespace detail {

bool OpenFaultInjected() {
    return AccessDeniedInjected(tFaults.openDeniedNth, tFaults.calls.opens);
}

std::size_t WriteAllowance(std::size_t count) {
    if (!tFaults.writeLimited || count <= tFaults.writeLeft) return count;
    if (tFaults.writeLeft == 0) errno = ENOSPC;
    return static_cast<std::size_t>(tFaults.writeLeft);
}

void WriteDone(std::size_t written) {
    tFaults.calls.bytesWritten += written;
    if (tFaults.writeLimited) tFaults.writeLeft -= written;
}

bool ReadFaultInjected() {
    return IoErrorInjected(tFaults.readFailNth, tFaults.calls.reads);
}
bool CloseFaultInjected() {
    return IoErrorInjected(tFaults.closeFailNth, tFaults.calls.closes);
}
bool SizeFaultInjected() {
    return IoErrorInjected(tFaults.sizeFailNth, tFaults.calls.sizeQueries);
}

bool MoveFaultInjected() {
    return AccessDeniedInjected(tFaults.moveFailNth, tFaults.calls.moves);
}
bool DeleteFaultInjected() {
    return AccessDeniedInjected(tFaults.deleteFailNth, tFaults.calls.deletes);
}

bool FlushFaultInjected() {
    return IoErrorInjected(tFaults.flushFailNth, tFaults.calls.flushes);
}
bool UnnamedFilesRefused() {
    return tFaults.unnamedOff;
}

bool FolderSyncFaultInjected() {
    return IoErrorInjected(tFaults.folderSyncFailNth, tFaults.calls.folderSyncs);
}

bool TempNameFaultInjected() {
    return AccessDeniedInjected(tFaults.tempNameFailNth, tFaults.calls.tempNames);
}

}  // namespace detail
}  // namespace oq::platform
