// A new NUL-terminated array of text units from the library's allocator, so that running out
// of memory reads "bad allocation" like every other allocation of the library.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/mem_alloc.h"

namespace oq::rgo {

struct MemFreeDeleter {
    void operator()(void* block) const noexcept { MemFree(block); }
};

template <class Unit>
using TextArray = std::unique_ptr<Unit[], MemFreeDeleter>;

// Room for `count` units, uninitialised; throws BadAllocation when there is none.
template <class Unit>
TextArray<Unit> TextArrayNew(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(Unit)) throw BadAllocation();
    return TextArray<Unit>(static_cast<Unit*>(MemAlloc(count * sizeof(Unit))));
}

}  // namespace oq::rgo
