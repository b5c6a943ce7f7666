// The file fault seams, the same on every backend: each backend's file calls consult them
// before they call the system (errno is set as the C runtime would set it).
#pragma once

#include <cstddef>

namespace oq::platform::detail {

// True when this open must fail as access denied (errno EACCES is set).
bool OpenFaultInjected();
// How many of `count` bytes the next write may pass: `count` without a limit, else what is left
// of the limit; 0 means the disk is full (errno ENOSPC is set). Call WriteDone after the write.
std::size_t WriteAllowance(std::size_t count);
void WriteDone(std::size_t written);
// True when this read must fail with an I/O error (errno EIO is set).
bool ReadFaultInjected();
// True when this temporary file name must fail as access denied (errno EACCES is set).
bool TempNameFaultInjected();
// True when this close must report an I/O error (errno EIO is set); the caller closes first.
bool CloseFaultInjected();
// True when this move must fail as access denied (errno EACCES is set).
bool MoveFaultInjected();
// True when this replacing move (FileMoveOver) must fail as access denied (errno EACCES is
// set): only while a freeze is armed.
bool MoveOverFaultInjected();
// True when this delete must fail as access denied (errno EACCES is set).
bool DeleteFaultInjected();
// True when this folder sync must fail with an I/O error (errno EIO is set).
bool FolderSyncFaultInjected();
// True while unnamed files are switched off.
bool UnnamedFilesRefused();
// True when this size query must fail with an I/O error (errno EIO is set).
bool SizeFaultInjected();
// True when this flush must fail with an I/O error (errno EIO is set).
bool FlushFaultInjected();

}  // namespace oq::platform::detail
