// The instance index: id lookups in headers of 1,000, 100,000 and 1,000,000 instances (in
// ascending and in shuffled order), building the index for 1,000,000 instances against a bare
// DOM walk over the same elements, and creating 100,000 and 1,000,000 instances. Prints the
// ratios at the end as "ratio NAME = X".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/ratio_reporter.h"
#include "codec/value_text.h"
#include "document/data_section.h"
#include "document/inst_node_cache.h"
#include "host/dom_helper.h"
#include "host/host_object.h"
#include "host/log.h"
#include "host/value_record.h"
#include "host/xml_parse.h"
#include "testhost/host.h"
#include "testhost/root_model.h"

namespace {

using Parser = XercesDOMStringParser<std::u16string, char16_t>;

// An index into this list is also an index into Setup::headers, because Make pushes one header per
// size in this order. Build, Walk and Stage take the last header, so the largest size has to stay
// last and agree with the 1000000 in their registered names.
const std::vector<std::uint32_t> kSizes{1000, 100000, 1000000};

// A host instance whose id is set before each lookup.
class LocalInstance final : public DataCache::IPluginInstanceVq {
  public:
    // Each interface request is refused: the out pointer is cleared and 0x80004002, the COM code
    // E_NOINTERFACE, is returned.
    DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
        *out = nullptr;
        return static_cast<DataCache::HRESULT>(0x80004002u);
    }
    // The counts are constants because the object lives on the benchmark's stack; a Release from
    // the index must not destroy it.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    void NameGet(oq::rgo::String&) override {}
    std::int64_t IdGet() override { return id; }
    void EntityNameGet(oq::rgo::String&) override {}
    DataCache::IEntityVq* EntityGet() override { return nullptr; }
    std::int32_t Reserved7() override { return 0; }
    std::uint64_t TagGet() override { return 0; }
    void TagSet(std::uint64_t) override {}
    bool IsEqual(DataCache::IPluginInstanceVq*) override { return false; }

    // The starting 0 is not looked up: IdAt yields ids from 1 to n.
    std::int64_t id = 0;
};

// One inline i32 record per instance.
class OneRecordSource final : public DataCache::IValueSourceVq {
  public:
    explicit OneRecordSource(DataCache::IAttributeVq* attribute) : attribute_(attribute) {}
    DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
        *out = nullptr;
        return static_cast<DataCache::HRESULT>(0x80004002u);
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    std::int32_t ValueNext(DataCache::ValueRecordVq& record) override {
        // The flag flips on each call, so calls alternate between one record and the end: the
        // first returns 1, the second 0, the third 1 again. Create relies on this to use one
        // source for all its instances without a reset, which works as long as each InstanceCreate
        // reads on until it gets 0.
        given_ = !given_;
        if (!given_) return 0;
        record = DataCache::ValueRecordVq(attribute_, 1, 1);
        const std::int32_t value = 7;
        // The 3 is the same type tag that Make gives the samples attribute, so the two must change
        // together.
        record.ValuesGet().Set(3, &value, 1);
        return 1;
    }
    void InstanceAttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>&) override {}
    void NewInstanceAttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>&) override {}
    std::int32_t NewInstanceAttributesEnd() override { return 0; }

  private:
    // Borrowed from the model in Setup, which has to outlive the source.
    DataCache::IAttributeVq* attribute_;
    bool given_ = false;
};

// The pointers depend on each other: data points into the parser's document, and section was
// created over data. The section must therefore be released before the parser is reset, and
// nothing in this struct does that by itself. Moving a Header is harmless to the pointers, as the
// parser stays at its heap address.
struct Header {
    std::unique_ptr<Parser> parser;
    xercesc::DOMElement* data = nullptr;
    QRV::ToData* section = nullptr;
    // Holds the ids 1 to n in random order. Its size also tells IdAt what n is, for the ascending
    // order too.
    std::vector<std::int32_t> shuffled;
};

// One instance serves all benchmarks. The raw entity and attribute pointers refer to objects of
// the root model, so they are valid only while root lives.
struct Setup {
    testhost::Host host;
    testhost::RootModel root;
    testhost::Entity* meas = nullptr;
    testhost::Entity* channel = nullptr;
    DataCache::IAttributeVq* measSamples = nullptr;
    DataCache::Logging::ILogImp log{oq::rgo::String(), 0};
    std::vector<Header> headers;
};

// The object is constructed on the first call but stays empty until Make fills it; the benchmarks
// index headers without checking, so Make has to run first.
Setup& Shared() {
    static Setup setup;
    return setup;
}

// The element belongs to the parser's document and is valid only as long as the parser is.
xercesc::DOMElement* DataElement(Parser& parser) {
    return domHelper::ChildElementGet(parser.DocumentGet()->getDocumentElement(), u"kor:data");
}

// N instances of Meas and Channel, 2:1, each with a string and a 3-value i32 list, pretty-printed.
std::unique_ptr<Parser> HeaderParse(std::uint32_t n) {
    std::string text = "<kor:qrv xmlns:kor=\"urn:bench\">\n  <kor:data>\n";
    // Ids start at 1 and each third instance is a Channel: 1 and 2 are Meas, 3 is Channel. For n =
    // 1000 that gives 667 Meas and 333 Channel.
    for (std::uint32_t i = 1; i <= n; ++i) {
        const char* entity = i % 3 == 0 ? "Channel" : "Meas";
        const std::string id = std::to_string(i);
        text += "    <";
        text += entity;
        // The three-letter prefix puts the first digit at index 3, which is where Walk reads.
        text += " id=\"kor" + id + "\">\n      <name>n" + id +
                "</name>\n      <samples>1 2 3</samples>\n    </";
        text += entity;
        text += ">\n";
    }
    text += "  </kor:data>\n</kor:qrv>\n";
    // Copying char by char into UTF-16 is correct only because the generated text is pure ASCII.
    return std::make_unique<Parser>(std::u16string(text.begin(), text.end()));
}

// Runs once, before the benchmarks. The stored host pointer stays valid after the return because
// Setup is static.
void Make(Setup& s) {
    DataCache::HostInterfaceStore(&s.host);
    s.log.OutputMaskSet(0);
    s.meas = s.root->EntityCreate(u"Meas", nullptr, 0);
    s.channel = s.root->EntityCreate(u"Channel", nullptr, 0);
    for (testhost::Entity* entity : {s.meas, s.channel}) {
        entity->AttributeCreate(u"name", 8, 0, 1);
        // The last two arguments are the occurrence bounds. The upper bound of -1 means unbounded,
        // which lets samples hold the three values that HeaderParse writes, while name is limited
        // to one.
        DataCache::IAttributeVq* samples = entity->AttributeCreate(u"samples", 3, 0, -1);
        // Only the attribute of Meas is kept, since Create makes Meas instances alone.
        if (entity == s.meas) s.measSamples = samples;
    }
    // The fixed seed repeats the same lookup orders from run to run with the same standard
    // library. The generator is shared by the sizes, so adding or reordering a size changes the
    // orders of those after it.
    std::mt19937 random(20240601);
    for (const std::uint32_t n : kSizes) {
        Header header;
        header.parser = HeaderParse(n);
        header.data = DataElement(*header.parser);
        header.section = QRV::ToData::Create(s.root.Get(), &s.log, header.data);
        header.shuffled.resize(n);
        // Starts at 1 to match the ids that HeaderParse writes; a 0 would be an id without an
        // element.
        std::iota(header.shuffled.begin(), header.shuffled.end(), 1);
        std::shuffle(header.shuffled.begin(), header.shuffled.end(), random);
        s.headers.push_back(std::move(header));
    }
}

// The id of the i-th lookup: ascending and wrapping, or the shuffled order.
template <bool kShuffled>
std::int32_t IdAt(const Header& header, std::size_t i) {
    // The modulo lets the caller's counter grow without limit. With n = 1000, ascending i = 999
    // gives id 1000 and i = 1000 wraps to id 1; the shuffled order repeats the same permutation on
    // each round.
    const std::size_t n = header.shuffled.size();
    if constexpr (kShuffled) return header.shuffled[i % n];
    return static_cast<std::int32_t>(i % n) + 1;
}

// The size parameter is an index into headers, not a number of instances. Setting the id and
// computing it in IdAt are inside the timed loop, here and in the two lookups below, so they add
// the same kind of small cost at each size.
template <bool kShuffled>
void NodeGet(benchmark::State& state, std::size_t size) {
    Header& header = Shared().headers[size];
    QRV::InstNodeCache& index = header.section->IndexGet();
    LocalInstance instance;
    std::size_t i = 0;
    for (auto _ : state) {
        instance.id = IdAt<kShuffled>(header, i++);
        benchmark::DoNotOptimize(index.NodeGet(&instance));
    }
}

template <bool kShuffled>
void InstanceGetByName(benchmark::State& state, std::size_t size) {
    Header& header = Shared().headers[size];
    std::size_t i = 0;
    for (auto _ : state) {
        DataCache::IPluginInstanceVq* instance =
            header.section->InstanceGet(u"Meas", IdAt<kShuffled>(header, i++));
        benchmark::DoNotOptimize(instance);
        // The lookup hands out a reference, which is given back inside the timed loop; the figure
        // therefore covers the lookup and its release together.
        instance->Release();
    }
}

template <bool kShuffled>
void Resolve(benchmark::State& state, std::size_t size) {
    Header& header = Shared().headers[size];
    // Going through the IInstCache interface gives a lookup by id alone, without the entity name
    // that InstanceGetByName passes.
    QRV::IInstCache& index = header.section->IndexGet();
    std::size_t i = 0;
    for (auto _ : state) {
        DataCache::IPluginInstanceVq* instance = index.InstanceGet(IdAt<kShuffled>(header, i++));
        benchmark::DoNotOptimize(instance);
        instance->Release();
    }
}

void Build(benchmark::State& state) {
    Setup& s = Shared();
    Header& header = s.headers.back();
    for (auto _ : state) {
        // A separate index is built over the same elements, so the one inside the header's section
        // is left alone.
        auto index = std::make_unique<QRV::InstNodeCache>(s.root.Get(), header.data);
        benchmark::DoNotOptimize(index.get());
        state.PauseTiming();
        // The index is destroyed while the clock is paused, which leaves only its construction in
        // the time.
        index.reset();
        state.ResumeTiming();
    }
}

void Walk(benchmark::State& state) {
    Header& header = Shared().headers.back();
    for (auto _ : state) {
        std::uint64_t sink = 0;
        for (xercesc::DOMNode* node = header.data->getFirstChild(); node != nullptr;
             node = node->getNextSibling()) {
            // The header is pretty-printed, so whitespace text nodes lie between the instances and
            // have to be stepped over.
            if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
            auto* element = static_cast<xercesc::DOMElement*>(node);
            // The attribute is used without a null check, which holds because HeaderParse gives
            // each element an id.
            const XMLCh* id = element->getAttributeNode(u"id")->getValue();
            const XMLCh* tag = element->getTagName();
            benchmark::DoNotOptimize(tag);
            // Adding one character forces the id text itself to be read: for "kor17" it is the
            // '1'. Without it the walk would only fetch the pointer and be too cheap a baseline.
            sink += id[3];
        }
        benchmark::DoNotOptimize(sink);
    }
}

// The stages of the build, for the split of its time: the walk with the id parse, then with
// the id index filled as well.
template <bool kIndex>
void Stage(benchmark::State& state) {
    Header& header = Shared().headers.back();
    for (auto _ : state) {
        std::unordered_map<std::int32_t, xercesc::DOMElement*> ids;
        // Room for 100 entries is far below the 1,000,000 added, so the rehashing as the map grows
        // is part of the measured time.
        ids.reserve(100);
        std::uint64_t sink = 0;
        for (xercesc::DOMNode* node = header.data->getFirstChild(); node != nullptr;
             node = node->getNextSibling()) {
            if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
            auto* element = static_cast<xercesc::DOMElement*>(node);
            const std::int32_t id =
                QRV::InstanceIdParse(element->getAttributeNode(u"id")->getValue());
            const XMLCh* tag = element->getTagName();
            benchmark::DoNotOptimize(tag);
            if constexpr (kIndex) {
                // On a duplicate id the first element would stay; the generated ids are unique, so
                // each call inserts.
                ids.try_emplace(id, element);
            } else {
                // Without the map, the sum keeps the parsed id in use, so that the compiler can't
                // drop the parse.
                sink += static_cast<std::uint32_t>(id);
            }
        }
        benchmark::DoNotOptimize(sink);
        state.PauseTiming();
        // The map's entries are freed while timing is paused, as Build does with its index, so
        // that the two remain comparable.
        ids = {};
        state.ResumeTiming();
    }
}

void Create(benchmark::State& state, std::uint32_t n) {
    Setup& s = Shared();
    // One source feeds all the instances of all iterations, through the alternation in ValueNext.
    OneRecordSource source(s.measSamples);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a new, empty data element, so instances of an earlier
        // iteration don't add to its size.
        auto parser = std::make_unique<Parser>(
            std::u16string(u"<kor:qrv xmlns:kor=\"urn:bench\"><kor:data/></kor:qrv>"));
        QRV::ToData* section = QRV::ToData::Create(s.root.Get(), &s.log, DataElement(*parser));
        state.ResumeTiming();
        // The returned reference is dropped at once, and that release is timed with the creation.
        for (std::uint32_t i = 0; i < n; ++i) section->InstanceCreate(s.meas, &source)->Release();
        state.PauseTiming();
        // The section goes before the parser, whose document holds the element it was created
        // over.
        section->Release();
        parser.reset();
        state.ResumeTiming();
    }
}

// Register and PrintRatios both take their names from here, for example "NodeGet/shuffled/1000",
// so a lookup in the reporter matches the registered run.
std::string Name(const char* operation, bool shuffled, std::uint32_t n) {
    return std::string(operation) + (shuffled ? "/shuffled/" : "/ascending/") + std::to_string(n);
}

void Register() {
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        const std::uint32_t n = kSizes[i];
        // The index is captured by value because the lambda runs later, after Register and its
        // loop variable are gone.
        benchmark::RegisterBenchmark(Name("NodeGet", false, n).c_str(),
                                     [i](benchmark::State& st) { NodeGet<false>(st, i); });
        benchmark::RegisterBenchmark(
            Name("InstanceGet", false, n).c_str(),
            [i](benchmark::State& st) { InstanceGetByName<false>(st, i); });
        benchmark::RegisterBenchmark(Name("Resolve", false, n).c_str(),
                                     [i](benchmark::State& st) { Resolve<false>(st, i); });
        benchmark::RegisterBenchmark(Name("NodeGet", true, n).c_str(),
                                     [i](benchmark::State& st) { NodeGet<true>(st, i); });
        benchmark::RegisterBenchmark(Name("InstanceGet", true, n).c_str(),
                                     [i](benchmark::State& st) { InstanceGetByName<true>(st, i); });
        benchmark::RegisterBenchmark(Name("Resolve", true, n).c_str(),
                                     [i](benchmark::State& st) { Resolve<true>(st, i); });
    }
    for (auto* bench : {benchmark::RegisterBenchmark("Build/1000000", Build),
                        benchmark::RegisterBenchmark("Walk/1000000", Walk),
                        benchmark::RegisterBenchmark("StageParse/1000000", Stage<false>),
                        benchmark::RegisterBenchmark("StageIds/1000000", Stage<true>)}) {
        bench->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    // One iteration already makes n instances and needs a fresh document, so the count is fixed at
    // 1 and the three repetitions supply the spread for the aggregates.
    for (const std::uint32_t n : {100000u, 1000000u}) {
        benchmark::RegisterBenchmark(("Create/" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& st) { Create(st, n); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
}

void PrintRatios(const oq::bench::RatioReporter& reporter) {
    const auto ratio = [&](const std::string& name, const std::string& a, const std::string& b) {
        const auto* x = reporter.Find(a);
        const auto* y = reporter.Find(b);
        // A run that is absent, for instance filtered out on the command line, just leaves its
        // ratio unprinted; the last test prevents a division by zero.
        if (x == nullptr || y == nullptr || y->real <= 0) return;
        std::printf("ratio %s = %.2f  (%.4g against %.4g)\n", name.c_str(), x->real / y->real,
                    x->real, y->real);
    };
    // The console reporter leaves its colour reset at the start of the next line.
    std::printf("\n");
    // Compares the largest header with the smallest: a ratio near 1 means that the lookup time
    // hardly depends on the number of instances.
    for (const char* operation : {"NodeGet", "InstanceGet", "Resolve"}) {
        for (const bool shuffled : {false, true}) {
            ratio(Name(operation, shuffled, 1000000) + " over 1000",
                  Name(operation, shuffled, 1000000), Name(operation, shuffled, 1000));
        }
    }
    ratio("Build/Walk 1000000", "Build/1000000", "Walk/1000000");
    ratio("split walk+parse/Walk 1000000", "StageParse/1000000", "Walk/1000000");
    ratio("split walk+parse+id index/Walk 1000000", "StageIds/1000000", "Walk/1000000");
    // The times are for whole batches, so ten times the instances gives about 10 if creation is
    // linear, and clearly more if each instance gets dearer as the document grows.
    ratio("Create 1000000/100000", "Create/1000000", "Create/100000");
}

}  // namespace

int main(int argc, char** argv) {
    // Done first, so that a failure returns before Xerces is initialized or the large headers are
    // built.
    if (!oq::bench::InitializeInterleaved(
            argc, argv, {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"})) {
        return 1;
    }
    // Xerces must be initialized before the first parser is made, which happens in Make.
    xercesc::XMLPlatformUtils::Initialize();
    {
        Setup& setup = Shared();
        Make(setup);
        Register();
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter);
        // Setup is static and outlives main, so its sections and parsers are let go by hand here,
        // section first, while Xerces is still initialized.
        for (Header& header : setup.headers) {
            header.section->Release();
            header.parser.reset();
        }
        setup.headers.clear();
    }
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
