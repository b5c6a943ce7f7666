// Saving a header-like DOM of 200,000 small elements: the plugin's writer (oq::xml::dom::Save,
// which writes a temporary file through its own cache, flushes it, renames it over the target
// and syncs the folder) against Xerces' DOMLSSerializer writing the same DOM to a
// LocalFileFormatTarget, in the same run, bare and followed by an fsync of the file and of its
// folder (the durable baseline). Prints the time of each and, at the end, the ratios of the
// writer to both. The folder is OQ_BENCH_DIR when set (a disk, where syncs cost what they
// cost), else the temporary directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "bench/ratio_reporter.h"
#include "foundation/string_base.h"
#include "host/dom_save.h"
#include "platform/file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kElements = 200'000;
constexpr bool kPretty = true;

struct Setup {
    xercesc::DOMImplementation* implementation = nullptr;
    xercesc::DOMDocument* document = nullptr;
    fs::path folder;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// Instances as a header holds them: an element with an id and a short value text each.
void DocumentMake(Setup& setup) {
    setup.implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    setup.document = setup.implementation->createDocument(nullptr, u"data", nullptr);
    xercesc::DOMElement* root = setup.document->getDocumentElement();
    for (int i = 0; i < kElements; ++i) {
        xercesc::DOMElement* element = setup.document->createElement(u"value");
        const std::string id = "kor" + std::to_string(i);
        element->setAttribute(u"id", std::u16string(id.begin(), id.end()).c_str());
        const std::string text = std::to_string(i * 0.25);
        element->appendChild(
            setup.document->createTextNode(std::u16string(text.begin(), text.end()).c_str()));
        root->appendChild(element);
    }
}

void Count(benchmark::State& state, const fs::path& file) {
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

// The serializer's file made durable as the writer makes its own: the file's data flushed to the
// disk, then its folder.
void Durable(const std::u16string& file, const std::u16string& folder) {
    const oq::platform::FileHandle handle =
        oq::platform::FileOpen(file.c_str(), oq::platform::FileAccess::ReadWrite,
                               oq::platform::FileDisposition::OpenExisting);
    if (handle == oq::platform::kInvalidFileHandle || !oq::platform::FileFlush(handle) ||
        !oq::platform::FileClose(handle) || !oq::platform::FolderSync(folder.c_str())) {
        std::fprintf(stderr, "sync failed\n");
        std::abort();
    }
}

void XercesWrite(benchmark::State& state, bool durable) {
    const Setup& setup = Shared();
    const fs::path file = setup.folder / (durable ? "xerces-durable.xml" : "xerces.xml");
    const std::u16string wide = file.u16string();
    const std::u16string folder = setup.folder.u16string();
    for (auto _ : state) {
        xercesc::DOMLSSerializer* serializer = setup.implementation->createLSSerializer();
        xercesc::DOMLSOutput* output = setup.implementation->createLSOutput();
        serializer->setNewLine(u"\n");
        serializer->getDomConfig()->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint,
                                                 kPretty);
        {
            xercesc::LocalFileFormatTarget target(wide.c_str());
            output->setByteStream(&target);
            output->setEncoding(u"UTF-8");
            benchmark::DoNotOptimize(serializer->write(setup.document, output));
        }
        output->release();
        serializer->release();
        if (durable) Durable(wide, folder);
    }
    Count(state, file);
}

void XercesLocalTarget(benchmark::State& state) {
    XercesWrite(state, false);
}
void XercesLocalTargetFsync(benchmark::State& state) {
    XercesWrite(state, true);
}

void OqSave(benchmark::State& state) {
    const Setup& setup = Shared();
    const fs::path file = setup.folder / "save.xml";
    const std::u16string wide = file.u16string();
    bool readOnly = false;
    // As the header document holds its writer: a new file, locked for the writer's life.
    oq::xml::dom::Save save(oq::rgo::String(wide.c_str()), false, false, true, readOnly);
    for (auto _ : state) {
        save.Write(setup.document, kPretty, nullptr, nullptr);
    }
    Count(state, file);
}

// The ratio uses the median of nine runs of each, the runs of both interleaved in random order
// (see main), as the machine may be shared.
BENCHMARK(XercesLocalTarget)->Apply(oq::bench::NineRunMedians);
BENCHMARK(XercesLocalTargetFsync)->Apply(oq::bench::NineRunMedians);
BENCHMARK(OqSave)->Apply(oq::bench::NineRunMedians);

// The writer against the library, from the medians' times per save: against Xerces' own
// serializer, and against that serializer made durable (an fsync of the file and its folder).
void PrintRatio(const oq::bench::RatioReporter& reporter) {
    const oq::bench::RatioReporter::Result* s = reporter.Find("OqSave");
    const oq::bench::RatioReporter::Result* x = reporter.Find("XercesLocalTarget");
    const oq::bench::RatioReporter::Result* d = reporter.Find("XercesLocalTargetFsync");
    if (s == nullptr || x == nullptr || d == nullptr || x->real <= 0 || x->cpu <= 0 || d->real <= 0)
        return;
    std::printf(
        "ratio Save/LocalFileFormatTarget = %.2f real (%.1f ms against %.1f ms), "
        "%.2f cpu (%.1f ms against %.1f ms)\n",
        s->real / x->real, s->real, x->real, s->cpu / x->cpu, s->cpu, x->cpu);
    std::printf("ratio save/serializer = %.2f\n", s->real / x->real);
    std::printf("ratio save/serializer+fsync = %.2f (%.1f ms against %.1f ms)\n", s->real / d->real,
                s->real, d->real);
}

}  // namespace

int main(int argc, char** argv) {
    if (!oq::bench::InitializeInterleaved(argc, argv)) return 1;
    xercesc::XMLPlatformUtils::Initialize();
    Setup& setup = Shared();
    const char* base = std::getenv("OQ_BENCH_DIR");
    setup.folder = (base != nullptr && *base != 0 ? fs::path(base) : fs::temp_directory_path()) /
                   ("oq-xml-save-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(setup.folder);
    DocumentMake(setup);
    {
        oq::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatio(reporter);
    }
    setup.document->release();
    std::error_code ignored;
    fs::remove_all(setup.folder, ignored);
    xercesc::XMLPlatformUtils::Terminate();
    benchmark::Shutdown();
    return 0;
}
