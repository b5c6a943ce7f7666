#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "host/error_handler_helper.h"
#include "host/tests/xml_test_util.h"
#include "host/xml_entity_guard.h"
#include "host/xml_parse.h"
#include "host/xml_security.h"
#include "platform/path_style.h"
#include "platform/testing/temp_dir.h"

namespace {

using oq::xml::testing::ParseErrorOf;
using oq::xml::testing::Text;
using StringParser = XercesDOMStringParser<std::u16string, char16_t>;

constexpr char16_t kRemoteDoctype[] =
    u"<!DOCTYPE r SYSTEM \"http://nonexistent.invalid/x.dtd\"><r/>";
constexpr char16_t kRefusal[] = u"External entity refused: 'http://nonexistent.invalid/x.dtd'";

// Widens each byte to one UTF-16 unit, which is correct only for ASCII.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Ten entities, each referring ten times to the one before: 10^9 expansions of "lol".
std::string BillionLaughs() {
    std::string text = "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ENTITY e0 \"lol\">";
    for (int level = 1; level < 10; ++level) {
        text += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) text += "&e" + std::to_string(level - 1) + ";";
        text += "\">";
    }
    // The first "]>" in the text is the one added here; the DTD test cuts at that point to append
    // declarations of its own.
    return text + "]><r>&e9;</r>";
}

TEST(XmlSecurity, RemoteDoctypeIsRefusedBeforeAnythingIsFetched) {
    const oq::testing::TempDir dir;
    dir.Write("remote.qrv", "<!DOCTYPE r SYSTEM \"http://nonexistent.invalid/x.dtd\"><r/>");
    const auto started = std::chrono::steady_clock::now();
    // Comparing the whole message tells this refusal from the error of a failed download.
    EXPECT_EQ(ParseErrorOf([] { StringParser parsed(kRemoteDoctype); }), kRefusal);
    EXPECT_EQ(ParseErrorOf([&] { XercesDOMFileParser parsed(dir.Wide("remote.qrv").c_str()); }),
              kRefusal);
    // No name lookup, no connection attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(XmlSecurity, EveryNonLocalSchemeIsRefusedForEveryKindOfEntity) {
    for (const char* id : {"https://a.invalid/x", "ftp://a.invalid/x", "HTTP://a.invalid/x",
                           "jar:file:/x.jar!/x.dtd"}) {
        const std::u16string doctype = u"<!DOCTYPE r SYSTEM \"" + Utf16(id) + u"\"><r/>";
        const std::u16string general =
            u"<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY x SYSTEM \"" + Utf16(id) + u"\">]><r>&x;</r>";
        const std::u16string parameter =
            u"<!DOCTYPE r [<!ENTITY % x SYSTEM \"" + Utf16(id) + u"\"> %x;]><r/>";
        for (const std::u16string& text : {doctype, general, parameter}) {
            const std::u16string message = ParseErrorOf([&] { StringParser parsed(text); });
            EXPECT_EQ(message, u"External entity refused: '" + Utf16(id) + u"'")
                << std::string(text.begin(), text.end());
        }
    }
}

TEST(XmlSecurity, BillionLaughsStopsAtTheExpansionLimit) {
    const std::string text = BillionLaughs();
    const auto started = std::chrono::steady_clock::now();
    const std::u16string message = ParseErrorOf([&] { StringParser parsed(Utf16(text)); });
    // A parse error alone would not prove much; the word shows that the expansion limit caused it.
    EXPECT_NE(message.find(u"expansion"), std::u16string::npos)
        << std::string(message.begin(), message.end());
    // 10^9 expansions would take hours; the limit ends it in well under a second (a few seconds
    // under the sanitizers).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// The same set expanded by the DTD scanner itself, in attribute defaults, and declared in an
// order that refers to each entity before it exists.
TEST(XmlSecurity, BillionLaughsInTheDtdStopsAtTheLimit) {
    const std::string laughs = BillionLaughs();
    // Drops the closing "]>" and the body but leaves the internal DTD open, so that an attribute
    // list can follow.
    const std::string declarations = laughs.substr(0, laughs.find("]>"));
    std::string reversed = "<!DOCTYPE r [<!ELEMENT r (#PCDATA)>";
    // Declares e9 first and e0 last. When an entity is declared, the size of the one it refers to
    // is not known yet, so the count has to be settled later.
    for (int level = 9; level >= 1; --level) {
        reversed += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) reversed += "&e" + std::to_string(level - 1) + ";";
        reversed += "\">";
    }
    reversed += "<!ENTITY e0 \"lol\">";
    // The element itself is empty: the default value of the attribute is the only use of e9.
    const std::string defaulted = "<!ATTLIST r a CDATA \"&e9;\">]><r/>";
    for (const std::string& text : {declarations + defaulted, reversed + defaulted}) {
        const auto started = std::chrono::steady_clock::now();
        const std::u16string message = ParseErrorOf([&] { StringParser parsed(Utf16(text)); });
        EXPECT_NE(message.find(u"expansion"), std::u16string::npos)
            << std::string(message.begin(), message.end());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }

    oq::util::ErrorHandlerHelper handler;
    // The same declarations go through a SAX parser, so the limit cannot depend on a DOM document
    // being built.
    oq::xml::HardenedParser<xercesc::SAXParser> parser;
    // Validates only when the document has a DTD.
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    parser.setErrorHandler(&handler);
    InStream<std::u16string, char16_t> source(Utf16(declarations + defaulted));
    EXPECT_NE(ParseErrorOf([&] { parser.parse(source); }).find(u"expansion"), std::u16string::npos);
}

// Entities that nest, or are used often, below the limit still expand; so do flat entities
// (predefined references in them are characters) in attribute defaults.
TEST(XmlSecurity, EntitiesBelowTheLimitExpand) {
    std::u16string text =
        u"<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ENTITY f \"x&amp;y\">"
        u"<!ATTLIST r a CDATA \"&f;&f;\"><!ENTITY c \"&b;&b;\">"
        u"<!ENTITY b \"&a;&#38;#38;&a;\"><!ENTITY a \"x\">]><r>";
    for (int use = 0; use < 1000; ++use) text += u"&c;";
    text += u"</r>";
    const StringParser parsed(text);
    const xercesc::DOMElement* root = parsed.DocumentGet()->getDocumentElement();
    EXPECT_EQ(Text(root->getAttribute(u"a")), u"x&yx&y");
    EXPECT_EQ(Text(root->getTextContent()).size(), 6000u);
}

// Xerces expands every use in an attribute default before it reports the default, and
// parameter references in an entity's text as the entity is declared: many uses of an entity
// just below the limit are refused quickly, and a local DTD of parameter-entity laughs is not
// even read.
TEST(XmlSecurity, LaughsThroughManyDefaultUsesOrParameterEntitiesAreRefused) {
    std::string levels = "<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= 4; ++level) {
        levels += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) levels += "&e" + std::to_string(level - 1) + ";";
        levels += "\">";
    }
    std::string uses;
    for (int use = 0; use < 1000; ++use) uses += "&e4;";
    const std::string manyUses =
        "<!DOCTYPE r [<!ELEMENT r ANY>" + levels + "<!ATTLIST r a CDATA \"" + uses + "\">]><r/>";

    const oq::testing::TempDir dir;
    std::string dtd = "<!ENTITY % p0 \"lollollollollollollollollollol\">";
    for (int level = 1; level <= 7; ++level) {
        dtd += "<!ENTITY % p" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) dtd += "%p" + std::to_string(level - 1) + ";";
        dtd += "\">";
    }
    dir.Write("x.dtd", dtd + "<!ELEMENT r ANY>");
    dir.Write("x.xml", "<!DOCTYPE r SYSTEM \"x.dtd\"><r/>");

    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(ParseErrorOf([&] { StringParser parsed(Utf16(manyUses)); }).find(u"expansion"),
              std::u16string::npos);
    EXPECT_EQ(ParseErrorOf([&] { XercesDOMFileParser parsed(dir.Wide("x.xml").c_str()); }),
              u"External entity refused: 'x.dtd'");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// Chains of entities, each declared before the one it refers to: below a modest size they are
// counted and expand; a DTD of many such chains is refused at once rather than counted slowly.
TEST(XmlSecurity, EntitiesDeclaredBeforeTheirReferencesAreCountedQuickly) {
    const auto chains = [](int count, int length) {
        std::string text = "<!DOCTYPE r [<!ELEMENT r (#PCDATA)>";
        for (int chain = 0; chain < count; ++chain) {
            const std::string stem = "c" + std::to_string(chain) + "_";
            for (int link = 0; link < length; ++link) {
                text += "<!ENTITY " + stem + std::to_string(link) + " \"&" + stem +
                        std::to_string(link + 1) + ";\">";
            }
            text += "<!ENTITY " + stem + std::to_string(length) + " \"x\">";
        }
        return text + "]><r>&c0_0;</r>";
    };
    const auto started = std::chrono::steady_clock::now();
    const StringParser parsed(Utf16(chains(100, 100)));
    EXPECT_EQ(Text(parsed.DocumentGet()->getDocumentElement()->getTextContent()), u"x");
    EXPECT_NE(
        ParseErrorOf([&] { StringParser refused(Utf16(chains(64, 500))); }).find(u"expansion"),
        std::u16string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(XmlSecurity, ManyCharacterReferencesAreNoEntityExpansion) {
    std::u16string text = u"<r a=\"&amp;&lt;\">";
    // Each pass adds two characters, so 200000 passes give 400000. References to predefined names
    // and character codes declare no entity and must not count toward the limit.
    for (int index = 0; index < 200000; ++index) text += u"&amp;&#xD;";
    text += u"</r>";
    const StringParser parsed(text);
    EXPECT_EQ(Text(parsed.DocumentGet()->getDocumentElement()->getTextContent()).size(), 400000u);
}

// Local DTDs are not read either, however they are named.
TEST(XmlSecurity, LocalDtdsAreRefused) {
    const oq::testing::TempDir dir;
    dir.Write("r.dtd", "<!ELEMENT r (#PCDATA)><!ENTITY greeting \"hello\">");
    dir.Write("doc.qrv", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&greeting;</r>");
    EXPECT_EQ(ParseErrorOf([&] { XercesDOMFileParser parsed(dir.Wide("doc.qrv").c_str()); }),
              u"External entity refused: 'r.dtd'");
    const std::u16string absolute = dir.Wide("r.dtd");
    std::u16string uri = (absolute[0] == u'/' ? u"file://" : u"file:///") + absolute;
    for (const std::u16string& id : {absolute, uri}) {
        EXPECT_EQ(ParseErrorOf([&] {
                      StringParser parsed(u"<!DOCTYPE r SYSTEM \"" + id + u"\"><r>&greeting;</r>");
                  }),
                  u"External entity refused: '" + id + u"'");
    }
}

TEST(XmlSecurity, MissingLocalDtdIsAParseError) {
    const oq::testing::TempDir dir;
    // The id is a local path and passes the resource check; the absent file must still end the
    // parse and not be skipped.
    const std::u16string id = dir.Wide("missing.dtd");
    EXPECT_FALSE(ParseErrorOf([&] {
                     StringParser parsed(u"<!DOCTYPE r SYSTEM \"" + id + u"\"><r/>");
                 }).empty());
}

// A text parsed from a string has no folder: a relative schema location would name a file of the
// working directory, and is refused instead.
TEST(XmlSecurity, RelativeIdsOfAStringAreRefused) {
    oq::util::ErrorHandlerHelper handler;
    oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
    parser.setExternalNoNamespaceSchemaLocation(u"doc.xsd");
    parser.setErrorHandler(&handler);
    InStream<std::u16string, char16_t> source(u"<r/>");
    EXPECT_EQ(ParseErrorOf([&] { parser.parse(source); }),
              u"External resource refused, no base path: 'doc.xsd'");
}

TEST(XmlSecurity, UrlLikePathIsAFileNameForTheFileParser) {
    // "http://host/x.qrv" is a relative path here: nothing of that name exists, nothing is fetched.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_ANY_THROW(XercesDOMFileParser parsed(u"http://host/x.qrv"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    if (oq::platform::kNativePathStyle == oq::platform::PathStyle::Windows) {
        return;  // no ':' in Windows file names
    }
    const oq::testing::TempDir dir;
    // Creates a directory really named "http:", so that the URL-like path has a file behind it.
    std::filesystem::create_directories(dir.Path() / "http:" / "host");
    dir.Write("http:/host/x.qrv", "<r>local</r>");
    // POSIX treats the double slash as one, so the path leads to the file written above.
    const XercesDOMFileParser parsed((dir.Wide() + u"/http://host/x.qrv").c_str());
    EXPECT_EQ(Text(parsed.DocumentGet()->getDocumentElement()->getTextContent()), u"local");
}

TEST(XmlSecurity, SaxParserIsHardenedTheSameWay) {
    oq::util::ErrorHandlerHelper handler;
    // A plain parser hardened by a call, in contrast to the HardenedParser type used earlier; both
    // ways must give the same refusal. The hardening has to come before the parse.
    xercesc::SAXParser parser;
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    oq::xml::ParserHarden(parser);
    parser.setErrorHandler(&handler);
    InStream<std::u16string, char16_t> source(kRemoteDoctype);
    EXPECT_EQ(ParseErrorOf([&] { parser.parse(source); }), kRefusal);
}

// The native path of the two spellings: Windows paths have a drive and '\' alone separates.
constexpr const char16_t* Native(const char16_t* posix, const char16_t* windows) {
    return oq::platform::kNativePathStyle == oq::platform::PathStyle::Windows ? windows : posix;
}

constexpr bool kWindows = oq::platform::kNativePathStyle == oq::platform::PathStyle::Windows;

TEST(XmlSecurity, SystemIdToLocalPath) {
    const char16_t* const base = Native(u"/d/doc.qrv", u"C:\\d\\doc.qrv");
    const char16_t* const inBase = Native(u"/d/x.dtd", u"C:\\d\\x.dtd");
    const struct {
        const char16_t* id;
        const char16_t* base;
        bool local;
        const char16_t* path;
    } cases[] = {
        {u"x.dtd", base, true, inBase},
        {u"x.dtd", u"parse from string", true, u"x.dtd"},
        {u"x.dtd", nullptr, true, u"x.dtd"},
        {Native(u"/abs/x.dtd", u"C:\\abs\\x.dtd"), base, true,
         Native(u"/abs/x.dtd", u"C:\\abs\\x.dtd")},
        {Native(u"file:///a%20b/x%C3%A9.dtd", u"file:///C:/a%20b/x%C3%A9.dtd"), nullptr, true,
         Native(u"/a b/x\u00E9.dtd", u"C:\\a b\\x\u00E9.dtd")},
        {Native(u"file://localhost/a/x.dtd", u"file://localhost/C:/a/x.dtd"), nullptr, true,
         Native(u"/a/x.dtd", u"C:\\a\\x.dtd")},
        {Native(u"FILE:/a/x.dtd", u"FILE:/C:/a/x.dtd"), nullptr, true,
         Native(u"/a/x.dtd", u"C:\\a\\x.dtd")},
        // An absolute URI is no name relative to the base.
        {Native(u"file:///e/x.dtd", u"file:///C:/e/x.dtd"), base, true,
         Native(u"/e/x.dtd", u"C:\\e\\x.dtd")},
        // A network path on POSIX; refused on Windows (see below).
        {u"file://server/share/x.dtd", nullptr, !kWindows, u"//server/share/x.dtd"},
        {u"x.dtd", Native(u"file:///d/doc.qrv", u"file:///C:/d/doc.qrv"), true, inBase},
        // Ids without a scheme as schemas name their includes: "%20" then "%25" decoded once,
        // '/' read as the Windows separator; the base is the referring file's path as it is.
        {Native(u"/a%20b/x.xsd", u"C:/a%20b/x.xsd"), nullptr, true,
         Native(u"/a b/x.xsd", u"C:\\a b\\x.xsd")},
        {Native(u"/a%2520b/x.xsd", u"C:/a%2520b/x.xsd"), nullptr, true,
         Native(u"/a%20b/x.xsd", u"C:\\a%20b\\x.xsd")},
        {u"x.xsd", Native(u"/a%2520b/s.xsd", u"C:\\a%2520b\\s.xsd"), true,
         Native(u"/a%2520b/x.xsd", u"C:\\a%2520b\\x.xsd")},
        {u"sub/x.xsd", base, true, Native(u"/d/sub/x.xsd", u"C:\\d\\sub\\x.xsd")},
        {u"http://h/x.dtd", nullptr, false, u""},
        {u"x.dtd", u"http://h/doc.xml", false, u""},
        {u"urn:x", nullptr, false, u""},
    };
    for (const auto& c : cases) {
        oq::rgo::String path;
        ASSERT_EQ(oq::xml::SystemIdLocalPath(c.id, c.base, path), c.local)
            << std::string(c.id, c.id + std::char_traits<char16_t>::length(c.id));
        if (c.local) {
            EXPECT_EQ(std::u16string(path.Begin(), path.End()), c.path);
        }
    }
}

// On Windows a system id may name no network path and no device: a UNC path (in every
// spelling, and the device namespaces) unless it lies under the referring file's folder, and no
// DOS device name, with or without an extension.
TEST(XmlSecurity, WindowsSystemIdsReachNoShareAndNoDevice) {
    if (!kWindows) GTEST_SKIP() << "Windows path rules";
    const char16_t* const base = u"C:\\d\\doc.qrv";
    const char16_t* const share = u"\\\\server\\share\\d\\doc.qrv";
    const struct {
        const char16_t* id;
        const char16_t* base;
        bool local;
    } cases[] = {
        {u"file://server/share/x.dtd", base, false},
        {u"\\\\server\\share\\x.dtd", base, false},
        {u"//server/share/x.dtd", nullptr, false},
        {u"\\/server/share/x.dtd", nullptr, false},
        {u"\\\\.\\pipe\\x", base, false},
        {u"\\\\?\\C:\\x.dtd", base, false},
        {u"CON", base, false},
        {u"nul.txt", base, false},
        {u"C:\\d\\com1.xsd", nullptr, false},
        {u"Lpt9", base, false},
        {u"aux .x.y", base, false},
        {u"CON\\x.xsd", base, false},
        // Under the folder of a referring file on a share: as local as that file.
        {u"x.xsd", share, true},
        {u"\\\\SERVER\\share\\d\\m\\x.xsd", share, true},
        {u"\\\\server\\share\\d\\..\\..\\other\\x.xsd", share, false},
        {u"\\\\server\\share\\other\\x.xsd", share, false},
        {u"nul", share, false},
        // Names that only start like devices.
        {u"console.xsd", base, true},
        {u"COM10.xsd", base, true},
        {u"C:\\d\\nulls\\x.xsd", nullptr, true},
    };
    for (const auto& c : cases) {
        oq::rgo::String path;
        EXPECT_EQ(oq::xml::SystemIdLocalPath(c.id, c.base, path), c.local)
            << std::string(c.id, c.id + std::char_traits<char16_t>::length(c.id));
    }
    // A model directory on a share, which the host gave, holds schemas that others include.
    const char16_t* const models = u"\\\\server\\models";
    const char16_t* const baseSchema = u"\\\\server\\models\\base.xsd";
    oq::rgo::String path;
    EXPECT_TRUE(oq::xml::SystemIdLocalPath(baseSchema, base, path, models));
    EXPECT_FALSE(oq::xml::SystemIdLocalPath(baseSchema, base, path));
    EXPECT_FALSE(oq::xml::SystemIdLocalPath(u"\\\\server\\models\\..\\x.xsd", base, path, models));
    EXPECT_FALSE(oq::xml::SystemIdLocalPath(u"\\\\server\\models\\nul.xsd", base, path, models));
}

}  // namespace
