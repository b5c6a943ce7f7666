// The include layer against its baselines, in the same run: a bulk read against the file read
// of the same bytes, the open of a header of 100,000 blocks against parsing that header, and the
// save's element updates (nothing moved) against writing the same DOM. Prints each pair's ratio
// of median times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/ratio_reporter.h"
#include "bulk/to_include.h"
#include "foundation/string_base.h"
#include "host/dom_helper.h"
#include "host/dom_save.h"
#include "host/value_buffer.h"
#include "host/xml_parse.h"
#include "platform/file.h"
#include "testhost/testing/stored_host.h"

namespace {

namespace fs = std::filesystem;
using oq::rgo::String;

// 16,777,216 values, or 134,217,728 bytes. The count fits the signed 32-bit argument that
// IncludeRead passes.
constexpr std::uint64_t kValues = std::uint64_t{1} << 24;
constexpr int kBlocks = 100'000;

// Paths that Make fills in once and the benchmarks only read. main empties the object again before
// the stored host goes away.
struct Setup {
    fs::path folder;
    String readHeader;  // one block of kValues f64 values in "r.qrx"
    String readBulk;
    String manyHeader;  // kBlocks blocks in "m.qrx"
    String saved;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

String Wide(const fs::path& path) {
    const std::u16string text = path.u16string();
    return String(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

// The element belongs to the document, so the parser that owns the document must outlive every use
// of the result.
xercesc::DOMElement* IncludeOf(const xercesc::DOMDocument* document) {
    return domHelper::ChildElementGet(domHelper::DocumentFirstChildElementGet(document),
                                      u"kor:include");
}

// Gives IncludeRead, IncludeCreate and IncludeCommit the same settings, so they differ only in the
// header they open. The caller owns the result and declares its parser first, which means the
// include is destroyed before the DOM it was opened on.
std::unique_ptr<QRV::IInclude> IncludeOpen(const String& header, xercesc::DOMElement* include) {
    const std::uint8_t single = 1;
    const double growth = 1.0;
    const std::uint8_t dynamic = 0;
    std::uint8_t readOnly = 0;
    return std::unique_ptr<QRV::IInclude>(QRV::ToInclude::Create(
        header, include, &single, String(u".qrx"), true, &growth, &dynamic, &readOnly));
}

// Needs the folder to exist already. It writes two pairs of files, one with a single large block
// and one with many small ones; saved.qrv is only named here and is written by SaveBaseline.
void Make(Setup& setup) {
    setup.readHeader = Wide(setup.folder / "r.qrv");
    setup.readBulk = Wide(setup.folder / "r.qrx");
    {
        std::vector<double> values(kValues);
        for (std::uint64_t i = 0; i < kValues; ++i) values[i] = static_cast<double>(i) * 0.5;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(setup.folder / "r.qrx", std::ios::binary)
            .write(reinterpret_cast<const char*>(values.data()),
                   static_cast<std::streamsize>(values.size() * sizeof(double)));
        std::ofstream(setup.folder / "r.qrv")
            << "<kor:qrv xmlns:kor=\"urn:example:qrv\"><kor:include><file url=\"r.qrx\" "
               "byteOrder=\"littleEndian\"><block id=\"inc0\" byteOffset=\"0\" length=\""
            << kValues << "\" valueType=\"eFloat64Kor\"/></file></kor:include></kor:qrv>\n";
    }
    setup.manyHeader = Wide(setup.folder / "m.qrv");
    setup.saved = Wide(setup.folder / "saved.qrv");
    // Unlike the temporaries above, this stream stays open until Make returns, which is when the
    // header is sure to be complete on disk.
    std::ofstream header(setup.folder / "m.qrv");
    header << "<kor:qrv xmlns:kor=\"urn:example:qrv\"><kor:include><file url=\"m.qrx\" "
              "byteOrder=\"littleEndian\">\n";
    for (int i = 0; i < kBlocks; ++i) {
        // Four 32-bit integers take 16 bytes, so the blocks lie back to back. Block 1 starts at
        // 16, and block 99,999 starts at 1,599,984 and ends at 1,600,000, which is exactly the
        // size of m.qrx written below.
        header << "<block id=\"inc" << i << "\" byteOffset=\"" << i * 16
               << "\" length=\"4\" valueType=\"eInt32Kor\"/>\n";
    }
    header << "</file></kor:include></kor:qrv>\n";
    std::ofstream(setup.folder / "m.qrx", std::ios::binary)
        << std::string(static_cast<std::size_t>(kBlocks) * 16, '\1');
}

void FileReadBaseline(benchmark::State& state) {
    const Setup& setup = Shared();
    // Filling the buffer touches its pages before timing, so the first iteration does not pay for
    // page faults.
    std::vector<double> buffer(kValues, 1.0);
    const oq::platform::FileHandle file =
        oq::platform::FileOpen(setup.readBulk.CStr(), oq::platform::FileAccess::Read,
                               oq::platform::FileDisposition::OpenExisting);
    for (auto _ : state) {
        // The handle is opened once and reused, so each iteration has to return to the start;
        // opening and closing are not measured.
        oq::platform::FileSeek(file, 0);
        char* out = reinterpret_cast<char*>(buffer.data());
        std::uint64_t left = kValues * sizeof(double);
        while (left != 0) {
            const std::uint32_t chunk =
                left > (1U << 30) ? (1U << 30) : static_cast<std::uint32_t>(left);
            std::uint32_t done = 0;
            oq::platform::FileRead(file, out, chunk, done);
            out += done;
            left -= done;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    oq::platform::FileClose(file);
}

void IncludeRead(benchmark::State& state) {
    const Setup& setup = Shared();
    XercesDOMFileParser parser(setup.readHeader.CStr());
    auto include = IncludeOpen(setup.readHeader, IncludeOf(parser.DocumentGet()));
    DataCache::ValueBufferVq buffer;
    const std::uint64_t start = 0;
    const std::int32_t count = static_cast<std::int32_t>(kValues);
    // An untimed first read into the same buffer, matching the baseline's prefilled one, so the
    // loop measures repeated reads and not first use.
    include->ValuesRead(String(u"inc0"), 6, &start, &count, &buffer);
    for (auto _ : state) {
        include->ValuesRead(String(u"inc0"), 6, &start, &count, &buffer);
        benchmark::DoNotOptimize(buffer.DataGet());
    }
}

void ParseBaseline(benchmark::State& state) {
    const Setup& setup = Shared();
    for (auto _ : state) {
        // Built and destroyed in each iteration, so the time covers freeing the DOM as well as
        // parsing.
        XercesDOMFileParser parser(setup.manyHeader.CStr());
        benchmark::DoNotOptimize(parser.DocumentGet());
    }
}

void IncludeCreate(benchmark::State& state) {
    const Setup& setup = Shared();
    // Parsed once outside the loop, so that only the opening of the include on the finished DOM is
    // measured, together with its destruction at the end of each iteration.
    XercesDOMFileParser parser(setup.manyHeader.CStr());
    for (auto _ : state) {
        auto include = IncludeOpen(setup.manyHeader, IncludeOf(parser.DocumentGet()));
        benchmark::DoNotOptimize(include.get());
    }
}

void SaveBaseline(benchmark::State& state) {
    const Setup& setup = Shared();
    XercesDOMFileParser parser(setup.manyHeader.CStr());
    bool readOnly = false;
    // Constructed once, so the loop measures only Write, which puts the same unchanged DOM into
    // saved.qrv again and again.
    oq::xml::dom::Save save(setup.saved, false, false, true, readOnly);
    for (auto _ : state) save.Write(parser.DocumentGet(), true, nullptr, nullptr);
}

void IncludeCommit(benchmark::State& state) {
    const Setup& setup = Shared();
    XercesDOMFileParser parser(setup.manyHeader.CStr());
    auto include = IncludeOpen(setup.manyHeader, IncludeOf(parser.DocumentGet()));
    for (auto _ : state) {
        // Each Commit is completed by CommitDone before the next begins, and the pair is timed as
        // one. No values are written in between, so every iteration repeats the same update.
        include->Commit(100);
        include->CommitDone();
    }
}

#define OQ_BENCH(name)                  \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)
OQ_BENCH(FileReadBaseline);
OQ_BENCH(IncludeRead);
OQ_BENCH(ParseBaseline);
OQ_BENCH(IncludeCreate);
OQ_BENCH(SaveBaseline);
OQ_BENCH(IncludeCommit);

}  // namespace

int main(int argc, char** argv) {
    // Runs before anything else is set up, so a refused command line returns with nothing to undo.
    if (!oq::bench::InitializeInterleaved(argc, argv)) return 1;
    xercesc::XMLPlatformUtils::Initialize();
    {
        // Lives for the whole inner block, around the making of the files, all benchmarks and the
        // clearing of Setup.
        testhost::testing::StoredHost stored;
        Setup& setup = Shared();
        setup.folder = fs::temp_directory_path() /
                       ("oq-include-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(setup.folder);
        Make(setup);
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.TimeRatio("ValuesRead/FileRead", "IncludeRead", "FileReadBaseline", 3);
        reporter.TimeRatio("Create/Parse", "IncludeCreate", "ParseBaseline", 3);
        reporter.TimeRatio("Commit/SaveWrite", "IncludeCommit", "SaveBaseline", 3);
        std::error_code ignored;
        fs::remove_all(setup.folder, ignored);
        // Setup is a function static and would otherwise keep its strings until the program exits,
        // after the stored host is gone and Xerces has been terminated.
        setup = Setup{};
    }
    // Must follow the block above and every benchmark, since no parser or DOM may be in use once
    // Xerces is terminated.
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
