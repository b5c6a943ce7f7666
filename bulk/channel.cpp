/*
 * Turns value indexes of one channel into byte positions and moves the values between the caller's
 * memory and the member file. Reads go straight to the owner's IO, by the contiguous path or
 * FileBlockRead, and are swapped in place afterwards. Writes and size changes need a contiguous
 * channel of fixed size and go through the owner, which places the bytes. Those operations check
 * access and liveness before they touch the file, and a growing write must settle the size first,
 * because growth may move the channel.
 */
#include "bulk/channel.h"

#include <algorithm>
#include <utility>

#include "bulk/block_read.h"
#include "bulk/data_type.h"
#include "bulk/member_file.h"
#include "bulk/transfer.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/mem_alloc.h"

namespace oq::util::file::bin {

ChannelImp::ChannelImp(const ChannelInfo& record, FileImp* owner, std::uint32_t defaultByteOrder)
    : info(record), owner(owner) {
    info.reserved = info.count;
    if (info.byteOrder == byte_order::kDefault) info.byteOrder = defaultByteOrder;
    if (info.count != 0) {
        const std::uint32_t s = SizeOfType(info.dataType);
        // Blocks as large as one value leave no gaps, so the layout folds into the contiguous
        // form. With one value per block, byteOffset 100, blockOffset 20 and 4-byte values, value
        // 3 lies at 132 before and after.
        if (info.blockSize == s) {
            info.byteOffset += info.blockOffset;
            info.blockOffset = 0;
            info.blockSize = 0;
        }
    }
}

ChannelImp::ChannelImp(FileImp* owner, std::uint32_t dataType, std::uint32_t byteOrder,
                       std::uint32_t defaultByteOrder, const rgo::String& fileName)
    : owner(owner) {
    // Called only for its exception; the result is not needed here.
    SizeOfType(dataType);
    info.fileName = fileName;
    info.dataType = dataType;
    info.byteOrder = byteOrder == byte_order::kDefault ? defaultByteOrder : byteOrder;
}

// Must stay paired with operator delete, which returns the block through MemFree when Release
// deletes the object.
void* ChannelImp::operator new(std::size_t bytes) {
    return rgo::MemAlloc(bytes);
}
void ChannelImp::operator delete(void* block) noexcept {
    rgo::MemFree(block);
}

void ChannelImp::WriteAccessCheck() const {
    if (info.fixedSize == 0) {
        throw Exception(code::kWriteProtected,
                        u"Write access is not implemented for channels that do not have a fixed "
                        u"size!",
                        "Channel", 51);
    }
    if (info.blockSize != 0) {
        throw Exception(code::kWriteProtected,
                        u"Write access is not implemented for block mode channels!", "Channel", 57);
    }
    if (owner != nullptr && owner->ReadOnlyGet()) {
        throw Exception(code::kWriteProtected, u"Try to write to protected file!", "Channel", 61);
    }
}

// The caller passes its own line number, so the exception tells which operation met the dead
// channel.
void ChannelImp::LiveCheck(std::uint32_t line) const {
    if (deleted != 0 || owner == nullptr) {
        throw Exception(code::kDeleted, u"Has been deleted before", "Channel", line);
    }
}

std::uint64_t ChannelImp::SizeGet() {
    if (info.fixedSize != 0) return info.count;
    if (info.blockSize == 0 || owner == nullptr) return 0;
    const std::uint64_t size = owner->SizeGet();
    // Also keeps the unsigned subtraction below from wrapping.
    if (size <= info.blockOffset) return 0;
    // The division drops a trailing partial block: 1050 bytes in blocks of 100 count as 10.
    const std::uint64_t blocks = (size - info.blockOffset) / info.blockSize;
    std::uint64_t values = 0;
    // A product past 64 bits becomes the largest number instead of a wrapped small one, so the
    // clamp in ValuesRead does not cut off values.
    return MulChecked(blocks, info.valuesPerScan, values) ? values : ~std::uint64_t{0};
}

void ChannelImp::ValuesRead(std::uint32_t dataType, const std::uint64_t* start,
                            const std::uint64_t* count, std::uint64_t* read, void* values) {
    *read = 0;
    if (dataType != info.dataType) {
        throw Exception(code::kTypeMismatch,
                        u"Invalid datatype! No automatical conversion is done!", "Channel", 83);
    }
    // A dead channel reads as empty with *read at 0, whereas the writing operations throw.
    if (deleted != 0 || owner == nullptr) return;
    const std::uint64_t size = SizeGet();
    // Subtracting start from size, not adding count to start, avoids overflow. With 10 values,
    // start 8 and count 5 give 2; a start of 10 or more gives 0.
    const std::uint64_t n = *start >= size ? 0 : std::min(*count, size - *start);
    if (n == 0) return;
    const std::uint32_t s = SizeOfType(info.dataType);
    if (info.blockSize == 0) {
        // start + n lies within the record, whose end ChannelOpen checked.
        std::uint64_t position = 0;
        if (!RangeEnd(info.byteOffset, *start, s, position) ||
            !RangeEnd(position, n, s, position)) {
            PositionLimitRaise("Channel", 96);
        }
        ReadPieces(owner->IO(), info.byteOffset + *start * s, n * s, values);
    } else {
        // Passes the clamped n, not the caller's count, so the block reader stays within the size
        // found above.
        FileBlockRead(info, owner->IO(), start, &n, values);
    }
    *read = n;
    // The file is little endian unless marked big, and the host is little endian, so only
    // big-endian values are reversed, in the caller's buffer.
    if (info.byteOrder == byte_order::kBig) BytesSwap(values, n, s);
}

void ChannelImp::ValuesWrite(std::uint32_t dataType, const std::uint64_t* start,
                             const std::uint64_t* count, const void* values) {
    WriteAccessCheck();
    if (dataType != info.dataType) {
        throw Exception(code::kTypeMismatch, u"Value type differs", "Channel", 113);
    }
    LiveCheck(115);
    const std::uint32_t s = SizeOfType(info.dataType);
    const std::uint64_t n = *count;
    // A swap size of 0 tells the owner to write the bytes as they are.
    const std::uint32_t swap = info.byteOrder == byte_order::kBig ? s : 0;
    std::uint64_t newEnd = 0;
    std::uint64_t bytes = 0;
    // The last two tests discard their result in bytes; they ensure that newEnd * s and n * s stay
    // within the position limit, so the products below cannot wrap.
    if (!AddChecked(*start, n, newEnd) || !RangeEnd(0, newEnd, s, bytes) ||
        !RangeEnd(0, n, s, bytes)) {
        PositionLimitRaise("Channel", 123);
    }
    // An empty channel has no place in the file yet, so its first write appends the data and
    // adopts the position returned. The record changes only after the append, so a throw there
    // leaves the channel empty.
    if (info.count == 0) {
        if (*start != 0) {
            throw Exception(code::kSizeRule, u"Unable to create new channel with value offset != 0",
                            "Channel", 128);
        }
        const std::uint64_t place = owner->DataAppend(n * s, values, swap);
        info.count = info.reserved = n;
        info.byteOffset = place;
        info.blockSize = 0;
        return;
    }
    // Must come before the position is worked out, since SizeSet may change byteOffset.
    if (newEnd > info.count) SizeSet(&newEnd);
    std::uint64_t position = 0;
    if (!RangeEnd(info.byteOffset, *start, s, position) || !RangeEnd(position, n, s, bytes)) {
        PositionLimitRaise("Channel", 139);
    }
    owner->DataWrite(position, n * s, values, swap);
}

void ChannelImp::SizeSet(const std::uint64_t* count) {
    WriteAccessCheck();
    LiveCheck(146);
    const std::uint64_t n = *count;
    if (n == info.count) return;
    if (n < info.count) {
        owner->ChannelShrink(*this, n);
        return;
    }
    // Growth tries the places in order: where the channel lies, then an unused block, then the end
    // of the file. The first two report by their result whether they succeeded.
    if (owner->ChannelGrowInPlace(*this, n)) return;
    if (owner->ChannelMoveToUnusedBlock(*this, n)) return;
    owner->ChannelMoveToEnd(*this, n);
}

void ChannelImp::Delete() {
    WriteAccessCheck();
    LiveCheck(160);
    owner->ChannelRemove(*this);
    // Set only after the owner has removed the channel, so a throw leaves it live. The object
    // itself lasts until its last Release.
    deleted = 1;
}

IFile* ChannelImp::FileGet() {
    return owner;
}

void ChannelImp::ValuesFill(std::uint8_t value) {
    WriteAccessCheck();
    LiveCheck(169);
    const std::uint32_t s = SizeOfType(info.dataType);
    // Fills the whole reserved space, not just count values, and works by bytes: value 1 turns
    // each 4-byte integer into 0x01010101.
    owner->DataFill(info.byteOffset, info.reserved * s, value);
}

void ChannelImp::Swap(IChannel* other) {
    WriteAccessCheck();
    LiveCheck(176);
    // Every channel of the engine is a ChannelImp; any other object is a foreign one.
    auto* peer = dynamic_cast<ChannelImp*>(other);
    // A null argument ends here too, because dynamic_cast of null yields null.
    if (peer == nullptr) {
        throw Exception(code::kForeignChannel,
                        u"Unable to swap this channels because of different types!", "Channel",
                        182);
    }
    if (peer->owner != owner) {
        throw Exception(code::kNotImplemented, u"Not implemented!", "Channel", 186);
    }
    peer->LiveCheck(188);
    ChannelInfo& a = info;
    ChannelInfo& b = peer->info;
    // Only the records change places; no file bytes move. Owner, reference count and list
    // bookkeeping stay with each object, so holders of a pointer see the other channel's data
    // afterwards.
    std::swap(a.count, b.count);
    std::swap(a.reserved, b.reserved);
    std::swap(a.blockOffset, b.blockOffset);
    std::swap(a.byteOffset, b.byteOffset);
    std::swap(a.blockSize, b.blockSize);
    std::swap(a.valuesPerScan, b.valuesPerScan);
    a.fileName.Swap(b.fileName);
    std::swap(a.dataType, b.dataType);
    std::swap(a.byteOrder, b.byteOrder);
    std::swap(a.fixedSize, b.fixedSize);
}

std::uint32_t ChannelImp::Release() {
    // Kept in a local because the member is gone once the object deletes itself.
    const std::uint32_t left = --refCount;
    if (left == 0) delete this;
    return left;
}

}  // namespace oq::util::file::bin
