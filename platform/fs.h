// File-system calls: the attributes of a path, delete, move, directories, and the C runtime's
// numbered files. Paths are wide; the POSIX backend turns every '\' into '/' and passes UTF-8.
#pragma once

#include <cstdint>

namespace oq::platform {

struct PathInfo {
    bool isDirectory = false;
    bool isLink = false;     // only from PathInfoGet with followLinks false
    bool readOnly = false;   // POSIX: the owner-write bit is clear
    bool isSpecial = false;  // neither file nor folder: a FIFO, socket or device (POSIX)
    std::uint64_t size = 0;
};

// GetFileAttributesW / stat (lstat when followLinks is false). False with the last error set.
bool PathInfoGet(const char16_t* path, PathInfo& info, bool followLinks = true);

// DeleteFileW: refuses directories and read-only files (5), and a file that a handle of
// platform/file.h holds (32). False with the last error set.
bool FileDelete(const char16_t* path);
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): a target that is a directory
// or read-only gives 5, a source or target that a handle of platform/file.h holds 32, another
// device 17. A target that is another name of the source's file (a hard link) loses the source
// name, as on Windows (POSIX rename would keep both). False with the last error set.
bool FileMove(const char16_t* from, const char16_t* to);
// Which file a path names, so that two paths can be told to be one file (a link and its
// target, or on Windows two spellings that differ in letter case).
struct FileIdentity {
    std::uint64_t device = 0;  // st_dev / the volume serial number
    std::uint64_t number = 0;  // st_ino / the file index
    bool operator==(const FileIdentity& other) const {
        return device == other.device && number == other.number;
    }
};
// stat / GetFileInformationByHandle on a handle opened without access rights and sharing
// everything, so that a file held unshared and a folder answer as well; links are followed.
// False with the last error set when the path names nothing.
bool FileIdentityGet(const char16_t* path, FileIdentity& identity);

// Gives `to` the permissions of `from`: the mode bits on POSIX, the read-only attribute on
// Windows. False with the last error set.
bool PermissionsCopy(const char16_t* from, const char16_t* to);

// _wmkdir / _wrmdir: 0, or -1 with errno set (MSVC's numbers: ENOENT 2, EEXIST 17, EACCES 13).
int CrtMkdir(const char16_t* path);
int CrtRmdir(const char16_t* path);

// The C runtime's numbered files (_wopen; POSIX opens without blocking and refuses what is no
// file or folder, a FIFO, socket or device, with EACCES, _read, _write, _commit, _chsize_s,
// _close). Flags are MSVC's _O_ values below; mode is _S_IREAD | _S_IWRITE style (POSIX creates
// with 0666 under the umask). Every call returns -1 with errno set on failure. CrtWrite loops over
// short writes and fails when it cannot complete.
enum : int {
    kCrtRdOnly = 0x0000,
    kCrtWrOnly = 0x0001,
    kCrtRdWr = 0x0002,
    kCrtAppend = 0x0008,
    kCrtCreat = 0x0100,
    kCrtTrunc = 0x0200,
    kCrtExcl = 0x0400,
    kCrtBinary = 0x8000,
};
enum : int { kCrtModeRead = 0x0100, kCrtModeWrite = 0x0080 };

int CrtOpen(const char16_t* path, int flags, int mode);
std::int64_t CrtRead(int fd, void* buffer, std::uint32_t count);
std::int64_t CrtWrite(int fd, const void* buffer, std::uint32_t count);
int CrtCommit(int fd);
int CrtChangeSize(int fd, std::int64_t size);
int CrtClose(int fd);

// Fault seams for tests, per thread, reset in every fixture.
namespace fault {
// The k-th file open from now (CrtOpen and the file layer's opens) fails with access denied.
void OpenAccessDeniedNth(std::uint32_t k);
// After `bytes` more bytes have been written, writes fail as on a full disk (a short write).
void WriteLimit(std::uint64_t bytes);
// The k-th read from now fails with an I/O error.
void ReadFailNth(std::uint32_t k);
// The k-th temporary file name from now (TempFileNameGet) fails with access denied.
void TempNameFailNth(std::uint32_t k);
// The k-th handle close from now (FileClose of platform/file.h) reports an I/O error; the
// handle is closed all the same.
void CloseFailNth(std::uint32_t k);
// The k-th size query from now (FileSizeGet of platform/file.h) fails with an I/O error.
void SizeFailNth(std::uint32_t k);
// The k-th flush from now (FileFlush of platform/file.h) fails with an I/O error.
void FlushFailNth(std::uint32_t k);
// The k-th FileMove from now fails with access denied (5), moving nothing.
void MoveFailNth(std::uint32_t k);
// The k-th FileDelete from now fails with access denied (5), deleting nothing.
void DeleteFailNth(std::uint32_t k);
// A crash as the disk sees it: the k-th change from now (a FileMove, FileDelete or FileMoveOver)
// and every change, open, temporary, write and flush after it fail, until FileReset. Frozen
// tells whether the freeze was reached.
void FreezeAtChange(std::uint32_t k);
bool Frozen();
// The k-th folder sync from now (FolderSync of platform/file.h) fails with an I/O error.
void FolderSyncFailNth(std::uint32_t k);
// While on, FileCreateUnnamed answers as a system without unnamed files (50), so that the named
// temporaries can be tried where unnamed ones exist.
void UnnamedFilesOff(bool off);
// The calls each file seam above has seen on this thread since the last FileReset (for the
// write limit: the bytes written), counted whether a fault is armed or not.
struct FileCalls {
    std::uint64_t opens = 0;
    std::uint64_t reads = 0;
    std::uint64_t tempNames = 0;
    std::uint64_t closes = 0;
    std::uint64_t sizeQueries = 0;
    std::uint64_t bytesWritten = 0;
    std::uint64_t moves = 0;
    std::uint64_t deletes = 0;
    std::uint64_t flushes = 0;
    std::uint64_t folderSyncs = 0;
};
FileCalls FileCallsGet();
// Switches every file fault off and sets the call counts to 0.
void FileReset();
}  // namespace fault

}  // namespace oq::platform
