// Range-for over an rgo::Vector.
#pragma once

#include "foundation/vector.h"

namespace oq::util::file::bin {

// Holds both ends as they were when Items ran: a loop does not visit entries appended later, and
// the list must outlive it.
template <class T>
struct VectorItems {
    T* first;
    T* last;
    T* begin() const noexcept { return first; }
    T* end() const noexcept { return last; }
};

template <class T>
VectorItems<T> Items(rgo::Vector<T>& list) noexcept {
    return {list.Begin(), list.End()};
}
template <class T>
VectorItems<const T> Items(const rgo::Vector<T>& list) noexcept {
    return {list.Begin(), list.End()};
}

}  // namespace oq::util::file::bin
