// Fault sweeps: an operation runs once with no fault to count the calls each fault seam sees,
// then once for every call of every seam with exactly that call failing. After each failing run
// the test's own check looks at the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/fs.h"

namespace oq::testing {

// Write is the write limit: its calls are the bytes written, and its k-th run lets k bytes pass.
enum class Seam : std::uint8_t {
    Alloc,
    Open,
    Read,
    TempName,
    Close,
    Size,
    Write,
    Flush,
    Move,
    Delete
};

inline const char* SeamName(Seam seam) {
    switch (seam) {
        case Seam::Alloc:
            return "allocation";
        case Seam::Open:
            return "open";
        case Seam::Read:
            return "read";
        case Seam::TempName:
            return "temporary name";
        case Seam::Close:
            return "close";
        case Seam::Size:
            return "size query";
        case Seam::Write:
            return "write limit";
        case Seam::Flush:
            return "flush";
        case Seam::Move:
            return "move";
        case Seam::Delete:
            return "delete";
    }
    return "?";
}

inline const std::vector<Seam>& AllSeams() {
    static const std::vector<Seam> seams{Seam::Alloc, Seam::Open,  Seam::Read,  Seam::TempName,
                                         Seam::Close, Seam::Size,  Seam::Write, Seam::Flush,
                                         Seam::Move,  Seam::Delete};
    return seams;
}

inline const std::vector<Seam>& FileSeams() {
    static const std::vector<Seam> seams{Seam::Open,  Seam::Read, Seam::TempName,
                                         Seam::Close, Seam::Size, Seam::Write,
                                         Seam::Flush, Seam::Move, Seam::Delete};
    return seams;
}

// Every file below `folder` by its path relative to it ('/' separated), with its bytes;
// directories are listed with the bytes "<dir>".
inline std::map<std::string, std::string> FolderContent(const std::filesystem::path& folder) {
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_directory()) {
            content[name] = "<dir>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        content[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return content;
}

// The names and sizes of a folder's content, for messages.
inline std::string ContentList(const std::map<std::string, std::string>& content) {
    std::string list;
    for (const auto& [name, bytes] : content) {
        list += name +
                (bytes == "<dir>" ? std::string("/") : " (" + std::to_string(bytes.size()) + ")") +
                "; ";
    }
    return list;
}

// Expects the folder's content to be `expected` to the byte.
inline void ExpectContent(const std::map<std::string, std::string>& content,
                          const std::map<std::string, std::string>& expected) {
    EXPECT_TRUE(content == expected) << "holds " << ContentList(content) << "\nwhere "
                                     << ContentList(expected) << "was expected";
}

inline void SeamsReset() {
    platform::fault::AllocReset();
    platform::fault::FileReset();
}

// The k-th call of the seam from now fails (for Write: writes stop after k bytes).
inline void SeamArm(Seam seam, std::uint64_t k) {
    const auto nth = static_cast<std::uint32_t>(k);
    switch (seam) {
        case Seam::Alloc:
            platform::fault::AllocFailNth(nth);
            break;
        case Seam::Open:
            platform::fault::OpenAccessDeniedNth(nth);
            break;
        case Seam::Read:
            platform::fault::ReadFailNth(nth);
            break;
        case Seam::TempName:
            platform::fault::TempNameFailNth(nth);
            break;
        case Seam::Close:
            platform::fault::CloseFailNth(nth);
            break;
        case Seam::Size:
            platform::fault::SizeFailNth(nth);
            break;
        case Seam::Write:
            platform::fault::WriteLimit(k);
            break;
        case Seam::Flush:
            platform::fault::FlushFailNth(nth);
            break;
        case Seam::Move:
            platform::fault::MoveFailNth(nth);
            break;
        case Seam::Delete:
            platform::fault::DeleteFailNth(nth);
            break;
    }
}

// The calls the seam has seen on this thread since the last reset.
inline std::uint64_t SeamCount(Seam seam) {
    if (seam == Seam::Alloc) return platform::fault::AllocCalls();
    const platform::fault::FileCalls calls = platform::fault::FileCallsGet();
    switch (seam) {
        case Seam::Open:
            return calls.opens;
        case Seam::Read:
            return calls.reads;
        case Seam::TempName:
            return calls.tempNames;
        case Seam::Close:
            return calls.closes;
        case Seam::Size:
            return calls.sizeQueries;
        case Seam::Write:
            return calls.bytesWritten;
        case Seam::Flush:
            return calls.flushes;
        case Seam::Move:
            return calls.moves;
        case Seam::Delete:
            return calls.deletes;
        case Seam::Alloc:
            break;
    }
    return 0;
}

// The calls of `seam` that `run` makes when nothing fails, after `setup`; `run` returns true
// on success.
template <class Setup, class Run>
std::uint64_t SeamCalls(Seam seam, Setup setup, Run run) {
    SeamsReset();
    setup();
    const std::uint64_t before = SeamCount(seam);
    EXPECT_TRUE(run()) << "the run with no fault failed";
    const std::uint64_t calls = SeamCount(seam) - before;
    SeamsReset();
    return calls;
}

// The k of a seam with `calls` calls to fail in turn: every call; for the write limit every
// byte count below `calls` that is within one of 0, a multiple of `step` or the end (every one
// when step is 0).
inline std::vector<std::uint64_t> SweepPoints(Seam seam, std::uint64_t calls, std::uint64_t step) {
    std::vector<std::uint64_t> points;
    if (seam != Seam::Write) {
        for (std::uint64_t k = 1; k <= calls; ++k) points.push_back(k);
        return points;
    }
    std::set<std::uint64_t> limits;
    const auto near = [&](std::uint64_t at) {
        for (std::uint64_t b = at == 0 ? 0 : at - 1; b <= at + 1; ++b) {
            if (b < calls) limits.insert(b);
        }
    };
    near(0);
    near(calls - 1);
    for (std::uint64_t at = step; step != 0 && at < calls; at += step) near(at);
    for (std::uint64_t b = 0; step == 0 && b < calls; ++b) limits.insert(b);
    return std::vector<std::uint64_t>(limits.begin(), limits.end());
}

using SeamCounts = std::map<Seam, std::uint64_t>;

// The seam whose fault the sweep's current run carries, so that a check can allow the one thing
// that only that fault may leave (a temporary whose delete was the failed call).
inline Seam& SweepSeamCurrent() {
    static Seam seam = Seam::Alloc;
    return seam;
}

// True when the current sweep run's fault was a failed delete.
inline bool SweepFaultIsDelete() {
    return SweepSeamCurrent() == Seam::Delete;
}

// A temporary name of the replacement helper: ".<name>.<16 hex digits>.tmp".
inline bool ReplacementTemporaryName(const std::string& name) {
    return name.size() > 22 && name.front() == '.' && name.ends_with(".tmp");
}

// Removes from `content` the names that `leftover` accepts, when the current sweep run's fault
// was a failed delete; otherwise returns `content` as it is.
template <class Leftover>
std::map<std::string, std::string> WithoutDeleteLeftovers(
    std::map<std::string, std::string> content, Leftover leftover) {
    if (!SweepFaultIsDelete()) return content;
    for (auto it = content.begin(); it != content.end();) {
        it = leftover(it->first) ? content.erase(it) : std::next(it);
    }
    return content;
}

// Counts the calls of each seam with `setup` and `run`, then for every sweep point sets up
// anew and runs with that fault. A run that reports the failure is checked with `failed()`. A
// run that reports success has absorbed the fault (a string's growth, say, first asks for
// twice the room and takes what it needs when that is refused), and `succeeded()` must find
// the whole result. Returns the calls counted per seam.
template <class Setup, class Run, class Failed, class Succeeded>
SeamCounts Sweep(const std::vector<Seam>& seams, std::uint64_t writeStep, Setup setup, Run run,
                 Failed failed, Succeeded succeeded) {
    SeamCounts counts;
    for (const Seam seam : seams) {
        const std::uint64_t calls = SeamCalls(seam, setup, run);
        counts[seam] = calls;
        for (const std::uint64_t k : SweepPoints(seam, calls, writeStep)) {
            SCOPED_TRACE(std::string(SeamName(seam)) + " fault at " + std::to_string(k) + " of " +
                         std::to_string(calls));
            SweepSeamCurrent() = seam;
            setup();
            SeamArm(seam, k);
            const bool ok = run();
            SeamsReset();
            if (ok) {
                succeeded();
            } else {
                failed();
            }
            SweepSeamCurrent() = Seam::Alloc;
            if (::testing::Test::HasFatalFailure()) return counts;
        }
    }
    return counts;
}

// Makes `folder` hold exactly `content` (as FolderContent gives it).
inline void FolderLay(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& content) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (const auto& [name, bytes] : content) {
        const std::filesystem::path path = folder / name;
        if (bytes == "<dir>") {
            std::filesystem::create_directories(path);
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

// A sweep of a change to the files of `folder`: each run starts from `before`; each failure is
// checked with `intact` on the folder's content, each success against `after`, the content of
// the whole change.
template <class Change, class Intact>
SeamCounts SweepFolder(const std::filesystem::path& folder,
                       const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after,
                       const std::vector<Seam>& seams, std::uint64_t writeStep, Change change,
                       Intact intact) {
    return Sweep(
        seams, writeStep, [&] { FolderLay(folder, before); }, change,
        [&] { intact(FolderContent(folder)); },
        [&] { ExpectContent(FolderContent(folder), after); });
}

}  // namespace oq::testing
