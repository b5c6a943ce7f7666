// The console reporter of the benchmarks: keeps, per benchmark function, the median (or the
// single run) of its real and CPU time per iteration and of its counters, so that a program can
// print its ratios against a baseline of the same run as lines "ratio NAME = X".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace oq::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Result {
        double real = 0;  // per iteration, in the benchmark's unit
        double cpu = 0;
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration;
            if (!single && run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Result& result = results[name];
            result.real = run.GetAdjustedRealTime();
            result.cpu = run.GetAdjustedCPUTime();
            for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The result of a benchmark function ("Name", or "Name/args" for one with arguments), or null
    // when it did not run.
    const Result* Find(const std::string& name) const {
        const auto it = results.find(name);
        return it != results.end() ? &it->second : nullptr;
    }
    // A counter of a benchmark function, or 0.
    double CounterGet(const std::string& name, const std::string& counter) const {
        const Result* result = Find(name);
        if (result == nullptr) return 0;
        const auto it = result->counters.find(counter);
        return it != result->counters.end() ? it->second : 0;
    }

    // Prints "ratio NAME = X (M ms against B ms)", X the real time of `measured` over that of
    // `baseline`, with `digits` decimals (the times with one less); nothing when either did not
    // run.
    void TimeRatio(const std::string& name, const std::string& measured,
                   const std::string& baseline, int digits = 2) const {
        Ratio(name, measured, baseline, digits, false);
    }
    // The same with X the throughput of `measured` over that of `baseline` (baseline time over
    // measured time).
    void SpeedRatio(const std::string& name, const std::string& measured,
                    const std::string& baseline, int digits = 2) const {
        Ratio(name, measured, baseline, digits, true);
    }

  private:
    void Ratio(const std::string& name, const std::string& measured, const std::string& baseline,
               int digits, bool speed) const {
        const Result* m = Find(measured);
        const Result* b = Find(baseline);
        if (m == nullptr || b == nullptr) return;
        const double over = speed ? b->real : m->real;
        const double under = speed ? m->real : b->real;
        if (under <= 0) return;
        std::printf("ratio %s = %.*f (%.*f ms against %.*f ms)\n", name.c_str(), digits,
                    over / under, digits - 1, m->real, digits - 1, b->real);
    }

    std::map<std::string, Result> results;
};

// The settings of a timed benchmark: real time in milliseconds, nine runs reported by their
// aggregates only (the ratios use the median). For Benchmark::Apply.
inline void NineRunMedians(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
}

// Initializes Google Benchmark with the runs of all benchmarks interleaved in random order (the
// machine may be shared), and the flags in `defaults` after that; a flag given on the command
// line comes later and wins. False when the command line holds a flag it does not know.
inline bool InitializeInterleaved(int argc, char** argv,
                                  std::initializer_list<const char*> defaults = {}) {
    static std::vector<std::string> flags;
    static std::vector<char*> args;
    flags.assign({"--benchmark_enable_random_interleaving=true"});
    flags.insert(flags.end(), defaults.begin(), defaults.end());
    args.assign(argv, argv + argc);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(i), flags[i].data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace oq::bench
