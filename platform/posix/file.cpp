/*
 * Carries out Windows-style file operations with POSIX system calls. A file handle is the
 * descriptor itself, and failures come back as false or an invalid handle with a Win32 number as
 * the thread's last error. Paths are converted by NativePath before a system call sees them, and
 * the functions that open a file for the caller also take a share lock on it. FileCopy builds on
 * the rest: it fills a private temporary beside the target, flushes it and moves it over the
 * target. The fault hooks next to some system calls report through errno, so a simulated failure
 * takes the same route as a real one.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/current_dir.h"
#include "platform/file_faults.h"
#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"
#include "platform/posix/share_lock.h"

namespace oq::platform {
namespace {

using posix::ErrnoUse;
using posix::FailFromErrno;
using posix::FailFromErrnoOnPath;
using posix::NativePath;

// Linux moves at most this many bytes in one read or write.
constexpr std::size_t kMaxTransfer = 0x7ffff000;
// FILETIME counts 100 ns units from 1601-01-01, the Unix time seconds from 1970-01-01.
constexpr std::int64_t kFileTimeEpochSeconds = 11644473600;

int Fd(FileHandle file) {
    return static_cast<int>(file);
}

bool Fail(std::uint32_t error) {
    LastErrorSet(error);
    return false;
}

// The error arrives as a finished number, so a close that changes errno cannot alter what is
// reported.
bool CloseAndFail(int fd, std::uint32_t error) {
    close(fd);
    return Fail(error);
}

FileHandle Refuse(int fd, std::uint32_t error) {
    CloseAndFail(fd, error);
    return kInvalidFileHandle;
}

// Looks at the owner's write bit alone, whoever the caller is. That bit plays the part of Windows'
// read-only attribute, and FileReadOnlySet switches it.
bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

// The access mode is a field inside the flags and O_RDONLY is 0 on Linux, so it has to be masked
// and compared, not tested as a bit. An invalid descriptor gives false, which leaves the error to
// the call that follows.
bool WithoutWriteAccess(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

// A call refused for the kind of access of a valid descriptor (EBADF or EINVAL, as ftruncate and
// write give them on a read-only descriptor) is access denied, as on Windows.
bool FailOnHandle(int fd, int err) {
    // F_GETFL succeeding proves that the descriptor is open, so the refusal concerns its access. A
    // closed descriptor fails here too and keeps its own errno mapping. The errno comes in as a
    // parameter because this fcntl may overwrite it.
    if ((err == EBADF || err == EINVAL) && fcntl(fd, F_GETFL) >= 0) {
        return Fail(kErrorAccessDenied);
    }
    return FailFromErrno(err);
}

int OpenFlags(FileAccess access, FileDisposition disposition) {
    int flags = O_CLOEXEC | O_NOCTTY | (access == FileAccess::Read ? O_RDONLY : O_RDWR);
    // Never O_TRUNC: CREATE_ALWAYS empties the file only once every check has passed.
    if (disposition != FileDisposition::OpenExisting) flags |= O_CREAT;
    return flags;
}

// The mode 0666 matters only when O_CREAT makes a new file, and the umask narrows it. After a
// failure errno is still that of the last open, which callers map or compare with EEXIST.
int OpenRetried(const std::string& native, int flags) {
    int fd;
    do {
        fd = open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool EndsWithSeparator(const std::u16string& text) {
    return !text.empty() && (text.back() == u'/' || text.back() == u'\\');
}

// The hexadecimal digits of a temporary file's number, upper case, without leading zeros.
std::u16string Hex(std::uint32_t value) {
    std::u16string digits;
    // The body runs before the test, so 0 gives "0" and not an empty text. 0x1F gives "F" first,
    // then "1" in front of it: "1F".
    do {
        digits.insert(digits.begin(), u"0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return digits;
}

// Takes at most three characters of the prefix and stops early at its terminator. Directory "/t",
// prefix "abcd" and number 0x1F give "/t/abc1F.tmp".
std::u16string TempName(const char16_t* directory, const char16_t* prefix, std::uint32_t number) {
    std::u16string name(directory);
    if (!EndsWithSeparator(name)) name += u'/';
    for (int i = 0; i < 3 && prefix[i] != 0; ++i) name += prefix[i];
    return name + Hex(number) + u".tmp";
}

// Where the search for a free temporary number starts, different between calls.
std::uint32_t TempNumberStart() {
    // Seeded on the thread's first call and then counted up by one per call. Overflow simply
    // wraps, since TempFileNameGet uses the low 16 bits.
    thread_local std::uint32_t next = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(getpid());
    }();
    return next++;
}

// Copies the rest of `in` to `out`; false with the last error set.
bool CopyContent(int in, int out) {
    char buffer[65536];
    for (;;) {
        std::uint32_t got = 0;
        if (!FileRead(in, buffer, sizeof buffer, got)) return false;
        if (got == 0) return true;
        std::uint32_t put = 0;
        if (!FileWrite(out, buffer, got, put)) return false;
        // FileWrite reports a short write as success without setting an error, so the missing
        // bytes have to be turned into a failure here.
        if (put != got) return Fail(kErrorDiskFull);
    }
}

// A generator with its own state in each thread, so it needs no lock. The clock and process id
// seed it once; after that each call steps the state and mixes it. A repeated value costs FileCopy
// one more attempt, because FileCreatePrivate refuses a name that is taken.
std::uint64_t RandomBits() {
    thread_local std::uint64_t state = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<std::uint64_t>(now.tv_nsec) ^
               (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
               (static_cast<std::uint64_t>(getpid()) << 48);
    }();
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The name of `path` (its last component, from `start`) that its temporaries carry: a name that
// is itself a temporary (".<name>.<16 hex digits>.tmp") passes on the name of its own file, so
// that a copy onto a temporary stages under a temporary of that same file, not of the temporary.
std::u16string TemporaryOwnName(const std::u16string& path, std::size_t start) {
    std::u16string name = path.substr(start);
    const std::size_t size = name.size();
    // Two dots, 16 digits and ".tmp" make 22 characters, so a temporary's name has at least 23.
    // For ".a.0123456789abcdef.tmp" the size is 23, the second dot is at index 2 (23 - 21), the
    // digits fill 3 to 18, and the name passed on is "a".
    if (size <= 22 || name[0] != u'.' || name[size - 21] != u'.' ||
        name.compare(size - 4, 4, u".tmp") != 0) {
        return name;
    }
    for (std::size_t i = size - 20; i < size - 4; ++i) {
        // Upper-case digits do not match, because TemporaryBeside writes lower case.
        if (!((name[i] >= u'0' && name[i] <= u'9') || (name[i] >= u'a' && name[i] <= u'f'))) {
            return name;
        }
    }
    return name.substr(1, size - 22);
}

// ".<name>.<16 hex digits>.tmp" in the folder of `path`, as the library names the temporaries
// of a file.
std::u16string TemporaryBeside(const char16_t* path) {
    const std::u16string text(path);
    const std::size_t slash = text.find_last_of(u"/\\");
    const std::size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    // Keeping the folder part puts the temporary in the target's own folder, where a rename does
    // not have to cross file systems.
    std::u16string name = text.substr(0, start) + u'.' + TemporaryOwnName(text, start) + u'.';
    const std::uint64_t bits = RandomBits();
    // Goes from the highest four bits to the lowest and keeps leading zeros, so there are always
    // 16 digits, the fixed length that TemporaryOwnName relies on.
    for (int shift = 60; shift >= 0; shift -= 4) name += u"0123456789abcdef"[(bits >> shift) & 0xF];
    return name + u".tmp";
}

// Syncs the folder that holds `path`.
bool FolderOfSync(const char16_t* path) {
    const std::u16string text(path);
    const std::size_t slash = text.find_last_of(u"/\\");
    if (slash == std::u16string::npos) return FolderSync(u".");
    // "/b/a" syncs "/b", and "/a" syncs "/", where cutting at the slash would leave an empty name.
    // The temporary string lives until FolderSync has returned, so its pointer stays valid during
    // the call.
    return FolderSync(slash == 0 ? u"/" : text.substr(0, slash).c_str());
}

}  // namespace

// Opens first and checks afterwards on the descriptor, so the checks concern the very file that
// was opened, even if the path is renamed meanwhile. The order is file kind, read-only bit, share
// lock, then emptying. A refusal after O_CREAT has made a new file closes it but does not delete
// it.
FileHandle FileOpen(const char16_t* path, FileAccess access, FileDisposition disposition) {
    std::string native;
    if (!NativePath(path, native)) return kInvalidFileHandle;
    if (detail::OpenFaultInjected()) {
        FailFromErrno(errno, ErrnoUse::Open);
        return kInvalidFileHandle;
    }
    // Without blocking, so that a FIFO cannot stall the open; what is no file is refused below.
    const int fd = OpenRetried(native, OpenFlags(access, disposition) | O_NONBLOCK);
    if (fd < 0) {
        FailFromErrnoOnPath(errno, native, ErrnoUse::Open);
        return kInvalidFileHandle;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) return Refuse(fd, posix::Win32FromErrno(errno));
    // O_RDONLY opens a directory (and a FIFO, socket or device), and root may write a file
    // without the owner-write bit.
    if (!S_ISREG(info.st_mode)) return Refuse(fd, kErrorAccessDenied);
    // Non-blocking mode was wanted for the open alone; the other status flags are kept as they
    // are.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (access == FileAccess::ReadWrite && IsReadOnly(info)) {
        return Refuse(fd, kErrorAccessDenied);
    }
    if (!posix::ShareLockTake(fd, access == FileAccess::ReadWrite)) {
        return Refuse(fd, posix::ShareLockError(errno));
    }
    // Emptying comes after the share lock, so a file whose lock is refused keeps its content. A
    // file just created has size 0 and skips the call.
    if (disposition == FileDisposition::CreateAlways && info.st_size != 0 &&
        ftruncate(fd, 0) != 0) {
        return Refuse(fd, posix::Win32FromErrno(errno));
    }
    return fd;
}

// The fault hook is asked after close has succeeded, so a simulated failure still releases the
// descriptor. The handle must not be used again, whatever the result.
bool FileClose(FileHandle file) {
    // Not retried on EINTR: the descriptor is gone either way.
    if (close(Fd(file)) != 0 || detail::CloseFaultInjected()) return FailFromErrno(errno);
    return true;
}

bool FileSeek(FileHandle file, std::uint64_t position) {
    // A larger value would turn negative as a signed offset. Positions past the end are accepted,
    // and the file grows only when something is written there.
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return Fail(kErrorInvalidParameter);
    if (lseek(Fd(file), static_cast<off_t>(position), SEEK_SET) < 0) return FailFromErrno(errno);
    return true;
}

// Repeats read until the count is reached or the file ends, so true with `done` below `count`
// means the end of the file. If a later read fails, the result is false and `done` still counts
// the bytes already placed in the buffer.
bool FileRead(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    if (detail::ReadFaultInjected()) return FailFromErrno(errno);
    char* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const std::size_t ask = std::min<std::size_t>(count - done, kMaxTransfer);
        const ssize_t got = read(Fd(file), bytes + done, ask);
        if (got < 0) {
            if (errno == EINTR) continue;
            return FailOnHandle(Fd(file), errno);
        }
        if (got == 0) break;  // the end of the file
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}

// True does not mean that everything was written: callers must compare `done` with `count`. If 6
// of 10 bytes go out and the next write fails, the result is true with 6; a further call for the
// other 4 then meets the error with `done` at 0 and returns false.
bool FileWrite(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const std::size_t allowed =
            detail::WriteAllowance(std::min<std::size_t>(count - done, kMaxTransfer));
        // An allowance of 0 skips the system call and goes straight to the failure path, with
        // errno as it stands.
        ssize_t put = allowed == 0 ? -1 : write(Fd(file), bytes + done, allowed);
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes makes no progress, and the loop would ask forever. It is treated as a
        // full disk.
        if (put == 0) {
            errno = ENOSPC;
            put = -1;
        }
        if (put < 0) {
            // Bytes already written make a short write, as write(2) reports a full disk.
            if (done != 0) return true;
            return FailOnHandle(Fd(file), errno);
        }
        detail::WriteDone(static_cast<std::size_t>(put));
        done += static_cast<std::uint32_t>(put);
    }
    return true;
}

bool FileSizeGet(FileHandle file, std::uint64_t& size) {
    if (detail::SizeFaultInjected()) return FailFromErrno(errno);
    struct stat info;
    if (fstat(Fd(file), &info) != 0) return FailFromErrno(errno);
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// Cuts or extends the file at the current position. With the position at 100, a file of 40 bytes
// grows to 100 and the added bytes read as zeros. The position itself does not move.
bool FileEndSet(FileHandle file) {
    const off_t end = lseek(Fd(file), 0, SEEK_CUR);
    if (end < 0) return FailFromErrno(errno);
    if (ftruncate(Fd(file), end) != 0) return FailOnHandle(Fd(file), errno);
    return true;
}

bool FileFlush(FileHandle file) {
    // Windows refuses to flush a handle without write access; fsync would not.
    if (WithoutWriteAccess(Fd(file))) return Fail(kErrorAccessDenied);
    if (detail::FlushFaultInjected()) return FailFromErrno(errno);
    if (fsync(Fd(file)) != 0) return FailOnHandle(Fd(file), errno);
    return true;
}

// Checks the source and target, copies into a temporary, then moves that over the target and syncs
// the folder. The result of the folder sync is returned as it is, so false can also come after the
// target has been replaced.
bool FileCopy(const char16_t* from, const char16_t* to, bool failIfExists) {
    std::string nativeTo;
    if (!NativePath(to, nativeTo)) return false;
    // FileOpen also refuses a source that is no regular file, and its share lock is held until the
    // content has been copied.
    const FileHandle in = FileOpen(from, FileAccess::Read, FileDisposition::OpenExisting);
    if (in == kInvalidFileHandle) return false;
    struct stat source;
    struct stat target;
    std::uint32_t refusal = kErrorSuccess;
    if (fstat(Fd(in), &source) != 0) {
        refusal = posix::Win32FromErrno(errno);
    } else if (stat(nativeTo.c_str(), &target) == 0) {
        // A rename asks for rights on the folder, not for the target's own write bit, so the
        // target's state is tested here. A stat that fails, as for a missing target, counts as no
        // refusal.
        if (failIfExists) {
            refusal = kErrorFileExists;
        } else if (S_ISDIR(target.st_mode) || IsReadOnly(target)) {
            refusal = kErrorAccessDenied;
        } else if (S_ISREG(target.st_mode) && posix::ShareLockHeld(nativeTo)) {
            refusal = kErrorSharingViolation;
        }
    }
    if (refusal != kErrorSuccess) return CloseAndFail(Fd(in), refusal);
    // The copy goes to a temporary beside the target and is renamed over it once complete, so
    // that a failed copy leaves the target as it was.
    std::u16string temporary;
    FileHandle out = kInvalidFileHandle;
    for (int attempt = 0; attempt < 16 && out == kInvalidFileHandle; ++attempt) {
        temporary = TemporaryBeside(to);
        out = FileCreatePrivate(temporary.c_str());
        // Another name is drawn only when this one is taken. Any other error would meet the next
        // name as well, so the loop ends and keeps it.
        if (out == kInvalidFileHandle && LastErrorGet() != kErrorFileExists) break;
    }
    if (out == kInvalidFileHandle) return CloseAndFail(Fd(in), LastErrorGet());
    bool copied = CopyContent(Fd(in), Fd(out));
    // The temporary stays private to its owner until its content is complete. The flush comes
    // after the mode change and before the rename, so the target's name does not pass to data that
    // has not been synced.
    if (copied && fchmod(Fd(out), source.st_mode & 07777) != 0) copied = FailFromErrno(errno);
    if (copied) copied = FileFlush(out);
    close(Fd(in));
    if (copied) {
        // The move closes the temporary's handle whatever its result.
        if (FileMoveOver(out, temporary.c_str(), to)) return FolderOfSync(to);
    } else {
        close(Fd(out));
    }
    // Saved first, because the path conversion and the unlink below may replace the error that
    // made the copy fail.
    const std::uint32_t error = LastErrorGet();
    std::string nativeTemporary;
    if (NativePath(temporary.c_str(), nativeTemporary)) unlink(nativeTemporary.c_str());
    return Fail(error);
}

bool FileReadOnlySet(const char16_t* path, bool readOnly) {
    std::string native;
    if (!NativePath(path, native)) return false;
    struct stat info;
    if (stat(native.c_str(), &info) != 0) return FailFromErrnoOnPath(errno, native);
    // Setting clears all three write bits, while clearing gives back only the owner's, the one
    // IsReadOnly looks at. So 0664 becomes 0444 and then 0644: the group's right does not return.
    const mode_t mode =
        readOnly ? info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : info.st_mode | S_IWUSR;
    if (chmod(native.c_str(), mode & 07777) != 0) return FailFromErrno(errno);
    return true;
}

bool FileLastWriteTime(const char16_t* path, std::uint64_t& fileTime) {
    std::string native;
    if (!NativePath(path, native)) return false;
    struct stat info;
    if (stat(native.c_str(), &info) != 0) return FailFromErrnoOnPath(errno, native);
    const std::int64_t seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    // One second and 250 ns after the Unix epoch gives (1 + 11644473600) * 10000000 + 2 =
    // 116444736010000002; the odd 50 ns are dropped. A time before 1970 has negative seconds, and
    // the sum is still positive back to 1601.
    fileTime = static_cast<std::uint64_t>(seconds + kFileTimeEpochSeconds) * 10000000u +
               static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100u;
    return true;
}

FileHandle FileCreatePrivate(const char16_t* path) {
    std::string native;
    if (!NativePath(path, native)) return kInvalidFileHandle;
    if (detail::TempNameFaultInjected()) {
        FailFromErrno(errno, ErrnoUse::Open);
        return kInvalidFileHandle;
    }
    int fd;
    do {
        // O_EXCL makes the call fail if anything already has this name, even a dangling link, so
        // success means that this call created the file. Mode 0600 keeps other users out until the
        // final permissions are set.
        fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FailFromErrnoOnPath(errno, native, ErrnoUse::CreateFile);
        return kInvalidFileHandle;
    }
    if (!posix::ShareLockTake(fd, true)) {
        // errno is mapped before close and unlink can change it. The unlink removes the file that
        // this call has just made.
        const std::uint32_t error = posix::ShareLockError(errno);
        close(fd);
        unlink(native.c_str());
        LastErrorSet(error);
        return kInvalidFileHandle;
    }
    return fd;
}

// Makes a file without a name, which vanishes when its last descriptor closes unless FileNameGive
// links it first. kErrorNotSupported is kept apart from other failures so that a caller can tell
// that the system or the folder has no such files.
FileHandle FileCreateUnnamed(const char16_t* folder) {
    std::string native;
    if (!NativePath(folder, native)) return kInvalidFileHandle;
#ifdef O_TMPFILE
    if (detail::UnnamedFilesRefused()) {
        LastErrorSet(kErrorNotSupported);
        return kInvalidFileHandle;
    }
    if (detail::TempNameFaultInjected()) {
        FailFromErrno(errno, ErrnoUse::Open);
        return kInvalidFileHandle;
    }
    const char* directory = native.empty() ? "." : native.c_str();
    int fd;
    do {
        // O_EXCL is left out on purpose: together with O_TMPFILE it would forbid giving the file a
        // name later.
        fd = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Kernels and file systems without unnamed files answer with one of these.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            LastErrorSet(kErrorNotSupported);
        } else {
            FailFromErrnoOnPath(errno, native, ErrnoUse::CreateFile);
        }
        return kInvalidFileHandle;
    }
    if (!posix::ShareLockTake(fd, true)) return Refuse(fd, posix::ShareLockError(errno));
    return fd;
#else
    LastErrorSet(kErrorNotSupported);
    return kInvalidFileHandle;
#endif
}

bool FileNameGive(FileHandle file, const char16_t* path) {
    std::string native;
    if (!NativePath(path, native)) return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", Fd(file));
    // The entry under /proc is a symbolic link, and AT_SYMLINK_FOLLOW makes linkat name the open
    // file behind it. linkat does not replace an existing name: a taken path fails with EEXIST.
    if (linkat(AT_FDCWD, self, AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
#ifdef AT_EMPTY_PATH
    // Without /proc the descriptor itself names the file (a right that root has).
    if (errno == ENOENT && linkat(Fd(file), "", AT_FDCWD, native.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
#endif
    return FailFromErrnoOnPath(errno, native, ErrnoUse::CreateFile);
}

bool FilePermissionsGet(const char16_t* path, FilePermissions& permissions) {
    std::string native;
    if (!NativePath(path, native)) return false;
    struct stat info;
    if (stat(native.c_str(), &info) != 0) return FailFromErrnoOnPath(errno, native);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. With
    // `ownerKnown` set, FilePermissionsSet will try to restore the owner too.
    permissions.mode = info.st_mode & 07777;
    permissions.owner = info.st_uid;
    permissions.group = info.st_gid;
    permissions.ownerKnown = true;
    return true;
}

FilePermissions FilePermissionsOfNewFile() {
    // The umask is read where the system tells it, since setting it to read it back would
    // change it for every thread for a moment.
    mode_t mask = 022;
    bool known = false;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            // The value is octal, and the blank in the format also matches the tab after the
            // colon. A mask of 022 gives 0644 below, and 077 gives 0600.
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                known = true;
                break;
            }
        }
        std::fclose(status);
    }
    if (!known) {
        // umask can be read only by setting it, so the second call puts the old value back. Files
        // that other threads create in between get 022.
        mask = umask(022);
        umask(mask);
    }
    FilePermissions permissions;
    permissions.mode = 0666 & ~static_cast<std::uint32_t>(mask);
    return permissions;
}

bool FilePermissionsSet(FileHandle file, const char16_t*, const FilePermissions& permissions) {
    struct stat info;
    if (fstat(Fd(file), &info) != 0) return FailFromErrno(errno);
    if (permissions.ownerKnown &&
        (info.st_uid != permissions.owner || info.st_gid != permissions.group)) {
        // Keeping another owner takes a right that most savers lack: that is no failure.
        if (fchown(Fd(file), permissions.owner, permissions.group) != 0 && errno != EPERM &&
            errno != EINVAL) {
            return FailFromErrno(errno);
        }
    }
    // The mode comes after the owner because a change of owner can clear the set-id bits. It is
    // applied even when the owner could not be changed.
    if (fchmod(Fd(file), permissions.mode & 07777) != 0) return FailFromErrno(errno);
    return true;
}

// Works on the text alone: links are not followed and the path need not exist. In "/a/./b/../c"
// the ".." removes "/b" and the result is "/a/c". Both separators are accepted and '/' is written.
bool FullPathNameGet(const char16_t* path, std::u16string& fullPath) {
    std::string native;
    if (!NativePath(path, native)) return false;
    if (native.empty()) return Fail(kErrorInvalidName);
    std::u16string text(path);
    std::replace(text.begin(), text.end(), u'\\', u'/');
    if (text.front() != u'/') {
        std::u16string current;
        if (!CurrentDirectoryGet(current)) return false;
        text = current + u'/' + text;
    }
    const bool trailing = text.back() == u'/';
    std::u16string result;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(u'/', start);
        if (end == std::u16string::npos) end = text.size();
        const std::u16string component = text.substr(start, end - start);
        if (component == u"..") {
            // At the root `result` is empty and rfind finds nothing; the smaller value is then the
            // size 0, so nothing is erased and "/../a" stays "/a".
            result.erase(std::min(result.size(), result.rfind(u'/')));
        } else if (!component.empty() && component != u".") {
            result += u'/' + component;
        }
        start = end + 1;
    }
    // A separator at the end of the input is kept, and a path that cancels out entirely becomes
    // "/". One test covers both, so "/" does not get two.
    if (result.empty() || trailing) result += u'/';
    fullPath = std::move(result);
    return true;
}

bool TempDirectoryGet(std::u16string& directory) {
    const char* variable = std::getenv("TMPDIR");
    std::u16string result = u"/tmp";
    // An empty TMPDIR counts as unset and leaves "/tmp". The folder is not checked for existence.
    if (variable != nullptr && *variable != 0) {
        if (!posix::WideName(variable, std::char_traits<char>::length(variable), result)) {
            return Fail(kErrorNoUnicodeTranslation);
        }
    }
    if (result.back() != u'/') result += u'/';
    directory = std::move(result);
    return true;
}

// With a number given, only the name is built and no file is made. With 0, a free number is
// searched for and an empty file is left under the returned name, which keeps it reserved for the
// caller.
bool TempFileNameGet(const char16_t* directory, const char16_t* prefix, std::uint32_t unique,
                     std::u16string& fileName) {
    if (detail::TempNameFaultInjected()) return FailFromErrno(errno, ErrnoUse::Open);
    if (unique != 0) {
        std::u16string name = TempName(directory, prefix, unique & 0xFFFF);
        std::string native;
        if (!NativePath(name.c_str(), native)) return false;
        fileName = std::move(name);
        return true;
    }
    const std::uint32_t start = TempNumberStart();
    // The steps run through all 16-bit numbers once, wrapping past FFFF, and 0 is skipped because
    // it means "search" to the caller. That leaves 65535 names to try before the search gives up.
    for (std::uint32_t step = 0; step < 0x10000; ++step) {
        const std::uint32_t number = (start + step) & 0xFFFF;
        if (number == 0) continue;
        std::u16string name = TempName(directory, prefix, number);
        std::string native;
        if (!NativePath(name.c_str(), native)) return false;
        // O_EXCL tests and claims the name in one step, so two processes cannot both receive it.
        const int fd = OpenRetried(native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return FailFromErrnoOnPath(errno, native, ErrnoUse::CreateFile);
        close(fd);
        fileName = std::move(name);
        return true;
    }
    return Fail(kErrorFileExists);
}

}  // namespace oq::platform
