#include "foundation/file_win32_io.h"

#include <algorithm>
#include <new>
#include <optional>

#include "foundation/byte_buffer.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/mem_alloc.h"
#include "platform/fs.h"
#include "platform/last_error.h"

namespace oq::util::file {
namespace {

// The message of a failed open or resize: lead, the path in double quotes, tail, the system's
// text of the error and ")".
rgo::String PathMessage(const char16_t* lead, const rgo::String& path, const char16_t* tail,
                        std::uint32_t error) {
    rgo::String message(lead);
    message += u'"';
    message += path;
    message += u'"';
    message += tail;
    message += SystemErrorText(error);
    message += u')';
    return message;
}

}  // namespace

IFileIO* FileIOCreate(const rgo::String& path, bool readOnly) {
    try {
        return new FileWin32IO(path, readOnly);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Unable to create IFileIO interface!", "FileIO", 40);
    }
}

IFileIO* FileIOBorrow(const rgo::String& path, platform::FileHandle handle) {
    try {
        return new FileWin32IO(path, handle);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Unable to create IFileIO interface!", "FileIO", 48);
    }
}

FileWin32IO::FileWin32IO(const rgo::String& path, bool readOnly)
    : path(path), readOnly(readOnly ? 1 : 0) {}

FileWin32IO::FileWin32IO(const rgo::String& path, platform::FileHandle borrowed)
    : path(path), readOnly(0), handle(borrowed), borrowed(true) {}

FileWin32IO::~FileWin32IO() {
    if (handle != platform::kInvalidFileHandle && !borrowed) platform::FileClose(handle);
}

// Paired with the operator delete below: `delete this` in Release returns the block to the same
// allocator.
void* FileWin32IO::operator new(std::size_t bytes) {
    return rgo::MemAlloc(bytes);
}
void FileWin32IO::operator delete(void* block) noexcept {
    rgo::MemFree(block);
}

void FileWin32IO::OpenWith(platform::FileDisposition disposition) {
    if (handle != platform::kInvalidFileHandle) return;
    if (borrowed) {
        throw Exception(
            code::kOpenFailed,
            PathMessage(u"Unable to open ", path, u" again! (", platform::kErrorInvalidHandle),
            "FileIO", 63);
    }
    const platform::FileAccess access =
        readOnly != 0 ? platform::FileAccess::Read : platform::FileAccess::ReadWrite;
    if (readOnly != 0) disposition = platform::FileDisposition::OpenExisting;
    const platform::FileHandle opened = platform::FileOpen(path.CStr(), access, disposition);
    if (opened != platform::kInvalidFileHandle) {
        handle = opened;
        return;
    }
    const std::uint32_t error = platform::LastErrorGet();
    const char16_t* tail = readOnly != 0 ? u" to read! (" : u" to read & write! (";
    if (error == platform::kErrorAccessDenied) {
        throw Exception(code::kAccessDenied,
                        PathMessage(u"No access rights to open ", path, tail, error), "FileIO", 78);
    }
    throw Exception(code::kOpenFailed, PathMessage(u"Unable to open ", path, tail, error), "FileIO",
                    81);
}

void FileWin32IO::Open(const std::uint8_t& mode) {
    OpenWith(mode == 1 ? platform::FileDisposition::OpenExisting
                       : platform::FileDisposition::CreateAlways);
}

void FileWin32IO::Close() {
    if (handle == platform::kInvalidFileHandle) return;
    if (borrowed) {
        handle = platform::kInvalidFileHandle;
        return;
    }
    const bool closed = platform::FileClose(handle);
    handle = platform::kInvalidFileHandle;
    if (!closed) {
        throw Exception(code::kHandleOperationFailed, u"unable to close file handle!", "FileIO",
                        95);
    }
}

void FileWin32IO::Delete() {
    // A read-write handle shares nothing, so it must be closed before the deletion. If closing
    // raises, the file is kept.
    Close();
    if (!platform::FileDelete(path.CStr())) {
        throw Exception(code::kHandleOperationFailed, u"unable to delete file!", "FileIO", 102);
    }
}

void FileWin32IO::Flush() {
    // The open comes first, so a missing file of a read-only object raises the open error and not
    // the flush error.
    OpenIfClosed();
    // A handle without write access cannot be flushed, as on Windows.
    if (readOnly != 0 || !platform::FileFlush(handle)) {
        throw Exception(code::kHandleOperationFailed, u"Unable to flush the file!", "FileIO", 110);
    }
}

void FileWin32IO::PositionSet(const std::uint64_t& position) {
    OpenIfClosed();
    if (!platform::FileSeek(handle, position)) {
        throw Exception(code::kPositionOrOverlap, u"unable to move the file pointer!", "FileIO",
                        118);
    }
}

void FileWin32IO::ByteWriteAt(const std::uint64_t& position, const std::uint8_t& value) {
    // Goes through WriteAt and so leaves the position one byte behind the written one.
    WriteAt(position, 1, &value);
}

std::uint8_t FileWin32IO::ByteReadAt(const std::uint64_t& position) {
    std::uint8_t value = 0;
    ReadAt(position, 1, &value);
    return value;
}

void FileWin32IO::Fill(const std::uint64_t& position, const std::uint64_t& count,
                       const std::uint8_t& value) {
    OpenIfClosed();
    // A count of 120000000 gives a buffer of 52428800 bytes, written twice in full and once for
    // the last 15142400. A smaller count gets a buffer of just its own size.
    const std::uint64_t chunk = std::min(BlockSizeGet(), count);
    std::optional<ByteBuffer> buffer;
    try {
        // Allocated before the position moves, so that a failed allocation leaves the position and
        // the file's bytes as they were.
        buffer.emplace(static_cast<std::uint32_t>(chunk), value);
    } catch (...) {
        throw Exception(code::kCreateFailed, u"Unable to allocate memory for block mode read!",
                        "FileIO", 139);
    }
    PositionSet(position);
    // Ends when nothing remains; a count of 0 writes nothing. When a Write raises midway, the
    // earlier chunks stay in the file.
    for (std::uint64_t remaining = count; std::min(chunk, remaining) != 0;) {
        const std::uint64_t part = std::min(chunk, remaining);
        Write(part, buffer->At(0));
        remaining -= part;
    }
}

std::uint32_t FileWin32IO::Write(const std::uint64_t& count, const void* source) {
    OpenIfClosed();
    // The system call takes the low 32 bits of the count; the result is checked against all.
    std::uint32_t written = 0;
    if (!platform::FileWrite(handle, source, static_cast<std::uint32_t>(count), written)) {
        throw Exception(code::kWriteFailed, u"Writing data to file produced error!", "FileIO", 155);
    }
    // A short write raises too, but the bytes already written stay and the position has moved past
    // them.
    if (written != count) {
        throw Exception(code::kWriteFailed, u"Not enough bytes written to file!", "FileIO", 158);
    }
    return written;
}

std::uint32_t FileWin32IO::WriteAt(const std::uint64_t& position, const std::uint64_t& count,
                                   const void* source) {
    PositionSet(position);
    return Write(count, source);
}

std::uint32_t FileWin32IO::ReadAt(const std::uint64_t& position, const std::uint64_t& count,
                                  void* target) {
    PositionSet(position);
    return Read(count, target);
}

std::uint64_t FileWin32IO::ReadSome(const std::uint64_t& count, void* target, std::uint64_t& done) {
    OpenIfClosed();
    // At most 0xFFFFFFFF per call: the low 32 bits of 2^32 would read nothing and look like the
    // end of the file.
    const auto ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
    std::uint32_t got = 0;
    if (!platform::FileRead(handle, target, ask, got)) {
        throw Exception(code::kReadFailed, u"Reading data from file produced error!", "FileIO",
                        182);
    }
    // Set after a successful read alone, so an exception leaves the caller's variable untouched. A
    // result below `count` is no error here, unlike in Read.
    done = got;
    return done;
}

std::uint32_t FileWin32IO::Read(const std::uint64_t& count, void* target) {
    OpenIfClosed();
    std::uint32_t got = 0;
    if (!platform::FileRead(handle, target, static_cast<std::uint32_t>(count), got)) {
        throw Exception(code::kReadFailed, u"Reading data from file produced error!", "FileIO",
                        193);
    }
    // With 4 bytes left and a count of 10, the 4 bytes are already in `target` when this raises.
    if (got != count) {
        throw Exception(code::kReadFailed, u"Not enough bytes read from file!", "FileIO", 196);
    }
    return got;
}

std::uint64_t FileWin32IO::SizeGet() {
    // For a read-write object whose file is missing, the lazy open creates the file, and the size
    // is then 0.
    OpenIfClosed();
    std::uint64_t size = 0;
    if (!platform::FileSizeGet(handle, size)) {
        throw Exception(code::kHandleOperationFailed, u"unable to determine file size!", "FileIO",
                        205);
    }
    return size;
}

std::uint32_t FileWin32IO::Release() {
    // Kept in a local because the members are gone once `delete this` has run.
    const std::uint32_t count = --refCount;
    if (count == 0) delete this;
    return count;
}

void FileWin32IO::Truncate() {
    OpenIfClosed();
    // The end of the file is set at the current position, so 0 empties it; the position stays 0
    // afterwards.
    PositionSet(0);
    if (!platform::FileEndSet(handle)) {
        const std::uint32_t error = platform::LastErrorGet();
        throw Exception(code::kResizeFailed, PathMessage(u"Unable to resize ", path, u"! (", error),
                        "FileIO", 222);
    }
}

}  // namespace oq::util::file
