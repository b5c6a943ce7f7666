/*
 * Keeps the blocks in a map from narrow id to typed array and logs calls as text in one shared
 * list. The overrides log before they look a block up or throw, so a refused call still appears in
 * the log. Operations that change blocks pass through one helper, which logs and then applies the
 * read-only switch before the map is touched. Tests set the public switches, run the code under
 * test and read the blocks and the log afterwards.
 */
#include "document/tests/fake_include.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/host_error_code.h"
#include "host/error_code_throw.h"
#include "host/value_buffer.h"
#include "host/value_tables.h"

namespace document_testing {

// Each code unit becomes one char, so the text survives only for ASCII ids such as inc0.
std::string Narrow(const oq::rgo::String& text) {
    return std::string(text.Begin(), text.End());
}

DataCache::ValueArrayVq& FakeInclude::Find(const oq::rgo::String& id) {
    const auto found = blocks.find(Narrow(id));
    if (found == blocks.end()) DataCache::ErrorCodeThrow(DataCache::cErrNoSuchBlock);
    return found->second;
}

const DataCache::ValueArrayVq& FakeInclude::Block(const std::string& id) const {
    // ADD_FAILURE lets the test run on, so a reference must still be returned; the static array
    // outlives the call.
    static const DataCache::ValueArrayVq none;
    const auto found = blocks.find(id);
    if (found == blocks.end()) {
        ADD_FAILURE() << "no block " << id;
        return none;
    }
    return found->second;
}

void FakeInclude::Changing(const char* call, const oq::rgo::String& id) {
    calls.push_back(std::string(call) + " " + Narrow(id));
    if (readOnly) DataCache::ErrorCodeThrow(DataCache::cErrWriteProtected);
}

std::uint64_t FakeInclude::ValueCountGet(const oq::rgo::String& id) {
    calls.push_back("ValueCountGet " + Narrow(id));
    return static_cast<std::uint64_t>(Find(id).CountGet());
}

void FakeInclude::BlockDelete(const oq::rgo::String& id) {
    Changing("BlockDelete", id);
    // With deleteThrowsId empty every delete throws, otherwise just that id does. The throw comes
    // before the erase, so the block stays in the map.
    if (deleteThrows != 0 && (deleteThrowsId.empty() || deleteThrowsId == Narrow(id))) {
        DataCache::ErrorCodeThrow(deleteThrows);
    }
    // Called for its throw alone: erasing an unknown key from a map does nothing and would hide
    // the wrong id.
    Find(id);
    blocks.erase(Narrow(id));
}

void FakeInclude::ValuesRead(const oq::rgo::String& id, std::int32_t, const std::uint64_t* start,
                             const std::int32_t* count, DataCache::ValueBufferVq* destination) {
    calls.push_back("ValuesRead " + Narrow(id));
    const DataCache::ValueArrayVq& block = Find(id);
    const auto size = static_cast<std::uint64_t>(block.CountGet());
    // The window is clamped to the block. With 5 values, start 3 and count 10 give first 3 and n
    // 2; start 9 gives first 5 and n 0. A negative count reads to the end.
    const std::uint64_t first = *start < size ? *start : size;
    std::uint64_t n = size - first;
    if (*count >= 0 && static_cast<std::uint64_t>(*count) < n)
        n = static_cast<std::uint64_t>(*count);
    DataCache::ValueArrayVq window;
    block.RangeCopy(static_cast<std::int32_t>(first), static_cast<std::int32_t>(n), window);
    destination->Set(block.TypeGet(), window.DataGet(), window.CountGet());
}

void FakeInclude::ValuesWrite(const oq::rgo::String& id, const std::int32_t* start,
                              const DataCache::ValueArrayVq* values) {
    Changing("ValuesWrite", id);
    DataCache::ValueArrayVq& block = Find(id);
    if (values->TypeGet() != block.TypeGet()) {
        DataCache::ErrorCodeThrow(DataCache::cErrUnsupportedType);
    }
    if (*start > block.CountGet()) {
        // Writing past the end grows the (numeric) block with zeros first.
        const std::size_t size = DataCache::QrvDataTypeByteSize(block.TypeGet());
        // For a block of 2 values and a start of 5, the new buffer holds 5 zeroed elements, the 2
        // old values are copied to its front, and the new values then go in at index 5.
        std::vector<std::uint8_t> grown(static_cast<std::size_t>(*start) * size);
        if (block.CountGet() > 0) {
            std::memcpy(grown.data(), block.DataGet(),
                        static_cast<std::size_t>(block.CountGet()) * size);
        }
        block.Set(block.TypeGet(), grown.data(), *start);
    }
    block.ReplaceAt(*start, *values);
}

void FakeInclude::ValueCountSet(const oq::rgo::String& id, const std::int32_t* count) {
    Changing("ValueCountSet", id);
    DataCache::ValueArrayVq& block = Find(id);
    DataCache::ValueArrayVq cut;
    block.RangeCopy(0, *count, cut);
    block.swap(cut);
}

oq::rgo::String FakeInclude::BlockCreate(oq::rgo::String& id, const std::int32_t* hostType,
                                         const std::int32_t*) {
    // The number is used up and the id written before the read-only check, so a refused create
    // still advances next. BlockCreateWithValues does both only after the check.
    id = ("inc" + std::to_string(next++)).c_str();
    Changing("BlockCreate", id);
    blocks[Narrow(id)].Set(static_cast<std::uint32_t>(*hostType), nullptr, 0);
    return id;
}

oq::rgo::String FakeInclude::BlockCreateWithValues(oq::rgo::String& id,
                                                   const DataCache::ValueArrayVq* values) {
    const oq::rgo::String made(("inc" + std::to_string(next)).c_str());
    Changing("BlockCreateWithValues", made);
    ++next;
    id = made;
    blocks[Narrow(id)] = *values;
    return id;
}

void FakeInclude::Commit(std::int16_t) {
    calls.push_back("Commit");
}

bool FakeInclude::DataTypeSupported(const std::int32_t* hostType) {
    calls.push_back("DataTypeSupported " + std::to_string(*hostType));
    if (*hostType < 0 || *hostType > 14) DataCache::ErrorCodeThrow(DataCache::cErrUnsupportedType);
    // The range check above comes first, so tag 15 throws even when the switch says 2. Without the
    // switch, tags 0 and 8 to 10 give false.
    if (supported != 0) return supported == 2;
    return (*hostType >= 1 && *hostType <= 7) || (*hostType >= 11 && *hostType <= 14);
}

}  // namespace document_testing
