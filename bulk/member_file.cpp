/*
 * Keeps the channels of one byte file and decides where their values lie. Live channels sit in an
 * unordered list, and LiveSorted puts them in file order for the steps that walk the layout. New
 * values go into a range from the free list `unused` if one fits, otherwise to the append point.
 * Room given up by a channel waits in heldBack, where it cannot be reused, until FreedRangesCommit
 * hands it to the free list. Removed channels move to `retired` and are released with the file.
 */
#include "bulk/member_file.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bulk/data_type.h"
#include "bulk/vector_items.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/mem_alloc.h"
#include "platform/fs.h"

namespace oq::util::file::bin {
namespace {

// The end of a channel's values (count * s); ChannelOpen and the writes keep it below 2^63.
std::uint64_t ValuesEnd(const ChannelInfo& info) {
    // A type of unknown size counts as 0 bytes, so its channel ends where it starts.
    return info.byteOffset + info.count * SizeOfTypeOrZero(info.dataType);
}

// Room for one more element without a reallocation at the push.
template <class T>
void RoomForOne(rgo::Vector<T>& list) {
    if (list.Size() < list.Capacity()) return;
    const std::uint32_t capacity = list.Capacity();
    // Capacity goes 0, 4, 12, 28. Above 0x3FFFFFFF it grows by one, which keeps the doubling clear
    // of the 32-bit limit.
    list.Reserve(capacity > 0x3FFFFFFFu ? capacity + 1 : capacity * 2 + 4);
}

// The end of the values of a record ChannelOpen takes, false past 2^63. Count-0 records,
// records without a fixed size and block layouts of valuesPerScan 0 are not checked.
bool RecordInRange(const ChannelInfo& info, std::uint64_t& end) {
    // Set first because ChannelOpen passes it to FloorRaise even when a record returns early
    // unchecked.
    end = 0;
    if (info.count == 0 || info.fixedSize == 0) return true;
    const std::uint32_t s = SizeOfType(info.dataType);
    if (info.blockSize == 0) return RangeEnd(info.byteOffset, info.count, s, end);
    if (info.blockSize == s) {
        // Opened as a contiguous channel from byteOffset + blockOffset.
        std::uint64_t start = 0;
        return AddChecked(info.byteOffset, info.blockOffset, start) &&
               RangeEnd(start, info.count, s, end);
    }
    const std::uint64_t k = info.valuesPerScan;
    if (k == 0) return true;
    // Finds the block of the last value and the end of the values in it. With 10 values, 4 per
    // block, block size 100 and 8-byte values, the last index 9 lies in block 2 at 200, which
    // holds 9 % 4 + 1 = 2 values, so the end is 216 past the base.
    const std::uint64_t last = info.count - 1;
    std::uint64_t base = 0;
    std::uint64_t blockStart = 0;
    std::uint64_t lastValue = 0;
    return AddChecked(info.byteOffset, info.blockOffset, base) &&
           MulChecked(last / k, info.blockSize, blockStart) &&
           AddChecked(base, blockStart, lastValue) && RangeEnd(lastValue, last % k + 1, s, end);
}

}  // namespace

FileImp* FileImp::Create(const rgo::String& name, std::uint32_t defaultByteOrder, std::uint8_t mode,
                         bool readOnly) {
    // Only a lack of memory is translated; an error from opening the file passes through
    // unchanged.
    try {
        return new FileImp(name, defaultByteOrder, mode, readOnly);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Unable to create instance of oq::util::bin::File!",
                        "File", 58);
    }
}

FileImp* FileImp::Create(IFileIO* file, std::uint32_t defaultByteOrder, bool readOnly) {
    try {
        return new FileImp(file, defaultByteOrder, readOnly);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Unable to create instance of oq::util::bin::File!",
                        "File", 67);
    }
}

FileImp::FileImp(const rgo::String& name, std::uint32_t defaultByteOrder, std::uint8_t mode,
                 bool readOnly)
    : defaultByteOrder(defaultByteOrder), base(name, mode, readOnly), name(name) {
    unused = UnusedBlockManager::Create();
}

// The test for null lets the name be built without touching a null pointer; FileBase refuses the
// null file with an error of its own.
FileImp::FileImp(IFileIO* file, std::uint32_t defaultByteOrder, bool readOnly)
    : defaultByteOrder(defaultByteOrder),
      base(file, readOnly),
      name(file != nullptr ? file->FileNameGet() : rgo::String()) {
    unused = UnusedBlockManager::Create();
}

FileImp::~FileImp() {
    // A packed copy not taken over goes; an aside file stays, since the saved header may still
    // name its layout.
    if (split.stage == 1) platform::FileDelete(split.plan.tempName.c_str());
    // Each list holds one reference per channel, so removed channels are let go here as well.
    for (rgo::Vector<IChannel*>* list : {&live, &retired}) {
        for (IChannel* channel : Items(*list)) {
            // A channel held elsewhere outlives the file: detached, it acts as deleted.
            static_cast<ChannelImp*>(channel)->owner = nullptr;
            channel->Release();
        }
    }
    UnusedBlockManager::Destroy(unused);
    UnusedBlockManager::Destroy(split.spare);
}

void* FileImp::operator new(std::size_t bytes) {
    return rgo::MemAlloc(bytes);
}
void FileImp::operator delete(void* block) noexcept {
    rgo::MemFree(block);
}

std::uint32_t FileImp::Release() {
    const std::uint32_t left = --refCount;
    if (left == 0) delete this;
    return left;
}

void FileImp::WriteAccessCheck() const {
    if (base.ReadOnlyGet()) {
        throw Exception(code::kWriteProtected, u"Tried to write to write protected file!", "File",
                        104);
    }
}

// Takes over the channel's first reference. Callers run RoomForOne beforehand, so the push does
// not need to allocate. The stored position lets LiveTake find the channel without a search, and
// `creation` settles ties in LiveSorted.
void FileImp::LiveAdd(ChannelImp* channel) {
    channel->livePosition = live.Size();
    channel->creation = made++;
    live.PushBack(channel);
}

// The channel must be in `live`. Taking B out of A, B, C, D leaves A, D, C with D's position set
// to 1, so the list order has no meaning. The list's reference is not dropped: the caller releases
// the channel or moves it to `retired`.
void FileImp::LiveTake(ChannelImp& channel) noexcept {
    // The last channel takes the place of the one taken out.
    const std::uint32_t at = channel.livePosition;
    IChannel** slot = live.At(at);
    IChannel** last = live.End() - 1;
    if (slot != last) {
        *slot = *last;
        static_cast<ChannelImp*>(*slot)->livePosition = at;
    }
    live.Erase(last);
}

rgo::Vector<ChannelImp*> FileImp::LiveSorted() const {
    rgo::Vector<ChannelImp*> sorted(live.Size());
    for (IChannel* channel : Items(live)) sorted.PushBack(static_cast<ChannelImp*>(channel));
    // Sorted by offset, then by end, which puts an empty channel ahead of one with values at the
    // same offset. Creation order comes last, so no two channels compare equal and the result does
    // not depend on the list order.
    std::sort(sorted.Begin(), sorted.End(), [](const ChannelImp* a, const ChannelImp* b) {
        const std::uint64_t ea = ValuesEnd(a->info);
        const std::uint64_t eb = ValuesEnd(b->info);
        if (a->info.byteOffset != b->info.byteOffset)
            return a->info.byteOffset < b->info.byteOffset;
        if (ea != eb) return ea < eb;
        return a->creation < b->creation;
    });
    return sorted;
}

IChannel* FileImp::ChannelOpen(const ChannelInfo& record) {
    if (record.fileName.CompareNoCase(name) != 0) {
        throw Exception(code::kForeignChannel, u"Channel does not belong to this file!", "File",
                        138);
    }
    std::uint64_t end = 0;
    // Rejected before a channel exists, because the code that adds offset and length later does so
    // mostly without checks.
    if (!RecordInRange(record, end)) PositionLimitRaise("File", 142);
    ChannelImp* channel = nullptr;
    try {
        // Ahead of the allocation, so that a list that cannot grow does not leave a channel
        // without an owner.
        RoomForOne(live);
        channel = new ChannelImp(record, this, defaultByteOrder);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Insufficient memory!", "File", 148);
    }
    LiveAdd(channel);
    FloorRaise(end);
    return channel;
}

IChannel* FileImp::ChannelNew(std::uint32_t dataType, std::uint32_t byteOrder) {
    WriteAccessCheck();
    ChannelImp* channel = nullptr;
    try {
        RoomForOne(live);
        channel = new ChannelImp(this, dataType, byteOrder, defaultByteOrder, name);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Insufficent memory", "File", 162);
    }
    // The new channel has no values yet and takes no bytes in the file, so there is no end to
    // record as in ChannelOpen.
    LiveAdd(channel);
    return channel;
}

IChannel* FileImp::ChannelCreate(std::uint32_t dataType, const std::uint64_t* count,
                                 const void* values, std::uint32_t byteOrder) {
    WriteAccessCheck();
    IChannel* channel = ChannelNew(dataType, byteOrder);
    try {
        const std::uint64_t start = 0;
        channel->ValuesWrite(dataType, &start, count, values);
    } catch (...) {
        // The empty channel made here goes again.
        LiveTake(*static_cast<ChannelImp*>(channel));
        // LiveTake left the list's reference in place, so it is dropped here. Detaching comes
        // first, so that a channel still held elsewhere no longer reaches this file.
        static_cast<ChannelImp*>(channel)->owner = nullptr;
        channel->Release();
        throw;
    }
    return channel;
}

// Adds a second channel with a copy of the first one's bytes and leaves the source live and
// unchanged. A source with 100 values, room for 120, 8 bytes each, sized to 150 at growth factor
// 1.0, copies 960 bytes and fills the next 240 with 0xFF.
IChannel* FileImp::ChannelAppendSized(IChannel* channel, const std::uint64_t* count) {
    WriteAccessCheck();
    const ChannelInfo& c = *channel->InfoGet();
    if (*count < channel->SizeGet()) {
        throw Exception(code::kSizeRule, u"Size must be greater or equal to append a channel!",
                        "File", 189);
    }
    const std::uint32_t s = SizeOfType(c.dataType);
    const std::uint64_t at = AppendPoint();
    std::uint64_t want = *count;
    auto* own = dynamic_cast<ChannelImp*>(channel);
    // The growth factor applies only to channels of this file. Others keep the plain count and are
    // refused in ChannelDataCopy.
    if (own != nullptr && own->owner == this) want = WantGet(*own, *count);
    // Never less than the room copied, so that the fill after it has no negative length.
    want = std::max(want, c.reserved);
    std::uint64_t end = 0;
    // Checked before a byte is written; it also bounds the products used by the copy and the fill
    // below.
    if (!RangeEnd(at, want, s, end)) PositionLimitRaise("File", 199);
    // Copy and fill run before the channel is listed, so a failure in either leaves the channel
    // list as it was.
    ChannelDataCopy(at, channel);
    DataFill(at + c.reserved * s, (want - c.reserved) * s, 0xFF);
    ChannelInfo record;
    record.count = *count;
    record.reserved = want;
    record.byteOffset = at;
    record.fileName = name;
    record.dataType = c.dataType;
    record.byteOrder = c.byteOrder;
    IChannel* made = ChannelOpen(record);
    static_cast<ChannelImp*>(made)->info.reserved = want;
    // ChannelOpen saw only the end of the `count` values; the reserved room can reach further and
    // must be counted as taken too.
    FloorRaise(end);
    return made;
}

IChannel* FileImp::ChannelAppend(IChannel* channel) {
    WriteAccessCheck();
    // The channel's own size always meets the size rule, so the copy holds the same number of
    // values.
    const std::uint64_t count = channel->SizeGet();
    return ChannelAppendSized(channel, &count);
}

void FileImp::Flush() {
    WriteAccessCheck();
    base.Flush();
}

std::int16_t FileImp::UnusedPercentGet() {
    const rgo::Vector<ChannelImp*> sorted = LiveSorted();
    std::uint64_t used = 0;
    std::uint64_t last = 0;
    for (const ChannelImp* channel : Items(sorted)) {
        const ChannelInfo& info = channel->info;
        const std::uint64_t length = info.count * SizeOfTypeOrZero(info.dataType);
        // Empty channels may have any offset, and block layouts are spread out, so neither takes
        // part in the overlap test or in the sum.
        if (length == 0 || info.blockSize != 0) continue;
        if (info.byteOffset < last) {
            throw Exception(code::kSizeRule, u"Some Channels have overlapping data", "File", 238);
        }
        last = info.byteOffset + length;
        used += length;
    }
    const std::uint64_t size = base.SizeGet();
    // A file with bytes but no counted values is wholly unused; an empty file has nothing to gain.
    // This also keeps a size of 0 from reaching the division.
    if (used == 0) return size == 0 ? 0 : 100;
    // Records may name more bytes than the file has; this avoids a negative percentage.
    if (used > size) return 0;
    const double p = 100.0 - (static_cast<double>(used) / static_cast<double>(size)) * 100.0;
    const auto percent = static_cast<std::int16_t>(p);
    // The cast cuts off decimals, so the ends are put right: 999 of 1000 bytes used gives 1, not
    // 0, and a Compact threshold of 0 still acts on it. The value 100 is kept for files without
    // counted values.
    if (percent == 0 && used != size) return 1;
    if (percent == 100) return 99;
    return percent;
}

bool FileImp::DataTypeSupported(const std::int32_t* dataType) {
    return DataTypeStorable(*dataType);
}

// Not a plain getter: with `dynamic` set, each call moves the multiplier on by 0.05 and restarts
// it at 0.8 once it has passed 1.5. A factor of 2.0 gives 1.6 at multiplier 0.8 and 1.7 on the
// next call. The result never falls below 1.0.
double FileImp::GrowthFactorGet() {
    double f = growthFactor;
    if (dynamic != 0) {
        if (dynamicMultiplier > 1.5) dynamicMultiplier = 0.8;
        f = f * dynamicMultiplier;
        dynamicMultiplier = dynamicMultiplier + 0.05;
    }
    return f > 1.0 ? f : 1.0;
}

void FileImp::GrowthSet(const double* factor, const std::uint8_t* dynamicFlag) {
    // Written so that a NaN, which fails the comparison, also becomes 1.0.
    growthFactor = *factor >= 1.0 ? *factor : 1.0;
    dynamic = *dynamicFlag;
}

// Returns the number of values to make room for, and the factor applies to the present count, not
// the requested one. With 1000 values and factor 1.5, a request for 1200 gives 1500 and one for
// 2000 gives 2000. Only the grown figure is capped at the position limit, so the caller still has
// to check the range.
std::uint64_t FileImp::WantGet(const ChannelImp& channel, std::uint64_t count) {
    const double f = GrowthFactorGet();
    const std::uint32_t s = SizeOfType(channel.info.dataType);
    // The inner minimum keeps the unsigned subtraction from wrapping when the offset lies past the
    // limit.
    const std::uint64_t room =
        (kPositionLimit - std::min(kPositionLimit, channel.info.byteOffset)) / s;
    const double product = f * static_cast<double>(channel.info.count);
    // Compared in double, so that the conversion never overflows.
    std::uint64_t want =
        product >= static_cast<double>(room) ? room : static_cast<std::uint64_t>(product);
    return std::max(want, count);
}

void FileImp::StatisticsReset() {
    placedInFree = grownInto = foundByScan = grownAtEnd = movedToEnd = 0;
}

void FileImp::StatisticsGet(FileStatistics* statistics) {
    // Ranges still waiting in heldBack are not part of these figures.
    statistics->freeRangeCount = unused->Count();
    unused->StatisticsGet(&statistics->averageFreeRange, &statistics->largestFreeRange,
                          &statistics->smallestFreeRange);
    statistics->placedInFreeRanges = placedInFree;
    statistics->grownIntoFreeRanges = grownInto;
    statistics->grownAtEnd = grownAtEnd;
    statistics->movedToEnd = movedToEnd;
    statistics->foundByScans = foundByScan;
}

void FileImp::UnusedBlocksScan() {
    WriteAccessCheck();
    const rgo::Vector<ChannelImp*> sorted = LiveSorted();
    // Gaps are collected apart from the free list, so an overlap or a block layout found on the
    // way throws with the old list still intact.
    rgo::Vector<UnusedBlock> gaps;
    std::uint64_t pos = 0;
    for (const ChannelImp* channel : Items(sorted)) {
        const ChannelInfo& info = channel->info;
        if (info.blockSize != 0) {
            throw Exception(code::kInconsistent, u"This method is not implemented for block mode!",
                            "File", 308);
        }
        const std::uint64_t length = info.count * SizeOfTypeOrZero(info.dataType);
        if (length == 0) continue;
        if (info.byteOffset < pos) {
            throw Exception(code::kPositionOrOverlap, u"Blocks are overlapping!", "File", 313);
        }
        // A record without a fixed size is opened unchecked: a wrapped end would list the
        // bytes of the channels before it as free.
        std::uint64_t end = 0;
        if (!RangeEnd(info.byteOffset, info.count, SizeOfTypeOrZero(info.dataType), end)) {
            PositionLimitRaise("File", 319);
        }
        if (pos < info.byteOffset) gaps.PushBack(UnusedBlock{pos, info.byteOffset - pos});
        pos = end;
    }
    // The stretch between the last channel and the end of the file is a gap too.
    if (pos < base.SizeGet()) gaps.PushBack(UnusedBlock{pos, base.SizeGet() - pos});
    // Held-back ranges are not free yet: they are cut out of the gaps.
    rgo::Vector<UnusedBlock> held(heldBack);
    // The cutting below only moves forward through a gap, so it needs the held ranges in offset
    // order.
    std::sort(held.Begin(), held.End(),
              [](const UnusedBlock& a, const UnusedBlock& b) { return a.offset < b.offset; });
    unused->Clear();
    for (const ChannelImp* channel : Items(sorted)) {
        // Gaps were measured from the count, so spare room behind a channel is now listed as free.
        // The channel has to give it up, or it could grow into bytes handed to another.
        const_cast<ChannelImp*>(channel)->info.reserved = channel->info.count;
    }
    for (const UnusedBlock& gap : Items(gaps)) {
        std::uint64_t from = gap.offset;
        const std::uint64_t to = gap.offset + gap.size;
        // Lists what the held ranges leave of the gap: a gap from 100 to 200 with 120 to 150 held
        // gives free ranges 100 to 120 and 150 to 200.
        for (const UnusedBlock& h : Items(held)) {
            const std::uint64_t hEnd = h.offset + h.size;
            if (hEnd <= from || h.offset >= to) continue;
            if (h.offset > from) {
                const std::uint64_t size = h.offset - from;
                unused->BlockAdd(&from, &size);
                ++foundByScan;
            }
            from = std::max(from, hEnd);
        }
        if (from < to) {
            const std::uint64_t size = to - from;
            unused->BlockAdd(&from, &size);
            ++foundByScan;
        }
    }
}

void FileImp::FreedRangesCommit() noexcept {
    // `keep` trails the loop, so ranges the free list could not take are packed at the front in
    // their old order and the erase below drops the rest.
    UnusedBlock* keep = heldBack.Begin();
    for (UnusedBlock* range = heldBack.Begin(); range != heldBack.End(); ++range) {
        try {
            unused->BlockAdd(&range->offset, &range->size);
            continue;
        } catch (...) {
            // Stays held back until the next call.
        }
        *keep++ = *range;
    }
    heldBack.Erase(keep, heldBack.End());
}

void FileImp::HeldRoomMake() {
    RoomForOne(heldBack);
}

// HeldRoomMake must have run since the last add: this method is noexcept, so a push that failed to
// allocate would end the program.
void FileImp::HeldAdd(std::uint64_t offset, std::uint64_t size) noexcept {
    if (size == 0) return;
    heldBack.PushBack(UnusedBlock{offset, size});  // room was made before
}

// Does not throw, because DataAppend calls it while handling a failed write and has to pass on
// that first error.
void FileImp::FreeReturn(std::uint64_t offset, std::uint64_t size) noexcept {
    try {
        unused->BlockAdd(&offset, &size);
    } catch (...) {
        // Unlisted until the next scan; never listed while a channel uses it.
    }
}

void FileImp::DataWrite(std::uint64_t position, std::uint64_t length, const void* bytes,
                        std::uint32_t swapSize) {
    WriteAccessCheck();
    base.WriteAt(position, length, bytes, swapSize);
}

std::uint64_t FileImp::DataAppend(std::uint64_t length, const void* bytes, std::uint32_t swapSize) {
    WriteAccessCheck();
    UnusedBlock range;
    // The range lies inside the space already in use, so this path does not raise the floor as the
    // one at the end does.
    if (unused->BlockTake(&length, &range)) {
        ++placedInFree;
        try {
            base.WriteAt(range.offset, length, bytes, swapSize);
        } catch (...) {
            // The write failed before a channel could use the range, so it goes straight back to
            // the free list and not through heldBack.
            FreeReturn(range.offset, length);
            throw;
        }
        return range.offset;
    }
    const std::uint64_t at = AppendPoint();
    std::uint64_t end = 0;
    if (!AddChecked(at, length, end) || end > kPositionLimit) PositionLimitRaise("File", 398);
    base.WriteAt(at, length, bytes, swapSize);
    // Raised only after the write, so a failed append does not move the append point through the
    // floor.
    FloorRaise(end);
    return at;
}

void FileImp::DataFill(std::uint64_t position, std::uint64_t length, std::uint8_t value) {
    WriteAccessCheck();
    base.Fill(position, length, value);
}

// `count` must not exceed the present count, or the subtraction wraps. Going from 100 to 40 values
// of 8 bytes at offset 1000 holds back 480 bytes from 1320.
void FileImp::ChannelShrink(ChannelImp& channel, std::uint64_t count) {
    WriteAccessCheck();
    ChannelInfo& info = channel.info;
    const std::uint32_t s = SizeOfType(info.dataType);
    HeldRoomMake();
    HeldAdd(info.byteOffset + count * s, (info.count - count) * s);
    info.count = info.reserved = count;
}

void FileImp::ChannelRemove(ChannelImp& channel) {
    WriteAccessCheck();
    ChannelInfo& info = channel.info;
    const std::uint32_t s = SizeOfTypeOrZero(info.dataType);
    // Everything that can fail comes first: a failed delete leaves the channel live and whole.
    rgo::String noName;
    RoomForOne(retired);
    HeldRoomMake();
    // Covers the reserved room and not just the values, and must come before the record is zeroed
    // below.
    HeldAdd(info.byteOffset, info.reserved * s);
    LiveTake(channel);
    info.count = info.reserved = info.byteOffset = info.blockSize = 0;
    info.valuesPerScan = 1;
    // Swapped with an empty string, since an assignment might have to allocate at a point where
    // nothing may fail.
    info.fileName.Swap(noName);
    info.fixedSize = 1;
    // The reference moves here from `live`, so a pointer handed out by ChannelOpen, which carries
    // no reference of its own, stays valid until the file is destroyed.
    retired.PushBack(&channel);
}

void FileImp::ChannelDataCopy(std::uint64_t position, IChannel* channel) {
    const ChannelInfo& info = *channel->InfoGet();
    if (info.BlockModeIs()) {
        throw Exception(code::kNotImplemented, u"Writing on block mode is not implemented!", "File",
                        442);
    }
    auto* own = dynamic_cast<ChannelImp*>(channel);
    // The copy runs within one byte file, so a channel of another file, or of another class,
    // cannot be its source.
    if (own == nullptr || own->owner != this) {
        throw Exception(code::kNotImplemented, u"Not implemented!", "File", 446);
    }
    const std::uint32_t s = SizeOfType(info.dataType);
    // The whole reserved room is copied; ChannelAppendSized starts its fill right behind it.
    const std::uint64_t length = info.reserved * s;
    std::uint64_t end = 0;
    if (!AddChecked(position, length, end) || end > kPositionLimit) PositionLimitRaise("File", 451);
    // Ends are exclusive, so ranges that only touch are allowed: 100 to 200 may be copied to 200.
    if (length != 0 && position < info.byteOffset + length && info.byteOffset < end) {
        throw Exception(code::kPositionOrOverlap, u"Channels are overlapping!", "File", 453);
    }
    base.Copy(info.byteOffset, position, length);
}

// Slides the channels to the front in file order. Ranges 0 to 100, 250 to 350 and 400 to 440 end
// up at 0, 100 and 200, and the size becomes 240.
void FileImp::ChannelRelocate() {
    WriteAccessCheck();
    rgo::Vector<ChannelImp*> sorted = LiveSorted();
    // Both lists hold offsets of the layout that the moves below change.
    unused->Clear();
    heldBack.Clear();
    std::uint64_t out = 0;
    for (ChannelImp* channel : Items(sorted)) {
        ChannelInfo& info = channel->info;
        if (info.blockSize != 0) {
            throw Exception(code::kInconsistent, u"This method is not implemented for block mode!",
                            "File", 466);
        }
        const std::uint32_t s = SizeOfTypeOrZero(info.dataType);
        const std::uint64_t length = info.count * s;
        info.reserved = info.count;
        if (info.byteOffset != out && length != 0) {
            // Copy takes no overlapping ranges, so a channel can move only if the gap before it is
            // at least as long as its values: 100 bytes behind a gap of 50 throw.
            if (out + length > info.byteOffset) {
                throw Exception(code::kPositionOrOverlap, u"Channels are overlapping!", "File",
                                476);
            }
            base.Copy(info.byteOffset, out, length);
            // Changed only after the copy succeeded, so the record points at the old bytes until
            // the new ones are written.
            info.byteOffset = out;
        }
        out += length;
    }
    // The file keeps its length; what lies past the last channel is no longer used.
    base.SizeSet(out);
    // The floor has to come down together with the cached size, as both still describe the longer
    // layout.
    floor = out;
}

}  // namespace oq::util::file::bin
