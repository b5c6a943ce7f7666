// The test host's host object: a counted allocator of typed value storage with fault switches
// and accounting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "host/interfaces/host.h"
#include "testhost/ledger.h"

namespace testhost {

struct AllocStats {
    std::uint64_t allocCalls = 0;   // MemoryAlloc calls
    std::uint64_t allocations = 0;  // blocks handed out
    std::uint64_t refused = 0;      // null answers
    std::uint64_t frees = 0;        // blocks freed
    std::uint64_t liveBlocks = 0;
    std::uint64_t liveBytes = 0;   // element bytes of the live blocks
    std::uint64_t totalBytes = 0;  // element bytes ever handed out
    std::uint64_t tagMismatches = 0;
    std::uint64_t doubleFrees = 0;
    std::uint64_t foreignFrees = 0;
};

// Each block is one allocation behind a 16-byte header {magic, tag, count}. String storage
// (tag 8) holds `count` constructed empty strings. MemoryFree checks the block and its tag,
// destroys the strings and never releases references (tag 9). AddRef and Release are counted;
// the owner (a fixture) destroys the object, and any block still live then is reported.
class Host final : public DataCache::IHostVq, private detail::LeakSource {
  public:
    Host() = default;
    ~Host();

    DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    void* MemoryAlloc(std::uint32_t* tag, std::int32_t* count) override;
    void MemoryFree(std::uint32_t* tag, void* storage) override;

    // Fault switches. Every MemoryAlloc call counts.
    void FailNth(std::uint32_t n);  // the n-th call from now gives null (1: the next); 0 off
    void FailAll(bool on);          // every call from now gives null
    void FailTag(std::uint32_t tag, bool on);  // calls for that tag give null
    void FailAbove(std::size_t bytes);         // calls for more element bytes give null; 0 off
    // Tag 0, tag 10, tags above 14 and counts below 1 give null unless this is on; then they
    // get a block with no elements.
    void OddRequestsServe(bool on);
    void FaultsReset();

    const AllocStats& StatsGet() const noexcept { return stats_; }
    std::uint32_t RefsGet() const noexcept { return refs_; }
    // The tag and count of a live block; false for any other pointer.
    bool BlockGet(const void* storage, std::uint32_t& tag, std::int32_t& count) const;

  private:
    struct Block {
        std::uint32_t tag;
        std::int32_t count;
        std::uint64_t bytes;
        std::uint64_t serial;
        bool live;  // false: freed, kept to tell a double free from a foreign pointer
    };

    bool Refuse(std::uint32_t tag, std::uint64_t bytes);
    void BlockRelease(void* storage, const Block& block) noexcept;
    void LiveList(std::string& out) const override;

    // Every block served, live or freed, under its storage: one lookup per allocation and free.
    std::unordered_map<const void*, Block> blocks_;
    AllocStats stats_;
    std::uint32_t refs_ = 0;
    std::uint32_t failNth_ = 0;
    bool failAll_ = false;
    std::unordered_set<std::uint32_t> failTags_;
    std::size_t failAbove_ = 0;
    bool serveOdd_ = false;
};

}  // namespace testhost
