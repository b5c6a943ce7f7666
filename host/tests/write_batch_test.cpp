/*
 * Checks how WriteBatch gathers small writes before they reach a file, by putting a recording file
 * beneath it. Put sends pieces of known bytes into the batch, RecordingFile notes what comes out
 * at the other end, and the tests compare the two for grouping, order and completeness. Two tests
 * bring in a failure: a refused allocation, after which the bytes must still arrive, and a
 * throwing file, after which the batch must go on failing. The file is declared ahead of the batch
 * in each test, so it is still there when the batch is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_exception.h"
#include "foundation/file_io.h"
#include "host/write_batch.h"
#include "platform/alloc.h"

namespace {

using oq::xml::dom::WriteBatch;
// Edge cases are written relative to this size, so they stay at the edge if it changes. The case 3
// + 4096 + 5000 = 9099 also needs a batch of at least 9099 bytes.
constexpr std::size_t kBatch = WriteBatch::kBatchSize;

// Records the count of every Write and the bytes written; Write throws when asked to. Flush
// records a zero count.
class RecordingFile final : public oq::util::file::IFileIO {
  public:
    // Kept in call order, so one comparison shows both the grouping and the place of a flush among
    // the writes.
    std::vector<std::uint64_t> writes;
    std::string bytes;
    bool failWrites = false;

    std::uint32_t Write(const std::uint64_t& count, const void* source) override {
        // Thrown before anything is recorded, so a failed write leaves neither a count nor bytes
        // behind.
        if (failWrites) {
            throw oq::util::file::Exception(-15, u"Not enough bytes written to file!", "FileIO",
                                            158);
        }
        writes.push_back(count);
        bytes.append(static_cast<const char*>(source), static_cast<std::size_t>(count));
        return static_cast<std::uint32_t>(count);
    }
    void Flush() override { writes.push_back(0); }
    // The count is constant because the object lives on the test's stack: a release must not
    // delete it.
    std::uint32_t Release() override { return 1; }
    std::uint32_t AddRef() override { return 1; }

    void Open(const std::uint8_t&) override { Unexpected(); }
    void Delete() override { Unexpected(); }
    void Close() override { Unexpected(); }
    void PositionSet(const std::uint64_t&) override { Unexpected(); }
    void ByteWriteAt(const std::uint64_t&, const std::uint8_t&) override { Unexpected(); }
    std::uint8_t ByteReadAt(const std::uint64_t&) override { return Unexpected(); }
    void Fill(const std::uint64_t&, const std::uint64_t&, const std::uint8_t&) override {
        Unexpected();
    }
    std::uint32_t WriteAt(const std::uint64_t&, const std::uint64_t&, const void*) override {
        return Unexpected();
    }
    std::uint32_t ReadAt(const std::uint64_t&, const std::uint64_t&, void*) override {
        return Unexpected();
    }
    std::uint64_t ReadSome(const std::uint64_t&, void*, std::uint64_t&) override {
        return Unexpected();
    }
    std::uint32_t Read(const std::uint64_t&, void*) override { return Unexpected(); }
    std::uint64_t SizeGet() override { return Unexpected(); }
    const oq::rgo::String& FileNameGet() const override { return name; }
    std::uint64_t BlockSizeGet() const override { return 52428800; }
    void Truncate() override { Unexpected(); }

  private:
    // ADD_FAILURE marks the test as failed but lets it run on, so a value is still needed; the
    // zero widens to whichever integer type the caller returns.
    std::uint8_t Unexpected() {
        ADD_FAILURE() << "unexpected call";
        return 0;
    }
    oq::rgo::String name;
};

// Pieces of distinct bytes, so that a lost, doubled or reordered piece shows.
std::string Put(WriteBatch& batch, const std::vector<std::size_t>& pieces) {
    std::string all;
    char fill = 'a';
    for (const std::size_t count : pieces) {
        const std::string piece(count, fill);
        fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
        // The piece dies at the end of this turn of the loop, so a batch that kept the pointer
        // instead of the bytes would deliver wrong content later. The full count is expected even
        // while the bytes are only held.
        EXPECT_EQ(batch.Write(count, piece.data()), count);
        all += piece;
    }
    return all;
}

TEST(WriteBatch, GathersPiecesAndKeepsTheirBytesInOrder) {
    // A piece that does not fit pushes out what is held first: with kBatch - 1 bytes held, 2 more
    // would make kBatch + 1, so kBatch - 1 goes out alone and the 2 wait for Drain. One byte
    // instead of 2 fills the batch exactly and gives a single write. No piece is split in these
    // cases.
    const struct {
        std::vector<std::size_t> pieces;
        std::vector<std::uint64_t> passed;  // the writes the file gets, with Drain at the end
    } cases[] = {
        {{}, {}},
        {{3, 4096, 5000}, {9099}},
        {{kBatch - 1, 1}, {kBatch}},
        {{kBatch - 1, 2}, {kBatch - 1, 2}},
        {{10, kBatch}, {10, kBatch}},
        {{kBatch + 1, 7}, {kBatch + 1, 7}},
    };
    for (const auto& c : cases) {
        RecordingFile file;
        std::string expected;
        {
            WriteBatch batch(&file);
            expected = Put(batch, c.pieces);
            batch.Drain();
        }
        // Compared after the batch is gone, so a destructor that wrote the drained bytes again
        // would show as an extra entry.
        EXPECT_EQ(file.writes, c.passed) << c.pieces.size();
        EXPECT_EQ(file.bytes, expected);
    }
}

TEST(WriteBatch, OtherOperationsSeeEveryWriteMadeBefore) {
    RecordingFile file;
    WriteBatch batch(&file);
    const std::string expected = Put(batch, {5, 6});
    batch.Flush();
    // The held 5 and 6 bytes leave as one write of 11 ahead of the flush; the wrong order would
    // give 0, 11.
    EXPECT_EQ(file.writes, (std::vector<std::uint64_t>{11, 0}));
    EXPECT_EQ(file.bytes, expected);
}

TEST(WriteBatch, WithoutItsBatchEveryWriteGoesStraightThrough) {
    RecordingFile file;
    {
        // Armed only around the constructor, where the batch asks for its memory, and reset before
        // the pieces are written.
        oq::platform::fault::AllocFailAtLeast(kBatch);
        WriteBatch batch(&file);
        oq::platform::fault::AllocReset();
        const std::string expected = Put(batch, {3, 4096, 1});
        batch.Drain();
        EXPECT_EQ(file.bytes, expected);
    }
    EXPECT_EQ(file.writes, (std::vector<std::uint64_t>{3, 4096, 1}));
}

// A caller that drops the failure (the serializer's target does in its destructor) must not
// make a short file look complete.
TEST(WriteBatch, AFailureDroppedByTheCallerFailsEveryLaterCall) {
    RecordingFile file;
    WriteBatch batch(&file);
    // One byte short of full, so nothing has reached the file yet and the 2 bytes below force the
    // first pass.
    Put(batch, {kBatch - 1});
    file.failWrites = true;
    try {
        Put(batch, {2});
        ADD_FAILURE() << "the pass should fail";
    } catch (const oq::util::file::Exception& error) {
        EXPECT_EQ(error.Code(), -15);
    }
    // The file would accept writes again, so the errors below can only come from the batch
    // remembering the first one.
    file.failWrites = false;
    for (int call = 0; call < 3; ++call) {
        try {
            if (call == 0) batch.Drain();
            if (call == 1) Put(batch, {1});
            if (call == 2) batch.Flush();
            ADD_FAILURE() << "call " << call << " should fail";
        } catch (const oq::util::file::Exception& error) {
            EXPECT_EQ(error.Code(), -15) << call;
        }
    }
    // Neither the held bytes nor the later piece got through, and no flush did either, as that
    // would have left a zero.
    EXPECT_TRUE(file.writes.empty());
}

}  // namespace
