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

// CopyFileW: the content and the read-only attribute. With failIfExists an existing target
// gives 80; a read-only target gives 5; a source or target held by a handle gives 32.
bool FileCopy(const char16_t* from, const char16_t* to, bool failIfExists);
// SetFileAttributesW of the read-only attribute alone (the owner-write bit on POSIX).
bool FileReadOnlySet(const char16_t* path, bool readOnly);
// GetFileAttributesExW: the last-write time of exactly this path as a FILETIME, 100 ns units
// since 1601-01-01.
bool FileLastWriteTime(const char16_t* path, std::uint64_t& fileTime);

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
