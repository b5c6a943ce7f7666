// What a value source (DataCache::IValueSourceVq) fills in belongs to the receiver, the
// references (tag 9) in it included: one each, released when the holder goes, on every path.
#pragma once

#include "foundation/vector.h"
#include "host/named_value.h"
#include "host/value_record.h"

namespace QRV {

// One record for IValueSourceVq::ValueNext.
class SourcedRecord {
  public:
    SourcedRecord() = default;
    SourcedRecord(const SourcedRecord&) = delete;
    SourcedRecord& operator=(const SourcedRecord&) = delete;
    ~SourcedRecord() { record.ValuesGet().ReferencesRelease(); }

    DataCache::ValueRecordVq record;
};

// The instance attributes for IValueSourceVq::NewInstanceAttributesGet or InstanceAttributesGet.
class SourcedAttributes {
  public:
    SourcedAttributes() = default;
    SourcedAttributes(const SourcedAttributes&) = delete;
    SourcedAttributes& operator=(const SourcedAttributes&) = delete;
    ~SourcedAttributes() {
        for (DataCache::NamedValueVq* at = list.Begin(); at != list.End(); ++at) {
            at->ValueGet().ReferencesRelease();
        }
    }

    oq::rgo::Vector<DataCache::NamedValueVq> list;
};

}  // namespace QRV
