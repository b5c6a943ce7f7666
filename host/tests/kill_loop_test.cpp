// A writer killed at any moment leaves the whole old or the whole new file, and no litter that
// grows: a child saves (or copies) a small and a large file alternately while the test kills it
// at seeded random moments.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/os_files.h"
#include "host/dom_save.h"
#include "host/tests/dom_document_util.h"
#include "platform/fs.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    if (!in) return bytes;
    in.seekg(0, std::ios::end);
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

constexpr int kKills = 200;
// The named temporaries' run shows the rule for systems without unnamed files.
constexpr int kNamedKills = 50;

// What is in the folder besides the names kept.
std::vector<fs::path> Litter(const fs::path& folder, const std::set<std::string>& kept) {
    std::vector<fs::path> litter;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (kept.count(entry.path().filename().string()) == 0) litter.push_back(entry.path());
    }
    return litter;
}

void SetBackTwoHours(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(2));
    }
}

struct KillLoop {
    fs::path folder;
    std::set<std::string> kept;  // the target and the test's own files
    std::function<void(bool large)> write;
    int kills = kKills;

    // Runs the loop; returns how many kills found the small and the large content.
    std::pair<int, int> Run(std::mt19937& random) {
        const fs::path target = folder / "target";
        const auto timed = [&](bool large) {
            const auto start = Clock::now();
            write(large);
            return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        };
        const auto smallTime = timed(false);
        const std::string small = Bytes(target);
        const auto largeTime = timed(true);
        const std::string large = Bytes(target);
        // A child is slower than the test itself at first (its pages are copied as it writes):
        // the moments reach past the end of the write it makes.
        std::uniform_int_distribution<long> smallMoment(0, smallTime.count() * 3);
        std::uniform_int_distribution<long> largeMoment(0, largeTime.count() * 2);
        int sawSmall = 0;
        int sawLarge = 0;
        for (int kill = 0; kill < kills; ++kill) {
            oq::testing::KilledChild child;
            // Each child writes the content the target does not hold, so that the writes
            // alternate, and then waits for its end.
            const bool toLarge = Bytes(target).size() == small.size();
            if (!child.Start([&] {
                    write(toLarge);
                    std::this_thread::sleep_for(std::chrono::seconds(10));
                })) {
                ADD_FAILURE() << "no child";
                break;
            }
            child.KillAfter(
                std::chrono::microseconds(toLarge ? largeMoment(random) : smallMoment(random)));
            const std::string now = Bytes(target);
            if (now == small) {
                ++sawSmall;
            } else if (now == large) {
                ++sawLarge;
            } else {
                ADD_FAILURE() << "kill " << kill << " left " << now.size() << " bytes";
            }
        }
        return {sawSmall, sawLarge};
    }
};

class KillLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { oq::platform::fault::FileReset(); }
    void TearDown() override { oq::platform::fault::FileReset(); }

    // Runs the loop with unnamed temporaries and again with named ones, and checks the litter.
    void RunBoth(KillLoop& loop) {
        std::mt19937 random(20270103);
        const auto [small, large] = loop.Run(random);
        std::cout << "[ kill loop ] " << loop.kills << " kills, unnamed temporaries: " << small
                  << " small, " << large << " large, " << Litter(loop.folder, loop.kept).size()
                  << " temporaries left\n";
        // Only a kill in the moment between naming the file and its rename can leave one, and
        // the next replacement removes it, as no handle holds it.
        std::vector<fs::path> left = Litter(loop.folder, loop.kept);
        EXPECT_LE(left.size(), 1u);
        SetBackTwoHours(left);
        loop.write(false);
        EXPECT_TRUE(Litter(loop.folder, loop.kept).empty());

        oq::platform::fault::UnnamedFilesOff(true);
        loop.kills = kNamedKills;
        const auto [namedSmall, namedLarge] = loop.Run(random);
        left = Litter(loop.folder, loop.kept);
        std::cout << "[ kill loop ] " << loop.kills << " kills, named temporaries: " << namedSmall
                  << " small, " << namedLarge << " large, " << left.size() << " temporaries left\n";
        // At most the one of the last kill: the next save removed each earlier one.
        EXPECT_LE(left.size(), 1u);
        SetBackTwoHours(left);
        loop.write(false);
        EXPECT_TRUE(Litter(loop.folder, loop.kept).empty());
    }

    oq::testing::TempDir dir;
};

TEST_F(KillLoopTest, SaveLeavesTheWholeOldOrNewDocument) {
    if (!oq::testing::ChildRunsHere()) GTEST_SKIP() << "no fork here";
    using oq::xml::testing::Child;
    oq::xml::testing::DocumentPtr small = oq::xml::testing::NewDocument();
    for (int i = 0; i < 20; ++i) Child(small.get(), u"value", u"a short text of a value");
    oq::xml::testing::DocumentPtr large = oq::xml::testing::NewDocument();
    for (int i = 0; i < 100000; ++i) {
        Child(large.get(), u"value", u"a longer text of a value, to fill five megabytes");
    }
    const std::u16string path = dir.Wide("target");
    KillLoop loop;
    loop.folder = dir.Path();
    loop.kept = {"target"};
    loop.write = [&](bool isLarge) {
        bool effective = false;
        oq::xml::dom::Save save(oq::rgo::String(path.c_str()), false, true, false, effective);
        save.Write(isLarge ? large.get() : small.get(), false, nullptr, nullptr);
    };
    RunBoth(loop);
}

TEST_F(KillLoopTest, FileCopyLeavesTheWholeOldOrNewFile) {
    if (!oq::testing::ChildRunsHere()) GTEST_SKIP() << "no fork here";
    std::string smallBytes(1024, '\0');
    std::string largeBytes(5 * 1024 * 1024, '\0');
    std::mt19937 fill(7);
    for (char& c : smallBytes) c = static_cast<char>(fill());
    for (char& c : largeBytes) c = static_cast<char>(fill());
    dir.Write("small", smallBytes);
    dir.Write("large", largeBytes);
    const oq::rgo::String small(dir.Wide("small").c_str());
    const oq::rgo::String large(dir.Wide("large").c_str());
    const oq::rgo::String target(dir.Wide("target").c_str());
    KillLoop loop;
    loop.folder = dir.Path();
    loop.kept = {"target", "small", "large"};
    loop.write = [&](bool isLarge) { oq::rgo::osdep::FileCopy(isLarge ? large : small, target); };
    RunBoth(loop);
}

}  // namespace
