// The bulk-data side of a header as the data section sees it: values kept in blocks of bulk
// files, named by block id. The include layer implements it.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "host/value_array.h"
#include "host/value_buffer.h"

namespace QRV {

class IInclude {
  public:
    virtual ~IInclude() = default;

    // The block's number of values; bare 37 for an unknown id.
    virtual std::uint64_t ValueCountGet(const oq::rgo::String& id) = 0;
    // Removes the block and frees its bytes; 83 when read-only, bare 37 for an unknown id.
    virtual void BlockDelete(const oq::rgo::String& id) = 0;
    // Reads count values from the 0-based start; the block's own type decides the buffer's tag
    // (the host tag given is not read).
    virtual void ValuesRead(const oq::rgo::String& id, std::uint32_t hostType,
                            const std::uint64_t* start, const std::int32_t* count,
                            DataCache::ValueBufferVq* destination) = 0;
    // Writes the values from the 0-based start; writing past the end grows the block.
    virtual void ValuesWrite(const oq::rgo::String& id, const std::int32_t* start,
                             const DataCache::ValueArrayVq* values) = 0;
    virtual void ValueCountSet(const oq::rgo::String& id, const std::int32_t* count) = 0;
    // A new block of count values of the tag; its id goes to `id` and is returned.
    virtual oq::rgo::String& BlockCreate(oq::rgo::String& id, const std::int32_t* hostType,
                                         const std::int32_t* count) = 0;
    // A new block holding the values; its id goes to `id` and is returned.
    virtual oq::rgo::String& BlockCreateWithValues(oq::rgo::String& id,
                                                   const DataCache::ValueArrayVq* values) = 0;
    virtual void Commit(std::int16_t fragmentation) = 0;
    // Whether blocks can hold values of the host tag; bare 20 for a tag outside 0..14.
    virtual bool DataTypeSupported(const std::int32_t* hostType) = 0;
    virtual bool HasBinaryData() = 0;
    virtual void CommitDone() = 0;
    virtual void CommitUndo() = 0;
};

}  // namespace QRV
