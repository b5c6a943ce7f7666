// The member-file and file-group interfaces of the bulk engine, and the statistics record.
#pragma once

#include <cstdint>

#include "bulk/channel.h"
#include "bulk/channel_info.h"
#include "foundation/string_base.h"

namespace oq::util::file::bin {

// The figures of StatisticsGet, in record order.
struct FileStatistics {
    std::uint32_t freeRangeCount = 0;
    std::uint64_t smallestFreeRange = 0;
    std::uint64_t largestFreeRange = 0;
    std::uint64_t averageFreeRange = 0;
    std::uint64_t placedInFreeRanges = 0;   // counter 1
    std::uint64_t grownIntoFreeRanges = 0;  // counter 2
    std::uint64_t grownAtEnd = 0;           // counter 4
    std::uint64_t movedToEnd = 0;           // counter 5
    std::uint64_t foundByScans = 0;         // counter 3

    void Zero() noexcept { *this = FileStatistics{}; }
};

// A member file (or, through IFileGroup, a group of them). Reference counted; the operations'
// order is the slot order of the interface. SizeGet counts bytes.
class IFile {
  public:
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    // The channel of an existing record, without a further reference (the file keeps one).
    virtual IChannel* ChannelOpen(const ChannelInfo& record) = 0;
    // A new channel holding `count` values (byte order 0: the file's default, 1 little, 2 big).
    virtual IChannel* ChannelCreate(std::uint32_t dataType, const std::uint64_t* count,
                                    const void* values, std::uint32_t byteOrder) = 0;
    virtual IChannel* ChannelNew(std::uint32_t dataType, std::uint32_t byteOrder) = 0;
    virtual IChannel* ChannelAppendSized(IChannel* channel, const std::uint64_t* count) = 0;
    virtual IChannel* ChannelAppend(IChannel* channel) = 0;
    // Packs the channels when threshold < UnusedPercentGet().
    virtual void Compact(std::int16_t threshold) = 0;
    virtual const rgo::String& FileNameGet() = 0;
    virtual void Flush() = 0;
    virtual std::int16_t UnusedPercentGet() = 0;
    virtual bool DataTypeSupported(const std::int32_t* dataType) = 0;
    virtual bool ReadOnlyGet() = 0;
    virtual std::uint64_t SizeGet() = 0;
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual double GrowthFactorGet() = 0;
    virtual void GrowthSet(const double* factor, const std::uint8_t* dynamic) = 0;
    virtual void StatisticsReset() = 0;
    virtual void StatisticsGet(FileStatistics* statistics) = 0;
    virtual void UnusedBlocksScan() = 0;

  protected:
    IFile() = default;
    ~IFile() = default;
};

// The store of one header: IFile over every member file, with the naming of new member files.
class IFileGroup : public IFile {
  public:
    // The name of new member files after the base name; "|UniqueNr|" in it gives each new
    // member file a number of its own. Clears every per-type name.
    virtual void FileNameTemplateSet(const rgo::String& nameTemplate) = 0;
    // The name after the base name for one data type.
    virtual void FileNameForTypeSet(std::uint32_t dataType, const rgo::String& name) = 0;

  protected:
    IFileGroup() = default;
    ~IFileGroup() = default;
};

}  // namespace oq::util::file::bin
