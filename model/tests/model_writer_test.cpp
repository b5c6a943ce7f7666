/*
 * Checks the model writer by building host models through calls, writing them into a fresh header
 * and comparing the resulting elements as lines of text. Write runs the writer and then has Lines
 * walk the tree, with Line spelling out each element; Written keeps the document together with
 * those lines. Three tests compare the lines for includes, for entities and attributes, and for
 * edge cases, one of them also checking the type names. The last test saves the header, reads it
 * into a second root and compares dumps of the two models. Each test sets up its own stored host
 * and Files before it makes a root.
 */
#include "model/model_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLException.hpp>

#include "host/error_code_throw.h"
#include "host/value_array.h"
#include "model/include_tree_reader.h"
#include "model/model_reader.h"
#include "model/tests/model_build_util.h"
#include "testhost/base_model.h"

namespace {

using model_build::Files;
using model_build::N;
using model_build::TestFile;
using model_build::TestUri;
using model_build::Wide;
using model_test::Narrow;
using oq::rgo::String;

const std::string kBase = "<kor:include nsUri=\"" + N(DataCache::kBaseModelUri) + "\"/>";

std::string Include(const std::string& rest) {
    return "<kor:include nsUri=\"" + TestUri(rest) + "\"/>";
}

// One element as a line: its name, then its attributes sorted ("name=value"), then the text of
// a text-only child.
std::string Line(const xercesc::DOMElement* element) {
    // The map puts the attributes in order of name, so a line doesn't depend on the order the DOM
    // gives them in. An entity S that extends BaseObject always reads "kor:entity
    // derivation=extension name=S superTypes=BaseObject".
    std::map<std::string, std::string> attributes;
    const xercesc::DOMNamedNodeMap* map = element->getAttributes();
    for (XMLSize_t i = 0; i < map->getLength(); ++i)
        attributes[Narrow(map->item(i)->getNodeName())] = Narrow(map->item(i)->getNodeValue());
    // Narrow turns each unit from 0x80 up into '?', so names that differ only in such letters give
    // the same line. The expected texts therefore keep to ASCII.
    std::string line = Narrow(element->getNodeName());
    for (const auto& [name, value] : attributes) line += " " + name + "=" + value;
    return line;
}

// The written section: one line per element, children indented.
void Lines(const xercesc::DOMElement* element, const std::string& indent,
           std::vector<std::string>& out) {
    // Starts at the children, so the element passed in gets no line of its own and its direct
    // children stand without indent. Written::Entity relies on that to tell a definition from its
    // parts.
    for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        // The quotes make blanks at the ends of a text visible, so a default of "a b " can't be
        // mistaken for "a b".
        if (child->getNodeType() == xercesc::DOMNode::TEXT_NODE) {
            out.push_back(indent + "\"" + Narrow(child->getNodeValue()) + "\"");
            continue;
        }
        // The cast relies on the section holding nothing but elements and text; a writer that
        // added comments or other nodes would need a case of its own above.
        const auto* childElement = static_cast<const xercesc::DOMElement*>(child);
        out.push_back(indent + Line(childElement));
        Lines(childElement, indent + "  ", out);
    }
}

// A default Written already owns a new header, so Write can pass its model element to the writer
// at once. The lines are copies of the text and don't point into the document.
struct Written {
    model_build::DocumentPtr document = model_build::HeaderNew();
    std::vector<std::string> lines;
    // The lines of the entity `name` and its children.
    std::vector<std::string> Entity(const std::string& name) const {
        std::vector<std::string> out;
        bool in = false;
        const std::string key = " name=" + name;
        for (const std::string& line : lines) {
            // A line that begins with "kor:" has no indent and so opens a new definition, which
            // decides whether lines are taken. Indented lines keep the last decision, and so the
            // children follow their parent. Enumerations are found in the same way, as with Shade.
            if (line.rfind("kor:", 0) == 0) {
                // The name must end the line or be followed by a blank. A search for S thus takes
                // "name=S superTypes=BaseObject" but not "name=Shade", where the next character is
                // 'h'.
                const auto at = line.find(key);
                in = at != std::string::npos &&
                     (at + key.size() == line.size() || line[at + key.size()] == ' ');
            }
            if (in) out.push_back(line);
        }
        return out;
    }
};

// An exception from the writer passes through to the caller, which the tests for a missing include
// and for an entity without a supertype depend on.
Written Write(Files& files, testhost::Model& model) {
    Written written;
    model_build::ResolverPtr resolver = files.Resolver(model);
    QRV::ModelWrite(&files.log, resolver.get(), &files.errors,
                    model_build::ModelElement(written.document.get()), &model);
    Lines(model_build::ModelElement(written.document.get()), "", written.lines);
    return written;
}

using Strings = std::vector<std::string>;

TEST(ModelWriter, OnlyIncludesThatNoOtherIncludeReaches) {
    testhost::testing::StoredHost stored;
    Files files;
    files.Model(TestFile("Alpha/1_0"), Include("Beta/1_0"));
    files.Model(TestFile("Beta/1_0"), "");
    files.Model(TestFile("Gamma/1_0"), kBase);
    files.Model(TestFile("Cyc/A/1_0"), Include("Cyc/B/1_0") + "<kor:entity name=\"Stop\"/>");
    files.Model(TestFile("Cyc/B/1_0"), Include("Cyc/A/1_0"));
    // In the first case Beta is added before Alpha, yet only Alpha is expected, because Alpha's
    // file includes Beta. In "base reached" the base model is dropped for the same reason, as
    // Gamma's file includes it, while Beta's file is empty and so leaves the base model to be
    // written.
    const struct {
        const char* name;
        std::vector<std::string> includes;  // rests of test URIs, "base" for the base model
        Strings expected;
    } cases[] = {
        {"A includes B", {"Beta/1_0", "Alpha/1_0"}, {"kor:include nsUri=" + TestUri("Alpha/1_0")}},
        {"independent",
         {"Beta/1_0", "Gamma/1_0"},
         {"kor:include nsUri=" + TestUri("Beta/1_0"), "kor:include nsUri=" + TestUri("Gamma/1_0")}},
        {"base reached", {"base", "Gamma/1_0"}, {"kor:include nsUri=" + TestUri("Gamma/1_0")}},
        {"base alone",
         {"base", "Beta/1_0"},
         {"kor:include nsUri=" + TestUri("Beta/1_0"),
          "kor:include nsUri=" + N(DataCache::kBaseModelUri)}},
        // Reading A reaches B, whose include of A is not taken out: A is written.
        {"cycle", {"Cyc/A/1_0", "Cyc/B/1_0"}, {"kor:include nsUri=" + TestUri("Cyc/A/1_0")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = files.Root();
        // The base model is attached by a call of its own rather than added by URI, hence the
        // special word in the table.
        for (const std::string& include : c.includes) {
            if (include == "base") {
                (*root)->BaseModelAttach();
            } else {
                (*root)->IncludeAdd(u"", Wide(TestUri(include)).c_str());
            }
        }
        Strings includes;
        for (const std::string& line : Write(files, **root).lines)
            if (line.rfind("kor:include", 0) == 0) includes.push_back(line);
        // The base model's URI sorts after the test URIs ("DataModels/K" > "DataModels/T" is
        // false: compare without case).
        std::sort(includes.begin(), includes.end());
        // Both sides are sorted, so this loop checks which includes are written and leaves their
        // order to the check after it.
        Strings expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(includes, expected);
    }

    // Two includes come in the case-ignoring order of their URIs.
    auto root = files.Root();
    (*root)->IncludeAdd(u"", Wide(TestUri("Gamma/1_0")).c_str());
    (*root)->IncludeAdd(u"", Wide(TestUri("Beta/1_0")).c_str());
    const Written written = Write(files, **root);
    // Gamma was added first but Beta is expected first. The count also shows that a model with
    // nothing but includes writes no other element, and it guards the index below.
    ASSERT_EQ(written.lines.size(), 2u);
    EXPECT_EQ(written.lines[0], "kor:include nsUri=" + TestUri("Beta/1_0"));

    // A directly included file that is missing: the XML library's exception, no crash.
    auto missing = files.Root();
    (*missing)->IncludeAdd(u"", Wide(TestUri("Gone/1_0")).c_str());
    // No file was made for Gone/1_0, and adding the include lies outside the try block, so the
    // exception has to come from the write, where the included files are read.
    bool thrown = false;
    try {
        Write(files, **missing);
    } catch (const xercesc::XMLException&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    files.errors.ErrorFlagTake();
}

TEST(ModelWriter, EntitiesAndAttributes) {
    testhost::testing::StoredHost stored;
    Files files;
    auto root = files.Root();
    testhost::Model& model = **root;
    model.BaseModelAttach();
    // An item without a value gets one from the host: red, the first, is written with 0, while
    // blue keeps the 7 given here.
    testhost::Enumeration* shade = model.EnumerationCreate(u"Shade");
    shade->Item(u"red").Item(u"blue", 7);
    testhost::Entity* object = model.EntityGetByName(testhost::kBaseObject);
    // The last argument chooses the derivation: 0 is written as extension, as here, and 1 as
    // redeclaration, as for R below.
    testhost::Entity* s = model.EntityCreate(u"S", object, 0);
    s->AbstractSet();
    // The numbers are type, least and greatest count, so 3, 0, 1 becomes eInt32Kor with minOccurs
    // 0 and maxOccurs 1. For the greatest count both 0 and -1 are written as unbounded, as m0 and
    // mMinus show, while the 7 of m7 stays a number.
    auto* a = s->AttributeCreate(u"a", 3, 0, 1);
    s->AttributeCreate(u"m0", 6, 0, 0);
    s->AttributeCreate(u"mMinus", 6, 1, -1)->ExternalSet();
    s->AttributeCreate(u"m7", 6, 0, 7);
    // Created before shade and b but expected after them, since the writer puts the references of
    // an entity behind its attributes.
    s->RelationCreate(u"r", object, 0, -1, DataCache::kRelationComposition);
    s->EnumAttributeCreate(u"shade", shade, 0, 1);
    s->AttributeCreate(u"b", 8, 0, 1);
    // R is expected to restate what it inherits, down to the name attribute of BaseObject, which S
    // itself doesn't write. The two redeclared members stand in place of their originals and carry
    // only a base, a name and what changed: the value 5 for a, the target S for r2.
    testhost::Entity* r = model.EntityCreate(u"R", s, 1);
    const std::int32_t five = 5;
    r->AttributeRedeclareWithDefault(u"a", a, DataCache::ValueArrayVq(3, 1, (void*)&five, false));
    r->RelationRedeclare(u"r2", u"r", s);
    testhost::Entity* e = model.EntityCreate(u"E", s, 0);
    // The order of calls is turned round in the output: own is created first, but the redeclared a
    // is expected ahead of it.
    e->AttributeCreate(u"own", 4, 0, 1);
    e->AttributeRedeclareWithDefault(u"a", a, DataCache::ValueArrayVq(3, 1, (void*)&five, false));
    testhost::Entity* odd = model.EntityCreate(u"Odd", s, 0);
    // Only the spelling matters here: the property text "TRUE" in capitals gives no abstract
    // attribute, whereas AbstractSet on S gives abstract=true.
    odd->PropertySet(DataCache::kPropertyAbstract, u"TRUE");
    const Written written = Write(files, model);

    EXPECT_EQ(written.Entity("S"),
              (Strings{
                  "kor:entity abstract=true derivation=extension name=S superTypes=BaseObject",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=a type=eInt32Kor",
                  "  kor:attribute maxOccurs=unbounded minOccurs=0 name=m0 type=eFloat64Kor",
                  "  kor:attribute external=true maxOccurs=unbounded minOccurs=1 name=mMinus "
                  "type=eFloat64Kor",
                  "  kor:attribute maxOccurs=7 minOccurs=0 name=m7 type=eFloat64Kor",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=shade reference=Shade "
                  "type=eEnumKor",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=b type=eStringKor",
                  "  kor:reference maxOccurs=unbounded minOccurs=0 name=r refType=composition "
                  "reference=BaseObject",
              }));
    // A redeclaration restates every attribute but "instance_attributes".
    EXPECT_EQ(written.Entity("R"),
              (Strings{
                  "kor:entity derivation=redeclaration name=R superTypes=S",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=name type=eStringKor",
                  "  kor:attribute base=a name=a",
                  "    kor:value",
                  "      \"5\"",
                  "  kor:attribute maxOccurs=unbounded minOccurs=0 name=m0 type=eFloat64Kor",
                  "  kor:attribute external=true maxOccurs=unbounded minOccurs=1 name=mMinus "
                  "type=eFloat64Kor",
                  "  kor:attribute maxOccurs=7 minOccurs=0 name=m7 type=eFloat64Kor",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=shade reference=Shade "
                  "type=eEnumKor",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=b type=eStringKor",
                  "  kor:reference base=r name=r2 reference=S",
              }));
    // An extension writes what it adds and what it redeclares under the same name.
    EXPECT_EQ(written.Entity("E"),
              (Strings{
                  "kor:entity derivation=extension name=E superTypes=S",
                  "  kor:attribute base=a name=a",
                  "    kor:value",
                  "      \"5\"",
                  "  kor:attribute maxOccurs=1 minOccurs=0 name=own type=eInt64Kor",
              }));
    EXPECT_EQ(written.Entity("Odd"),
              (Strings{"kor:entity derivation=extension name=Odd superTypes=S"}));
    EXPECT_EQ(written.Entity("Shade"), (Strings{
                                           "kor:enumeration name=Shade",
                                           "  kor:item name=red value=0",
                                           "  kor:item name=blue value=7",
                                       }));
    // Nothing of the base model.
    EXPECT_TRUE(written.Entity("BaseObject").empty());
    EXPECT_TRUE(written.Entity(N(testhost::kBaseStatus)).empty());
}

TEST(ModelWriter, TypeNamesAndEdgeCases) {
    EXPECT_EQ(std::u16string(QRV::DataTypeNameGet(1)), u"eInt8Kor");
    // The numbers without a name are 0 and 15, just outside the range, and the gap at 9 and 10.
    // For these the function must return an empty string and not null, because a std::u16string is
    // built from the result.
    const std::pair<std::uint32_t, const char16_t*> names[] = {
        {1, u"eInt8Kor"},
        {2, u"eInt16Kor"},
        {3, u"eInt32Kor"},
        {4, u"eInt64Kor"},
        {5, u"eFloat32Kor"},
        {6, u"eFloat64Kor"},
        {7, u"eTimeKor"},
        {8, u"eStringKor"},
        {11, u"eUInt64Kor"},
        {12, u"eUInt32Kor"},
        {13, u"eUInt16Kor"},
        {14, u"eSInt8Kor"},
        {0, u""},
        {9, u""},
        {10, u""},
        {15, u""},
    };
    for (const auto& [type, name] : names)
        EXPECT_EQ(std::u16string(QRV::DataTypeNameGet(type)), name) << type;

    testhost::testing::StoredHost stored;
    Files files;
    auto root = files.Root();
    // Null element, null model: nothing and no error.
    {
        // First a null element with a real model, then a real element with a null model. An
        // exception from either call would fail the test, and the missing first child shows that
        // the second call added nothing.
        model_build::ResolverPtr resolver = files.Resolver(**root);
        QRV::ModelWrite(&files.log, resolver.get(), &files.errors, nullptr, root->Get());
        model_build::DocumentPtr document = model_build::HeaderNew();
        QRV::ModelWrite(&files.log, resolver.get(), &files.errors,
                        model_build::ModelElement(document.get()), nullptr);
        EXPECT_EQ(model_build::ModelElement(document.get())->getFirstChild(), nullptr);
    }
    // An entity of the host model itself without a supertype: bare 32.
    (*root)->EntityCreate(u"Loose", nullptr, 0);
    // The code is thrown as a plain cErrCodeVq, so an error value of another type would pass this
    // handler and fail the test. Starting from 0 makes a write that doesn't throw fail the
    // comparison with 32.
    std::uint32_t code = 0;
    try {
        Write(files, **root);
    } catch (DataCache::cErrCodeVq bare) {
        code = bare;
    }
    EXPECT_EQ(code, 32u);

    // Enumerations of an included model and built-in ones are not written.
    files.Model(TestFile("Inc/1_0"), "");
    // A new root is needed, since Loose is still in the first one and would make this write throw
    // as well.
    auto other = files.Root();
    (*other)->BaseModelAttach();
    (*other)
        ->IncludeAdd(u"", Wide(TestUri("Inc/1_0")).c_str())
        ->EnumerationCreate(u"InInc")
        ->Item(u"x");
    // The whole output is compared, unsorted, so InInc or an enumeration of the base model would
    // show up as an extra line.
    EXPECT_EQ(Write(files, **other).lines,
              (Strings{"kor:include nsUri=" + N(DataCache::kBaseModelUri),
                       "kor:include nsUri=" + TestUri("Inc/1_0")}));
}

// Host-made models written into a header, saved, read back and compared.
TEST(ModelWriter, HostMadeModelsReadBackTheSame) {
    testhost::testing::StoredHost stored;
    Files files;
    // InA and InB stand both in these files and in the calls below. The first model gets them from
    // the calls and the model read back gets them from the files, so the two places must agree or
    // the dumps differ.
    files.Model(TestFile("Cyc/A/1_0"), kBase + Include("Cyc/B/1_0") +
                                           "<kor:entity name=\"InA\" superTypes=\"BaseObject\"/>");
    files.Model(TestFile("Cyc/B/1_0"), kBase + Include("Cyc/A/1_0") +
                                           "<kor:entity name=\"InB\" superTypes=\"BaseObject\"/>");
    const auto strings = [](std::initializer_list<const char16_t*> values) {
        std::vector<String> texts;
        for (const char16_t* value : values) texts.emplace_back(value);
        DataCache::ValueArrayVq array;
        array.Set(8, texts.data(), static_cast<std::int32_t>(texts.size()));
        return array;
    };
    auto root = files.Root();
    testhost::Model& model = **root;
    model.IncludeDeclineSet(testhost::IncludeDecline::Never);
    model.BaseModelAttach();
    // Included A and B, each including the other.
    testhost::Model* a = model.IncludeAdd(u"", Wide(TestUri("Cyc/A/1_0")).c_str());
    testhost::Model* b = model.IncludeAdd(u"", Wide(TestUri("Cyc/B/1_0")).c_str());
    a->EntityCreate(u"InA", model.EntityGetByName(testhost::kBaseObject), 0);
    b->EntityCreate(u"InB", model.EntityGetByName(testhost::kBaseObject), 0);
    testhost::Entity* object = model.EntityGetByName(testhost::kBaseObject);
    testhost::Enumeration* colour = model.EnumerationCreate(u"Colour");
    colour->Item(u"red").Item(u"green");
    // An extension written before the redeclaration it extends.
    testhost::Entity* s = model.EntityCreate(u"S", object, 0);
    // The largest unsigned 64-bit number. Read as signed it would be -1, so the default survives
    // only if each step keeps it unsigned. The 4000000000 below does the same for 32 bits, where
    // the signed limit is 2147483647.
    const std::uint64_t big = 18446744073709551615ull;
    s->AttributeCreateWithDefault(u"u64", 11, 0, 1,
                                  DataCache::ValueArrayVq(11, 1, (void*)&big, false));
    const std::uint32_t u32 = 4000000000u;
    s->AttributeCreateWithDefault(u"u32", 12, 0, -1,
                                  DataCache::ValueArrayVq(12, 1, (void*)&u32, false));
    // Two values need a list, and the greatest count of 0 used here means unbounded.
    const std::uint16_t u16[] = {1, 65535};
    s->AttributeCreateWithDefault(u"u16", 13, 0, 0,
                                  DataCache::ValueArrayVq(13, 2, (void*)u16, false));
    const std::int8_t s8 = -128;
    s->AttributeCreateWithDefault(u"s8", 14, 0, 1,
                                  DataCache::ValueArrayVq(14, 1, (void*)&s8, false));
    // A string list with a default that holds blanks, then a later attribute.
    s->AttributeCreateWithDefault(u"text", 8, 0, -1, strings({u"a b "}));
    // The default of an enumeration attribute is given as the name of an item, in a string array,
    // and not as its number.
    s->EnumAttributeCreateWithDefault(u"colours", colour, 0, -1, strings({u"red"}));
    // A default of several strings: its first is written, the rest of the model is kept.
    s->AttributeCreateWithDefault(u"several", 8, 0, -1, strings({u"x", u"y"}));
    auto* aa = s->AttributeCreate(u"a", 3, 0, 1);
    // Stands behind the attribute with several default strings, so a writer that stopped at that
    // default would lose this one and the dumps would differ.
    s->AttributeCreate(u"later", 6, 0, 1);
    testhost::Entity* e = model.EntityCreate(u"E", s, 0);
    const std::int32_t five = 5;
    e->AttributeRedeclareWithDefault(u"a", aa, DataCache::ValueArrayVq(3, 1, (void*)&five, false));
    // E extends S before this redeclaration exists, and Y extends the redeclaration itself, so
    // reading back has to restore both relations to S.
    testhost::Entity* x = model.EntityCreate(u"X", s, 1);  // a redeclaration, made after...
    testhost::Entity* y = model.EntityCreate(u"Y", x, 0);  // ...and extended by Y
    y->AttributeCreate(u"ownY", 7, 0, 1);
    testhost::Entity* early = model.EntityCreate(u"Early", object, 0);
    testhost::Entity* late = model.EntityCreate(u"Late", early, 0);
    // Each end of the pair names the entity and the relation at the other end. Both relations must
    // exist by then, so toLate gets its inverse last, after back has been created.
    auto* toLate = early->RelationCreate(u"toLate", late, 0, -1, 2);
    late->RelationCreate(u"back", early, 0, 1, 1)->InverseSet(u"Early", u"toLate");
    toLate->InverseSet(u"Late", u"back");

    model_build::DocumentPtr header = files.WriteHeader(model, "host.qrv");
    std::vector<std::string> lines;
    Lines(model_build::ModelElement(header.get()), "", lines);
    // Compares whole lines, indent included. A default text sits under entity, attribute and
    // value, three levels of two blanks, hence the six blanks in the texts below.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("      \"a b \""));
    EXPECT_TRUE(has("      \"x\""));
    EXPECT_TRUE(has("kor:include nsUri=" + TestUri("Cyc/A/1_0")));
    // Cyc/B isn't lost: the file of Cyc/A includes it, so reading the header still brings in InB
    // for the comparison of the dumps.
    EXPECT_FALSE(has("kor:include nsUri=" + TestUri("Cyc/B/1_0")));

    auto again = files.Root();
    files.Read(**again, "host.qrv");
    std::vector<std::string> expected = testhost::testing::ModelDump(model);
    // The several strings come back as their first.
    for (std::string& line : expected) {
        // The 15 is the length of the text searched for, so the two must change together. The edit
        // is made on the expected side only, where the host model still has both x and y.
        const auto at = line.find("default=8:[x|y]");
        if (at != std::string::npos) line.replace(at, 15, "default=8:[x]");
    }
    const std::string diff =
        testhost::testing::ModelDumpDiff(expected, testhost::testing::ModelDump(**again));
    EXPECT_TRUE(diff.empty()) << diff;
}

}  // namespace
