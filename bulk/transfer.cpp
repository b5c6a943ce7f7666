#include "bulk/transfer.h"

#include <algorithm>

namespace oq::util::file::bin {
namespace {

constexpr std::uint64_t kLead = 4096;
constexpr std::uint64_t kLeadThreshold = 4194304;

}  // namespace

void ReadPieces(IFileIO& file, std::uint64_t position, std::uint64_t length, void* target) {
    auto* out = static_cast<unsigned char*>(target);
    const std::uint64_t piece = file.BlockSizeGet();
    if (length > kLeadThreshold) {
        // A short read first: the system then sees the large one as sequential and reads ahead
        // of it, which makes a large read of a file not in the cache markedly faster.
        file.ReadAt(position, kLead, out);
        position += kLead;
        out += kLead;
        length -= kLead;
    }
    do {
        const std::uint64_t part = std::min(piece, length);
        file.ReadAt(position, part, out);
        position += part;
        out += part;
        length -= part;
    } while (length != 0);
}

void WritePieces(IFileIO& file, std::uint64_t position, std::uint64_t length, const void* source) {
    const auto* in = static_cast<const unsigned char*>(source);
    const std::uint64_t piece = file.BlockSizeGet();
    do {
        const std::uint64_t part = std::min(piece, length);
        file.WriteAt(position, part, in);
        position += part;
        in += part;
        length -= part;
    } while (length != 0);
}

void WriteSequential(IFileIO& file, std::uint64_t length, const void* source) {
    const auto* in = static_cast<const unsigned char*>(source);
    const std::uint64_t piece = file.BlockSizeGet();
    while (length != 0) {
        const std::uint64_t part = std::min(piece, length);
        file.Write(part, in);
        in += part;
        length -= part;
    }
}

}  // namespace oq::util::file::bin
