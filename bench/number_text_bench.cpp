// Number text against the standard library on the same values in the same run: formatting and
// parsing of f64 (general notation, 15 digits) and i32. Prints values per second for each and,
// at the end, the ratio of the library to std::to_chars / std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/float_text.h"
#include "foundation/integer_text.h"
#include "foundation/numeric_format.h"

namespace {

namespace conv = oq::util::conv;

constexpr std::size_t kValues = 10'000'000;

// The values and their texts as blank-separated lists, narrow for the standard library and
// wide for the library's token reader.
struct Data {
    std::vector<double> doubles;
    std::vector<std::int32_t> integers;
    std::string doubleText;
    std::u16string doubleWide;
    std::string integerText;
    std::u16string integerWide;
};

const Data& Values() {
    static const Data data = [] {
        Data d;
        std::mt19937_64 random(20240501);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        std::uniform_int_distribution<int> exponent(-30, 30);
        std::uniform_int_distribution<int> digits(1, 9);
        d.doubles.reserve(kValues);
        d.integers.reserve(kValues);
        char text[64];
        for (std::size_t i = 0; i < kValues; ++i) {
            const double sign = (random() & 1) != 0 ? -1.0 : 1.0;
            d.doubles.push_back(sign * mantissa(random) * std::pow(10.0, exponent(random)));
            const auto limit = static_cast<std::int32_t>(std::pow(10.0, digits(random)) - 1);
            d.integers.push_back(std::uniform_int_distribution<std::int32_t>(-limit, limit)(random));
            auto end = std::to_chars(text, text + sizeof text, d.doubles.back(),
                                     std::chars_format::general, 15)
                           .ptr;
            d.doubleText.append(text, end).push_back(' ');
            end = std::to_chars(text, text + sizeof text, d.integers.back()).ptr;
            d.integerText.append(text, end).push_back(' ');
        }
        d.doubleWide.assign(d.doubleText.begin(), d.doubleText.end());
        d.integerWide.assign(d.integerText.begin(), d.integerText.end());
        return d;
    }();
    return data;
}

void Count(benchmark::State& state) {
    state.counters["values/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kValues, benchmark::Counter::kIsRate);
}

void F64FormatStd(benchmark::State& state) {
    const auto& values = Values().doubles;
    for (auto _ : state) {
        char out[64];
        std::size_t total = 0;
        for (const double v : values) {
            total += static_cast<std::size_t>(
                std::to_chars(out, out + sizeof out, v, std::chars_format::general, 15).ptr - out);
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(total);
    }
    Count(state);
}

void F64FormatLibrary(benchmark::State& state) {
    const auto& values = Values().doubles;
    for (auto _ : state) {
        char16_t out[conv::kFloatTextMax];
        std::size_t total = 0;
        for (const double v : values) {
            total += conv::FloatWrite(out, conv::kFloatTextMax, 0, 15, v);
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(total);
    }
    Count(state);
}

void F64ParseStd(benchmark::State& state) {
    const std::string& text = Values().doubleText;
    for (auto _ : state) {
        const char* p = text.data();
        const char* last = p + text.size();
        double sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            double v = 0;
            p = std::from_chars(p, last, v).ptr + 1;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}

void F64ParseLibrary(benchmark::State& state) {
    const std::u16string& text = Values().doubleWide;
    conv::INumericFormat* format = conv::NumericFormatCreate();
    for (auto _ : state) {
        const char16_t* p = text.c_str();
        double sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            const char16_t* end = nullptr;
            sum += format->Float64Parse(p, end);
            p = end + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    format->Release();
    Count(state);
}

void I32FormatStd(benchmark::State& state) {
    const auto& values = Values().integers;
    for (auto _ : state) {
        char out[16];
        std::size_t total = 0;
        for (const std::int32_t v : values) {
            total += static_cast<std::size_t>(std::to_chars(out, out + sizeof out, v).ptr - out);
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(total);
    }
    Count(state);
}

void I32FormatLibrary(benchmark::State& state) {
    const auto& values = Values().integers;
    for (auto _ : state) {
        char16_t out[conv::kIntegerTextMax];
        std::size_t total = 0;
        for (const std::int32_t v : values) {
            total += conv::Int64ToText(v, out);
            benchmark::DoNotOptimize(out);
        }
        benchmark::DoNotOptimize(total);
    }
    Count(state);
}

void I32ParseStd(benchmark::State& state) {
    const std::string& text = Values().integerText;
    for (auto _ : state) {
        const char* p = text.data();
        const char* last = p + text.size();
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            std::int32_t v = 0;
            p = std::from_chars(p, last, v).ptr + 1;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}

void I32ParseLibrary(benchmark::State& state) {
    const std::u16string& text = Values().integerWide;
    conv::INumericFormat* format = conv::NumericFormatCreate();
    for (auto _ : state) {
        const char16_t* p = text.c_str();
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            const char16_t* end = nullptr;
            sum += format->Int32Parse(p, end);
            p = end + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    format->Release();
    Count(state);
}

// Each pair runs the standard loop first, then the library on the same values.
BENCHMARK(F64FormatStd)->Unit(benchmark::kMillisecond);
BENCHMARK(F64FormatLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(F64ParseStd)->Unit(benchmark::kMillisecond);
BENCHMARK(F64ParseLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(I32FormatStd)->Unit(benchmark::kMillisecond);
BENCHMARK(I32FormatLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(I32ParseStd)->Unit(benchmark::kMillisecond);
BENCHMARK(I32ParseLibrary)->Unit(benchmark::kMillisecond);

// The console output, keeping each benchmark's values per second for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const auto counter = run.counters.find("values/s");
            if (counter != run.counters.end() && run.run_type == Run::RT_Iteration) {
                rates[run.benchmark_name()] = counter->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        for (const char* name : {"F64Format", "F64Parse", "I32Format", "I32Parse"}) {
            const auto library = rates.find(std::string(name) + "Library");
            const auto standard = rates.find(std::string(name) + "Std");
            if (library == rates.end() || standard == rates.end() || standard->second <= 0) {
                continue;
            }
            std::printf("ratio %-9s library/std = %.2f  (%.1f M/s against %.1f M/s)\n", name,
                        library->second / standard->second, library->second / 1e6,
                        standard->second / 1e6);
        }
    }

private:
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Values();  // the values and texts are made before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
