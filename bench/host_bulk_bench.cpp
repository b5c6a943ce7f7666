// A host's bulk values through the plugin library's two exports: one instance whose external
// f64 attribute holds N values (100,000,000 by default, 800 MB; --values N to scale down),
// created and saved, then opened and read back; against raw write()/read() of the same bytes
// through one descriptor and HDF5's C API (one contiguous 1-D dataset), in the same run. Every
// write is durable (each contender's file is synced inside its time, as the plugin's save syncs
// what it writes); reads are timed cold (the files written out and evicted from the page cache
// before each read) and warm. Prints the medians and the lines "ratio NAME = X" (plugin
// throughput over the baseline's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <hdf5.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/string_base.h"
#include "host/error_value.h"
#include "host/interfaces/exports.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/value_record.h"
#include "platform/module.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

#ifndef OQ_KORQRV_PATH
#error "OQ_KORQRV_PATH names the built plugin library"
#endif

namespace {

namespace fs = std::filesystem;
using DataCache::plugin::IInterface;
using oq::rgo::String;

// Holds the state that main and the benchmarks share. main sets the count, the folder and both
// arrays before any benchmark runs; each write then sends values to its contender's file, and each
// read fills target from that file for TargetMatches to compare. Neither array is resized once the
// benchmarks start, so raw pointers into them stay good for the whole run.
struct Data {
    fs::path folder;
    std::uint64_t count = 100'000'000;
    std::vector<double> values;
    std::vector<double> target;
    // Kept in 64 bits because the largest count main accepts, 2147483647, gives 17179869176 bytes,
    // well past 32 bits. The default of 100,000,000 gives 800,000,000.
    std::uint64_t Bytes() const { return count * 8; }
};

Data& Shared() {
    static Data data;
    return data;
}

// Usable only after main has set the folder; before that the result would be a path relative to
// the working directory.
fs::path PathOf(const std::string& name) {
    return Shared().folder / name;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// fsync acts on the file, not on the descriptor that wrote it, so a fresh descriptor also flushes
// what a contender wrote through its own. A file that cannot be opened is passed over silently.
void Sync(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Untimed: the file's pages written out, then dropped from the page cache.
void Evict(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    // POSIX_FADV_DONTNEED leaves dirty pages in the cache, so they must reach the disk first;
    // without this a cold read could still be served from memory. The zero offset and zero length
    // below cover the whole file.
    fsync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// ---- the plugin, loaded once for the run as a host loads it

struct Plugin {
    Plugin() {
        const std::string narrow = OQ_KORQRV_PATH;
        // Widens byte by byte, one UTF-16 unit for each char, which gives the right path for ASCII
        // names.
        const std::u16string path(narrow.begin(), narrow.end());
        module = oq::platform::ModuleLoad(path.c_str());
        // A failed load leaves both module and factory null. main tests module before it starts a
        // benchmark, so Make is not reached in that state.
        if (module == nullptr) return;
        auto driverInit = reinterpret_cast<DataCache::plugin::DriverInitFunction>(
            oq::platform::ModuleExportGet(module, DataCache::plugin::kDriverInitName));
        factory = reinterpret_cast<DataCache::plugin::FactoryFunction>(
            oq::platform::ModuleExportGet(module, DataCache::plugin::kFactoryName));
        DataCache::ToIntMsgVq status;
        // Runs once for each load and before any call of the factory, since the constructor
        // finishes before Loaded hands the object out.
        driverInit(module, 0, &status);
    }
    // The body of a destructor runs before the members are destroyed, so the library is unloaded
    // while the stored host it was given still exists.
    ~Plugin() {
        if (module != nullptr) oq::platform::ModuleFree(module);
    }
    // Gives the caller a reference that it must end with Release. The object starts as null, so a
    // factory that stores nothing yields null, which PluginWrite and PluginRead both test.
    IInterface* Make() {
        void* object = nullptr;
        DataCache::ToIntMsgVq status;
        factory(&stored.host, nullptr, &DataCache::plugin::IID_IInterface, &object, &status);
        return static_cast<IInterface*>(object);
    }

    testhost::testing::StoredHost stored;
    void* module = nullptr;
    DataCache::plugin::FactoryFunction factory = nullptr;
};

// The first call loads the library. main makes that call while checking the module, so the load
// falls outside every timed section.
Plugin& Loaded() {
    static Plugin plugin;
    return plugin;
}

// The host model: Run, a BaseObject with the external f64 attribute "samples".
struct Model {
    Model() {
        // The base model has to be attached first, because the next line looks up the base object
        // in it as the parent of Run.
        root->BaseModelAttach();
        run = root->EntityCreate(u"Run", root->EntityFind(testhost::kBaseObject), 0);
        samples = run->AttributeCreate(u"samples", 6, 0, -1);
        samples->ExternalSet();
    }
    testhost::RootModel root;
    testhost::Entity* run = nullptr;
    DataCache::IAttributeVq* samples = nullptr;
};

const fs::path& Header() {
    // Computed on the first call and then fixed, so that call must come after main has chosen the
    // folder.
    static const fs::path header = PathOf("plugin.qrv");
    return header;
}
fs::path Member() {
    return PathOf("plugin.qrx");
}

// Creates the set with the values and saves it; false when the plugin refused.
bool PluginWrite() {
    // Declared ahead of the plugin and outside the try block, so the model outlives the plugin's
    // Release on the failing path as well as the normal one.
    Model model;
    IInterface* plugin = Loaded().Make();
    if (plugin == nullptr) return false;
    bool done = false;
    try {
        plugin->ParameterSet(String(Header().u16string().c_str()));
        plugin->FileCreate(model.root.Get());
        // The instance, then its values: the host's own array handed over without a copy.
        testhost::ValueSource source;
        DataCache::IPluginInstanceVq* instance = nullptr;
        // The source is empty, so the instance is created without values and the whole array goes
        // through AttributeValueSet below.
        plugin->InstanceCreate(model.run, &source, &instance);
        DataCache::ValueRecordVq record(model.samples, 1,
                                        static_cast<std::int32_t>(Shared().count));
        // The record refers to the shared array itself, so that array must stay in place until the
        // record is destroyed at the end of the try block. The cast to 32 bits cannot overflow,
        // because main refuses counts above 2147483647.
        record.ValuesGet().Attach(6, static_cast<std::int32_t>(Shared().count),
                                  Shared().values.data());
        plugin->AttributeValueSet(instance, record);
        instance->Release();
        plugin->FileSave();
        // Reached only when FileSave has returned without throwing; an error at any earlier step
        // leaves done false.
        done = true;
    } catch (const DataCache::ToIntMsgVq& error) {
        std::fprintf(stderr, "plugin write: host error %u\n", error.CodeGet());
    } catch (DataCache::cErrCodeVq code) {
        std::fprintf(stderr, "plugin write: host error %u\n", static_cast<unsigned>(code));
    }
    plugin->Release();
    return done;
}

// Opens the set and reads the values into the target; false when the plugin refused.
bool PluginRead() {
    // A new, separate model that has only the base model attached. Run and samples are not created
    // here as they are in PluginWrite, so they can be looked up only after FileOpen.
    testhost::RootModel root;
    root->BaseModelAttach();
    IInterface* plugin = Loaded().Make();
    if (plugin == nullptr) return false;
    bool done = false;
    try {
        plugin->ParameterSet(String(Header().u16string().c_str()));
        plugin->FileOpen(root.Get());
        testhost::Entity* run = root->EntityFind(u"Run");
        DataCache::IAttributeVq* samples = run->AttributeFind(u"samples");
        DataCache::ValueArrayVq list;
        const std::int32_t start = 0;
        const std::int32_t all = 0x7FFFFFFF;
        plugin->InstancesGet(run, nullptr, &start, &all, list);
        // The instance is taken from the list and not released by itself, so ReferencesRelease on
        // the list has to wait until the values have been read.
        auto* instance = list.ElementGet<DataCache::IPluginInstanceVq*>(0);
        void* face = nullptr;
        plugin->QueryInterface(DataCache::plugin::IID_IAccess64bitValue, &face);
        auto* wide = static_cast<DataCache::plugin::IAccess64bitValue*>(face);
        // Into the host's own buffer.
        DataCache::ValueBufferVq buffer;
        // Offers the target as the place to read into, with room for exactly the shared count, so
        // that a plugin which fills it spares the host a copy.
        buffer.Attach(6, 0, Shared().target.data(), false,
                      static_cast<std::int32_t>(Shared().count));
        const std::int64_t from = 0;
        const auto count = static_cast<std::int64_t>(Shared().count);
        wide->AttributeValueGet64(instance, samples, &from, &count, buffer);
        // An unchanged data pointer means the values are already in the target. A different one
        // means that the buffer now has other storage, and the copy from there counts as part of
        // the read's time.
        if (buffer.DataGet() != Shared().target.data() && buffer.CountGet() > 0) {
            std::memcpy(Shared().target.data(), buffer.DataGet(), Shared().Bytes());
        }
        // A read that throws nothing but returns fewer values still counts as failed.
        done = static_cast<std::uint64_t>(buffer.CountGet()) == Shared().count;
        wide->Release();
        list.ReferencesRelease();
    } catch (const DataCache::ToIntMsgVq& error) {
        std::fprintf(stderr, "plugin read: host error %u\n", error.CodeGet());
    } catch (DataCache::cErrCodeVq code) {
        std::fprintf(stderr, "plugin read: host error %u\n", static_cast<unsigned>(code));
    }
    plugin->Release();
    return done;
}

bool TargetMatches() {
    // Compares bits rather than numbers, which suits a round trip: not even a change in the last
    // bit of one value passes.
    return std::memcmp(Shared().target.data(), Shared().values.data(), Shared().Bytes()) == 0;
}

void PluginWriteBench(benchmark::State& state) {
    for (auto _ : state) {
        std::error_code ignored;
        // Both files are removed before the clock starts, so each repetition creates them anew
        // instead of overwriting, and the removal costs no measured time.
        fs::remove(Header(), ignored);
        fs::remove(Member(), ignored);
        const auto start = std::chrono::steady_clock::now();
        const bool done = PluginWrite();
        // Stands inside the measured time, like the fsync in RawWrite and the Sync in Hdf5Write,
        // so all three pay for durable data.
        Sync(Member());
        state.SetIterationTime(Seconds(start));
        if (!done) {
            state.SkipWithError("the plugin refused the write");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Shared().Bytes()));
}

void PluginReadBench(benchmark::State& state) {
    // The benchmark's argument selects the case: 1 evicts the files before the read, 0 reads them
    // from whatever the page cache holds.
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        // Overwrites the result of the previous read, so a read that does nothing cannot pass on
        // old data. Eight bytes of 0x01 form a tiny double that is no multiple of 0.25, so it
        // equals none of the values main generates. It also touches the target's pages before the
        // clock starts.
        std::memset(Shared().target.data(), 1, Shared().Bytes());
        if (cold) {
            Evict(Member());
            Evict(Header());
        }
        const auto start = std::chrono::steady_clock::now();
        const bool done = PluginRead();
        state.SetIterationTime(Seconds(start));
        // The comparison runs after the time has been taken, so checking the values does not slow
        // the reported read.
        if (!done || !TargetMatches()) {
            state.SkipWithError("the plugin read other values");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Shared().Bytes()));
}

// ---- raw I/O

void RawWrite(benchmark::State& state) {
    const fs::path path = PathOf("raw.bin");
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(path, ignored);
        const auto start = std::chrono::steady_clock::now();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto* p = reinterpret_cast<const char*>(Shared().values.data());
        // One write may take less than it was asked for; Linux moves at most 2147479552 bytes in a
        // call. With 300,000,000 values (2,400,000,000 bytes) a full first call leaves 252,520,448
        // for the next. A result of zero or less ends the loop, which could not advance otherwise.
        for (std::uint64_t done = 0; done < Shared().Bytes();) {
            const ssize_t n = write(fd, p + done, Shared().Bytes() - done);
            if (n <= 0) break;
            done += static_cast<std::uint64_t>(n);
        }
        fsync(fd);
        close(fd);
        state.SetIterationTime(Seconds(start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Shared().Bytes()));
}

void RawRead(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const fs::path path = PathOf("raw.bin");
    for (auto _ : state) {
        std::memset(Shared().target.data(), 1, Shared().Bytes());
        if (cold) Evict(path);
        const auto start = std::chrono::steady_clock::now();
        const int fd = open(path.c_str(), O_RDONLY);
        auto* p = reinterpret_cast<char*>(Shared().target.data());
        for (std::uint64_t done = 0; done < Shared().Bytes();) {
            const ssize_t n = read(fd, p + done, Shared().Bytes() - done);
            // Zero means the end of the file. If it comes early, the rest of the target keeps its
            // 0x01 bytes and the comparison below fails.
            if (n <= 0) break;
            done += static_cast<std::uint64_t>(n);
        }
        close(fd);
        state.SetIterationTime(Seconds(start));
        if (!TargetMatches()) {
            state.SkipWithError("raw read other values");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Shared().Bytes()));
}

// ---- HDF5

void Hdf5Write(benchmark::State& state) {
    const fs::path path = PathOf("values.h5");
    const hsize_t dims[1] = {Shared().count};
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(path, ignored);
        const auto start = std::chrono::steady_clock::now();
        const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        const hid_t space = H5Screate_simple(1, dims, nullptr);
        const hid_t set = H5Dcreate2(file, "values", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, Shared().values.data());
        // By default HDF5 keeps a file open until the last object in it is closed, so the dataset
        // is closed before the file. Sync follows H5Fclose because the library may hold data back
        // until then.
        H5Dclose(set);
        H5Sclose(space);
        H5Fclose(file);
        Sync(path);
        state.SetIterationTime(Seconds(start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Shared().Bytes()));
}

void Hdf5Read(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const fs::path path = PathOf("values.h5");
    for (auto _ : state) {
        std::memset(Shared().target.data(), 1, Shared().Bytes());
        if (cold) Evict(path);
        const auto start = std::chrono::steady_clock::now();
        const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "values", H5P_DEFAULT);
        const herr_t status =
            H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, Shared().target.data());
        H5Dclose(set);
        H5Fclose(file);
        state.SetIterationTime(Seconds(start));
        if (status < 0 || !TargetMatches()) {
            state.SkipWithError("HDF5 read other values");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Shared().Bytes()));
}

// Manual time makes the library use what each benchmark passes to SetIterationTime, which keeps
// removal, eviction and comparison out of the result. One iteration in each of five repetitions
// gives five samples for the median. The macro ends without a semicolon so that Arg calls can be
// chained to it.
#define OQ_HOST_BULK_BENCH(fn)          \
    BENCHMARK(fn)                       \
        ->UseManualTime()               \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)

// Writes first (each read finds the file its contender's write left), then reads, cold and warm.
OQ_HOST_BULK_BENCH(PluginWriteBench);
OQ_HOST_BULK_BENCH(RawWrite);
OQ_HOST_BULK_BENCH(Hdf5Write);
// Cold is registered before warm, so the last cold read has already brought the file back into the
// page cache when the warm ones begin.
OQ_HOST_BULK_BENCH(PluginReadBench)->Arg(1)->Arg(0);
OQ_HOST_BULK_BENCH(RawRead)->Arg(1)->Arg(0);
OQ_HOST_BULK_BENCH(Hdf5Read)->Arg(1)->Arg(0);

void PrintRatios(const oq::bench::RatioReporter& reporter) {
    std::printf("\n");
    reporter.SpeedRatio("host_write_f64_vs_raw", "PluginWriteBench", "RawWrite");
    reporter.SpeedRatio("host_write_f64_vs_hdf5", "PluginWriteBench", "Hdf5Write");
    // The flag is the Arg value that Google Benchmark appends to the name: "cold" with "1" pairs
    // PluginReadBench/1 with RawRead/1 under host_read_f64_cold_vs_raw.
    for (const auto& [temperature, flag] : {std::pair{"cold", "1"}, std::pair{"warm", "0"}}) {
        const std::string t = temperature;
        const std::string f = flag;
        reporter.SpeedRatio("host_read_f64_" + t + "_vs_raw", "PluginReadBench/" + f,
                            "RawRead/" + f);
        reporter.SpeedRatio("host_read_f64_" + t + "_vs_hdf5", "PluginReadBench/" + f,
                            "Hdf5Read/" + f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // --values N (ours) is taken out before Google Benchmark reads the rest.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing --values without a number fails this test, lands in args and is then rejected
        // as unrecognized.
        if (arg == "--values" && i + 1 < argc) {
            Shared().count = std::stoull(argv[++i]);
        } else if (arg.rfind("--values=", 0) == 0) {
            // The prefix "--values=" is nine characters long, so "--values=1000" leaves "1000".
            Shared().count = std::stoull(arg.substr(9));
        } else {
            args.push_back(argv[i]);
        }
    }
    // The plugin calls take the count as a signed 32-bit number, hence the upper limit. A negative
    // argument is caught here too: stoull turns -5 into 18446744073709551611.
    if (Shared().count == 0 || Shared().count > 0x7FFFFFFF) {
        std::fprintf(stderr, "--values takes 1 to 2147483647\n");
        return 2;
    }
    int count = static_cast<int>(args.size());
    // Removes the flags it recognizes from args and lowers count to match, so whatever remains
    // afterwards is an unknown argument.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    if (Loaded().module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", OQ_KORQRV_PATH);
        return 1;
    }
    Data& data = Shared();
    // In the build tree, never on a tmpfs, where eviction does nothing.
    data.folder =
        fs::current_path() / ("host-bulk-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(data.folder);
    data.values.resize(data.count);
    for (std::size_t i = 0; i < data.values.size(); ++i) {
        // Steps of a quarter are exact in a double over the whole permitted range, so all values
        // differ: index 0 gives -1000000 and index 4,000,000 gives 0. A value read back at the
        // wrong position therefore fails the comparison.
        data.values[i] = static_cast<double>(i) * 0.25 - 1e6;
    }
    // Allocated here once, so no read pays for it.
    data.target.resize(data.count);
    std::printf("%llu f64 values (%.0f MB) in %s\n", static_cast<unsigned long long>(data.count),
                static_cast<double>(data.Bytes()) / 1e6, data.folder.c_str());
    {
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter);
    }
    std::error_code ignored;
    fs::remove_all(data.folder, ignored);
    benchmark::Shutdown();
    return 0;
}
