/*
 * Exercises a growable array: its capacity steps, 32-bit limits, exact copies, in-place shrinking
 * and erasing, and its promise to stay unchanged when an operation fails partway. Most tests fill
 * a vector with counted elements, note its buffer pointer, run one operation, then compare
 * pointer, capacity and values, since an unchanged pointer shows that nothing was reallocated.
 * Failures come from two sources: an element copy that throws once a static budget runs out, and
 * an allocator told to refuse a chosen request. Both are global state, so each must be armed after
 * the setup pushes and disarmed before later work.
 */
#include "foundation/vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/mem_alloc.h"
#include "foundation/string_base.h"
#include "foundation/tests/expect_thrown.h"
#include "platform/alloc.h"

namespace oq::rgo {
namespace {

using exception::OutOfRange;
using rgo::testing::ExpectThrownAt;

// An element that counts its live instances and whose copy throws once a budget of copies is
// spent.
struct Tracked {
    static inline int live = 0;
    // With a budget of 2, two copies succeed and the third throws. The budget then stays at 0, so
    // later copies throw as well until it is reset.
    static inline int copyBudget = -1;  // -1: copies never throw

    // Direct construction spends no budget, so a temporary such as Tracked(9) passed to Resize
    // does not shift which copy throws.
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) {
        // Throws before live is raised: a constructor that throws gets no matching destructor
        // call, so counting first would look like a leak.
        if (copyBudget == 0) throw std::runtime_error("copy refused");
        if (copyBudget > 0) --copyBudget;
        ++live;
    }
    // Deleted so that vector operations used here must build elements by copy construction. The
    // declared copy constructor also suppresses an implicit move, so relocating an element goes
    // through the budget too.
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { --live; }

    int value;
};

class VectorTest : public ::testing::Test {
protected:
    // The counters are static and outlive a test, so a leak or a leftover budget in one test must
    // not carry into the next.
    void SetUp() override {
        Tracked::live = 0;
        Tracked::copyBudget = -1;
    }
    // Runs after the test body's locals are gone, so any count other than 0 is an imbalance. A
    // positive count means a leak, a negative one a double destruction.
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "elements leaked or destroyed twice"; }

    // Pushes 0, 1, 2, ... up to `size` elements. (Built in place: a returned vector would be a
    // copy, and copies are exact.)
    static void Fill(Vector<Tracked>& v, std::uint32_t size) {
        // Starts at the current size, so each value equals its index even when the vector already
        // holds elements.
        for (std::uint32_t i = v.Size(); i < size; ++i) v.PushBack(Tracked(static_cast<int>(i)));
    }

    static std::vector<int> Values(const Vector<Tracked>& v) {
        std::vector<int> values;
        for (const Tracked* p = v.Begin(); p != v.End(); ++p) values.push_back(p->value);
        return values;
    }
};

TEST_F(VectorTest, PushesGrowTheCapacityTo1_3_7_15) {
    Vector<Tracked> v;
    EXPECT_EQ(v.Begin(), nullptr);
    EXPECT_EQ(v.Capacity(), 0u);
    std::vector<std::uint32_t> capacities;
    for (int i = 0; i < 15; ++i) {
        v.PushBack(Tracked(i));
        // Records a capacity only when it differs from the last one, which leaves one entry per
        // reallocation.
        if (capacities.empty() || capacities.back() != v.Capacity()) capacities.push_back(v.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{1, 3, 7, 15}));
    EXPECT_EQ(v.Size(), 15u);
    EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(VectorTest, GrowCapacitySkipsTheOverflowingDoublingAndRefusesPastU32) {
    EXPECT_EQ(Vector<char>::GrowCapacity(0), 1u);
    // The usual step is 2n + 1, and 0x7FFFFFFF is the largest capacity for which that still fits
    // in 32 bits.
    EXPECT_EQ(Vector<char>::GrowCapacity(0x7FFFFFFFu), 0xFFFFFFFFu);
    // Here 2n + 1 would overflow, so growth falls back to n + 1. At 0xFFFFFFFF even that does not
    // fit, and the call throws.
    EXPECT_EQ(Vector<char>::GrowCapacity(0x80000000u), 0x80000001u);
    EXPECT_EQ(Vector<char>::GrowCapacity(0xFFFFFFFEu), 0xFFFFFFFFu);
    ExpectThrownAt<OutOfRange>([] { Vector<char>::GrowCapacity(0xFFFFFFFFu); }, "SafeInteger",
                               122);
}

TEST_F(VectorTest, AByteCountPastU32ThrowsBeforeAllocating) {
    Vector<void*> v;
    // With 8-byte pointers, 0x20000000 elements take exactly 2^32 bytes, one more than a 32-bit
    // count can hold. The element count itself would fit.
    ExpectThrownAt<OutOfRange>([&] { v.Reserve(0x20000000u); }, "SafeInteger", 160);
    EXPECT_EQ(platform::fault::AllocCalls(), 0u);
    EXPECT_EQ(v.Begin(), nullptr);
    ExpectThrownAt<OutOfRange>([] { Vector<std::uint32_t> big(0x40000000u); }, "SafeInteger",
                               160);
}

TEST_F(VectorTest, CapacityConstructorAllocatesExactlyOrNothing) {
    Vector<Tracked> none(0);
    EXPECT_EQ(none.Begin(), nullptr);
    EXPECT_EQ(none.End(), nullptr);
    Vector<Tracked> some(5);
    EXPECT_NE(some.Begin(), nullptr);
    EXPECT_EQ(some.Size(), 0u);
    EXPECT_EQ(some.Capacity(), 5u);
}

TEST_F(VectorTest, CopiesAreExactAndIndependent) {
    Vector<Tracked> v(7);
    Fill(v, 3);
    Vector<Tracked> copy(v);
    // The copy takes its capacity from the source's size of 3, not from its capacity of 7.
    EXPECT_EQ(copy.Capacity(), 3u);
    EXPECT_EQ(Values(copy), (std::vector<int>{0, 1, 2}));
    EXPECT_NE(copy.Begin(), v.Begin());

    const Vector<Tracked> empty;
    Vector<Tracked> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Begin(), nullptr);
    EXPECT_EQ(emptyCopy.Capacity(), 0u);

    // Assignment copies too: the two never share a buffer.
    Vector<Tracked> assigned(1);
    Fill(assigned, 1);
    assigned = v;
    EXPECT_EQ(Values(assigned), (std::vector<int>{0, 1, 2}));
    EXPECT_NE(assigned.Begin(), v.Begin());
    // Self-assignment must not destroy the elements before they have been copied.
    assigned = assigned;
    EXPECT_EQ(Values(assigned), (std::vector<int>{0, 1, 2}));
}

TEST_F(VectorTest, PushBackOfItsOwnElementOnAFullVector) {
    Vector<std::string> v;
    v.PushBack(std::string(100, 'a'));  // longer than any inline buffer: the old copy is freed
    ASSERT_EQ(v.Size(), v.Capacity());
    // The argument refers into the full buffer, so growth must copy it before the old buffer is
    // released. Capacity goes from 1 to 3 here; the next push fits, and the one after that grows
    // to 7 under the same condition.
    v.PushBack(*v.At(0));
    ASSERT_EQ(v.Size(), 2u);
    EXPECT_EQ(*v.At(1), std::string(100, 'a'));
    v.PushBack(*v.At(1));
    ASSERT_EQ(v.Size(), 3u);
    ASSERT_EQ(v.Size(), v.Capacity());
    v.PushBack(*v.At(2));
    EXPECT_EQ(*v.At(3), std::string(100, 'a'));

    // The same for a growing Resize whose value is an element.
    v.Resize(6, *v.At(0));
    EXPECT_EQ(*v.At(5), std::string(100, 'a'));
}

// Each operation that builds a new buffer, with the k-th element copy throwing for every k it
// makes: the vector is unchanged and no element is leaked or destroyed twice.
TEST_F(VectorTest, AThrowingElementCopyLeavesTheVectorUnchanged) {
    struct Operation {
        const char* name;
        void (*run)(Vector<Tracked>&);
        // PushBack copies the 3 old elements and the new one, making 4; Resize to 5 copies 3 old
        // and 2 fill values, making 5. The loop below needs this number to reach every copy.
        int copies;  // element copies the operation makes on a vector of 3 in capacity 3
    };
    const Operation operations[] = {
        {"PushBack", [](Vector<Tracked>& v) { v.PushBack(*v.At(0)); }, 4},
        {"Reserve", [](Vector<Tracked>& v) { v.Reserve(10); }, 3},
        {"Resize", [](Vector<Tracked>& v) { v.Resize(5, Tracked(9)); }, 5},
        {"copy", [](Vector<Tracked>& v) { Vector<Tracked> copy(v); }, 3},
        {"assign", [](Vector<Tracked>& v) { Vector<Tracked> other; other = v; }, 3},
    };
    for (const auto& operation : operations) {
        for (int k = 0; k < operation.copies; ++k) {
            SCOPED_TRACE(::testing::Message() << operation.name << ", copy " << k << " throws");
            Vector<Tracked> v(3);
            Fill(v, 3);
            const Tracked* const buffer = v.Begin();
            const int liveBefore = Tracked::live;
            // Armed only after Fill, whose pushes copy as well. A budget of k lets k copies
            // through and makes the next one throw.
            Tracked::copyBudget = k;
            EXPECT_THROW(operation.run(v), std::runtime_error);
            Tracked::copyBudget = -1;
            EXPECT_EQ(Tracked::live, liveBefore);
            EXPECT_EQ(v.Begin(), buffer);
            EXPECT_EQ(v.Capacity(), 3u);
            EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 2}));
        }
    }
}

TEST_F(VectorTest, AllocationFailureThrowsBadAllocationAndLeavesTheVectorUnchanged) {
    Vector<Tracked> v(3);
    Fill(v, 3);
    const Tracked* const buffer = v.Begin();
    const auto expectRefused = [&](auto action) {
        testing::ExpectBadAllocationOnNextAllocation(action);
        EXPECT_EQ(v.Begin(), buffer);
        EXPECT_EQ(v.Capacity(), 3u);
        EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 2}));
    };
    // The vector is full at 3, so each of these calls needs a new buffer, and that request is the
    // one refused.
    expectRefused([&] { v.PushBack(Tracked(7)); });
    expectRefused([&] { v.Reserve(4); });
    expectRefused([&] { v.Resize(4, Tracked(7)); });
    expectRefused([&] { Vector<Tracked> copy(v); });
}

TEST_F(VectorTest, ClearAndShrinkingResizeKeepTheBuffer) {
    Vector<Tracked> v(7);
    Fill(v, 5);
    const Tracked* const buffer = v.Begin();
    v.Resize(5, Tracked(0));
    EXPECT_EQ(v.Begin(), buffer);
    v.Resize(2, Tracked(0));
    // The three removed elements are destroyed at once, and the temporary fill value is gone by
    // the end of the statement.
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_EQ(v.Begin(), buffer);
    EXPECT_EQ(v.Capacity(), 7u);
    EXPECT_EQ(Values(v), (std::vector<int>{0, 1}));
    v.Clear();
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.Capacity(), 7u);
    EXPECT_EQ(v.Begin(), buffer);
    // Destroying the cleared vector frees the buffer (LeakSanitizer watches).
}

TEST_F(VectorTest, GrowingResizeAllocatesExactlyEvenWithRoom) {
    Vector<Tracked> v(10);
    Fill(v, 2);
    v.Resize(4, Tracked(8));
    // Growing by Resize drops spare room: capacity falls from 10 to 4, so reserving ahead of a
    // growing Resize gains nothing.
    EXPECT_EQ(v.Capacity(), 4u);
    EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 8, 8}));
}

TEST_F(VectorTest, EraseMovesTheLaterElementsDown) {
    int items[6] = {};
    Vector<int*> v;
    for (int& item : items) v.PushBack(&item);
    // Stays usable for the comparisons below because Erase shifts elements within the same buffer.
    int** const begin = v.Begin();
    EXPECT_EQ(v.Erase(v.At(1)), begin + 1);
    // The range is half-open. After the first erase the items are 0, 2, 3, 4, 5, so removing
    // positions 2 and 3 leaves 0, 2, 5.
    EXPECT_EQ(v.Erase(v.At(2), v.At(4)), begin + 2);
    EXPECT_EQ(v.Erase(v.End(), v.End()), v.End());
    ASSERT_EQ(v.Size(), 3u);
    EXPECT_EQ(*v.At(0), &items[0]);
    EXPECT_EQ(*v.At(1), &items[2]);
    EXPECT_EQ(*v.At(2), &items[5]);
    EXPECT_EQ(v.Capacity(), 7u);
    v.Erase(v.Begin(), v.End());
    EXPECT_EQ(v.Size(), 0u);
}

TEST_F(VectorTest, SwapExchangesTheBuffers) {
    Vector<Tracked> a(2);
    Fill(a, 2);
    Vector<Tracked> b;
    const Tracked* const buffer = a.Begin();
    a.Swap(b);
    EXPECT_EQ(a.Begin(), nullptr);
    EXPECT_EQ(b.Begin(), buffer);
    EXPECT_EQ(Values(b), (std::vector<int>{0, 1}));
}

// The system's own element: a string whose copy allocates. Growing a full vector of three makes
// five allocations (the buffer, three copies, the new element); failing any one of them leaves
// the vector as it was.
TEST(VectorOfStrings, AFailedAllocationDuringGrowthLeavesTheVectorUnchanged) {
    Vector<String> v;
    for (const char16_t* text : {u"alpha", u"beta", u"gamma"}) v.PushBack(String(text));
    ASSERT_EQ(v.Capacity(), 3u);
    const String* const buffer = v.Begin();
    // Built before any failure is armed, so its own allocation is not among those counted.
    const String element(u"delta");
    for (std::uint32_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        platform::fault::AllocFailNth(k);
        EXPECT_THROW(v.PushBack(element), BadAllocation);
        // Disarmed before the checks, so a pending failure cannot hit anything but the push.
        platform::fault::AllocFailNth(0);
        EXPECT_EQ(v.Begin(), buffer);
        ASSERT_EQ(v.Size(), 3u);
        EXPECT_EQ(std::u16string(v.At(2)->CStr()), u"gamma");
    }
    // The growing push makes five allocations, so a failure set for the sixth does not touch it.
    // Success here shows that the loop above covered them all.
    platform::fault::AllocFailNth(6);
    v.PushBack(element);
    EXPECT_EQ(v.Capacity(), 7u);
    EXPECT_EQ(std::u16string(v.At(3)->CStr()), u"delta");
    EXPECT_EQ(std::u16string(v.At(0)->CStr()), u"alpha");
}

}  // namespace
}  // namespace oq::rgo
