// Compaction: the live channels packed back to back from byte 0, in their old order, through a
// "~" file beside the member file that replaces it only once it is complete. Compact replaces
// in one move; the header save splits the replace into take over, then drop or undo.
#include <algorithm>
#include <new>

#include "bulk/data_type.h"
#include "bulk/member_file.h"
#include "bulk/transfer.h"
#include "bulk/vector_items.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_replace.h"
#include "foundation/path.h"
#include "platform/fs.h"

namespace oq::util::file::bin {
namespace {

// drive + directory + "~" + name + extension.
std::u16string TildeName(const rgo::String& path) {
    rgo::String drive;
    rgo::String directory;
    rgo::String name;
    rgo::String extension;
    rgo::osdep::PathSplit(path, drive, directory, name, extension);
    std::u16string tilde(drive.Begin(), drive.End());
    tilde.append(directory.Begin(), directory.End());
    tilde += u'~';
    tilde.append(name.Begin(), name.End());
    tilde.append(extension.Begin(), extension.End());
    return tilde;
}

[[noreturn]] void RenameRaise(std::uint32_t line) {
    throw Exception(code::kOpenFailed, u"unable to rename temp file!", "File", line);
}

}  // namespace

bool FileImp::PackedCopyWrite(std::int16_t threshold, Plan& plan) {
    WriteAccessCheck();
    if (!(threshold < UnusedPercentGet())) return false;
    for (IChannel* channel : Items(live)) static_cast<ChannelImp*>(channel)->WriteAccessCheck();
    plan.channels = LiveSorted();
    plan.newOffsets.Reserve(plan.channels.Size());
    std::uint64_t out = 0;
    std::uint64_t largest = 0;
    std::uint64_t last = 0;
    for (const ChannelImp* channel : Items(plan.channels)) {
        const ChannelInfo& info = channel->info;
        const std::uint64_t length = info.count * SizeOfTypeOrZero(info.dataType);
        if (length != 0 && info.byteOffset < last) {
            throw Exception(code::kSizeRule, u"Some Channels have overlapping data", "File", 50);
        }
        if (length != 0) last = info.byteOffset + length;
        plan.newOffsets.PushBack(out);
        out += length;
        largest = std::max(largest, length);
    }
    plan.packedSize = out;
    ScratchBuffer buffer(static_cast<std::size_t>(std::min(largest, IO().BlockSizeGet())));
    plan.tempName = TildeName(name);
    try {
        FileTemp temp(plan.tempName);
        const std::uint64_t chunk = std::min(largest, IO().BlockSizeGet());
        for (const ChannelImp* channel : Items(plan.channels)) {
            const ChannelInfo& info = channel->info;
            const std::uint64_t length = info.count * SizeOfTypeOrZero(info.dataType);
            for (std::uint64_t done = 0; done < length;) {
                const std::uint64_t part = std::min(chunk, length - done);
                IO().ReadAt(info.byteOffset + done, part, buffer.Get());
                temp.Write(part, buffer.Get());
                done += part;
            }
        }
        temp.Flush();
        temp.PermissionsCopy(std::u16string(name.Begin(), name.End()));
        temp.Close();
    } catch (...) {
        platform::FileDelete(plan.tempName.c_str());
        throw;
    }
    return true;
}

void FileImp::PackedLayoutApply(const Plan& plan) noexcept {
    for (std::uint32_t i = 0; i < plan.channels.Size(); ++i) {
        ChannelInfo& info = (*plan.channels.At(i))->info;
        info.byteOffset = *plan.newOffsets.At(i);
        info.reserved = info.count;
    }
    unused->Clear();
    heldBack.Clear();
    base.SizeSet(plan.packedSize);
    floor = plan.packedSize;
}

void FileImp::Compact(std::int16_t threshold) {
    Plan plan;
    if (!PackedCopyWrite(threshold, plan)) return;
    const std::u16string member(name.Begin(), name.End());
    try {
        base.Close();
    } catch (...) {
        platform::FileDelete(plan.tempName.c_str());
        try {
            base.OpenAgain();
        } catch (...) {
            // Opens again at its next use; the first error is the one reported.
        }
        throw;
    }
    if (!platform::FileMove(plan.tempName.c_str(), member.c_str())) {
        platform::FileDelete(plan.tempName.c_str());
        try {
            base.OpenAgain();
        } catch (...) {
        }
        RenameRaise(133);
    }
    rgo::osdep::FolderOfSync(member.c_str());
    PackedLayoutApply(plan);
    try {
        base.Reopen();
    } catch (...) {
        // The file is complete; the byte file opens again at its next use.
    }
}

void FileImp::CompactPrepare(std::int16_t threshold) {
    if (split.stage != 0) return;
    Split prepared;
    if (!PackedCopyWrite(threshold, prepared.plan)) return;
    try {
        const std::uint32_t n = prepared.plan.channels.Size();
        prepared.oldOffsets.Reserve(n);
        prepared.oldReserved.Reserve(n);
        for (const ChannelImp* channel : Items(prepared.plan.channels)) {
            prepared.oldOffsets.PushBack(channel->info.byteOffset);
            prepared.oldReserved.PushBack(channel->info.reserved);
        }
        prepared.spare = UnusedBlockManager::Create();
        prepared.asideName = rgo::osdep::TemporaryNameFor(name.CStr());
    } catch (...) {
        platform::FileDelete(prepared.plan.tempName.c_str());
        UnusedBlockManager::Destroy(prepared.spare);
        throw;
    }
    prepared.oldSize = base.SizeGet();
    prepared.oldFloor = floor;
    prepared.stage = 1;
    // Moved in without allocating.
    split.plan.channels.Swap(prepared.plan.channels);
    split.plan.newOffsets.Swap(prepared.plan.newOffsets);
    split.plan.packedSize = prepared.plan.packedSize;
    split.plan.tempName.swap(prepared.plan.tempName);
    split.asideName.swap(prepared.asideName);
    split.oldOffsets.Swap(prepared.oldOffsets);
    split.oldReserved.Swap(prepared.oldReserved);
    std::swap(split.spare, prepared.spare);
    UnusedBlockManager::Destroy(prepared.spare);  // the round before's spare, empty
    split.oldSize = prepared.oldSize;
    split.oldFloor = prepared.oldFloor;
    split.stage = 1;
}

bool FileImp::CompactMovesGet(std::u16string& member, std::u16string& packed,
                              std::u16string& aside) const {
    if (split.stage != 1) return false;
    member.assign(name.Begin(), name.End());
    packed = split.plan.tempName;
    aside = split.asideName;
    return true;
}

void FileImp::CompactTakeOver() {
    if (split.stage != 1) return;
    const std::u16string member(name.Begin(), name.End());
    try {
        base.Close();
    } catch (...) {
        try {
            base.OpenAgain();
        } catch (...) {
        }
        throw;
    }
    if (!platform::FileMove(member.c_str(), split.asideName.c_str())) {
        try {
            base.OpenAgain();
        } catch (...) {
        }
        RenameRaise(196);
    }
    if (!platform::FileMove(split.plan.tempName.c_str(), member.c_str())) {
        // Should the move back fail too, the file stays aside until the undo moves it back.
        if (!platform::FileMove(split.asideName.c_str(), member.c_str())) split.stage = 3;
        try {
            base.OpenAgain();
        } catch (...) {
        }
        RenameRaise(204);
    }
    rgo::osdep::FolderOfSync(member.c_str());
    split.stage = 2;
    // The old layout's lists go to the spare places, for an undo.
    std::swap(unused, split.spare);
    heldBack.Swap(split.spareHeld);
    PackedLayoutApply(split.plan);
    try {
        base.Reopen();
    } catch (...) {
        // The file is complete; the byte file opens again at its next use.
    }
}

void FileImp::CompactDrop() noexcept {
    // A member moved aside and not taken over keeps its files for the undo.
    if (split.stage == 3) return;
    if (split.stage == 1) platform::FileDelete(split.plan.tempName.c_str());
    // A failed delete leaves the old file under its temporary name.
    if (split.stage == 2) platform::FileDelete(split.asideName.c_str());
    split.stage = 0;
    split.plan.channels.Clear();
    split.spareHeld.Clear();
    if (split.spare != nullptr) split.spare->Clear();
    // What crashed saves and copies left beside the member goes too; a live writer's stays.
    rgo::osdep::StaleTemporariesRemove(name.CStr());
}

void FileImp::CompactUndo() {
    if (split.stage == 3) {
        if (!platform::FileMove(split.asideName.c_str(), name.CStr())) RenameRaise(231);
        split.stage = 1;
        try {
            base.OpenAgain();
        } catch (...) {
            // Opens again at its next use.
        }
    }
    if (split.stage == 1) {
        CompactDrop();
        return;
    }
    if (split.stage != 2) return;
    const std::u16string member(name.Begin(), name.End());
    try {
        base.Close();
    } catch (const Exception&) {
        // The handle is closed all the same.
    }
    if (!platform::FileMove(split.asideName.c_str(), member.c_str())) {
        // The packed file stays under the member's name, and the records name its layout.
        try {
            base.OpenAgain();
        } catch (...) {
        }
        RenameRaise(248);
    }
    rgo::osdep::FolderOfSync(member.c_str());
    for (std::uint32_t i = 0; i < split.plan.channels.Size(); ++i) {
        ChannelInfo& info = (*split.plan.channels.At(i))->info;
        info.byteOffset = *split.oldOffsets.At(i);
        info.reserved = *split.oldReserved.At(i);
    }
    std::swap(unused, split.spare);
    heldBack.Swap(split.spareHeld);
    base.SizeSet(split.oldSize);
    floor = split.oldFloor;
    split.stage = 0;
    split.plan.channels.Clear();
    split.spareHeld.Clear();
    split.spare->Clear();
    try {
        base.OpenAgain();
    } catch (...) {
        // Opens again at its next use.
    }
}

}  // namespace oq::util::file::bin
