// The byte file of a member file, with its cached size, and the output file of a compaction.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/file_io.h"
#include "foundation/file_io_ptr.h"
#include "foundation/string_base.h"
#include "platform/file.h"

namespace oq::util::file::bin {

// Every write, fill and copy raises the cached size to its end once it has succeeded.
class FileBase {
  public:
    // Opens the file: mode 1 an existing one, 0 creates it anew (a read-only file always opens
    // an existing one); the size is read.
    FileBase(const rgo::String& name, std::uint8_t mode, bool readOnly);
    // Over an existing byte file (null: -21 "FileIO invalid!"), taking a reference.
    explicit FileBase(IFileIO* file, bool readOnly);

    IFileIO& IO() const noexcept { return *io; }
    std::uint64_t SizeGet() const noexcept { return size; }
    bool ReadOnlyGet() const noexcept { return readOnly != 0; }

    // Writes `length` bytes; with swapSize 2, 4, 8 or 16 each value is written byte-reversed
    // (through a bounded staging buffer; the source is not changed).
    void WriteAt(std::uint64_t position, std::uint64_t length, const void* source,
                 std::uint32_t swapSize = 0);
    void Fill(std::uint64_t position, std::uint64_t length, std::uint8_t value);
    // Copies `length` bytes from `from` to `to` (ranges that do not overlap) through one buffer
    // of at most the block size.
    void Copy(std::uint64_t from, std::uint64_t to, std::uint64_t length);
    void ReadAt(std::uint64_t position, std::uint64_t length, void* target) const;
    std::uint8_t ByteRead();
    void Flush();
    void Close();
    // Opens the existing file again and reads its size.
    void Reopen();
    // Opens the existing file again, keeping the cached size.
    void OpenAgain();
    // The size after the file was replaced.
    void SizeSet(std::uint64_t newSize) noexcept { size = newSize; }

  private:
    void Raise(std::uint64_t end) noexcept {
        if (end > size) size = end;
    }

    std::uint64_t size = 0;
    std::uint8_t readOnly = 0;
    FileIOPtr io;
};

// The packed copy of a compaction: created exclusively and owner-only under its name (an entry
// of that name, a planted link too, is removed first, never what it points at), written
// sequentially, flushed, given the member's permissions and closed. Closed when destroyed.
class FileTemp {
  public:
    // -4 `Unable to open "<name>" to read & write! (<system text>)` when it cannot be made.
    explicit FileTemp(const std::u16string& name);
    ~FileTemp();
    FileTemp(const FileTemp&) = delete;
    FileTemp& operator=(const FileTemp&) = delete;

    void Write(std::uint64_t length, const void* source);
    void ByteWrite(std::uint8_t value);
    void Flush();
    // The permissions of the file `from` (-4 with the system's text when they cannot be given).
    void PermissionsCopy(const std::u16string& from);
    void Close();

  private:
    std::u16string name;
    platform::FileHandle handle = platform::kInvalidFileHandle;
    FileIOPtr io;
};

}  // namespace oq::util::file::bin
