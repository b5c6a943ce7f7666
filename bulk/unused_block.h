// The free byte ranges of one member file: sorted by offset, touching ranges joined.
#pragma once

#include <cstdint>

#include "foundation/vector.h"

namespace oq::util::file::bin {

// A byte range: [offset, offset + size).
struct UnusedBlock {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    // Joins the range (o, n) to b: behind it when o is b's end, in front of it when o + n is
    // b's offset; false when neither. A range that overlaps b raises -18 "Bloocks are
    // overlapping!" and leaves b as it was.
    static bool Merge(UnusedBlock& b, std::uint64_t o, std::uint64_t n);
};

// Errors are oq::util::file::Exception. The entries keep ascending offsets, do not overlap,
// do not touch, and are never empty.
class UnusedBlockManager {
  public:
    // A manager on the heap, and its destruction (null is ignored).
    static UnusedBlockManager* Create();
    static void Destroy(UnusedBlockManager* manager) noexcept;

    // Adds the free range (offset, size), joining it with the entries before and after it.
    // A size of 0 adds nothing. A range that overlaps an entry raises -18 "Bloocks are
    // overlapping!" and a range that passes the end of the 64-bit space -21 "Parameter
    // Range!"; either leaves the list unchanged.
    void BlockAdd(const std::uint64_t* offset, const std::uint64_t* size);

    // Carves `size` bytes from the front of the lowest entry that holds them into `out`; an
    // entry of exactly that size is removed. False when no entry is large enough.
    bool BlockTake(const std::uint64_t* size, UnusedBlock* out);

    // In-place growth behind a channel ending at `end`: from the entry starting exactly there,
    // grants between `minimum` and `wanted` values of `valueSize` bytes, taken from its front
    // (the entry is removed when all of it is taken). False, granting 0, when there is no such
    // entry or it cannot hold `minimum` values. wanted < minimum or valueSize 0 raise -21
    // "Parameter Range!".
    bool ExtendAfter(const std::uint64_t* end, const std::uint64_t* minimum,
                     const std::uint64_t* wanted, const std::uint64_t* valueSize,
                     std::uint64_t* granted);

    // The average (sum div count), largest and smallest entry size; all 0 for an empty list.
    void StatisticsGet(std::uint64_t* average, std::uint64_t* largest,
                       std::uint64_t* smallest) const;

    std::uint32_t Count() const noexcept { return entries.Size(); }
    void Clear() noexcept { entries.Clear(); }

    // Tests the list's order: -21 "Wrong sorting order!", "Overlapping blocks!" or "Continous
    // blocks found!" for the first pair of neighbours that breaks it.
    void Check() const;

  private:
    friend struct UnusedBlockManagerTesting;

    // Puts the block in front of `position` (End() appends).
    void InsertBefore(UnusedBlock* position, const UnusedBlock& block);
    // Check, in debug builds only.
    void CheckInDebug() const;

    rgo::Vector<UnusedBlock> entries;
};

}  // namespace oq::util::file::bin
