#include "bulk/unused_block.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/file_codes.h"
#include "foundation/file_exception.h"

namespace oq::util::file::bin {

bool UnusedBlock::Merge(UnusedBlock& b, std::uint64_t o, std::uint64_t n) {
    const std::uint64_t e = o + n;
    const std::uint64_t be = b.offset + b.size;
    if ((o >= b.offset && o < be) || (e > b.offset && e < be) || (o <= b.offset && e >= be)) {
        throw Exception(code::kPositionOrOverlap, u"Bloocks are overlapping!", "UnusedBlock", 16);
    }
    if (o == be) {
        b.size += n;
        return true;
    }
    if (e == b.offset) {
        b.offset = o;
        b.size += n;
        return true;
    }
    return false;
}

UnusedBlockManager* UnusedBlockManager::Create() {
    return new UnusedBlockManager();
}

void UnusedBlockManager::Destroy(UnusedBlockManager* manager) noexcept {
    delete manager;
}

void UnusedBlockManager::BlockAdd(const std::uint64_t* offset, const std::uint64_t* size) {
    const std::uint64_t o = *offset;
    const std::uint64_t n = *size;
    if (n == 0) return;
    if (n > std::numeric_limits<std::uint64_t>::max() - o) {
        throw Exception(code::kInconsistent, u"Parameter Range!", "UnusedBlock", 43);
    }
    // Entries that end before o neither overlap the range nor join it: the first one that
    // does not is the one the range joins, or the one it goes in front of.
    UnusedBlock* at =
        std::partition_point(entries.Begin(), entries.End(),
                             [o](const UnusedBlock& b) { return b.offset + b.size < o; });
    if (at == entries.End()) {
        InsertBefore(at, UnusedBlock{o, n});
        return;
    }
    // Joined on a copy, together with the next entry that the grown range may reach, so that an
    // overlap raised by either leaves the list as it was.
    UnusedBlock joined = *at;
    if (!UnusedBlock::Merge(joined, o, n)) {
        InsertBefore(at, UnusedBlock{o, n});  // it ends before `at` begins
        return;
    }
    UnusedBlock* next = at + 1;
    const bool absorbsNext =
        next != entries.End() && UnusedBlock::Merge(joined, next->offset, next->size);
    *at = joined;
    if (absorbsNext) entries.Erase(next);
    CheckInDebug();
}

bool UnusedBlockManager::BlockTake(const std::uint64_t* size, UnusedBlock* out) {
    const std::uint64_t n = *size;
    *out = UnusedBlock{};
    for (UnusedBlock* b = entries.Begin(); b != entries.End(); ++b) {
        if (b->size == n) {
            *out = *b;
            entries.Erase(b);
            return true;
        }
        if (b->size > n) {
            *out = UnusedBlock{b->offset, n};
            b->offset += n;
            b->size -= n;
            return true;
        }
    }
    return false;
}

bool UnusedBlockManager::ExtendAfter(const std::uint64_t* end, const std::uint64_t* minimum,
                                     const std::uint64_t* wanted, const std::uint64_t* valueSize,
                                     std::uint64_t* granted) {
    const std::uint64_t a = *minimum;
    const std::uint64_t w = *wanted;
    const std::uint64_t s = *valueSize;
    if (w < a || s == 0) {
        throw Exception(code::kInconsistent, u"Parameter Range!", "UnusedBlock", 95);
    }
    *granted = 0;
    const std::uint64_t e = *end;
    UnusedBlock* b = std::partition_point(entries.Begin(), entries.End(),
                                          [e](const UnusedBlock& x) { return x.offset < e; });
    if (b == entries.End() || b->offset != e) return false;
    const std::uint64_t z = b->size;
    if (a > z / s) return false;  // a x s bytes exceed the entry (or 64 bits)
    // a x s <= z, so neither product below overflows; a x s = z grants exactly a.
    const std::uint64_t g = a + std::min((z - a * s) / s, w - a);
    const std::uint64_t taken = g * s;
    if (taken == z) {
        entries.Erase(b);
    } else {
        b->offset += taken;
        b->size -= taken;
    }
    *granted = g;
    return true;
}

void UnusedBlockManager::StatisticsGet(std::uint64_t* average, std::uint64_t* largest,
                                       std::uint64_t* smallest) const {
    *average = 0;
    *largest = 0;
    *smallest = 0;
    if (entries.Size() == 0) return;
    std::uint64_t sum = 0;
    std::uint64_t low = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t high = 0;
    for (const UnusedBlock* b = entries.Begin(); b != entries.End(); ++b) {
        sum += b->size;  // disjoint ranges of the 64-bit space: the sum fits
        low = std::min(low, b->size);
        high = std::max(high, b->size);
    }
    *average = sum / entries.Size();
    *largest = high;
    *smallest = low;
}

void UnusedBlockManager::Check() const {
    for (std::uint32_t i = 1; i < entries.Size(); ++i) {
        const UnusedBlock& a = *entries.At(i - 1);
        const UnusedBlock& b = *entries.At(i);
        const std::uint64_t last = a.size == 0 ? a.offset : a.offset + a.size - 1;
        if (b.offset <= a.offset) {
            throw Exception(code::kInconsistent, u"Wrong sorting order!", "UnusedBlock", 142);
        }
        if (b.offset <= last) {
            throw Exception(code::kInconsistent, u"Overlapping blocks!", "UnusedBlock", 145);
        }
        if (b.offset == last + 1) {
            throw Exception(code::kInconsistent, u"Continous blocks found!", "UnusedBlock", 148);
        }
    }
}

void UnusedBlockManager::InsertBefore(UnusedBlock* position, const UnusedBlock& block) {
    const std::uint32_t index = static_cast<std::uint32_t>(position - entries.Begin());
    const std::uint32_t size = entries.Size();
    if (index == size) {
        entries.PushBack(block);
    } else {
        // Growing by a copy of the last entry is the only step that may fail; the entries
        // behind `index` then move up by one.
        entries.PushBack(*entries.At(size - 1));
        std::copy_backward(entries.At(index), entries.At(size - 1), entries.At(size));
        *entries.At(index) = block;
    }
    CheckInDebug();
}

void UnusedBlockManager::CheckInDebug() const {
#ifndef NDEBUG
    Check();
#endif
}

}  // namespace oq::util::file::bin
