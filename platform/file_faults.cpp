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
    std::uint32_t freezeAt = 0;           // 0: off; the change that freezes the disk
    std::uint32_t changes = 0;  // moves, deletes and replacing moves since the freeze was armed
    bool frozen = false;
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

// Counts a change (a move, delete or replacing move) while a freeze is armed; true from the
// change that freezes the disk on.
bool FreezeCounted() {
    if (tFaults.frozen) return true;
    if (tFaults.freezeAt == 0) return false;
    if (++tFaults.changes >= tFaults.freezeAt) tFaults.frozen = true;
    return tFaults.frozen;
}

}  // namespace

namespace fault {
void FreezeAtChange(std::uint32_t k) {
    tFaults.freezeAt = k;
    tFaults.changes = 0;
    tFaults.frozen = false;
}
bool Frozen() {
    return tFaults.frozen;
}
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
    if (tFaults.frozen) {
        ++tFaults.calls.opens;
        errno = EACCES;
        return true;
    }
    return AccessDeniedInjected(tFaults.openDeniedNth, tFaults.calls.opens);
}

std::size_t WriteAllowance(std::size_t count) {
    if (tFaults.frozen) {
        errno = ENOSPC;
        return 0;
    }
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
    if (FreezeCounted()) {
        ++tFaults.calls.moves;
        errno = EACCES;
        return true;
    }
    return AccessDeniedInjected(tFaults.moveFailNth, tFaults.calls.moves);
}
bool DeleteFaultInjected() {
    if (FreezeCounted()) {
        ++tFaults.calls.deletes;
        errno = EACCES;
        return true;
    }
    return AccessDeniedInjected(tFaults.deleteFailNth, tFaults.calls.deletes);
}

bool MoveOverFaultInjected() {
    if (!FreezeCounted()) return false;
    errno = EACCES;
    return true;
}

bool FlushFaultInjected() {
    if (tFaults.frozen) {
        ++tFaults.calls.flushes;
        errno = EIO;
        return true;
    }
    return IoErrorInjected(tFaults.flushFailNth, tFaults.calls.flushes);
}
bool UnnamedFilesRefused() {
    return tFaults.unnamedOff;
}

bool FolderSyncFaultInjected() {
    return IoErrorInjected(tFaults.folderSyncFailNth, tFaults.calls.folderSyncs);
}

bool TempNameFaultInjected() {
    if (tFaults.frozen) {
        ++tFaults.calls.tempNames;
        errno = EACCES;
        return true;
    }
    return AccessDeniedInjected(tFaults.tempNameFailNth, tFaults.calls.tempNames);
}

}  // namespace detail
}  // namespace oq::platform
