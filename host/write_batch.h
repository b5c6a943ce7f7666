// A byte file that gathers the writes made at its current position into large ones before they
// reach the file underneath: a serializer's small pieces then cost one system call per
// kBatchSize bytes. It belongs to one writer on one file that it writes from start to end.
//
// The bytes the file gets, and their order, are those given to Write; only the sizes of the
// calls underneath change. Every other operation first passes the gathered bytes on, so it sees
// the file as if every Write had gone straight through. When the batch cannot be allocated every
// Write goes straight through.
//
// A failure of the file underneath raises its exception from whichever call passed the bytes on;
// from then on the object is failed and every operation but Release, AddRef, FileNameGet and
// BlockSizeGet raises -15 "Writing data to file produced error!": bytes lost once are never
// reported as written, also when a caller dropped the first exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_io.h"
#include "foundation/string_base.h"

namespace oq::xml::dom {

class WriteBatch final : public oq::util::file::IFileIO {
  public:
    static constexpr std::size_t kBatchSize = 256 * 1024;

    // Works on `file`, which must outlive the object (no reference is taken). The object lives
    // in its owner's scope: Release never destroys it.
    explicit WriteBatch(oq::util::file::IFileIO* file) noexcept;
    // Drops what was not passed on; call Drain first to keep it.
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Passes the gathered bytes on to the file.
    void Drain();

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
    const oq::rgo::String& FileNameGet() const override { return file->FileNameGet(); }
    std::uint32_t Release() override { return --refCount; }
    std::uint32_t AddRef() override { return ++refCount; }
    std::uint64_t BlockSizeGet() const override { return file->BlockSizeGet(); }
    void Truncate() override;

  private:
    // Raises -15 once failed.
    void FailedCheck() const;
    // A write to the file underneath; a failure makes the object failed.
    void Pass(std::uint64_t count, const void* source);

    oq::util::file::IFileIO* file;
    std::uint8_t* batch;
    std::size_t used = 0;
    std::uint32_t refCount = 1;
    bool failed = false;
};

}  // namespace oq::xml::dom
