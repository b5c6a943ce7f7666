// A recording test double of the include layer: blocks as typed arrays under ids "inc0",
// "inc1", ...; every call is logged in order; switches make it read-only (83 on every changing
// operation), set the DataTypeSupported answer and make BlockDelete throw a code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bulk/include.h"
#include "host/value_array.h"

namespace document_testing {

class FakeInclude final : public QRV::IInclude {
  public:
    std::uint64_t ValueCountGet(const oq::rgo::String& id) override;
    void BlockDelete(const oq::rgo::String& id) override;
    void ValuesRead(const oq::rgo::String& id, std::int32_t hostType, const std::uint64_t* start,
                    const std::int32_t* count, DataCache::ValueBufferVq* destination) override;
    void ValuesWrite(const oq::rgo::String& id, const std::int32_t* start,
                     const DataCache::ValueArrayVq* values) override;
    void ValueCountSet(const oq::rgo::String& id, const std::int32_t* count) override;
    oq::rgo::String BlockCreate(oq::rgo::String& id, const std::int32_t* hostType,
                                const std::int32_t* count) override;
    oq::rgo::String BlockCreateWithValues(oq::rgo::String& id,
                                          const DataCache::ValueArrayVq* values) override;
    void Commit(std::int16_t fragmentation) override;
    bool DataTypeSupported(const std::int32_t* hostType) override;
    bool HasBinaryData() override { return !blocks.empty(); }
    void CommitDone() override {}
    void CommitUndo() override {}

    // The block's values; fails the test for an unknown id.
    const DataCache::ValueArrayVq& Block(const std::string& id) const;

    std::map<std::string, DataCache::ValueArrayVq> blocks;
    std::vector<std::string> calls;
    bool readOnly = false;
    // 0: the include layer's answer (tags 1..7 and 11..14); 1: false; 2: true.
    int supported = 0;
    // BlockDelete throws this code (for the one id when deleteThrowsId is set).
    std::uint32_t deleteThrows = 0;
    std::string deleteThrowsId;
    std::uint32_t next = 0;

  private:
    DataCache::ValueArrayVq& Find(const oq::rgo::String& id);
    void Changing(const char* call, const oq::rgo::String& id);
};

std::string Narrow(const oq::rgo::String& text);

}  // namespace document_testing
