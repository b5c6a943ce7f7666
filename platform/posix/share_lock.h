// POSIX backend: the share modes of the file handles as open-file-description locks on the
// whole file. Unlike classic fcntl locks they conflict between two descriptors of one process,
// as two Windows handles do, and closing one descriptor never drops another's lock.
#pragma once

#include <cstdint>
#include <string>

namespace oq::platform::posix {

// Takes a non-blocking read lock (others may read) or write lock (others may do nothing) on
// the descriptor's whole file. False with errno set; a lock held against it gives EAGAIN.
bool ShareLockTake(int fd, bool write);

// Whether another descriptor holds a share lock on the regular file at `path`, probed with a
// write lock on a fresh write-only descriptor that is released at once (nothing is
// truncated). False when the file cannot be opened for the probe.
bool ShareLockHeld(const std::string& path);

// The Win32 error of a failed ShareLockTake: 32 for a lock held against it.
std::uint32_t ShareLockError(int err);

}  // namespace oq::platform::posix
