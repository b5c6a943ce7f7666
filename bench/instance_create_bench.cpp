// A host's bulk write through instance creation against the same write through setting the
// value: one instance of an entity whose external f64 attribute takes N values (1,000,000 by
// default; --values N), written into a block of the bulk file, in the same run, interleaved. The
// values are in host memory before the timing starts on both sides, and their storage is
// released inside it on both sides. Prints "ratio NAME = X" (time
// of the creation over the time of the set).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "bench/ratio_reporter.h"
#include "document/module.h"
#include "host/error_value.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/value_array.h"
#include "host/value_record.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    fs::path folder;
    std::int32_t count = 1'000'000;
    DataCache::ValueArrayVq values;  // host memory
    testhost::testing::StoredHost* stored = nullptr;
    int sets = 0;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// A new set in bulk mode bin, with Run.samples (f64, external).
struct Set {
    Set() {
        root->BaseModelAttach();
        run = root->EntityCreate(u"Run", root->EntityFind(testhost::kBaseObject), 0);
        samples = run->AttributeCreate(u"samples", 6, 0, -1);
        samples->ExternalSet();
        void* object = nullptr;
        DataCache::ToIntMsgVq status;
        QRV::Factory(&Shared().stored->host, nullptr, &DataCache::plugin::IID_IInterface, &object,
                     &status);
        plugin = static_cast<DataCache::plugin::IInterface*>(object);
        const fs::path header =
            Shared().folder / ("set" + std::to_string(Shared().sets++) + ".qrv");
        plugin->ParameterSet(oq::rgo::String(header.u16string().c_str()));
        plugin->FileCreate(root.Get());
    }
    // The set's files go with it (untimed), so that every write meets the same page cache.
    ~Set() {
        plugin->Release();
        for (const auto& entry : fs::directory_iterator(Shared().folder)) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
    testhost::RootModel root;
    testhost::Entity* run = nullptr;
    testhost::Attribute* samples = nullptr;
    DataCache::plugin::IInterface* plugin = nullptr;
};

void InstanceCreateWithValues(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Set set;
            testhost::ValueSource source;
            source.RecordAdd(set.samples, 1, Shared().count, Shared().values);
            DataCache::IPluginInstanceVq* instance = nullptr;
            state.ResumeTiming();
            set.plugin->InstanceCreate(set.run, &source, &instance);
            state.PauseTiming();
            instance->Release();
        }
        state.ResumeTiming();
    }
}

void AttributeValueSetOfTheValues(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            Set set;
            testhost::ValueSource source;
            DataCache::IPluginInstanceVq* instance = nullptr;
            set.plugin->InstanceCreate(set.run, &source, &instance);
            auto record =
                std::make_unique<DataCache::ValueRecordVq>(set.samples, 1, Shared().count);
            record->ValuesGet() = Shared().values;
            state.ResumeTiming();
            set.plugin->AttributeValueSet(instance, *record);
            // Its storage released, as a creation releases the record it was handed.
            record.reset();
            state.PauseTiming();
            instance->Release();
        }
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--values" && i + 1 < argc) {
            Shared().count = std::stoi(argv[++i]);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (Shared().count < 1) {
        std::fprintf(stderr, "--values takes 1 to 2147483647\n");
        return 2;
    }
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    xercesc::XMLPlatformUtils::Initialize();
    {
        testhost::testing::StoredHost stored;
        Setup& setup = Shared();
        setup.stored = &stored;
        setup.folder = fs::temp_directory_path() /
                       ("oq-instance-create-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(setup.folder);
        {
            std::vector<double> values(static_cast<std::size_t>(setup.count));
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = i * 0.25 - 1e6;
            setup.values.Set(6, values.data(), setup.count);
        }
        for (auto* fn : {&InstanceCreateWithValues, &AttributeValueSetOfTheValues}) {
            benchmark::RegisterBenchmark(fn == &InstanceCreateWithValues
                                             ? "InstanceCreateWithValues"
                                             : "AttributeValueSetOfTheValues",
                                         fn)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto* create = reporter.Find("InstanceCreateWithValues");
        const auto* set = reporter.Find("AttributeValueSetOfTheValues");
        if (create != nullptr && set != nullptr && set->real > 0) {
            std::printf(
                "ratio InstanceCreate/AttributeValueSet = %.2f (%.2f ms against %.2f ms, "
                "%d f64 values)\n",
                create->real / set->real, create->real, set->real, setup.count);
        }
        setup.values.Clear();
        std::error_code ignored;
        fs::remove_all(setup.folder, ignored);
    }
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
