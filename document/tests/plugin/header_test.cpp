// Headers that must not open, and the header's own rules: the include element added when
// missing, read-only sets, the save that fails before or after the header is replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/plugin.h"
#include "host/error_value.h"
#include "host/value_array.h"
#include "host/value_record.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/testing/hostile_input.h"
#include "platform/testing/temp_dir.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"

namespace {

using oq::rgo::String;

const bool kLeakCheck = testhost::testing::LeakCheckRegister();
constexpr std::int32_t kAll = 0x7FFFFFFF;

std::string Narrow(const String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.Length(); ++i) {
        out += static_cast<char>(*text[i] < 128 ? *text[i] : '?');
    }
    return out;
}

// What a call threw: a host error's code and text, a bare code with an empty text, or code 0.
struct Outcome {
    std::uint32_t code = 0;
    std::string text;
    bool bare = false;
};
template <class Body>
Outcome OutcomeOf(const Body& body) {
    Outcome outcome;
    try {
        body();
    } catch (const DataCache::ToIntMsgVq& error) {
        outcome.code = error.CodeGet();
        outcome.text = Narrow(error.TextGet());
    } catch (const DataCache::cErrCodeVq code) {
        outcome.code = code;
        outcome.bare = true;
    }
    return outcome;
}

const std::string kNs = "http://www.velmaric.example/Schemas/KOR/1_0";
const std::string kModel =
    "<kor:model><kor:include nsUri=\"http://www.velmaric.example/DataModels/KOR/1_0\"/>"
    "<kor:entity derivation=\"extension\" name=\"Meas\" superTypes=\"BaseObject\">"
    "<kor:attribute maxOccurs=\"unbounded\" minOccurs=\"0\" name=\"samples\" type=\"eFloat64Kor\" "
    "external=\"true\"/></kor:entity></kor:model>";
const std::string kData = "<kor:data><Meas id=\"kor1\"><name>a</name></Meas></kor:data>";

std::string Header(const std::string& body, const std::string& root = "kor:qrv",
                   const std::string& ns = kNs, const std::string& prolog = "") {
    const std::string prefix =
        root.find(':') == std::string::npos ? "xmlns" : "xmlns:" + root.substr(0, root.find(':'));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog + "<" + root + " " + prefix +
           "=\"" + ns + "\"" + (prefix == "xmlns:kor" ? "" : " xmlns:kor=\"" + kNs + "\"") +
           " version=\"1.0\">" + body + "</" + root + ">";
}
std::string Body(bool documentation = true, bool include = true, bool data = true) {
    return std::string(documentation ? "<kor:documentation/>" : "") + kModel +
           (include ? "<kor:include/>" : "") + (data ? kData : "");
}

class HeaderTest : public ::testing::Test {
  protected:
    std::u16string Path(const char* name = "set.qrv") const { return dir.Wide(name); }

    // Opens `name` in a new plugin object with extra parameters; what it threw.
    Outcome Open(const std::string& parameters = "", const char* name = "set.qrv") {
        testhost::RootModel root;
        root->BaseModelAttach();
        QRV::Plugin* plugin = new QRV::Plugin();
        const Outcome outcome = OutcomeOf([&] {
            const std::u16string path = Path(name);
            plugin->ParameterSet(String((u"<filename>" + path + u"</filename>").c_str()));
            if (!parameters.empty()) {
                plugin->ParameterSet(
                    String(std::u16string(parameters.begin(), parameters.end()).c_str()));
            }
            plugin->FileOpen(root.Get());
        });
        plugin->Release();
        return outcome;
    }

    testhost::testing::StoredHost stored;
    oq::testing::TempDir dir;
};

TEST_F(HeaderTest, BadHeadersGiveTheirHostErrors) {
    const std::string laughs =
        "<!DOCTYPE kor:qrv [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
        "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>";
    std::string deep = "<kor:documentation/>" + kModel + "<kor:include/><kor:data>";
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    struct Row {
        const char* name;
        std::string header;
        std::uint32_t code;
        bool bare;
        const char* text;  // part of the text
    };
    const Row rows[] = {
        {"another prefix", Header(Body(), "x:qrv"), 80, true, ""},
        {"no prefix", Header(Body(), "qrv"), 80, true, ""},
        {"no documentation", Header(Body(false)), 80, true, ""},
        {"no data", Header(Body(true, true, false)), 80, true, ""},
        {"cut in data", Header(Body()).substr(0, Header(Body()).size() - 40), 42, false,
         "Invalid XML file or error in the model section!"},
        {"cut in model", Header(Body()).substr(0, 200), 42, false, ""},
        {"missing model",
         Header("<kor:documentation/><kor:model><kor:include "
                "nsUri=\"http://www.velmaric.example/DataModels/None/1_0\"/></kor:model>"
                "<kor:include/>" +
                kData),
         80, false, "not found!"},
        {"DOCTYPE url",
         Header(Body(), "kor:qrv", kNs, "<!DOCTYPE kor:qrv SYSTEM \"http://127.0.0.1:9/x.dtd\">"),
         65, false, "External entity refused: 'http://127.0.0.1:9/x.dtd'"},
        {"billion laughs",
         Header("<kor:documentation>&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</kor:documentation>" + kModel +
                    "<kor:include/>" + kData,
                "kor:qrv", kNs, laughs),
         65, false, "Entity expansion"},
        {"deep", Header(deep), 65, false, "deeper than 1000 levels"},
        {"missing bulk file",
         Header("<kor:documentation/>" + kModel +
                "<kor:include><file byteOrder=\"littleEndian\" url=\"set.qrx\"><block "
                "byteOffset=\"0\" id=\"inc0\" length=\"10\" valueType=\"eFloat64Kor\"/></file>"
                "</kor:include>" +
                kData),
         80, false, "Unable to open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.Write("set.qrv", row.header);
        const Outcome outcome = Open();
        EXPECT_EQ(outcome.code, row.code) << outcome.text;
        EXPECT_EQ(outcome.bare, row.bare) << outcome.text;
        EXPECT_NE(outcome.text.find(row.text), std::string::npos) << outcome.text;
    }
}

#if !defined(_WIN32)
TEST_F(HeaderTest, AFifoForAHeaderIsRefusedAtOnce) {
    ASSERT_TRUE(oq::testing::FifoCreate(dir.Path() / "set.qrv"));
    EXPECT_NE(Open().code, 0u);
}
#endif

TEST_F(HeaderTest, ABulkFileShorterThanABlockFailsOnlyThatBlocksRead) {
    dir.Write("set.qrv",
              Header("<kor:documentation/>" + kModel +
                     "<kor:include><file byteOrder=\"littleEndian\" url=\"set.qrx\"><block "
                     "byteOffset=\"0\" id=\"inc0\" length=\"2\" valueType=\"eFloat64Kor\"/>"
                     "<block byteOffset=\"16\" id=\"inc1\" length=\"10\" "
                     "valueType=\"eFloat64Kor\"/></file></kor:include><kor:data><Meas "
                     "id=\"kor1\"><samples external=\"inc0\"/></Meas><Meas id=\"kor2\"><samples "
                     "external=\"inc1\"/></Meas></kor:data>"));
    const double values[4] = {1.5, 2.5, 3.5, 4.5};
    dir.Write("set.qrx", std::string(reinterpret_cast<const char*>(values), sizeof values));
    testhost::RootModel root;
    root->BaseModelAttach();
    QRV::Plugin* plugin = new QRV::Plugin();
    plugin->ParameterSet(String(Path().c_str()));
    EXPECT_EQ(OutcomeOf([&] { plugin->FileOpen(root.Get()); }).code, 0u);
    testhost::Entity* meas = root->EntityFind(u"Meas");
    ASSERT_NE(meas, nullptr);
    for (std::int64_t id : {1, 2}) {
        DataCache::IPluginInstanceVq* instance = testhost::Instance::Create(id, meas);
        DataCache::ValueRecordVq record(meas->AttributeFind(u"samples"), 1, kAll);
        const Outcome outcome = OutcomeOf([&] { plugin->AttributeValueGet(instance, record); });
        if (id == 1) {
            EXPECT_EQ(outcome.code, 0u) << outcome.text;
            EXPECT_EQ(record.ValuesGet().CountGet(), 2);
        } else {
            EXPECT_EQ(outcome.code, 68u);
            EXPECT_NE(outcome.text.find("Error while reading binary data! Header information does "
                                        "not match the binary file!"),
                      std::string::npos)
                << outcome.text;
        }
        instance->Release();
    }
    plugin->Release();
}

TEST_F(HeaderTest, ExternalDtdsAreRefusedWithAndWithoutValidation) {
    dir.Write("x.dtd", "<!ENTITY e \"e\">");
    const std::string doctypes[] = {"<!DOCTYPE kor:qrv SYSTEM \"http://127.0.0.1:9/x.dtd\">",
                                    "<!DOCTYPE kor:qrv SYSTEM \"x.dtd\">"};
    for (const std::string& doctype : doctypes) {
        for (const char* validate : {"", "<validate>yes</validate>"}) {
            SCOPED_TRACE(doctype + validate);
            dir.Write("set.qrv", Header(Body(), "kor:qrv", kNs, doctype));
            const Outcome outcome = Open(validate);
            EXPECT_EQ(outcome.code, 65u) << outcome.text;
            EXPECT_NE(outcome.text.find("External entity refused: '"), std::string::npos)
                << outcome.text;
        }
    }
}

TEST_F(HeaderTest, ARootInAnotherNamespaceOpensWithoutValidation) {
    dir.Write("set.qrv", Header(Body(), "kor:qrv", "urn:other"));
    EXPECT_EQ(Open().code, 0u);
}

TEST_F(HeaderTest, AMissingIncludeElementIsAddedUnderTheNameTheNextOpenFinds) {
    dir.Write("set.qrv", Header(Body(true, false)));
    {
        testhost::RootModel root;
        root->BaseModelAttach();
        QRV::Plugin* plugin = new QRV::Plugin();
        const Outcome outcome = OutcomeOf([&] {
            plugin->ParameterSet(String(Path().c_str()));
            plugin->FileOpen(root.Get());
            testhost::Entity* meas = root->EntityFind(u"Meas");
            DataCache::IPluginInstanceVq* instance = testhost::Instance::Create(1, meas);
            DataCache::ValueRecordVq record(meas->AttributeFind(u"samples"), 1, 2);
            std::vector<double> values{1.5, 2.5};
            record.ValuesGet().Set(6, values.data(), 2);
            plugin->AttributeValueSet(instance, record);
            instance->Release();
            plugin->FileSave();
        });
        plugin->Release();
        EXPECT_EQ(outcome.code, 0u) << outcome.text;
    }
    const std::string saved = dir.Read("set.qrv");
    EXPECT_NE(saved.find("<kor:include><file"), std::string::npos) << saved;
    testhost::RootModel root;
    root->BaseModelAttach();
    QRV::Plugin* plugin = new QRV::Plugin();
    const Outcome outcome = OutcomeOf([&] {
        plugin->ParameterSet(String(Path().c_str()));
        plugin->FileOpen(root.Get());
        testhost::Entity* meas = root->EntityFind(u"Meas");
        DataCache::IPluginInstanceVq* instance = testhost::Instance::Create(1, meas);
        DataCache::ValueRecordVq record(meas->AttributeFind(u"samples"), 1, kAll);
        plugin->AttributeValueGet(instance, record);
        EXPECT_EQ(record.ValuesGet().CountGet(), 2);
        instance->Release();
    });
    plugin->Release();
    EXPECT_EQ(outcome.code, 0u) << outcome.text;
}

// A plugin object with its model, released at the end.
struct Held {
    explicit Held(const std::u16string& path, const char16_t* extra = nullptr) {
        root->BaseModelAttach();
        plugin = new QRV::Plugin();
        plugin->ParameterSet(String(path.c_str()));
        if (extra != nullptr) plugin->ParameterSet(String(extra));
    }
    ~Held() { plugin->Release(); }
    testhost::RootModel root;
    QRV::Plugin* plugin;
};

TEST_F(HeaderTest, PrettyPrintingOfLoadedHeadersOnlyWhenAsked) {
    dir.Write("set.qrv", Header(Body()));
    for (const char16_t* extra : {static_cast<const char16_t*>(nullptr), u"<pretty>yes</pretty>"}) {
        {
            Held held(Path(), extra);
            held.plugin->FileOpen(held.root.Get());
            held.plugin->FileSave();
        }
        const std::string saved = dir.Read("set.qrv");
        const std::string body = saved.substr(saved.find("<kor:qrv"));
        if (extra == nullptr) {
            EXPECT_EQ(body.find('\n'), std::string::npos) << saved;
        } else {
            EXPECT_NE(body.find("\n  <kor:documentation>"), std::string::npos) << saved;
        }
        dir.Write("set.qrv", Header(Body()));
    }
}

TEST_F(HeaderTest, CreatingOverAnExistingHeaderEmptiesItAtOnce) {
    dir.Write("set.qrv", Header(Body()));
    Held held(Path());
    held.root->EntityCreate(u"Meas", held.root->EntityFind(testhost::kBaseObject), 0);
    held.plugin->FileCreate(held.root.Get());
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "set.qrv"), 0u);
    EXPECT_EQ(OutcomeOf([&] { held.plugin->FileCreate(held.root.Get()); }).code, 67u);
}

TEST_F(HeaderTest, ValidationWithoutASchemaNamesTheHeader) {
    dir.Write("set.qrv", Header(Body()));
    testhost::RootModel root;
    root->BaseModelAttach();
    QRV::Plugin* plugin = new QRV::Plugin();
    plugin->ParameterSet(String(Path().c_str()));
    plugin->ParameterSet(String(u"<validate>yes</validate>"));
    // The schema beside the header cannot be written: no byte gets through.
    oq::platform::fault::WriteLimit(0);
    const Outcome outcome = OutcomeOf([&] { plugin->FileOpen(root.Get()); });
    oq::platform::fault::FileReset();
    plugin->Release();
    EXPECT_EQ(outcome.code, 80u);
    const std::u16string path = Path();
    EXPECT_EQ(outcome.text,
              "QRVDocument(238): ERROR(80): Unexpected error: Unable to generate the schema file "
              "that is necessary to validate \"" +
                  std::string(path.begin(), path.end()) + "\".");
}

TEST_F(HeaderTest, AReadOnlySetTakesTheExporterTextsButRefusesTheSave) {
    dir.Write("set.qrv", Header("<kor:documentation/>" + kModel + "<kor:include/>" +
                                "<kor:data><Meas id=\"kor1\"><name>a&#xD;b</name></Meas>"
                                "</kor:data>"));
    const std::string before = dir.Read("set.qrv");
    const std::u16string parameter = u"<filename readonly='yes'>" + Path() + u"</filename>";
    Held held(Path(), parameter.c_str());
    held.plugin->FileOpen(held.root.Get());
    const std::int32_t two = 2;
    EXPECT_FALSE(held.plugin->CapabilityGet(&two));
    const Outcome saved = OutcomeOf([&] { held.plugin->FileSave(); });
    EXPECT_EQ(saved.code, 83u);
    EXPECT_EQ(saved.text.rfind("domSave(65): ERROR(83): '", 0), 0u) << saved.text;
    String text(u"serialize");
    held.plugin->CommandExecute(text);
    const std::string serialised = Narrow(text);
    EXPECT_NE(serialised.find("<kor:exporter>Velmaric KOR</kor:exporter>"), std::string::npos);
    EXPECT_NE(serialised.find("<name>a&#xD;b</name>"), std::string::npos) << serialised;
    EXPECT_EQ(dir.Read("set.qrv"), before);
}

TEST_F(HeaderTest, AListedBulkFileWithoutBlocksStillRefusesSerialising) {
    dir.Write("set.qrv", Header("<kor:documentation/>" + kModel +
                                "<kor:include><file byteOrder=\"littleEndian\" "
                                "url=\"set.qrx\"/></kor:include>" +
                                kData));
    dir.Write("set.qrx", "");
    Held held(Path());
    held.plugin->FileOpen(held.root.Get());
    String text(u"serialize");
    const Outcome outcome = OutcomeOf([&] { held.plugin->CommandExecute(text); });
    EXPECT_EQ(outcome.code, 65u);
    EXPECT_EQ(outcome.text,
              "QRVDocument(481): ERROR(65): Unexpected error: unable to serialize this file to a "
              "string because it contains binary includes. Use <bulkmode>xml</bulkmode> as the "
              "open parameter to serialize this data.");
}

TEST_F(HeaderTest, ANamedModelIsIncludedOrCopiedIntoANewHeader) {
    dir.Write("m.xml", "<?xml version=\"1.0\"?>\n<kor:model xmlns:kor=\"" + kNs + "\">" +
                           "<kor:include nsUri=\"http://www.velmaric.example/DataModels/KOR/1_0\"/>"
                           "<kor:entity name=\"Named\" superTypes=\"BaseObject\"/></kor:model>");
    const std::u16string model = dir.Wide("m.xml");
    for (const bool include : {false, true}) {
        SCOPED_TRACE(include);
        {
            const std::u16string parameter =
                std::u16string(include ? u"<model>" : u"<model include='no'>") + model +
                u"</model>";
            Held held(Path(), parameter.c_str());
            held.plugin->FileOpen(held.root.Get());
            EXPECT_NE(held.root->EntityFind(u"Named"), nullptr);
            held.plugin->FileSave();
        }
        const std::string saved = dir.Read("set.qrv");
        EXPECT_EQ(saved.find("<kor:entity") != std::string::npos, !include) << saved;
        std::string uri(model.begin(), model.end());
        for (char& c : uri) {
            if (c == '\\') c = '/';
        }
        EXPECT_EQ(saved.find("nsUri=\"" + uri + "\"") != std::string::npos, include) << saved;
        Held reopened(Path());
        reopened.plugin->FileOpen(reopened.root.Get());
        EXPECT_NE(reopened.root->EntityFind(u"Named"), nullptr);
    }
}

TEST_F(HeaderTest, AnEmptyModelParameterIsBare80) {
    Held held(Path(), u"<model></model>");
    const Outcome outcome = OutcomeOf([&] { held.plugin->FileOpen(held.root.Get()); });
    EXPECT_EQ(outcome.code, 80u);
    EXPECT_TRUE(outcome.bare);
}

}  // namespace
