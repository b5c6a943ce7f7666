/*
 * Builds models in memory, has QRV::schemaCreator write their XML schema, and checks the result
 * both as text and by what Xerces accepts. A test makes a SchemaFixture, adds definitions to its
 * root model and then calls Generate; definitions must be in place by then, since the file
 * reflects the model at that call. The returned path goes to Text or Read for comparison, to Loads
 * to see whether the schema is usable, and to Validates to parse small headers against it. The
 * fixture owns the temporary folder, the model and the resolver, so each test starts from a fresh
 * model directory.
 */
#include "model/schema_creator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "host/dom_helper.h"
#include "host/error_handler.h"
#include "host/interfaces/namespace_base.h"
#include "host/value_array.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/tests/model_test_util.h"
#include "platform/file.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"
#include "testhost/root_model.h"
#include "testhost/testing/base_schema.h"
#include "testhost/testing/stored_host.h"

namespace {

using model_test::HostValueOf;
using model_test::Std;
using oq::rgo::String;

// The expected schema of the golden model, with "@BASE@" where Text puts it. The test takes sizeof
// as the length, so every byte of the array counts and a closing zero would make the comparison
// fail.
const unsigned char kGolden[] = {
#include "golden_schema.inc"
};

// Binary mode keeps "\r\n" as written on every platform, which the exact comparisons need. A file
// that cannot be opened reads as an empty string.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A model directory under a folder whose name holds a blank and a '%', with the base schema.
struct SchemaFixture {
    // The blank and the '%' in the folder name force the include's location to be escaped, so a
    // raw path in the schema would show up. The directory is passed on with a closing separator,
    // and the same string serves the model directory and the resolver's base folder.
    SchemaFixture() {
        models = temp.Path() / "m d" / "100%";
        testhost::testing::BaseSchemaWrite(models);
        std::u16string directory = models.u16string();
        directory += oq::platform::kNativeSeparator;
        root->ModelDirectorySet(directory.c_str());
        // The empty string means no target models, and false asks for a resolver that is not
        // strict.
        resolver = QRV::UriResolverCreate(root.Get(), String(directory.c_str()), String(), false);
    }
    // Runs before the members are destroyed, so the resolver lets go of the model while the model
    // still exists.
    ~SchemaFixture() { resolver->Release(); }

    // The schema of the model, written to `name` in the model directory.
    std::filesystem::path Generate(const char* name = "gen.xsd",
                                   const char16_t* baseModelUri = DataCache::kBaseModelUri) {
        // Host errors from schemaCreator pass through to the caller, which
        // FailedWriteLeavesTheOldSchema relies on. A second call with the same name writes to the
        // same path.
        const std::filesystem::path path = models / name;
        QRV::schemaCreator(resolver, root.Get(), String(path.u16string().c_str()),
                           String(baseModelUri));
        return path;
    }
    // The text with the include's location written as "@BASE@".
    std::string Text(const std::filesystem::path& path) const {
        std::string text = Read(path);
        // The location holds the temporary folder and so differs from run to run. It is computed
        // with PathToUri and has to match the schema letter for letter; if it does not, the text
        // stays as it is and the comparison against "@BASE@" fails.
        const std::u16string location = Std(domHelper::PathToUri(
            String((models / "DataModels" / "KOR" / "1_0" / "KOR_1_0.xsd").u16string().c_str())));
        // Copies one char for each UTF-16 unit, which is right for ASCII text such as an escaped
        // URI.
        const std::string narrow(location.begin(), location.end());
        const auto at = text.find(narrow);
        // Replaces the first occurrence, so a second include of the base schema would remain
        // visible in the compared text.
        if (at != std::string::npos) text.replace(at, narrow.size(), "@BASE@");
        return text;
    }

    // Whether Xerces loads the schema, through the hardened parser.
    bool Loads(const std::filesystem::path& schema) const {
        QRV::ErrorHandler errors(nullptr);
        oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setErrorHandler(&errors);
        const std::u16string path = schema.u16string();
        oq::xml::LocalFileInputSource source(path.c_str());
        const bool loaded =
            parser.loadGrammar(source, xercesc::Grammar::SchemaGrammarType, false) != nullptr;
        // Both conditions count: a null grammar means that nothing was built, while the flag
        // reports errors that Xerces passed to the handler even though it returned a grammar.
        return loaded && !errors.ErrorFlagTake();
    }

    // Whether a header validates against the schema, as the header document parses it.
    bool Validates(const std::string& data, const std::filesystem::path& schema,
                   const std::string& after = "<kor:include/>") const {
        // Narrows the namespace through a pointer range; the second argument is the end of the
        // text, not its length.
        const std::string ns(DataCache::kSchemaNamespace,
                             DataCache::kSchemaNamespace +
                                 std::char_traits<char16_t>::length(DataCache::kSchemaNamespace));
        const std::filesystem::path header = models / "h.qrv";
        // The stream is a temporary, so the header is flushed and closed at the end of this
        // statement, before the parser opens it. Opening truncates, so each call replaces the
        // header of the call before.
        std::ofstream(header, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kor:qrv xmlns:kor=\"" << ns
            << "\" version=\"1.3\"><kor:documentation>any <b/></kor:documentation><kor:data>"
            << data << "</kor:data>" << after << "</kor:qrv>";
        QRV::ErrorHandler errors(nullptr);
        oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationConstraintFatal(true);
        // With Val_Auto Xerces validates when the document has a grammar. The header names no
        // schema itself, so the grammar comes from the external location, which must be set before
        // parse.
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
        parser.cacheGrammarFromParse(false);
        // Xerces reads this as a blank-separated list of namespace and location pairs. The
        // location therefore has to be escaped: the raw "m d" in the path would split it into two
        // entries.
        const String location = String(DataCache::kSchemaNamespace) + u" " +
                                domHelper::PathToUri(String(schema.u16string().c_str()));
        parser.setExternalSchemaLocation(location.CStr());
        parser.setErrorHandler(&errors);
        const std::u16string path = header.u16string();
        oq::xml::LocalFileInputSource source(path.c_str());
        parser.parse(source);
        return !errors.ErrorFlagTake();
    }

    // Members are built in this order and destroyed in reverse, so the folder outlives the model
    // and the stored host exists before the root model is made.
    oq::testing::TempDir temp;
    std::filesystem::path models;
    testhost::testing::StoredHost stored;
    testhost::RootModel root;
    // One reference owned by the fixture, taken at the end of the constructor and given back in
    // the destructor.
    QRV::UriResolver* resolver = nullptr;
};

TEST(SchemaCreator, ModelWithoutDefinitionsHasOnlyTheSequenceElements) {
    SchemaFixture fixture;
    const auto schema = fixture.Generate();
    std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
        "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:kor=\"" +
        model_test::Narrow(DataCache::kSchemaNamespace) + "\" targetNamespace=\"" +
        model_test::Narrow(DataCache::kSchemaNamespace) +
        "\">\r\n"
        "  <xsd:include schemaLocation=\"@BASE@\"/>\r\n"
        "  <xsd:complexType name=\"t_data\">\r\n"
        "    <xsd:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\r\n";
    // The order of the kinds is the order in the file, since the whole text is compared. "byte",
    // for example, gives the element byte_sequence of type kor:t_byte_sequence.
    for (const char* kind :
         {"byte", "short", "long", "longlong", "float", "string", "double", "time"}) {
        expected +=
            std::string("      <xsd:element name=\"") + kind + "_sequence\" type=\"kor:t_" + kind +
            "_sequence\" minOccurs=\"0\" maxOccurs=\"unbounded\" form=\"unqualified\"/>\r\n";
    }
    expected += "    </xsd:choice>\r\n  </xsd:complexType>\r\n</xsd:schema>\r\n";
    EXPECT_EQ(fixture.Text(schema), expected);
    EXPECT_TRUE(fixture.Loads(schema));
    // The include names the base schema under the folder "m d/100%", escaped.
    EXPECT_NE(Read(schema).find("m%20d/100%25/DataModels/KOR/1_0/KOR_1_0.xsd"), std::string::npos);
}

// Enumeration Color {red, green}; entity Sensor with u8 gain 1..1, f64 offset 1..1 with a
// default, i32 samples 0..-1, the enumeration attribute color, external f32 trace, a relation
// to Sensor and a relation "instance_attributes".
void GoldenModelBuild(testhost::Model& model) {
    testhost::Enumeration* color = model.EnumerationCreate(u"Color");
    color->Item(u"red").Item(u"green");
    testhost::Entity* sensor = model.EntityCreate(u"Sensor", nullptr, 0);
    // After the name come the type code and the least and greatest number of values, where -1 as
    // the greatest means no limit.
    sensor->AttributeCreate(u"gain", 1, 1, 1);
    const double offset = 0.5;
    // The default makes the element optional although the minimum is 1, so the headers below may
    // leave offset out.
    sensor->AttributeCreateWithDefault(u"offset", 6, 1, 1,
                                       DataCache::ValueArrayVq(6, 1, (void*)&offset, false));
    sensor->AttributeCreate(u"samples", 3, 0, -1);
    sensor->EnumAttributeCreate(u"color", color, 1, 1);
    sensor->AttributeCreate(u"trace", 5, 0, -1)->ExternalSet();
    sensor->RelationCreate(u"next", sensor, 0, 1, DataCache::kRelationAggregation);
    sensor->RelationCreate(u"instance_attributes", sensor, 0, -1, DataCache::kRelationComposition);
}

TEST(SchemaCreator, GoldenSchemaAndWhatItAccepts) {
    SchemaFixture fixture;
    GoldenModelBuild(*fixture.root);
    const auto schema = fixture.Generate();
    EXPECT_EQ(fixture.Text(schema),
              std::string(reinterpret_cast<const char*>(kGolden), sizeof kGolden));
    ASSERT_TRUE(fixture.Loads(schema));

    // Builds one Sensor element that is valid if its arguments are. It leaves out offset and
    // instance_attributes, which are optional, and gives trace by an external reference instead of
    // values.
    const auto sensor = [](const std::string& gain, const std::string& color = "red",
                           const std::string& id = "kor1") {
        return "<Sensor id=\"" + id + "\">" + gain + "<samples>1 2 3</samples><color>" + color +
               "</color><trace external=\"b1\"/><next>kor2</next></Sensor>";
    };
    // The relation names kor2, which this header does not contain, so the schema must not demand
    // that a relation's target exists.
    EXPECT_TRUE(fixture.Validates(sensor("<gain>5</gain>"), schema));
    // 255 is the largest value of an unsigned byte; 256 and -1 are refused below. The two sensors
    // need different ids.
    EXPECT_TRUE(fixture.Validates(
        sensor("<gain>200</gain>") + sensor("<gain>255</gain>", "green", "kor2"), schema));
    EXPECT_TRUE(fixture.Validates(sensor("<gain>1</gain><offset>2.5</offset>"), schema));
    EXPECT_TRUE(fixture.Validates(
        "<Sensor id=\"kor3\"><gain>1</gain><color>red</color><instance_attributes><x/>"
        "</instance_attributes></Sensor><long_sequence/>",
        schema));

    EXPECT_FALSE(fixture.Validates(sensor("<gain>5</gain>", "blue"), schema));
    // gain has a minimum of 1 and no default, so leaving it out is an error.
    EXPECT_FALSE(fixture.Validates(sensor(""), schema));
    // Both sensors take the default id "kor1"; the repeated id is what makes this header fail.
    EXPECT_FALSE(fixture.Validates(sensor("<gain>1</gain>") + sensor("<gain>2</gain>"), schema));
    EXPECT_FALSE(fixture.Validates(sensor("<gain>256</gain>"), schema));
    EXPECT_FALSE(fixture.Validates(sensor("<gain>-1</gain>"), schema));
    EXPECT_FALSE(fixture.Validates(sensor("<gain>1</gain><unknown/>"), schema));
    EXPECT_FALSE(fixture.Validates("<Other id=\"kor1\"/>", schema));
}

TEST(SchemaCreator, OccurrencesAndTypes) {
    SchemaFixture fixture;
    testhost::Entity* entity = fixture.root->EntityCreate(u"E", nullptr, 0);
    const std::int32_t one = 1;
    // The element's minOccurs is 0 if the attribute has a default or a minimum of 0 or less, and 1
    // otherwise: "e" with 3..3 gives 1, "g" with -1..1 gives 0. maxOccurs stays 1 because several
    // values share one element through a list type, so the bounds 3 and 5 do not appear. Type 14
    // is xsd:byte for a single value but xsd:string for many, and type 0 has no type attribute at
    // all.
    const struct {
        const char16_t* name;
        std::uint32_t type;
        std::int64_t min;
        std::int64_t max;
        bool withDefault;
        const char* line;  // the attribute's element as written
    } cases[] = {
        {u"a", 3, 1, 1, true,
         "name=\"a\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"1\" type=\"xsd:int\"/>"},
        {u"b", 3, 1, 1, false,
         "name=\"b\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" type=\"xsd:int\"/>"},
        {u"c", 3, 0, -1, false,
         "name=\"c\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"1\" "
         "type=\"kor:t_intList\"/>"},
        {u"d", 2, 0, 5, false,
         "name=\"d\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"1\" "
         "type=\"kor:t_shortList\"/>"},
        {u"e", 3, 3, 3, false,
         "name=\"e\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" "
         "type=\"kor:t_intList\"/>"},
        {u"f", 3, 2, -1, false,
         "name=\"f\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" "
         "type=\"kor:t_intList\"/>"},
        {u"g", 3, -1, 1, false,
         "name=\"g\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"1\" type=\"xsd:int\"/>"},
        {u"h", 11, 1, 1, false,
         "name=\"h\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" "
         "type=\"xsd:unsignedLong\"/>"},
        {u"i", 12, 1, 1, false,
         "name=\"i\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" "
         "type=\"xsd:unsignedInt\"/>"},
        {u"j", 13, 1, 1, false,
         "name=\"j\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" "
         "type=\"xsd:unsignedShort\"/>"},
        {u"k", 14, 1, 1, false,
         "name=\"k\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\" type=\"xsd:byte\"/>"},
        {u"l", 14, 0, -1, false,
         "name=\"l\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"1\" type=\"xsd:string\"/>"},
        {u"m", 0, 1, 1, false, "name=\"m\" form=\"unqualified\" minOccurs=\"1\" maxOccurs=\"1\"/>"},
        {u"n", 8, 0, -1, false,
         "name=\"n\" form=\"unqualified\" minOccurs=\"0\" maxOccurs=\"1\" "
         "type=\"kor:t_stringList\"/>"},
    };
    for (const auto& c : cases) {
        if (c.withDefault) {
            // The default is an array of type 3 with one value, so a case with a default must have
            // type 3 too.
            entity->AttributeCreateWithDefault(c.name, c.type, c.min, c.max,
                                               DataCache::ValueArrayVq(3, 1, (void*)&one, false));
        } else {
            entity->AttributeCreate(c.name, c.type, c.min, c.max);
        }
    }
    const auto schema = fixture.Generate();
    const std::string text = Read(schema);
    for (const auto& c : cases) {
        // The indentation and the line end are part of the search, so the whole line has to match
        // and an extra attribute at its end is noticed.
        EXPECT_NE(text.find(std::string("      <xsd:element ") + c.line + "\r\n"),
                  std::string::npos)
            << c.line;
    }
    // Stops the test here, since validating against a schema that does not load would tell
    // nothing. The header below leaves out a, c, d, g and l, whose minOccurs is 0, and gives h the
    // largest 64-bit value.
    ASSERT_TRUE(fixture.Loads(schema));
    // A header as the header document writes it: the version without a prefix, kor:include
    // after kor:data, a string list with two `s` children in no namespace.
    EXPECT_TRUE(fixture.Validates(
        "<E id=\"kor1\"><b>1</b><e>1 2 3</e><f>1 2</f><h>18446744073709551615</h><i>1</i>"
        "<j>1</j><k>-1</k><m><any/>text</m><n><s>a</s><s>b</s></n></E>",
        schema));
}

TEST(SchemaCreator, BaseModelEntitiesAndEnumerations) {
    SchemaFixture fixture;
    // Brings in the definitions of the base model beside the model's own. Its enumerations get
    // types in the schema, its entities do not.
    fixture.root->BaseModelAttach();
    fixture.root->EntityCreate(u"Own", nullptr, 0);
    const auto schema = fixture.Generate();
    const std::string text = Read(schema);
    EXPECT_NE(text.find("<xsd:complexType name=\"Own\">"), std::string::npos);
    EXPECT_NE(text.find("<xsd:simpleType name=\"Interpolation\">"), std::string::npos);
    EXPECT_NE(text.find("<xsd:simpleType name=\"Status\">"), std::string::npos);
    // Only Own among the entities: the base model's have no type and no data element.
    std::size_t entityTypes = 0;
    // Each entity type has one xsd:all as its body, so counting them counts the entity types.
    for (auto at = text.find("<xsd:all>"); at != std::string::npos;
         at = text.find("<xsd:all>", at + 1))
        ++entityTypes;
    EXPECT_EQ(entityTypes, 1u);
    // The first kor type after the start of the choice is that of the first data element. That it
    // belongs to Own shows that no entity of the base model is listed before it.
    EXPECT_EQ(text.find("type=\"kor:", text.find("<xsd:choice")), text.find("type=\"kor:Own\""));
    EXPECT_TRUE(fixture.Loads(schema));
}

TEST(SchemaCreator, EmptyBaseModelUriIncludesTheBuiltInBaseSchema) {
    SchemaFixture fixture;
    // The empty URI must lead to the same include as the default argument; "@BASE@" appears when
    // the location is that of the built-in base schema.
    const auto schema = fixture.Generate("gen.xsd", u"");
    EXPECT_NE(fixture.Text(schema).find("schemaLocation=\"@BASE@\""), std::string::npos);
    EXPECT_TRUE(fixture.Loads(schema));
}

TEST(SchemaCreator, NamesAreSanitisedAndEscaped) {
    SchemaFixture fixture;
    // U+0001 cannot appear in XML 1.0, not even as a character reference, so it has to be replaced
    // and becomes '_'. The last item mixes a letter outside ASCII with a character that takes two
    // UTF-16 units.
    fixture.root->EnumerationCreate(u"Odd")
        ->Item(u"a&\"<b>")
        .Item(u"x\u0001y")
        .Item(u"\u00E9\U0001F600");
    const auto schema = fixture.Generate();
    const std::string text = Read(schema);
    EXPECT_NE(text.find("value=\"a&amp;&quot;&lt;b&gt;\""), std::string::npos);
    EXPECT_NE(text.find("value=\"x_y\""), std::string::npos);
    // U+00E9 becomes the two bytes C3 A9. U+1F600 must come out as the four bytes F0 9F 98 80, so
    // its surrogate pair has to be joined before encoding.
    EXPECT_NE(text.find("value=\"\xC3\xA9\xF0\x9F\x98\x80\""), std::string::npos);
    EXPECT_TRUE(fixture.Loads(schema));
}

TEST(SchemaCreator, FailedWriteLeavesTheOldSchema) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "over an older schema" : "no schema yet");
        SchemaFixture fixture;
        GoldenModelBuild(*fixture.root);
        const std::filesystem::path path = fixture.models / "gen.xsd";
        if (older) std::ofstream(path, std::ios::binary) << "old bytes";
        // Taken before the limit is set and with the base schema already in the folder, so that
        // any difference later comes from the failed Generate.
        const auto before = oq::testing::FolderContent(fixture.models);
        // The limit has to be low enough for the golden model's schema to run into it; otherwise
        // nothing is thrown.
        oq::platform::fault::WriteLimit(1000);
        const auto caught = HostValueOf([&] { fixture.Generate(); });
        // Lifts the limit before the checks and the next pass, whose fixture must write its base
        // schema again.
        oq::testing::SeamsReset();
        EXPECT_TRUE(caught.thrown);
        EXPECT_NE(caught.code, 0u);
        // Compares the whole folder and not just gen.xsd, so a partial or temporary file left
        // behind fails the test as well.
        oq::testing::ExpectContent(oq::testing::FolderContent(fixture.models), before);
    }
}

}  // namespace
