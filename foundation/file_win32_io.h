// The byte file over the platform's file handle. It keeps its name on every platform. The
// handle opens lazily: every operation from Flush to SizeGet, and Truncate, first opens a closed
// handle with OPEN_ALWAYS; Close, Delete, FileNameGet, BlockSizeGet, AddRef and Release never
// open. A read-only object shares reading, a read-write object shares nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_io.h"
#include "foundation/string_base.h"
#include "platform/file.h"

namespace oq::util::file {

class FileWin32IO final : public IFileIO {
  public:
    FileWin32IO(const rgo::String& path, bool readOnly);
    // Works on `borrowed`, a read-write handle that its owner keeps open and closes: Close only
    // lets go of it, and once let go the object opens nothing again (-4).
    FileWin32IO(const rgo::String& path, platform::FileHandle borrowed);

    // Objects live in the task allocator, where the allocation fault seam reaches them.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    void Open(const std::uint8_t& mode) override;
    void Delete() override;
    void Close() override;
    void Flush() override;
    void PositionSet(const std::uint64_t& position) override;
    void ByteWriteAt(const std::uint64_t& position, const std::uint8_t& value) override;
    std::uint8_t ByteReadAt(const std::uint64_t& position) override;
    void Fill(const std::uint64_t& position, const std::uint64_t& count,
              const std::uint8_t& value) override;
    std::uint32_t Write(const std::uint64_t& count, const void* source) override;
    std::uint32_t WriteAt(const std::uint64_t& position, const std::uint64_t& count,
                          const void* source) override;
    std::uint32_t ReadAt(const std::uint64_t& position, const std::uint64_t& count,
                         void* target) override;
    std::uint64_t ReadSome(const std::uint64_t& count, void* target, std::uint64_t& done) override;
    std::uint32_t Read(const std::uint64_t& count, void* target) override;
    std::uint64_t SizeGet() override;
    const rgo::String& FileNameGet() const override { return path; }
    std::uint32_t Release() override;
    std::uint32_t AddRef() override { return ++refCount; }
    std::uint64_t BlockSizeGet() const override { return kBlockSize; }
    void Truncate() override;

    static constexpr std::uint64_t kBlockSize = 52428800;

  private:
    // Closes an open handle; a failure to close is not reported here.
    ~FileWin32IO();

    // Opens a closed handle (a read-only object always with OPEN_EXISTING); raises -17 when
    // access is denied, -4 otherwise.
    void OpenWith(platform::FileDisposition disposition);
    void OpenIfClosed() { OpenWith(platform::FileDisposition::OpenAlways); }

    rgo::String path;
    std::uint8_t readOnly;
    platform::FileHandle handle = platform::kInvalidFileHandle;
    std::uint32_t refCount = 1;
    bool borrowed = false;
};

// A new FileWin32IO with the count 1 over a borrowed handle (see its constructor), named `path`
// (which may be empty for a file without a name). Fails as FileIOCreate.
IFileIO* FileIOBorrow(const rgo::String& path, platform::FileHandle handle);

}  // namespace oq::util::file
