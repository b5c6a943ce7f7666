/*
 * Checks how QRV::UriResolver turns model and file URIs into paths, how it chooses among target
 * models and which errors it raises, along with the parsing and separator helpers of
 * QRV::uriHelper. Most tests set a model directory on a testhost::RootModel, wrap a resolver for
 * it in Resolver and compare the path it returns. TargetModelCheck reports on resolutions made
 * earlier on the same resolver, so the order of resolving and checking matters. Tests that pass a
 * PathStyle work on path text and cover Windows and POSIX rules on either platform, while those
 * with ModelDirectory use real files in the native style.
 */
#include "model/uri_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/path.h"
#include "model/tests/model_test_util.h"
#include "model/uri_helper.h"
#include "platform/alloc.h"
#include "platform/testing/temp_dir.h"
#include "testhost/root_model.h"

namespace {

using model_test::Based;
using model_test::HostValueOf;
using model_test::Narrow;
using model_test::Std;
using oq::platform::PathStyle;
using oq::rgo::String;

constexpr PathStyle kStyles[] = {PathStyle::Posix, PathStyle::Windows};

// A = the namespace base + "DataModels/KOR".
std::u16string A(const char16_t* version) {
    // The version is appended as it stands, so cases can pass malformed ones: A(u"1_x") ends in
    // "DataModels/KOR/1_x".
    return Based(u"DataModels/KOR/") + version;
}

// A resolver on the test host's info interface; released at the end of the scope.
struct Resolver {
    Resolver(testhost::Model& model, const std::u16string& base, const std::u16string& targets,
             bool strict, PathStyle style = oq::rgo::osdep::kNativeStyle)
        : resolver(QRV::UriResolverCreate(&model, String(base.c_str()), String(targets.c_str()),
                                          strict, style)) {}
    // A copy would release the same reference a second time.
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;
    ~Resolver() { resolver->Release(); }
    QRV::UriResolver* operator->() const { return resolver; }

    // Host errors pass through to the caller. The call also counts as a resolution for
    // TargetModelCheck, which the strict tests use while ignoring the returned path.
    std::u16string Path(const std::u16string& uri, const char16_t* suffix = u".xml") const {
        String path;
        resolver->PathResolve(String(uri.c_str()), String(suffix), path);
        return Std(path);
    }

    // Holds the one reference that creation returned.
    QRV::UriResolver* resolver;
};

TEST(UriResolver, TargetRules) {
    // A file is read unchanged if its version is no newer than a target of the same name and first
    // number: 1_0 fits 1_2. A newer one with the same first number is read as the target, so 1_5
    // becomes 1_2, while 2_0 fits nothing. Missing numbers count as zero: 1_2_0 stays as it is,
    // but 1_2_1 maps to 1_2. 1_02 and +1_2 have the target's numbers in another spelling and take
    // the target's URI. Without targets no file is accepted.
    const struct {
        std::u16string targets;
        std::u16string file;
        std::u16string modelUri;  // the URI read: the file's own or a target's
        bool check;               // TargetModelCheck after the resolution, not strict
        bool accepted;            // a strict check passes
    } cases[] = {
        {A(u"1_2"), A(u"1_0"), A(u"1_0"), false, true},
        {A(u"1_2"), A(u"1_5"), A(u"1_2"), true, true},
        {A(u"1_2"), A(u"2_0"), A(u"2_0"), false, false},
        {A(u"1_2"), A(u"1_2_0"), A(u"1_2_0"), false, true},
        {A(u"1_2"), A(u"1_2_1"), A(u"1_2"), true, true},
        {A(u"1_2"), A(u"1"), A(u"1"), false, true},
        {A(u"1_2"), A(u"1_"), A(u"1_"), false, true},
        {A(u"1_2"), A(u"1_02"), A(u"1_2"), true, true},
        {A(u"1_2"), A(u"+1_2"), A(u"1_2"), true, true},
        {A(u"1_2"), Based(u"datamodels/kor/1_2"), Based(u"datamodels/kor/1_2"), false, true},
        {A(u"1_2"), A(u"1_x"), A(u"1_x"), false, false},
        {A(u"1_2"), A(u" 1_2"), A(u" 1_2"), false, false},
        // A target that takes the model unchanged wins over an earlier one that maps it.
        {A(u"1_2") + u" " + A(u"1_5"), A(u"1_4"), A(u"1_4"), false, true},
        {A(u"1_2") + u" " + A(u"1_3"), A(u"1_4"), A(u"1_2"), true, true},
        {Based(u"DataModels/B/1_0"), A(u"1_0"), A(u"1_0"), false, false},
        {u"", A(u"1_0"), A(u"1_0"), false, false},
    };
    testhost::RootModel root;
    // A POSIX path, matching the style given to the resolvers below, so the cases do not depend on
    // the platform.
    root->ModelDirectorySet(u"/models/");
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.targets + u" <- " + c.file));
        {
            Resolver resolver(*root, u"/hdr/", c.targets, false, PathStyle::Posix);
            String path;
            String modelUri;
            resolver->Resolve(String(c.file.c_str()), String(u".xml"), path, modelUri);
            EXPECT_EQ(Std(modelUri), c.modelUri);
            // The path must belong to the URI that is read, not to the file's own: for 1_5 it is
            // the path of 1_2. This resolves once more on the same resolver, and a mapping noted
            // by Resolve must survive it until the check.
            EXPECT_EQ(Std(path), resolver.Path(c.modelUri));
            EXPECT_EQ(resolver->TargetModelCheck(), c.check);
            EXPECT_FALSE(resolver->TargetModelCheck());  // cleared by the first check
        }
        // A resolver of its own, so that the check sees this one resolution and nothing left from
        // the block above.
        Resolver strict(*root, u"/hdr/", c.targets, true, PathStyle::Posix);
        strict.Path(c.file);
        const auto caught = HostValueOf([&] { strict->TargetModelCheck(); });
        EXPECT_EQ(caught.thrown, !c.accepted);
        if (caught.thrown) {
            EXPECT_EQ(caught.code, 42u);
        }
    }
}

TEST(UriResolver, StrictCheckNamesEveryTargetInSetOrder) {
    testhost::RootModel root;
    // The whole message is compared. Each target in it is followed by a blank, hence the blank
    // before this tail in the cases with targets and none in the case without.
    const std::u16string tail =
        u"). The file version cannot be read with your version of the application. To read this "
        u"file you have to upgrade your application.";
    const std::u16string head =
        u"UriResolverImp(116): ERROR(42): The file that you tried to open does not contain a "
        u"datamodel that is compatible with the application's target models (";
    {
        Resolver resolver(*root, u"", A(u"1_2"), true);
        resolver.Path(A(u"2_0"));
        EXPECT_EQ(HostValueOf([&] { resolver->TargetModelCheck(); }).text,
                  head + A(u"1_2") + u" " + tail);
    }
    {
        // Only U+0020 delimits, runs of it count as one; a second spelling in other case is
        // dropped. Nothing resolved: a strict check fails.
        Resolver resolver(
            *root, u"",
            u"  " + A(u"1_2") + u"   " + A(u"1_1") + u" " + Based(u"dataMODELS/kor/1_1") + u" ",
            true);
        // The list comes out sorted, 1_1 before 1_2, although the targets were given the other way
        // round. The repeated 1_1 appears once, in the spelling given first.
        EXPECT_EQ(HostValueOf([&] { resolver->TargetModelCheck(); }).text,
                  head + A(u"1_1") + u" " + A(u"1_2") + u" " + tail);
    }
    {
        Resolver resolver(*root, u"", u"", true);
        EXPECT_EQ(HostValueOf([&] { resolver->TargetModelCheck(); }).text, head + tail);
    }
}

TEST(UriResolver, CreationErrorsLeaveNoReference) {
    testhost::RootModel root;
    // The baseline for the checks below: a failed creation must bring the count back to this
    // value, or the model's info interface would keep a reference with no owner.
    const std::uint32_t start = root->InfoRefsGet();
    const String base(u"/hdr/");
    // One file path and one URI of another scheme; neither is a virtual address, so both are
    // refused as targets.
    for (const char16_t* target : {u"C:\\x.xml", u"urn:x"}) {
        const auto caught =
            HostValueOf([&] { QRV::UriResolverCreate(root.Get(), base, String(target), false); });
        EXPECT_EQ(caught.text, u"UriResolverImp(45): ERROR(62): '" + std::u16string(target) +
                                   u"' is not a valid target model. Only virtual addresses are "
                                   u"allowed.");
        EXPECT_EQ(root->InfoRefsGet(), start);
    }
    const std::u16string noInfo =
        u"UriResolverImp(199): ERROR(65): Unexpected error: unable to retrieve IKorInfoVq "
        u"interface from IModelVq.";
    EXPECT_EQ(HostValueOf([&] { QRV::UriResolverCreate(nullptr, base, String(), false); }).text,
              noInfo);
    // A model that does not hand out the interface must give the same error as a null model.
    root->InfoRefuse(true);
    EXPECT_EQ(HostValueOf([&] { QRV::UriResolverCreate(root.Get(), base, String(), false); }).text,
              noInfo);
    root->InfoRefuse(false);
    EXPECT_EQ(root->InfoRefsGet(), start);

    // Built before the failure is armed, so that making this string does not use it up and the
    // failure falls into the creation.
    const String targets(A(u"1_0").c_str());
    oq::platform::fault::AllocFailNth(1);
    const auto caught =
        HostValueOf([&] { QRV::UriResolverCreate(root.Get(), base, targets, false); });
    // Reset before the expectations, which build strings themselves.
    oq::platform::fault::AllocReset();
    EXPECT_EQ(caught.text,
              u"UriResolverImp(213): ERROR(81): Out of memory error: unable to "
              u"create QRV::UriResolver interface.");
    EXPECT_EQ(root->InfoRefsGet(), start);

    QRV::UriResolver* resolver = QRV::UriResolverCreate(root.Get(), base, targets, false);
    // A live resolver holds one reference on the info interface however many references it has
    // itself; the last Release gives it back.
    EXPECT_EQ(root->InfoRefsGet(), start + 1);
    EXPECT_EQ(resolver->AddRef(), 2u);
    EXPECT_EQ(resolver->Release(), 1u);
    EXPECT_EQ(resolver->Release(), 0u);
    EXPECT_EQ(root->InfoRefsGet(), start);
}

TEST(UriHelper, ModelUriParse) {
    // Numbers are separated by '_', and empty parts are skipped, so "1__0" gives 1 and 0 and "_1"
    // gives 1. At least one number is needed. Blanks, tabs and letters are refused, but a sign is
    // taken: "-1" wraps round to 4294967295. 4294967296 is one too large for 32 bits and is held
    // at that same maximum instead of wrapping to 0.
    const struct {
        const char16_t* version;
        bool ok;
        std::vector<std::uint32_t> numbers;
    } cases[] = {
        {u"1_0", true, {1, 0}},
        {u"2_10_3", true, {2, 10, 3}},
        {u"1__0", true, {1, 0}},
        {u"_1", true, {1}},
        {u"", false, {}},
        {u"1a", false, {}},
        {u"1 ", false, {}},
        {u"1_\t2", false, {}},
        {u"+1", true, {1}},
        {u"-1", true, {4294967295u}},
        {u"4294967296", true, {4294967295u}},
    };
    for (const auto& c : cases) {
        String nameSpace;
        std::vector<std::uint32_t> numbers;
        EXPECT_EQ(QRV::uriHelper::ModelUriParse(String(A(c.version).c_str()), nameSpace, numbers),
                  c.ok)
            << Narrow(c.version);
        // After a refusal the outputs are left unchecked, so callers should not count on their
        // contents.
        if (c.ok) {
            EXPECT_EQ(numbers, c.numbers) << Narrow(c.version);
            EXPECT_EQ(Std(nameSpace), Based(u"DataModels/KOR"));
        }
    }
    std::vector<std::uint32_t> numbers;
    String nameSpace;
    // The version part is well formed here, so the refusal comes from what stands before it.
    EXPECT_FALSE(QRV::uriHelper::ModelUriParse(String(u"urn:x/1_0"), nameSpace, numbers));
}

// Paths in both styles: {M} the model directory, {H} the header's folder, '|' the style's
// separator.
std::u16string Styled(std::u16string text, PathStyle style) {
    const bool windows = style == PathStyle::Windows;
    const std::u16string m = windows ? u"C:\\models\\" : u"/models/";
    const std::u16string h = windows ? u"C:\\hdr\\" : u"/hdr/";
    // Searching again from the start is fine because the inserted folder holds no marker, so each
    // round removes one and the loop ends.
    for (auto at = text.find(u"{M}"); at != std::u16string::npos; at = text.find(u"{M}"))
        text.replace(at, 3, m);
    for (auto at = text.find(u"{H}"); at != std::u16string::npos; at = text.find(u"{H}"))
        text.replace(at, 3, h);
    // Comes last and turns the remaining bars into separators: "{M}DataModels|KOR" becomes
    // "C:\models\DataModels\KOR" or "/models/DataModels/KOR".
    std::replace(text.begin(), text.end(), u'|', windows ? u'\\' : u'/');
    return text;
}

TEST(UriResolver, PathsInBothStyles) {
    // A marker that no expected path equals. It is compared before Styled is applied.
    const std::u16string notFound = u"\x01";  // host error 80
    // A model URI maps to a folder per segment and a file named after the segments below
    // DataModels, joined by '_' with the version. Other URIs are taken relative to the header's
    // folder unless they are absolute in the style at hand. Escapes are decoded once, so "%2520"
    // becomes "%20" and not a blank. A web address stays one in both styles and just has its
    // backslashes turned. Dots in a model URI, or a relative path that climbs out of the header's
    // folder, end in error 80.
    const struct {
        std::u16string uri;
        const char16_t* suffix;
        std::u16string posix;    // the path, or notFound
        std::u16string windows;  // empty: as posix
    } cases[] = {
        {A(u"1_0"), u".xml", u"{M}DataModels|KOR|1_0|KOR_1_0.xml", u""},
        {A(u"1_0"), u".xsd", u"{M}DataModels|KOR|1_0|KOR_1_0.xsd", u""},
        {Based(u"DataModels/Pelvor/View/1_0"), u".xml",
         u"{M}DataModels|Pelvor|View|1_0|Pelvor_View_1_0.xml", u""},
        {u"a%20b.xml", u".xml", u"{H}a b.xml", u""},
        {u"a%2520b.xml", u".xml", u"{H}a%20b.xml", u""},
        {u"http://h/m\\x.xml", u".xml", u"http://h/m/x.xml", u""},
        {u"sub/../x.xml", u".xml", u"{H}x.xml", u"{H}sub\\..\\x.xml"},
        {u"sub/x.xml", u".xml", u"{H}sub|x.xml", u""},
        // A root-relative path is relative in the Windows style, glued to the folder.
        {u"/m/x.xml", u".xml", u"/m/x.xml", u"C:\\hdr\\\\m\\x.xml"},
        {u"/m/../x.xml", u".xml", u"/m/../x.xml", u"C:\\hdr\\\\m\\..\\x.xml"},
        {u"C:\\m\\x.xml", u".xml", u"{H}C:/m/x.xml", u"C:\\m\\x.xml"},
        {u"C:/m/x.xml", u".xml", u"{H}C:/m/x.xml", u"C:\\m\\x.xml"},
        {u"//srv/s/x.xml", u".xml", u"//srv/s/x.xml", u"\\\\srv\\s\\x.xml"},
        {Based(u"DataModels/../../x/1_0"), u".xml", notFound, u""},
        {Based(u"DataModels/KOR/./1_0"), u".xml", notFound, u""},
        {u"../x.xml", u".xml", notFound, u""},
        {u"sub\\..\\..\\x.xml", u".xml", notFound, u""},
        // Windows opens "a\\..\..\x.xml" with the doubled separator read as one.
        {u"a//../../x.xml", u".xml", u"{H}x.xml", notFound},
    };
    for (PathStyle style : kStyles) {
        testhost::RootModel root;
        root->ModelDirectorySet(Styled(u"{M}", style).c_str());
        Resolver resolver(*root, Styled(u"{H}", style), u"", false, style);
        for (const auto& c : cases) {
            // An empty Windows column falls back to the POSIX one, whose markers Styled then fills
            // in for the Windows style.
            const std::u16string& expect =
                style == PathStyle::Windows && !c.windows.empty() ? c.windows : c.posix;
            SCOPED_TRACE(Narrow(c.uri) + (style == PathStyle::Windows ? " (W)" : " (P)"));
            if (expect == notFound) {
                const auto caught = HostValueOf([&] { resolver.Path(c.uri, c.suffix); });
                EXPECT_EQ(caught.code, 80u);
                EXPECT_EQ(caught.text, u"Data model \"" + c.uri + u"\" not found!");
            } else {
                EXPECT_EQ(resolver.Path(c.uri, c.suffix), Styled(expect, style));
            }
        }
        // PathResolveExt swaps the extension of a file path and adds it where there is none. For a
        // model URI it gives the path of the model's file with that suffix.
        const auto ext = [&](const std::u16string& uri) {
            String path;
            resolver->PathResolveExt(String(uri.c_str()), String(u".xsd"), path);
            return Std(path);
        };
        EXPECT_EQ(ext(Styled(u"{H}h.qrv", style)), Styled(u"{H}h.xsd", style));
        EXPECT_EQ(ext(Styled(u"{H}h", style)), Styled(u"{H}h.xsd", style));
        EXPECT_EQ(ext(A(u"1_0")), Styled(u"{M}DataModels|KOR|1_0|KOR_1_0.xsd", style));
    }
}

TEST(UriHelper, SeparatorEnsure) {
    // A web address gets '/' even in the Windows style. Text that already ends in either separator
    // is left alone, so "/d\" stays as it is in the POSIX style. Empty text stays empty, since
    // adding a separator would turn "no folder" into the root folder.
    const struct {
        PathStyle style;
        const char16_t* text;
        const char16_t* expect;
    } cases[] = {
        {PathStyle::Posix, u"http://x", u"http://x/"},
        {PathStyle::Windows, u"http://x", u"http://x/"},
        {PathStyle::Windows, u"C:\\d", u"C:\\d\\"},
        {PathStyle::Windows, u"C:\\d\\", u"C:\\d\\"},
        {PathStyle::Posix, u"/d", u"/d/"},
        {PathStyle::Posix, u"/d\\", u"/d\\"},
        {PathStyle::Posix, u"", u""},
        {PathStyle::Windows, u"", u""},
    };
    for (const auto& c : cases) {
        const QRV::uriHelper helper(nullptr, String(), String(), String(), c.style);
        EXPECT_EQ(Std(helper.SeparatorEnsure(String(c.text))), c.expect) << Narrow(c.text);
    }
}

// Real files in the native style.
struct ModelDirectory {
    // The directory is given with a closing separator, like the model directories written out in
    // the other tests.
    ModelDirectory() {
        std::u16string directory = temp.Wide();
        directory += oq::platform::kNativeSeparator;
        root->ModelDirectorySet(directory.c_str());
    }
    // Creates the missing folders too. The tests look at names and not at contents, so a minimal
    // document will do.
    void Touch(const std::string& relative) {
        const auto path = temp.Path() / std::filesystem::path(relative).make_preferred();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "<model/>";
    }
    std::u16string Native(const std::string& relative) const { return temp.Wide(relative); }

    oq::testing::TempDir temp;
    testhost::RootModel root;
};

TEST(UriResolver, VariantFilesAndNamesInAnyCase) {
    ModelDirectory models;
    // One resolver serves all the steps while files are added between them, so each lookup has to
    // see the folder as it is at that moment.
    Resolver resolver(*models.root, u"", u"", false);
    const std::u16string view = Based(u"DataModels/Pelvor/View/1_0");
    // Nothing exists yet, and the plain name is returned without an error.
    EXPECT_EQ(resolver.Path(view), models.Native("DataModels/Pelvor/View/1_0/Pelvor_View_1_0.xml"));
    // With a letter after the version, this file is taken while the plain Pelvor_View_1_0.xml is
    // absent.
    models.Touch("DataModels/Pelvor/View/1_0/Pelvor_View_1_0a.xml");
    EXPECT_EQ(resolver.Path(view),
              models.Native("DataModels/Pelvor/View/1_0/Pelvor_View_1_0a.xml"));
    // No such .xsd exists; its name follows the model file that was found, so the schema keeps the
    // letter 'a' as well.
    EXPECT_EQ(resolver.Path(view, u".xsd"),
              models.Native("DataModels/Pelvor/View/1_0/Pelvor_View_1_0a.xsd"));

    // The URI's letters differ from the tree's: found without regard to case, so on POSIX too.
    models.Touch("DataModels/Pelvor/Report/1_0/Pelvor_Report_1_0a.xml");
    const std::u16string found = resolver.Path(Based(u"datamodels/pelvor/report/1_0"));
    // Compared without regard to case first, since this much must hold on both platforms; the
    // exact spelling is checked below for POSIX.
    EXPECT_EQ(String(found.c_str())
                  .CompareNoCase(
                      models.Native("DataModels/Pelvor/Report/1_0/Pelvor_Report_1_0a.xml").c_str()),
              0)
        << Narrow(found);
    if constexpr (oq::platform::kNativePathStyle == PathStyle::Posix) {
        // The names as the tree spells them (Windows opens the URI's spelling itself).
        EXPECT_EQ(found, models.Native("DataModels/Pelvor/Report/1_0/Pelvor_Report_1_0a.xml"));
    }

    // A name spelled as the URI spells it wins over another spelling.
    models.Touch("DataModels/KOR/1_0/KOR_1_0.xml");
    EXPECT_EQ(resolver.Path(A(u"1_0")), models.Native("DataModels/KOR/1_0/KOR_1_0.xml"));
    // A schema still to be made lands beside its model file, in the URI's spelling.
    EXPECT_EQ(resolver.Path(Based(u"dataModels/kor/1_0"), u".xsd"),
              oq::platform::kNativePathStyle == PathStyle::Windows
                  ? models.Native("dataModels/kor/1_0/kor_1_0.xsd")
                  : models.Native("DataModels/KOR/1_0/kor_1_0.xsd"));
}

TEST(UriResolver, RelativePathWithoutBaseUsesTheCurrentDirectory) {
    testhost::RootModel root;
    Resolver resolver(*root, u"", u"", false);
    // The expected value is worked out from the current directory at run time, so the test passes
    // wherever it is started. The file need not exist.
    EXPECT_EQ(resolver.Path(u"x.xml"),
              Std(oq::rgo::osdep::PathCombine(oq::rgo::osdep::PathCurrentDirectory(), u"x.xml")));
}

}  // namespace
