#include "platform/file.h"

#include <windows.h>

#include <algorithm>

#include "platform/file_faults.h"
#include "platform/win32/read_only.h"
#include "platform/win32/text_get.h"
#include "platform/win32/wide.h"

namespace oq::platform {
namespace {

using win32::IsReadOnlyFile;
using win32::TextGet;
using win32::W;

HANDLE Native(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

DWORD Disposition(FileDisposition disposition) {
    switch (disposition) {
        case FileDisposition::OpenAlways:
            return OPEN_ALWAYS;
        case FileDisposition::CreateAlways:
            return CREATE_ALWAYS;
        case FileDisposition::OpenExisting:
            break;
    }
    return OPEN_EXISTING;
}

// Whether the handle was opened with write access: a write of no bytes is refused otherwise.
// SetEndOfFile on a handle without it fails with 5 on Windows, with 87 under wine.
bool HasWriteAccess(HANDLE file) {
    DWORD put = 0;
    // Writing zero bytes tests the access right without changing the file or moving its position.
    return WriteFile(file, "", 0, &put, nullptr) != 0;
}

// The name of `path` (its last component, from `start`) that its temporaries carry: a name that
// is itself a temporary (".<name>.<16 hex digits>.tmp") passes on the name of its own file, so
// that a copy onto a temporary stages under a temporary of that same file, not of the temporary.
std::u16string TemporaryOwnName(const std::u16string& path, std::size_t start) {
    std::u16string name = path.substr(start);
    const std::size_t size = name.size();
    if (size <= 22 || name[0] != u'.' || name[size - 21] != u'.' ||
        name.compare(size - 4, 4, u".tmp") != 0) {
        return name;
    }
    for (std::size_t i = size - 20; i < size - 4; ++i) {
        if (!((name[i] >= u'0' && name[i] <= u'9') || (name[i] >= u'a' && name[i] <= u'f'))) {
            return name;
        }
    }
    return name.substr(1, size - 22);
}

// ".<name>.<16 hex digits>.tmp" in the folder of `path`, as the library names the temporaries
// of a file.
std::u16string TemporaryBeside(const char16_t* path) {
    static LONG counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::uint64_t z = static_cast<std::uint64_t>(now.QuadPart) ^
                      (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^
                      (static_cast<std::uint64_t>(InterlockedIncrement(&counter)) << 20);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const std::u16string text(path);
    const std::size_t slash = text.find_last_of(u"/\\");
    const std::size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    std::u16string name = text.substr(0, start) + u'.' + TemporaryOwnName(text, start) + u'.';
    for (int shift = 60; shift >= 0; shift -= 4) name += u"0123456789abcdef"[(z >> shift) & 0xF];
    return name + u".tmp";
}

}  // namespace

FileHandle FileOpen(const char16_t* path, FileAccess access, FileDisposition disposition) {
    if (detail::OpenFaultInjected()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return kInvalidFileHandle;
    }
    const bool write = access == FileAccess::ReadWrite;
    // Refused before CreateFileW runs, because CreateAlways would empty the file wherever the
    // system let the write through.
    if (write && IsReadOnlyFile(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return kInvalidFileHandle;
    }
    // A writer shares nothing, so no other open of the file succeeds while it is held. A reader
    // shares reading only, which keeps writers out.
    const HANDLE file = CreateFileW(W(path), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                    write ? 0 : FILE_SHARE_READ, nullptr, Disposition(disposition),
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? kInvalidFileHandle : reinterpret_cast<FileHandle>(file);
}

bool FileClose(FileHandle file) {
    const bool closed = CloseHandle(Native(file)) != 0;
    // The fault comes after the real close, so even a forced failure leaves no handle open.
    if (detail::CloseFaultInjected()) return Fail(ERROR_IO_DEVICE);
    return closed;
}

bool FileSeek(FileHandle file, std::uint64_t position) {
    // From 2^63 on, the cast to the signed LONGLONG would turn negative; 2^63 - 1 is the last
    // position accepted.
    if (position >= (std::uint64_t{1} << 63)) return Fail(ERROR_INVALID_PARAMETER);
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(Native(file), distance, nullptr, FILE_BEGIN) != 0;
}

bool FileRead(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& done) {
    // Cleared first, so a forced failure still reports zero bytes. At the end of the file a read
    // succeeds with done at 0.
    done = 0;
    if (detail::ReadFaultInjected()) return Fail(ERROR_IO_DEVICE);
    DWORD got = 0;
    const bool read = ReadFile(Native(file), buffer, count, &got, nullptr) != 0;
    done = got;
    return read;
}

bool FileWrite(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& done) {
    done = 0;
    // With a count of 100 and an allowance of 40, 40 bytes are written and the call succeeds with
    // done at 40. At an allowance of 0 WriteFile is skipped and the call fails as a full disk. A
    // count of 0 succeeds without reaching the system.
    const auto allowed =
        static_cast<DWORD>(std::min<std::size_t>(count, detail::WriteAllowance(count)));
    DWORD put = 0;
    if (allowed != 0 && !WriteFile(Native(file), buffer, allowed, &put, nullptr)) return false;
    detail::WriteDone(put);
    done = put;
    // The seam's limit: a short write while it lets bytes through, then a full disk.
    return put != 0 || count == 0 || Fail(ERROR_DISK_FULL);
}

bool FileSizeGet(FileHandle file, std::uint64_t& size) {
    if (detail::SizeFaultInjected()) return Fail(ERROR_IO_DEVICE);
    LARGE_INTEGER value;
    if (!GetFileSizeEx(Native(file), &value)) return false;
    size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

bool FileEndSet(FileHandle file) {
    if (!HasWriteAccess(Native(file))) return Fail(ERROR_ACCESS_DENIED);
    return SetEndOfFile(Native(file)) != 0;
}
bool FileFlush(FileHandle file) {
    if (detail::FlushFaultInjected()) return Fail(ERROR_IO_DEVICE);
    return FlushFileBuffers(Native(file)) != 0;
}

bool FileCopy(const char16_t* from, const char16_t* to, bool failIfExists) {
    const DWORD existing = GetFileAttributesW(W(to));
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        if ((existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    // A target that another handle holds is refused before anything is copied, as a copy
    // opening it for writing would be.
    if (existing != INVALID_FILE_ATTRIBUTES) {
        const HANDLE probe = CreateFileW(W(to), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return false;
        CloseHandle(probe);
    }
    // The copy goes to a temporary beside the target and is moved over it once complete, so
    // that a failed copy leaves the target as it was.
    std::u16string temporary;
    bool made = false;
    for (int attempt = 0; attempt < 16 && !made; ++attempt) {
        temporary = TemporaryBeside(to);
        if (detail::TempNameFaultInjected()) return Fail(ERROR_ACCESS_DENIED);
        made = CopyFileW(W(from), W(temporary.c_str()), TRUE) != 0;
        if (!made && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (!made) return false;
    if (MoveFileExW(W(temporary.c_str()), W(to),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    const DWORD error = GetLastError();
    SetFileAttributesW(W(temporary.c_str()), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(W(temporary.c_str()));
    return Fail(error);
}

bool FileReadOnlySet(const char16_t* path, bool readOnly) {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                            : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // The directory bit is reported among the attributes but cannot be set through
    // SetFileAttributesW. If nothing remains, as when read-only was the sole attribute and is
    // cleared, FILE_ATTRIBUTE_NORMAL stands for the empty set.
    wanted &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    return SetFileAttributesW(W(path), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
}

bool FileLastWriteTime(const char16_t* path, std::uint64_t& fileTime) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return false;
    // Joins the two 32-bit halves into one count of 100-nanosecond steps since 1601.
    fileTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    return true;
}

FileHandle FileCreatePrivate(const char16_t* path) {
    if (detail::TempNameFaultInjected()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return kInvalidFileHandle;
    }
    const HANDLE file = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? kInvalidFileHandle : reinterpret_cast<FileHandle>(file);
}

// Windows has no unnamed files; nothing is made, so the temporary-name seam is not consulted.
FileHandle FileCreateUnnamed(const char16_t*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return kInvalidFileHandle;
}

bool FileNameGive(FileHandle, const char16_t*) {
    return Fail(ERROR_NOT_SUPPORTED);
}

bool FilePermissionsGet(const char16_t* path, FilePermissions& permissions) {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    permissions = FilePermissions{};
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) permissions.mode = 0444;
    return true;
}

FilePermissions FilePermissionsOfNewFile() {
    return FilePermissions{};
}

bool FilePermissionsSet(FileHandle, const char16_t* path, const FilePermissions& permissions) {
    // Attributes are no part of the share modes: the unshared handle may stay open.
    const bool readOnly = (permissions.mode & 0200) == 0;
    return SetFileAttributesW(W(path),
                              readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool FileMoveOver(FileHandle file, const char16_t* from, const char16_t* to) {
    // Windows moves no file that an unshared handle holds: the handle goes first.
    CloseHandle(Native(file));
    if (detail::MoveOverFaultInjected() || IsReadOnlyFile(to)) return Fail(ERROR_ACCESS_DENIED);
    return MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FolderSync(const char16_t*) {
    if (detail::FolderSyncFaultInjected()) return Fail(ERROR_IO_DEVICE);
    return true;
}

bool FullPathNameGet(const char16_t* path, std::u16string& fullPath) {
    // GetFullPathNameW fails on an empty path, but wine leaves the last error as it was.
    if (*path == u'\0') return Fail(ERROR_INVALID_NAME);
    return TextGet(
        [path](DWORD size, LPWSTR out) { return GetFullPathNameW(W(path), size, out, nullptr); },
        fullPath);
}

bool TempDirectoryGet(std::u16string& directory) {
    // Read into a local first, so the caller's string is unchanged when the path is too long. With
    // MAX_PATH at 260, 259 units pass and 260 fail, since the terminator needs a place.
    std::u16string path;
    if (!TextGet([](DWORD size, LPWSTR out) { return GetTempPathW(size, out); }, path)) {
        return false;
    }
    // Callers know the temporary directory from a buffer of MAX_PATH units: a longer one fails.
    if (path.size() >= MAX_PATH) return Fail(ERROR_INSUFFICIENT_BUFFER);
    directory = std::move(path);
    return true;
}

bool TempFileNameGet(const char16_t* directory, const char16_t* prefix, std::uint32_t unique,
                     std::u16string& fileName) {
    if (detail::TempNameFaultInjected()) return Fail(ERROR_ACCESS_DENIED);
    // GetTempFileNameW takes no buffer size and expects room for MAX_PATH units. With unique at 0
    // it picks a number and creates the file; otherwise it only builds the name.
    WCHAR name[MAX_PATH];
    if (GetTempFileNameW(W(directory), W(prefix), unique, name) == 0) return false;
    fileName = win32::U(name);
    return true;
}

}  // namespace oq::platform
