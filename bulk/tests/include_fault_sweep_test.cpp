// Every allocation and file call of a save of a multi-file set, and of a block delete, failing
// in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bulk/tests/include_test_util.h"
#include "host/dom_helper.h"
#include "host/dom_save.h"
#include "host/set_journal.h"
#include "platform/fs.h"
#include "platform/testing/child_process.h"
#include "platform/testing/fault_sweep.h"

namespace {

using oq::rgo::String;
using oq::testing::Seam;
using QRV::testing::IncludeTest;
using QRV::testing::Narrow;
using Files = std::map<std::string, std::string>;

// Copies the values in memory order, which agrees with the byteOrder of kInclude on a
// little-endian machine.
std::string Bytes(const void* data, std::size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

// Three member files, one per type, each with free room before its block.
Files SetFiles() {
    // The files are 24, 32 and 8 bytes long, of which the blocks need 12, 16 and 4. Packing
    // therefore shrinks each one, and a packed file can be told from an old one by its size.
    const std::int32_t i32[] = {1, -2, 3};
    const double f64[] = {0.5, 1.5};
    const std::uint8_t u8[] = {7, 8, 9, 10};
    return {{"h.i32", std::string(12, '\0') + Bytes(i32, sizeof i32)},
            {"h.f64", std::string(16, '\0') + Bytes(f64, sizeof f64)},
            {"h.u8", std::string(4, '\0') + Bytes(u8, sizeof u8)}};
}

// The byte offsets 12, 16 and 4 must equal the zero padding in SetFiles. The highest id is inc3,
// so the next block created is inc4.
const char kInclude[] =
    "<kor:include>"
    "<file url=\"h.i32\" byteOrder=\"littleEndian\"><block id=\"inc1\" byteOffset=\"12\" "
    "length=\"3\" valueType=\"eInt32Kor\"/></file>"
    "<file url=\"h.f64\" byteOrder=\"littleEndian\"><block id=\"inc2\" byteOffset=\"16\" "
    "length=\"2\" valueType=\"eFloat64Kor\"/></file>"
    "<file url=\"h.u8\" byteOrder=\"littleEndian\"><block id=\"inc3\" byteOffset=\"4\" "
    "length=\"4\" valueType=\"eInt8Kor\"/></file>"
    "</kor:include>";

const std::vector<std::int64_t> kI32 = {1, -2, 3};
const std::vector<std::int64_t> kF64 = {0, 1};  // 0.5 and 1.5 converted
const std::vector<std::int64_t> kU8 = {7, 8, 9, 10};

// Wraps the calls of a save so that a sweep sees only true or false, and adds checks of the set in
// memory and after reopening.
class IncludeSweep : public IncludeTest {
  protected:
    // Puts back the same start for every round. The old include goes first because it holds the
    // member files open. No header is laid on disk; h.qrv appears only through a save.
    void Lay(const Files& files) {
        include.reset();
        oq::testing::FolderLay(dir.Path(), files);
        Parse(kInclude);
        Open(0, u".qrx");
    }
    // Commit, a header write, then CommitDone, or CommitUndo when the header was not replaced.
    bool Save() {
        try {
            include->Commit(0);
        } catch (...) {
            // A Commit that throws gets no CommitUndo from here: the checks expect the old set
            // right after it, so Commit has to put back what it had taken over.
            return false;
        }
        // Lives outside the inner block because the Save object is gone by the time the outer
        // handler needs the answer.
        bool replaced = false;
        try {
            bool readOnly = false;
            oq::xml::dom::Save save(P("h.qrv"), false, false, false, readOnly);
            try {
                save.Write(parser->DocumentGet(), true, nullptr, nullptr);
                include->CommitDone();
                return true;
            } catch (...) {
                // Asked while the Save object still exists; the rethrow then destroys it before
                // the set is committed or undone.
                replaced = save.ReplacedGet();
                throw;
            }
        } catch (...) {
            if (replaced) {
                // The header on disk already names the new offsets, so undoing the members now
                // would leave header and files in disagreement. The result is still false, since
                // the save raised an error.
                include->CommitDone();
            } else {
                try {
                    include->CommitUndo();
                } catch (...) {
                }
            }
            return false;
        }
    }
    // Every block element as its channel's record gives it.
    void ExpectElementsMatch() {
        for (const char16_t* id : {u"inc1", u"inc2", u"inc3"}) {
            // Needs the concrete class, as the channel behind a block id is reached through
            // ToInclude.
            const auto* record =
                static_cast<QRV::ToInclude*>(include.get())->ChannelGet(String(id))->InfoGet();
            EXPECT_EQ(Attribute(Block(id), u"byteOffset"), std::to_string(record->byteOffset));
            EXPECT_EQ(Attribute(Block(id), u"length"), std::to_string(record->count));
        }
    }
    // Proves the set from the elements as they now stand: after a failed save the old offsets must
    // still find the old values, after a good one the new offsets must.
    void ExpectValuesAfterReopen() {
        Reparse();
        // A failed ASSERT leaves only this helper, so loops in the tests look at HasFatalFailure
        // themselves.
        ASSERT_NO_THROW(Open(1));
        EXPECT_EQ(Values(u"inc1"), kI32);
        EXPECT_EQ(Values(u"inc2"), kF64);
        EXPECT_EQ(Values(u"inc3"), kU8);
    }
};

TEST_F(IncludeSweep, SaveOfAMultiFileSet) {
    const Files before = SetFiles();
    Lay(before);
    // A save without faults gives the reference content. The header is left out of the comparisons
    // because the laid set has none.
    ASSERT_TRUE(Save());
    include.reset();
    Files after = oq::testing::FolderContent(dir.Path());
    after.erase("h.qrv");
    // If a file did not shrink, the old and the new content would be equal and the sweep could not
    // tell them apart.
    for (const auto& [name, bytes] : before) ASSERT_LT(after.at(name).size(), bytes.size()) << name;
    ASSERT_EQ(after.size(), 3U);
    // Each seam is swept alone, so the check after success can treat failed deletes differently
    // and the counts can be read per seam.
    for (const Seam seam : oq::testing::AllSeams()) {
        const oq::testing::SeamCounts counts = oq::testing::Sweep(
            {seam}, 8, [&] { Lay(before); }, [&] { return Save(); },
            [&] {
                // Runs while the include is still open, as it compares the elements with the live
                // channels.
                ExpectElementsMatch();
                include.reset();  // Windows reads no file that the include holds
                Files content = oq::testing::FolderContent(dir.Path());
                content.erase("h.qrv");
                oq::testing::ExpectContent(content, before);
                ExpectValuesAfterReopen();
            },
            [&] {
                // Saving an already packed set again must succeed and leave the same files.
                EXPECT_TRUE(Save()) << "a second save";
                include.reset();
                Files content = oq::testing::FolderContent(dir.Path());
                content.erase("h.qrv");
                // A failed delete does not fail the save but may leave a dot-named file behind, so
                // such names are dropped before comparing. With other seams a leftover is an
                // error.
                if (seam == Seam::Delete) {
                    for (auto entry = content.begin(); entry != content.end();) {
                        entry = entry->first.size() > 5 && entry->first[0] == '.'
                                    ? content.erase(entry)
                                    : std::next(entry);
                    }
                }
                oq::testing::ExpectContent(content, after);
                ExpectValuesAfterReopen();
            });
        if (HasFatalFailure()) return;
        // A seam that was never reached would let the sweep pass without testing anything; a
        // packing save surely moves and writes files.
        if (seam == Seam::Move || seam == Seam::Write) {
            EXPECT_GT(counts.at(seam), 0U);
        }
    }
}

// A delete is all or nothing. After a failed allocation the element and its values are still there
// and the set can be saved; after success both the element and the channel are gone.
TEST_F(IncludeSweep, BlockDeleteUnderFailingAllocations) {
    const Files before = SetFiles();
    const oq::testing::SeamCounts counts = oq::testing::Sweep(
        {Seam::Alloc}, 0, [&] { Lay(before); },
        [&] {
            try {
                include->BlockDelete(String(u"inc1"));
                return true;
            } catch (...) {
                return false;
            }
        },
        [&] {
            EXPECT_NE(Block(u"inc1"), nullptr);
            EXPECT_EQ(Values(u"inc1"), kI32);
            ASSERT_TRUE(Save());
            ExpectValuesAfterReopen();
        },
        [&] {
            EXPECT_EQ(Block(u"inc1"), nullptr);
            // The id is unknown to the include once its block is deleted, and asking for its count
            // throws the bare code 37.
            EXPECT_EQ(BareOf([&] { include->ValueCountGet(String(u"inc1")); }), 37U);
        });
    EXPECT_GT(counts.at(Seam::Alloc), 0U);
}

TEST_F(IncludeSweep, BlockCreateUnderFailingAllocations) {
    const Files before = SetFiles();
    const std::int32_t values[] = {4, 5, 6};
    // The first argument is the host type tag, here 3 for 32-bit integers, and the second the
    // number of values.
    const DataCache::ValueArrayVq array(3, 3, const_cast<std::int32_t*>(values), false);
    const std::vector<std::int64_t> expected = {4, 5, 6};
    const oq::testing::SeamCounts counts = oq::testing::Sweep(
        {Seam::Alloc}, 0, [&] { Lay(before); },
        [&] {
            try {
                String id;
                include->BlockCreateWithValues(id, &array);
                // The new id is one above the highest listed id, inc3. Any other id counts as a
                // failed round.
                return Narrow(id) == "inc4";
            } catch (...) {
                return false;
            }
        },
        [&] {
            // A block the failed call made stays, whole; no listed block is without its channel.
            if (Block(u"inc4") != nullptr) {
                EXPECT_EQ(Values(u"inc4"), expected);
            }
            ExpectElementsMatch();
            ASSERT_TRUE(Save());
            ExpectValuesAfterReopen();
        },
        [&] {
            EXPECT_EQ(Values(u"inc4"), expected);
            // A new block must not disturb the three old ones, which are read back after the save,
            // nor lose its own values on the reopen.
            ASSERT_TRUE(Save());
            ExpectValuesAfterReopen();
            EXPECT_EQ(Values(u"inc4"), expected);
        });
    EXPECT_GT(counts.at(Seam::Alloc), 0U);
}

TEST_F(IncludeSweep, AFailedSaveWhoseUndoFailsTooLeavesEveryElementAsItsChannel) {
    namespace fault = oq::platform::fault;
    const Files before = SetFiles();
    Lay(before);
    // Clears the counters, so that the numbers read after Commit belong to Commit alone.
    fault::FileReset();
    include->Commit(0);
    // The calls of a Commit without faults tell the loop how many flushes can fail and how many
    // moves come before an undo.
    const fault::FileCalls calls = fault::FileCallsGet();
    include->CommitDone();
    // A flush of the save fails after the take overs, then the first move back of the undo.
    for (std::uint64_t k = 1; k <= calls.flushes; ++k) {
        SCOPED_TRACE(k);
        Lay(before);
        fault::FileReset();
        fault::FlushFailNth(static_cast<std::uint32_t>(k));
        // A normal Commit makes calls.moves moves, so one more can come only from putting files
        // back. With 3 moves, the 4th fails.
        fault::MoveFailNth(static_cast<std::uint32_t>(calls.moves + 1));
        EXPECT_ANY_THROW(include->Commit(0));
        // Read before the reset, which clears the counters. A flush that fails early may leave too
        // few moves to reach the failing one, and then the undo was not hit.
        const bool undoFailed = fault::FileCallsGet().moves > calls.moves;
        fault::FileReset();
        if (undoFailed) ExpectElementsMatch();
    }
}

}  // namespace

// What a later open finds: the folder without the temporaries a killed replacement may leave
// (the next replacement of their target removes them) and the packed copy "~<member>" of a
// save killed before its journal (the member's next packing replaces it).
Files WithoutTemporaries(Files content) {
    for (auto entry = content.begin(); entry != content.end();) {
        // The length test comes first and keeps size() - 4 from wrapping around for short names. A
        // file like .h.i32.tmp is dropped by the first part and ~h.i32 by the second.
        const bool temporary = (entry->first.size() > 5 && entry->first[0] == '.' &&
                                entry->first.compare(entry->first.size() - 4, 4, ".tmp") == 0) ||
                               entry->first[0] == '~';
        entry = temporary ? content.erase(entry) : std::next(entry);
    }
    return content;
}

// Adds opening the set from the saved header, as a fresh process would, instead of from the fixed
// text in kInclude.
class IncludeCrash : public IncludeSweep {
  protected:
    // The include of the header as it lies on disk.
    void OpenFromDisk() {
        // The include goes before the parser because it works on elements of the parser's
        // document.
        include.reset();
        parser.reset();
        parser = std::make_unique<QRV::testing::Parser>(QRV::testing::Wide(Read("h.qrv")));
        // The old element belonged to the document just destroyed, so it has to be looked up again
        // before Open uses it.
        includeElement = domHelper::ChildElementGet(
            domHelper::DocumentFirstChildElementGet(parser->DocumentGet()), u"kor:include");
        Open(0, u".qrx");
    }
};

// The disk stops taking changes at every change of a save that packs every member file (the
// journal's write, the member moves, the header's rename, the deletes), the objects go without
// their cleanup, and the journal's replay gives the complete old set or the complete new one.
TEST_F(IncludeCrash, ACrashAtEveryChangeOfACompactingSaveLeavesTheOldOrTheNewSet) {
    // The old state needs a header on disk that fits the unpacked files; Commit(100) writes one
    // without moving any block.
    Lay(SetFiles());
    include->Commit(100);  // the old header, no member packed
    {
        bool readOnly = false;
        oq::xml::dom::Save save(P("h.qrv"), false, false, false, readOnly);
        save.Write(parser->DocumentGet(), true, nullptr, nullptr);
    }
    include->CommitDone();
    include.reset();
    const Files old = oq::testing::FolderContent(dir.Path());
    OpenFromDisk();
    ASSERT_TRUE(Save());
    include.reset();
    const Files packed = oq::testing::FolderContent(dir.Path());
    // Were header or member the same in both states, a roll back could not be told from a roll
    // forward.
    ASSERT_NE(packed.at("h.qrv"), old.at("h.qrv"));
    ASSERT_NE(packed.at("h.i32"), old.at("h.i32"));

    int rolledBack = 0;
    int rolledForward = 0;
    // Has no end condition of its own: it stops at the first k that the save no longer reaches,
    // when every change has had its turn.
    for (std::uint32_t k = 1;; ++k) {
        SCOPED_TRACE("crash at change " + std::to_string(k));
        include.reset();  // Windows removes no file that the include holds
        oq::testing::FolderLay(dir.Path(), old);
        OpenFromDisk();
        // Set only after the folder is laid and opened, so that the changes counted are those of
        // the save.
        oq::platform::fault::FreezeAtChange(k);
        const bool saved = Save();
        // Happens while the disk is still frozen, so the destructors cannot tidy up files that a
        // real crash would have left.
        include.reset();
        // Must be read before FileReset, which thaws the disk for the replay and clears the
        // answer.
        const bool crashed = oq::platform::fault::Frozen();
        oq::platform::fault::FileReset();
        if (!crashed) {
            EXPECT_TRUE(saved);
            EXPECT_GT(k, 6U) << "the journal, three moves in and the header's rename at least";
            break;
        }
        // Ends the test if the save never gets through, instead of looping for ever.
        ASSERT_LT(k, 200U);
        oq::host::JournalReplay(dir.Wide("h.qrv"));
        const Files content = WithoutTemporaries(oq::testing::FolderContent(dir.Path()));
        if (content == old) {
            ++rolledBack;
        } else if (content == packed) {
            ++rolledForward;
        } else {
            // Neither state matched, so this comparison is sure to fail and shows the difference
            // from the packed set.
            oq::testing::ExpectContent(content, packed);
            return;
        }
        // Equal bytes are not enough: the replayed header must also lead to the right values in
        // the member files.
        OpenFromDisk();
        EXPECT_EQ(Values(u"inc1"), kI32);
        EXPECT_EQ(Values(u"inc2"), kF64);
        EXPECT_EQ(Values(u"inc3"), kU8);
        if (HasFatalFailure()) return;
    }
    // Both directions have to occur, or one half of the replay would go untested.
    EXPECT_GT(rolledBack, 3);
    EXPECT_GT(rolledForward, 0);
}

// A child process saves the set over and over, each save growing or shrinking two blocks and
// packing their member files, and is killed with SIGKILL at seeded random moments; after each
// kill the journal's replay (as the next open makes it) leaves a set that reads back as the
// state before or after the save, and no journal.
TEST_F(IncludeCrash, AKilledCompactingSaveLeavesTheOldOrTheNewSet) {
    if (!oq::testing::ChildRunsHere()) GTEST_SKIP() << "no fork here";
    constexpr int kKills = 200;
    Lay(SetFiles());
    ASSERT_TRUE(Save());
    include.reset();
    const auto step = [&] {
        OpenFromDisk();
        // The direction is taken from the set on disk. A child's memory is lost with it, so the
        // parent cannot know which way the last save went.
        const bool grow = include->ValueCountGet(String(u"inc1")) == 3;
        const std::int32_t first = grow ? 4000 : 3;
        const std::int32_t second = grow ? 3000 : 2;
        include->ValueCountSet(String(u"inc1"), &first);
        include->ValueCountSet(String(u"inc2"), &second);
        if (grow) {
            // Grown values are whatever the room held: the whole blocks are written.
            std::vector<std::int32_t> ints(static_cast<std::size_t>(first));
            std::vector<double> doubles(static_cast<std::size_t>(second));
            for (std::size_t i = 0; i < ints.size(); ++i) ints[i] = static_cast<std::int32_t>(i);
            for (std::size_t i = 0; i < doubles.size(); ++i) doubles[i] = 0.5 + i;
            // The first three integers equal kI32 and the doubles begin with 0.5 and 1.5, so
            // shrinking back to 3 and 2 values gives exactly the small state again.
            ints[0] = 1;
            ints[1] = -2;
            ints[2] = 3;
            const DataCache::ValueArrayVq intArray(3, first, ints.data(), false);
            const DataCache::ValueArrayVq doubleArray(6, second, doubles.data(), false);
            const std::int32_t zero = 0;
            include->ValuesWrite(String(u"inc1"), &zero, &intArray);
            include->ValuesWrite(String(u"inc2"), &zero, &doubleArray);
        }
        return Save();
    };
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    ASSERT_TRUE(step());
    OpenFromDisk();
    // The 5000 passed here lies above both lengths, 4000 and 3000, so the whole blocks are
    // compared and not just their start.
    const auto large = std::make_pair(Values(u"inc1", 5000), Values(u"inc2", 5000));
    ASSERT_EQ(large.first.size(), 4000U);
    ASSERT_TRUE(step());
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    OpenFromDisk();
    const auto small = std::make_pair(Values(u"inc1", 5000), Values(u"inc2", 5000));
    ASSERT_EQ(small.first, kI32);
    // Closed before the first fork, so that no child starts with the parent's include open.
    include.reset();

    // A fixed seed repeats the same delays on each run, though where in the save a kill lands
    // still depends on the machine.
    std::mt19937 random(20270104);
    // Two saves took `took`; a forked child starts slower, so the moments reach past one save.
    std::uniform_int_distribution<long> moment(0, took.count() * 2);
    int sawSmall = 0;
    int sawLarge = 0;
    int replayed = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        {
            // The scope ends the child object before the replay touches the folder.
            oq::testing::KilledChild child;
            ASSERT_TRUE(child.Start([&] {
                // An exception must not leave the child's function; whatever the child did to the
                // files is judged by the parent.
                try {
                    step();
                } catch (...) {
                }
                include.reset();
                // A child that finishes its save early stays alive, so that a late kill still
                // finds a process. Such rounds check a completed save.
                std::this_thread::sleep_for(std::chrono::seconds(10));
            }));
            child.KillAfter(std::chrono::microseconds(moment(random)));
        }
        const oq::host::ReplayOutcome outcome = oq::host::JournalReplay(dir.Wide("h.qrv"));
        if (outcome == oq::host::ReplayOutcome::Back ||
            outcome == oq::host::ReplayOutcome::Forward) {
            ++replayed;
        }
        // A kill at any moment must leave a journal that the replay can use, or none at all.
        EXPECT_NE(outcome, oq::host::ReplayOutcome::Discarded);
        ASSERT_NO_THROW(OpenFromDisk());
        const auto now = std::make_pair(Values(u"inc1", 5000), Values(u"inc2", 5000));
        if (now == small) {
            ++sawSmall;
        } else if (now == large) {
            ++sawLarge;
        } else {
            std::string where;
            // Names the first place in each block that differs from the large state, which helps
            // to see how much of a save had reached the disk.
            for (std::size_t i = 0; i < now.first.size() && i < large.first.size(); ++i) {
                if (now.first[i] != large.first[i]) {
                    where += " inc1[" + std::to_string(i) + "]=" + std::to_string(now.first[i]);
                    break;
                }
            }
            for (std::size_t i = 0; i < now.second.size() && i < large.second.size(); ++i) {
                if (now.second[i] != large.second[i]) {
                    where += " inc2[" + std::to_string(i) + "]=" + std::to_string(now.second[i]);
                    break;
                }
            }
            ADD_FAILURE() << "a mix: " << now.first.size() << " and " << now.second.size() << where
                          << " outcome " << static_cast<int>(outcome);
        }
        EXPECT_EQ(Values(u"inc3"), kU8);
        include.reset();
        const Files content = WithoutTemporaries(oq::testing::FolderContent(dir.Path()));
        // Three members and the header make four; a journal left behind would be the fifth.
        EXPECT_EQ(content.size(), 4U) << oq::testing::ContentList(content);
        if (HasFailure()) return;
    }
    std::cout << "[ kill loop ] " << kKills << " kills of a compacting save: " << sawSmall
              << " old or new small, " << sawLarge << " large, " << replayed
              << " journals replayed\n";
    // If only one state ever showed up, the kills did not cover both results of a save.
    EXPECT_GT(sawSmall, 0);
    EXPECT_GT(sawLarge, 0);
}
