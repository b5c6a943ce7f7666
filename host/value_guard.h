// Write guards over the write protocol of the value containers: the constructor begins the write,
// Commit ends it with the number of values written, and leaving the scope without Commit (an
// exception) aborts it, so the container ends empty.
#pragma once

#include <cstdint>

#include "host/error_code_throw.h"
#include "host/value_array.h"
#include "host/value_buffer.h"

namespace DataCache {

namespace detail {

// {committed, data, container}.
template <class Container>
class WriteGuard {
  public:
    // Begins a write of `count` elements of `type`; bare 81 when no storage comes back.
    WriteGuard(Container& container, std::uint32_t type, std::int32_t count)
        : data(container.WriteBegin(type, count)), container(&container) {
        if (data == nullptr) ErrorCodeThrow(cErrOutOfMemory);
    }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ~WriteGuard() {
        if (!committed) container->WriteAbort();
    }

    // The writable storage; bare 65 once it is gone (after Commit).
    void* DataGet() const {
        if (data == nullptr) ErrorCodeThrow(cErrInternal);
        return data;
    }
    // Ends the write with n values; bare 21 for a second Commit.
    void Commit(std::int32_t n) {
        if (committed) ErrorCodeThrow(cErrInvalidState);
        committed = true;
        data = nullptr;
        container->WriteEnd(n);
    }

  private:
    bool committed = false;
    void* data;
    Container* container;
};

}  // namespace detail

class ValueArrayGuard final : public detail::WriteGuard<ValueArrayVq> {
  public:
    using WriteGuard::WriteGuard;
};

class ValueBufferGuard final : public detail::WriteGuard<ValueBufferVq> {
  public:
    using WriteGuard::WriteGuard;
};

}  // namespace DataCache
