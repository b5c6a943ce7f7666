#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/file_faults.h"
#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"
#include "platform/posix/share_lock.h"
#include "platform/write_loop.h"

namespace oq::platform {
namespace {

using posix::ErrnoUse;
using posix::FailFromErrno;
using posix::NativePath;

bool FailAccessDenied() {
    LastErrorSet(kErrorAccessDenied);
    return false;
}

// A regular file that a file handle holds (platform/file.h) cannot be deleted, replaced or
// moved, as Windows refuses it for handles that do not share deletion.
bool HeldByHandle(const std::string& native, const struct stat& info) {
    return S_ISREG(info.st_mode) && posix::ShareLockHeld(native);
}

bool FailSharingViolation() {
    LastErrorSet(kErrorSharingViolation);
    return false;
}

// stat or lstat of a native path; false when it does not exist (errno is set).
bool Stat(const std::string& native, struct stat& info, bool followLinks) {
    return (followLinks ? stat(native.c_str(), &info) : lstat(native.c_str(), &info)) == 0;
}

bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

// DeleteFile and MoveFileEx refuse to delete or replace directories and read-only files (a link
// is deleted or replaced itself, whatever its target).
bool WindowsRefusesToReplace(const struct stat& info) {
    return S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && IsReadOnly(info));
}

// The folder and last name of a native path.
void SplitNative(const std::string& path, std::string& folder, std::string& name) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
    name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Whether two paths name one directory entry (the same name in the same folder), not two
// names of one file.
bool SameEntry(const std::string& a, const std::string& b) {
    std::string folderA, nameA, folderB, nameB;
    SplitNative(a, folderA, nameA);
    SplitNative(b, folderB, nameB);
    struct stat infoA;
    struct stat infoB;
    if (nameA != nameB || stat(folderA.c_str(), &infoA) != 0 ||
        stat(folderB.c_str(), &infoB) != 0) {
        return false;
    }
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

int OpenFlags(int crtFlags) {
    int flags = O_CLOEXEC;
    if ((crtFlags & kCrtRdWr) != 0) {
        flags |= O_RDWR;
    } else if ((crtFlags & kCrtWrOnly) != 0) {
        flags |= O_WRONLY;
    }
    if ((crtFlags & kCrtAppend) != 0) flags |= O_APPEND;
    if ((crtFlags & kCrtCreat) != 0) flags |= O_CREAT;
    if ((crtFlags & kCrtTrunc) != 0) flags |= O_TRUNC;
    if ((crtFlags & kCrtExcl) != 0) flags |= O_EXCL;
    return flags;
}

// One write(2), repeated while a signal interrupts it.
std::int64_t WriteOnce(int fd, const char* bytes, std::size_t count) {
    ssize_t put;
    do {
        put = write(fd, bytes, count);
    } while (put < 0 && errno == EINTR);
    return put;
}

}  // namespace

bool PathInfoGet(const char16_t* path, PathInfo& info, bool followLinks) {
    std::string native;
    if (!NativePath(path, native)) return false;
    struct stat status;
    if (!Stat(native, status, followLinks)) return FailFromErrno(errno);
    info.isDirectory = S_ISDIR(status.st_mode);
    info.isLink = S_ISLNK(status.st_mode);
    info.readOnly = IsReadOnly(status);
    info.isSpecial =
        !S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode);
    info.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool FileDelete(const char16_t* path) {
    if (detail::DeleteFaultInjected()) return FailAccessDenied();
    std::string native;
    if (!NativePath(path, native)) return false;
    struct stat status;
    if (!Stat(native, status, false)) return FailFromErrno(errno);
    if (WindowsRefusesToReplace(status)) return FailAccessDenied();
    if (HeldByHandle(native, status)) return FailSharingViolation();
    if (unlink(native.c_str()) != 0) return FailFromErrno(errno);
    return true;
}

bool FileMove(const char16_t* from, const char16_t* to) {
    if (detail::MoveFaultInjected()) return FailAccessDenied();
    std::string nativeFrom;
    std::string nativeTo;
    if (!NativePath(from, nativeFrom) || !NativePath(to, nativeTo)) return false;
    // rename would replace an empty directory or a read-only file; MoveFileEx refuses both.
    struct stat target;
    if (Stat(nativeTo, target, false) && WindowsRefusesToReplace(target)) {
        return FailAccessDenied();
    }
    struct stat source;
    if (Stat(nativeFrom, source, false) && HeldByHandle(nativeFrom, source)) {
        return FailSharingViolation();
    }
    if (Stat(nativeTo, target, false) && HeldByHandle(nativeTo, target)) {
        return FailSharingViolation();
    }
    // rename does nothing when both are names of one file; Windows leaves only the target.
    if (Stat(nativeFrom, source, false) && Stat(nativeTo, target, false) &&
        source.st_dev == target.st_dev && source.st_ino == target.st_ino &&
        !SameEntry(nativeFrom, nativeTo)) {
        if (unlink(nativeFrom.c_str()) != 0) return FailFromErrno(errno);
        return true;
    }
    if (rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) {
        return FailFromErrno(errno, ErrnoUse::CreateDirOrRename);
    }
    return true;
}

bool FileIdentityGet(const char16_t* path, FileIdentity& identity) {
    std::string native;
    if (!NativePath(path, native)) return false;
    struct stat status;
    if (!Stat(native, status, true)) return FailFromErrno(errno);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.number = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool FileMoveOver(FileHandle file, const char16_t* from, const char16_t* to) {
    const int fd = static_cast<int>(file);
    std::string nativeFrom;
    std::string nativeTo;
    bool moved = NativePath(from, nativeFrom) && NativePath(to, nativeTo);
    if (moved && detail::MoveOverFaultInjected()) moved = FailAccessDenied();
    if (moved) {
        struct stat open;
        struct stat named;
        struct stat target;
        if (fstat(fd, &open) != 0 || !Stat(nativeFrom, named, false)) {
            moved = FailFromErrno(errno);
        } else if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) {
            // The name no longer leads to the file written: never move what took its place.
            moved = FailAccessDenied();
        } else if (Stat(nativeTo, target, false) && WindowsRefusesToReplace(target)) {
            moved = FailAccessDenied();
        } else if (Stat(nativeTo, target, false) && HeldByHandle(nativeTo, target)) {
            moved = FailSharingViolation();
        } else if (rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) {
            moved = FailFromErrno(errno, ErrnoUse::CreateDirOrRename);
        }
    }
    const std::uint32_t error = LastErrorGet();
    close(fd);
    if (!moved) LastErrorSet(error);
    return moved;
}

bool FolderSync(const char16_t* folder) {
    std::string native;
    if (!NativePath(folder, native)) return false;
    const char* directory = native.empty() ? "." : native.c_str();
    if (detail::FolderSyncFaultInjected()) return FailFromErrno(errno);
    int fd;
    do {
        fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return posix::FailFromErrnoOnPath(errno, native);
    const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int err = errno;
    close(fd);
    return synced || FailFromErrno(err);
}

bool PermissionsCopy(const char16_t* from, const char16_t* to) {
    std::string nativeFrom;
    std::string nativeTo;
    if (!NativePath(from, nativeFrom) || !NativePath(to, nativeTo)) return false;
    struct stat source;
    if (!Stat(nativeFrom, source, true)) return FailFromErrno(errno);
    if (chmod(nativeTo.c_str(), source.st_mode & 07777) != 0) return FailFromErrno(errno);
    return true;
}

int CrtMkdir(const char16_t* path) {
    std::string native;
    if (!NativePath(path, native)) return -1;
    return mkdir(native.c_str(), 0777);
}

int CrtRmdir(const char16_t* path) {
    std::string native;
    if (!NativePath(path, native)) return -1;
    return rmdir(native.c_str());
}

int CrtOpen(const char16_t* path, int flags, int mode) {
    // _wopen takes exactly one access mode: write-only together with read-write is refused.
    if ((flags & kCrtWrOnly) != 0 && (flags & kCrtRdWr) != 0) {
        errno = EINVAL;
        return -1;
    }
    std::string native;
    if (!NativePath(path, native)) return -1;
    if (detail::OpenFaultInjected()) return -1;
    // _wopen refuses write access to a read-only file (root could write it, and O_TRUNC would
    // empty it): the owner-write bit is checked first.
    struct stat existing;
    if ((flags & (kCrtWrOnly | kCrtRdWr)) != 0 && Stat(native, existing, true) &&
        S_ISREG(existing.st_mode) && IsReadOnly(existing)) {
        errno = EACCES;
        return -1;
    }
    // Without the write permission the file is created read-only; else the umask decides.
    const mode_t permissions = (mode & kCrtModeWrite) != 0 ? 0666 : 0444;
    int fd;
    do {
        fd = open(native.c_str(), OpenFlags(flags) | O_NONBLOCK | O_NOCTTY, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fd;
    // Opened without blocking, so that a FIFO cannot stall the open; checked on the descriptor.
    struct stat opened;
    if (fstat(fd, &opened) != 0 || (!S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode))) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::int64_t CrtRead(int fd, void* buffer, std::uint32_t count) {
    if (detail::ReadFaultInjected()) return -1;
    ssize_t got;
    do {
        got = read(fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

std::int64_t CrtWrite(int fd, const void* buffer, std::uint32_t count) {
    return detail::CrtWriteLoop(fd, buffer, count, SIZE_MAX, WriteOnce);
}

int CrtCommit(int fd) {
    return fsync(fd);
}

int CrtChangeSize(int fd, std::int64_t size) {
    if (size < 0) {
        errno = EINVAL;
        return -1;
    }
    return ftruncate(fd, static_cast<off_t>(size));
}

int CrtClose(int fd) {
    return close(fd);
}

}  // namespace oq::platform
