// A member file: a plain byte file holding the values of any number of channels, which it
// places, grows, frees and packs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bulk/channel.h"
#include "bulk/file_base.h"
#include "bulk/file_interface.h"
#include "bulk/unused_block.h"
#include "foundation/vector.h"

namespace oq::util::file::bin {

// Room a channel gives up (the tail of a shrink, the old room of a move, a deleted channel's
// room) is held back, apart from the free-range list, until FreedRangesCommit: the saved header
// may still give those bytes to a block. Ranges found by a scan are free at once.
class FileImp final : public IFile {
  public:
    // Opens (mode 1) or creates anew (mode 0) the file. Failing to allocate the object gives -1
    // "Unable to create instance of oq::util::bin::File!"; errors of the byte file pass.
    static FileImp* Create(const rgo::String& name, std::uint32_t defaultByteOrder,
                           std::uint8_t mode, bool readOnly);
    // Over an existing byte file (null: -21 "FileIO invalid!").
    static FileImp* Create(IFileIO* file, std::uint32_t defaultByteOrder, bool readOnly);

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    IChannel* ChannelOpen(const ChannelInfo& record) override;
    IChannel* ChannelCreate(std::uint32_t dataType, const std::uint64_t* count, const void* values,
                            std::uint32_t byteOrder) override;
    IChannel* ChannelNew(std::uint32_t dataType, std::uint32_t byteOrder) override;
    IChannel* ChannelAppendSized(IChannel* channel, const std::uint64_t* count) override;
    IChannel* ChannelAppend(IChannel* channel) override;
    void Compact(std::int16_t threshold) override;
    const rgo::String& FileNameGet() override { return name; }
    void Flush() override;
    std::int16_t UnusedPercentGet() override;
    bool DataTypeSupported(const std::int32_t* dataType) override;
    bool ReadOnlyGet() override { return base.ReadOnlyGet(); }
    std::uint64_t SizeGet() override { return base.SizeGet(); }
    std::uint32_t Release() override;
    std::uint32_t AddRef() override { return ++refCount; }
    double GrowthFactorGet() override;
    void GrowthSet(const double* factor, const std::uint8_t* dynamic) override;
    void StatisticsReset() override;
    void StatisticsGet(FileStatistics* statistics) override;
    void UnusedBlocksScan() override;

    // The header save's split of Compact. Prepare writes the packed copy beside the file when
    // it is due and changes nothing else; TakeOver moves the file aside and the copy to its
    // name and gives the records the packed layout; Drop deletes the aside file; Undo puts
    // back the state before Prepare. Each does nothing in a stage it does not apply to.
    void CompactPrepare(std::int16_t threshold);
    void CompactTakeOver();
    void CompactDrop() noexcept;
    void CompactUndo();
    // Once prepared (and until the take over): true with the names of the take over's moves,
    // the member to `aside` and the packed copy `packed` to the member's name.
    bool CompactMovesGet(std::u16string& member, std::u16string& packed,
                         std::u16string& aside) const;
    // Hands the held-back ranges to the free-range list; a range it cannot list stays held.
    void FreedRangesCommit() noexcept;

    // -12 "Tried to write to write protected file!" for a read-only file.
    void WriteAccessCheck() const;

    // Space operations of the channels.
    void DataWrite(std::uint64_t position, std::uint64_t length, const void* bytes,
                   std::uint32_t swapSize = 0);
    std::uint64_t DataAppend(std::uint64_t length, const void* bytes, std::uint32_t swapSize = 0);
    void DataFill(std::uint64_t position, std::uint64_t length, std::uint8_t value);
    bool ChannelGrowInPlace(ChannelImp& channel, std::uint64_t count);
    bool ChannelMoveToUnusedBlock(ChannelImp& channel, std::uint64_t count);
    bool ChannelMoveToEnd(ChannelImp& channel, std::uint64_t count);
    void ChannelShrink(ChannelImp& channel, std::uint64_t count);
    void ChannelRemove(ChannelImp& channel);
    void ChannelDataCopy(std::uint64_t position, IChannel* channel);
    // Moves every live channel down to the end of the one before it, in byteOffset order,
    // without a second file and without shortening the file.
    void ChannelRelocate();
    // The next byte at the current position of the byte file.
    std::uint8_t ByteRead() { return base.ByteRead(); }

    IFileIO& IO() const noexcept { return base.IO(); }

  private:
    friend struct FileImpTesting;
    FileImp(const rgo::String& name, std::uint32_t defaultByteOrder, std::uint8_t mode,
            bool readOnly);
    FileImp(IFileIO* file, std::uint32_t defaultByteOrder, bool readOnly);
    ~FileImp();

    // A compaction's plan: the live channels in byteOffset order, their packed offsets, the
    // packed length and the name of the packed copy (outside the task allocator, so that the
    // copy can be deleted when allocations fail).
    struct Plan {
        rgo::Vector<ChannelImp*> channels;
        rgo::Vector<std::uint64_t> newOffsets;
        std::uint64_t packedSize = 0;
        std::u16string tempName;
    };
    // The live channels in (byteOffset, end, creation) order.
    rgo::Vector<ChannelImp*> LiveSorted() const;
    // Puts a made channel in the live list (room is made first).
    void LiveAdd(ChannelImp* channel);
    void LiveTake(ChannelImp& channel) noexcept;
    // Where appended bytes go: the file's end, or above any room a channel claims past it.
    std::uint64_t AppendPoint() const noexcept {
        return base.SizeGet() > floor ? base.SizeGet() : floor;
    }
    void FloorRaise(std::uint64_t end) noexcept {
        if (end > floor) floor = end;
    }
    // want := max(floor(f * count), n), within the room the address space leaves.
    std::uint64_t WantGet(const ChannelImp& channel, std::uint64_t count);
    // Room for one more held-back range, so that the hand-over itself cannot fail.
    void HeldRoomMake();
    void HeldAdd(std::uint64_t offset, std::uint64_t size) noexcept;
    // A range taken for a move or a new channel that failed goes back to the list.
    void FreeReturn(std::uint64_t offset, std::uint64_t size) noexcept;
    // The compaction's shared steps: checks, plan and the packed copy, closed and given the
    // member's mode; the apply step.
    bool PackedCopyWrite(std::int16_t threshold, Plan& plan);
    void PackedLayoutApply(const Plan& plan) noexcept;

    std::uint64_t placedInFree = 0;  // counter 1
    std::uint64_t grownInto = 0;     // counter 2
    std::uint64_t foundByScan = 0;   // counter 3
    std::uint64_t grownAtEnd = 0;    // counter 4
    std::uint64_t movedToEnd = 0;    // counter 5
    rgo::Vector<IChannel*> live;
    rgo::Vector<IChannel*> retired;
    UnusedBlockManager* unused = nullptr;
    std::uint32_t defaultByteOrder;
    FileBase base;
    rgo::String name;
    std::uint32_t refCount = 1;
    double growthFactor = 1.0;
    double dynamicMultiplier = 0.8;
    std::uint8_t dynamic = 0;

    rgo::Vector<UnusedBlock> heldBack;
    std::uint64_t floor = 0;  // the highest end of any opened or placed channel's room
    std::uint64_t made = 0;   // channels made, for the order of equal keys

    // The split compaction's state between its steps.
    struct Split {
        std::uint8_t stage =
            0;  // 0 none, 1 prepared, 2 taken over, 3 left aside by a failed take over
        Plan plan;
        std::u16string asideName;
        rgo::Vector<std::uint64_t> oldOffsets;
        rgo::Vector<std::uint64_t> oldReserved;
        UnusedBlockManager* spare = nullptr;  // swapped with the free list at take over
        rgo::Vector<UnusedBlock> spareHeld;   // swapped with the held-back ranges
        std::uint64_t oldSize = 0;
        std::uint64_t oldFloor = 0;
    } split;
};

}  // namespace oq::util::file::bin
