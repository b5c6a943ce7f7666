// Round trip: a model file built into a host model, written into a new header, saved
// pretty-printed and read back gives the same host model, and writing that again gives the same
// model section.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/model_reader.h"
#include "model/testing/model_generator.h"
#include "model/tests/model_build_util.h"

namespace {

using model_build::Files;
using model_build::ModelElement;
using model_build::N;
using model_build::TestFile;
using model_build::TestUri;
using model_build::Text;
using model_test::Std;
using oq::rgo::String;

// A hand-written model that extends BaseObject doesn't declare it, so it needs this include.
const std::string kBase = "<kor:include nsUri=\"" + N(DataCache::kBaseModelUri) + "\"/>";

// One test parameter. It holds a function rather than finished files, so the files are made inside
// the test that uses them, in that test's own Files.
struct Source {
    std::string name;
    // Writes the files and returns the one to read first.
    std::function<std::string(Files&)> make;
    bool copy = false;  // through ModelReadWithInclude without the include flag
};

std::string Generated(Files& files, std::uint32_t seed, std::uint32_t entities,
                      std::uint32_t attributes, std::uint32_t enumerations) {
    model_testing::GeneratorOptions options;
    options.seed = seed;
    options.entities = entities;
    options.attributes = attributes;
    options.enumerations = enumerations;
    files.Write("generated.xml", model_testing::ModelTextGenerate(options));
    return "generated.xml";
}

// Nested includes with the base model, redeclaration chains across models, inverses in both
// directions, enumerations with and without values, a default of every type single and
// multi-valued, external and abstract.
std::string HandWritten(Files& files) {
    // Part's owner names Holder, which is declared after it, and the two references name each
    // other as inverse, so both entities must be known before the pair can be joined. The default
    // of shade is an item name, blue with value 7, while the attribute of type Plain in top.xml
    // has the number -3 as its default.
    files.Model(TestFile("Inner/1_0"),
                kBase +
                    "<kor:enumeration name=\"Shade\"><kor:item name=\"red\"/>"
                    "<kor:item name=\"blue\" value=\"7\"/><kor:item name=\"green\"/>"
                    "</kor:enumeration>"
                    "<kor:entity name=\"Part\" superTypes=\"BaseObject\" abstract=\"true\">"
                    "<kor:attribute name=\"weight\" type=\"eFloat64Kor\" maxOccurs=\"1\">"
                    "<kor:value>2.5</kor:value></kor:attribute>"
                    "<kor:attribute name=\"shade\" type=\"eEnumKor\" reference=\"Shade\""
                    " maxOccurs=\"1\"><kor:value>blue</kor:value></kor:attribute>"
                    "<kor:reference name=\"owner\" reference=\"Holder\" inverse=\"parts\"/>"
                    "</kor:entity>"
                    "<kor:entity name=\"Holder\" superTypes=\"BaseObject\">"
                    "<kor:reference name=\"parts\" reference=\"Part\" inverse=\"owner\""
                    " refType=\"composition\" maxOccurs=\"unbounded\"/></kor:entity>");
    // Middle link of a chain across three files: weight defaults to 2.5 in Part, Wheel redeclares
    // Part here with 4, and Rim in top.xml redeclares Wheel with 9 under the new name w2. Each
    // redeclaration has to find its base through an include.
    files.Model(TestFile("Outer/1_0"),
                "<kor:include nsUri=\"" + TestUri("Inner/1_0") + "\"/>" + kBase +
                    "<kor:enumeration name=\"Plain\"><kor:item name=\"x\" value=\"-3\"/>"
                    "<kor:item name=\"y\"/></kor:enumeration>"
                    "<kor:entity name=\"Wheel\" superTypes=\"Part\" derivation=\"redeclaration\">"
                    "<kor:attribute name=\"weight\" base=\"weight\"><kor:value>4</kor:value>"
                    "</kor:attribute></kor:entity>"
                    "<kor:entity name=\"Quantity2\" superTypes=\"Quantity\""
                    " derivation=\"redeclaration\"/>");
    // Many defaults sit at the end of a range: 255 for eInt8Kor, -128 for eSInt8Kor, both signed
    // limits for eInt64Kor, so a step through a narrower or wrongly signed type changes a value.
    // The carriage return in sn is a character reference because an XML parser turns a bare one
    // into a line feed. Spoke stands before Rim, the entity it extends, so the reader can't rely
    // on the order of declaration.
    files.Model("top.xml",
                "<kor:include nsUri=\"" + TestUri("Outer/1_0") + "\"/>" +
                    "<kor:entity name=\"Spoke\" superTypes=\"Rim\">"
                    "<kor:attribute name=\"len\" type=\"eFloat32Kor\"/></kor:entity>"
                    "<kor:entity name=\"Rim\" superTypes=\"Wheel\" derivation=\"redeclaration\">"
                    "<kor:attribute name=\"w2\" base=\"weight\"><kor:value>9</kor:value>"
                    "</kor:attribute>"
                    "<kor:attribute name=\"i8\" type=\"eInt8Kor\"><kor:value>0 255</kor:value>"
                    "</kor:attribute>"
                    "<kor:attribute name=\"i16\" type=\"eInt16Kor\" maxOccurs=\"1\">"
                    "<kor:value>-32768</kor:value></kor:attribute>"
                    "<kor:attribute name=\"i32\" type=\"eInt32Kor\" maxOccurs=\"3\">"
                    "<kor:value>-1 2 2147483647</kor:value></kor:attribute>"
                    "<kor:attribute name=\"i64\" type=\"eInt64Kor\" maxOccurs=\"unbounded\">"
                    "<kor:value>-9223372036854775808 9223372036854775807</kor:value>"
                    "</kor:attribute>"
                    "<kor:attribute name=\"f32\" type=\"eFloat32Kor\" maxOccurs=\"1\">"
                    "<kor:value>0.1</kor:value></kor:attribute>"
                    "<kor:attribute name=\"f64\" type=\"eFloat64Kor\">"
                    "<kor:value>1e-300 -0.333333333333333</kor:value></kor:attribute>"
                    "<kor:attribute name=\"t\" type=\"eTimeKor\" maxOccurs=\"1\">"
                    "<kor:value>2020-02-29T23:59:59.5</kor:value></kor:attribute>"
                    "<kor:attribute name=\"s1\" type=\"eStringKor\" maxOccurs=\"1\">"
                    "<kor:value> a &lt;b&gt; &amp; c </kor:value></kor:attribute>"
                    "<kor:attribute name=\"sn\" type=\"eStringKor\" maxOccurs=\"unbounded\">"
                    "<kor:value>line\nnext&#xD;end </kor:value></kor:attribute>"
                    "<kor:attribute name=\"u64\" type=\"eUInt64Kor\">"
                    "<kor:value>18446744073709551615 0</kor:value></kor:attribute>"
                    "<kor:attribute name=\"u32\" type=\"eUInt32Kor\" maxOccurs=\"1\">"
                    "<kor:value>4294967295</kor:value></kor:attribute>"
                    "<kor:attribute name=\"u16\" type=\"eUInt16Kor\" minOccurs=\"1\">"
                    "<kor:value>65535 1</kor:value></kor:attribute>"
                    "<kor:attribute name=\"s8\" type=\"eSInt8Kor\" maxOccurs=\"1\">"
                    "<kor:value>-128</kor:value></kor:attribute>"
                    "<kor:attribute name=\"plain\" type=\"eEnumKor\" reference=\"Plain\">"
                    "<kor:value>-3</kor:value></kor:attribute>"
                    "<kor:attribute name=\"bulk\" type=\"eFloat64Kor\" external=\"true\"/>"
                    "<kor:reference name=\"holder\" reference=\"Holder\" minOccurs=\"1\""
                    " maxOccurs=\"1\" refType=\"aggregation\"/>"
                    "<kor:attribute name=\"untyped\" type=\"eNothingKor\"/>"
                    "</kor:entity>");
    // The test body compares the returned name with this literal to choose between a path and a
    // URI, so the two must change together.
    return "top.xml";
}

// Runs while gtest registers the tests, so it only lists sources; no model is written until a test
// calls make. The list gives 24 tests: two hand-written, twenty seeds, one large and one generated
// copy.
std::vector<Source> Sources() {
    std::vector<Source> sources;
    sources.push_back({"HandWritten", HandWritten});
    sources.push_back({"HandWrittenCopy", HandWritten, true});
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // The seed is captured by value because the function runs after the loop has ended.
        sources.push_back({"Seed" + std::to_string(seed),
                           [seed](Files& files) { return Generated(files, seed, 50, 500, 5); }});
    }
    sources.push_back(
        {"Large", [](Files& files) { return Generated(files, 77, 2000, 20000, 50); }});
    // The copy branch of the test names this model by the URI of Gen/1_0, so that name must be the
    // same here and in the test body.
    sources.push_back({"GeneratedCopy",
                       [](Files& files) {
                           model_testing::GeneratorOptions options;
                           options.seed = 5;
                           files.Write(TestFile("Gen/1_0"),
                                       model_testing::ModelTextGenerate(options));
                           return TestFile("Gen/1_0");
                       },
                       true});
    return sources;
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Source.
// Without it a failure message would show the parameter as raw bytes.
void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name;
}

class ModelRoundTrip : public ::testing::TestWithParam<Source> {};

// A plain source is read, dumped, written, read again and compared, then written a second time to
// compare the sections. A copy source leaves early: its definitions go into a new header, and a
// root read from that header is compared with the model built during the copying.
TEST_P(ModelRoundTrip, WrittenModelReadsBackTheSame) {
    const Source& source = GetParam();
    testhost::testing::StoredHost stored;
    Files files;
    const std::string first = source.make(files);
    auto root1 = files.Root();
    testhost::testing::ModelDumpOptions options;
    if (!source.copy) {
        files.Read(**root1, first);
    } else {
        // A new header that copies the definitions of the named model.
        options.definingModels = false;
        // The dumps in this branch leave out the defining models, since a copied definition
        // belongs to the new header and no longer to the model it came from.
        model_build::DocumentPtr header = model_build::HeaderNew();
        model_build::ResolverPtr resolver = files.Resolver(**root1);
        String schema;
        const std::string uri = TestUri("Gen/1_0");
        // HandWrittenCopy is named by file path and GeneratedCopy by URI, so both ways of naming
        // the model are covered.
        const String modelText(first == "top.xml" ? files.Path(first).c_str()
                                                  : model_build::Wide(uri).c_str());
        // One call fills two targets: the header's model element, which is saved below, and the
        // host model in root1, which is dumped as the expected side.
        QRV::ModelReadWithInclude(&files.log, resolver.get(), &files.errors, modelText, false,
                                  ModelElement(header.get()), root1->Get(), false, schema);
        files.Save(header.get(), "copy.qrv");
        auto copied = files.Root();
        files.Read(**copied, "copy.qrv");
        const std::string diff =
            testhost::testing::ModelDumpDiff(testhost::testing::ModelDump(**root1, options),
                                             testhost::testing::ModelDump(**copied, options));
        EXPECT_TRUE(diff.empty()) << diff;
        return;
    }

    // Taken before the write, so the model read back is compared with root1 as it was read, not as
    // the writer left it.
    const std::vector<std::string> dump1 = testhost::testing::ModelDump(**root1, options);
    if (std::getenv("OQ_DUMP") != nullptr)
        for (const std::string& line : dump1) std::printf("%s\n", line.c_str());
    // Two nearly empty models would compare equal, so a read that built too little must stop the
    // test here, with the log as the message.
    ASSERT_GT(dump1.size(), 10u) << model_test::Narrow(files.logLines);
    model_build::DocumentPtr header1 = files.WriteHeader(**root1, "one.qrv");

    auto root2 = files.Root();
    files.Read(**root2, "one.qrv");
    const std::string diff =
        testhost::testing::ModelDumpDiff(dump1, testhost::testing::ModelDump(**root2, options));
    EXPECT_TRUE(diff.empty()) << diff;

    // header1 is kept until here because this check compares the two sections themselves and can
    // show a difference that the dumps don't print.
    model_build::DocumentPtr header2 = files.WriteHeader(**root2, "two.qrv");
    // Redeclarations are made at the end of their model, so the second build may list entities
    // in another order; each definition is written the same.
    EXPECT_EQ(
        model_build::ModelSectionDiff(ModelElement(header1.get()), ModelElement(header2.get())),
        "");
}

// gtest allows only letters, digits and underscores in a parameter name and needs each name to be
// unique, which binds the names given in Sources.
INSTANTIATE_TEST_SUITE_P(Models, ModelRoundTrip, ::testing::ValuesIn(Sources()),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return info.param.name;
                         });

}  // namespace
