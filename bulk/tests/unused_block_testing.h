// Test access to the free-range list: its entries, and lists no operation would build.
#pragma once

#include <ostream>
#include <vector>

#include "bulk/unused_block.h"

namespace oq::util::file::bin {

using Blocks = std::vector<UnusedBlock>;

inline bool operator==(const UnusedBlock& a, const UnusedBlock& b) {
    return a.offset == b.offset && a.size == b.size;
}
inline void PrintTo(const UnusedBlock& b, std::ostream* os) {
    *os << "(" << b.offset << "," << b.size << ")";
}

// Reads the entries, and crafts lists that no operation would build.
struct UnusedBlockManagerTesting {
    static Blocks Entries(const UnusedBlockManager& m) {
        return Blocks(m.entries.Begin(), m.entries.End());
    }
    static void Craft(UnusedBlockManager& m, const Blocks& blocks) {
        m.entries.Clear();
        for (const UnusedBlock& b : blocks) m.entries.PushBack(b);
    }
};

}  // namespace oq::util::file::bin
