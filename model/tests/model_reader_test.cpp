/*
 * Writes small XML headers and model files into a temporary folder, reads them into a test host
 * model and checks the entities, schema files, log lines and errors that come out. The string
 * helpers at the top build the XML, and the expectations are mostly made against ModelDump, a
 * line-by-line text form of the host model. Tests that read files create the StoredHost first,
 * then Files, then a root model, so these are destroyed in the opposite order. A read adds to the
 * root it is given and takes nothing back on an error, which is why nearly every read gets a fresh
 * root.
 */
#include "model/model_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <xercesc/util/XMLException.hpp>

#include "host/error_code_throw.h"
#include "host/interfaces/attribute.h"
#include "host/interfaces/entity.h"
#include "model/tests/model_build_util.h"
#include "platform/testing/fault_sweep.h"
#include "testhost/base_model.h"
#include "testhost/testing/base_schema.h"

namespace {

using model_build::Files;
using model_build::N;
using model_build::TestFile;
using model_build::TestUri;
using model_build::Wide;
using model_test::HostValueOf;
using model_test::Narrow;
using model_test::Std;
using oq::rgo::String;
using testhost::testing::ModelDump;

// Include element of the base model. It stands in front of bodies whose entities derive from
// BaseObject, since that name has to resolve before they can be made.
const std::string kBase = "<kor:include nsUri=\"" + N(DataCache::kBaseModelUri) + "\"/>";

// The argument is the same short form that TestFile takes, so Include("M/1_0") finds the model
// written to TestFile("M/1_0"). The two must agree, or the read ends in a "not found" error.
std::string Include(const std::string& rest) {
    return "<kor:include nsUri=\"" + TestUri(rest) + "\"/>";
}

// The pieces are joined without any escaping. The text in more goes straight after the superTypes
// attribute inside the start tag, so it has to begin with a space, as in "
// derivation=\"redeclaration\"". The body becomes the child elements.
std::string Entity(const std::string& name, const std::string& super, const std::string& body = "",
                   const std::string& more = "") {
    return "<kor:entity name=\"" + name + "\" superTypes=\"" + super + "\"" + more + ">" + body +
           "</kor:entity>";
}

// Keeps the lines that contain the part, in their old order and each ended by a newline. The
// result is empty when none match, so a search in it then fails and prints nothing but the line
// looked for.
std::string Lines(const std::vector<std::string>& lines, const std::string& part) {
    std::string out;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) out += line + "\n";
    return out;
}

// The resolver's count after the calls of a test: one more reference and back.
std::uint32_t RefsOf(QRV::UriResolver* resolver) {
    // AddRef returns the count with the new reference included: with one holder it gives 2, and 2
    // - 1 = 1 is returned. The Release in between leaves the resolver as it was.
    const std::uint32_t count = resolver->AddRef();
    resolver->Release();
    return count - 1;
}

TEST(ModelBuilder, UriEscapeKeepsUrlsAndEscapesPaths) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/m/a b%c.xml", u"/m/a%20b%25c.xml"},
        {u"C:\\m\\x y.xml", u"C:\\m\\x%20y.xml"},
        {u"http://h/a b%", u"http://h/a b%"},
        {u"", u""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(Std(QRV::UriEscape(String(text))), escaped) << Narrow(text);
}

// A header that holds a single include and nothing else takes its schema from the included model's
// folder. A definition of its own or a second include is enough to have the schema named after the
// header and placed beside it.
TEST(ModelBuilder, SchemaIsNamedAfterTheOneIncludeOrTheHeader) {
    testhost::testing::StoredHost stored;
    Files files;
    files.Model(TestFile("M/1_0"), kBase + Entity("InM", "BaseObject"));
    files.Write("models/DataModels/KOR/1_0/KOR_1_0.xsd", testhost::testing::BaseSchemaText());
    files.Header("only.qrv", Include("M/1_0"));
    files.Header("own.qrv", kBase + Entity("Own", "BaseObject"));
    // Two includes and no definitions: the base model counts as an include here too, so the schema
    // is expected at two.xsd and not beside the M model.
    files.Header("two.qrv", Include("M/1_0") + kBase);

    auto root = files.Root();
    String schema;
    files.Read(**root, "only.qrv", true, &schema);
    // Nested into the include's sub-model, nothing from the header itself.
    ASSERT_EQ((*root)->IncludedModelCount(), 2);
    // The entity is compared by the address of its defining model, which shows that it belongs to
    // this very sub-model and was not made again in the root.
    testhost::Model* sub = (*root)->IncludedModelGet(0);
    EXPECT_EQ(Std(sub->NamespaceUriGet()), Wide(TestUri("M/1_0")));
    EXPECT_EQ((*root)->EntityFind(u"InM")->DefiningModelGet(), sub);
    const std::u16string made = files.Path("models/DataModels/Test/M/1_0/Test_M_1_0.xsd");
    EXPECT_EQ(Std(schema), made);
    EXPECT_TRUE(std::filesystem::exists(made));

    for (const char* header : {"own.qrv", "two.qrv"}) {
        SCOPED_TRACE(header);
        auto other = files.Root();
        files.Read(**other, header, true, &schema);
        std::string name(header);
        // Swaps the four characters of the extension: "own.qrv" becomes "own.xsd".
        name.replace(name.size() - 4, 4, ".xsd");
        EXPECT_EQ(Std(schema), files.Path(name));
        EXPECT_TRUE(std::filesystem::exists(files.Path(name)));
    }

    // Validation off: no schema named or made.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(files.temp.Path()))
            names.push_back(entry.path().string());
        return names;
    };
    // The loop above made own.xsd. It is removed before the first listing, as a leftover file
    // would look the same as one made by the read below.
    std::filesystem::remove(files.Path("own.xsd"));
    const std::vector<std::string> before = listing();
    auto quiet = files.Root();
    // The string still holds the path of two.xsd from the loop, so finding it empty afterwards
    // shows that the read clears it when validation is off.
    files.Read(**quiet, "own.qrv", false, &schema);
    EXPECT_TRUE(schema.IsEmpty());
    EXPECT_EQ(listing(), before);
}

// Compares file times: a schema newer than its model file is kept, an older one is written again,
// and one whose model file is gone is kept whatever its age.
TEST(ModelBuilder, SchemaIsRemadeOnlyWhenOlderThanTheModelFile) {
    testhost::testing::StoredHost stored;
    Files files;
    files.Model(TestFile("M/1_0"), kBase + Entity("InM", "BaseObject"));
    files.Header("only.qrv", Include("M/1_0"));
    const std::filesystem::path model =
        files.temp.Path() /
        std::filesystem::path("models/DataModels/Test/M/1_0/Test_M_1_0.xml").make_preferred();
    const std::filesystem::path schema =
        files.temp.Path() /
        std::filesystem::path("models/DataModels/Test/M/1_0/Test_M_1_0.xsd").make_preferred();
    // The base time comes from the model file itself, not from a clock, so it is in the file
    // system's own time type and can be written back to both files.
    const auto now = std::filesystem::last_write_time(model);
    const auto hour = std::chrono::hours(1);
    const struct {
        const char* name;
        bool modelFile;
        int schemaAge;  // hours relative to the model file
        bool remade;
    } cases[] = {
        {"newer", true, 1, false},
        {"older", true, -1, true},
        {"model file missing", false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again in each case because the last case deletes it. Writing gives the file a
        // new time, so the fixed time has to be set after this and not before.
        files.Model(TestFile("M/1_0"), kBase + Entity("InM", "BaseObject"));
        std::filesystem::last_write_time(model, now);
        // The content "old" is a marker: anything else in the file after the read means that the
        // schema was remade.
        files.Write("models/DataModels/Test/M/1_0/Test_M_1_0.xsd", "old");
        // For schemaAge -1 the schema is dated one hour before the model file, for 1 one hour
        // after it. Whole hours keep the order clear even where file times are coarse.
        std::filesystem::last_write_time(schema, now + c.schemaAge * hour);
        auto root = files.Root();
        if (!c.modelFile) {
            // Only a reader that has not parsed can see a model file go missing.
            std::filesystem::remove(model);
            auto resolver = files.Resolver(**root);
            QRV::modelReader reader(resolver.get(), &files.log, &files.errors,
                                    String(Wide(TestUri("M/1_0")).c_str()), root->Get());
            // With no model file to compare against, the path of the existing schema is returned
            // and its content stays "old".
            EXPECT_EQ(Std(reader.SchemaFileCreate()), schema.u16string());
        } else {
            String path;
            files.Read(**root, "only.qrv", true, &path);
            EXPECT_EQ(Std(path), schema.u16string());
        }
        EXPECT_EQ(files.temp.Read("models/DataModels/Test/M/1_0/Test_M_1_0.xsd") != "old",
                  c.remade);
    }

    // A schema path that is a directory: logged, empty path, no throw.
    files.Model(TestFile("M/1_0"), kBase + Entity("InM", "BaseObject"));
    std::filesystem::remove(schema);
    // A directory under the schema's name cannot be opened as a file for writing. The plain file
    // has to go first, since a directory cannot be created over it. The model is then dated later
    // than the directory, because a schema that looked newer would be kept and no write tried.
    std::filesystem::create_directory(schema);
    // The model file an hour newer (a folder's own time cannot be set everywhere).
    std::filesystem::last_write_time(model, std::filesystem::last_write_time(schema) + hour);
    auto root = files.Root();
    // Starts non-empty so that the check below proves the read cleared it.
    String path(u"x");
    // The whole log is compared afterwards, so lines from the earlier reads must not be in it.
    files.logLines.clear();
    files.Read(**root, "only.qrv", true, &path);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(files.logLines,
              u"ERROR: Error: Unable to create schema file \"" + schema.u16string() + u"\"!\n");
}

TEST(ModelBuilder, BaseSchemaIsIncludedAndNeverReplaced) {
    testhost::testing::StoredHost stored;
    Files files;
    const std::string baseXsd = "models/DataModels/KOR/1_0/KOR_1_0.xsd";
    files.Write(baseXsd, testhost::testing::BaseSchemaText());
    files.Write("models/DataModels/KOR/1_0/KOR_1_0.xml", "<model/>");
    const auto xml = files.temp.Path() / "models/DataModels/KOR/1_0/KOR_1_0.xml";
    // Makes the base schema an hour older than its model file. For another model this age leads to
    // a remake, so the unchanged content below shows that the base schema is exempt from that
    // rule.
    std::filesystem::last_write_time(files.temp.Path() / baseXsd,
                                     std::filesystem::last_write_time(xml) - std::chrono::hours(1));

    // A header that includes only the base model: its shipped schema is named, not rewritten.
    files.Header("base.qrv", kBase);
    auto root = files.Root();
    String schema;
    files.Read(**root, "base.qrv", true, &schema);
    EXPECT_EQ(Std(schema), files.Path(baseXsd));
    EXPECT_EQ(files.temp.Read(baseXsd), testhost::testing::BaseSchemaText());

    // The base model attached before the read: the schema still includes the base schema.
    files.Header("own.qrv", kBase + Entity("Own", "BaseObject"));
    auto attached = files.Root();
    (*attached)->BaseModelAttach();
    files.Read(**attached, "own.qrv", true, &schema);
    ASSERT_FALSE(schema.IsEmpty());
    // The file name of the base schema in the generated text is taken as the sign of the include.
    // The whole schema is printed when it is missing.
    EXPECT_NE(files.temp.Read("own.xsd").find("KOR_1_0.xsd"), std::string::npos)
        << files.temp.Read("own.xsd");
}

// Entities may be declared before their supertypes. Creation is put off until the supertype
// exists, and the order in the host model shows when each one was made.
TEST(ModelBuilder, EntitiesWaitForTheirSupertypes) {
    testhost::testing::StoredHost stored;
    Files files;
    files.Model(TestFile("A/1_0"), kBase + Entity("A", "BaseObject") + Entity("S", "BaseObject"));
    const std::string redeclaration = " derivation=\"redeclaration\"";
    // C needs B and E needs R, both declared after them. In the first pass over the waiting
    // entities C and E find no supertype, while B finds A and R finds S in the included model; the
    // next pass then makes C and E. The name "kor:S" is resolved without its prefix, as the dump
    // gives super=S.
    files.Header("h.qrv", Include("A/1_0") + Entity("C", "B", "", redeclaration) +
                              Entity("E", "R") + Entity("B", "A", "", redeclaration) +
                              Entity("R", "kor:S", "", redeclaration) + Entity("F", "BaseObject"));
    auto root = files.Root();
    files.Read(**root, "h.qrv");
    // F at once; then the passes over C, E, B, R: B and R, then C and E (which waited for R).
    std::vector<std::string> order;
    for (std::int32_t i = 0; i < (*root)->EntityCount(); ++i)
        order.push_back(Narrow(Std((*root)->EntityGet(i)->NameGet())));
    // The entities before these five come from the base model and from A/1_0. The header makes
    // five of its own, so stepping back five from the end stays inside the vector.
    const std::vector<std::string> tail(order.end() - 5, order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"F", "B", "R", "C", "E"}));
    // Lines with " in - " describe entities defined by the header itself and not by an included
    // model.
    const std::string dump = Lines(ModelDump(**root), " in - ");
    EXPECT_NE(dump.find("entity B in - super=A redeclared=1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("entity C in - super=B redeclared=1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("entity E in - super=R redeclared=0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("entity R in - super=S redeclared=1"), std::string::npos) << dump;
}

// Checks how occurrence limits, a type name without a match and a pair of inverse references
// arrive in the host. An "unbounded" maximum becomes -1, but an "unbounded" minimum becomes 0.
TEST(ModelBuilder, AttributesOccurrencesAndInverses) {
    testhost::testing::StoredHost stored;
    Files files;
    // E refers to T before T is declared, and each end names the other as its inverse, so the
    // references can only be joined once both entities exist. The two refType values differ in the
    // case of the first letter, and the expected reltype differs with them: 2 for "Composition", 1
    // for "composition".
    files.Header(
        "h.qrv",
        kBase +
            Entity("E", "BaseObject",
                   "<kor:attribute name=\"absent\" type=\"eInt32Kor\"/>"
                   "<kor:attribute name=\"unbounded\" type=\"eInt32Kor\" maxOccurs=\"unbounded\""
                   " minOccurs=\"unbounded\"/>"
                   "<kor:attribute name=\"five\" type=\"eInt32Kor\" maxOccurs=\"5\""
                   " minOccurs=\"2\"/>"
                   "<kor:attribute name=\"nameless\" type=\"eNothing\"/>"
                   "<kor:reference name=\"r\" reference=\"T\" inverse=\"back\""
                   " refType=\"Composition\"/>") +
            Entity("T", "BaseObject",
                   "<kor:reference name=\"back\" reference=\"E\" inverse=\"r\""
                   " refType=\"composition\" maxOccurs=\"1\"/>"));
    auto root = files.Root();
    files.Read(**root, "h.qrv");
    testhost::testing::ModelDumpOptions raw;
    // By default the dump shows a maximum below one as -1. With this off, an absent maxOccurs
    // shows its stored 0 and can be told from "unbounded", which is stored as -1.
    raw.maxBelowOneAsUnbounded = false;
    const std::string dump =
        Lines(ModelDump(**root, raw), "entity E ") + Lines(ModelDump(**root, raw), "entity T ");
    // The space at the end of each text closes the last value, so that "max=5 " cannot match a
    // maximum of 50.
    for (const char* line : {
             "name=absent type=3 min=0 max=0 ",
             "name=unbounded type=3 min=0 max=-1 ",
             "name=five type=3 min=2 max=5 ",
             "name=nameless type=0 min=0 max=0 ",
             "name=r type=9 min=0 max=0 base=- enum=- target=T reltype=2 inverse=T.back ",
             "name=back type=9 min=0 max=1 base=- enum=- target=E reltype=1 inverse=E.r ",
         }) {
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    }
}

// The same enumeration and attribute are read twice: in an ordinary header, where the unknown
// default "violet" is an error that lists red and blue, and through the report model, where it is
// accepted.
TEST(ModelBuilder, EnumerationDefaultsMustNameAnItemOutsideTheReportModel) {
    testhost::testing::StoredHost stored;
    Files files;
    const std::string shade =
        "<kor:enumeration name=\"Shade\"><kor:item name=\"red\"/><kor:item name=\"blue\"/>"
        "</kor:enumeration>";
    const std::string car = Entity("Car", "BaseObject",
                                   "<kor:attribute name=\"shade\" type=\"eEnumKor\" "
                                   "reference=\"Shade\"><kor:value>violet</kor:value>"
                                   "</kor:attribute>");
    files.Header("h.qrv", kBase + shade + car);
    auto root = files.Root();
    const auto caught = HostValueOf([&] { files.Read(**root, "h.qrv"); });
    EXPECT_EQ(caught.code, 27u);
    EXPECT_EQ(caught.text,
              u"modelReader(669): ERROR(27): The enumeration attribute \"shade\" at "
              u"the entity \"Car\" has an invalid default value \"violet\". The "
              u"available values are: red, blue.\n");

    // In the report model the attribute is made with an empty default.
    files.Model("models/DataModels/Pelvor/Report/1_1/Pelvor_Report_1_1.xml", kBase + shade + car);
    // The URI repeats the folder part of the file's path, and the file name is made of the parts
    // after DataModels joined by underscores. The exception for the default depends on this being
    // the report model, not on the header that includes it.
    files.Header("report.qrv", "<kor:include nsUri=\"" + N(DataCache::kNamespaceBase) +
                                   "DataModels/Pelvor/Report/1_1\"/>");
    auto report = files.Root();
    files.Read(**report, "report.qrv");
    DataCache::IAttributeVq* attribute = (*report)->EntityFind(u"Car")->AttributeFind(u"shade");
    ASSERT_NE(attribute, nullptr);
    // A default is present but holds no values, which is not the same as an attribute without a
    // default. Both checks are needed to tell the two apart.
    EXPECT_TRUE(attribute->DefaultHas());
    EXPECT_EQ(attribute->DefaultGet().CountGet(), 0);
}

// Bad model input: the host error with its text, or the host's own bare code.
TEST(ModelBuilder, BadInputGivesTheHostError) {
    // Each body is put behind the base include. A redeclaration whose supertype never appears ends
    // in code 42 with a list of the entities left over, while a plain entity in the same position
    // gives code 31 and names its supertype. An empty text selects the branch for errors thrown as
    // a bare code.
    const struct {
        const char* name;
        std::string body;
        std::uint32_t code;
        std::u16string text;  // empty: a bare code
    } cases[] = {
        {"redeclared ghost", Entity("x:Ghost", "Nowhere", "", " derivation=\"redeclaration\""), 42,
         u"One or all of the following derived entities could not be created! (Entities: "
         u"x:Ghost ) Probably their supertyp does not exist!"},
        {"unknown supertype", Entity("E", "Nope"), 31, u"Supertype \"Nope\" of entity \"E\""},
        {"no supertype", "<kor:entity name=\"E\"/>", 31, u"Supertype \"\" of entity \"E\""},
        {"entity twice", Entity("E", "BaseObject") + Entity("E", "BaseObject"), 50,
         u"Unable to create entity \"E\"!. Does it already exist?"},
        {"attribute twice",
         Entity("E", "BaseObject",
                "<kor:attribute name=\"a\" type=\"eInt32Kor\"/>"
                "<kor:attribute name=\"a\" type=\"eInt32Kor\"/>"),
         51, u""},
        {"enumeration twice", "<kor:enumeration name=\"C\"/><kor:enumeration name=\"C\"/>", 50,
         u""},
        {"item twice",
         "<kor:enumeration name=\"C\"><kor:item name=\"i\"/><kor:item name=\"i\"/>"
         "</kor:enumeration>",
         51, u""},
        {"missing base attribute",
         Entity("S", "BaseObject") + Entity("E", "S", "<kor:attribute name=\"a2\" base=\"zz\"/>"),
         35,
         u"Unable to add attribute \"a2\" to entity \"E\" because base attribute \"zz\" does not "
         u"exist on supertype \"S\"!\n"},
        {"missing target", Entity("E", "BaseObject", "<kor:reference name=\"r\" reference=\"T\"/>"),
         31, u"modelReader(708): ERROR(31): E.r refers to an entity (T) that does not exist."},
        {"missing inverse",
         Entity("E", "BaseObject", "<kor:reference name=\"r\" reference=\"T\" inverse=\"back\"/>") +
             Entity("T", "BaseObject"),
         42,
         u"modelReader(415): ERROR(42): The attribute \"r\" at \"E\" uses inverse attribute "
         u"\"back\" to the entity \"T\" that does not exist."},
        {"unknown type with a value",
         Entity("E", "BaseObject",
                "<kor:attribute name=\"a\" type=\"eNothingKor\"><kor:value>1</kor:value>"
                "</kor:attribute>"),
         23, u""},
        {"malformed model section", Entity("E", "BaseObject") + "<kor:entity name=\"F\">", 42,
         u"Invalid XML file or error in the model section!"},
    };
    // Host, files and root are made anew for each case. Definitions made before an error stay in
    // the model, and a shared root would turn a later case into a duplicate error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testhost::testing::StoredHost stored;
        Files files;
        files.Header("h.qrv", kBase + c.body);
        auto root = files.Root();
        // HostValueOf catches the host error that carries text, while a bare code passes through
        // it to the catch below. In that case the assignment does not take place and caught keeps
        // its initial state, which is what the thrown check relies on.
        std::uint32_t bare = 0;
        model_test::Caught caught;
        try {
            caught = HostValueOf([&] { files.Read(**root, "h.qrv"); });
        } catch (DataCache::cErrCodeVq code) {
            bare = code;
        }
        if (c.text.empty()) {
            EXPECT_FALSE(caught.thrown) << Narrow(caught.text);
            EXPECT_EQ(bare, c.code);
        } else {
            EXPECT_EQ(caught.code, c.code);
            EXPECT_EQ(caught.text, c.text);
        }
    }

    // The host's refusals: an enumeration's code passes unchanged, an entity's gets its text.
    const struct {
        const char* body;
        std::u16string text;
    } refusals[] = {
        {"<kor:enumeration name=\"C\"/>", u""},
        {"<kor:entity name=\"E\" superTypes=\"BaseObject\"/>",
         u"Unable to create entity \"E\"!. Does it already exist?"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.body);
        testhost::testing::StoredHost stored;
        Files files;
        files.Header("h.qrv", kBase + c.body);
        auto root = files.Root();
        (*root)->CreateFailNext(1, 24);
        std::uint32_t bare = 0;
        model_test::Caught caught;
        try {
            caught = HostValueOf([&] { files.Read(**root, "h.qrv"); });
        } catch (DataCache::cErrCodeVq code) {
            bare = code;
        }
        // The host refuses the creation with code 24. For the entity the reader adds its fixed
        // text but keeps the host's code, so the same sentence comes with 50 for a real duplicate
        // and with 24 here.
        if (c.text.empty()) {
            EXPECT_EQ(bare, 24u);
        } else {
            EXPECT_EQ(caught.code, 24u);
            EXPECT_EQ(caught.text, c.text);
        }
    }
}

// No rollback: what was made before the error stays in the host model.
TEST(ModelBuilder, WhatWasMadeBeforeAnErrorStays) {
    testhost::testing::StoredHost stored;
    Files files;
    // A missing relation target: entities and the attributes before the relation exist.
    files.Header(
        "target.qrv",
        kBase + "<kor:enumeration name=\"C\"><kor:item name=\"i\"/></kor:enumeration>" +
            Entity("A", "BaseObject", "<kor:attribute name=\"x\" type=\"eInt32Kor\"/>") +
            Entity("E", "BaseObject",
                   "<kor:attribute name=\"y\" type=\"eInt32Kor\"/>"
                   "<kor:reference name=\"r\" reference=\"T\"/>"
                   "<kor:attribute name=\"z\" type=\"eInt32Kor\"/>") +
            Entity("Late", "BaseObject", "<kor:attribute name=\"w\" type=\"eInt32Kor\"/>"));
    // An unknown supertype: reported at the end of the model, after every other entity and the
    // redeclarations that could be made; no attribute of the model exists.
    files.Header("super.qrv",
                 kBase +
                     Entity("A", "BaseObject", "<kor:attribute name=\"x\" type=\"eInt32Kor\"/>") +
                     Entity("E", "Nope") + Entity("R", "A", "", " derivation=\"redeclaration\"") +
                     Entity("B", "BaseObject"));
    // In target.qrv all entities are made before any attribute, so Late exists although the read
    // stops at E.r; x and y were made by then, z and w were not. In super.qrv the error comes
    // before the attributes, so A has no x, yet B and the redeclared R are there although both
    // follow the failing E.
    const struct {
        const char* header;
        std::uint32_t code;
        std::vector<std::string> own;  // the dump lines of entities of the header
    } cases[] = {
        {"target.qrv",
         31,
         {"entity A data 00001 name=x type=3 min=0 max=-1 base=- enum=- external=0",
          "entity A in - super=BaseObject redeclared=0 abstract=",
          "entity E data 00001 name=y type=3 min=0 max=-1 base=- enum=- external=0",
          "entity E in - super=BaseObject redeclared=0 abstract=",
          "entity Late in - super=BaseObject redeclared=0 abstract="}},
        {"super.qrv",
         31,
         {"entity A in - super=BaseObject redeclared=0 abstract=",
          "entity B in - super=BaseObject redeclared=0 abstract=",
          "entity R in - super=A redeclared=1 abstract="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto root = files.Root();
        auto resolver = files.Resolver(**root);
        // Taken before the read and compared after the error: a reader that leaves by an exception
        // must still give back the references it took on the resolver.
        const std::uint32_t refs = RefsOf(resolver.get());
        String path;
        const auto caught = HostValueOf([&] {
            QRV::ModelRead(&files.log, resolver.get(), &files.errors,
                           String(files.Path(c.header).c_str()), root->Get(), false, path);
        });
        EXPECT_EQ(caught.code, c.code);
        EXPECT_EQ(RefsOf(resolver.get()), refs);
        const std::vector<std::string> dump = ModelDump(**root);
        std::set<std::string> names;  // the header's own entities
        // The prefix "entity " is 7 characters long, so the name runs from position 7 to the next
        // space. In "entity Late in - " that space is at 11, and 11 - 7 gives the four letters of
        // Late. A pass of its own is needed because attribute lines lack the " in - " mark and are
        // matched by name afterwards.
        for (const std::string& line : dump)
            if (line.find(" in - ") != std::string::npos)
                names.insert(line.substr(7, line.find(' ', 7) - 7));
        std::vector<std::string> own;
        for (const std::string& line : dump) {
            // Their lines and own attributes (index 1 on: 0 is the inherited "name").
            if (names.count(line.substr(7, line.find(' ', 7) - 7)) != 0 &&
                line.find(" data 00000 ") == std::string::npos &&
                line.find(" relation ") == std::string::npos)
                own.push_back(line);
        }
        EXPECT_EQ(own, c.own);
    }
}

TEST(ModelBuilder, IncludesAndMissingFiles) {
    testhost::testing::StoredHost stored;
    Files files;
    // A cycle: each model is read once, even by a host that accepts every include.
    files.Model(TestFile("A/1_0"), kBase + Include("B/1_0") + Entity("InA", "BaseObject"));
    // Closes the circle: A includes B and B includes A. With a host that declines nothing, the
    // reader itself has to notice a model it has already seen; a second read would try to create
    // InA twice and fail.
    files.Model(TestFile("B/1_0"), kBase + Include("A/1_0") + Entity("InB", "BaseObject"));
    files.Header("cycle.qrv", Include("A/1_0"));
    auto root = files.Root();
    (*root)->IncludeDeclineSet(testhost::IncludeDecline::Never);
    files.Read(**root, "cycle.qrv");
    std::vector<std::string> models;
    // A search backwards from position 0 can match only at the start of the line, so this picks
    // the lines that begin with "model ".
    for (const std::string& line : ModelDump(**root))
        if (line.rfind("model ", 0) == 0) models.push_back(line);
    EXPECT_EQ(models, (std::vector<std::string>{
                          "model " + N(DataCache::kBaseModelUri),
                          "model " + TestUri("A/1_0"),
                          "model " + TestUri("B/1_0"),
                          "model urn:testhost:root",
                      }));
    EXPECT_NE((*root)->EntityFind(u"InB"), nullptr);

    // A malformed and a missing included model.
    files.Write(TestFile("Bad/1_0"), "<kor:model><kor:entity name=\"X\"></kor:model>");
    files.Header("bad.qrv", Include("Bad/1_0"));
    files.Header("missing.qrv", Include("Gone/1_0"));
    // An error inside an included model is reported like one in the header's own model section. A
    // missing include has its own code and names the URI that was looked for.
    const struct {
        const char* header;
        std::uint32_t code;
        std::u16string text;
    } cases[] = {
        {"bad.qrv", 42, u"Invalid XML file or error in the model section!"},
        {"missing.qrv", 80, u"Data model \"" + Wide(TestUri("Gone/1_0")) + u"\" not found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto other = files.Root();
        const auto caught = HostValueOf([&] { files.Read(**other, c.header); });
        EXPECT_EQ(caught.code, c.code);
        EXPECT_EQ(caught.text, c.text);
        // The error handler in files.errors is shared by all reads of this test, so its flag is
        // taken here and does not carry over into the next one.
        files.errors.ErrorFlagTake();
    }

    // A missing top-level file: the XML library's exception, after one full parse that logs.
    auto none = files.Root();
    files.logLines.clear();
    std::uint32_t code = 0;
    try {
        // Unlike a missing include, which becomes a host error, a missing header leaves the reader
        // as the XML library's own exception.
        files.Read(**none, "nothing.qrv");
    } catch (const xercesc::XMLException& exception) {
        code = exception.getCode();
    }
    EXPECT_EQ(code, 66u);
    std::size_t fatal = 0;
    // Counts the matches by searching on from one character after the last find. A second parse of
    // the missing file would log a second one.
    for (std::size_t at = files.logLines.find(u"fatal error"); at != std::u16string::npos;
         at = files.logLines.find(u"fatal error", at + 1))
        ++fatal;
    EXPECT_EQ(fatal, 1u) << Narrow(files.logLines);
    files.errors.ErrorFlagTake();

    // The data section after the model is never read.
    files.Header("tail.qrv", kBase + Entity("T", "BaseObject"), "<kor:data><broken");
    auto tail = files.Root();
    // The third argument to Header follows the model section and holds an unclosed element. A
    // parser that got that far would report it, so a read that ends normally with T in place shows
    // that it stopped before.
    files.Read(**tail, "tail.qrv");
    EXPECT_NE((*tail)->EntityFind(u"T"), nullptr);
}

// The fifth argument of ModelReadWithInclude chooses between copying the definitions into the
// header (false) and adding an include element (true). The eighth asks for a schema, whose path is
// returned in the last.
TEST(ModelBuilder, ReadWithIncludeIncludesOrCopies) {
    testhost::testing::StoredHost stored;
    Files files;
    // The model x includes N and derives InX from N's InN, so a copy of x alone would not be
    // complete.
    files.Model(TestFile("N/1_0"), kBase +
                                       "<kor:enumeration name=\"CN\"><kor:item name=\"a\"/>"
                                       "</kor:enumeration>" +
                                       Entity("InN", "BaseObject"));
    files.Model("a b/x.xml", kBase + Include("N/1_0") + Entity("InX", "InN"));

    // Copy: an include of the base model, then every definition of x and N.
    {
        auto root = files.Root();
        auto resolver = files.Resolver(**root);
        model_build::DocumentPtr header = model_build::HeaderNew();
        String schema;
        QRV::ModelReadWithInclude(
            &files.log, resolver.get(), &files.errors, String(files.Path("a b/x.xml").c_str()),
            false, model_build::ModelElement(header.get()), root->Get(), false, schema);
        std::vector<std::string> children;
        for (const xercesc::DOMNode* child =
                 model_build::ModelElement(header.get())->getFirstChild();
             child != nullptr; child = child->getNextSibling()) {
            const auto* element = static_cast<const xercesc::DOMElement*>(child);
            // getAttribute gives an empty string for an attribute the element lacks, so one
            // expression serves both kinds: an include shows its nsUri, a definition its name. The
            // cast above it needs every child of the model element to be an element.
            children.push_back(Narrow(child->getNodeName()) + " " +
                               Narrow(element->getAttribute(u"nsUri")) +
                               Narrow(element->getAttribute(u"name")));
        }
        // The definitions of N come before those of x, so InN stands ahead of InX, which derives
        // from it.
        EXPECT_EQ(children, (std::vector<std::string>{
                                "kor:include " + N(DataCache::kBaseModelUri),
                                "kor:enumeration CN",
                                "kor:entity InN",
                                "kor:entity InX",
                            }));
        EXPECT_TRUE(schema.IsEmpty());
    }

    // Include: the path as a URI; the saved header reopens with the model.
    {
        auto root = files.Root();
        auto resolver = files.Resolver(**root);
        model_build::DocumentPtr header = model_build::HeaderNew();
        String schema;
        QRV::ModelReadWithInclude(
            &files.log, resolver.get(), &files.errors, String(files.Path("a b/x.xml").c_str()),
            true, model_build::ModelElement(header.get()), root->Get(), true, schema);
        const auto* include = static_cast<const xercesc::DOMElement*>(
            model_build::ModelElement(header.get())->getFirstChild());
        // Builds the URI form by hand: backslashes become slashes and the space is escaped, so
        // that the path ends in "a%20b/x.xml".
        std::u16string expected = files.Path("a b/x.xml");
        for (char16_t& c : expected)
            if (c == u'\\') c = u'/';
        expected.replace(expected.find(u' '), 1, u"%20");
        EXPECT_EQ(std::u16string(include->getAttribute(u"nsUri")), expected);
        // A defining model that is not null means InX lives in an included sub-model. In the
        // declining case further down the same call gives null, because the root itself holds the
        // entity.
        EXPECT_NE((*root)->EntityFind(u"InX")->DefiningModelGet(), nullptr);
        // The schema is made from the host model, named after the model file.
        EXPECT_EQ(Std(schema), files.Path("a b/x.xsd"));
        // Reading the saved header into a new root proves that the escaped URI leads back to the
        // file in the folder with a space in its name.
        files.Save(header.get(), "new.qrv");
        auto reopened = files.Root();
        files.Read(**reopened, "new.qrv");
        EXPECT_NE((*reopened)->EntityFind(u"InX"), nullptr);
    }

    // A host that declines: the definitions land in the host model itself (and includes are
    // not read).
    {
        files.Model("y.xml", kBase + Entity("InY", "BaseObject"));
        auto root = files.Root();
        (*root)->IncludeDeclineSet(testhost::IncludeDecline::Always);
        auto resolver = files.Resolver(**root);
        model_build::DocumentPtr header = model_build::HeaderNew();
        String schema;
        QRV::ModelReadWithInclude(
            &files.log, resolver.get(), &files.errors, String(files.Path("y.xml").c_str()), true,
            model_build::ModelElement(header.get()), root->Get(), true, schema);
        EXPECT_EQ((*root)->EntityFind(u"InY")->DefiningModelGet(), nullptr);
        EXPECT_EQ((*root)->IncludedModelCount(), 1);  // the base model only
        EXPECT_EQ(Std(schema), files.Path("y.xsd"));
        // The include was declined, so the entity is in the root. Its name in the schema shows
        // that this content is written out as well.
        EXPECT_NE(files.temp.Read("y.xsd").find("InY"), std::string::npos);
    }
}

// Every allocation, file-open and host-allocation failure ends in an exception or is absorbed
// with the whole model built.
TEST(ModelBuilder, FaultsEndInAnErrorOrAreAbsorbed) {
    testhost::testing::StoredHost stored;
    Files files;
    files.Model(TestFile("M/1_0"),
                kBase +
                    "<kor:enumeration name=\"C\"><kor:item name=\"red\"/>"
                    "<kor:item name=\"blue\" value=\"4\"/></kor:enumeration>" +
                    Entity("InM", "BaseObject",
                           "<kor:attribute name=\"s\" type=\"eStringKor\" maxOccurs=\"1\">"
                           "<kor:value>a b</kor:value></kor:attribute>"));
    // Together with the model above, this header brings in an included model, an enumeration,
    // defaults of several types, an inverse pair and a redeclared attribute, so that the failures
    // strike in as many parts of the read as possible.
    files.Header("h.qrv",
                 Include("M/1_0") +
                     Entity("E", "InM",
                            "<kor:attribute name=\"n\" type=\"eFloat64Kor\">"
                            "<kor:value>1.5 2.5</kor:value></kor:attribute>"
                            "<kor:attribute name=\"c\" type=\"eEnumKor\" reference=\"C\">"
                            "<kor:value>blue</kor:value></kor:attribute>"
                            "<kor:reference name=\"r\" reference=\"T\" inverse=\"back\"/>") +
                     Entity("T", "BaseObject", "<kor:reference name=\"back\" reference=\"E\"/>") +
                     Entity("R", "E",
                            "<kor:attribute name=\"s\" base=\"s\"><kor:value>x"
                            "</kor:value></kor:attribute>",
                            " derivation=\"redeclaration\""));
    // Dump of a read without faults. A run that reports success under a fault has to match it line
    // for line.
    std::vector<std::string> whole;
    {
        auto root = files.Root();
        files.Read(**root, "h.qrv");
        whole = ModelDump(**root);
    }
    // Shared by the lambdas below: setup fills these, run uses them, and failed or succeeded
    // checks and frees them. One of these two has to follow each run.
    std::unique_ptr<testhost::RootModel> root;
    model_build::ResolverPtr resolver;
    std::uint32_t refs = 0;
    const auto setup = [&] {
        // The old resolver was made for the old root, so it is let go before that root is
        // replaced. A fresh root is needed each time because a failed read leaves part of the
        // model behind.
        resolver.reset();
        root = files.Root();
        resolver = files.Resolver(**root);
        refs = RefsOf(resolver.get());
    };
    // Returns true only if ModelRead came back normally. The four exception types listed are the
    // accepted ways to fail; another type would leave the lambda and fail the test.
    const auto run = [&] {
        bool ok = false;
        try {
            String path;
            QRV::ModelRead(&files.log, resolver.get(), &files.errors,
                           String(files.Path("h.qrv").c_str()), root->Get(), false, path);
            ok = true;
        } catch (const DataCache::ToIntMsgVq&) {
        } catch (DataCache::cErrCodeVq) {
        } catch (const xercesc::XMLException&) {
        } catch (const std::bad_alloc&) {
        }
        files.errors.ErrorFlagTake();
        return ok;
    };
    const auto failed = [&] {
        // Checked while the resolver is still held, as the reset after it gives up this test's own
        // reference.
        EXPECT_EQ(RefsOf(resolver.get()), refs);
        resolver.reset();
        root.reset();
    };
    const auto succeeded = [&] {
        // An absorbed fault must leave no trace: the resolver's count is back to its start and the
        // model is complete. A read that returned normally with something missing is caught by the
        // comparison.
        EXPECT_EQ(RefsOf(resolver.get()), refs);
        const std::string diff = testhost::testing::ModelDumpDiff(whole, ModelDump(**root));
        EXPECT_TRUE(diff.empty()) << diff;
        resolver.reset();
        root.reset();
    };
    // Makes memory allocations and file opens fail in turn, with a new setup for each run, and
    // hands the outcome to failed or succeeded.
    oq::testing::Sweep({oq::testing::Seam::Alloc, oq::testing::Seam::Open}, 0, setup, run, failed,
                       succeeded);

    // The host's own allocations (the defaults' copies).
    setup();
    // Taken after setup, and the difference is formed before succeeded dumps the model, so that
    // only allocations made during the read are counted.
    const std::uint64_t before = stored.host.StatsGet().allocCalls;
    ASSERT_TRUE(run());
    const std::uint64_t calls = stored.host.StatsGet().allocCalls - before;
    succeeded();
    // With no allocations the loop below would not run once and the test would pass without trying
    // anything.
    ASSERT_GT(calls, 0u);
    // One run for each allocation counted above: with 3 calls, n goes through 1, 2 and 3, each
    // time on a fresh root.
    for (std::uint32_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE("host allocation " + std::to_string(n));
        setup();
        // Armed after setup, so the count towards n starts with the read and not with the making
        // of the root.
        stored.host.FailNth(n);
        const bool ok = run();
        // Switched off before the checks, so that a fault that was not reached cannot strike while
        // the model is dumped or freed.
        stored.host.FaultsReset();
        ok ? succeeded() : failed();
    }
}

}  // namespace
