/*
 * Runs the file-set operations of `QRV::IFileImp` on real files in a temporary folder: listing,
 * copying, renaming, deleting and checking write access for a header and the bulk files its urls
 * name. A test lays out a folder through the `FileSetTest` fixture, calls the shared `files`
 * object and then compares the folder's content, the rewritten urls or the error. For refusals the
 * content is captured first and must be equal afterwards, so a refusal that has already changed a
 * file fails the test. Expected refusal texts include a line number, which is compared like the
 * rest of the message.
 */
#include "host/file_set.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/file_replace.h"
#include "host/error_value.h"
#include "host/tests/file_set_test_util.h"
#include "host/tests/host_value_util.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/testing/wine.h"

namespace {

namespace fs = std::filesystem;
using DataCache::ToIntMsgVq;
using oq::host::testing::FileSetTest;
using oq::host::testing::HeaderText;
using oq::host::testing::HostValueOf;
using oq::host::testing::Narrow;
using oq::host::testing::Text;
using oq::host::testing::UrlsOf;
using oq::rgo::String;

// The length comes from the two pointers, so the result does not depend on a terminator.
std::u16string U(const String& text) {
    return std::u16string(text.Begin(), text.End());
}

// The list goes in with a "stale" entry, so a comparison of the result also shows that
// `FileListGet` replaces earlier content instead of appending to it.
std::vector<std::u16string> ListOf(QRV::IFileImp* files, const String& header) {
    oq::rgo::Vector<String> list;
    list.PushBack(String(u"stale"));
    files->FileListGet(header, list);
    std::vector<std::u16string> out;
    for (const String* path = list.Begin(); path != list.End(); ++path) out.push_back(U(*path));
    return out;
}

std::u16string Located(int line, const std::u16string& text) {
    const std::string number = std::to_string(line);
    return u"IFileImp(" + std::u16string(number.begin(), number.end()) + u"): ERROR(80): " + text;
}

// Expects host error 80 with the located text of `line`.
template <class F>
void ExpectRefusal(F action, int line, const std::u16string& text) {
    // Holds the error that came out of `action`; its code and its text are checked separately
    // below.
    const ToIntMsgVq error = HostValueOf(action);
    EXPECT_EQ(error.CodeGet(), 80U);
    // Both sides pass through `Narrow` so that a mismatch prints as plain text. Units of 0x80 and
    // above become '?' on both sides.
    EXPECT_EQ(Narrow(Text(error)), Narrow(Located(line, text)));
}

// The bulk files are never written here, so the listing has to work from the header alone.
TEST_F(FileSetTest, ListsTheHeaderThenEachBulkFileOnceInNoCaseOrder) {
    Header("h.qrv", {"b.qrx", "a.qrx", "B.QRX", "sub/c.qrx"});
    // Four urls give three bulk entries: "B.QRX" equals "b.qrx" when case is ignored, and the
    // spelling that came first in the header stays. The entries are sorted, so a.qrx precedes
    // b.qrx although the header names b.qrx first.
    EXPECT_EQ(ListOf(files, P("h.qrv")),
              (std::vector<std::u16string>{dir.Wide("h.qrv"), dir.Wide("a.qrx"), dir.Wide("b.qrx"),
                                           dir.Wide("sub/c.qrx")}));
    // Only the children "file" of the first "kor:include" count, and only with a url.
    Write("o.qrv",
          "<kor:qrv><kor:include><file/><x url=\"x.qrx\"/><file url=\"f.qrx\"/></kor:include>"
          "<kor:include><file url=\"g.qrx\"/></kor:include><file url=\"y.qrx\"/></kor:qrv>");
    // Of the five candidates only f.qrx remains: the first "file" has no url, "x" is another
    // element, g.qrx is in a second include and y.qrx is outside any include.
    EXPECT_EQ(ListOf(files, P("o.qrv")),
              (std::vector<std::u16string>{dir.Wide("o.qrv"), dir.Wide("f.qrx")}));
}

// Listing, delete, copy and rename must all report the same error for a bad header, because none
// of them can know the set without reading it.
TEST_F(FileSetTest, HeadersThatDoNotParseOrAreNotQrvAreRefused) {
    Write("empty.qrv", "");
    Write("root.qrv", "<qrv/>");
    Write("text.qrv", "not XML at all");
    const std::u16string sax = u"An unknown error occurred during file parsing: SAXException";
    // "missing.qrv" is deliberately not written: a header that does not exist is reported with the
    // same text as one that cannot be parsed. Well-formed XML with the wrong root element has its
    // own text.
    const struct {
        const char* name;
        int line;
        std::u16string text;
    } cases[] = {{"empty.qrv", 239, sax},
                 {"root.qrv", 207, u"The XML file contents are not in the QRV format."},
                 {"missing.qrv", 239, sax},
                 {"text.qrv", 239, sax}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Content();
        oq::rgo::Vector<String> list;
        ExpectRefusal([&] { files->FileListGet(P(c.name), list); }, c.line, c.text);
        ExpectRefusal([&] { files->Delete(P(c.name)); }, c.line, c.text);
        // The target folder exists during the copy and the rename, so the header is the only
        // reason left for a refusal.
        fs::create_directories(Fs("other"));
        ExpectRefusal([&] { files->Copy(P(c.name), P("other/n.qrv")); }, c.line, c.text);
        ExpectRefusal([&] { files->Rename(P(c.name), P("other/n.qrv")); }, c.line, c.text);
        // `before` was taken without this folder, so it has to go before the comparison.
        // `fs::remove` throws on a folder that is not empty, so a file left in it by a refused
        // operation also fails the test.
        fs::remove(Fs("other"));
        EXPECT_EQ(Content(), before);
    }
}

// The leading "data" of a bulk name is replaced by the target's "new", and its folder is dropped:
// sub/data_1.qrx becomes other/new_1.qrx, directly beside the new header.
TEST_F(FileSetTest, CopyRenamesTheBulkFilesAfterTheTargetAndPointsTheUrlsAtThem) {
    Header("data.qrv", {"data.qrx", "sub/data_1.qrx"});
    Write("data.qrx", "first");
    Write("sub/data_1.qrx", "second");
    fs::create_directories(Fs("other"));
    // Taken before the copy and extended by the three new files below, so the final comparison
    // also proves that the source set is unchanged and no temporary is left.
    auto expected = Content();
    files->Copy(P("data.qrv"), P("other/new.qrv"));
    const auto content = Content();
    EXPECT_EQ(content.at("other/new.qrx"), "first");
    EXPECT_EQ(content.at("other/new_1.qrx"), "second");
    EXPECT_EQ(UrlsOf(Fs("other/new.qrv")), (std::vector<std::u16string>{u"new.qrx", u"new_1.qrx"}));
    // Apart from the urls the header is the source's.
    std::string header = content.at("other/new.qrv");
    // This element lies outside the include, so it must survive the rewriting of the urls.
    EXPECT_NE(header.find("<v n=\"1\">text</v>"), std::string::npos) << header;
    expected["other/new.qrv"] = header;
    expected["other/new.qrx"] = "first";
    expected["other/new_1.qrx"] = "second";
    EXPECT_EQ(content, expected);
}

// A bulk name is changed only if it starts with the header's name in the same letter case. With
// data.qrv, "data_1.qrx" becomes "new_1.qrx", while "DATA_1.qrx" and "values.qrx" keep their
// names. A kept name is fine in another folder, but in the source's folder it would be the source
// file itself, so the operation is refused.
TEST_F(FileSetTest, BulkNamesWithoutTheHeaderNameKeepTheirNameOrCannotShareTheFolder) {
    const struct {
        std::vector<std::string> urls;
        const char* target;
        const char* expect;  // the new bulk file, or null for the refusal of line 352
    } cases[] = {
        {{"values.qrx"}, "other/new.qrv", "other/values.qrx"},
        {{"values.qrx"}, "new.qrv", nullptr},
        {{"DATA_1.qrx"}, "other/new.qrv", "other/DATA_1.qrx"},
        {{"DATA_1.qrx"}, "new.qrv", nullptr},
        {{"data_1.qrx"}, "new.QRV", "new_1.qrx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        oq::testing::FolderLay(
            dir.Path(),
            {{"data.qrv", HeaderText(c.urls)}, {c.urls[0], "bulk"}, {"other", "<dir>"}});
        const auto before = Content();
        // A rename is refused with the same text as a copy, including the word "Copying".
        if (c.expect == nullptr) {
            ExpectRefusal([&] { files->Copy(P("data.qrv"), P(c.target)); }, 352,
                          u"Copying a file to same folder is impossible, because it is not clear "
                          u"how to rename the binary component (qrx) files!");
            ExpectRefusal([&] { files->Rename(P("data.qrv"), P(c.target)); }, 352,
                          u"Copying a file to same folder is impossible, because it is not clear "
                          u"how to rename the binary component (qrx) files!");
            EXPECT_EQ(Content(), before);
            // A refused case produces no new bulk file to look up.
            continue;
        }
        files->Copy(P("data.qrv"), P(c.target));
        EXPECT_EQ(Content().at(c.expect), "bulk");
    }
}

// Extensions are compared without regard to letter case, so ".QRV" is accepted for ".qrv", and the
// target keeps the spelling the caller gave.
TEST_F(FileSetTest, TheTargetKeepsTheExtensionInAnyLetterCase) {
    Header("data.qrv", {});
    fs::create_directories(Fs("other"));
    files->Copy(P("data.qrv"), P("other/a.QRV"));
    // The header names no bulk files, so there is no url to change and the copy must equal the
    // source byte for byte.
    EXPECT_EQ(dir.Read("other/a.QRV"), dir.Read("data.qrv"));
    const auto before = Content();
    ExpectRefusal([&] { files->Copy(P("data.qrv"), P("other/b.xml")); }, 329,
                  u"You cannot give the copied file a different file extension than the original "
                  u"file.");
    EXPECT_EQ(Content(), before);
}

// The check answers by its return value. A header that does not exist counts as writable and is
// not created, whereas a bulk file that a header names but that is missing is created empty and
// stays.
TEST_F(FileSetTest, WriteAccessCheck) {
    EXPECT_TRUE(files->WriteAccessCheck(P("none.qrv")));
    EXPECT_TRUE(Content().empty());
    Header("h.qrv", {"h.qrx"});
    EXPECT_TRUE(files->WriteAccessCheck(P("h.qrv")));
    EXPECT_EQ(Content().at("h.qrx"), "");  // made, empty
    ReadOnly("h.qrx");
    EXPECT_FALSE(files->WriteAccessCheck(P("h.qrv")));
    // Write permission is given back first, so that the open handle below is the only thing that
    // can make the next check fail.
    fs::permissions(Fs("h.qrx"), fs::perms::owner_write, fs::perm_options::add);
    // The handle asks for read access only, and that is already enough for the check to answer
    // false while it is open.
    const oq::platform::FileHandle held =
        oq::platform::FileOpen(P("h.qrx").CStr(), oq::platform::FileAccess::Read,
                               oq::platform::FileDisposition::OpenExisting);
    ASSERT_NE(held, oq::platform::kInvalidFileHandle);
    EXPECT_FALSE(files->WriteAccessCheck(P("h.qrv")));
    oq::platform::FileClose(held);
    // The same check passes once the handle is closed, so the earlier answer came from the handle
    // and not from a leftover permission.
    EXPECT_TRUE(files->WriteAccessCheck(P("h.qrv")));
}

// One read-only bulk file blocks the whole set, both as the source of a delete or rename and as
// the target that would be replaced.
TEST_F(FileSetTest, ASetWithAReadOnlyBulkFileIsNeitherDeletedNorRenamedNorReplaced) {
    Header("h.qrv", {"h.qrx"});
    Write("h.qrx", "bulk");
    ReadOnly("h.qrx");
    Header("s.qrv", {});
    fs::create_directories(Fs("other"));
    const auto before = Content();
    ExpectRefusal([&] { files->Delete(P("h.qrv")); }, 82,
                  u"One of the files is write-protected. The delete was not performed.");
    ExpectRefusal([&] { files->Rename(P("h.qrv"), P("other/n.qrv")); }, 146,
                  u"One of the files cannot be written. The rename was not performed.");
    // s.qrv names no bulk files, so this copy would not write h.qrx at all. It is refused because
    // h.qrx belongs to the set already at the target.
    ExpectRefusal([&] { files->Copy(P("s.qrv"), P("h.qrv")); }, 112,
                  u"The target cannot be written. The copy was not performed.");
    // The two spaces in the expected text are part of the message.
    ExpectRefusal([&] { files->Rename(P("s.qrv"), P("h.qrv")); }, 149,
                  u"The target cannot be written.  The rename was not performed.");
    EXPECT_EQ(Content(), before);
}

// The first half shows that delete leaves the emptied folder "sub" and a bulk file the header does
// not name. The second half makes one delete call fail in the middle of the set.
TEST_F(FileSetTest, DeleteRemovesTheSetAndReportsEveryFileItCouldNotRemove) {
    Header("h.qrv", {"h.qrx", "sub/a.qrx", "b.qrx"});
    Write("h.qrx", "1");
    Write("sub/a.qrx", "2");
    Write("b.qrx", "3");
    Write("other.qrx", "kept");
    files->Delete(P("h.qrv"));
    EXPECT_EQ(Content(),
              (std::map<std::string, std::string>{{"other.qrx", "kept"}, {"sub", "<dir>"}}));
    Header("h.qrv", {"h.qrx", "a.qrx", "b.qrx"});
    Write("h.qrx", "1");
    Write("a.qrx", "2");
    Write("b.qrx", "3");
    // The count follows the order of the listing: the header first, then the bulk files sorted by
    // name.
    oq::platform::fault::DeleteFailNth(3);  // the header, a.qrx, then b.qrx
    const ToIntMsgVq error = HostValueOf([&] { files->Delete(P("h.qrv")); });
    EXPECT_EQ(error.CodeGet(), 80U);
    // This text has no "IFileImp(...)" prefix, unlike the refusals, and ends with a line break
    // after the file's path.
    EXPECT_EQ(Text(error), u"unable to delete '" + dir.Wide("b.qrx") + u"'\n");
    // h.qrx comes after b.qrx in the listing and is gone too, so delete goes on past a file it
    // cannot remove.
    EXPECT_EQ(Content(), (std::map<std::string, std::string>{
                             {"b.qrx", "3"}, {"other.qrx", "kept"}, {"sub", "<dir>"}}));
}

TEST_F(FileSetTest, QueryInterfaceAnswersTheFileSetIdOnly) {
    // Starts as a non-null value, so the null seen after the failed query proves that the call
    // cleared it.
    void* out = &out;
    // Even the id of `IUnknown` is turned down, so callers have to ask for `IID_IFile`.
    EXPECT_EQ(files->QueryInterface(DataCache::IID_IUnknown, &out), DataCache::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(files->QueryInterface(DataCache::plugin::IID_IFile, &out), DataCache::S_OK);
    EXPECT_EQ(out, static_cast<DataCache::plugin::IFile*>(files));
    // The successful query added a reference. Giving it back leaves the one that the fixture's
    // destructor releases.
    EXPECT_EQ(files->Release(), 1U);
    EXPECT_EQ(files->QueryInterface(DataCache::plugin::IID_IFile, nullptr), DataCache::E_POINTER);
    // A new object starts with one reference that belongs to its creator, hence 2 after `AddRef`
    // and 0 after two releases.
    QRV::IFileImp* other = new (std::nothrow) QRV::IFileImp;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->AddRef(), 2U);
    EXPECT_EQ(other->Release(), 1U);
    EXPECT_EQ(other->Release(), 0U);
}

// "./h.qrx" and "h.qrx" name the same file, so the bulk file stays in place while its url is
// rewritten to the plain name.
TEST_F(FileSetTest, RenameOntoItselfKeepsTheHeaderAndRewritesItsUrls) {
    Header("h.qrv", {"./h.qrx"});
    Write("h.qrx", "bulk");
    files->Rename(P("h.qrv"), P("h.qrv"));
    EXPECT_EQ(UrlsOf(Fs("h.qrv")), std::vector<std::u16string>{u"h.qrx"});
    EXPECT_EQ(Content().size(), 2U);
    EXPECT_EQ(dir.Read("h.qrx"), "bulk");
    // Names that differ only in letter case mean one file there, so H.QRV is the same header. The
    // url takes the new spelling, "H.qrx", and the bulk file can still be read as "h.qrx".
    if (oq::testing::UnderWine()) {
        files->Rename(P("h.qrv"), P("H.QRV"));
        EXPECT_EQ(Content().size(), 2U);
        EXPECT_EQ(dir.Read("h.qrx"), "bulk");
        EXPECT_EQ(UrlsOf(Fs("h.qrv")), std::vector<std::u16string>{u"H.qrx"});
    }
}

#ifndef _WIN32
// Data.qrv and data.qrv are different names here, so both files must move. A total of two entries
// shows that the old names are gone.
TEST_F(FileSetTest, RenameInAnotherLetterCaseIsARealRenameOnACaseSensitiveSystem) {
    Header("Data.qrv", {"Data.qrx"});
    Write("Data.qrx", "bulk");
    files->Rename(P("Data.qrv"), P("data.qrv"));
    const auto content = Content();
    EXPECT_EQ(content.size(), 2U);
    EXPECT_EQ(content.at("data.qrx"), "bulk");
    EXPECT_EQ(UrlsOf(Fs("data.qrv")), std::vector<std::u16string>{u"data.qrx"});
}
#endif

// Targets are worked out for the whole set before anything is written. In the first case
// sub1/values.qrx and sub2/values.qrx both lose their folder and would become other/values.qrx. In
// the second, h.qrx would become t/n.qrx, which is already a bulk file of the source and keeps its
// name.
TEST_F(FileSetTest, TwoFilesOfTheSetThatWouldGetOneNameAreRefused) {
    const struct {
        std::map<std::string, std::string> set;
        const char* source;
        const char* target;
        const char* name;      // the name in the refusal
        const char* selfCopy;  // a bulk file that a copy maps onto itself, refused first
        bool copyOnly;
    } cases[] = {
        {{{"q.qrv", HeaderText({"sub1/values.qrx", "sub2/values.qrx"})},
          {"sub1/values.qrx", "1"},
          {"sub2/values.qrx", "2"},
          {"other", "<dir>"}},
         "q.qrv",
         "other/new.qrv",
         "other/values.qrx",
         nullptr,
         false},
        {{{"h.qrv", HeaderText({"h.qrx", "t/n.qrx"})}, {"h.qrx", "1"}, {"t/n.qrx", "2"}},
         "h.qrv",
         "t/n.qrv",
         "t/n.qrx",
         "t/n.qrx",
         false},
        {{{"h.qrv", HeaderText({"t/v.qrx"})}, {"t/v.qrx", "1"}},
         "h.qrv",
         "t/n.qrv",
         nullptr,
         "t/v.qrx",
         true},
        // A new or old bulk path on the "~" name of the target header, which is written first.
        {{{"a.qrv", HeaderText({"a.qrv~"})}, {"a.qrv~", "1"}, {"other", "<dir>"}},
         "a.qrv",
         "other/b.qrv",
         "other/b.qrv~",
         nullptr,
         false},
        {{{"h.qrv", HeaderText({"t/n.qrv~"})}, {"t/n.qrv~", "1"}},
         "h.qrv",
         "t/n.qrv",
         "t/n.qrv~",
         "t/n.qrv~",
         false},
        // A copy onto a bulk file of its source would overwrite it with the new header.
        {{{"a.qrv", HeaderText({"sub/ab.qrv"})}, {"sub/ab.qrv", HeaderText({})}},
         "a.qrv",
         "sub/ab.qrv",
         "sub/ab.qrv",
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        for (const bool copy : {true, false}) {
            // These sets are refused for a copy only, so the rename is not tried.
            if (!copy && c.copyOnly) continue;
            oq::host::testing::MakeWritable(dir.Path());
            oq::testing::FolderLay(dir.Path(), c.set);
            const auto before = Content();
            const auto run = [&] {
                if (copy) {
                    files->Copy(P(c.source), P(c.target));
                } else {
                    files->Rename(P(c.source), P(c.target));
                }
            };
            // A copy that maps a bulk file onto itself gets this error ahead of the name clash. A
            // rename may leave a file where it is, so for the same set it reports the clash
            // instead.
            if (copy && c.selfCopy != nullptr) {
                ExpectRefusal(run, 133,
                              u"Unable to copy '" + dir.Wide(c.selfCopy) + u"' to '" +
                                  dir.Wide(c.selfCopy) + u"'.");
            } else {
                ExpectRefusal(run, 356,
                              u"Two files of the file set would get the same name '" +
                                  dir.Wide(c.name) + u"'. The operation was not performed.");
            }
            EXPECT_EQ(Content(), before);
        }
    }
#ifndef _WIN32
    // b.qrx and B.QRX are two files here, which the set keeps as one name.
    oq::testing::FolderLay(dir.Path(), {{"h.qrv", HeaderText({"b.qrx", "B.QRX"})},
                                        {"b.qrx", "1"},
                                        {"B.QRX", "2"},
                                        {"other", "<dir>"}});
    const auto before = Content();
    // Neither name starts with "h", so both would be kept. The refusal shows the spelling that
    // comes first in the header, b.qrx.
    ExpectRefusal([&] { files->Copy(P("h.qrv"), P("other/n.qrv")); }, 356,
                  u"Two files of the file set would get the same name '" + dir.Wide("other/b.qrx") +
                      u"'. The operation was not performed.");
    EXPECT_EQ(Content(), before);
#endif
}

// The header's name before the extension is empty, and an empty name is the start of any bulk
// name. So "x" is simply put in front: ".qrx" becomes "x.qrx".
TEST_F(FileSetTest, AHeaderNamedOnlyByItsExtensionCopies) {
    Header(".qrv", {".qrx"});
    Write(".qrx", "bulk");
    fs::create_directories(Fs("other"));
    files->Copy(P(".qrv"), P("other/x.qrv"));
    EXPECT_EQ(dir.Read("other/x.qrx"), "bulk");
    EXPECT_EQ(UrlsOf(Fs("other/x.qrv")), std::vector<std::u16string>{u"x.qrx"});
}

// The urls cover a rooted path, a parent folder, a network share, an empty url, the header itself
// and a folder. Each stands beside the valid "h.qrx", so one bad url is enough to refuse the whole
// set.
TEST_F(FileSetTest, UrlsOutsideTheSetAreRefusedBeforeAnythingChanges) {
    fs::create_directories(Fs("folder.qrx"));
    std::vector<std::string> urls = {"/data/x.qrx", "../x.qrx",  "\\\\srv\\s\\x.qrx", "",
                                     "h.qrv",       "folder.qrx"};
#ifndef _WIN32
    // A backslash is an ordinary character in file names on these systems, yet the url is refused
    // like "../x.qrx".
    urls.push_back("..\\x.qrx");
#endif
    // A drive letter without a slash is relative to that drive's current folder, not to the
    // header's.
    if (oq::testing::UnderWine()) urls.push_back("C:x.qrx");
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        oq::testing::FolderLay(dir.Path(), {{"h.qrv", HeaderText({"h.qrx", url})},
                                            {"h.qrx", "bulk"},
                                            {"folder.qrx", "<dir>"},
                                            {"other", "<dir>"}});
        const auto before = Content();
        const std::u16string text = u"The QRV header file refers to '" +
                                    std::u16string(url.begin(), url.end()) +
                                    u"', which cannot be a binary component (qrx) file of this "
                                    u"file set. The operation was not performed.";
        ExpectRefusal([&] { files->Delete(P("h.qrv")); }, 248, text);
        ExpectRefusal([&] { files->Copy(P("h.qrv"), P("other/n.qrv")); }, 248, text);
        ExpectRefusal([&] { files->Rename(P("h.qrv"), P("other/n.qrv")); }, 248, text);
        // The write check answers false for such a header instead of throwing.
        EXPECT_FALSE(files->WriteAccessCheck(P("h.qrv")));
        // Listing does not refuse the url: it returns the header, h.qrx and the bad entry, which
        // makes three.
        EXPECT_EQ(ListOf(files, P("h.qrv")).size(), 3U);
        EXPECT_EQ(Content(), before);
    }
}

// Membership depends on where the url leads, not on how it is written. After the copy the new
// header holds the relative name n.qrx, so it no longer points at the source's folder.
TEST_F(FileSetTest, AnAbsoluteUrlBesideTheHeaderIsAMemberLikeARelativeOne) {
    const std::u16string wide = dir.Wide("h.qrx");
    const std::string url = Narrow(wide);
    fs::create_directories(Fs("other"));
    Header("h.qrv", {url});
    Write("h.qrx", "bulk");
    files->Copy(P("h.qrv"), P("other/n.qrv"));
    EXPECT_EQ(dir.Read("other/n.qrx"), "bulk");
    EXPECT_EQ(UrlsOf(Fs("other/n.qrv")), std::vector<std::u16string>{u"n.qrx"});
    files->Rename(P("h.qrv"), P("other/m.qrv"));
    EXPECT_EQ(dir.Read("other/m.qrx"), "bulk");
    files->Delete(P("other/n.qrv"));
    // The rename has taken h.qrv and h.qrx away and the delete has removed the n set, so only the
    // m set remains in "other".
    EXPECT_EQ(Content(),
              (std::map<std::string, std::string>{{"other", "<dir>"},
                                                  {"other/m.qrv", dir.Read("other/m.qrv")},
                                                  {"other/m.qrx", "bulk"}}));
}

// The copy takes over the read-only state of the header, and that state must not keep the new urls
// from being written.
TEST_F(FileSetTest, CopyOfAReadOnlyHeaderIsReadOnlyWithItsUrlsRewritten) {
    Header("h.qrv", {"h.qrx"});
    Write("h.qrx", "bulk");
    ReadOnly("h.qrv");
    fs::create_directories(Fs("other"));
    files->Copy(P("h.qrv"), P("other/n.qrv"));
    EXPECT_TRUE(IsReadOnly("other/n.qrv"));
    EXPECT_EQ(UrlsOf(Fs("other/n.qrv")), std::vector<std::u16string>{u"n.qrx"});
    // Five entries are the two source files, the folder "other" and the two copies, so no
    // temporary is left.
    EXPECT_EQ(Content().size(), 5U);
}

TEST_F(FileSetTest, CopyOverAnExistingSetReplacesItsFiles) {
    Header("h.qrv", {"h.qrx"});
    Write("h.qrx", "new bulk");
    Header("other/n.qrv", {"n.qrx"});
    Write("other/n.qrx", "old bulk");
    files->Copy(P("h.qrv"), P("other/n.qrv"));
    const auto content = Content();
    EXPECT_EQ(content.size(), 5U) << oq::testing::ContentList(content);
    EXPECT_EQ(content.at("other/n.qrx"), "new bulk");
    EXPECT_EQ(UrlsOf(Fs("other/n.qrv")), std::vector<std::u16string>{u"n.qrx"});
}

// Crashed copies leave temporaries of the new files beside them, some of them temporaries of a
// staging temporary. The next complete copy or rename onto the set removes the stale ones (old,
// or young and held by nobody) of every file it writes; a held one and other files' stay.
TEST_F(FileSetTest, CopyAndRenameRemoveTheStaleTemporariesOfTheFilesTheyWrite) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "rename");
        // The second round has to start without the set and the held temporaries that the copy
        // left in this folder.
        fs::remove_all(dir.Path() / "other");
        Header("h.qrv", {"h.qrx"});
        Write("h.qrx", "new bulk");
        Header("other/n.qrv", {"n.qrx"});
        Write("other/n.qrx", "old bulk");
        // `TemporaryNameFor` returns a whole path, while the helpers here take names relative to
        // the folder, so only the last part is kept.
        const auto temporaryOf = [&](const std::string& name) {
            return fs::path(oq::rgo::osdep::TemporaryNameFor(dir.Wide("other/" + name).c_str()))
                .filename()
                .string();
        };
        const auto nestedOf = [&](const std::string& name) {
            return "." + temporaryOf(name) + ".0123456789abcdef.tmp";
        };
        const std::vector<std::string> stale = {temporaryOf("n.qrx"), nestedOf("n.qrx"),
                                                temporaryOf("n.qrv"), nestedOf("n.qrv")};
        for (const std::string& name : stale) {
            Write("other/" + name, "stale");
            fs::last_write_time(Fs("other/" + name), old);
        }
        // These are written just now and keep their current time, and no handle is open on them,
        // so they stand for a copy that crashed a moment ago.
        const std::vector<std::string> young = {temporaryOf("n.qrx"), nestedOf("n.qrx")};
        for (const std::string& name : young) Write("other/" + name, "crashed");
        // The handles stay open during the operation, which is what sets these files apart from
        // the young ones above.
        std::vector<oq::platform::FileHandle> held;
        std::vector<std::string> live = {temporaryOf("n.qrx"), nestedOf("n.qrx")};
        for (const std::string& name : live) {
            held.push_back(oq::platform::FileCreatePrivate(dir.Wide("other/" + name).c_str()));
            ASSERT_NE(held.back(), oq::platform::kInvalidFileHandle);
        }
        // As old as the stale files, but it belongs to x.qrx, which this operation does not write,
        // so it must stay.
        const std::string others = nestedOf("x.qrx");
        Write("other/" + others, "not ours");
        fs::last_write_time(Fs("other/" + others), old);

        if (copy) {
            files->Copy(P("h.qrv"), P("other/n.qrv"));
        } else {
            files->Rename(P("h.qrv"), P("other/n.qrv"));
        }
        const auto content = Content();
        // After a copy: two source files, the folder, two target files, two held temporaries and
        // the one of x.qrx make 8. A rename takes the two source files away, which leaves 6.
        EXPECT_EQ(content.size(), (copy ? 8U : 6U)) << oq::testing::ContentList(content);
        EXPECT_EQ(content.at("other/n.qrx"), "new bulk");
        for (const std::string& name : live) EXPECT_EQ(content.count("other/" + name), 1U) << name;
        EXPECT_EQ(content.count("other/" + others), 1U);
        for (const oq::platform::FileHandle handle : held) oq::platform::FileClose(handle);
    }
}

#ifndef _WIN32
// The link itself must be replaced. Writing through it would change outside.txt, which is
// read-only so that a lifted write protection would show as well.
TEST_F(FileSetTest, ALinkAtANewNameIsReplacedWithoutTouchingTheFileItNames) {
    Header("h.qrv", {"h.qrx"});
    Write("h.qrx", "new bulk");
    Write("outside.txt", "kept");
    ReadOnly("outside.txt");
    fs::create_directories(Fs("other"));
    fs::create_symlink(Fs("outside.txt"), Fs("other/n.qrx"));
    files->Copy(P("h.qrv"), P("other/n.qrv"));
    EXPECT_EQ(dir.Read("other/n.qrx"), "new bulk");
    EXPECT_EQ(dir.Read("outside.txt"), "kept");
    EXPECT_TRUE(IsReadOnly("outside.txt"));
}
#endif

}  // namespace
