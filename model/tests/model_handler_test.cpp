/*
 * Reads small model files through the SAX handler and checks which callbacks it makes, in which
 * order, and what it refuses. ModelFiles writes the files to a temporary folder, and its Read
 * joins resolver, handler and parser for one pass; RecordingReader receives the callbacks, notes
 * each event as a line and builds the item tree under its root. Switches in the reader make it
 * decline includes or return null for definitions. Events and items pile up over several reads, so
 * a test takes a new ModelFiles or resets the reader before it reads again. Failures surface as
 * thrown host values and as captured log lines.
 */
#include "model/model_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "host/error_code_throw.h"
#include "host/error_handler.h"
#include "host/interfaces/namespace_base.h"
#include "host/log.h"
#include "host/tests/xerces_fixture.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_format.h"
#include "model/model_item.h"
#include "model/model_reader_interface.h"
#include "model/tests/model_test_util.h"
#include "model/uri_resolver.h"
#include "platform/alloc.h"
#include "platform/debug_output.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"
#include "testhost/root_model.h"

namespace {

using model_test::Based;
using model_test::HostValueOf;
using model_test::Narrow;
using model_test::Std;
using oq::rgo::String;

// For ASCII text only, since each char becomes one UTF-16 unit.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Records every callback as a line; entities become children of `root`.
class RecordingReader final : public QRV::IModelReader {
  public:
    explicit RecordingReader(testhost::Model& model) : model(model) {}

    void ParseStop() override {
        events.push_back("ParseStop");
        active = false;
    }
    bool ParseIsActive() override { return active; }
    // Seen only around includes in these tests: the end of an included model stops the reader, and
    // the handler starts it again so that the outer file goes on.
    void ParseStart() override {
        events.push_back("ParseStart");
        active = true;
    }
    DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList& attributes) override {
        const std::u16string name = QRV::LocalPart(attributes.getValue(u"name"));
        // Noted before the switch below, so an enumeration that is answered with null still leaves
        // its event.
        events.push_back("Enumeration " + Narrow(name));
        if (enumerationNull) return nullptr;
        return model.EnumerationCreate(name.c_str());
    }
    void EnumerationItemAdd(DataCache::IEnumerationVq* enumeration,
                            xercesc::AttributeList& attributes) override {
        // Takes the name from the pointer passed in, which shows that the handler hands back the
        // very enumeration that EnumerationBegin returned.
        events.push_back("Item " + Narrow(attributes.getValue(u"name")) + " of " +
                         Narrow(Std(enumeration->NameGet())));
    }
    QRV::modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) override {
        // A throwaway item, so that the name is looked up by the item's rules, without prefix and
        // case, and the event is written even if the entity is then refused.
        QRV::modelItem probe(name, &attributes);
        events.push_back("Entity " + Narrow(Std(probe.AttributeGet(u"name"))));
        // Counts from 1: entityNullAt = 2 refuses the second entity, and the default 0 matches
        // none, as the counter is at least 1 here.
        if (++entities == entityNullAt) return nullptr;
        // As the builder does: an item that cannot be made ends the reading.
        QRV::modelItem* item = root->ChildAdd(name, &attributes);
        if (item == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
        return item;
    }
    void BaseModelInclude(const String& uri) override {
        events.push_back("BaseModel " + Narrow(Std(uri)));
    }
    void ModelFinish() override { events.push_back("ModelFinish"); }
    // The event is written before the answer, so declined includes show up as well, but without an
    // IncludeEnd.
    bool IncludeBegin(const String& name, const String& uri) override {
        events.push_back("IncludeBegin '" + Narrow(Std(name)) + "' " + Narrow(Std(uri)));
        return includeAccept;
    }
    void IncludeEnd() override { events.push_back("IncludeEnd"); }
    String ModelUriGet() override { return String(u"urn:top"); }

    testhost::Model& model;
    std::unique_ptr<QRV::modelItem> root = std::make_unique<QRV::modelItem>(u"root", nullptr);
    std::vector<std::string> events;
    bool active = true;
    bool includeAccept = true;
    bool enumerationNull = false;
    int entities = 0;
    int entityNullAt = 0;
};

// A temporary folder with a model directory "models/" and the files of one test.
struct ModelFiles {
    ModelFiles() {
        // The log writes to the debugger channel only, captured.
        oq::platform::DebugOutputCaptureSet(&logLines);
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
        std::filesystem::create_directories(temp.Path() / "models");
        std::u16string directory = temp.Wide("models");
        directory += oq::platform::kNativeSeparator;
        root->ModelDirectorySet(directory.c_str());
    }
    void Write(const std::string& relative, const std::string& content) {
        // Tests give paths with '/', which is changed to the platform's separator here.
        const auto path = temp.Path() / std::filesystem::path(relative).make_preferred();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // A model file: the element `model` around `body`.
    void Model(const std::string& relative, const std::string& body) {
        Write(relative, "<?xml version=\"1.0\"?>\n<kor:model xmlns:kor=\"" +
                            Narrow(DataCache::kSchemaNamespace) + "\">" + body + "</kor:model>");
    }

    // Reads the file `relative` with a top-level handler; the handler's results are kept.
    void Read(const std::string& relative, const std::u16string& targets = u"",
              xercesc::DOMElement* mirror = nullptr) {
        QRV::UriResolver* resolver = QRV::UriResolverCreate(
            root.Get(), String((temp.Wide() + oq::platform::kNativeSeparator).c_str()),
            String(targets.c_str()), false);
        // Releases the resolver even when the parse throws, as many tests expect it to. Declared
        // before handler and parser, it is destroyed after them.
        struct Release {
            QRV::UriResolver* resolver;
            ~Release() { resolver->Release(); }
        } release{resolver};
        QRV::modelHandler handler(resolver, &reader, &errors, mirror);
        oq::xml::HardenedParser<xercesc::SAXParser> parser;
        parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
        // Without namespace processing, prefixes need not be declared and names reach the handler
        // as written; the tests with x:name or a bare entity depend on that.
        parser.setDoNamespaces(false);
        parser.setErrorHandler(&errors);
        parser.setDocumentHandler(&handler);
        const std::u16string path = temp.Wide(relative);
        oq::xml::LocalFileInputSource source(path.c_str());
        QRV::ModelParseProgressive(parser, source, reader);
        errors.resetErrors();
        // Copied because the handler ends with this call. If the parse throws, these lines are
        // skipped and both results keep their earlier values.
        contentSeen = handler.ContentSeen();
        includeUris.clear();
        for (const String& uri : handler.IncludeUrisGet()) includeUris.push_back(Std(uri));
    }

    // Ends the capture before logLines is destroyed.
    ~ModelFiles() { oq::platform::DebugOutputCaptureSet(nullptr); }

    // The order of declaration is needed: errors takes the address of log, and reader binds to the
    // model in root.
    oq::testing::TempDir temp;
    testhost::RootModel root;
    std::u16string logLines;
    DataCache::Logging::ILogImp log{String(), 0};
    QRV::ErrorHandler errors{&log};
    RecordingReader reader{*root};
    bool contentSeen = false;
    std::vector<std::u16string> includeUris;
};

using Events = std::vector<std::string>;

TEST(ModelHandler, HeaderIsReadUpToTheEndOfItsModelOnly) {
    ModelFiles files;
    // Three things in one file: the entity inside the documentation must not be reported, the one
    // in the model must be, and the malformed tail must cause no error because parsing ends with
    // the model. The prefix is bound to another URI than the schema's, so elements are recognised
    // by name alone.
    files.Write("h.qrv",
                "<?xml version=\"1.0\"?><kor:qrv xmlns:kor=\"urn:k\"><kor:documentation>"
                "<kor:entity name=\"Before\"/></kor:documentation>"
                "<kor:model><kor:entity name=\"E\"/></kor:model><kor:data><broken");
    files.Read("h.qrv");
    EXPECT_EQ(files.reader.events, (Events{"Entity E", "ParseStop"}));
    EXPECT_TRUE(files.contentSeen);
}

TEST(ModelHandler, ValueChildren) {
    // A lone empty value counts as a value with empty text, in both spellings, but an empty one
    // after "5" adds no child. In the last case the parser may deliver the text in pieces around
    // the references; they must be joined to "1&2A3", as &#x41; is the letter A.
    const struct {
        const char* values;
        std::vector<std::u16string> children;
    } cases[] = {
        {"<value/>", {u""}},
        {"<value></value>", {u""}},
        {"<value>a</value><value>b</value>", {u"a", u"b"}},
        {"<value>5</value><value/>", {u"5"}},
        {"<kor:value>1&amp;2&#x41;3</kor:value>", {u"1&2A3"}},
    };
    for (const auto& c : cases) {
        // New for each case, since the items of an earlier case would stay under the root and
        // upset the counts.
        ModelFiles files;
        files.Model("m.xml", std::string("<kor:entity name=\"E\"><kor:attribute name=\"a\">") +
                                 c.values + "</kor:attribute></kor:entity>");
        files.Read("m.xml");
        SCOPED_TRACE(c.values);
        ASSERT_EQ(files.reader.root->ChildCount(), 1u);
        const QRV::modelItem* attribute = files.reader.root->ChildGet(0)->ChildGet(0);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(Std(attribute->NameGet()), u"attribute");
        // An assertion, because the loop below reads as many children as the case lists.
        ASSERT_EQ(attribute->ChildCount(), c.children.size());
        for (std::uint32_t i = 0; i < c.children.size(); ++i) {
            EXPECT_EQ(Std(attribute->ChildGet(i)->NameGet()), u"value");
            EXPECT_EQ(Std(attribute->ChildGet(i)->AttributeGet(u"value")), c.children[i]);
        }
    }
}

TEST(ModelHandler, ItemAttributesByLocalPartWithoutCase) {
    ModelFiles files;
    // x:name and NAME both become the key "name", and the later one wins, hence "dup" below. The
    // prefix x is not declared anywhere, which is accepted.
    files.Model("m.xml", "<kor:entity x:name=\"x:Ent\" NAME=\"dup\" kor:superTypes=\"S\"/>");
    files.Read("m.xml");
    const QRV::modelItem* entity = files.reader.root->ChildGet(0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(Std(entity->NameGet()), u"entity");
    EXPECT_EQ(Std(entity->AttributeGet(u"name")), u"dup");
    EXPECT_EQ(Std(entity->AttributeGet(u"NAME")), u"dup");
    EXPECT_EQ(Std(entity->AttributeGet(u"SUPERtypes")), u"S");
    // An absent attribute gives an empty string and no null, which lets callers convert the result
    // without a check.
    EXPECT_EQ(Std(entity->AttributeGet(u"derivation")), u"");
    EXPECT_EQ(Std(entity->AttributeGet(u"xmlns:kor")), u"");
    // An index past the last child gives null; other tests here use that to detect a missing item.
    EXPECT_EQ(entity->ChildGet(0), nullptr);
}

TEST(ModelHandler, ForeignElementsCloseTheLevelAtTheirEnd) {
    ModelFiles files;
    // The end of the unknown element is taken as the end of the enclosing model, so the entity
    // behind it is not reported and the reading stops.
    files.Model("a.xml", "<other/><kor:entity name=\"E\"/>");
    files.Read("a.xml");
    EXPECT_EQ(files.reader.events, (Events{"ParseStop"}));
    EXPECT_FALSE(files.contentSeen);

    ModelFiles second;
    const std::string base = Narrow(DataCache::kBaseModelUri);
    // The same one level down: the child's end closes the include, the include's own end then
    // closes the model, and the entity is not reached.
    second.Model("b.xml", "<kor:include nsUri=\"" + base + "\"><x/></kor:include>" +
                              "<kor:entity name=\"E\"/>");
    second.Read("b.xml");
    EXPECT_EQ(second.reader.events, (Events{"BaseModel " + base, "ParseStop"}));
}

TEST(ModelHandler, BaseModelIsOnlyNoted) {
    ModelFiles files;
    std::string lower = Narrow(DataCache::kBaseModelUri);
    // In lower case the URI must still be recognised as the base model. The callback gets the
    // usual spelling, while the list of includes keeps the one from the file.
    for (char& unit : lower) unit = static_cast<char>(std::tolower(unit));
    files.Model("m.xml", "<kor:include nsUri=\"" + lower + "\"/>");
    files.Read("m.xml");
    EXPECT_EQ(files.reader.events,
              (Events{"BaseModel " + Narrow(DataCache::kBaseModelUri), "ParseStop"}));
    EXPECT_EQ(files.includeUris, (std::vector<std::u16string>{Wide(lower)}));
    // An include of the base model alone does not count as content.
    EXPECT_FALSE(files.contentSeen);
}

TEST(ModelHandler, IncludesAreReadNestedUnderTheTargetModel) {
    ModelFiles files;
    // M is T/1_5; the targets map it onto T/1_2, whose file is read.
    files.Model("models/DataModels/T/1_2/T_1_2.xml",
                "<kor:enumeration name=\"C\"><kor:item name=\"red\"/></kor:enumeration>"
                "<kor:entity name=\"InT\"/>");
    files.Model("m.xml", "<kor:include nsUri=\"" + Narrow(Based(u"DataModels/T/1_5")) +
                             "\"/><kor:entity name=\"Own\"/>");
    files.Read("m.xml", Based(u"DataModels/T/1_2"));
    const std::string mapped = Narrow(Based(u"DataModels/T/1_2"));
    // The included file ends with ParseStop like a top-level one. ParseStart has to follow, or the
    // entity Own behind the include would be lost; ModelFinish and IncludeEnd then close the
    // nested model before the outer file goes on.
    EXPECT_EQ(files.reader.events,
              (Events{"IncludeBegin '' " + mapped, "Enumeration C", "Item red of C", "Entity InT",
                      "ParseStop", "ParseStart", "ModelFinish", "IncludeEnd", "Entity Own",
                      "ParseStop"}));
    // The list holds the mapped URI, not the 1_5 written in the file.
    EXPECT_EQ(files.includeUris, (std::vector<std::u16string>{Wide(mapped)}));

    // Declined: nothing is opened, so a missing file is no error.
    ModelFiles declined;
    declined.reader.includeAccept = false;
    declined.Model("m.xml", "<kor:include nsUri=\"missing.xml\"/><kor:include nsUri=\"\"/>");
    declined.Read("m.xml");
    EXPECT_EQ(declined.reader.events,
              (Events{"IncludeBegin '' missing.xml", "IncludeBegin '' ", "ParseStop"}));
    // Declined includes are listed too, in file order, even one with an empty URI.
    EXPECT_EQ(declined.includeUris, (std::vector<std::u16string>{u"missing.xml", u""}));
    EXPECT_FALSE(declined.contentSeen);
}

TEST(ModelHandler, BrokenIncludes) {
    const std::u16string invalid = u"Invalid XML file or error in the model section!";
    const struct {
        // A missing file gives code 80 and a text that names it. An empty file, broken markup and
        // a wrongly nested element share code 42 and one general text.
        const char* file;  // null: missing
        std::uint32_t code;
    } cases[] = {
        {nullptr, 80},
        {"", 42},
        {"<?xml version=\"1.0\"?><<", 42},
        {"<?xml version=\"1.0\"?><kor:model><kor:entity></kor:model>", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "missing");
        ModelFiles files;
        if (c.file != nullptr) files.Write("i.xml", c.file);
        files.Model("m.xml", "<kor:include nsUri=\"i.xml\"/>");
        // HostValueOf runs the call and hands back code and text of the thrown host value, so that
        // each case can compare them.
        const auto caught = HostValueOf([&] { files.Read("m.xml"); });
        EXPECT_EQ(caught.code, c.code);
        EXPECT_EQ(caught.text, c.code == 80 ? u"Data model \"i.xml\" not found!" : invalid);
        if (c.code == 42) {
            // The parser's report names the included file.
            EXPECT_NE(files.logLines.find(u"i.xml("), std::u16string::npos)
                << Narrow(files.logLines);
            EXPECT_NE(files.logLines.find(u"fatal error"), std::u16string::npos);
        }
    }
}

TEST(ModelHandler, NoNetworkAccess) {
    ModelFiles files;
    // An http URI is reported as a missing model, in the same words as an absent local file.
    files.Model("m.xml", "<kor:include nsUri=\"http://127.0.0.1:9/m.xml\"/>");
    const auto start = std::chrono::steady_clock::now();
    const auto caught = HostValueOf([&] { files.Read("m.xml"); });
    EXPECT_EQ(caught.text, u"Data model \"http://127.0.0.1:9/m.xml\" not found!");

    ModelFiles doctype;
    doctype.Write("i.xml",
                  "<?xml version=\"1.0\"?><!DOCTYPE model SYSTEM \"http://127.0.0.1:9/m.dtd\">"
                  "<model/>");
    doctype.Model("m.xml", "<kor:include nsUri=\"i.xml\"/>");
    // Two outcomes count as a refusal: the host value with code 42, or the parser's own exception
    // reaching the caller. A read that succeeds leaves this false and fails the test.
    bool refused = false;
    try {
        doctype.Read("m.xml");
    } catch (const DataCache::ToIntMsgVq& value) {
        refused = value.CodeGet() == 42;
    } catch (const xercesc::SAXParseException&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    // The start was taken before the first read, so the limit covers the include and the DOCTYPE
    // together; waiting for a connection would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ModelHandler, FileUrlIncludesAreReadAsLocalFiles) {
    ModelFiles files;
    // The file name really contains "%41". In the URL its percent sign is written %25, so
    // a%2541.xml decoded once gives a%41.xml; decoding twice would look for aA.xml, which does not
    // exist.
    files.Model("a%41.xml", "<kor:entity name=\"InA\"/>");
    std::string url = "file://" + files.temp.Path().generic_string() + "/a%2541.xml";
    if (url.compare(0, 8, "file:///") != 0) url.insert(7, "/");  // a drive path on Windows
    files.Model("m.xml", "<kor:include nsUri=\"" + url + "\"/>");
    files.Read("m.xml");
    // The seven are IncludeBegin, the entity, ParseStop, ParseStart, ModelFinish, IncludeEnd and
    // the outer ParseStop; index 1 is therefore the entity.
    ASSERT_EQ(files.reader.events.size(), 7u);
    EXPECT_EQ(files.reader.events[1], "Entity InA");
}

TEST(ModelHandler, UrlIncludesNameOnlyAbsoluteLocalFiles) {
    if constexpr (oq::platform::kNativePathStyle == oq::platform::PathStyle::Windows) {
        GTEST_SKIP() << "no ':' in Windows file names";
    }
    // A file that the URL's text names relative to the current directory.
    ModelFiles files;
    files.Model("x:/i.xml", "<kor:entity name=\"InI\"/>");
    const std::string relative =
        std::filesystem::relative(files.temp.Path(), std::filesystem::current_path())
            .generic_string();
    // Both texts would lead to the file if they were used as relative paths, one directly and one
    // after dropping "file:". They must be reported as not found instead.
    for (const std::string& uri : {relative + "/x://i.xml", "file:" + relative + "/x://i.xml"}) {
        SCOPED_TRACE(uri);
        files.Model("m.xml", "<kor:include nsUri=\"" + uri + "\"/>");
        const auto caught = HostValueOf([&] { files.Read("m.xml"); });
        EXPECT_EQ(caught.text, u"Data model \"" + Wide(uri) + u"\" not found!");
    }
}

TEST(ModelHandler, IncludeCyclesAndDeepChainsAreRefused) {
    ModelFiles cycle;
    // The loop is a, b, a and does not contain top.xml. It is noticed when b asks for a while a is
    // still being read, so the message names a.xml.
    cycle.Model("a.xml", "<kor:include nsUri=\"b.xml\"/>");
    cycle.Model("b.xml", "<kor:include nsUri=\"a.xml\"/>");
    cycle.Model("top.xml", "<kor:include nsUri=\"a.xml\"/>");
    const auto looped = HostValueOf([&] { cycle.Read("top.xml"); });
    EXPECT_EQ(looped.code, 42u);
    EXPECT_EQ(looped.text, u"Data model \"a.xml\" is included in itself!");

    // The two sides of the limit: with 64 files below top.xml the deepest include is the 64th and
    // is read, with 65 the last one is refused.
    for (const int files : {64, 65}) {
        ModelFiles chain;
        for (int i = 1; i <= files; ++i) {
            // Each file includes the next one and the last holds an entity, so finding that entity
            // proves that the whole chain was read.
            const std::string next =
                i < files ? "<kor:include nsUri=\"f" + std::to_string(i + 1) + ".xml\"/>"
                          : "<kor:entity name=\"Last\"/>";
            chain.Model("f" + std::to_string(i) + ".xml", next);
        }
        chain.Model("top.xml", "<kor:include nsUri=\"f1.xml\"/>");
        const auto caught = HostValueOf([&] { chain.Read("top.xml"); });
        if (files == 64) {
            EXPECT_FALSE(caught.thrown) << Narrow(caught.text);
            EXPECT_EQ(chain.reader.root->ChildCount(), 1u);
        } else {
            EXPECT_EQ(caught.code, 42u);
            EXPECT_EQ(caught.text, u"Data model \"f65.xml\" is nested deeper than 64 includes!");
        }
    }
}

TEST(ModelHandler, NullEnumerationAndEntityGetNothingOfWhatFollows) {
    ModelFiles files;
    // The enumeration is answered with null, and so is the second entity. The handler must then
    // drop their contents too: no "Item red" event, and nothing of B in the tree.
    files.reader.enumerationNull = true;
    files.reader.entityNullAt = 2;
    files.Model("m.xml",
                "<kor:enumeration name=\"C\"><kor:item name=\"red\"/></kor:enumeration>"
                "<kor:entity name=\"A\"><kor:attribute name=\"x\"><kor:value>1</kor:value>"
                "</kor:attribute></kor:entity>"
                "<kor:entity name=\"B\"><kor:attribute name=\"y\"><kor:value>2</kor:value>"
                "</kor:attribute></kor:entity>");
    files.Read("m.xml");
    EXPECT_EQ(files.reader.events, (Events{"Enumeration C", "Entity A", "Entity B", "ParseStop"}));
    ASSERT_EQ(files.reader.root->ChildCount(), 1u);
    const QRV::modelItem* x = files.reader.root->ChildGet(0)->ChildGet(0);
    // The count shows that the value 2 from the refused entity B was not hung onto attribute x,
    // the last one that was kept.
    ASSERT_EQ(x->ChildCount(), 1u);
    EXPECT_EQ(Std(x->ChildGet(0)->AttributeGet(u"value")), u"1");
}

TEST(ModelHandler, AllocationFaultsNeverDropADefinition) {
    ModelFiles files;
    files.Model("m.xml",
                "<kor:entity name=\"E\"><kor:attribute name=\"a\" type=\"eInt32Kor\">"
                "<kor:value>7</kor:value></kor:attribute>"
                "<kor:attribute name=\"b\" type=\"eStringKor\"/></kor:entity>");
    // Repeats the read with failing allocations. The first function puts the reader back to its
    // starting state, the second tells whether the read ran to its end, and the last checks the
    // tree.
    oq::testing::Sweep(
        {oq::testing::Seam::Alloc}, 0,
        [&] {
            files.reader.root = std::make_unique<QRV::modelItem>(u"root", nullptr);
            files.reader.events.clear();
            // An earlier round may have left the reader stopped, and a stopped reader would not
            // take in the file.
            files.reader.active = true;
        },
        [&] {
            try {
                files.Read("m.xml");
            } catch (DataCache::cErrCodeVq code) {
                EXPECT_EQ(code, DataCache::cErrOutOfMemory);
                return false;
            } catch (...) {
                return false;
            }
            return true;
        },
        [] {},
        [&] {
            const QRV::modelItem* entity = files.reader.root->ChildGet(0);
            ASSERT_NE(entity, nullptr);
            // Exact counts, so that an attribute or value dropped without an error is noticed.
            ASSERT_EQ(entity->ChildCount(), 2u);
            ASSERT_EQ(entity->ChildGet(0)->ChildCount(), 1u);
            EXPECT_EQ(Std(entity->ChildGet(0)->ChildGet(0)->AttributeGet(u"value")), u"7");
            EXPECT_EQ(Std(entity->ChildGet(1)->AttributeGet(u"name")), u"b");
        });
}

TEST(ModelHandler, DefinitionsAreMirroredIntoOneElement) {
    ModelFiles files;
    // The entity without a prefix must be mirrored as written and without a namespace, next to
    // prefixed elements that do have one.
    files.Model("i.xml",
                "<kor:enumeration name=\"C\"><kor:item name=\"red\" value=\"1\"/>"
                "</kor:enumeration><entity name=\"InI\"/>");
    files.Model("m.xml",
                "<kor:include nsUri=\"i.xml\"/><kor:entity name=\"Own\" abstract=\"true\">"
                "<kor:attribute name=\"a\"><kor:value>1&amp;2&#x41;3</kor:value>"
                "</kor:attribute></kor:entity>");
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xercesc::DOMDocument* document =
        implementation->createDocument(DataCache::kSchemaNamespace, u"kor:qrv", nullptr);
    xercesc::DOMElement* model =
        document->createElementNS(DataCache::kSchemaNamespace, u"kor:model");
    document->getDocumentElement()->appendChild(model);
    // Passing the element switches the mirroring on; other tests leave it null.
    files.Read("m.xml", u"", model);
    const std::string ns = Narrow(DataCache::kSchemaNamespace);
    // Definitions of the included file come first, in the place of the include, and the include
    // itself is not copied. The entity's attributes appear as abstract, name although the file has
    // them the other way round: a DOM attribute map does not keep the written order.
    EXPECT_EQ(Narrow(oq::xml::testing::Serialise(model)),
              "<kor:model xmlns:kor=\"" + ns +
                  "\"><kor:enumeration name=\"C\"><kor:item name=\"red\" value=\"1\"/>"
                  "</kor:enumeration><entity name=\"InI\"/><kor:entity abstract=\"true\" "
                  "name=\"Own\"><kor:attribute name=\"a\"><kor:value>1&amp;2A3</kor:value>"
                  "</kor:attribute></kor:entity></kor:model>");
    const xercesc::DOMElement* entity = model->getLastElementChild();
    EXPECT_EQ(Std(String(entity->getNamespaceURI())), DataCache::kSchemaNamespace);
    EXPECT_EQ(entity->getPreviousElementSibling()->getNamespaceURI(), nullptr);
    // The text around the two references must come together as one value here too.
    EXPECT_EQ(Std(String(entity->getTextContent())), u"1&2A3");
    // Comes last, since model and entity belong to the document and end with it.
    document->release();
}

TEST(ModelFormat, Readers) {
    // Two names share the number 1, and the signed type has its own name and number 14. The way
    // back from 1 gives eInt8Kor, so eUInt8Kor does not survive a round trip by name.
    EXPECT_EQ(QRV::DataTypeFromName(u"eUInt8Kor"), 1u);
    EXPECT_EQ(QRV::DataTypeFromName(u"eInt8Kor"), 1u);
    EXPECT_EQ(QRV::DataTypeFromName(u"eSInt8Kor"), 14u);
    EXPECT_EQ(QRV::DataTypeFromName(u"eUInt64Kor"), 11u);
    // Unknown names and null both give 0, so 0 means no type.
    EXPECT_EQ(QRV::DataTypeFromName(u"eBogus"), 0u);
    EXPECT_EQ(QRV::DataTypeFromName(nullptr), 0u);
    EXPECT_EQ(Std(String(QRV::DataTypeNameOf(1))), u"eInt8Kor");
    // -1 stands for no upper limit; an absent attribute gives 0.
    EXPECT_EQ(QRV::MaxOccursRead(u"unbounded"), -1);
    EXPECT_EQ(QRV::MaxOccursRead(u"5"), 5);
    EXPECT_EQ(QRV::MaxOccursRead(nullptr), 0);
    // Leading blanks are skipped, and a number too large for 64 bits is held at the maximum
    // instead of wrapping round.
    EXPECT_EQ(QRV::MinOccursRead(u" 99999999999999999999"), INT64_MAX);
    std::int32_t value = 3;
    // The return value tells an absent attribute from a present one: null gives false, while the
    // empty string below gives true and the value 0.
    EXPECT_FALSE(QRV::ItemValueRead(nullptr, value));
    // Reading stops at the first character that is no digit, so " -12x" gives -12.
    EXPECT_TRUE(QRV::ItemValueRead(u" -12x", value));
    EXPECT_EQ(value, -12);
    // 99999999999 is above the 32-bit maximum of 2147483647 and is held there.
    EXPECT_TRUE(QRV::ItemValueRead(u"99999999999", value));
    EXPECT_EQ(value, INT32_MAX);
    EXPECT_TRUE(QRV::ItemValueRead(u"", value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(QRV::RefTypeRead(u"composition"), 1u);
    // Case matters here, unlike in attribute names: with a capital C the text falls to the same
    // value 2 as an absent attribute.
    EXPECT_EQ(QRV::RefTypeRead(u"Composition"), 2u);
    EXPECT_EQ(QRV::RefTypeRead(nullptr), 2u);
    // Only the part up to the first colon is cut off, so later colons stay in the name.
    EXPECT_EQ(Std(String(QRV::LocalPart(u"a:b:c"))), u"b:c");
    EXPECT_EQ(Std(String(QRV::LocalPart(u"abc"))), u"abc");
}

}  // namespace
