// The byte-file interface of the file I/O layer, and its factory. Every failure raises
// oq::util::file::Exception with a code of foundation/file_codes.h.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"

namespace oq::util::file {

// A reference-counted byte file. A new object has the count 1 and destroys itself when Release
// brings the count to 0; counts are plain integers (one owner thread). The operations' order is
// the slot order of the interface.
class IFileIO {
  public:
    IFileIO(const IFileIO&) = delete;
    IFileIO& operator=(const IFileIO&) = delete;

    // Mode 1 opens an existing file, any other mode creates or empties it (a read-only object
    // always opens an existing file). Nothing happens while the file is open.
    virtual void Open(const std::uint8_t& mode) = 0;
    // Closes, then deletes the file.
    virtual void Delete() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual void PositionSet(const std::uint64_t& position) = 0;
    virtual void ByteWriteAt(const std::uint64_t& position, const std::uint8_t& value) = 0;
    virtual std::uint8_t ByteReadAt(const std::uint64_t& position) = 0;
    // Writes `count` bytes of `value` from `position` on.
    virtual void Fill(const std::uint64_t& position, const std::uint64_t& count,
                      const std::uint8_t& value) = 0;
    // Write and Read move exactly `count` bytes at the current position, or raise.
    virtual std::uint32_t Write(const std::uint64_t& count, const void* source) = 0;
    virtual std::uint32_t WriteAt(const std::uint64_t& position, const std::uint64_t& count,
                                  const void* source) = 0;
    virtual std::uint32_t ReadAt(const std::uint64_t& position, const std::uint64_t& count,
                                 void* target) = 0;
    // Reads up to `count` bytes (0 at the end of the file) into `target`; the count read is
    // stored in `done` and returned.
    virtual std::uint64_t ReadSome(const std::uint64_t& count, void* target,
                                   std::uint64_t& done) = 0;
    virtual std::uint32_t Read(const std::uint64_t& count, void* target) = 0;
    // The file size in bytes.
    virtual std::uint64_t SizeGet() = 0;
    virtual const rgo::String& FileNameGet() const = 0;
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;
    // The chunk size of fills and copies: 52428800 bytes.
    virtual std::uint64_t BlockSizeGet() const = 0;
    // Empties the file.
    virtual void Truncate() = 0;

  protected:
    IFileIO() = default;
    // Objects end through Release only.
    ~IFileIO() = default;
};

// A new FileWin32IO with the count 1; touches no file. Failing to allocate the object or to
// copy the path raises -1 "Unable to create IFileIO interface!".
IFileIO* FileIOCreate(const rgo::String& path, bool readOnly);

}  // namespace oq::util::file
