/*
 * Checks the scoped writers of the array and buffer containers. Constructing a guard begins a
 * write of a given type and size, the caller fills the storage it exposes, and Commit sets how
 * many elements remain; a guard left without Commit discards the write. GuardCases puts both pairs
 * through the same steps, and a separate test covers a buffer that already holds storage.
 */
#include "host/value_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "host/tests/value_test_host.h"

namespace DataCache::testing {
namespace {

class ValueGuard : public ValueTest {};

// One set of cases for both guards.
template <class Guard, class Container>
void GuardCases(testhost::Host& host) {
    Container committed;
    {
        // Room for four is requested but two are written and committed; the committed number
        // becomes the count.
        Guard guard(committed, kQrvI32, 4);
        auto* values = static_cast<std::int32_t*>(guard.DataGet());
        values[0] = 11;
        values[1] = 12;
        guard.Commit(2);
        // Commit ends the guard's write, so further use fails, and the destructor must leave the
        // committed values alone.
        EXPECT_EQ(BareCode([&] { guard.Commit(2); }), cErrInvalidState);
        EXPECT_EQ(BareCode([&] { guard.DataGet(); }), cErrInternal);
    }
    EXPECT_EQ(committed.CountGet(), 2);
    EXPECT_EQ(committed.template ElementGet<std::int32_t>(1), 12);

    // Left by an exception: the write is aborted and the container ends empty.
    Container aborted;
    // Starting with values shows that an abort empties the container and does not restore the old
    // content.
    aborted.Set(kQrvI32, committed.DataGet(), 2);
    EXPECT_THROW(
        {
            Guard guard(aborted, kQrvI32, 3);
            throw std::runtime_error("producer failed");
        },
        std::runtime_error);
    EXPECT_EQ(aborted.CountGet(), 0);
    EXPECT_EQ(aborted.TypeGet(), 0u);
    EXPECT_EQ(aborted.DataGet(), nullptr);

    // No storage: refused by the host, a count of 0, or a write already in progress.
    host.FailNth(1);
    EXPECT_EQ(BareCode([&] { Guard guard(aborted, kQrvF64, 3); }), cErrOutOfMemory);
    EXPECT_EQ(BareCode([&] { Guard guard(aborted, kQrvF64, 0); }), cErrOutOfMemory);
    // The refused inner guard must not disturb the outer write, which still commits afterwards.
    Guard outer(aborted, kQrvF64, 3);
    EXPECT_EQ(BareCode([&] { Guard inner(aborted, kQrvF64, 3); }), cErrOutOfMemory);
    outer.Commit(3);
    EXPECT_EQ(aborted.CountGet(), 3);
}

TEST_F(ValueGuard, ArrayGuard) {
    GuardCases<ValueArrayGuard, ValueArrayVq>(host);
}

TEST_F(ValueGuard, BufferGuard) {
    GuardCases<ValueBufferGuard, ValueBufferVq>(host);
}

TEST_F(ValueGuard, BufferGuardReusesStorageForNoValues) {
    const double values[] = {1.0, 2.0};
    ValueBufferVq buffer(kQrvF64, values, 2);
    {
        // A count of 0 works here because the buffer already has storage to hand out; without any,
        // it is refused above.
        ValueBufferGuard guard(buffer, kQrvF64, 0);
        EXPECT_NE(guard.DataGet(), nullptr);
        guard.Commit(0);
    }
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(buffer.CapacityGet(), 2);
}

}  // namespace
}  // namespace DataCache::testing
