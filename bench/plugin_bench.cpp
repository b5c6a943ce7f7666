// Opening and saving a large header through the plugin, against Xerces alone on the same file
// in the same run: a bare DOM parse for the open (time, and peak memory in a process of its own
// for each side), and a serializer writing the same DOM followed by an fsync of the file and of
// its folder for the save (what a host must do for a durable save with Xerces alone). Prints
// "ratio NAME = X" lines.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "bench/ratio_reporter.h"
#include "document/module.h"
#include "foundation/timestamp.h"
#include "host/error_value.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/value_array.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

namespace {

namespace fs = std::filesystem;

// Every tenth instance carries samples, so this count gives 20,000 blocks of 64 f64, 512 bytes
// each and 10.24 MB in all.
constexpr int kInstances = 200'000;

// What the benchmark functions need from main, as they are handed only a State. `stored` is
// borrowed from a local of main or PeakRun and holds only while that scope is open. The process
// started with --peak sets `stored` alone and takes its header from the command line, so `folder`
// and `header` stay empty there.
struct Setup {
    fs::path folder;
    fs::path header;
    testhost::testing::StoredHost* stored = nullptr;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// Asks the factory for a plugin bound to the shared host, so Shared().stored must be set first.
// The caller ends the plugin with Release().
DataCache::plugin::IInterface* PluginMake() {
    void* object = nullptr;
    DataCache::ToIntMsgVq status;
    QRV::Factory(&Shared().stored->host, nullptr, &DataCache::plugin::IID_IInterface, &object,
                 &status);
    return static_cast<DataCache::plugin::IInterface*>(object);
}

// The returned temporary lives to the end of the caller's full expression, so its c_str() holds
// while a String is built from it and passed to ParameterSet.
std::u16string Wide(const fs::path& path) {
    return path.u16string();
}

// Three entities; Meas instances with a name, 4 i32, 8 f64 and a time; every tenth with 64
// external f64 (one block each, in one bulk file).
void FixtureMake(const Setup& setup) {
    testhost::RootModel root;
    root->BaseModelAttach();
    testhost::Entity* base = root->EntityFind(testhost::kBaseObject);
    root->EntityCreate(u"Site", base, 0);
    root->EntityCreate(u"Probe", base, 0);
    testhost::Entity* meas = root->EntityCreate(u"Meas", base, 0);
    DataCache::IAttributeVq* name = meas->AttributeFind(u"name");
    // The second argument is the same type code that the value arrays below are filled with: 3 for
    // the i32, 6 for the f64, 7 for the time. The last is -1 where an instance gets several values
    // and 1 for the single time.
    testhost::Attribute* counts = meas->AttributeCreate(u"counts", 3, 0, -1);
    testhost::Attribute* levels = meas->AttributeCreate(u"levels", 6, 0, -1);
    testhost::Attribute* started = meas->AttributeCreate(u"started", 7, 0, 1);
    testhost::Attribute* samples = meas->AttributeCreate(u"samples", 6, 0, -1);
    samples->ExternalSet();
    DataCache::plugin::IInterface* plugin = PluginMake();
    // The path goes in before FileCreate, the same order as before each FileOpen below.
    plugin->ParameterSet(oq::rgo::String(Wide(setup.header).c_str()));
    plugin->FileCreate(root.Get());
    std::vector<double> bulk(64);
    for (int i = 0; i < kInstances; ++i) {
        testhost::ValueSource source;
        DataCache::ValueArrayVq text;
        const std::string number = std::to_string(i);
        // Widening char by char is enough, as the digits are ASCII.
        text = (u"measurement " + std::u16string(number.begin(), number.end())).c_str();
        const std::int32_t ints[4] = {i, i + 1, -i, 7};
        const double doubles[8] = {i * 0.5, 1.25, -2.5, 1e-3, 3.0, i * 1e3, 0.125, 42.0};
        // The remainders keep the fields in range for any i: days 1 to 28, seconds 0 to 59.
        // Instance 61 gets day 1 + 5 = 6 and second 1.
        const oq::rgo::Timestamp time(2026, 1, 1 + i % 28, 12, 0, i % 60, 0.25);
        DataCache::ValueArrayVq intArray;
        intArray.Set(3, ints, 4);
        DataCache::ValueArrayVq doubleArray;
        doubleArray.Set(6, doubles, 8);
        DataCache::ValueArrayVq timeArray;
        timeArray.Set(7, &time, 1);
        source.RecordAdd(name, 1, 1, text)
            .RecordAdd(counts, 1, 4, intArray)
            .RecordAdd(levels, 1, 8, doubleArray)
            .RecordAdd(started, 1, 1, timeArray);
        // Instance 20 gets 20.0, 20.5 and so on up to 51.5. The other nine of ten get no samples
        // record at all. `bulk` is refilled in place, so it is allocated once.
        if (i % 10 == 0) {
            for (int k = 0; k < 64; ++k) bulk[k] = i + k * 0.5;
            DataCache::ValueArrayVq bulkArray;
            bulkArray.Set(6, bulk.data(), 64);
            source.RecordAdd(samples, 1, 64, bulkArray);
        }
        DataCache::IPluginInstanceVq* instance = nullptr;
        plugin->InstanceCreate(meas, &source, &instance);
        // Only the creation matters here, so the reference is given back at once instead of
        // holding 200,000 of them until the save.
        instance->Release();
    }
    // The benchmarks open this header and Count asks for its size, so it must be saved before any
    // of them runs.
    plugin->FileSave();
    plugin->Release();
}

// Millions of bytes of the fixture's header, without its bulk data. The serializer runs report
// this size too, not that of the file they write.
void Count(benchmark::State& state) {
    state.counters["MB"] = static_cast<double>(fs::file_size(Shared().header)) / 1e6;
}

// The plugin's open: parameters and FileOpen into a fresh model; destruction untimed.
void PluginOpen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block ends while the clock is stopped, so the model's destruction is
            // untimed along with the plugin's release. Creating the plugin and setting its path
            // count as part of the open.
            testhost::RootModel root;
            root->BaseModelAttach();
            state.ResumeTiming();
            DataCache::plugin::IInterface* plugin = PluginMake();
            plugin->ParameterSet(oq::rgo::String(Wide(Shared().header).c_str()));
            plugin->FileOpen(root.Get());
            state.PauseTiming();
            plugin->Release();
        }
        state.ResumeTiming();
    }
    Count(state);
}

// The same file through a bare DOM parser with the plugin's non-validating settings.
void XercesParse(benchmark::State& state) {
    const std::string path = Shared().header.string();
    for (auto _ : state) {
        // On the heap, so that the delete, which frees the whole DOM, can be placed in the paused
        // stretch.
        auto* parser = new xercesc::XercesDOMParser();
        parser->setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
        parser->parse(path.c_str());
        benchmark::DoNotOptimize(parser->getDocument());
        state.PauseTiming();
        delete parser;
        state.ResumeTiming();
    }
    Count(state);
}

// A save with nothing pending on an open set.
void PluginSave(benchmark::State& state) {
    testhost::RootModel root;
    root->BaseModelAttach();
    DataCache::plugin::IInterface* plugin = PluginMake();
    plugin->ParameterSet(oq::rgo::String(Wide(Shared().header).c_str()));
    plugin->FileOpen(root.Get());
    // Takes up whatever the open may have left to write, so that the timed saves start with
    // nothing pending.
    plugin->FileSave();
    for (auto _ : state) plugin->FileSave();
    plugin->Release();
    Count(state);
}

// `flags` lets one function serve files and folders. fsync acts on the file rather than on one
// descriptor's writes, so a fresh read-only descriptor also flushes what the serializer wrote
// through its own. A path that can't be opened is skipped without a message.
void Fsync(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// The same DOM written by a serializer to a local file target, then, when `durable`, the file
// and its folder synced.
void SerializerWrite(benchmark::State& state, bool durable) {
    // The parser owns the document, so it has to outlive the loop. The parse itself comes before
    // the loop and is not timed.
    xercesc::XercesDOMParser parser;
    parser.parse(Shared().header.string().c_str());
    const xercesc::DOMDocument* document = parser.getDocument();
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    const fs::path file = Shared().folder / "xerces.qrv";
    const std::u16string wide = file.u16string();
    for (auto _ : state) {
        xercesc::DOMLSSerializer* serializer = implementation->createLSSerializer();
        xercesc::DOMLSOutput* output = implementation->createLSOutput();
        serializer->getDomConfig()->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, false);
        {
            // The block destroys the target, which flushes its buffer and closes the file, before
            // the syncs below. Without it the fsync could miss bytes still held in the target.
            xercesc::LocalFileFormatTarget target(wide.c_str());
            output->setByteStream(&target);
            output->setEncoding(u"UTF-8");
            benchmark::DoNotOptimize(serializer->write(document, output));
        }
        output->release();
        serializer->release();
        // The file's data goes first, then the folder that holds its entry. Both syncs are inside
        // the timed loop, since their cost is what sets the two serializer benchmarks apart.
        if (durable) {
            Fsync(file, O_RDONLY);
            Fsync(Shared().folder, O_RDONLY | O_DIRECTORY);
        }
    }
    Count(state);
}
void SerializerDurable(benchmark::State& state) {
    SerializerWrite(state, true);
}
void SerializerOnly(benchmark::State& state) {
    SerializerWrite(state, false);
}

// The names given here are the keys main later passes to TimeRatio; with a name that doesn't
// match, the ratio is left out without an error. Real time is used because waiting for a disk
// takes hardly any CPU time. The ratio takes the median of the five repetitions.
template <class Bench>
void Register(const char* name, Bench bench) {
    benchmark::RegisterBenchmark(name, bench)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

// `field` includes the colon and must start the line. For "VmRSS:    1234 kB", stoull skips the
// blanks, stops before "kB" and gives 1234. A missing field gives 0.
std::uint64_t StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string(field).size()));
    }
    return 0;
}

// The peak resident set one open adds, in a new process of its own ("--peak plugin|xerces
// <header>", this program again): the benchmark's own heap would otherwise serve the open.
std::uint64_t PeakAdded(const char* kind, const fs::path& header) {
    // The shell that runs the command is /proc/self/exe there: name this program by its path.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The quotes keep a path with blanks in one argument, so the child sees exactly the four
    // arguments main tests for.
    const std::string command =
        "'" + self + "' --peak " + std::string(kind) + " '" + header.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return 0;
    unsigned long long added = 0;
    // A child that prints no number counts as 0, like one that could not be started.
    if (std::fscanf(child, "%llu", &added) != 1) added = 0;
    ::pclose(child);
    return added;
}

// The child's side: Xerces started, then one open; prints the kB it added to the resident set.
int PeakRun(const std::string& kind, const fs::path& header) {
    xercesc::XMLPlatformUtils::Initialize();
    int result = 0;
    {
        testhost::testing::StoredHost stored;
        Shared().stored = &stored;
        testhost::RootModel root;
        root->BaseModelAttach();
        // Taken once Xerces, the host and the model are up, so their memory is left out. VmHWM is
        // the highest resident size of the whole process life, so it also catches memory the open
        // has freed again: 40,000 kB before and a mark of 340,000 kB give 300,000.
        const std::uint64_t before = StatusKb("VmRSS:");
        if (kind == "plugin") {
            DataCache::plugin::IInterface* plugin = PluginMake();
            plugin->ParameterSet(oq::rgo::String(Wide(header).c_str()));
            plugin->FileOpen(root.Get());
            const std::uint64_t peak = StatusKb("VmHWM:");
            std::printf("%llu\n", static_cast<unsigned long long>(peak - before));
            plugin->Release();
        } else if (kind == "xerces") {
            auto* parser = new xercesc::XercesDOMParser();
            parser->setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
            parser->parse(header.string().c_str());
            const std::uint64_t peak = StatusKb("VmHWM:");
            std::printf("%llu\n", static_cast<unsigned long long>(peak - before));
            delete parser;
        } else {
            // An unknown kind prints nothing, which PeakAdded reads as 0.
            result = 1;
        }
    }
    // The block above has ended by now, so the plugin or parser, the model and the host are gone
    // before Xerces shuts down.
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the benchmark flags are read, as --peak would be rejected there as unknown, and
    // before the fixture, whose memory would raise the child's peak.
    if (argc == 4 && std::string(argv[1]) == "--peak") return PeakRun(argv[2], argv[3]);
    if (!oq::bench::InitializeInterleaved(argc, argv)) return 1;
    xercesc::XMLPlatformUtils::Initialize();
    {
        testhost::testing::StoredHost stored;
        Setup& setup = Shared();
        setup.stored = &stored;
        // The random number keeps runs at the same time out of each other's folder.
        setup.folder = fs::temp_directory_path() /
                       ("oq-plugin-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(setup.folder);
        setup.header = setup.folder / "bench.qrv";
        FixtureMake(setup);

        Register("PluginOpen", PluginOpen);
        Register("XercesParse", XercesParse);
        Register("PluginSave", PluginSave);
        Register("SerializerDurable", SerializerDurable);
        Register("SerializerOnly", SerializerOnly);
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Medians of 120 ms and 80 ms print "ratio Open/XercesParse = 1.50 (120.0 ms against 80.0
        // ms)". A ratio is left out when either side did not run, for example under a filter.
        reporter.TimeRatio("Open/XercesParse", "PluginOpen", "XercesParse");
        reporter.TimeRatio("Save/SerializerWithFsync", "PluginSave", "SerializerDurable");
        reporter.TimeRatio("Save/SerializerWithoutFsync", "PluginSave", "SerializerOnly");

        // Each call waits for its child to end, so the two opens don't overlap. The fixture must
        // still be on disk here.
        const std::uint64_t pluginPeak = PeakAdded("plugin", setup.header);
        const std::uint64_t xercesPeak = PeakAdded("xerces", setup.header);
        // Guards the division and drops the line when the baseline could not be measured.
        if (xercesPeak > 0) {
            std::printf("ratio OpenPeakMemory/XercesParse = %.2f (%llu kB against %llu kB)\n",
                        static_cast<double>(pluginPeak) / static_cast<double>(xercesPeak),
                        static_cast<unsigned long long>(pluginPeak),
                        static_cast<unsigned long long>(xercesPeak));
        }
        // With an error code, remove_all reports a failed cleanup there instead of throwing, so
        // the results still end in a normal exit.
        std::error_code ignored;
        fs::remove_all(setup.folder, ignored);
    }
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
