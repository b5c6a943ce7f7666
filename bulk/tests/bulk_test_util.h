// Helpers of the bulk engine tests: member files laid byte by byte in a fresh folder, records,
// and test access to a member file's lists and counters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bulk/channel.h"
#include "bulk/data_type.h"
#include "bulk/file_group.h"
#include "bulk/member_file.h"
#include "bulk/tests/unused_block_testing.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/tests/file_io_test_util.h"
#include "platform/alloc.h"
#include "platform/fs.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"

namespace oq::util::file::bin {

// Opens FileImp's private lists and counters to the tests. The lists and counters come back as
// copies, but Info returns the live record, so a test can change count or byteOffset without going
// through the engine.
struct FileImpTesting {
    static Blocks Free(const FileImp& f) { return UnusedBlockManagerTesting::Entries(*f.unused); }
    static void FreeSet(FileImp& f, const Blocks& blocks) {
        UnusedBlockManagerTesting::Craft(*f.unused, blocks);
    }
    static Blocks Held(const FileImp& f) { return Blocks(f.heldBack.Begin(), f.heldBack.End()); }
    static std::uint64_t Floor(const FileImp& f) { return f.floor; }
    static double Multiplier(const FileImp& f) { return f.dynamicMultiplier; }
    // Counters 1 to 5.
    static std::vector<std::uint64_t> Counters(const FileImp& f) {
        // Callers pick counters by position: index 1 is growth into the free range behind a
        // channel, index 3 growth at the file's end, index 4 a move to the end.
        return {f.placedInFree, f.grownInto, f.foundByScan, f.grownAtEnd, f.movedToEnd};
    }
    static std::uint32_t LiveCount(const FileImp& f) { return f.live.Size(); }
    static std::uint32_t RetiredCount(const FileImp& f) { return f.retired.Size(); }
    // The cast is unchecked: c must really be a ChannelImp, not another implementation of
    // IChannel.
    static ChannelInfo& Info(IChannel* c) { return static_cast<ChannelImp*>(c)->info; }
    static std::uint64_t Want(FileImp& f, IChannel* c, std::uint64_t n) {
        return f.WantGet(*static_cast<ChannelImp*>(c), n);
    }
};

struct FileGroupImpTesting {
    // A group over a path of the given style, for the naming rules.
    static FileGroupImp* Make(const rgo::String& path, rgo::osdep::PathStyle style) {
        // Made with new, so the caller must give it back, for example through Held.
        return new FileGroupImp(path, 1, false, style);
    }
    static rgo::String NameBuild(const FileGroupImp& g, std::uint32_t type) {
        return g.FileNameBuild(type);
    }
};

namespace testing {

using oq::util::file::testing::ExpectRaised;
using oq::util::file::testing::Text;

// Takes int so that values such as 0xFE can be listed without a narrowing error; the cast keeps
// the same eight bits.
inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

template <class T>
std::string BytesOf(const std::vector<T>& values) {
    // Copies the values in the host's byte order: five 16-bit values give 10 bytes. The test for
    // empty is needed because data() may then be null, which memcpy must not receive.
    std::string s(values.size() * sizeof(T), '\0');
    if (!values.empty()) std::memcpy(s.data(), values.data(), s.size());
    return s;
}

// Only the pointer is passed on, so the text ends at the first zero character.
inline rgo::String Wide(const std::u16string& s) {
    return rgo::String(s.c_str());
}

// Releases a member file or group at the end of a scope.
template <class F>
struct Held {
    F* file = nullptr;
    explicit Held(F* f) : file(f) {}
    ~Held() { Reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Clears the pointer after the release, so a test can close the file early and the destructor
    // does not release it twice.
    void Reset() {
        if (file != nullptr) file->Release();
        file = nullptr;
    }
    F* operator->() const { return file; }
    F& operator*() const { return *file; }
};

class BulkTest : public ::testing::Test {
  protected:
    // Reset on both sides of a test, so a fault that one test leaves armed does not reach the
    // next.
    void SetUp() override { oq::testing::SeamsReset(); }
    void TearDown() override { oq::testing::SeamsReset(); }

    rgo::String Path(const std::string& name) const { return Wide(dir.Wide(name)); }
    // A member file over the bytes `content` (mode 1), or a new one (mode 0).
    FileImp* Open(const std::string& name, const std::string& content, bool readOnly = false) {
        dir.Write(name, content);
        return FileImp::Create(Path(name), 1, 1, readOnly);
    }
    FileImp* Make(const std::string& name) { return FileImp::Create(Path(name), 1, 0, false); }
    // Fields not set here keep ChannelInfo's defaults; tests of block layouts set blockSize,
    // blockOffset and valuesPerScan afterwards.
    ChannelInfo Record(const std::string& name, std::uint32_t type, std::uint64_t count,
                       std::uint64_t byteOffset, std::uint32_t order = 1) const {
        ChannelInfo r;
        r.fileName = Path(name);
        r.dataType = type;
        r.count = count;
        r.byteOffset = byteOffset;
        r.byteOrder = order;
        return r;
    }
    template <class T>
    std::vector<T> Read(IChannel* c, std::uint32_t type, std::uint64_t start = 0,
                        std::uint64_t count = ~std::uint64_t{0}) {
        const std::uint64_t size = c->SizeGet();
        // Clamps to what the channel holds, without a wrapping subtraction when start is past the
        // end. With size 11 and start 7 the default count becomes 4.
        const std::uint64_t n = start >= size ? 0 : std::min(count, size - start);
        std::vector<T> values(n);
        std::uint64_t read = 0;
        c->ValuesRead(type, &start, &n, &read, values.data());
        EXPECT_EQ(read, n);
        return values;
    }
    template <class T>
    void Write(IChannel* c, std::uint32_t type, std::uint64_t start, const std::vector<T>& values) {
        const std::uint64_t n = values.size();
        c->ValuesWrite(type, &start, &n, values.data());
    }

    // Belongs to the fixture, so it outlives the Held files in a test's body, which are released
    // before the folder object is destroyed.
    oq::testing::TempDir dir;
};

}  // namespace testing
}  // namespace oq::util::file::bin
