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

// The registration is a side effect of initializing this constant, so it happens before the first
// test body runs.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();
// The largest 32-bit count, given as the record's last argument by reads that want whatever is
// there; the write below passes 2 for its two values instead.
constexpr std::int32_t kAll = 0x7FFFFFFF;

// Each code unit of 128 or more becomes one '?', so the length stays the same and an ASCII search
// still works around such characters.
std::string Narrow(const String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.Length(); ++i) {
        out += static_cast<char>(*text[i] < 128 ? *text[i] : '?');
    }
    return out;
}

// What a call threw: a host error's code and text, a bare code with an empty text, or code 0.
struct Outcome {
    // Zero doubles as "nothing was thrown", which is what the successful opens compare against.
    std::uint32_t code = 0;
    std::string text;
    bool bare = false;
};
// The host reports errors in two forms, an error object and a bare code, and both are folded into
// one Outcome. An exception of another type passes through and fails the test in GoogleTest.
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
// One entity, Meas, whose samples attribute is unbounded and external, so its values can live in a
// bulk file beside the header. The tests look up both names, so they must change together.
const std::string kModel =
    "<kor:model><kor:include nsUri=\"http://www.velmaric.example/DataModels/KOR/1_0\"/>"
    "<kor:entity derivation=\"extension\" name=\"Meas\" superTypes=\"BaseObject\">"
    "<kor:attribute maxOccurs=\"unbounded\" minOccurs=\"0\" name=\"samples\" type=\"eFloat64Kor\" "
    "external=\"true\"/></kor:entity></kor:model>";
// The instance has a name but no samples; id kor1 is the one the tests address as instance 1.
const std::string kData = "<kor:data><Meas id=\"kor1\"><name>a</name></Meas></kor:data>";

// The namespace declaration follows the root's own prefix: "x:qrv" gives xmlns:x, and "qrv"
// without a colon gives a plain xmlns.
std::string Header(const std::string& body, const std::string& root = "kor:qrv",
                   const std::string& ns = kNs, const std::string& prolog = "") {
    const std::string prefix =
        root.find(':') == std::string::npos ? "xmlns" : "xmlns:" + root.substr(0, root.find(':'));
    // The elements in the body use the kor prefix, so it is declared separately unless the root
    // already binds it. Declaring it twice would repeat an attribute, and every row would then
    // fail as malformed XML instead of for its own reason.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog + "<" + root + " " + prefix +
           "=\"" + ns + "\"" + (prefix == "xmlns:kor" ? "" : " xmlns:kor=\"" + kNs + "\"") +
           " version=\"1.0\">" + body + "</" + root + ">";
}
// Each flag drops one child of the root while the others keep their order, so a row differs from a
// good header in a single point.
std::string Body(bool documentation = true, bool include = true, bool data = true) {
    return std::string(documentation ? "<kor:documentation/>" : "") + kModel +
           (include ? "<kor:include/>" : "") + (data ? kData : "");
}

class HeaderTest : public ::testing::Test {
  protected:
    std::u16string Path(const char* name = "set.qrv") const { return dir.Wide(name); }

    // Opens `name` in a new plugin object with extra parameters; what it threw.
    Outcome Open(const std::string& parameters = "", const char* name = "set.qrv") {
        // A fresh root model for each call keeps entities from one header out of the next open.
        testhost::RootModel root;
        root->BaseModelAttach();
        QRV::Plugin* plugin = new QRV::Plugin();
        // Both the parameters and the open run inside the capture, so the Release below is reached
        // even when one of them throws a host error.
        const Outcome outcome = OutcomeOf([&] {
            const std::u16string path = Path(name);
            plugin->ParameterSet(String((u"<filename>" + path + u"</filename>").c_str()));
            if (!parameters.empty()) {
                // Widens char by char, which is right only for ASCII parameters.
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
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, c 1,000, and so
    // on to f with 1,000,000. The ten references in the documentation element would expand to
    // 10,000,000 characters from a few hundred bytes.
    const std::string laughs =
        "<!DOCTYPE kor:qrv [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
        "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>";
    // The x elements are left open, so the text is also malformed at its end. The expected depth
    // error shows that the parse stops at the limit of 1000 levels and does not get that far.
    std::string deep = "<kor:documentation/>" + kModel + "<kor:include/><kor:data>";
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    struct Row {
        const char* name;
        std::string header;
        std::uint32_t code;
        bool bare;
        const char* text;  // part of the text
    };
    // An empty text matches any message, since find of an empty string returns 0. The cut at 40
    // characters from the end falls inside the name start tag, and the cut at 200 falls inside the
    // nsUri value of the model's include.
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
        // Every row overwrites the same header, and set.qrx is not written in this test, which is
        // what the missing bulk file row relies on.
        dir.Write("set.qrv", row.header);
        const Outcome outcome = Open();
        EXPECT_EQ(outcome.code, row.code) << outcome.text;
        EXPECT_EQ(outcome.bare, row.bare) << outcome.text;
        EXPECT_NE(outcome.text.find(row.text), std::string::npos) << outcome.text;
    }
}

#if !defined(_WIN32)
TEST_F(HeaderTest, AFifoForAHeaderIsRefusedAtOnce) {
    // A plain blocking open of a FIFO for reading waits until a writer appears, and there is none
    // here, so a header opened that way would hang the test. Only a nonzero code is required, not
    // a particular one.
    ASSERT_TRUE(oq::testing::FifoCreate(dir.Path() / "set.qrv"));
    EXPECT_NE(Open().code, 0u);
}
#endif

TEST_F(HeaderTest, ABulkFileShorterThanABlockFailsOnlyThatBlocksRead) {
    // inc0 takes bytes 0 to 15 for two doubles. inc1 starts at byte 16 and claims ten doubles, so
    // it would need the file to reach byte 96.
    dir.Write("set.qrv",
              Header("<kor:documentation/>" + kModel +
                     "<kor:include><file byteOrder=\"littleEndian\" url=\"set.qrx\"><block "
                     "byteOffset=\"0\" id=\"inc0\" length=\"2\" valueType=\"eFloat64Kor\"/>"
                     "<block byteOffset=\"16\" id=\"inc1\" length=\"10\" "
                     "valueType=\"eFloat64Kor\"/></file></kor:include><kor:data><Meas "
                     "id=\"kor1\"><samples external=\"inc0\"/></Meas><Meas id=\"kor2\"><samples "
                     "external=\"inc1\"/></Meas></kor:data>"));
    // Four doubles make 32 bytes: enough for inc0, but 64 bytes short of the end of inc1.
    const double values[4] = {1.5, 2.5, 3.5, 4.5};
    dir.Write("set.qrx", std::string(reinterpret_cast<const char*>(values), sizeof values));
    testhost::RootModel root;
    root->BaseModelAttach();
    QRV::Plugin* plugin = new QRV::Plugin();
    // The parameter here is the bare path, without the filename element that Open wraps around it.
    plugin->ParameterSet(String(Path().c_str()));
    // The open has to succeed although inc1 runs past the end of the file; the mismatch is
    // reported only when that block is read.
    EXPECT_EQ(OutcomeOf([&] { plugin->FileOpen(root.Get()); }).code, 0u);
    testhost::Entity* meas = root->EntityFind(u"Meas");
    ASSERT_NE(meas, nullptr);
    // Instances 1 and 2 stand for kor1 and kor2 in the header, so the first reads inc0 and the
    // second inc1 through the same plugin object.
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

TEST_F(HeaderTest, ARootInAnotherNamespaceOpensWithoutValidation) {
    // This rebinds the kor prefix itself, so all kor elements move to urn:other and the header
    // still opens. The row "another prefix" is the reverse: the right namespace under the prefix x
    // is refused with code 80.
    dir.Write("set.qrv", Header(Body(), "kor:qrv", "urn:other"));
    EXPECT_EQ(Open().code, 0u);
}

TEST_F(HeaderTest, AMissingIncludeElementIsAddedUnderTheNameTheNextOpenFinds) {
    dir.Write("set.qrv", Header(Body(true, false)));
    {
        // The inner scope ends the first root model and plugin before the second open, so what is
        // read back can come only from the files.
        testhost::RootModel root;
        root->BaseModelAttach();
        QRV::Plugin* plugin = new QRV::Plugin();
        const Outcome outcome = OutcomeOf([&] {
            plugin->ParameterSet(String(Path().c_str()));
            plugin->FileOpen(root.Get());
            testhost::Entity* meas = root->EntityFind(u"Meas");
            DataCache::IPluginInstanceVq* instance = testhost::Instance::Create(1, meas);
            // The range 1 to 2 matches the two values set below.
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
    // The added element must hold a file entry directly; an empty include would mean the samples
    // were saved without a reference to them.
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
        // The original data had no samples for kor1, so two values prove that the save and the new
        // include entry fit together.
        EXPECT_EQ(record.ValuesGet().CountGet(), 2);
        instance->Release();
    });
    plugin->Release();
    EXPECT_EQ(outcome.code, 0u) << outcome.text;
}

}  // namespace
