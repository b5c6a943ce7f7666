/*
 * Serves typed storage blocks behind a small header and keeps a record of each one, so that wrong
 * frees, overwritten headers and leaks become recorded problems instead of silent damage.
 * MemoryAlloc sizes the request, asks Refuse whether a fault switch applies, builds the block and
 * enters it in blocks_; MemoryFree looks the pointer up there before touching any memory. The map
 * is the authority on tag and count, while the header is only compared against it. Freed entries
 * stay in the map, marked as not live. The destructor and LiveList walk the same map for what is
 * left over.
 */
#include "testhost/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/string_base.h"
#include "host/value_tables.h"

namespace testhost {

namespace {

constexpr std::uint32_t kMagic = 0x4B4F5248;  // "HROK"
constexpr std::uint32_t kStringTag = 8;

struct BlockHeader {
    std::uint32_t magic;
    std::uint32_t tag;
    std::int32_t count;
    std::uint32_t reserved;
};
static_assert(sizeof(BlockHeader) == 16);

// Valid only for a pointer that MemoryAlloc returned: the header lies in the 16 bytes directly
// before it. MemoryFree therefore calls this only after the map lookup has succeeded.
BlockHeader* HeaderOf(void* storage) {
    return static_cast<BlockHeader*>(storage) - 1;
}

// The count must be the number of strings really constructed, which is less than the requested
// count when construction stopped halfway.
void StringsDestroy(void* storage, std::int32_t count) noexcept {
    auto* strings = static_cast<oq::rgo::String*>(storage);
    for (std::int32_t i = 0; i < count; ++i) strings[i].~StringBase();
}

std::string BlockText(const void* storage, std::uint32_t tag, std::int32_t count) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", storage);
    return std::string("block ") + address + " (tag " + std::to_string(tag) + ", count " +
           std::to_string(count) + ")";
}

}  // namespace

Host::~Host() {
    if (refs_ != 0)
        ProblemRecord("host object destroyed with " + std::to_string(refs_) + " reference(s) left");
    for (const auto& [storage, block] : blocks_) {
        if (!block.live) continue;
        ProblemRecord("host object destroyed with live " +
                      BlockText(storage, block.tag, block.count));
        // The strings may own memory of their own, so a leftover block goes through the same
        // teardown as a freed one. The map is not changed here, which keeps the iteration valid.
        BlockRelease(const_cast<void*>(storage), block);
    }
}

DataCache::HRESULT Host::QueryInterface(const DataCache::GUID& iid, void** out) {
    return DataCache::QueryAnswer(static_cast<DataCache::IHostVq*>(this),
                                  iid == DataCache::IID_IUnknown, out);
}

std::uint32_t Host::AddRef() {
    return ++refs_;
}

std::uint32_t Host::Release() {
    // Stops at 0, because a decrement would wrap the unsigned count to 4294967295 and hide the
    // surplus call from later checks.
    if (refs_ == 0) {
        ProblemRecord("host object released more often than referenced");
        return 0;
    }
    return --refs_;
}

bool Host::Refuse(std::uint32_t tag, std::uint64_t bytes) {
    bool refuse = failAll_ || failTags_.count(tag) != 0 || (failAbove_ != 0 && bytes > failAbove_);
    // The countdown runs even if another switch has already refused the call. After FailNth(3) the
    // counter goes 3, 2, 1, 0: the third call is refused, and at 0 the switch is off again.
    if (failNth_ != 0 && --failNth_ == 0) refuse = true;
    return refuse;
}

void* Host::MemoryAlloc(std::uint32_t* tagIn, std::int32_t* countIn) {
    ++stats_.allocCalls;
    if (tagIn == nullptr || countIn == nullptr) {
        ProblemRecord("MemoryAlloc with a null argument");
        ++stats_.refused;
        return nullptr;
    }
    const std::uint32_t tag = *tagIn;
    const std::int32_t count = *countIn;
    const std::uint32_t size = DataCache::QrvDataTypeByteSize(tag);
    const bool odd = size == 0 || count < 1;
    // Widened before the multiplication, since a count of 2000000000 with elements of 8 bytes
    // needs 16000000000, which 32 bits can't hold.
    const std::uint64_t bytes = odd ? 0 : static_cast<std::uint64_t>(count) * size;
    if ((odd && !serveOdd_) || Refuse(tag, bytes)) {
        ++stats_.refused;
        return nullptr;
    }
    void* raw = std::malloc(sizeof(BlockHeader) + static_cast<std::size_t>(bytes));
    if (raw == nullptr) {
        ++stats_.refused;
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    *header = {kMagic, tag, odd ? 0 : count, 0};
    void* storage = header + 1;
    const std::int32_t elements = odd ? 0 : count;
    if (tag == kStringTag) {
        auto* strings = static_cast<oq::rgo::String*>(storage);
        // Counts the finished constructions, so that a bad_alloc at string 3 destroys strings 0 to
        // 2 and no raw memory.
        std::int32_t made = 0;
        try {
            for (; made < elements; ++made) ::new (strings + made) oq::rgo::String();
        } catch (const std::bad_alloc&) {
            StringsDestroy(storage, made);
            std::free(raw);
            ++stats_.refused;
            return nullptr;
        }
    }
    // Assigns instead of inserting, because malloc may hand out an address that was freed before.
    // The dead entry is then replaced by a live one with a new serial.
    blocks_[storage] = {tag, elements, bytes, detail::SerialNext(), true};
    ++stats_.allocations;
    ++stats_.liveBlocks;
    stats_.liveBytes += bytes;
    stats_.totalBytes += bytes;
    return storage;
}

void Host::BlockRelease(void* storage, const Block& block) noexcept {
    if (block.tag == kStringTag) StringsDestroy(storage, block.count);
    std::free(HeaderOf(storage));
}

void Host::MemoryFree(std::uint32_t* tagIn, void* storage) {
    if (storage == nullptr) return;
    const auto found = blocks_.find(storage);
    if (found == blocks_.end() || !found->second.live) {
        if (found != blocks_.end()) {
            ++stats_.doubleFrees;
            ProblemRecord("double free of " + BlockText(storage, 0, 0));
        } else {
            ++stats_.foreignFrees;
            ProblemRecord("free of a foreign pointer " + BlockText(storage, 0, 0));
        }
        return;
    }
    const Block block = found->second;
    const BlockHeader* header = HeaderOf(storage);
    // A difference means that something wrote in front of the storage. The release below still
    // uses the map's tag and count, so a damaged header can't steer it.
    if (header->magic != kMagic || header->tag != block.tag || header->count != block.count)
        ProblemRecord("overwritten header of " + BlockText(storage, block.tag, block.count));
    const std::uint32_t tag = tagIn != nullptr ? *tagIn : 0;
    // A wrong or null tag is recorded, yet the block is freed under its own tag, so one mistake
    // does not show up a second time as a leak.
    if (tagIn == nullptr || tag != block.tag) {
        ++stats_.tagMismatches;
        ProblemRecord("MemoryFree with tag " + std::to_string(tag) + " of " +
                      BlockText(storage, block.tag, block.count));
    }
    BlockRelease(storage, block);
    found->second.live = false;
    ++stats_.frees;
    --stats_.liveBlocks;
    stats_.liveBytes -= block.bytes;
}

void Host::FailNth(std::uint32_t n) {
    failNth_ = n;
}
void Host::FailAll(bool on) {
    failAll_ = on;
}
void Host::FailTag(std::uint32_t tag, bool on) {
    if (on)
        failTags_.insert(tag);
    else
        failTags_.erase(tag);
}
void Host::FailAbove(std::size_t bytes) {
    // The limit itself is still served: with 64, a request of 64 bytes passes and one of 65 is
    // refused.
    failAbove_ = bytes;
}
void Host::OddRequestsServe(bool on) {
    serveOdd_ = on;
}
// Touches the switches only; the statistics and the blocks stay as they are.
void Host::FaultsReset() {
    failNth_ = 0;
    failAll_ = false;
    failTags_.clear();
    failAbove_ = 0;
    serveOdd_ = false;
}

bool Host::BlockGet(const void* storage, std::uint32_t& tag, std::int32_t& count) const {
    const auto found = blocks_.find(storage);
    if (found == blocks_.end() || !found->second.live) return false;
    tag = found->second.tag;
    count = found->second.count;
    return true;
}

void Host::LiveList(std::string& out) const {
    std::vector<std::pair<std::uint64_t, const void*>> live;
    for (const auto& [storage, block] : blocks_)
        if (block.live && block.serial > detail::SerialBaseline())
            live.emplace_back(block.serial, storage);
    // The map has no useful order, so sorting by serial lists the leaks in the order of
    // allocation.
    std::sort(live.begin(), live.end());
    for (const auto& [serial, storage] : live) {
        const Block& block = blocks_.at(storage);
        out += "live " + BlockText(storage, block.tag, block.count) + ", allocation #" +
               std::to_string(serial) + "\n";
    }
}

}  // namespace testhost
