/*
 * Gathers small sequential writes in one heap block and hands them to the wrapped file in larger
 * calls. Write either copies into the block or, for large pieces, goes straight to the file; both
 * paths reach it through Pass, which records a failure. The other operations defined here call
 * Drain before forwarding, so the file's position, size and contents already include the gathered
 * bytes.
 */
#include "host/write_batch.h"

#include <cstring>

#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "platform/alloc.h"

namespace oq::xml::dom {

namespace code = oq::util::file::code;

WriteBatch::WriteBatch(oq::util::file::IFileIO* file) noexcept
    : file(file), batch(static_cast<std::uint8_t*>(oq::platform::Alloc(kBatchSize))) {}

// Does not drain, since Drain can throw and an exception leaving a destructor ends the program.
WriteBatch::~WriteBatch() {
    oq::platform::Free(batch);
}

void WriteBatch::FailedCheck() const {
    if (failed) {
        throw oq::util::file::Exception(code::kWriteFailed, u"Writing data to file produced error!",
                                        "FileIO", 155);
    }
}

// Only a failure here sets the flag; an exception from another forwarded operation leaves the
// object usable.
void WriteBatch::Pass(std::uint64_t count, const void* source) {
    try {
        file->Write(count, source);
    } catch (...) {
        failed = true;
        throw;
    }
}

void WriteBatch::Drain() {
    FailedCheck();
    if (used == 0) return;
    const std::size_t count = used;
    // Emptied before the write, so a throw leaves no bytes counted as pending.
    used = 0;
    Pass(count, batch);
}

std::uint32_t WriteBatch::Write(const std::uint64_t& count, const void* source) {
    FailedCheck();
    if (batch == nullptr || count >= kBatchSize) {
        // Earlier small pieces must reach the file before this one to keep the byte order. Without
        // a batch, used stays 0 and this only checks for failure.
        Drain();
        Pass(count, source);
    } else {
        // used never exceeds kBatchSize, so the subtraction cannot wrap. With 262000 bytes held,
        // 144 fit: a piece of 200 drains first and then starts at offset 0.
        if (count > kBatchSize - used) Drain();
        std::memcpy(batch + used, source, static_cast<std::size_t>(count));
        used += static_cast<std::size_t>(count);
    }
    return static_cast<std::uint32_t>(count);
}

void WriteBatch::Open(const std::uint8_t& mode) {
    Drain();
    file->Open(mode);
}

void WriteBatch::Delete() {
    Drain();
    file->Delete();
}

void WriteBatch::Close() {
    Drain();
    file->Close();
}

void WriteBatch::Flush() {
    Drain();
    file->Flush();
}

void WriteBatch::PositionSet(const std::uint64_t& position) {
    Drain();
    file->PositionSet(position);
}

void WriteBatch::ByteWriteAt(const std::uint64_t& position, const std::uint8_t& value) {
    Drain();
    file->ByteWriteAt(position, value);
}

std::uint8_t WriteBatch::ByteReadAt(const std::uint64_t& position) {
    Drain();
    return file->ByteReadAt(position);
}

void WriteBatch::Fill(const std::uint64_t& position, const std::uint64_t& count,
                      const std::uint8_t& value) {
    Drain();
    file->Fill(position, count, value);
}

std::uint32_t WriteBatch::WriteAt(const std::uint64_t& position, const std::uint64_t& count,
                                  const void* source) {
    Drain();
    return file->WriteAt(position, count, source);
}

std::uint32_t WriteBatch::ReadAt(const std::uint64_t& position, const std::uint64_t& count,
                                 void* target) {
    Drain();
    return file->ReadAt(position, count, target);
}

std::uint64_t WriteBatch::ReadSome(const std::uint64_t& count, void* target, std::uint64_t& done) {
    Drain();
    return file->ReadSome(count, target, done);
}

// Draining also moves the file's position past the gathered bytes, where this read has to begin.
std::uint32_t WriteBatch::Read(const std::uint64_t& count, void* target) {
    Drain();
    return file->Read(count, target);
}

std::uint64_t WriteBatch::SizeGet() {
    Drain();
    return file->SizeGet();
}

void WriteBatch::Truncate() {
    Drain();
    file->Truncate();
}

}  // namespace oq::xml::dom
