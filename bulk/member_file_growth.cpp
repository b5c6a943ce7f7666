// The three steps of a channel's growth: into the room behind it, into a free range, to the end.
#include <algorithm>

#include "bulk/data_type.h"
#include "bulk/member_file.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"

namespace oq::util::file::bin {

// Grows the channel without moving its values. False means neither the range behind it nor the
// file's end could serve; the record is then unchanged. A count within reserved, smaller ones
// included, only changes count and keeps the room.
bool FileImp::ChannelGrowInPlace(ChannelImp& channel, std::uint64_t count) {
    WriteAccessCheck();
    ChannelInfo& info = channel.info;
    if (count == info.count) return true;
    if (count <= info.reserved) {
        info.count = count;
        return true;
    }
    const std::uint32_t s = SizeOfType(info.dataType);
    std::uint64_t end = 0;
    std::uint64_t newEnd = 0;
    // Both ends are checked for overflow before anything changes. With 4-byte values at offset 16
    // and 10 reserved, end is 56, and growing to 13 gives newEnd 68.
    if (!RangeEnd(info.byteOffset, info.reserved, s, end) ||
        !RangeEnd(info.byteOffset, count, s, newEnd)) {
        PositionLimitRaise("File", 24);
    }
    const std::uint64_t want = WantGet(channel, count);
    // Both amounts are values beyond reserved. count is above reserved here, so this subtraction
    // cannot wrap.
    const std::uint64_t minimum = count - info.reserved;
    const std::uint64_t wanted = want - info.reserved;
    const std::uint64_t size = s;
    std::uint64_t granted = 0;
    if (unused->ExtendAfter(&end, &minimum, &wanted, &size, &granted)) {
        ++grownInto;
        info.reserved += granted;
        info.count = count;
        return true;
    }
    // The room ends where appended bytes would go: the file grows by the values needed.
    if (end != AppendPoint()) return false;
    ++grownAtEnd;
    // Writes only the added part, 3 * 4 = 12 zero bytes in the example, and keeps no spare room.
    // The record changes last, so a throw leaves it as it was.
    base.Fill(end, minimum * s, 0);
    FloorRaise(newEnd);
    info.count = info.reserved = count;
    return true;
}

// Returns false with the record untouched for block mode or when no free range is taken.
bool FileImp::ChannelMoveToUnusedBlock(ChannelImp& channel, std::uint64_t count) {
    WriteAccessCheck();
    ChannelInfo& info = channel.info;
    if (info.BlockModeIs()) return false;
    if (count < info.count) {
        throw Exception(code::kSizeRule, u"Size must be greater or equal to append a channel!",
                        "File", 52);
    }
    const std::uint32_t s = SizeOfType(info.dataType);
    const std::uint64_t want = WantGet(channel, count);
    std::uint64_t bytes = 0;
    if (!RangeEnd(0, want, s, bytes)) PositionLimitRaise("File", 57);
    // Comes before the range is taken, so a throw here leaves no range to give back.
    HeldRoomMake();
    UnusedBlock range;
    if (!unused->BlockTake(&bytes, &range)) return false;
    ++placedInFree;
    try {
        ChannelDataCopy(range.offset, &channel);
    } catch (...) {
        FreeReturn(range.offset, range.size);
        throw;
    }
    // Must use the old offset and reserved, so it precedes the record's change. The old room is
    // held back, not freed at once.
    HeldAdd(info.byteOffset, info.reserved * s);
    info.byteOffset = range.offset;
    info.count = count;
    info.reserved = want;
    return true;
}

bool FileImp::ChannelMoveToEnd(ChannelImp& channel, std::uint64_t count) {
    WriteAccessCheck();
    ChannelInfo& info = channel.info;
    if (info.BlockModeIs()) {
        throw Exception(code::kInconsistent, u"This method is not implemented for block mode!",
                        "File", 80);
    }
    if (count < info.count) {
        throw Exception(code::kSizeRule, u"Size must be greater or equal to append a channel!",
                        "File", 84);
    }
    ++movedToEnd;
    const std::uint32_t s = SizeOfType(info.dataType);
    const std::uint64_t at = AppendPoint();
    const std::uint64_t want = WantGet(channel, count);
    std::uint64_t end = 0;
    if (!RangeEnd(at, want, s, end)) PositionLimitRaise("File", 91);
    HeldRoomMake();
    ChannelDataCopy(at, &channel);
    base.Fill(at + info.reserved * s, (want - info.reserved) * s, 0xFF);
    FloorRaise(end);
    HeldAdd(info.byteOffset, info.reserved * s);
    info.byteOffset = at;
    info.count = count;
    info.reserved = want;
    return true;
}

}  // namespace oq::util::file::bin
