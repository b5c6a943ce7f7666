// The bulk engine writing and reading 100,000,000 bytes of f64 (and of i32) as one channel,
// against raw write()/read() of the same bytes through one descriptor and against HDF5 (a
// contiguous 1-D dataset of the same values), in the same run; cold files (evicted from the
// page cache before each read, synced after each write) and warm reads; and strided reads of
// one column of 3,125,000 records of four f64. Only the contenders' own calls are timed.
// Prints each median and, at the end, the throughput ratios engine/raw and engine/HDF5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <hdf5.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bulk/data_type.h"
#include "bulk/file_group.h"
#include "foundation/string_base.h"

namespace {

namespace fs = std::filesystem;
namespace bin = oq::util::file::bin;

// Shared by all the whole-file transfers and a multiple of both 8 and 4, as Count() divides it
// without a remainder and the read checks compare exactly this many bytes.
constexpr std::uint64_t kBytes = 100'000'000;
constexpr std::uint64_t kRecords = 3'125'000;  // of four f64: 100,000,000 bytes
// kRecords * kColumns * 8 has to equal kBytes. The strided runs view the f64 file as this table,
// and Hdf5TableMake() hands the f64 vector to HDF5 with these dimensions, so a larger product
// would run past the vector's end.
constexpr std::uint64_t kColumns = 4;

// The two value vectors are filled once in main() and only read afterwards, since they are both
// the data written and the reference for checking reads. The two buffers are overwritten by one
// benchmark after another, so nothing in them may be relied on across runs.
struct Data {
    fs::path folder;
    std::vector<double> f64;
    std::vector<std::int32_t> i32;
    std::vector<double> target;  // read buffer, large enough for either type
    // Holds two values per record, 6,250,000 doubles, which fits the larger strided case. A run
    // with k above 2 needs a larger resize in main().
    std::vector<double> column;  // strided read target
};

// Built empty on the first call. The folder and the vectors are valid only after main() has filled
// them, so none of the helpers below may run earlier.
Data& Shared() {
    static Data data;
    return data;
}

// The numbers become the first benchmark argument and so part of each run's name: EngineRead/1/0
// is the warm i32 read. PrintRatios() spells them as the texts "0" and "1", so renumbering has to
// be done there too.
enum Kind : int { kF64 = 0, kI32 = 1 };

std::uint32_t Code(int kind) {
    return kind == kF64 ? bin::type::kF64 : bin::type::kI32;
}
// Values, not bytes: 100,000,000 / 8 = 12,500,000 for f64 and 100,000,000 / 4 = 25,000,000 for
// i32. Any kind other than kF64 is taken as i32, here and in the neighbouring helpers.
std::uint64_t Count(int kind) {
    return kind == kF64 ? kBytes / 8 : kBytes / 4;
}
// Both branches are cast because a pointer to double and a pointer to int32 have no common type
// for the conditional. The result points into the shared vector, so it holds only while that
// vector is not resized.
const void* Source(int kind) {
    return kind == kF64 ? static_cast<const void*>(Shared().f64.data())
                        : static_cast<const void*>(Shared().i32.data());
}
std::string Suffix(int kind) {
    return kind == kF64 ? "f64" : "i32";
}

fs::path PathOf(const std::string& name) {
    return Shared().folder / name;
}

oq::rgo::String Wide(const fs::path& path) {
    // The UTF-16 copy is a named local so that its buffer lives until the String has been
    // constructed from it.
    const std::u16string text = path.u16string();
    return oq::rgo::String(text.c_str());
}

// Untimed: the file's pages written out, then dropped from the page cache.
void Evict(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    // The flush has to come before the advice: POSIX_FADV_DONTNEED leaves dirty pages in the
    // cache, so a freshly written file would otherwise still be read partly from memory in a cold
    // run.
    fsync(fd);
    // Offset 0 with length 0 covers the file from its start to its end, whatever its size.
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// Called after a write run has stopped its clock, so that the kernel does not write one
// contender's dirty pages back during the next one's timed part. Unlike Evict(), it leaves the
// pages cached.
void Sync(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// A monotonic clock, so a change of the system time cannot distort a run. The result is in
// seconds, the unit SetIterationTime() takes.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The member file the engine writes for a header "engine_<kind>.qrv".
fs::path EngineMember(int kind) {
    return PathOf("engine_" + Suffix(kind) + ".bin");
}

void EngineWrite(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const fs::path header = PathOf("engine_" + Suffix(kind) + ".qrv");
    const std::uint64_t count = Count(kind);
    for (auto _ : state) {
        std::error_code ignored;
        // Each run creates its file anew instead of overwriting an old one. The error code
        // overload keeps a missing file from throwing, and the removal comes before the clock
        // starts.
        fs::remove(EngineMember(kind), ignored);
        const auto start = std::chrono::steady_clock::now();
        const std::uint8_t no = 0;
        bin::FileGroupImp* group = bin::FileGroupImp::Create(Wide(header), 1, &no);
        // With the header engine_f64.qrv this template leads to engine_f64.bin, the name
        // EngineMember() builds by itself. The two have to change together, or the removal above
        // and the Sync() below would act on a different file.
        group->FileNameTemplateSet(u".bin");
        group->ChannelCreate(Code(kind), &count, Source(kind), bin::byte_order::kLittle);
        // Released inside the timed part, as RawWrite() times close() and Hdf5Write() times
        // H5Fclose(); work put off until the end counts for each contender.
        group->Release();
        state.SetIterationTime(Seconds(start));
        Sync(EngineMember(kind));
    }
    // The library divides this by the manual time, so one run of 0.05 s shows as 2,000,000,000
    // bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// Whether the read gave the values written; a benchmark that read others stops with `error`.
bool ReadChecked(benchmark::State& state, int kind, const char* error) {
    // A bytewise comparison, so doubles have to match to the last bit. Callers run it after
    // SetIterationTime(), which keeps its pass over 100,000,000 bytes out of the result.
    if (std::memcmp(Shared().target.data(), Source(kind), kBytes) != 0) {
        state.SkipWithError(error);
        return false;
    }
    benchmark::DoNotOptimize(Shared().target.data());
    return true;
}

void EngineRead(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    const fs::path header = PathOf("engine_" + Suffix(kind) + ".qrv");
    // FilesMake() puts down only the member file, so its name, type and value count are described
    // here by hand and have to agree with what was written there.
    bin::ChannelInfo record;
    record.fileName = Wide(EngineMember(kind));
    record.dataType = Code(kind);
    record.count = Count(kind);
    record.byteOrder = 1;
    for (auto _ : state) {
        if (cold) Evict(EngineMember(kind));
        const auto start = std::chrono::steady_clock::now();
        const std::uint8_t no = 0;
        // Opening the group and the channel is timed, just as open() and H5Fopen() are in the
        // rival reads.
        bin::FileGroupImp* group = bin::FileGroupImp::Create(Wide(header), 1, &no);
        bin::IChannel* channel = group->ChannelOpen(record);
        const std::uint64_t from = 0;
        std::uint64_t read = 0;
        channel->ValuesRead(Code(kind), &from, &record.count, &read, Shared().target.data());
        group->Release();
        state.SetIterationTime(Seconds(start));
        // SkipWithError() does not leave the loop by itself, hence the break.
        if (!ReadChecked(state, kind, "the engine read other values")) break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void RawWrite(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const fs::path path = PathOf("raw_" + Suffix(kind) + ".bin");
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(path, ignored);
        const auto start = std::chrono::steady_clock::now();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto* p = static_cast<const char*>(Source(kind));
        // write() may take fewer bytes than offered. If the first call takes 60,000,000, the next
        // one offers the remaining 40,000,000 from p + 60,000,000.
        for (std::uint64_t done = 0; done < kBytes;) {
            const ssize_t n = write(fd, p + done, kBytes - done);
            if (n <= 0) break;
            done += static_cast<std::uint64_t>(n);
        }
        close(fd);
        state.SetIterationTime(Seconds(start));
        Sync(path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void RawReadInto(const fs::path& path, void* target, std::uint64_t bytes) {
    const int fd = open(path.c_str(), O_RDONLY);
    auto* p = static_cast<char*>(target);
    for (std::uint64_t done = 0; done < bytes;) {
        const ssize_t n = read(fd, p + done, bytes - done);
        // A result of 0 means end of file; without this exit a file shorter than `bytes` would
        // keep the loop spinning.
        if (n <= 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    close(fd);
}

void RawRead(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    const fs::path path = PathOf("raw_" + Suffix(kind) + ".bin");
    for (auto _ : state) {
        // The timed read brings the evicted pages back into the cache, so a warm run that the
        // interleaving places later finds them there as long as memory allows.
        if (cold) Evict(path);
        const auto start = std::chrono::steady_clock::now();
        RawReadInto(path, Shared().target.data(), kBytes);
        state.SetIterationTime(Seconds(start));
        if (!ReadChecked(state, kind, "raw read other values")) break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// The H5T_NATIVE names are macros that initialise the library and yield identifiers known only at
// run time, so they cannot be constants. They denote predefined types, which callers must not
// close.
hid_t NativeType(int kind) {
    return kind == kF64 ? H5T_NATIVE_DOUBLE : H5T_NATIVE_INT32;
}

void Hdf5Write(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const fs::path path = PathOf("hdf5_" + Suffix(kind) + ".h5");
    const hsize_t dims[1] = {Count(kind)};
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(path, ignored);
        const auto start = std::chrono::steady_clock::now();
        const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        // Null maximum dimensions fix the size at dims, which the contiguous layout of the default
        // creation properties requires.
        const hid_t space = H5Screate_simple(1, dims, nullptr);
        const hid_t set = H5Dcreate2(file, "values", NativeType(kind), space, H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(set, NativeType(kind), H5S_ALL, H5S_ALL, H5P_DEFAULT, Source(kind));
        // The dataset and the dataspace are closed before the file. H5Fclose() with a dataset
        // still open only postpones the real close, which could then fall outside the timed part.
        H5Dclose(set);
        H5Sclose(space);
        H5Fclose(file);
        state.SetIterationTime(Seconds(start));
        Sync(path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void Hdf5Read(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    const fs::path path = PathOf("hdf5_" + Suffix(kind) + ".h5");
    for (auto _ : state) {
        if (cold) Evict(path);
        const auto start = std::chrono::steady_clock::now();
        const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "values", H5P_DEFAULT);
        const herr_t status =
            H5Dread(set, NativeType(kind), H5S_ALL, H5S_ALL, H5P_DEFAULT, Shared().target.data());
        H5Dclose(set);
        H5Fclose(file);
        state.SetIterationTime(Seconds(start));
        // The status is tested as well as the values, because a failed read could leave the values
        // of an earlier run in the buffer, and those would compare equal.
        if (status < 0 || std::memcmp(Shared().target.data(), Source(kind), kBytes) != 0) {
            state.SkipWithError("HDF5 read other values");
            break;
        }
        benchmark::DoNotOptimize(Shared().target.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// Strided: column 1 of the records, as a strided channel (k 1) and as blocks of two values (k 2,
// columns 1 and 2) over the f64 engine file written above; raw read of the spanned bytes plus a
// gather; HDF5 hyperslab of one column of a kRecords x 4 dataset. Warm reads.
void EngineStrided(benchmark::State& state) {
    const std::uint64_t k = static_cast<std::uint64_t>(state.range(0));
    const fs::path header = PathOf("engine_f64.qrv");
    bin::ChannelInfo record;
    record.fileName = Wide(EngineMember(kF64));
    record.dataType = bin::type::kF64;
    record.count = kRecords * k;
    record.byteOrder = 1;
    // One block is a record of 32 bytes, and the offset of 8 skips column 0. Record r therefore
    // starts delivering at byte 32 * r + 8: for record 1 and k 2 these are bytes 40 to 55, the f64
    // values number 5 and 6. With this offset k can be at most 3 before it leaves the record.
    record.blockSize = kColumns * 8;
    record.blockOffset = 8;
    record.valuesPerScan = k;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint8_t no = 0;
        bin::FileGroupImp* group = bin::FileGroupImp::Create(Wide(header), 1, &no);
        bin::IChannel* channel = group->ChannelOpen(record);
        const std::uint64_t from = 0;
        std::uint64_t read = 0;
        channel->ValuesRead(bin::type::kF64, &from, &record.count, &read, Shared().target.data());
        group->Release();
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(Shared().target.data());
    }
    // Only delivered bytes count, 25,000,000 for k 1 and 50,000,000 for k 2, not the 100,000,000
    // the records span. The three strided benchmarks use the same formula, so their rates compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * k * 8));
}

void RawStrided(benchmark::State& state) {
    const std::uint64_t k = static_cast<std::uint64_t>(state.range(0));
    const fs::path path = PathOf("raw_f64.bin");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RawReadInto(path, Shared().target.data(), kBytes);
        const double* in = Shared().target.data();
        double* out = Shared().column.data();
        for (std::uint64_t r = 0; r < kRecords; ++r) {
            // For k 2 and record 3, out[6] and out[7] come from in[13] and in[14], columns 1 and 2
            // of the record that starts at in[12]. The gather is timed because the other two
            // contenders also deliver packed values.
            for (std::uint64_t j = 0; j < k; ++j) out[r * k + j] = in[r * kColumns + 1 + j];
        }
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * k * 8));
}

void Hdf5Strided(benchmark::State& state) {
    const std::uint64_t k = static_cast<std::uint64_t>(state.range(0));
    const fs::path path = PathOf("hdf5_table.h5");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "table", H5P_DEFAULT);
        const hid_t space = H5Dget_space(set);
        const hsize_t offset[2] = {0, 1};
        const hsize_t count[2] = {kRecords, k};
        // The selection starts at row 0, column 1. Null stride and block both mean 1, so `count`
        // is simply the number of rows and columns taken.
        H5Sselect_hyperslab(space, H5S_SELECT_SET, offset, nullptr, count, nullptr);
        // The memory side is one flat row with as many elements as the selection; H5Dread() fails
        // if the two numbers differ. Elements arrive row by row, which gives the same packed order
        // as the gather in RawStrided().
        const hsize_t memoryDims[1] = {kRecords * k};
        const hid_t memory = H5Screate_simple(1, memoryDims, nullptr);
        H5Dread(set, H5T_NATIVE_DOUBLE, memory, space, H5P_DEFAULT, Shared().column.data());
        H5Sclose(memory);
        H5Sclose(space);
        H5Dclose(set);
        H5Fclose(file);
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(Shared().column.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * k * 8));
}

// The untimed twin of the timed part of Hdf5Write(). Dataset name, type and shape have to stay the
// same in both, since Hdf5Read() opens whichever file was written last.
void Hdf5FileMake(int kind) {
    const fs::path path = PathOf("hdf5_" + Suffix(kind) + ".h5");
    const hsize_t dims[1] = {Count(kind)};
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t space = H5Screate_simple(1, dims, nullptr);
    const hid_t set =
        H5Dcreate2(file, "values", NativeType(kind), space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, NativeType(kind), H5S_ALL, H5S_ALL, H5P_DEFAULT, Source(kind));
    H5Dclose(set);
    H5Sclose(space);
    H5Fclose(file);
}

// Every file the reads use exists before the first benchmark, so that the runs can interleave.
void FilesMake() {
    for (int kind : {kF64, kI32}) {
        // The engine's member and the raw file get identical content, the plain value bytes with
        // nothing around them. EngineRead() and EngineStrided() can thus run before EngineWrite()
        // has ever done so.
        for (const fs::path& path : {EngineMember(kind), PathOf("raw_" + Suffix(kind) + ".bin")}) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const auto* p = static_cast<const char*>(Source(kind));
            for (std::uint64_t done = 0; done < kBytes;) {
                const ssize_t n = write(fd, p + done, kBytes - done);
                if (n <= 0) break;
                done += static_cast<std::uint64_t>(n);
            }
            close(fd);
        }
        Hdf5FileMake(kind);
    }
}

// HDF5 stores rows one after another, so value i lands in row i / 4, column i % 4: value 5 is row
// 1, column 1. That is the order of the raw f64 file, so the strided contenders all pick the same
// values.
void Hdf5TableMake() {
    const fs::path path = PathOf("hdf5_table.h5");
    const hsize_t dims[2] = {kRecords, kColumns};
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t space = H5Screate_simple(2, dims, nullptr);
    const hid_t set =
        H5Dcreate2(file, "table", H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, Shared().f64.data());
    H5Dclose(set);
    H5Sclose(space);
    H5Fclose(file);
}

// Manual time makes the library use what SetIterationTime() reports. With one iteration per
// repetition, each of the nine repetitions is a single measured run. The macro ends without a
// semicolon so that the arguments can be chained on.
#define OQ_BULK_BENCH(fn)               \
    BENCHMARK(fn)                       \
        ->UseManualTime()               \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(9)                \
        ->ReportAggregatesOnly(true)

// The median of nine runs of each, the runs of all interleaved in random order (see main), as
// the machine may be shared.
OQ_BULK_BENCH(EngineWrite)->Arg(kF64)->Arg(kI32);
// The write runs replace files that read runs use, but with the same values, so the random order
// of runs does not change what a read finds.
OQ_BULK_BENCH(RawWrite)->Arg(kF64)->Arg(kI32);
OQ_BULK_BENCH(Hdf5Write)->Arg(kF64)->Arg(kI32);
// The second argument is 1 for a cold read and 0 for a warm one.
OQ_BULK_BENCH(EngineRead)->Args({kF64, 1})->Args({kI32, 1})->Args({kF64, 0})->Args({kI32, 0});
OQ_BULK_BENCH(RawRead)->Args({kF64, 1})->Args({kI32, 1})->Args({kF64, 0})->Args({kI32, 0});
OQ_BULK_BENCH(Hdf5Read)->Args({kF64, 1})->Args({kI32, 1})->Args({kF64, 0})->Args({kI32, 0});
OQ_BULK_BENCH(EngineStrided)->Arg(1)->Arg(2);
OQ_BULK_BENCH(RawStrided)->Arg(1)->Arg(2);
OQ_BULK_BENCH(Hdf5Strided)->Arg(1)->Arg(2);

// Run names are the function name and its arguments joined by slashes: the label
// read_f64_cold_vs_raw belongs to EngineRead/0/1 and RawRead/0/1. The engine's run goes first in
// each call and the rival's second, which sets the direction of the ratio.
void PrintRatios(const oq::bench::RatioReporter& reporter) {
    // The console's colour reset goes on a line of its own, so that each ratio starts a line.
    std::printf("\n");
    for (const auto& [kind, t] : {std::pair{"f64", "0"}, std::pair{"i32", "1"}}) {
        const std::string k = t;
        const std::string s = kind;
        reporter.SpeedRatio("write_" + s + "_vs_raw", "EngineWrite/" + k, "RawWrite/" + k);
        reporter.SpeedRatio("write_" + s + "_vs_hdf5", "EngineWrite/" + k, "Hdf5Write/" + k);
        for (const auto& [temp, flag] : {std::pair{"cold", "1"}, std::pair{"warm", "0"}}) {
            const std::string a = k + "/" + flag;
            const std::string w = temp;
            reporter.SpeedRatio("read_" + s + "_" + w + "_vs_raw", "EngineRead/" + a,
                                "RawRead/" + a);
            reporter.SpeedRatio("read_" + s + "_" + w + "_vs_hdf5", "EngineRead/" + a,
                                "Hdf5Read/" + a);
        }
    }
    for (const char* k : {"1", "2"}) {
        const std::string a = k;
        reporter.SpeedRatio("strided_k" + a + "_vs_raw_gather", "EngineStrided/" + a,
                            "RawStrided/" + a);
        reporter.SpeedRatio("strided_k" + a + "_vs_hdf5_hyperslab", "EngineStrided/" + a,
                            "Hdf5Strided/" + a);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first so that a rejected command line ends the program before the folder and the large
    // vectors exist.
    if (!oq::bench::InitializeInterleaved(argc, argv)) return 1;
    Data& data = Shared();
    // In the build tree, never on a tmpfs, where eviction does nothing.
    data.folder = fs::current_path() / ("bulk-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(data.folder);
    data.f64.resize(kBytes / 8);
    data.i32.resize(kBytes / 4);
    // Halves of whole numbers are exact in a double and all differ, so a value read from the wrong
    // place shows up in the comparison. The largest i32 value, 24,999,999, is far inside its
    // range.
    for (std::size_t i = 0; i < data.f64.size(); ++i) data.f64[i] = static_cast<double>(i) * 0.5;
    for (std::size_t i = 0; i < data.i32.size(); ++i) data.i32[i] = static_cast<std::int32_t>(i);
    data.target.resize(kBytes / 8);
    data.column.resize(kRecords * 2);
    // Touches the pages before any timing and gives the buffers a content unlike the source
    // values, so a first read that delivers nothing cannot pass the check.
    std::memset(data.target.data(), 1, kBytes);
    std::memset(data.column.data(), 1, data.column.size() * 8);
    // Needs the f64 values filled above. Hdf5Strided() has no write benchmark that would create
    // its file, so it depends on this call.
    Hdf5TableMake();
    FilesMake();
    {
        // The reporter collects the results during the run, so the ratios have to be printed after
        // it and before this scope ends.
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter);
    }
    std::error_code ignored;
    fs::remove_all(data.folder, ignored);
    benchmark::Shutdown();
    return 0;
}
