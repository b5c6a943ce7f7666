#include "platform/fs.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/file_faults.h"
#include "platform/win32/read_only.h"
#include "platform/win32/wide.h"
#include "platform/write_loop.h"

namespace oq::platform {
namespace {

using win32::W;

// The C runtime counts bytes in int.
constexpr std::uint32_t kMaxChunk = INT_MAX;

// The information of what `path` names, opened with its links followed; false, with the last
// error kept, when it cannot be opened or asked.
bool HandleInformationGet(const char16_t* path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file =
        CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return known;
}

// The attributes of what a link points at: the path opened with its links followed.
bool TargetAttributesGet(const char16_t* path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInformationGet(path, info)) return false;
    data.dwFileAttributes = info.dwFileAttributes;
    data.nFileSizeHigh = info.nFileSizeHigh;
    data.nFileSizeLow = info.nFileSizeLow;
    return true;
}

// One _write of at most kMaxChunk bytes.
std::int64_t WriteOnce(int fd, const char* bytes, std::size_t count) {
    return _write(fd, bytes, static_cast<unsigned int>(count));
}

// The attributes that SetFileAttributesW takes.
constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

bool PathInfoGet(const char16_t* path, PathInfo& info, bool followLinks) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
    const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (link && followLinks && !TargetAttributesGet(path, data)) return false;
    info.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.isLink = link && !followLinks;
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool FileDelete(const char16_t* path) {
    if (detail::DeleteFaultInjected()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return DeleteFileW(W(path)) != 0;
}

bool FileMove(const char16_t* from, const char16_t* to) {
    if (detail::MoveFaultInjected()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (win32::IsReadOnlyFile(to)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FileIdentityGet(const char16_t* path, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInformationGet(path, info)) return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool PermissionsCopy(const char16_t* from, const char16_t* to) {
    const DWORD source = GetFileAttributesW(W(from));
    if (source == INVALID_FILE_ATTRIBUTES) return false;
    const DWORD target = GetFileAttributesW(W(to));
    if (target == INVALID_FILE_ATTRIBUTES) return false;
    DWORD wanted =
        (target & kSettable & ~FILE_ATTRIBUTE_READONLY) | (source & FILE_ATTRIBUTE_READONLY);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesW(W(to), wanted) != 0;
}

int CrtMkdir(const char16_t* path) {
    return _wmkdir(W(path));
}
int CrtRmdir(const char16_t* path) {
    return _wrmdir(W(path));
}

int CrtOpen(const char16_t* path, int flags, int mode) {
    if (detail::OpenFaultInjected()) return -1;
    // Write-only and read-write together are no access mode: Microsoft's runtime refuses them,
    // as POSIX does; wine's would open the file.
    if ((flags & kCrtWrOnly) != 0 && (flags & kCrtRdWr) != 0) {
        errno = EINVAL;
        return -1;
    }
    // Windows refuses write access to a read-only file with EACCES; wine lets root have it, and
    // a truncating open would then empty the file.
    if ((flags & (kCrtWrOnly | kCrtRdWr)) != 0 && win32::IsReadOnlyFile(path)) {
        errno = EACCES;
        return -1;
    }
    // Not inherited by child processes, as O_CLOEXEC on POSIX.
    return _wopen(W(path), flags | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
}

std::int64_t CrtRead(int fd, void* buffer, std::uint32_t count) {
    if (detail::ReadFaultInjected()) return -1;
    // A count beyond the runtime's int reads short, which a read may always do.
    return _read(fd, buffer, std::min(count, kMaxChunk));
}

std::int64_t CrtWrite(int fd, const void* buffer, std::uint32_t count) {
    return detail::CrtWriteLoop(fd, buffer, count, kMaxChunk, WriteOnce);
}

int CrtCommit(int fd) {
    return _commit(fd);
}

int CrtChangeSize(int fd, std::int64_t size) {
    const errno_t error = _chsize_s(fd, size);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

int CrtClose(int fd) {
    return _close(fd);
}

}  // namespace oq::platform
