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
#include <type_traits>
#include <vector>

#include "bench/ratio_reporter.h"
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
            d.integers.push_back(
                std::uniform_int_distribution<std::int32_t>(-limit, limit)(random));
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

// Formats every value with write(value) -> length written.
template <class Value, class Write>
void FormatEach(benchmark::State& state, const std::vector<Value>& values, Write write) {
    for (auto _ : state) {
        std::size_t total = 0;
        for (const Value v : values) {
            total += write(v);
        }
        benchmark::DoNotOptimize(total);
    }
    Count(state);
}

// Reads every value of the blank-separated list with read(text, value) -> end of the number.
template <class Unit, class Value, class Read>
void ParseEach(benchmark::State& state, const std::basic_string<Unit>& text, Read read) {
    for (auto _ : state) {
        const Unit* p = text.c_str();
        std::conditional_t<std::is_integral_v<Value>, std::int64_t, double> sum = 0;
        for (std::size_t i = 0; i < kValues; ++i) {
            Value v = 0;
            p = read(p, v) + 1;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Count(state);
}

void F64FormatStd(benchmark::State& state) {
    char out[64];
    FormatEach(state, Values().doubles, [&](double v) {
        const auto end =
            std::to_chars(out, out + sizeof out, v, std::chars_format::general, 15).ptr;
        benchmark::DoNotOptimize(out);
        return static_cast<std::size_t>(end - out);
    });
}

void F64FormatLibrary(benchmark::State& state) {
    char16_t out[conv::kFloatTextMax];
    FormatEach(state, Values().doubles, [&](double v) {
        const std::uint32_t length = conv::FloatWrite(out, conv::kFloatTextMax, 0, 15, v);
        benchmark::DoNotOptimize(out);
        return length;
    });
}

void I32FormatStd(benchmark::State& state) {
    char out[16];
    FormatEach(state, Values().integers, [&](std::int32_t v) {
        const auto end = std::to_chars(out, out + sizeof out, v).ptr;
        benchmark::DoNotOptimize(out);
        return static_cast<std::size_t>(end - out);
    });
}

void I32FormatLibrary(benchmark::State& state) {
    char16_t out[conv::kIntegerTextMax];
    FormatEach(state, Values().integers, [&](std::int32_t v) {
        const std::uint32_t length = conv::Int64ToText(v, out);
        benchmark::DoNotOptimize(out);
        return length;
    });
}

// from_chars on the narrow list; the list ends with a blank, so the last value has its end.
template <class Value>
void ParseStd(benchmark::State& state, const std::string& text) {
    const char* last = text.c_str() + text.size();
    ParseEach<char, Value>(
        state, text, [last](const char* p, Value& v) { return std::from_chars(p, last, v).ptr; });
}

void F64ParseStd(benchmark::State& state) {
    ParseStd<double>(state, Values().doubleText);
}
void I32ParseStd(benchmark::State& state) {
    ParseStd<std::int32_t>(state, Values().integerText);
}

// The token reader of the value codec on the wide list.
void F64ParseLibrary(benchmark::State& state) {
    conv::INumericFormat* format = conv::NumericFormatCreate();
    ParseEach<char16_t, double>(state, Values().doubleWide, [format](const char16_t* p, double& v) {
        const char16_t* end = nullptr;
        v = format->Float64Parse(p, end);
        return end;
    });
    format->Release();
}

void I32ParseLibrary(benchmark::State& state) {
    conv::INumericFormat* format = conv::NumericFormatCreate();
    ParseEach<char16_t, std::int64_t>(state, Values().integerWide,
                                      [format](const char16_t* p, std::int64_t& v) {
                                          const char16_t* end = nullptr;
                                          v = format->Int32Parse(p, end);
                                          return end;
                                      });
    format->Release();
}

// Each pair runs the standard loop first, then the library on the same values; the ratios use the
// median of three runs, as the machine may be shared.
BENCHMARK(F64FormatStd)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(F64FormatLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(F64ParseStd)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(F64ParseLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(I32FormatStd)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(I32FormatLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(I32ParseStd)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(I32ParseLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The ratios of the library to the standard library, from the medians' values per second.
void PrintRatios(const oq::bench::RatioReporter& reporter) {
    for (const char* name : {"F64Format", "F64Parse", "I32Format", "I32Parse"}) {
        const double library = reporter.CounterGet(std::string(name) + "Library", "values/s");
        const double standard = reporter.CounterGet(std::string(name) + "Std", "values/s");
        if (library <= 0 || standard <= 0) continue;
        std::printf("ratio %-9s library/std = %.2f  (%.1f M/s against %.1f M/s)\n", name,
                    library / standard, library / 1e6, standard / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Values();  // the values and texts are made before any timing
    oq::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
