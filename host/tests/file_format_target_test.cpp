/*
 * Tests FileFormatTarget, which collects serializer output in a cache and passes it on to an
 * IFileIO. A recording file stands in for the real one and notes the size of each write, the bytes
 * and its reference count. The tests feed pieces of chosen sizes and compare the writes before and
 * after the target is destroyed, then make writes or the cache allocation fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_exception.h"
#include "foundation/file_io.h"
#include "host/error_value.h"
#include "host/file_format_target.h"
#include "host/tests/host_value_util.h"
#include "platform/alloc.h"

namespace {

using oq::xml::dom::FileFormatTarget;

// Records the count of every Write and the bytes written; Write throws when asked to.
class RecordingFile final : public oq::util::file::IFileIO {
  public:
    std::vector<std::uint64_t> writes;
    std::string bytes;
    bool failWrites = false;
    // The count starts at 1 for the test's own hold. The object lives on the stack, so Release
    // only counts down and deletes nothing.
    std::uint32_t references = 1;

    std::uint32_t Write(const std::uint64_t& count, const void* source) override {
        // The exception is thrown before anything is recorded, so a failed write leaves no trace
        // in `writes` or `bytes`.
        if (failWrites) {
            throw oq::util::file::Exception(-15, u"Writing data to file produced error!", "FileIO",
                                            155);
        }
        writes.push_back(count);
        bytes.append(static_cast<const char*>(source), static_cast<std::size_t>(count));
        return static_cast<std::uint32_t>(count);
    }
    std::uint32_t Release() override { return --references; }
    std::uint32_t AddRef() override { return ++references; }

    void Open(const std::uint8_t&) override { Unexpected(); }
    void Delete() override { Unexpected(); }
    void Close() override { Unexpected(); }
    void Flush() override { Unexpected(); }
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
    // Reports a call that the target has no reason to make. The returned 0 converts to the integer
    // types that the overrides return, which lets them share this one helper.
    std::uint8_t Unexpected() {
        ADD_FAILURE() << "the target calls only Write, AddRef and Release";
        return 0;
    }
    oq::rgo::String name;
};

// The piece is destroyed when this function returns, so writeChars has to copy or write the bytes
// before it comes back.
void Put(FileFormatTarget& target, std::size_t count, char fill) {
    const std::string piece(count, fill);
    target.writeChars(reinterpret_cast<const XMLByte*>(piece.data()), count, nullptr);
}

TEST(FileFormatTarget, PiecesGoThroughTheCacheOrStraightToTheFile) {
    // The second list holds the writes seen while the target is alive, the third adds what its
    // destructor flushes. For 4000, 96 and 3 the first two fill the 4096-byte cache exactly
    // without a write. The 3 no longer fit, so 4096 go out, and the last 3 follow at destruction.
    const struct {
        std::vector<std::size_t> pieces;
        std::vector<std::uint64_t> whileAlive;
        std::vector<std::uint64_t> atEnd;
    } cases[] = {
        // Exactly full, then one byte more flushes the full cache first.
        {{4096, 1}, {4096}, {4096, 1}},
        // A piece above the cache size flushes what waits, then bypasses the cache.
        {{10, 5000}, {10, 5000}, {10, 5000}},
        {{4000, 96, 3}, {4096}, {4096, 3}},
        {{2, 3}, {}, {5}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        RecordingFile file;
        std::string expected;
        {
            FileFormatTarget target(&file);
            // One reference belongs to the test and one to the target, which gives its own back
            // when it is destroyed.
            EXPECT_EQ(file.references, 2u);
            char fill = 'a';
            for (const std::size_t piece : c.pieces) {
                // Each piece uses the next letter, so swapped or lost pieces would show in the
                // byte comparison and not only in the sizes.
                Put(target, piece, fill);
                expected.append(piece, fill++);
            }
            EXPECT_EQ(file.writes, c.whileAlive);
        }
        EXPECT_EQ(file.writes, c.atEnd);
        EXPECT_EQ(file.bytes, expected);
        EXPECT_EQ(file.references, 1u);
    }
}

TEST(FileFormatTarget, FlushEmptiesTheCacheOnceEvenWhenTheWriteFails) {
    RecordingFile file;
    {
        FileFormatTarget target(&file);
        // An empty cache causes no write at all, not even one of length zero.
        target.flush();
        EXPECT_TRUE(file.writes.empty());
        Put(target, 3, 'x');
        file.failWrites = true;
        EXPECT_THROW(target.flush(), oq::util::file::Exception);
        file.failWrites = false;
        // The failed piece is not written again, neither by flush nor by the destructor.
        target.flush();
    }
    // Writes worked again after the failure, so a second attempt for the three bytes would have
    // been recorded here.
    EXPECT_TRUE(file.writes.empty());
    EXPECT_EQ(file.references, 1u);
}

TEST(FileFormatTarget, DestructorDropsTheFailureOfTheLastWrite) {
    RecordingFile file;
    {
        FileFormatTarget target(&file);
        Put(target, 3, 'x');
        // The pending bytes are written when the target goes out of scope at the brace below. The
        // exception must stay inside the destructor, since one that left it would end the program.
        file.failWrites = true;
    }
    EXPECT_TRUE(file.writes.empty());
    EXPECT_EQ(file.references, 1u);
}

TEST(FileFormatTarget, CacheAllocationFailureIsLocatedOutOfMemory) {
    RecordingFile file;
    // Armed after the file object exists, so that the failure hits the allocation made while the
    // target is constructed.
    oq::platform::fault::AllocFailNth(1);
    const DataCache::ToIntMsgVq error =
        oq::host::testing::HostValueOf([&] { FileFormatTarget target(&file); });
    EXPECT_EQ(error.CodeGet(), 81u);
    EXPECT_EQ(oq::host::testing::Text(error),
              u"FileFormatTarget(37): ERROR(81): Out of memory error: unable to create cache.");
    // The destructor does not run for an object whose constructor threw, so the constructor has to
    // leave the file's count balanced by itself.
    EXPECT_EQ(file.references, 1u);
}

}  // namespace
