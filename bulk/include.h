// The bulk-data side of one header, as the header document and its data section use it: blocks
// of values in the bulk files, named by block id.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "host/value_array.h"
#include "host/value_buffer.h"

namespace QRV {

// The plugin's own interface between a document and its include; the host never sees it.
// Every operation reports a failure by throwing a host error.
class IInclude {
  public:
    virtual ~IInclude() = default;

    virtual std::uint64_t ValueCountGet(const oq::rgo::String& id) = 0;
    virtual void BlockDelete(const oq::rgo::String& id) = 0;
    // The host tag is not read: the block's own type gives the buffer's tag.
    virtual void ValuesRead(const oq::rgo::String& id, std::int32_t hostType,
                            const std::uint64_t* start, const std::int32_t* count,
                            DataCache::ValueBufferVq* destination) = 0;
    virtual void ValuesWrite(const oq::rgo::String& id, const std::int32_t* start,
                             const DataCache::ValueArrayVq* values) = 0;
    virtual void ValueCountSet(const oq::rgo::String& id, const std::int32_t* count) = 0;
    // Each stores the new block's id in `id` and returns it.
    virtual oq::rgo::String BlockCreate(oq::rgo::String& id, const std::int32_t* hostType,
                                        const std::int32_t* count) = 0;
    virtual oq::rgo::String BlockCreateWithValues(oq::rgo::String& id,
                                                  const DataCache::ValueArrayVq* values) = 0;
    // The save of the bulk files: the document runs Commit, writes the header, then CommitDone,
    // or CommitUndo when the header could not be replaced.
    virtual void Commit(std::int16_t threshold) = 0;
    virtual bool DataTypeSupported(const std::int32_t* hostType) = 0;
    virtual bool HasBinaryData() = 0;
    virtual void CommitDone() = 0;
    virtual void CommitUndo() = 0;
};

}  // namespace QRV
