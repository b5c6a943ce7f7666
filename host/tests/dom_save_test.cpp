#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "host/dom_save.h"
#include "host/error_handler.h"
#include "host/error_value.h"
#include "host/log.h"
#include "host/tests/dom_document_util.h"
#include "host/tests/host_value_util.h"
#include "host/xml_parse.h"
#include "platform/alloc.h"
#include "platform/debug_output.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/last_error.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wine.h"

namespace {

namespace fs = std::filesystem;
using DataCache::ToIntMsgVq;
using oq::host::testing::HostValueOf;
using oq::host::testing::Text;
using oq::xml::dom::Save;
using oq::xml::testing::Child;
using oq::xml::testing::DocumentPtr;
using oq::xml::testing::NewDocument;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

constexpr char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>)";

// A document of `count` elements with a text and an attribute each.
DocumentPtr ListDocument(int count) {
    DocumentPtr document = NewDocument();
    for (int i = 0; i < count; ++i) {
        Child(document.get(), u"value", u"some text of the value & <more>")
            ->setAttribute(u"name", u"\"quoted\" & <less>");
    }
    return document;
}

// The tree as text: element names, attributes and texts in document order, whitespace-only
// texts left out, so that pretty and plain files compare equal.
std::u16string Tree(const DOMNode* node) {
    std::u16string out;
    if (node->getNodeType() == DOMNode::TEXT_NODE) {
        const std::u16string text = node->getNodeValue();
        if (text.find_first_not_of(u" \t\n") != std::u16string::npos) out += u"'" + text + u"'";
        return out;
    }
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
        out += u"<" + std::u16string(node->getNodeName());
        const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            out += u" " + std::u16string(attributes->item(i)->getNodeName()) + u"='" +
                   std::u16string(attributes->item(i)->getNodeValue()) + u"'";
        }
        out += u">";
    }
    for (const DOMNode* child = node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        out += Tree(child);
    }
    return out;
}

class DomSaveTest : public testing::Test {
  protected:
    oq::rgo::String Path(const std::string& name = "h.qrv") const {
        const std::u16string wide = dir.Wide(name);
        return oq::rgo::String(wide.c_str());
    }
    std::string Bytes(const std::string& name = "h.qrv") const { return dir.Read(name); }

    // The names in the folder: a failed save leaves no temporary file.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Whether a handle of this writer holds the file against a read-write open.
    bool Locked(const std::string& name = "h.qrv") const {
        const oq::platform::FileHandle handle =
            oq::platform::FileOpen(dir.Wide(name).c_str(), oq::platform::FileAccess::ReadWrite,
                                   oq::platform::FileDisposition::OpenExisting);
        if (handle == oq::platform::kInvalidFileHandle) {
            EXPECT_EQ(oq::platform::LastErrorGet(), oq::platform::kErrorSharingViolation);
            return true;
        }
        oq::platform::FileClose(handle);
        return false;
    }

    // The bytes of a file that a writer holds unshared, read with a plain stream: the share
    // modes bind the platform layer's opens only on POSIX, where such a read sees the bytes;
    // Windows lets no other open read the file.
    void ExpectHeldBytes(const std::string& bytes, const std::string& name = "h.qrv") const {
#ifdef _WIN32
        EXPECT_FALSE(std::ifstream(dir.Path() / name, std::ios::binary).is_open());
        static_cast<void>(bytes);
#else
        EXPECT_EQ(Bytes(name), bytes);
#endif
    }

    // The file parsed again; no writer may hold it.
    std::u16string ParsedTree(const std::string& name = "h.qrv") const {
        XercesDOMFileParser parser(dir.Wide(name).c_str());
        return Tree(parser.DocumentGet());
    }

    // Saves through a new writer (open existing, lock on) and returns the file's bytes.
    std::string Saved(const DOMDocument* document, bool pretty) {
        {
            bool effective = true;
            Save save(Path(), false, false, true, effective);
            save.Write(document, pretty, nullptr, nullptr);
        }
        const std::string bytes = Bytes();
        ExpectFileForm(bytes);
        return bytes;
    }

    static void ExpectFileForm(const std::string& bytes) {
        EXPECT_EQ(bytes.rfind(kDeclaration, 0), 0u) << bytes;
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << "no CR byte";
    }

    oq::testing::TempDir dir;
};

TEST_F(DomSaveTest, CarriageReturnsAreReferencesAndSurviveAParse) {
    DocumentPtr document = NewDocument();
    Child(document.get(), u"t", u"a\r\nb")->setAttribute(u"v", u"x\r\ny\tz");
    Child(document.get(), u"e", u"& < > \"")->setAttribute(u"w", u"& < > \"");
    const std::string bytes = Saved(document.get(), false);
    EXPECT_NE(bytes.find("<t v=\"x&#xD;&#xA;y&#x9;z\">a&#xD;\nb</t>"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("<e w=\"&amp; &lt; > &quot;\">&amp; &lt; &gt; \"</e>"), std::string::npos)
        << bytes;
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xEF) << "no byte-order mark";

    XercesDOMFileParser parser(dir.Wide("h.qrv").c_str());
    const DOMElement* t =
        static_cast<const DOMElement*>(parser.DocumentGet()->getDocumentElement()->getFirstChild());
    EXPECT_EQ(std::u16string(t->getTextContent()), u"a\r\nb");
    EXPECT_EQ(std::u16string(t->getAttribute(u"v")), u"x\r\ny\tz");
}

TEST_F(DomSaveTest, PrettyAndPlainGiveTheSameTree) {
    DocumentPtr document = ListDocument(3);
    Child(document.get(), u"empty", nullptr);
    const std::string plain = Saved(document.get(), false);
    const std::u16string plainTree = ParsedTree();
    const std::string pretty = Saved(document.get(), true);
    EXPECT_EQ(ParsedTree(), plainTree);
    EXPECT_EQ(plainTree, Tree(document.get()));
    EXPECT_NE(pretty.find("\n  <value"), std::string::npos) << pretty;
    EXPECT_EQ(plain.find("<value", 0), plain.find("<root>") + 6) << plain;
    EXPECT_EQ(plain.find('\n', plain.find("<root>")), std::string::npos) << plain;
}

TEST_F(DomSaveTest, WriteTwiceGivesTheBytesOfOneWrite) {
    DocumentPtr document = ListDocument(5);
    for (const bool pretty : {false, true}) {
        const std::string once = Saved(document.get(), pretty);
        bool effective = true;
        {
            Save save(Path(), false, true, true, effective);
            EXPECT_FALSE(effective);
            save.Write(document.get(), pretty, nullptr, nullptr);
            save.Write(document.get(), pretty, nullptr, nullptr);
            // The writer holds the replaced file again.
            EXPECT_TRUE(Locked());
        }
        EXPECT_EQ(Bytes(), once);
        EXPECT_FALSE(Locked());
    }
    EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
}

TEST_F(DomSaveTest, ReadOnlyAttributeMakesTheWriterReadOnly) {
    dir.Write("h.qrv", "old header");
    ASSERT_TRUE(oq::platform::FileReadOnlySet(dir.Wide("h.qrv").c_str(), true));
    DocumentPtr document = ListDocument(1);
    for (const bool lockFile : {true, false}) {
        bool effective = false;
        Save save(Path(), false, true, lockFile, effective);
        EXPECT_TRUE(effective);
        const ToIntMsgVq error =
            HostValueOf([&] { save.Write(document.get(), false, nullptr, nullptr); });
        EXPECT_EQ(error.CodeGet(), 83u);
        EXPECT_EQ(Text(error), u"domSave(65): ERROR(83): '" + dir.Wide("h.qrv") +
                                   u"' has been opened readonly and cannot be written.");
        EXPECT_EQ(Bytes(), "old header");
        EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
    }
}

TEST_F(DomSaveTest, ReadOnlyGivenThrows83AndCreatesNothing) {
    DocumentPtr document = ListDocument(1);
    bool effective = false;
    Save save(Path(), true, false, false, effective);
    EXPECT_TRUE(effective);
    EXPECT_EQ(HostValueOf([&] { save.Write(document.get(), false, nullptr, nullptr); }).CodeGet(),
              83u);
    EXPECT_TRUE(Names().empty());
}

TEST_F(DomSaveTest, AccessDeniedAtTheFirstOpenTurnsTheWriterReadOnly) {
    dir.Write("h.qrv", "old header");
    oq::platform::fault::OpenAccessDeniedNth(1);
    bool effective = false;
    Save save(Path(), false, true, true, effective);
    EXPECT_TRUE(effective);
    // Held for reading: reads share, writes do not.
    EXPECT_TRUE(Locked());
    const oq::platform::FileHandle reader =
        oq::platform::FileOpen(dir.Wide("h.qrv").c_str(), oq::platform::FileAccess::Read,
                               oq::platform::FileDisposition::OpenExisting);
    EXPECT_NE(reader, oq::platform::kInvalidFileHandle);
    oq::platform::FileClose(reader);
    DocumentPtr document = ListDocument(1);
    EXPECT_EQ(HostValueOf([&] { save.Write(document.get(), false, nullptr, nullptr); }).CodeGet(),
              83u);
    EXPECT_EQ(Bytes(), "old header");
}

TEST_F(DomSaveTest, AccessDeniedOnAReadOnlyFileIsAnError) {
    dir.Write("h.qrv", "old header");
    ASSERT_TRUE(oq::platform::FileReadOnlySet(dir.Wide("h.qrv").c_str(), true));
    oq::platform::fault::OpenAccessDeniedNth(1);
    bool effective = false;
    const ToIntMsgVq error = HostValueOf([&] { Save save(Path(), false, true, true, effective); });
    EXPECT_EQ(error.CodeGet(), 80u);
    EXPECT_EQ(Text(error).rfind(u"No access rights to open \"" + dir.Wide("h.qrv") + u"\"", 0), 0u)
        << std::string(Text(error).begin(), Text(error).end());
}

TEST_F(DomSaveTest, NewFileWithLockIsEmptiedAtConstruction) {
    dir.Write("h.qrv", "old header");
    {
        bool effective = true;
        Save save(Path(), false, false, true, effective);
        EXPECT_FALSE(effective);
        EXPECT_TRUE(Locked());
        ExpectHeldBytes("");
    }
    EXPECT_EQ(Bytes(), "");
    EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
}

TEST_F(DomSaveTest, WithoutLockNothingStaysOpenAndAccessIsCheckedAtWrite) {
    DocumentPtr document = ListDocument(2);
    bool effective = true;
    {
        // A new file: nothing opened before the write, nothing held after it.
        Save save(Path(), false, false, false, effective);
        EXPECT_TRUE(Names().empty());
        save.Write(document.get(), false, nullptr, nullptr);
        EXPECT_FALSE(Locked());
        ExpectFileForm(Bytes());
    }
    dir.Write("h.qrv", "old header");
    Save save(Path(), false, true, false, effective);
    EXPECT_FALSE(effective);
    EXPECT_FALSE(Locked());
    oq::platform::fault::OpenAccessDeniedNth(1);
    const ToIntMsgVq error =
        HostValueOf([&] { save.Write(document.get(), false, nullptr, nullptr); });
    EXPECT_EQ(error.CodeGet(), 80u);
    EXPECT_EQ(Text(error).rfind(u"No access rights to open ", 0), 0u);
    EXPECT_EQ(Bytes(), "old header");
    EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
}

// Every failure of a save leaves the old file as it was, no temporary file, and the file held.
class FailedSaveTest : public DomSaveTest {
  protected:
    void SetUp() override {
        dir.Write("h.qrv", "old header");
        Hold();
    }
    // A new writer (open existing, lock on) holding the file.
    void Hold() { save = std::make_unique<Save>(Path(), false, true, true, effective); }
    // The host error of a failing Write.
    ToIntMsgVq WriteFailure(const DOMDocument* document) {
        return HostValueOf([&] { save->Write(document, false, nullptr, nullptr); });
    }
    // While the writer lives: the file still held and no temporary file beside it.
    void ExpectHeld() {
        EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
        EXPECT_TRUE(Locked());
        ExpectHeldBytes("old header");
    }
    // The writer is ended after the checks that need it: the old bytes are read once it has
    // let go of the file.
    void ExpectUntouched() {
        ExpectHeld();
        save.reset();
        EXPECT_FALSE(Locked());
        EXPECT_EQ(Bytes(), "old header");
        EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
    }
    // Whether a write of the document fails when the nth allocation from now on fails; a
    // failure is host error 81 or std::bad_alloc. The seam is reset either way.
    bool FailsAtAllocation(const DOMDocument* document, std::uint32_t nth) {
        oq::platform::fault::AllocFailNth(nth);
        bool failed = true;
        try {
            save->Write(document, false, nullptr, nullptr);
            failed = false;
        } catch (const ToIntMsgVq& error) {
            EXPECT_EQ(error.CodeGet(), 81u) << nth;
        } catch (const std::bad_alloc&) {
        }
        oq::platform::fault::AllocReset();
        return failed;
    }
    bool effective = true;
    std::unique_ptr<Save> save;
};

TEST_F(FailedSaveTest, ShortWriteAtTheSecondWrite) {
    DocumentPtr document = ListDocument(200);
    oq::platform::fault::WriteLimit(4096 + 10);
    const ToIntMsgVq error = WriteFailure(document.get());
    EXPECT_EQ(error.CodeGet(), 69u);
    EXPECT_EQ(Text(error), u"Not enough bytes written to file!");
    ExpectUntouched();
}

TEST_F(FailedSaveTest, ForbiddenCharacterThrowsTheSerializersException) {
    DocumentPtr document = ListDocument(200);
    Child(document.get(), u"bad", u"a\u0001b");
    try {
        save->Write(document.get(), false, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const xercesc::DOMException& error) {
        EXPECT_EQ(error.code, xercesc::DOMLSException::SERIALIZE_ERR);
    }
    ExpectUntouched();
}

TEST_F(FailedSaveTest, TemporaryNameFailure) {
    DocumentPtr document = ListDocument(2);
    oq::platform::fault::TempNameFailNth(1);
    const ToIntMsgVq error = WriteFailure(document.get());
    EXPECT_EQ(error.CodeGet(), 80u);
    ExpectUntouched();
}

// The held file is let go just before the replacement; a failure of that close still leaves it
// held again, with the old bytes and no temporary file.
TEST_F(FailedSaveTest, CloseFailureOfTheHeldFile) {
    DocumentPtr document = ListDocument(2);
    // The temporary is closed by its move, after the held file's close.
    oq::platform::fault::CloseFailNth(1);
    const ToIntMsgVq error = WriteFailure(document.get());
    EXPECT_EQ(error.CodeGet(), 80u);
    ExpectUntouched();
}

TEST_F(FailedSaveTest, CacheAllocationFailure) {
    DocumentPtr document = ListDocument(2);
    oq::platform::fault::AllocFailAtLeast(4096);
    const ToIntMsgVq error = WriteFailure(document.get());
    EXPECT_EQ(Text(error),
              u"FileFormatTarget(37): ERROR(81): Out of memory error: unable to create cache.");
    ExpectUntouched();
}

TEST_F(FailedSaveTest, FileObjectAllocationFailure) {
    DocumentPtr document = ListDocument(2);
    // Every allocation from the first on fails in turn, each time in a new writer; each failing
    // save leaves the file.
    std::uint32_t failures = 0;
    while (failures < 40 && FailsAtAllocation(document.get(), failures + 1)) {
        ++failures;
        ExpectUntouched();
        Hold();
    }
    ASSERT_GT(failures, 0u);
    ASSERT_LT(failures, 40u);
    save.reset();
    ExpectFileForm(Bytes());

    // One writer failing at every allocation in turn stays held and writes the document once
    // nothing fails.
    dir.Write("h.qrv", "old header");
    Hold();
    std::uint32_t nth = 1;
    for (; nth < 40 && FailsAtAllocation(document.get(), nth); ++nth) ExpectHeld();
    EXPECT_LT(nth, 40u);
    EXPECT_TRUE(Locked());
    save.reset();
    ExpectFileForm(Bytes());
    EXPECT_EQ(Names(), std::set<std::string>{"h.qrv"});
}

TEST_F(FailedSaveTest, TheLibrarysErrorHandlerSeesTheFailure) {
    std::u16string lines;
    oq::platform::DebugOutputCaptureSet(&lines);
    DataCache::Logging::ILogImp log{oq::rgo::String(), 0};
    log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
    QRV::ErrorHandler handler(&log);
    DocumentPtr document = ListDocument(1);
    Child(document.get(), u"bad", u"a\u0001b");
    EXPECT_THROW(save->Write(document.get(), false, nullptr,
                             static_cast<xercesc::DOMErrorHandler*>(&handler)),
                 xercesc::DOMException);
    oq::platform::DebugOutputCaptureSet(nullptr);
    EXPECT_EQ(lines.rfind(u"fatal error xercesc::DOMError : ", 0), 0u)
        << std::string(lines.begin(), lines.end());
    EXPECT_TRUE(handler.ErrorFlagGet());
    ExpectUntouched();
}

TEST_F(DomSaveTest, LinkKeepsPointingAtTheReplacedFile) {
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine makes no symbolic links";
    dir.Write("h.qrv", "old header");
    fs::create_symlink("h.qrv", dir.Path() / "link.qrv");
    DocumentPtr document = ListDocument(2);
    {
        bool effective = true;
        Save save(Path("link.qrv"), false, true, true, effective);
        save.Write(document.get(), false, nullptr, nullptr);
        EXPECT_TRUE(Locked("h.qrv"));
    }
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.qrv"));
    EXPECT_EQ(fs::read_symlink(dir.Path() / "link.qrv"), "h.qrv");
    ExpectFileForm(Bytes("h.qrv"));
    EXPECT_EQ(Names(), (std::set<std::string>{"h.qrv", "link.qrv"}));
}

TEST_F(DomSaveTest, ReplacedFileKeepsItsPermissions) {
    dir.Write("h.qrv", "old header");
#ifdef _WIN32
    // No mode bits on Windows: the writable state is what the replaced file keeps.
    const fs::perms mode = fs::status(dir.Path() / "h.qrv").permissions();
#else
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir.Path() / "h.qrv", mode);
#endif
    DocumentPtr document = ListDocument(2);
    bool effective = true;
    Save save(Path(), false, true, false, effective);
    save.Write(document.get(), false, nullptr, nullptr);
    EXPECT_EQ(fs::status(dir.Path() / "h.qrv").permissions(), mode);
    ExpectFileForm(Bytes());

    // A new file gets the mode any new file gets, not the private one of a temporary file.
    Save fresh(Path("new.qrv"), false, false, false, effective);
    fresh.Write(document.get(), false, nullptr, nullptr);
    std::ofstream(dir.Path() / "plain.qrv").put('x');
    EXPECT_EQ(fs::status(dir.Path() / "new.qrv").permissions(),
              fs::status(dir.Path() / "plain.qrv").permissions());
}

// A save syncs the folder after its rename; a failed sync is a failed save whose new content is
// in place, which ReplacedGet tells from a failure that left the old file.
TEST_F(FailedSaveTest, FolderSyncAfterTheRename) {
    DocumentPtr document = ListDocument(2);
    const std::uint64_t syncs = oq::platform::fault::FileCallsGet().folderSyncs;
    save->Write(document.get(), false, nullptr, nullptr);
    EXPECT_EQ(oq::platform::fault::FileCallsGet().folderSyncs, syncs + 1);
    EXPECT_TRUE(save->ReplacedGet());
    const std::string saved = Bytes();

    dir.Write("other.qrv", "x");
    oq::platform::fault::FolderSyncFailNth(1);
    EXPECT_EQ(WriteFailure(document.get()).CodeGet(), 80u);
    EXPECT_TRUE(save->ReplacedGet());
    EXPECT_TRUE(Locked());
    EXPECT_EQ(Bytes(), saved);

    oq::platform::fault::TempNameFailNth(1);
    WriteFailure(document.get());
    EXPECT_FALSE(save->ReplacedGet());
    EXPECT_EQ((Names()), (std::set<std::string>{"h.qrv", "other.qrv"}));
}

}  // namespace
