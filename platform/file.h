// Files by handle, as the Windows file functions give them: open with a disposition and a share
// mode, positioned reads and writes, size, end of file, flush and close; and by path: copy,
// the read-only attribute, the full path name, the temporary directory and temporary file names,
// and the last-write time. Every failure returns false (or an invalid handle) with the last
// error set in Win32 numbering. Delete and move are FileDelete and FileMove of platform/fs.h,
// which honour the share modes of these handles.
//
// POSIX: paths become UTF-8 ('\' as '/'); a path with a lone surrogate is refused with 123. The
// share modes are open-file-description locks on the whole file, so two handles of one process
// conflict as Windows handles do. The read-only attribute is the owner-write bit, checked
// explicitly, so that it also holds for root.
#pragma once

#include <cstdint>
#include <string>

namespace oq::platform {

// A descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Read: GENERIC_READ, sharing reads only (a read lock on POSIX). ReadWrite: GENERIC_READ |
// GENERIC_WRITE, sharing nothing (a write lock).
enum class FileAccess : std::uint8_t { Read, ReadWrite };
// OPEN_EXISTING, OPEN_ALWAYS (creates a missing file), CREATE_ALWAYS (creates or empties).
enum class FileDisposition : std::uint8_t { OpenExisting, OpenAlways, CreateAlways };

// CreateFileW with FILE_ATTRIBUTE_NORMAL. A file with the read-only attribute refuses write
// access with 5 in every disposition, a directory refuses both accesses with 5, a file that
// another handle holds against this access gives 32. CREATE_ALWAYS empties an existing file
// only once all of these checks have passed.
FileHandle FileOpen(const char16_t* path, FileAccess access, FileDisposition disposition);
// CloseHandle; the handle is gone whatever the result.
bool FileClose(FileHandle file);

// SetFilePointerEx from the start of the file; a position of 2^63 or more fails.
bool FileSeek(FileHandle file, std::uint64_t position);
// ReadFile / WriteFile at the current position. `done` is the count moved; a read is short only
// at the end of the file, a write only when the disk filled up after some bytes.
bool FileRead(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& done);
bool FileWrite(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& done);
// GetFileSizeEx.
bool FileSizeGet(FileHandle file, std::uint64_t& size);
// SetEndOfFile at the current position; refused with 5 on a handle without write access.
bool FileEndSet(FileHandle file);
// FlushFileBuffers; refused with 5 on a handle without write access.
bool FileFlush(FileHandle file);

// CopyFileW: the content and the read-only attribute (POSIX: the mode bits). With failIfExists
// an existing target gives 80; a read-only target gives 5; a source or target held by a handle
// gives 32; a source that is no regular file gives 5. The copy is written to a temporary beside
// the target (".<name>.<16 hex digits>.tmp") and moved over it once complete (written through
// on Windows, the folder synced on POSIX), so a failed copy leaves the target as it was.
bool FileCopy(const char16_t* from, const char16_t* to, bool failIfExists);
// SetFileAttributesW of the read-only attribute alone (the owner-write bit on POSIX).
bool FileReadOnlySet(const char16_t* path, bool readOnly);
// GetFileAttributesExW: the last-write time of exactly this path as a FILETIME, 100 ns units
// since 1601-01-01.
bool FileLastWriteTime(const char16_t* path, std::uint64_t& fileTime);

// A new file created exclusively with owner-only permission, opened read-write and unshared:
// POSIX open with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600 (so an existing name, a link
// included, gives 80); Windows CreateFileW with CREATE_NEW and no sharing. Counted by the
// temporary-name fault seam. An invalid handle with the last error set on failure.
FileHandle FileCreatePrivate(const char16_t* path);
// A file without a name in `folder` (Linux O_TMPFILE, owner-only), opened read-write and
// unshared; it vanishes when closed unless FileNameGive names it first. Where the system or the
// file system has no such files the result is invalid with the last error 50 (not supported):
// the caller then takes a named file. Counted by the temporary-name fault seam where such files
// exist.
FileHandle FileCreateUnnamed(const char16_t* folder);
// Gives the unnamed file of FileCreateUnnamed the new name `path` (linkat; an existing name
// gives 80). Windows: always 50.
bool FileNameGive(FileHandle file, const char16_t* path);

// The permissions a file keeps over its replacement. POSIX: the mode bits, owner and group;
// Windows: the read-only attribute (owner and group are not kept there).
struct FilePermissions {
    std::uint32_t mode = 0666;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool ownerKnown = false;  // false: owner and group are left as they are
};
// The permissions of the file `path` names (links followed). False with the last error set.
bool FilePermissionsGet(const char16_t* path, FilePermissions& permissions);
// The permissions of a new file: 0666 under the process's umask, owner and group left alone.
FilePermissions FilePermissionsOfNewFile();
// Gives the open file `file`, named `path`, these permissions: owner and group first, where a
// refusal for lack of right is no failure, then the mode, all through the handle on POSIX
// (`path` may then be null); Windows sets the read-only attribute by path. False with the last
// error set.
bool FilePermissionsSet(FileHandle file, const char16_t* path, const FilePermissions& permissions);

// Moves the file open as `file` and named `from` over `to` (replacing it) and closes the handle,
// whatever the result: POSIX renames after checking that `from` is still the open file (else 5)
// and closes afterwards; Windows closes first and moves with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH. The refusals of FileMove (platform/fs.h) apply to `to`.
bool FileMoveOver(FileHandle file, const char16_t* from, const char16_t* to);

// Commits the names in `folder` (created, renamed, removed) to the disk: POSIX fsync of the
// folder opened read-only, where a file system that cannot sync folders (EINVAL, ENOTSUP) is no
// failure; Windows has nothing to do (its moves are written through). Counted by the folder-sync
// fault seam. False with the last error set.
bool FolderSync(const char16_t* folder);

// GetFullPathNameW: the path made absolute against the current directory with "." and ".."
// resolved by their text alone (no link is followed, nothing need exist).
bool FullPathNameGet(const char16_t* path, std::u16string& fullPath);
// GetTempPathW: the temporary directory, always ending in the native separator (POSIX:
// $TMPDIR when set and not empty, else "/tmp"); its existence is not checked.
bool TempDirectoryGet(std::u16string& directory);
// GetTempFileNameW: directory + separator + up to three units of prefix + a hexadecimal number
// + ".tmp". With unique 0 the number is chosen and the empty file created; otherwise the low 16
// bits of unique are the number and nothing is created.
bool TempFileNameGet(const char16_t* directory, const char16_t* prefix, std::uint32_t unique,
                     std::u16string& fileName);

}  // namespace oq::platform
