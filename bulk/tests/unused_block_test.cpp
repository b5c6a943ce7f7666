/*
 * Checks the manager's list of free ranges, which stays sorted by offset with no two entries
 * touching or overlapping. Tables drive adding, taking, extending and the consistency check on
 * small lists; random sequences then compare the list with a plain set of free bytes after every
 * step. Starting lists are built through BlockAdd, except where a broken list is needed and
 * written in directly. A refused call has to leave the list as it was, so the entries are compared
 * after errors too.
 */
#include "bulk/unused_block.h"
#include "bulk/tests/unused_block_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/mem_alloc.h"
#include "platform/alloc.h"

namespace oq::util::file::bin {

namespace {

using Testing = UnusedBlockManagerTesting;
constexpr std::int32_t kNoError = 0;

std::string Narrow(const rgo::String& text) {
    std::string out;
    for (const char16_t* p = text.Begin(); p != text.End(); ++p) out += static_cast<char>(*p);
    return out;
}

// Runs the action and checks the file-layer error it raises (kNoError: none).
template <class F>
void ExpectOutcome(F action, std::int32_t code, const char* text) {
    try {
        action();
        // Reached only when nothing was raised, so an expected code fails here. An unexpected
        // error fails below instead, where its code is compared with kNoError.
        EXPECT_EQ(code, kNoError) << "nothing raised, expected " << text;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(Narrow(e.Message()), text == nullptr ? "" : text);
    }
}

// A manager holding `start`, built through BlockAdd.
UnusedBlockManager Make(const Blocks& start) {
    UnusedBlockManager m;
    for (const UnusedBlock& b : start) m.BlockAdd(&b.offset, &b.size);
    // Holds only if start is sorted, without empty entries and with a gap between neighbours;
    // anything else would be joined, dropped or refused on the way in.
    EXPECT_EQ(Testing::Entries(m), start);
    return m;
}

void Add(UnusedBlockManager& m, std::uint64_t offset, std::uint64_t size) {
    m.BlockAdd(&offset, &size);
}

struct AddCase {
    const char* name;
    Blocks start;
    Blocks adds;  // in order; an expected error comes from the last
    Blocks expect;
    std::int32_t code;
    const char* text;
};

TEST(UnusedBlockManagerTest, BlockAddJoinsInsertsAndRefuses) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Adding (20,5) between (10,10) and (25,5) touches both, so three ranges become (10,20). A
    // range starting at 2^64 - 5 may have 4 bytes, ending at 2^64 - 1, but with 10 its end would
    // wrap to 5 and look like a low offset; that is a range error, not an overlap.
    const AddCase cases[] = {
        {"append then append", {}, {{10, 5}, {15, 5}}, {{10, 10}}, kNoError, nullptr},
        {"fills the gap", {{10, 10}, {25, 5}}, {{20, 5}}, {{10, 20}}, kNoError, nullptr},
        {"exact gap, both sides", {{0, 10}, {20, 10}}, {{10, 10}}, {{0, 30}}, kNoError, nullptr},
        {"prepend", {{10, 10}}, {{5, 5}}, {{5, 15}}, kNoError, nullptr},
        {"in front, apart", {{10, 10}}, {{0, 5}}, {{0, 5}, {10, 10}}, kNoError, nullptr},
        {"middle, apart",
         {{0, 5}, {20, 5}},
         {{10, 5}},
         {{0, 5}, {10, 5}, {20, 5}},
         kNoError,
         nullptr},
        {"behind, apart", {{0, 5}}, {{10, 5}}, {{0, 5}, {10, 5}}, kNoError, nullptr},
        {"inside", {{10, 10}}, {{12, 2}}, {{10, 10}}, -18, "Bloocks are overlapping!"},
        {"covers", {{10, 10}}, {{5, 20}}, {{10, 10}}, -18, "Bloocks are overlapping!"},
        {"reaches into the start",
         {{10, 10}},
         {{5, 6}},
         {{10, 10}},
         -18,
         "Bloocks are overlapping!"},
        // The append join must not grow the entry over the next one before refusing.
        {"append reaching the next",
         {{10, 10}, {25, 5}},
         {{20, 10}},
         {{10, 10}, {25, 5}},
         -18,
         "Bloocks are overlapping!"},
        {"append covering the next",
         {{10, 10}, {25, 5}, {40, 5}},
         {{20, 30}},
         {{10, 10}, {25, 5}, {40, 5}},
         -18,
         "Bloocks are overlapping!"},
        // Empty ranges add nothing, wherever they lie, and leave nothing behind.
        {"empty ranges",
         {{10, 10}},
         {{10, 0}, {15, 0}, {20, 0}, {5, 0}, {40, 0}, {5, 5}},
         {{5, 15}},
         kNoError,
         nullptr},
        {"empty range at an entry",
         {{0, 40}, {80, 20}},
         {{0, 0}},
         {{0, 40}, {80, 20}},
         kNoError,
         nullptr},
        {"passes 2^64", {{10, 10}}, {{kMax - 4, 10}}, {{10, 10}}, -21, "Parameter Range!"},
        {"ends at 2^64 - 1", {}, {{kMax - 4, 4}}, {{kMax - 4, 4}}, kNoError, nullptr},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        UnusedBlockManager m = Make(c.start);
        ExpectOutcome(
            [&] {
                for (const UnusedBlock& b : c.adds) Add(m, b.offset, b.size);
            },
            c.code, c.text);
        EXPECT_EQ(Testing::Entries(m), c.expect);
        EXPECT_EQ(m.Count(), c.expect.size());
        m.Check();
    }
}

TEST(UnusedBlockManagerTest, BlockAddLeavesTheListWhenGrowingFails) {
    UnusedBlockManager m = Make({{0, 5}, {10, 5}, {20, 5}});  // a full buffer of 3
    platform::fault::AllocFailNth(1);
    // (7,1) touches neither neighbour and needs a fourth entry. Room for it has to be obtained
    // before any entry is shifted, or the failure would leave the list half moved.
    EXPECT_THROW(Add(m, 7, 1), rgo::BadAllocation);
    EXPECT_EQ(Testing::Entries(m), (Blocks{{0, 5}, {10, 5}, {20, 5}}));
}

struct TakeCase {
    Blocks start;
    std::uint64_t size;
    bool taken;
    UnusedBlock out;
    Blocks expect;
};

TEST(UnusedBlockManagerTest, BlockTakeIsLowestFirstFit) {
    // Taking 6 from (0,10) and (20,6) uses the first although the second fits exactly, and cuts
    // from the front, leaving (6,4). Size 0 succeeds with the offset of the first entry and
    // changes nothing, but fails on an empty list.
    const TakeCase cases[] = {
        {{{0, 4}, {10, 8}, {30, 20}}, 8, true, {10, 8}, {{0, 4}, {30, 20}}},
        {{{0, 4}, {10, 20}}, 6, true, {10, 6}, {{0, 4}, {16, 14}}},
        {{{0, 10}, {20, 6}}, 6, true, {0, 6}, {{6, 4}, {20, 6}}},
        {{{0, 4}}, 5, false, {0, 0}, {{0, 4}}},
        {{{3, 4}, {10, 2}}, 0, true, {3, 0}, {{3, 4}, {10, 2}}},
        {{}, 0, false, {0, 0}, {}},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.start) + " take " + std::to_string(c.size));
        UnusedBlockManager m = Make(c.start);
        // 99 is a value no row expects, so an output left unwritten shows up; a failed take must
        // set it to (0,0).
        UnusedBlock out{99, 99};
        EXPECT_EQ(m.BlockTake(&c.size, &out), c.taken);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(Testing::Entries(m), c.expect);
    }
}

struct ExtendCase {
    Blocks start;
    std::uint64_t minimum;
    bool extended;
    std::uint64_t granted;
    Blocks expect;
};

TEST(UnusedBlockManagerTest, ExtendAfterGrowsFromTheEntryAtTheEnd) {
    const std::uint64_t end = 100;
    const std::uint64_t wanted = 10;
    const std::uint64_t valueSize = 4;
    // Ten values of 4 bytes want 40 bytes from offset 100. With (100,18) only 4 whole values fit,
    // 16 bytes, and (116,2) stays; with (100,6) one value fits, fewer than the minimum of 2, and
    // nothing is taken. An entry that contains 100 without starting there does not count.
    const ExtendCase cases[] = {
        {{{100, 80}}, 2, true, 10, {{140, 40}}},
        {{{100, 40}}, 2, true, 10, {}},
        {{{100, 8}}, 2, true, 2, {}},
        {{{100, 18}}, 2, true, 4, {{116, 2}}},  // whole values only
        {{{100, 6}}, 2, false, 0, {{100, 6}}},
        {{{90, 20}}, 2, false, 0, {{90, 20}}},
        {{{104, 8}}, 2, false, 0, {{104, 8}}},
        {{{20, 10}, {100, 80}, {200, 1}}, 2, true, 10, {{20, 10}, {140, 40}, {200, 1}}},
        {{{100, 80}}, 0, true, 10, {{140, 40}}},
        // minimum x value size beyond 64 bits is more than any entry holds
        {{{100, 80}}, std::uint64_t{1} << 62, false, 0, {{100, 80}}},
    };
    for (const ExtendCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.start) + " min " + std::to_string(c.minimum));
        UnusedBlockManager m = Make(c.start);
        // A wanted count below the minimum is refused, so it is raised for the row with minimum
        // 2^62. There 2^62 x 4 is 2^64, which wraps to 0 and would seem to fit.
        const std::uint64_t want = std::max(wanted, c.minimum);
        std::uint64_t granted = 99;
        EXPECT_EQ(m.ExtendAfter(&end, &c.minimum, &want, &valueSize, &granted), c.extended);
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(Testing::Entries(m), c.expect);
    }
}

TEST(UnusedBlockManagerTest, ExtendAfterRefusesWantedBelowMinimumAndValueSizeZero) {
    UnusedBlockManager m = Make({{100, 80}});
    const std::uint64_t end = 100;
    const std::uint64_t two = 2;
    const std::uint64_t one = 1;
    const std::uint64_t zero = 0;
    std::uint64_t granted = 0;
    ExpectOutcome([&] { m.ExtendAfter(&end, &two, &one, &one, &granted); }, -21,
                  "Parameter Range!");
    // Room divided by the value size gives the number of values, so zero has to be turned away
    // before that.
    ExpectOutcome([&] { m.ExtendAfter(&end, &one, &two, &zero, &granted); }, -21,
                  "Parameter Range!");
    EXPECT_EQ(Testing::Entries(m), (Blocks{{100, 80}}));
}

TEST(UnusedBlockManagerTest, StatisticsCountAndClear) {
    std::uint64_t average = 9;
    std::uint64_t largest = 9;
    std::uint64_t smallest = 9;
    UnusedBlockManager m = Make({{0, 4}, {10, 8}, {30, 20}});
    m.StatisticsGet(&average, &largest, &smallest);
    EXPECT_EQ(average, 10u);
    EXPECT_EQ(largest, 20u);
    EXPECT_EQ(smallest, 4u);

    Make({{0, 1}, {5, 2}}).StatisticsGet(&average, &largest, &smallest);
    EXPECT_EQ(average, 1u);  // rounded down

    EXPECT_EQ(m.Count(), 3u);
    m.Clear();
    EXPECT_EQ(m.Count(), 0u);
    // Without entries there is no count to divide by and no smallest entry, so all three are 0 and
    // the old outputs are overwritten.
    m.StatisticsGet(&average, &largest, &smallest);
    EXPECT_EQ(average, 0u);
    EXPECT_EQ(largest, 0u);
    EXPECT_EQ(smallest, 0u);
}

TEST(UnusedBlockManagerTest, CheckNamesTheFirstBrokenPair) {
    // An entry (10,5) ends with byte 14: a next offset of 14 overlaps, 15 touches and 16 leaves a
    // gap. The last list is broken twice, and the error must come from the pair 10 and 12, not the
    // later 12 and 3.
    const struct {
        Blocks list;
        const char* text;
    } cases[] = {
        {{{10, 5}, {16, 3}, {30, 1}}, nullptr},
        {{}, nullptr},
        {{{10, 5}, {10, 3}}, "Wrong sorting order!"},
        {{{10, 5}, {5, 1}}, "Wrong sorting order!"},
        {{{10, 5}, {14, 3}}, "Overlapping blocks!"},
        {{{10, 5}, {15, 3}}, "Continous blocks found!"},
        {{{10, 0}, {11, 1}},
         "Continous blocks found!"},  // an empty entry's last byte is its offset
        {{{0, 2}, {10, 5}, {12, 1}, {3, 1}}, "Overlapping blocks!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        UnusedBlockManager m;
        Testing::Craft(m, c.list);
        ExpectOutcome([&] { m.Check(); }, c.text == nullptr ? kNoError : -21, c.text);
    }
}

TEST(UnusedBlockManagerTest, HeapManager) {
    UnusedBlockManager* m = UnusedBlockManager::Create();
    Add(*m, 1, 2);
    EXPECT_EQ(m->Count(), 1u);
    UnusedBlockManager::Destroy(m);
    UnusedBlockManager::Destroy(nullptr);
}

// The free bytes of a small file as a set of bytes; its maximal runs are the entries the list
// must hold.
class ByteModel {
  public:
    explicit ByteModel(std::uint64_t size) : free(size, false) {}

    Blocks Runs() const {
        Blocks runs;
        for (std::uint64_t i = 0; i < free.size(); ++i) {
            if (!free[i]) continue;
            if (i > 0 && free[i - 1]) {
                // runs is not empty here: the free byte before this one has already opened a run.
                ++runs.back().size;
            } else {
                runs.push_back({i, 1});
            }
        }
        return runs;
    }
    bool AnyFree(std::uint64_t o, std::uint64_t n) const {
        // With n = 0 the loop does not run, so an empty range never overlaps, matching an add that
        // changes nothing.
        for (std::uint64_t i = o; i < o + n; ++i) {
            if (free[i]) return true;
        }
        return false;
    }
    void Set(std::uint64_t o, std::uint64_t n, bool value) {
        for (std::uint64_t i = o; i < o + n; ++i) free[i] = value;
    }

  private:
    std::vector<bool> free;
};

TEST(UnusedBlockManagerTest, RandomSequencesMatchAByteSetModel) {
    constexpr std::uint64_t kFile = 160;
    // Fixed seeds repeat the same run, though the distribution may give other numbers with another
    // standard library.
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        auto pick = [&](std::uint64_t low, std::uint64_t high) {
            return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
        };
        ByteModel model(kFile);
        UnusedBlockManager m;
        Blocks handedOut;  // ranges taken, to be given back later
        // Stops at the first mismatch: afterwards list and model differ, and further steps would
        // mostly report that again.
        for (int step = 0; step < 5000 && !HasFailure(); ++step) {
            // On average three in ten steps add, two give a range back, three take and two extend.
            // With nothing handed out, the two that would give back take instead.
            const std::uint64_t kind = pick(0, 9);
            // An arbitrary add may have freed bytes of a range handed out, so a range given back
            // may overlap as well.
            auto add = [&](std::uint64_t o, std::uint64_t n) {
                const bool overlaps = model.AnyFree(o, n);
                ExpectOutcome([&] { Add(m, o, n); }, overlaps ? -18 : kNoError,
                              overlaps ? "Bloocks are overlapping!" : nullptr);
                if (!overlaps) model.Set(o, n, true);
            };
            if (kind < 3) {  // add an arbitrary range
                const std::uint64_t o = pick(0, kFile - 1);
                add(o, pick(0, std::min<std::uint64_t>(12, kFile - o)));
            } else if (kind < 5 && !handedOut.empty()) {  // give a taken range back
                const std::size_t i = pick(0, handedOut.size() - 1);
                const UnusedBlock b = handedOut[i];
                handedOut.erase(handedOut.begin() + static_cast<std::ptrdiff_t>(i));
                add(b.offset, b.size);
            } else if (kind < 8) {  // take
                const std::uint64_t n = pick(0, 20);
                UnusedBlock expected{};
                bool found = false;
                // The first run that is long enough is the lowest, which is the rule the manager
                // has to follow; size 0 accepts the first run of all.
                for (const UnusedBlock& run : model.Runs()) {
                    if (run.size >= n) {
                        expected = {run.offset, n};
                        found = true;
                        break;
                    }
                }
                UnusedBlock out;
                EXPECT_EQ(m.BlockTake(&n, &out), found);
                EXPECT_EQ(out, expected);
                if (found && n > 0) {
                    model.Set(out.offset, out.size, false);
                    handedOut.push_back(out);
                }
            } else {  // extend behind a run's start or anywhere
                const Blocks runs = model.Runs();
                // Three times in four, when there is a run, the start of one is used, since a
                // random offset matches a start less often.
                const std::uint64_t end = (!runs.empty() && pick(0, 3) != 0)
                                              ? runs[pick(0, runs.size() - 1)].offset
                                              : pick(0, kFile);
                const std::uint64_t minimum = pick(0, 4);
                // Built on minimum, and valueSize starts at 1, so the two refused parameter ranges
                // do not occur.
                const std::uint64_t wanted = minimum + pick(0, 6);
                const std::uint64_t valueSize = pick(1, 5);
                std::uint64_t expectedGrant = 0;
                bool expected = false;
                for (const UnusedBlock& run : runs) {
                    if (run.offset == end && minimum * valueSize <= run.size) {
                        expected = true;
                        // A run of 18 bytes with 4-byte values holds 4, so a wish for 6 is granted
                        // 4. At most one run starts at end, so the result is set once.
                        expectedGrant = std::min(wanted, run.size / valueSize);
                    }
                }
                std::uint64_t granted = 99;
                EXPECT_EQ(m.ExtendAfter(&end, &minimum, &wanted, &valueSize, &granted), expected);
                EXPECT_EQ(granted, expectedGrant);
                // Success with 0 values is possible: with minimum 0, a run shorter than one value
                // still counts as extended.
                if (expected && granted > 0) {
                    model.Set(end, granted * valueSize, false);
                    handedOut.push_back({end, granted * valueSize});
                }
            }
            // Check covers the order and the gaps, the comparison then the exact bytes;
            // neighbouring entries left unjoined would fail both.
            EXPECT_NO_THROW(m.Check());
            EXPECT_EQ(Testing::Entries(m), model.Runs()) << "step " << step;
        }
    }
}

}  // namespace
}  // namespace oq::util::file::bin
