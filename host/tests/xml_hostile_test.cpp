// Hostile documents, as the author of a file set could write them, against the hardened parsers:
// each is refused quickly, with bounded memory, and with a message that says where.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "host/dom_helper.h"
#include "host/dom_save.h"
#include "host/error_handler_helper.h"
#include "host/serialize_to_string.h"
#include "host/tests/dom_document_util.h"
#include "host/tests/xml_test_util.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "host/xml_parse.h"
#include "platform/path_style.h"
#include "platform/testing/hostile_input.h"
#include "platform/testing/temp_dir.h"

namespace {

using oq::xml::testing::ParseErrorOf;
using oq::xml::testing::Text;
using StringParser = XercesDOMStringParser<std::u16string, char16_t>;

// Widens one char to one unit without decoding, which is right for ASCII only.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Keeps the low byte of each unit. It also puts folder paths into document text, so the temporary
// folder's path has to be ASCII for those cases to name the right file.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    repeated.reserve(text.size() * static_cast<std::size_t>(count));
    for (int copy = 0; copy < count; ++copy) repeated += text;
    return repeated;
}

// X of the hostile inputs: a text of a million units.
const std::string& X() {
    // Built on the first call and shared from then on; callers get a reference, so the million
    // bytes are copied only where they are joined into an input.
    static const std::string text(1000000, 'x');
    return text;
}

// Address space the hostile tables may take beyond what the test process holds; each input
// would take gigabytes without its refusal.
constexpr std::uint64_t kHeadroom = 768ull << 20;
// Generous for the sanitizers and wine; each input is refused in well under a second here.
constexpr auto kQuickly = std::chrono::seconds(10);

// The message of the refusal of the file `path`, by the DOM parser and by the SAX parser.
std::u16string DomError(const std::u16string& path) {
    // The file parser reads the document in its constructor, so building the object is the whole
    // parse.
    return ParseErrorOf([&] { XercesDOMFileParser parsed(path.c_str()); });
}

std::u16string SaxError(const std::u16string& path) {
    // Declared before the parser, which holds only a pointer to it, and so destroyed after it.
    oq::util::ErrorHandlerHelper handler;
    oq::xml::HardenedParser<xercesc::SAXParser> parser;
    // Val_Auto validates only when the document brings a grammar, so inputs without a DOCTYPE are
    // not refused merely for lacking one.
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    parser.setErrorHandler(&handler);
    oq::xml::LocalFileInputSource source(path.c_str());
    return ParseErrorOf([&] { parser.parse(source); });
}

// The refusal is a part of the expected message, not all of it; the name only labels a failure.
struct Hostile {
    const char* name;
    std::string text;
    std::u16string refusal;
};

void ExpectRefused(const oq::testing::TempDir& dir, const Hostile& hostile) {
    dir.Write("hostile.qrv", hostile.text);
    const std::u16string path = dir.Wide("hostile.qrv");
    // Both parsers get the same file, since a limit that held in only one of them would leave the
    // other open to the same input.
    for (const bool sax : {false, true}) {
        const auto started = std::chrono::steady_clock::now();
        const std::u16string message = sax ? SaxError(path) : DomError(path);
        EXPECT_NE(message.find(hostile.refusal), std::u16string::npos)
            << hostile.name << (sax ? " (SAX): " : " (DOM): ") << Narrow(message);
        // Measured once the parse has returned: a slow refusal is reported here, but a parse that
        // never ends is not cut short.
        EXPECT_LT(std::chrono::steady_clock::now() - started, kQuickly) << hostile.name;
    }
}

TEST(XmlHostile, ExpansionPastTheBudgetIsRefusedBeforeItIsBuilt) {
    // One reference stands for a million units, so 1000 of them would build 10^9 units, about 2 GB
    // at two bytes each, against a headroom of 768 MiB.
    const std::string entity = "<!ENTITY a \"" + X() + "\">";
    const std::string content = "<!DOCTYPE r [<!ELEMENT r ANY>" + entity + "]><r>";
    // Ends inside the open attribute value; the case that uses it adds the references and the
    // closing quote.
    const std::string attribute =
        "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r b CDATA #IMPLIED>" + entity + "]><r b=\"";
    const std::u16string budget = u"Entity expansion budget exceeded";
    // The cases take different ways to the same growth. The attribute default is refused by a rule
    // of its own, already at the attribute list that follows the long entity. The last case holds
    // no reference at all: a default of a million units is added to 1000 empty elements, and that
    // has to count against the budget too.
    const Hostile hostiles[] = {
        {"content x1000", content + Repeat("&a;", 1000) + "</r>", budget},
        {"content x50000", content + Repeat("&a;", 50000) + "</r>", budget},
        {"attribute value", attribute + Repeat("&a;", 1000) + "\"/>", budget},
        {"attribute default",
         "<!DOCTYPE r [<!ELEMENT r ANY>" + entity + "<!ATTLIST r b CDATA \"" + Repeat("&a;", 100) +
             "\">]><r/>",
         u"an attribute list follows the long entity a"},
        {"default copied into every element",
         "<!DOCTYPE r [<!ELEMENT r ANY><!ELEMENT e EMPTY><!ATTLIST e a CDATA \"" + X() +
             "\">]><r>" + Repeat("<e/>", 1000) + "</r>",
         budget},
    };
    const oq::testing::TempDir dir;
    // Set after the inputs are built, so their own memory belongs to what the process already
    // holds and the headroom is left to the parsers.
    const oq::testing::MemoryCap cap(kHeadroom);
    for (const Hostile& hostile : hostiles) ExpectRefused(dir, hostile);
}

// No external DTD subset and no external entity is loaded, whatever it names: a large local
// file, a DTD of parameter-entity laughs, files of the system, a device.
TEST(XmlHostile, ExternalDtdsAndEntitiesAreRefused) {
    const oq::testing::TempDir dir;
    dir.Write("big.txt", X());
    // XML allows parameter-entity references inside an entity value only in the external subset,
    // hence a DTD file. Loading it would expand %b; to 1000 times a million units at its
    // declaration.
    dir.Write("pe.dtd", "<!ENTITY % a \"" + X() + "\"><!ENTITY % b \"" + Repeat("%a;", 1000) +
                            "\"><!ELEMENT r ANY>");
    const std::string big = Narrow(dir.Wide("big.txt"));
    // Declaring an external entity loads nothing by itself; the reference in the content is what
    // would make a parser open it.
    const auto general = [](const std::string& id) {
        return "<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY x SYSTEM \"" + id + "\">]><r>&x;</r>";
    };
    // The message quotes the identifier as the document spells it, so a relative one is expected
    // back relative and not resolved to a full path.
    const auto refused = [](const std::string& id) {
        return u"External entity refused: '" + Utf16(id) + u"'";
    };
    // The files named here exist, so a refusal cannot be mistaken for a file that was not found.
    // The relative path climbs out of the temporary folder and returns by the folder's own name,
    // which leads to the same big.txt.
    std::vector<Hostile> hostiles = {
        {"large local file x2000",
         "<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY x SYSTEM \"big.txt\">]><r>" + Repeat("&x;", 2000) +
             "</r>",
         refused("big.txt")},
        {"parameter-entity DTD", "<!DOCTYPE r SYSTEM \"pe.dtd\"><r/>", refused("pe.dtd")},
        {"parameter entity in the internal subset",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"pe.dtd\"> %p;]><r/>", refused("pe.dtd")},
        {"absolute path", general(big), refused(big)},
        {"relative path", general("../" + dir.Path().filename().string() + "/big.txt"),
         refused("../" + dir.Path().filename().string() + "/big.txt")},
    };
    // These names mean something on POSIX systems only. The first three spell one file as a URL,
    // as a plain path and as a URL with a host, so a check that knew a single spelling would let
    // another through.
    if (oq::platform::kNativePathStyle == oq::platform::PathStyle::Posix) {
        for (const char* id : {"file:///etc/passwd", "/etc/passwd", "file://localhost/etc/passwd",
                               "/proc/self/status", "/dev/stdin"}) {
            hostiles.push_back({id, general(id), refused(id)});
        }
    }
    const oq::testing::MemoryCap cap(kHeadroom);
    for (const Hostile& hostile : hostiles) ExpectRefused(dir, hostile);
}

// The outermost element counts as level one: Nested(2) gives <a><a></a></a>, two levels.
std::string Nested(int depth) {
    return Repeat("<a>", depth) + Repeat("</a>", depth);
}

TEST(XmlHostile, NestingDeeperThanTheLimitIsRefused) {
    const std::u16string refusal = u"Element nesting deeper than 1000 levels refused";
    const oq::testing::TempDir dir;
    // The first depth past the limit of 1000, and one so far past it that recursing once per level
    // would be costly.
    for (const int depth : {1001, 100000}) {
        ExpectRefused(dir, {"deep", Nested(depth), refusal});
    }
    // An empty element at the limit is one level too many as well.
    ExpectRefused(dir,
                  {"deep empty", Repeat("<a>", 1000) + "<b/>" + Repeat("</a>", 1000), refusal});
}

// The walks of the XML library recurse once per level: at the limit each of them still works.
TEST(XmlHostile, TreeAtTheDepthLimitSavesSerialisesAndCopies) {
    const oq::testing::TempDir dir;
    // 999 outer elements and the one holding the text make exactly 1000 levels, the deepest
    // document accepted. The x sits in the innermost, so a walk that returns it has gone all the
    // way down.
    dir.Write("deep.qrv", Repeat("<a>", 999) + "<a>x</a>" + Repeat("</a>", 999));
    const XercesDOMFileParser parsed(dir.Wide("deep.qrv").c_str());
    xercesc::DOMDocument* document = parsed.DocumentGet();
    EXPECT_EQ(Text(document->getDocumentElement()->getTextContent()), u"x");

    oq::rgo::String text;
    oq::xml::dom::SerializeToString(document, true, nullptr, nullptr, text);
    EXPECT_NE(std::u16string(text.Begin(), text.End()).find(u"<a>x</a>"), std::u16string::npos);

    bool readOnly = false;
    oq::xml::dom::Save save(oq::rgo::String(dir.Wide("saved.qrv").c_str()), false, false, false,
                            readOnly);
    save.Write(document, false, nullptr, nullptr);
    // Read back through the same limited parser, so the save must not have added a level.
    const XercesDOMFileParser saved(dir.Wide("saved.qrv").c_str());
    EXPECT_EQ(Text(saved.DocumentGet()->getDocumentElement()->getTextContent()), u"x");

    const oq::xml::testing::DocumentPtr copy = oq::xml::testing::NewDocument();
    // Copies into a second document under the root it already has; the text found there shows that
    // the import reached the innermost element.
    domHelper::ChildrenImport(document, copy->getDocumentElement());
    EXPECT_EQ(Text(copy->getDocumentElement()->getTextContent()), u"x");
}

std::string Attributes(int count) {
    // The names are numbered because XML forbids the same attribute twice on one element:
    // Attributes(2) gives <r a0="" a1=""/>.
    std::string text = "<r";
    for (int index = 0; index < count; ++index) text += " a" + std::to_string(index) + "=\"\"";
    return text + "/>";
}

TEST(XmlHostile, MoreAttributesThanTheLimitAreRefused) {
    const oq::testing::TempDir dir;
    ExpectRefused(dir, {"400000 attributes", Attributes(400000),
                        u"More than 10000 attributes on one element refused"});
    // Exactly 10000 is still accepted, and the length shows that none was dropped on the way.
    const StringParser parsed(Utf16(Attributes(10000)));
    EXPECT_EQ(parsed.DocumentGet()->getDocumentElement()->getAttributes()->getLength(), 10000u);
}

// The guard's, the budget's and the resolver's refusals name the document, line and column.
TEST(XmlHostile, RefusalsSayWhere) {
    const oq::testing::TempDir dir;
    const std::string entity = "<!ENTITY a \"" + std::string(1000, 'x') + "\">";
    const struct {
        std::string text;
        XMLFileLoc line;
    } cases[] = {
        {"<!DOCTYPE r [<!ELEMENT r ANY>\n" + entity + "]>\n<r>\n" + Repeat("&a;", 2000) + "</r>",
         4},
        {"<!DOCTYPE r [<!ELEMENT r ANY>\n<!ENTITY x SYSTEM \"x.txt\">]><r>\n&x;</r>", 3},
        {"<!DOCTYPE r [<!ELEMENT r ANY>\n<!ENTITY a \"&b;\"><!ENTITY b \"b\">\n"
         "<!ATTLIST r b CDATA 'x'>]><r/>",
         3},
        {"\n\n" + Nested(2000), 3},
    };
    for (const auto& c : cases) {
        dir.Write("where.qrv", c.text);
        const std::u16string path = dir.Wide("where.qrv");
        try {
            XercesDOMFileParser parsed(path.c_str());
            // Reached only when the parse did not throw; the text is cut to 60 characters to keep
            // the report readable.
            ADD_FAILURE() << "parsed: " << c.text.substr(0, 60);
        } catch (const xercesc::SAXParseException& error) {
            // The identifier has to be the path just as it was given to the parser, not a URL made
            // from it.
            EXPECT_EQ(Text(error.getSystemId()), path) << Narrow(Text(error.getMessage()));
            EXPECT_EQ(error.getLineNumber(), c.line) << Narrow(Text(error.getMessage()));
            EXPECT_GT(error.getColumnNumber(), 0u);
        }
    }
}

TEST(XmlHostile, NamedPipesAndDevicesAreRefusedWithoutBlocking) {
    const oq::testing::TempDir dir;
    const std::u16string notRegular = u"Not a regular file, refused: '";
    if (!oq::testing::FifoCreate(dir.Path() / "fifo")) {
        // Windows: the null device is a file of the character type.
        EXPECT_NE(DomError(u"NUL").find(notRegular), std::u16string::npos);
        return;
    }
    const std::u16string fifo = dir.Wide("fifo");
    const std::string fifoId = Narrow(fifo);
    // One clock covers all the refusals below. Opening a pipe for reading waits until a writer
    // comes, and none does here, so the kind of file has to be found out before a blocking open.
    const auto started = std::chrono::steady_clock::now();
    // Compared whole, unlike in ExpectRefused: the message is the refusal and the path, with
    // nothing around them.
    EXPECT_EQ(DomError(fifo), notRegular + fifo + u"'");
    EXPECT_EQ(SaxError(fifo), notRegular + fifo + u"'");
    EXPECT_EQ(DomError(u"/dev/null"), notRegular + u"/dev/null'");
    // As a DTD or an entity the pipe is refused for being external, before its kind matters, so
    // the message differs from the one above.
    ExpectRefused(dir, {"FIFO as DTD", "<!DOCTYPE r SYSTEM \"fifo\"><r/>",
                        u"External entity refused: 'fifo'"});
    ExpectRefused(dir,
                  {"FIFO as entity",
                   "<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY x SYSTEM \"" + fifoId + "\">]><r>&x;</r>",
                   u"External entity refused: '" + fifo + u"'"});
    // A schema document is read through the resolver, which refuses the pipe at once.
    dir.Write("doc.qrv", "<r/>");
    oq::util::ErrorHandlerHelper handler;
    oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
    // Names the schema from outside, so the parser goes to the pipe although the document itself
    // is a plain <r/>.
    parser.setExternalNoNamespaceSchemaLocation(fifo.c_str());
    parser.setErrorHandler(&handler);
    oq::xml::LocalFileInputSource source(dir.Wide("doc.qrv").c_str());
    // The refusal is about the kind of file and not about being external: schema documents may be
    // loaded from disk, but only from regular files.
    EXPECT_EQ(ParseErrorOf([&] { parser.parse(source); }), notRegular + fifo + u"'");
    EXPECT_LT(std::chrono::steady_clock::now() - started, kQuickly);
}

// What must keep working: internal entities used a few times, defaults of ordinary size, and a
// document validated against a schema that includes another by a relative and an absolute path.
TEST(XmlHostile, SoundDocumentsStillParse) {
    // Two references in the attribute give name-name and three in the content give namenamename.
    // The attribute d is not written in the element, so its value can only come from the declared
    // default.
    const StringParser entities(
        u"<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED d CDATA 'default'>"
        u"<!ENTITY n \"name\">]><r a=\"&n;-&n;\">&n;&n;&n;</r>");
    const xercesc::DOMElement* root = entities.DocumentGet()->getDocumentElement();
    EXPECT_EQ(Text(root->getAttribute(u"a")), u"name-name");
    EXPECT_EQ(Text(root->getAttribute(u"d")), u"default");
    EXPECT_EQ(Text(root->getTextContent()), u"namenamename");

    const oq::testing::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "model");
    dir.Write("model/base.xsd",
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
              "<xs:simpleType name=\"id\"><xs:restriction base=\"xs:string\"/></xs:simpleType>"
              "</xs:schema>");
    dir.Write("model/more.xsd",
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
              "<xs:simpleType name=\"n\"><xs:restriction base=\"xs:int\"/></xs:simpleType>"
              "</xs:schema>");
    // The relative include has to be resolved against the schema's own folder, model, because the
    // document lies one folder above it and has no base.xsd beside it.
    dir.Write("model/doc.xsd",
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
              "<xs:include schemaLocation=\"base.xsd\"/><xs:include schemaLocation=\"" +
                  Narrow(dir.Wide("model/more.xsd")) +
                  "\"/>"
                  "<xs:element name=\"r\"><xs:complexType><xs:attribute name=\"id\" type=\"id\"/>"
                  "<xs:attribute name=\"n\" type=\"n\"/></xs:complexType></xs:element>"
                  "</xs:schema>");
    // A new parser for each document, so no grammar or error is carried from one to the next; the
    // handler turns a validation error into an exception.
    const auto validated = [&](const std::string& header) {
        dir.Write("doc.qrv", header);
        oq::util::ErrorHandlerHelper handler;
        oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
        parser.setExternalNoNamespaceSchemaLocation(dir.Wide("model/doc.xsd").c_str());
        parser.setErrorHandler(&handler);
        oq::xml::LocalFileInputSource source(dir.Wide("doc.qrv").c_str());
        parser.parse(source);
    };
    // Uses a type from each included schema: id from base.xsd and n, an xs:int, from more.xsd.
    EXPECT_NO_THROW(validated("<r id=\"kor1\" n=\"3\"/>"));
    // The counterpart of the check above: "three" is no xs:int, so an error here proves that the
    // schemas were really applied and not skipped.
    EXPECT_FALSE(ParseErrorOf([&] { validated("<r n=\"three\"/>"); }).empty());
}

}  // namespace

namespace {

// An error handler that only counts, so the parser's own rules decide where a parse ends.
class CountingHandler : public xercesc::HandlerBase {
  public:
    void error(const xercesc::SAXParseException&) override { ++errors; }
    // The base class throws from fatalError; returning instead leaves it to the parser whether the
    // parse goes on.
    void fatalError(const xercesc::SAXParseException&) override { ++fatals; }
    int errors = 0;
    int fatals = 0;
};

// The scanner's reports of each expansion, which the budget counts, reach no error handler, and
// a parse still ends on the document's first fatal error unless asked to go on.
TEST(XmlHostile, ExpansionReportsReachNoErrorHandler) {
    // Declares both elements as they are used, so that validation finds nothing to report and a
    // nonzero count could only stem from the expansions.
    const std::u16string prolog =
        u"<!DOCTYPE r [<!ELEMENT r ANY><!ELEMENT x EMPTY><!ENTITY n \"name\">]>";
    for (const bool goOn : {false, true}) {
        CountingHandler handler;
        oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
        parser.setErrorHandler(&handler);
        parser.setExitOnFirstFatalError(!goOn);
        InStream<std::u16string, char16_t> sound(prolog + u"<r>&n;&n;<x/></r>");
        parser.parse(sound);
        // Still zero after two expansions, which also means that the counts checked after the
        // second parse belong to that parse alone.
        EXPECT_EQ(handler.errors + handler.fatals, 0);
        EXPECT_EQ(Text(parser.getDocument()->getDocumentElement()->getTextContent()), u"namename");

        // Not well-formed from the second root element on, with a stray < and an unclosed element
        // behind it, so a parse that goes on meets further fatal errors. The same parser is used
        // again, which shows that the first parse left no state that disturbs it.
        InStream<std::u16string, char16_t> broken(prolog + u"<r>&n;</r><a><<b></b>");
        parser.parse(broken);
        // Together with the next check this means exactly one fatal error when the parse ends at
        // the first, and at least two when it goes on.
        EXPECT_EQ(handler.fatals > 1, goOn);
        EXPECT_GE(handler.fatals, 1);
    }
}

}  // namespace
