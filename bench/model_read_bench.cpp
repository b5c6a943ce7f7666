// The data model's reading and schema writing on a model of 2,000 entities with 10 attributes
// each (20,000 attributes, about 2 MB of model file):
// - ModelRead: the progressive reading through the hardened parser and modelHandler, with a
//   reader that keeps each entity as modelItem children, as the builder does; against
//   BareParse, a plain SAXParser parse of the same file with an empty handler;
// - Schema: schemaCreator writing the schema of the same model held by the test host, through
//   the file replacement; against ParseAndCommit, the bare parse followed by one commit of a
//   byte string of the schema's size into the same folder.
// Prints "ratio read/parse", "ratio schema/parse+commit" and "ratio schema/parse" from the
// medians of interleaved runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/ratio_reporter.h"
#include "foundation/file_replace.h"
#include "foundation/string_base.h"
#include "host/interfaces/namespace_base.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_handler.h"
#include "model/model_item.h"
#include "model/model_reader_interface.h"
#include "model/schema_creator.h"
#include "model/uri_resolver.h"
#include "testhost/root_model.h"

namespace {

namespace fs = std::filesystem;
using oq::rgo::String;

// Both the model file and the host model are built from this count, and ModelRead checks its
// result against it.
constexpr int kEntities = 2000;

// Keeps the low byte of each UTF-16 unit, which is right for ASCII only; that is enough for the
// namespace URIs it is used on. The text must be zero-terminated.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

// Filled by main before the benchmarks run, which then only read it. schemaSize is known only
// after main has written the schema once.
struct Setup {
    fs::path folder;
    fs::path modelFile;
    std::u16string modelPath;
    std::size_t schemaSize = 0;
    std::unique_ptr<testhost::RootModel> model;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// This table and kTypeTags run in parallel: the same index gives the type name for the file and
// the tag for the host model. Index 2, for example, is eStringKor here and 8 there. Both need
// eight entries, one per attribute.
const char* const kTypes[] = {"eInt32Kor",   "eFloat64Kor", "eStringKor", "eInt16Kor",
                              "eFloat32Kor", "eInt64Kor",   "eTimeKor",   "eInt8Kor"};
const std::uint32_t kTypeTags[] = {3, 6, 8, 2, 5, 4, 7, 1};

// The model file as the model writer indents it.
void ModelFileWrite(const fs::path& path) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";
    text += "<kor:model xmlns:kor=\"" + Narrow(DataCache::kSchemaNamespace) + "\">\n";
    text += "  <kor:include nsUri=\"" + Narrow(DataCache::kBaseModelUri) + "\"/>\n";
    text +=
        "  <kor:enumeration name=\"Mode\">\n    <kor:item name=\"off\" value=\"0\"/>\n"
        "    <kor:item name=\"on\" value=\"1\"/>\n  </kor:enumeration>\n";
    // Each entity gets eight attributes and two references, which makes the 10 per entity and
    // 20,000 in all.
    for (int e = 0; e < kEntities; ++e) {
        const std::string name = "Entity" + std::to_string(e);
        text += "  <kor:entity name=\"" + name + "\">\n";
        for (int a = 0; a < 8; ++a) {
            // Even attributes occur at most once and odd ones without limit; HostModelBuild
            // repeats the rule with 1 and -1.
            text += "    <kor:attribute name=\"attr" + std::to_string(a) + "\" type=\"" +
                    kTypes[a] + "\" minOccurs=\"0\" maxOccurs=\"" + (a % 2 ? "unbounded" : "1") +
                    "\"";
            // Holds for attributes 0 and 4, which then need an open element with a value child;
            // the other six are closed at once. Both are even, so a value is only given to
            // single-valued attributes.
            if (a % 4 == 0) {
                text += ">\n      <kor:value>" + std::to_string(a) +
                        "</kor:value>\n    </kor:attribute>\n";
            } else {
                text += "/>\n";
            }
        }
        // The target is the next entity and the last one wraps around: Entity0 refers to Entity1,
        // Entity1999 to Entity0. Nearly all references thus point forward, to an entity that the
        // reader hasn't met yet.
        const std::string target = "Entity" + std::to_string((e + 1) % kEntities);
        text += "    <kor:reference name=\"next\" reference=\"" + target +
                "\" minOccurs=\"0\" maxOccurs=\"1\" refType=\"aggregation\" inverse=\"prev\"/>\n";
        text +=
            "    <kor:reference name=\"parts\" reference=\"" + target +
            "\" minOccurs=\"0\" maxOccurs=\"unbounded\" refType=\"composition\" inverse=\"\"/>\n";
        text += "  </kor:entity>\n";
    }
    text += "</kor:model>\n";
    std::ofstream(path, std::ios::binary) << text;
}

// The same model in the test host.
void HostModelBuild(testhost::Model& model) {
    testhost::Enumeration* mode = model.EnumerationCreate(u"Mode");
    mode->Item(u"off").Item(u"on");
    std::vector<testhost::Entity*> entities;
    // All entities are created before any relation, because RelationCreate takes a pointer to its
    // target and the target of entity e is the one after it.
    for (int e = 0; e < kEntities; ++e) {
        const std::string name = "Entity" + std::to_string(e);
        entities.push_back(
            model.EntityCreate(std::u16string(name.begin(), name.end()).c_str(), nullptr, 0));
    }
    for (int e = 0; e < kEntities; ++e) {
        for (int a = 0; a < 8; ++a) {
            const std::string name = "attr" + std::to_string(a);
            entities[e]->AttributeCreate(std::u16string(name.begin(), name.end()).c_str(),
                                         kTypeTags[a], 0, a % 2 ? -1 : 1);
        }
        testhost::Entity* target = entities[(e + 1) % kEntities];
        // The last argument matches the refType in the file: 2 goes with aggregation for next, 1
        // with composition for parts. The -1 is again the unbounded upper limit.
        entities[e]->RelationCreate(u"next", target, 0, 1, 2);
        entities[e]->RelationCreate(u"parts", target, 0, -1, 1);
    }
}

// Keeps every entity as modelItem children of one root, as the builder does.
class BenchReader final : public QRV::IModelReader {
  public:
    void ParseStop() override { active = false; }
    bool ParseIsActive() override { return active; }
    void ParseStart() override { active = true; }
    DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList&) override {
        // Enumerations are parsed but not kept, and EnumerationItemAdd accordingly ignores its
        // items.
        return nullptr;
    }
    void EnumerationItemAdd(DataCache::IEnumerationVq*, xercesc::AttributeList&) override {}
    QRV::modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) override {
        // Each entity becomes a direct child of root, so the child count of root is the number of
        // entities read.
        return root.ChildAdd(name, &attributes);
    }
    void BaseModelInclude(const String&) override {}
    void ModelFinish() override {}
    bool IncludeBegin(const String&, const String&) override { return true; }
    void IncludeEnd() override {}
    String ModelUriGet() override { return String(); }

    // Belongs to the reader, so a new reader starts with an empty tree, and freeing the tree is
    // part of the reader's destruction.
    QRV::modelItem root{u"model", nullptr};
    bool active = true;
};

// Shared by BareParse and ParseAndCommit. The parser is made anew for each parse with the same
// settings as in ModelRead, so that construction cost is on both sides of the ratio.
void BareParseOnce(const Setup& setup) {
    xercesc::HandlerBase handler;
    xercesc::SAXParser parser;
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setDocumentHandler(&handler);
    // With HandlerBase as the error handler a fatal error throws, so a malformed file can't pass
    // as a very quick parse.
    parser.setErrorHandler(&handler);
    xercesc::LocalFileInputSource source(setup.modelPath.c_str());
    parser.parse(source);
}

void BareParse(benchmark::State& state) {
    const Setup& setup = Shared();
    for (auto _ : state) BareParseOnce(setup);
}

// The caller owns the result and has to Release it. The host model must exist already, since its
// root is handed over.
QRV::UriResolver* ResolverMake(const Setup& setup) {
    return QRV::UriResolverCreate(setup.model->Get(), String(setup.folder.u16string().c_str()),
                                  String(), false);
}

void ModelRead(benchmark::State& state) {
    const Setup& setup = Shared();
    // Made once outside the loop, so neither its creation nor its release is timed.
    QRV::UriResolver* resolver = ResolverMake(setup);
    for (auto _ : state) {
        // Declared before the handler and the parser, which work with its address, so it is
        // destroyed after them. All three are made and destroyed inside the timed loop, including
        // the tree of entities.
        BenchReader reader;
        QRV::modelHandler handler(resolver, &reader, nullptr, nullptr);
        oq::xml::HardenedParser<xercesc::SAXParser> parser;
        parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
        parser.setDoNamespaces(false);
        parser.setDoSchema(false);
        parser.setValidationSchemaFullChecking(false);
        parser.setDocumentHandler(&handler);
        oq::xml::LocalFileInputSource source(setup.modelPath.c_str());
        QRV::ModelParseProgressive(parser, source, reader);
        // Catches a parse that stopped early: anything but 2,000 entities marks the run as failed,
        // where its short time would otherwise look like a good result.
        if (reader.root.ChildCount() != kEntities) state.SkipWithError("entities missing");
    }
    resolver->Release();
}

void Schema(benchmark::State& state) {
    const Setup& setup = Shared();
    QRV::UriResolver* resolver = ResolverMake(setup);
    const String path((setup.folder / "model.xsd").u16string().c_str());
    for (auto _ : state) {
        // The construction of this temporary does the whole job; the file is written by the end of
        // the statement. Each iteration replaces the file of the one before.
        QRV::schemaCreator(resolver, setup.model->Get(), path, String(DataCache::kBaseModelUri));
    }
    resolver->Release();
    // Read after the loop and so not timed. The counter is in units of 1,000,000 bytes.
    state.counters["MB"] = static_cast<double>(fs::file_size(setup.folder / "model.xsd")) / 1e6;
}

void ParseAndCommit(benchmark::State& state) {
    const Setup& setup = Shared();
    // Only the length matters for the comparison, so a filler of the schema's size is enough; it
    // is built once, outside the timing.
    const std::string bytes(setup.schemaSize, 'x');
    // A name of its own keeps the filler from overwriting the schema that Schema writes and
    // measures in the same folder.
    const std::u16string path = (setup.folder / "copy.xsd").u16string();
    for (auto _ : state) {
        BareParseOnce(setup);
        oq::rgo::osdep::FileReplacement replacement;
        // The steps run in order and stop at the first failure, so nothing is committed unless the
        // open and the full write have succeeded.
        if (!replacement.Open(path.c_str()) || !replacement.Write(bytes.data(), bytes.size()) ||
            !replacement.Commit()) {
            state.SkipWithError("commit failed");
        }
    }
}

// The function names become the benchmark names, which the TimeRatio calls in main repeat as
// strings; renaming a function means changing them there too.
BENCHMARK(BareParse)->Apply(oq::bench::NineRunMedians);
BENCHMARK(ModelRead)->Apply(oq::bench::NineRunMedians);
BENCHMARK(Schema)->Apply(oq::bench::NineRunMedians);
BENCHMARK(ParseAndCommit)->Apply(oq::bench::NineRunMedians);

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything is written, so a failed start leaves no folder behind.
    if (!oq::bench::InitializeInterleaved(argc, argv)) return 1;
    xercesc::XMLPlatformUtils::Initialize();
    Setup& setup = Shared();
    // The random number gives each run its own folder, so that runs at the same time don't
    // overwrite each other's files.
    setup.folder = fs::temp_directory_path() /
                   ("oq-model-read-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(setup.folder);
    setup.modelFile = setup.folder / "model.xml";
    setup.modelPath = setup.modelFile.u16string();
    ModelFileWrite(setup.modelFile);
    setup.model = std::make_unique<testhost::RootModel>();
    std::u16string directory = setup.folder.u16string() + u"/";
    (*setup.model)->ModelDirectorySet(directory.c_str());
    HostModelBuild(**setup.model);
    {
        // The schema is written once before the benchmarks, because ParseAndCommit needs its size
        // whatever the order or the filter of the runs.
        QRV::UriResolver* resolver = ResolverMake(setup);
        QRV::schemaCreator(resolver, setup.model->Get(),
                           String((setup.folder / "model.xsd").u16string().c_str()),
                           String(DataCache::kBaseModelUri));
        resolver->Release();
        setup.schemaSize = fs::file_size(setup.folder / "model.xsd");
    }
    std::printf("model file %.2f MB, schema %.2f MB\n",
                static_cast<double>(fs::file_size(setup.modelFile)) / 1e6,
                static_cast<double>(setup.schemaSize) / 1e6);
    {
        // Has to outlive the run, since the ratios are taken from the results it collected.
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.TimeRatio("read/parse", "ModelRead", "BareParse");
        reporter.TimeRatio("schema/parse+commit", "Schema", "ParseAndCommit");
        reporter.TimeRatio("schema/parse", "Schema", "BareParse");
    }
    // Setup is static, so the model is destroyed by hand here, ahead of the shutdown of Xerces.
    setup.model.reset();
    std::error_code ignored;
    // The overload with an error code doesn't throw: if the folder can't be removed, it stays
    // behind and the program still ends normally.
    fs::remove_all(setup.folder, ignored);
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
