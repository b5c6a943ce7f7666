// A channel: a run of raw values of one type inside a member file, and its object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bulk/channel_info.h"

namespace oq::util::file::bin {

class IFile;
class FileImp;

// Reference counted; the operations' order is the slot order of the interface. Counts of values.
class IChannel {
  public:
    IChannel(const IChannel&) = delete;
    IChannel& operator=(const IChannel&) = delete;

    virtual void SizeSet(const std::uint64_t* count) = 0;
    virtual std::uint64_t SizeGet() = 0;
    virtual bool DeletedGet() = 0;
    virtual void Delete() = 0;
    // Reads up to `count` values from `start`; the number read (clamped to the values present)
    // goes to *read.
    virtual void ValuesRead(std::uint32_t dataType, const std::uint64_t* start,
                            const std::uint64_t* count, std::uint64_t* read, void* values) = 0;
    virtual void ValuesWrite(std::uint32_t dataType, const std::uint64_t* start,
                             const std::uint64_t* count, const void* values) = 0;
    // The owning file, borrowed (no reference); null once the file is gone.
    virtual IFile* FileGet() = 0;
    // The live record.
    virtual const ChannelInfo* InfoGet() = 0;
    virtual void ValuesFill(std::uint8_t value) = 0;
    virtual void Swap(IChannel* other) = 0;
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;

  protected:
    IChannel() = default;
    ~IChannel() = default;
};

// Made only by FileImp, which keeps the first reference in one of its channel lists.
class ChannelImp final : public IChannel {
  public:
    // A channel that exists in the file: reserved := count, byte order 0 becomes the file's
    // default; for a count other than 0 the type must have a size (-6) and a block layout whose
    // blockSize is the value size becomes contiguous.
    ChannelImp(const ChannelInfo& record, FileImp* owner, std::uint32_t defaultByteOrder);
    // A new empty channel of the owner's file (-6 for a type without a size).
    ChannelImp(FileImp* owner, std::uint32_t dataType, std::uint32_t byteOrder,
               std::uint32_t defaultByteOrder, const rgo::String& fileName);

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

    void SizeSet(const std::uint64_t* count) override;
    std::uint64_t SizeGet() override;
    bool DeletedGet() override { return deleted != 0; }
    void Delete() override;
    void ValuesRead(std::uint32_t dataType, const std::uint64_t* start, const std::uint64_t* count,
                    std::uint64_t* read, void* values) override;
    void ValuesWrite(std::uint32_t dataType, const std::uint64_t* start, const std::uint64_t* count,
                     const void* values) override;
    IFile* FileGet() override;
    const ChannelInfo* InfoGet() override { return &info; }
    void ValuesFill(std::uint8_t value) override;
    void Swap(IChannel* other) override;
    std::uint32_t Release() override;
    std::uint32_t AddRef() override { return ++refCount; }

    // -12 with the first of: no fixed size, block mode, a read-only owner.
    void WriteAccessCheck() const;

  private:
    friend class FileImp;
    friend struct FileImpTesting;
    ~ChannelImp() = default;

    // -3 "Has been deleted before" for a deleted or detached channel.
    void LiveCheck(std::uint32_t line) const;

    ChannelInfo info;
    FileImp* owner;
    std::uint8_t deleted = 0;
    std::uint32_t refCount = 1;
    // The owner's bookkeeping: the index in its live list and the order of making.
    std::uint32_t livePosition = 0;
    std::uint64_t creation = 0;
};

}  // namespace oq::util::file::bin
