// The model builder and the model writer on a generated model of 2,000 entities and 20,000
// attributes (about 10% relations with inverses, a quarter with defaults, 50 enumerations; the
// file includes only the base model, so one file is read):
// - Build: a fresh test-host root and ModelRead of the file, validation off;
// - Write: ModelWrite of the built model into a fresh document's model element;
// - SaxParse: a plain SAXParser with an empty handler, the same settings, a full parse from the
//   same local input source.
// Prints "ratio build/parse" and "ratio write/parse" from the medians of interleaved runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/ratio_reporter.h"
#include "foundation/string_base.h"
#include "host/error_handler.h"
#include "host/host_object.h"
#include "host/interfaces/namespace_base.h"
#include "host/log.h"
#include "host/xml_local_source.h"
#include "model/model_reader.h"
#include "model/testing/model_generator.h"
#include "model/uri_resolver.h"
#include "testhost/host.h"
#include "testhost/root_model.h"

namespace {

namespace fs = std::filesystem;
using oq::rgo::String;

struct Setup {
    fs::path folder;
    std::u16string modelPath;
    std::u16string directory;
    std::unique_ptr<testhost::Host> host;
    std::unique_ptr<testhost::RootModel> built;
    std::unique_ptr<DataCache::Logging::ILogImp> log;
    std::unique_ptr<QRV::ErrorHandler> errors;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

std::unique_ptr<testhost::RootModel> RootNew(const Setup& setup) {
    auto root = std::make_unique<testhost::RootModel>();
    (*root)->ModelDirectorySet(setup.directory.c_str());
    return root;
}

void Build(testhost::RootModel& root, Setup& setup) {
    QRV::UriResolver* resolver =
        QRV::UriResolverCreate(root.Get(), String(setup.directory.c_str()), String(), false);
    String schema;
    QRV::ModelRead(setup.log.get(), resolver, setup.errors.get(), String(setup.modelPath.c_str()),
                   root.Get(), false, schema);
    resolver->Release();
}

// One mid-sized allocation after a model's destruction, so that the allocator merges the freed
// blocks now and not inside the next timed build.
void AllocatorSettle() {
    auto block = std::make_unique<char[]>(4096);
    benchmark::DoNotOptimize(block.get());
}

void SaxParse(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        xercesc::HandlerBase handler;
        xercesc::SAXParser parser;
        parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setValidationSchemaFullChecking(false);
        parser.setDocumentHandler(&handler);
        parser.setErrorHandler(&handler);
        oq::xml::LocalFileInputSource source(setup.modelPath.c_str());
        parser.parse(source);
    }
}

void BuildModel(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        // Only the building is timed: not the making of the empty root, nor its destruction.
        state.PauseTiming();
        auto root = RootNew(setup);
        state.ResumeTiming();
        Build(*root, setup);
        benchmark::DoNotOptimize(root->Get()->EntityCount());
        state.PauseTiming();
        root.reset();
        AllocatorSettle();
        state.ResumeTiming();
    }
}

void WriteModel(benchmark::State& state) {
    Setup& setup = Shared();
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    for (auto _ : state) {
        xercesc::DOMDocument* document =
            implementation->createDocument(DataCache::kSchemaNamespace, u"kor:qrv", nullptr);
        xercesc::DOMElement* model =
            document->createElementNS(DataCache::kSchemaNamespace, u"kor:model");
        document->getDocumentElement()->appendChild(model);
        QRV::UriResolver* resolver = QRV::UriResolverCreate(
            setup.built->Get(), String(setup.directory.c_str()), String(), false);
        QRV::ModelWrite(setup.log.get(), resolver, setup.errors.get(), model, setup.built->Get());
        resolver->Release();
        document->release();
    }
}

BENCHMARK(SaxParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);
BENCHMARK(BuildModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);
BENCHMARK(WriteModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

void Ratio(const oq::bench::RatioReporter& reporter, const char* name, const char* part,
           const char* base) {
    const auto* p = reporter.Find(part);
    const auto* b = reporter.Find(base);
    if (p == nullptr || b == nullptr || b->real <= 0) return;
    std::printf("ratio %s = %.2f  (%.1f ms against %.1f ms)\n", name, p->real / b->real, p->real,
                b->real);
}

}  // namespace

int main(int argc, char** argv) {
    if (!oq::bench::InitializeInterleaved(argc, argv)) return 1;
    xercesc::XMLPlatformUtils::Initialize();
    Setup& setup = Shared();
    setup.host = std::make_unique<testhost::Host>();
    DataCache::HostInterfaceStore(setup.host.get());
    setup.folder =
        fs::temp_directory_path() / ("oq-model-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(setup.folder);
    model_testing::GeneratorOptions options;
    options.seed = 2027;
    options.entities = 2000;
    options.attributes = 20000;
    options.enumerations = 50;
    options.relationPercent = 10;
    options.defaultPercent = 25;
    const fs::path file = setup.folder / "model.xml";
    std::ofstream(file, std::ios::binary) << model_testing::ModelTextGenerate(options);
    setup.modelPath = file.u16string();
    setup.directory = setup.folder.u16string() + u"/";
    setup.log = std::make_unique<DataCache::Logging::ILogImp>(String(), 0);
    setup.log->OutputMaskSet(0);
    setup.errors = std::make_unique<QRV::ErrorHandler>(setup.log.get());
    setup.built = RootNew(setup);
    Build(*setup.built, setup);
    std::printf("model file %.2f MB, %d entities\n", static_cast<double>(fs::file_size(file)) / 1e6,
                setup.built->Get()->EntityCount());
    {
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        Ratio(reporter, "build/parse", "BuildModel", "SaxParse");
        Ratio(reporter, "write/parse", "WriteModel", "SaxParse");
    }
    setup.built.reset();
    setup.errors.reset();
    setup.log.reset();
    std::error_code ignored;
    fs::remove_all(setup.folder, ignored);
    xercesc::XMLPlatformUtils::Terminate();
    DataCache::testing::HostInterfaceReset();
    setup.host.reset();
    benchmark::Shutdown();
    return 0;
}
