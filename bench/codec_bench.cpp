// The inline value codec against raw loops of the standard library over the same values in the
// same run: whole writes and reads of 1M f64 and 1M i32 values, windows of 100 values in those
// lists, and a read of 100k dangling references with the log writing to a file or nowhere.
// Prints the time of each and, at the end, the ratios as lines "ratio NAME = X".
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/ratio_reporter.h"
#include "codec/inst_cache.h"
#include "codec/value_list_reader.h"
#include "codec/value_text.h"
#include "codec/xml_attribute.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/host_object.h"
#include "host/log.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "testhost/host.h"
#include "testhost/root_model.h"

namespace {

namespace fs = std::filesystem;

// The window benchmarks use fixed positions that assume this size: 500,000 for writes and 999,900
// for reads, where 999,900 + 100 ends exactly at the last value. A smaller list needs new
// positions.
constexpr std::size_t kValues = 1'000'000;
constexpr std::int32_t kWindow = 100;
constexpr std::int32_t kDangling = 100'000;

// The values of number_text_bench, their narrow texts for the standard loops, and the codec's
// arrays and stored elements.
struct Setup {
    // Each list and its text below hold the same values in the same order, so the baselines and
    // the codec work on equal input.
    std::vector<double> doubles;
    std::vector<std::int32_t> integers;
    std::string doubleText;
    std::string integerText;
    // Make() hands out the address of this host, so it has to stay in place. Declared before root,
    // it is also destroyed after it.
    testhost::Host host;
    testhost::RootModel root;
    testhost::Entity* entity = nullptr;
    DataCache::IAttributeVq* f64Attribute = nullptr;
    DataCache::IAttributeVq* i32Attribute = nullptr;
    DataCache::IAttributeVq* referenceAttribute = nullptr;
    // Released by main(), not by this struct, because that has to happen before Xerces is shut
    // down. The three elements below are nodes of this document and become invalid with it.
    xercesc::DOMDocument* document = nullptr;
    xercesc::DOMElement* f64Stored = nullptr;
    xercesc::DOMElement* i32Stored = nullptr;
    xercesc::DOMElement* dangling = nullptr;
    fs::path folder;
};

// The static is destroyed only after main() has returned, when Xerces is already terminated;
// nothing in it may still need Xerces by then.
Setup& Shared() {
    static Setup setup;
    return setup;
}

// Runs once, after Xerces is initialised, since it creates the document. The lists are appended
// to, so a second call would double them and break the match with kValues.
void Make(Setup& s) {
    // The fixed seed gives the same values on each run with the same standard library, which keeps
    // timings comparable between runs.
    std::mt19937_64 random(20240501);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> digits(1, 9);
    char text[64];
    for (std::size_t i = 0; i < kValues; ++i) {
        const double sign = (random() & 1) != 0 ? -1.0 : 1.0;
        // The mantissa lies in [1, 10) and the exponent between -30 and 30, so magnitudes spread
        // from 1e-30 to just under 1e31 and the texts cover both fixed and exponent notation.
        s.doubles.push_back(sign * mantissa(random) * std::pow(10.0, exponent(random)));
        // Draws the number of digits first, so that short numbers are as common as long ones. A
        // draw of 3 gives the range -999 to 999; the largest, 9, gives 999,999,999, which still
        // fits 32 bits.
        const auto limit = static_cast<std::int32_t>(std::pow(10.0, digits(random)) - 1);
        s.integers.push_back(std::uniform_int_distribution<std::int32_t>(-limit, limit)(random));
        // The blank goes before each value but the first, so the texts have no blank at the end.
        if (i != 0) s.doubleText += ' ', s.integerText += ' ';
        // With 15 significant digits the text can be a rounded form of the double, so reading it
        // back need not give the identical bits. The longest such text is about 21 characters,
        // well within the 64 of the buffer.
        auto end = std::to_chars(text, text + sizeof text, s.doubles.back(),
                                 std::chars_format::general, 15)
                       .ptr;
        s.doubleText.append(text, end);
        end = std::to_chars(text, text + sizeof text, s.integers.back()).ptr;
        s.integerText.append(text, end);
    }
    DataCache::HostInterfaceStore(&s.host);
    s.entity = s.root->EntityCreate(u"Thing", nullptr, 0);
    // The type codes 6 and 3 given here are the ones the write benchmarks pass along with the
    // doubles and the integers; the pairs have to stay in step.
    s.f64Attribute = s.entity->AttributeCreate(u"f64", 6, 0, -1);
    s.i32Attribute = s.entity->AttributeCreate(u"i32", 3, 0, -1);
    s.referenceAttribute = s.entity->AttributeCreate(u"refs", 9, 0, -1);
    s.document = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS")->createDocument(
        nullptr, u"root", nullptr);
    // Widens character by character, which is right only for ASCII; number texts and the reference
    // text below contain nothing else.
    const auto stored = [&](const std::string& narrow) {
        const std::u16string wide(narrow.begin(), narrow.end());
        xercesc::DOMElement* element = s.document->createElement(u"value");
        element->appendChild(s.document->createTextNode(wide.c_str()));
        s.document->getDocumentElement()->appendChild(element);
        return element;
    };
    s.f64Stored = stored(s.doubleText);
    s.i32Stored = stored(s.integerText);
    std::string references = "#xpointer(";
    // Builds one long pointer text that begins #xpointer(id("kor1") id("kor2") and gets its
    // closing bracket after the loop.
    for (std::int32_t i = 1; i <= kDangling; ++i) {
        if (i != 1) references += ' ';
        references += "id(\"kor" + std::to_string(i) + "\")";
    }
    s.dangling = stored(references + ")");
}

// No instance exists.
class EmptyIndex final : public QRV::IInstCache {
  public:
    DataCache::IPluginInstanceVq* InstanceGet(std::int32_t) override {
        // Sends each lookup down the error path. The function has no return value to give, so it
        // relies on this call throwing.
        DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
    }
};

// The rate divides the total by the elapsed time: 10 iterations over 1,000,000 values in 0.5 s
// show as 20,000,000 values per second.
void Count(benchmark::State& state, std::size_t values) {
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(values),
                           benchmark::Counter::kIsRate);
}

// Baselines: std::to_chars into one preallocated buffer, blank-separated.
template <class Value, class Write>
void StdWrite(benchmark::State& state, const std::vector<Value>& values, Write write) {
    // Allocated once, outside the timed loop. At 32 characters per value there is room for the
    // longest f64 text, about 21 characters, and its blank, so to_chars() does not run out of
    // space.
    std::vector<char> buffer(values.size() * 32);
    for (auto _ : state) {
        char* out = buffer.data();
        char* const last = buffer.data() + buffer.size();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0) *out++ = ' ';
            // The callback returns the end of what it wrote, which is where the next blank goes.
            out = write(out, last, values[i]);
        }
        benchmark::DoNotOptimize(out);
        // Makes the compiler treat the buffer as read by someone, so it cannot drop the stores
        // that the loop is meant to time.
        benchmark::ClobberMemory();
    }
    Count(state, values.size());
}

void WriteF64Std(benchmark::State& state) {
    // The same format and precision that Make() uses for the stored text.
    StdWrite(state, Shared().doubles, [](char* out, char* last, double v) {
        return std::to_chars(out, last, v, std::chars_format::general, 15).ptr;
    });
}

void WriteI32Std(benchmark::State& state) {
    StdWrite(state, Shared().integers,
             [](char* out, char* last, std::int32_t v) { return std::to_chars(out, last, v).ptr; });
}

// The codec's whole write into an element without text; the text node is removed and released
// between iterations, so that every write is a whole one.
void CodecWrite(benchmark::State& state, std::uint32_t type, const void* data) {
    Setup& s = Shared();
    DataCache::ValueArrayVq values;
    // The data travels as an untyped pointer, so `type` has to describe its elements and it has to
    // hold at least kValues of them.
    values.Set(type, data, static_cast<std::int32_t>(kValues));
    QRV::XmlAttribute codec(nullptr);
    // Works on an element of its own, so the stored lists that the read benchmarks depend on stay
    // untouched.
    xercesc::DOMElement* element = s.document->createElement(u"value");
    s.document->getDocumentElement()->appendChild(element);
    for (auto _ : state) {
        codec.ValuesWriteTyped(element, type, 0, 0, values);
        // The removal is kept out of the time. Without it the second iteration would meet the text
        // of the first and measure a replacement instead of a write into an empty element.
        state.PauseTiming();
        domHelper::NodeRemove(domHelper::TextChildGet(element));
        state.ResumeTiming();
    }
    // Takes the scratch element out of the shared document, so repetitions do not leave a growing
    // row of them behind.
    domHelper::NodeRemove(element);
    Count(state, kValues);
}

void WriteF64Codec(benchmark::State& state) {
    CodecWrite(state, 6, Shared().doubles.data());
}
void WriteI32Codec(benchmark::State& state) {
    CodecWrite(state, 3, Shared().integers.data());
}

// A window of 100 values at 500,000 written over the stored list (the same values, so the
// text keeps its length).
void CodecWindowWrite(benchmark::State& state, std::uint32_t type, const void* data,
                      std::size_t size, xercesc::DOMElement* element) {
    DataCache::ValueArrayVq values;
    // The pointer is cast to char because the offset is in bytes: 500,000 * 8 = 4,000,000 for f64
    // and 500,000 * 4 = 2,000,000 for i32. `size` therefore has to be the element size of `type`.
    values.Set(type, static_cast<const char*>(data) + 500'000 * size, kWindow);
    QRV::XmlAttribute codec(nullptr);
    for (auto _ : state) {
        // Nothing is reset between iterations, unlike in CodecWrite(), as each one overwrites the
        // same window of the shared element.
        codec.ValuesWriteTyped(element, type, 0, 500'000, values);
    }
    Count(state, kWindow);
}

void WindowWriteF64Codec(benchmark::State& state) {
    CodecWindowWrite(state, 6, Shared().doubles.data(), sizeof(double), Shared().f64Stored);
}
void WindowWriteI32Codec(benchmark::State& state) {
    CodecWindowWrite(state, 3, Shared().integers.data(), sizeof(std::int32_t), Shared().i32Stored);
}

// Baselines: std::from_chars over the narrow text into a preallocated vector.
template <class Value>
void StdRead(benchmark::State& state, const std::string& text) {
    std::vector<Value> values(kValues);
    for (auto _ : state) {
        const char* p = text.c_str();
        const char* const last = text.c_str() + text.size();
        std::size_t n = 0;
        // The second condition keeps the index inside the vector even if the text held more
        // values.
        while (p < last && n < kValues) {
            // from_chars() stops at the first character outside the number and does not skip
            // leading blanks, so the loop below has to. In "12 -7" the first call ends at the
            // blank and the next one starts at the minus sign.
            p = std::from_chars(p, last, values[n++]).ptr;
            while (p < last && *p == ' ') ++p;
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    Count(state, kValues);
}

void ReadF64Std(benchmark::State& state) {
    StdRead<double>(state, Shared().doubleText);
}
void ReadI32Std(benchmark::State& state) {
    StdRead<std::int32_t>(state, Shared().integerText);
}

// The data section's whole read (start 0, all values) and a window of 100 at the end.
void CodecRead(benchmark::State& state, xercesc::DOMElement* element,
               DataCache::IAttributeVq* attribute, std::uint32_t start, std::int32_t count,
               std::size_t values) {
    QRV::XmlAttribute codec(nullptr);
    // One buffer serves all iterations, so whatever storage it keeps between reads is reused.
    DataCache::ValueBufferVq buffer;
    for (auto _ : state) {
        // The null in second place is the instance index. Numbers refer to no instance; only
        // DanglingRead() passes an index.
        codec.ValuesRead(element, nullptr, attribute, start, count, buffer);
        // A cheap check inside the timed loop: it compares the number of values delivered,
        // 1,000,000 for a whole read and 100 for a window, and not the values themselves.
        if (static_cast<std::size_t>(buffer.CountGet()) != values) state.SkipWithError("count");
    }
    Count(state, values);
}

void ReadF64Codec(benchmark::State& state) {
    CodecRead(state, Shared().f64Stored, Shared().f64Attribute, 0, QRV::XmlAttribute::kAllValues,
              kValues);
}
void ReadI32Codec(benchmark::State& state) {
    CodecRead(state, Shared().i32Stored, Shared().i32Attribute, 0, QRV::XmlAttribute::kAllValues,
              kValues);
}
void WindowReadF64Codec(benchmark::State& state) {
    // The window sits at the far end on purpose the costly place for a reader that walks the text
    // from its start: 999,900 values lie before it.
    CodecRead(state, Shared().f64Stored, Shared().f64Attribute, 999'900, kWindow, kWindow);
}
void WindowReadI32Codec(benchmark::State& state) {
    CodecRead(state, Shared().i32Stored, Shared().i32Attribute, 999'900, kWindow, kWindow);
}

// Stages of the whole write, for the split: formatting into memory, the temporary file's write
// and read-back, and the store of a ready text.
template <class T>
void FormatStage(benchmark::State& state, const std::vector<T>& values) {
    for (auto _ : state) {
        // A fresh string in each iteration, so the time includes its growth and its release as
        // well as the formatting.
        oq::rgo::String text;
        QRV::StringSink sink(text);
        QRV::ValueListWrite(sink, values.data(), static_cast<std::uint32_t>(values.size()),
                            nullptr);
        sink.Finish();
        benchmark::DoNotOptimize(text.Begin());
    }
    Count(state, values.size());
}
void StageFormatF64(benchmark::State& state) {
    FormatStage(state, Shared().doubles);
}
void StageFormatI32(benchmark::State& state) {
    FormatStage(state, Shared().integers);
}

void StoreStage(benchmark::State& state, const std::string& narrow) {
    Setup& s = Shared();
    // Converted once before the loop, so that only the store into the element is timed.
    const oq::rgo::String text(narrow.c_str());
    xercesc::DOMElement* element = s.document->createElement(u"value");
    s.document->getDocumentElement()->appendChild(element);
    for (auto _ : state) {
        domHelper::TextSet(element, text.CStr());
        // The same untimed reset as in CodecWrite(), so this stage can be set against the whole
        // write.
        state.PauseTiming();
        domHelper::NodeRemove(domHelper::TextChildGet(element));
        state.ResumeTiming();
    }
    domHelper::NodeRemove(element);
    Count(state, kValues);
}
void StageStoreF64(benchmark::State& state) {
    StoreStage(state, Shared().doubleText);
}
void StageStoreI32(benchmark::State& state) {
    StoreStage(state, Shared().integerText);
}

// Stages of the whole read: the count, and the conversion of the token reader.
void CountStage(benchmark::State& state, xercesc::DOMElement* element) {
    // Fetched once outside the loop. The pointer stays usable because nothing in this benchmark
    // changes the element's text.
    const XMLCh* text = domHelper::TextValueGet(element);
    for (auto _ : state) {
        // A new reader for each iteration, so that each count starts at the beginning of the text.
        QRV::ValueListReader reader(text, 3, nullptr);
        benchmark::DoNotOptimize(reader.Count());
    }
    Count(state, kValues);
}
void StageCountF64(benchmark::State& state) {
    CountStage(state, Shared().f64Stored);
}
void StageCountI32(benchmark::State& state) {
    CountStage(state, Shared().i32Stored);
}

// 100k dangling references: the log on a file, and the log writing nowhere.
void DanglingRead(benchmark::State& state, std::uint32_t outputMask) {
    Setup& s = Shared();
    // The log lies in the folder that main() deletes at the end, so it needs no cleanup here.
    const std::u16string path = (s.folder / "codec_bench.log").u16string();
    DataCache::Logging::ILogImp log(oq::rgo::String(path.c_str()), 0);
    // A mask of 0 selects no output. Everything else is the same in both runs, so their difference
    // is the cost of writing the log.
    log.OutputMaskSet(outputMask);
    // The codec is given the log's address, so the log is declared first and destroyed last.
    QRV::XmlAttribute codec(&log);
    EmptyIndex index;
    DataCache::ValueBufferVq buffer;
    for (auto _ : state) {
        // There is no handler around this call, so the codec has to deal with the exceptions of
        // EmptyIndex itself; one that escaped would end the whole program run.
        codec.ValuesRead(s.dangling, &index, s.referenceAttribute, 0, QRV::XmlAttribute::kAllValues,
                         buffer);
    }
    // Closed after the loop, when the clock has already stopped.
    log.Close();
    Count(state, kDangling);
}
void DanglingLogFile(benchmark::State& state) {
    DanglingRead(state, DataCache::Logging::kOutputFile);
}
void DanglingLogOff(benchmark::State& state) {
    DanglingRead(state, 0);
}

// Wall-clock time is used so that waiting for a file counts, which CPU time would leave out. The
// number of iterations is left to the library, and three repetitions feed the reported aggregates.
#define OQ_BENCH(name)                  \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(3)                \
        ->ReportAggregatesOnly(true)

// The macro turns the function name into the run's name, and PrintRatios() looks runs up by that
// text. Renaming a benchmark without its entry there makes its ratio line disappear without a
// message.
OQ_BENCH(WriteF64Std);
OQ_BENCH(WriteF64Codec);
OQ_BENCH(WriteI32Std);
OQ_BENCH(WriteI32Codec);
OQ_BENCH(ReadF64Std);
OQ_BENCH(ReadF64Codec);
OQ_BENCH(ReadI32Std);
OQ_BENCH(ReadI32Codec);
OQ_BENCH(WindowWriteF64Codec);
OQ_BENCH(WindowWriteI32Codec);
OQ_BENCH(WindowReadF64Codec);
OQ_BENCH(WindowReadI32Codec);
OQ_BENCH(StageFormatF64);
OQ_BENCH(StageFormatI32);
OQ_BENCH(StageStoreF64);
OQ_BENCH(StageStoreI32);
OQ_BENCH(StageCountF64);
OQ_BENCH(StageCountI32);
OQ_BENCH(DanglingLogFile);
OQ_BENCH(DanglingLogOff);

// Speed ratios (codec against baseline: above 1 is faster) and time ratios (window against
// whole, log against no log: below 1 is cheaper).
void PrintRatios(const oq::bench::RatioReporter& reporter) {
    // Divides the baseline's time by the codec's, so 120 ms for the baseline and 60 ms for the
    // codec print as 2.00.
    const auto speed = [&](const char* name, const char* codec, const char* baseline) {
        const auto* c = reporter.Find(codec);
        const auto* b = reporter.Find(baseline);
        // A run left out by a command line filter is not found, and its line is skipped. The test
        // for zero protects the division below.
        if (c == nullptr || b == nullptr || c->real <= 0) return;
        std::printf("ratio %s = %.2f  (%.1f ms against %.1f ms)\n", name, b->real / c->real,
                    c->real, b->real);
    };
    // The inverse direction of `speed`: the part's time over the whole's, so 0.5 ms against 100 ms
    // prints as 0.005. Here the whole is the divisor and is the one tested for zero.
    const auto time = [&](const char* name, const char* part, const char* whole) {
        const auto* p = reporter.Find(part);
        const auto* w = reporter.Find(whole);
        if (p == nullptr || w == nullptr || w->real <= 0) return;
        std::printf("ratio %s = %.3f  (%.2f ms against %.2f ms)\n", name, p->real / w->real,
                    p->real, w->real);
    };
    speed("WriteF64 codec/std", "WriteF64Codec", "WriteF64Std");
    speed("WriteI32 codec/std", "WriteI32Codec", "WriteI32Std");
    speed("ReadF64 codec/std", "ReadF64Codec", "ReadF64Std");
    speed("ReadI32 codec/std", "ReadI32Codec", "ReadI32Std");
    time("WindowWriteF64/WriteF64", "WindowWriteF64Codec", "WriteF64Codec");
    time("WindowWriteI32/WriteI32", "WindowWriteI32Codec", "WriteI32Codec");
    time("WindowReadF64/ReadF64", "WindowReadF64Codec", "ReadF64Codec");
    time("WindowReadI32/ReadI32", "WindowReadI32Codec", "ReadI32Codec");
    time("DanglingLogFile/DanglingLogOff", "DanglingLogFile", "DanglingLogOff");
    // The stages are timed in runs of their own, so their shares of the whole need not add up to
    // 1.
    time("split WriteF64 format/whole", "StageFormatF64", "WriteF64Codec");
    time("split WriteF64 store/whole", "StageStoreF64", "WriteF64Codec");
    time("split WriteI32 format/whole", "StageFormatI32", "WriteI32Codec");
    time("split WriteI32 store/whole", "StageStoreI32", "WriteI32Codec");
    time("split ReadF64 count/whole", "StageCountF64", "ReadF64Codec");
    time("split ReadI32 count/whole", "StageCountI32", "ReadI32Codec");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize() has removed the flags it knows, so anything left is an unknown argument.
    // Returning here is early enough that neither Xerces nor the folder needs cleaning up.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Has to come before Make(), which creates the DOM document.
    xercesc::XMLPlatformUtils::Initialize();
    Setup& setup = Shared();
    // The random number in the name keeps two runs at the same time from sharing a log file, or
    // deleting each other's folder.
    setup.folder =
        fs::temp_directory_path() / ("oq-codec-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(setup.folder);
    Make(setup);
    {
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter);
    }
    // The document has to go while Xerces is still initialised, so this stands before Terminate()
    // and after the last benchmark that uses its elements.
    setup.document->release();
    setup.document = nullptr;
    std::error_code ignored;
    // With the error code overload, a folder that cannot be removed does not turn a finished run
    // into an exception.
    fs::remove_all(setup.folder, ignored);
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
