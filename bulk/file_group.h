// The bulk store of one header: the member files that hold its channels, named after the header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bulk/file_interface.h"
#include "bulk/member_file.h"
#include "foundation/path.h"
#include "foundation/vector.h"

namespace oq::util::file::bin {

// Member files are opened on demand and stay open until the group is released. Their map ignores
// case: "meas.b04" and "MEAS.b04" are one member file, the first one opened.
class FileGroupImp final : public IFileGroup {
  public:
    // A group for the header `path`; -1 "Unsufficient memory" when it cannot be allocated.
    static FileGroupImp* Create(const rgo::String& path, std::uint32_t defaultByteOrder,
                                const std::uint8_t* readOnly);

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    IChannel* ChannelOpen(const ChannelInfo& record) override;
    IChannel* ChannelCreate(std::uint32_t dataType, const std::uint64_t* count, const void* values,
                            std::uint32_t byteOrder) override;
    IChannel* ChannelNew(std::uint32_t dataType, std::uint32_t byteOrder) override;
    IChannel* ChannelAppendSized(IChannel* channel, const std::uint64_t* count) override;
    IChannel* ChannelAppend(IChannel* channel) override;
    void Compact(std::int16_t threshold) override;
    const rgo::String& FileNameGet() override { return groupPath; }
    void Flush() override;
    std::int16_t UnusedPercentGet() override;
    bool DataTypeSupported(const std::int32_t* dataType) override;
    bool ReadOnlyGet() override { return readOnly != 0; }
    std::uint64_t SizeGet() override;
    std::uint32_t Release() override;
    std::uint32_t AddRef() override { return ++refCount; }
    double GrowthFactorGet() override { return growthFactor; }
    void GrowthSet(const double* factor, const std::uint8_t* dynamic) override;
    void StatisticsReset() override;
    void StatisticsGet(FileStatistics* statistics) override;
    void UnusedBlocksScan() override;
    void FileNameTemplateSet(const rgo::String& nameTemplate) override;
    void FileNameForTypeSet(std::uint32_t dataType, const rgo::String& name) override;

    // The header save's steps over every member file, in map order (CompactUndo in reverse).
    // A failing step throws and leaves each member where it was or one step on; CompactUndo
    // then brings every member back (it goes on past a failing member and throws the first
    // error at the end).
    void CompactPrepare(std::int16_t threshold);
    void CompactTakeOver();
    void CompactDrop() noexcept;
    void CompactUndo();
    void FreedRangesCommit() noexcept;

    // -12 "Tried to write to write protected file!" for a read-only group.
    void WriteAccessCheck() const;

    // The member files in map order.
    std::uint32_t MemberCount() const noexcept { return members.Size(); }
    FileImp* MemberAt(std::uint32_t index) const noexcept { return *members.At(index); }

  private:
    friend struct FileGroupImpTesting;
    FileGroupImp(const rgo::String& path, std::uint32_t defaultByteOrder, bool readOnly,
                 rgo::osdep::PathStyle style);
    ~FileGroupImp();

    const rgo::String& FileNameForType(std::uint32_t dataType) const;
    rgo::String FileNameBuild(std::uint32_t dataType) const;
    rgo::String UniqueNameMake(std::uint32_t n, const rgo::String& name) const;
    FileImp* FileForTypeGet(std::uint32_t dataType);
    // The member file of a path, opened (mode 1) or made (mode 0) when it is not in the map.
    FileImp* MemberGet(const rgo::String& path, std::uint8_t mode);
    // The map slot where `path` is or would go.
    FileImp** MemberSlot(const rgo::String& path) const;

    static constexpr std::uint32_t kTypeSlots = 18;

    rgo::String baseName;
    rgo::String groupPath;
    std::uint32_t defaultByteOrder;
    rgo::Vector<FileImp*> members;  // one reference each, sorted by name ignoring case
    rgo::String typeNames[kTypeSlots];
    std::uint8_t typeNameSet[kTypeSlots] = {};
    std::uint8_t readOnly;
    rgo::String nameTemplate;
    std::uint32_t refCount = 1;
    double growthFactor = 1.0;
    std::uint8_t dynamic = 0;
    std::uint8_t uniqueNumbers = 0;
};

// Kind 0 makes a file group (the open mode is not used), kind 1 a single member file; any other
// kind gives -11 "Unknown file type".
IFile* FileCreate(std::uint32_t kind, const rgo::String& path, std::uint32_t defaultByteOrder,
                  std::uint8_t openMode, const std::uint8_t* readOnly);

}  // namespace oq::util::file::bin
