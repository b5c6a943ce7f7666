/*
 * Opens an existing file for reading and returns its descriptor only once it proves regular and
 * holds a read lock. The checks use the descriptor, not the path, so a rename in between cannot
 * swap the file. After the open, failures leave through Refuse, which closes the descriptor.
 */
#include "platform/file_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_faults.h"
#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"
#include "platform/posix/share_lock.h"

namespace oq::platform {

namespace {

FileHandle Refuse(int fd, std::uint32_t error) {
    // Callers pass the error already converted, before close can change errno.
    close(fd);
    LastErrorSet(error);
    return kInvalidFileHandle;
}

}  // namespace

FileHandle FileOpenRegular(const char16_t* path) {
    std::string native;
    if (!posix::NativePath(path, native)) return kInvalidFileHandle;
    if (detail::OpenFaultInjected()) {
        posix::FailFromErrno(errno, posix::ErrnoUse::Open);
        return kInvalidFileHandle;
    }
    int fd = -1;
    do {
        // O_NONBLOCK keeps a FIFO without a writer from stalling the open; it is cleared below.
        fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        posix::FailFromErrnoOnPath(errno, native, posix::ErrnoUse::Open);
        return kInvalidFileHandle;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) return Refuse(fd, posix::Win32FromErrno(errno));
    if (!S_ISREG(info.st_mode)) return Refuse(fd, kErrorNotRegularFile);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Refuse(fd, posix::Win32FromErrno(errno));
    }
    if (!posix::ShareLockTake(fd, false)) return Refuse(fd, posix::ShareLockError(errno));
    return fd;
}

}  // namespace oq::platform
