/*
 * Takes whole-file locks through fcntl and probes for them, retrying calls that a signal
 * interrupts.
 */
#include "platform/posix/share_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/last_error.h"
#include "platform/posix/errno_map.h"

namespace oq::platform::posix {

bool ShareLockTake(int fd, bool write) {
    struct flock lock {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    int result;
    do {
        result = fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool ShareLockHeld(const std::string& path) {
    int fd;
    do {
        // A write lock needs a descriptor open for writing, and O_NONBLOCK keeps the open from
        // waiting on a FIFO without a reader.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // errno is read before close, which may overwrite it; failures other than a conflict count as
    // not held.
    const bool held = !ShareLockTake(fd, true) && (errno == EAGAIN || errno == EACCES);
    close(fd);
    return held;
}

std::uint32_t ShareLockError(int err) {
    return err == EAGAIN || err == EACCES ? kErrorSharingViolation : Win32FromErrno(err);
}

}  // namespace oq::platform::posix
