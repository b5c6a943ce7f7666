#include "bulk/transfer.h"

#include <algorithm>

namespace oq::util::file::bin {

void ReadPieces(IFileIO& file, std::uint64_t position, std::uint64_t length, void* target) {
    auto* out = static_cast<unsigned char*>(target);
    const std::uint64_t piece = file.BlockSizeGet();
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
