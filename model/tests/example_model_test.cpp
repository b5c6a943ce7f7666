// The sample model of examples/ (the model the example host's demo writes its file sets with),
// read as a model file of the model directory: it must keep to the rules of the format that the
// model builder relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>

#include "host/error_code_throw.h"
#include "host/error_handler.h"
#include "host/interfaces/namespace_base.h"
#include "host/log.h"
#include "host/tests/xerces_fixture.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_format.h"
#include "model/model_handler.h"
#include "model/model_item.h"
#include "model/model_reader_interface.h"
#include "model/tests/model_test_util.h"
#include "model/uri_resolver.h"
#include "platform/debug_output.h"
#include "platform/path_style.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/root_model.h"

namespace {

using model_test::Based;
using model_test::Narrow;
using model_test::Std;
using oq::rgo::String;

// The include expands to the initialiser list of the array, so the model is compiled into the test
// binary and SetUp can write it out without knowing where the source tree lies. The elements are
// single bytes, so sizeof gives the length of the file to write.
const unsigned char kExample[] = {
#include "example_model.inc"
};

// Keeps what the reading reports: the base model include, enumerations with their items, and
// the entity items.
class Reader final : public QRV::IModelReader {
  public:
    // Keeps a reference, not a copy: the model must outlive the reader, which is why the fixture
    // declares root before reader.
    explicit Reader(testhost::Model& model) : model(model) {}
    void ParseStop() override { active = false; }
    bool ParseIsActive() override { return active; }
    void ParseStart() override { active = true; }
    // The indexing without assignment in the second line creates an empty list, so an enumeration
    // with no items still counts as defined. Names are kept without their prefix, because the
    // tests compare and look them up by local name.
    DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList& attributes) override {
        current = Narrow(QRV::LocalPart(attributes.getValue(u"name")));
        enumerations[current];
        return model.EnumerationCreate(std::u16string(current.begin(), current.end()).c_str());
    }
    // Goes by `current`, not by the enumeration passed in, so items must arrive before the next
    // EnumerationBegin.
    void EnumerationItemAdd(DataCache::IEnumerationVq*,
                            xercesc::AttributeList& attributes) override {
        enumerations[current].push_back(Narrow(attributes.getValue(u"name")));
    }
    // Entities become direct children of root in file order, the order in which both tests walk
    // them. A null return would tell the handler to pass over the entity and what it contains, so
    // a failed ChildAdd is thrown as an error instead of losing a definition quietly.
    QRV::modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) override {
        QRV::modelItem* item = root->ChildAdd(name, &attributes);
        if (item == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
        return item;
    }
    void BaseModelInclude(const String& uri) override { baseModels.push_back(Std(uri)); }
    void ModelFinish() override {}
    // Returning false declines the include, so no file is opened; the name is kept so that a test
    // can show there was none.
    bool IncludeBegin(const String& name, const String&) override {
        includes.push_back(Narrow(Std(name)));
        return false;
    }
    void IncludeEnd() override {}
    String ModelUriGet() override { return String(Based(u"DataModels/Lab/1_0").c_str()); }

    testhost::Model& model;
    std::unique_ptr<QRV::modelItem> root = std::make_unique<QRV::modelItem>(u"root", nullptr);
    std::map<std::string, std::vector<std::string>> enumerations;
    std::string current;
    std::vector<std::u16string> baseModels;
    std::vector<std::string> includes;
    // True from the outset, since a top-level read makes no ParseStart call before its first
    // callback.
    bool active = true;
};

// An absent attribute reads as an empty string, so the tests cannot tell it from one written as
// empty.
std::string Attr(const QRV::modelItem* item, const char16_t* key) {
    return Narrow(Std(item->AttributeGet(key)));
}
// Cuts at the first colon: "x:Ent" gives "Ent", "a:b:c" gives "b:c", and a name without a colon
// stays whole.
std::string Local(const std::string& name) {
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// SetUp does the whole reading and the tests inspect only what it left in `reader`, `contentSeen`
// and `logLines`. An exception during the reading therefore fails a test before its body runs.
class ExampleModel : public testing::Test {
  protected:
    void SetUp() override {
        oq::platform::DebugOutputCaptureSet(&logLines);
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
        // Folder and file name follow the model's URI: DataModels/Lab/1_0 is looked up as
        // DataModels/Lab/1_0/Lab_1_0.xml below the model directory.
        const auto folder = temp.Path() / "models" / "DataModels" / "Lab" / "1_0";
        std::filesystem::create_directories(folder);
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the parser opens it. Binary mode keeps the bytes as they are.
        std::ofstream(folder / "Lab_1_0.xml", std::ios::binary)
            .write(reinterpret_cast<const char*>(kExample), sizeof kExample);
        std::u16string directory = temp.Wide("models");
        directory += oq::platform::kNativeSeparator;
        root->ModelDirectorySet(directory.c_str());

        // The model's URI resolves to its file in the model directory, as a header's include
        // of it does.
        QRV::UriResolver* resolver = QRV::UriResolverCreate(
            root.Get(), String((temp.Wide() + oq::platform::kNativeSeparator).c_str()), String(),
            false);
        String path;
        resolver->PathResolve(String(Based(u"DataModels/Lab/1_0").c_str()), String(u".xml"), path);
        {
            // The inner block ends the handler and the parser, which hold pointers into this
            // setup, before the resolver is released below.
            QRV::modelHandler handler(resolver, &reader, &errors, nullptr);
            oq::xml::HardenedParser<xercesc::SAXParser> parser;
            parser.TrustedFolderSet(directory.c_str());
            parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
            // With namespaces off, names arrive with their prefix as written, which is why the
            // reader and the tests cut it off themselves.
            parser.setDoNamespaces(false);
            parser.setErrorHandler(&errors);
            parser.setDocumentHandler(&handler);
            oq::xml::LocalFileInputSource source(path.CStr());
            QRV::ModelParseProgressive(parser, source, reader);
            errors.resetErrors();
            // Copied out here because the handler is gone at the end of the block.
            contentSeen = handler.ContentSeen();
        }
        resolver->Release();
    }
    // Ends the capture while logLines still exists; otherwise later debug output would go to a
    // destroyed string.
    void TearDown() override { oq::platform::DebugOutputCaptureSet(nullptr); }

    // Declaration order matters from here on: errors takes the address of log, and reader binds to
    // the model inside root.
    oq::testing::TempDir temp;
    testhost::RootModel root;
    std::u16string logLines;
    DataCache::Logging::ILogImp log{String(), 0};
    QRV::ErrorHandler errors{&log};
    Reader reader{*root};
    bool contentSeen = false;
};

TEST_F(ExampleModel, ReadsCompletelyWithoutErrors) {
    EXPECT_TRUE(contentSeen);
    EXPECT_EQ(reader.baseModels, std::vector<std::u16string>{DataCache::kBaseModelUri});
    // The base model is reported through BaseModelInclude and not through IncludeBegin, so its
    // include does not show up here.
    EXPECT_TRUE(reader.includes.empty());
    EXPECT_EQ(reader.enumerations["SensorKind"],
              (std::vector<std::string>{"voltage", "current", "temperature", "pressure"}));
    EXPECT_EQ(reader.enumerations["TestState"],
              (std::vector<std::string>{"planned", "running", "passed", "failed"}));
    std::vector<std::string> entities;
    for (std::uint32_t i = 0; i < reader.root->ChildCount(); ++i) {
        entities.push_back(Local(Attr(reader.root->ChildGet(i), u"name")));
    }
    EXPECT_EQ(entities, (std::vector<std::string>{"Project", "Equipment", "Sensor", "Test",
                                                  "Measurement", "Channel"}));
    // A single captured line fails the test, a mere warning included; the text is printed to show
    // which one.
    EXPECT_TRUE(logLines.empty()) << Narrow(logLines);
}

// Supertypes come before the entities that name them (or from the base model), references and
// enumeration attributes name what the model defines, every inverse names its partner back, and
// the attributes cover each kind of value the demo writes.
TEST_F(ExampleModel, KeepsTheRulesOfTheFormat) {
    // Starts with the base object and grows in file order, so a supertype that is defined further
    // down is not found yet.
    std::set<std::string> defined{Narrow(testhost::kBaseObject)};
    std::map<std::string, std::map<std::string, std::string>> inverses;  // entity -> rel -> inv
    std::map<std::string, std::map<std::string, std::string>> targets;   // entity -> rel -> to
    std::set<std::string> types;
    std::set<std::string> externalTypes;
    for (std::uint32_t i = 0; i < reader.root->ChildCount(); ++i) {
        const QRV::modelItem* entity = reader.root->ChildGet(i);
        const std::string name = Local(Attr(entity, u"name"));
        SCOPED_TRACE(name);
        // Checked before the entity's own name goes in, so an entity naming itself fails too. The
        // attribute is looked up as one name; a list of two would not be found.
        EXPECT_EQ(defined.count(Local(Attr(entity, u"superTypes"))), 1u);
        EXPECT_EQ(Attr(entity, u"derivation"), "");
        defined.insert(name);
        for (std::uint32_t k = 0; k < entity->ChildCount(); ++k) {
            const QRV::modelItem* child = entity->ChildGet(k);
            const std::string kind = Narrow(Std(child->NameGet()));
            const std::string childName = Attr(child, u"name");
            if (kind == "reference") {
                targets[name][childName] = Local(Attr(child, u"reference"));
                inverses[name][childName] = Attr(child, u"inverse");
                continue;
            }
            ASSERT_EQ(kind, "attribute");
            const std::string type = Attr(child, u"type");
            types.insert(type);
            if (Attr(child, u"external") == "true") externalTypes.insert(type);
            if (type == "eEnumKor") {
                EXPECT_EQ(reader.enumerations.count(Local(Attr(child, u"reference"))), 1u)
                    << childName;
            }
        }
    }
    // Relations need a second pass because they may point to entities defined later, which the
    // first pass has not met at that moment.
    for (const auto& [entity, relations] : targets) {
        for (const auto& [relation, target] : relations) {
            SCOPED_TRACE(entity + "." + relation);
            EXPECT_EQ(defined.count(target), 1u);
            const std::string& inverse = inverses[entity][relation];
            if (inverse.empty()) continue;
            // If the target has no relations, the indexing adds an empty map during the iteration.
            // The iterators of std::map stay valid, and the assertion then ends the test.
            ASSERT_EQ(targets[target].count(inverse), 1u);
            // For a relation r of A to B with inverse s, these two lines require that s of B leads
            // to A and names r as its inverse.
            EXPECT_EQ(targets[target][inverse], entity);
            EXPECT_EQ(inverses[target][inverse], relation);
        }
    }
    // Compared as whole sets, so a type that disappears from the sample fails as much as a new
    // one.
    EXPECT_EQ(types, (std::set<std::string>{"eEnumKor", "eFloat32Kor", "eFloat64Kor", "eInt16Kor",
                                            "eInt32Kor", "eInt64Kor", "eStringKor", "eTimeKor",
                                            "eUInt8Kor"}));
    // A type is listed when at least one of its attributes is external; others of that type may be
    // internal.
    EXPECT_EQ(externalTypes, (std::set<std::string>{"eFloat64Kor", "eInt32Kor"}));
}

}  // namespace
