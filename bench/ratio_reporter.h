// The console reporter of the benchmarks: keeps, per benchmark function, the median (or the
// single run) of its real and CPU time per iteration and of its counters, so that a program can
// print its ratios against a baseline of the same run as lines "ratio NAME = X".
#pragma once

#include <benchmark/benchmark.h>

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
            Result& result = results[run.run_name.function_name];
            result.real = run.GetAdjustedRealTime();
            result.cpu = run.GetAdjustedCPUTime();
            for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The result of a benchmark function, or null when it did not run.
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

  private:
    std::map<std::string, Result> results;
};

}  // namespace oq::bench
