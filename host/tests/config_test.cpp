/*
 * Checks how configuration text changes a Config: which getters move, which errors come out and
 * where the log writes afterwards. Most tests use a fixture with a fresh directory, one Config and
 * two capture buffers: they parse a text, read the getters, and for log settings write a mark and
 * look at the buffers and files. A Config keeps its state from one Parse to the next, so the order
 * of steps inside a test matters; tests that need a clean start for each row build their own
 * Config.
 */
#include "host/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/file_functions.h"
#include "foundation/path.h"
#include "host/config_text.h"
#include "host/error_value.h"
#include "host/log.h"
#include "platform/alloc.h"
#include "platform/console.h"
#include "platform/current_dir.h"
#include "platform/debug_output.h"
#include "platform/testing/temp_dir.h"
#include "testhost/testing/bare_code.h"

namespace {

using oq::rgo::String;
using testhost::testing::BareCode;

// An absolute path in the native style: "/" + rest, or "C:\" + rest with '\' separators.
std::u16string Abs(std::u16string rest) {
    if constexpr (oq::rgo::osdep::kNativeStyle == oq::platform::PathStyle::Windows) {
        // Only the rest is converted, since the drive prefix already has its backslash:
        // "data/run1.qrv" becomes "C:\data\run1.qrv" here and "/data/run1.qrv" in the other style.
        std::replace(rest.begin(), rest.end(), u'/', u'\\');
        return u"C:\\" + rest;
    }
    return u"/" + rest;
}

// Copies from begin to end rather than up to a NUL, so the comparisons cover the full length of
// the text.
std::u16string Std(const String& text) {
    return std::u16string(text.Begin(), text.End());
}

// A Config in a fresh directory; the log's debugger output and console are captured, so that a
// test sees where the log writes and nothing leaves the process.
class ConfigTest : public testing::Test {
  protected:
    // Runs after the members are built, so anything written while config is constructed is not
    // captured.
    void SetUp() override {
        oq::platform::DebugOutputCaptureSet(&debug);
        oq::platform::ConsoleCaptureSet(&console);
    }
    // Closes the log while the captures are still set, then unsets them, because they point at
    // members that are destroyed right after this.
    void TearDown() override {
        config.LogGet()->Close();
        oq::platform::DebugOutputCaptureSet(nullptr);
        oq::platform::ConsoleCaptureSet(nullptr);
    }

    // A path inside the test directory.
    std::u16string In(const std::string& name) const { return dir.Wide(name); }
    void Parse(const std::u16string& text) { config.Parse(String(text.c_str())); }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(dir.Path() / name);
    }

    // Writes `mark` through the log and closes it, then clears what the log captured before.
    void LogWrite(const char16_t* mark, std::uint32_t category = 0) {
        debug.clear();
        console.clear();
        // Category 0 selects the overload without a category, so a test cannot ask for an explicit
        // category 0 through this helper.
        if (category == 0) {
            config.LogGet()->Out() << mark;
        } else {
            config.LogGet()->Out(category) << mark;
        }
        // Callers read, measure or remove the log file straight after this, so it must be closed
        // by then.
        config.LogGet()->Close();
    }

    // Declared before config and therefore destroyed after it, as the log of config may have its
    // file in here.
    oq::testing::TempDir dir;
    std::u16string debug;
    std::string console;
    Config config;
};

// The values of a Config that has parsed nothing. Later tests build on them: a growth factor of
// 1.0, for example, can only come from a parsed text, because the default is 2.0.
TEST_F(ConfigTest, Defaults) {
    EXPECT_EQ(Std(config.FileNameGet()), u"");
    EXPECT_FALSE(config.ReadOnlyGet());
    EXPECT_FALSE(config.BinReadOnlyGet());
    EXPECT_EQ(Std(config.SchemaFileGet()), u"");
    EXPECT_EQ(Std(config.BulkExtensionGet()), u".bin");
    EXPECT_TRUE(config.PrettyGet());
    EXPECT_FALSE(config.PrettyGivenGet());
    EXPECT_EQ(config.BulkModeGet(), 1u);
    EXPECT_EQ(config.BulkFragmentationGet(), 0);
    EXPECT_TRUE(config.SingleFileGet());
    EXPECT_FALSE(config.ModelGivenGet());
    EXPECT_EQ(Std(config.ModelFileGet()), u"");
    EXPECT_FALSE(config.IncludeModelGet());
    EXPECT_TRUE(config.LockFileGet());
    EXPECT_EQ(config.GrowthFactorGet(), 2.0);
    EXPECT_FALSE(config.DynamicalGet());
    EXPECT_FALSE(config.ValidateGet());
    EXPECT_FALSE(config.ForceReadOnlyGet());
    EXPECT_EQ(Std(config.TargetModelsGet()), u"");
    EXPECT_FALSE(config.TargetModelsThrowGet());
    ASSERT_NE(config.LogGet(), nullptr);
    // An empty text changes nothing.
    config.Parse(String());
    EXPECT_EQ(Std(config.FileNameGet()), u"");
}

TEST_F(ConfigTest, TheDefaultLogIsInTheTemporaryDirectory) {
    const String path =
        oq::rgo::osdep::PathCombine(oq::util::file::TempPathGet(), u"korQrvPlugin.log");
    const std::filesystem::path file(Std(path));
    // The temporary directory outlives the test, so the log may already have content and only its
    // growth is checked. A missing and an empty file both count as 0, and in both cases the log is
    // deleted at the end; one that had content stays.
    const auto before = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
    LogWrite(u"config test mark\n");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), before);
    // The category mask is 0.
    const auto written = std::filesystem::file_size(file);
    LogWrite(u"x", 1);
    EXPECT_EQ(std::filesystem::file_size(file), written);
    if (before == 0) {
        config.LogGet()->FileDelete();
    }
}

TEST_F(ConfigTest, BarePathAndFileNameElementAgree) {
    const std::u16string path = Abs(u"data/run1.qrv");
    for (const std::u16string& text : {path, u"<filename>" + path + u"</filename>"}) {
        // A new Config for each form, so the element form cannot pass on values left by the bare
        // path.
        Config fresh;
        fresh.Parse(text.c_str());
        EXPECT_EQ(Std(fresh.FileNameGet()), path);
        // Schema file and bulk extension are both derived from the header name: run1.qrv gives
        // run1.xsd in the same directory and the extension .qrx.
        EXPECT_EQ(Std(fresh.SchemaFileGet()), Abs(u"data/run1.xsd"));
        EXPECT_EQ(Std(fresh.BulkExtensionGet()), u".qrx");
        EXPECT_FALSE(fresh.ReadOnlyGet());
        EXPECT_FALSE(fresh.BinReadOnlyGet());
    }
}

TEST_F(ConfigTest, TheLogMovesBesideTheHeaderReplacingAnOlderLog) {
    dir.Write("run1.qrv.log", "old");
    Parse(In("run1.qrv"));
    // The old log is gone as soon as Parse returns; the new file appears with the first write.
    EXPECT_FALSE(Exists("run1.qrv.log"));
    LogWrite(u"new\n");
    // FF FE is the little-endian UTF-16 byte-order mark; with four characters of two bytes each
    // that makes 2 + 8 = 10 bytes. The explicit length is needed because the literal contains
    // NULs.
    EXPECT_EQ(dir.Read("run1.qrv.log"), std::string("\xFF\xFEn\0e\0w\0\n\0", 10));
    // The category mask is reset to 0.
    LogWrite(u"hidden", 0x80000000u);
    EXPECT_EQ(dir.Read("run1.qrv.log").size(), 10u);
}

TEST_F(ConfigTest, BarePathsAreEscapedAndMadeAbsolute) {
    // Placed in an element as it stands, this path would not parse, because of the & and the <.
    // The getter has to return the unescaped text.
    Parse(Abs(u"d/a&b<c>\"'.qrv"));
    EXPECT_EQ(Std(config.FileNameGet()), Abs(u"d/a&b<c>\"'.qrv"));

    std::u16string cwd;
    // The current directory belongs to the whole process. The asserts end the test if it cannot be
    // read or changed, as the relative name below would then resolve elsewhere.
    ASSERT_TRUE(oq::platform::CurrentDirectoryGet(cwd));
    ASSERT_TRUE(oq::platform::CurrentDirectorySet(In("").c_str()));
    Parse(u"run1.qrv");
    // Restored before the checks, so an absolute result shows that the path was resolved during
    // Parse and not in the getter.
    oq::platform::CurrentDirectorySet(cwd.c_str());
    EXPECT_EQ(Std(config.FileNameGet()), In("run1.qrv"));
    EXPECT_EQ(Std(config.SchemaFileGet()), In("run1.xsd"));

    // A leading blank makes a bare (relative) path, taken as it is.
    Parse(u" <filename>/x</filename>");
    // The markup is not interpreted; with its leading blank it becomes the file part below the
    // restored directory.
    EXPECT_EQ(config.FileNameGet().Compare(
                  oq::rgo::osdep::PathCombine(String(cwd.c_str()), u" <filename>/x</filename>")),
              0);
}

TEST_F(ConfigTest, WrappingAndEscaping) {
    // In element content &, < and > are replaced, while both kinds of quote stay.
    EXPECT_EQ(Std(Config::FileNameElementWrap(u"a&b<c>\"'")),
              u"<filename>a&amp;b&lt;c&gt;\"'</filename>");
    EXPECT_EQ(Std(Config::FileNameElementWrap(u"p", true)),
              u"<filename readonly='yes'>p</filename>");
    // The & of an inserted "&amp;" is not escaped a second time.
    EXPECT_EQ(Std(XmlTextEscape(u"&&<>")), u"&amp;&amp;&lt;&gt;");
    EXPECT_EQ(Std(XmlTextEscape(String())), u"");
}

TEST_F(ConfigTest, BulkExtensionFollowsTheHeaderUnlessGiven) {
    // A header ending in .qrv or .QRV gives .qrx; other names give their own extension plus .bin,
    // so run1.xml gives .xml.bin and run1 just .bin. In the last row the empty attribute counts as
    // given, even though it stands before the header name.
    const struct {
        std::u16string text;
        const char16_t* extension;
    } cases[] = {
        {Abs(u"d/run1.xml"), u".xml.bin"},
        {Abs(u"d/run1"), u".bin"},
        {Abs(u"d/RUN1.QRV"), u".qrx"},
        {u"<filename>" + Abs(u"d/run1.xml") + u"</filename><bin extension=\".dat\"/>", u".dat"},
        {u"<bin extension=\"\"/><filename>" + Abs(u"d/run1.qrv") + u"</filename>", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Config fresh;
        fresh.Parse(c.text.c_str());
        EXPECT_EQ(Std(fresh.BulkExtensionGet()), c.extension);
    }

    // A given extension wins over later header names, also one that equals the header's own.
    Parse(u"<bin extension='.qrv'/>");
    Parse(Abs(u"d/run1.qrv"));
    EXPECT_EQ(Std(config.BulkExtensionGet()), u".qrv");
    // Only the bulk extension is pinned; the schema name still follows the header.
    EXPECT_EQ(Std(config.SchemaFileGet()), Abs(u"d/run1.xsd"));
}

TEST_F(ConfigTest, BinFileModeAndSingleFile) {
    Parse(u"<bin filemode='MULTI'/>");
    EXPECT_FALSE(config.SingleFileGet());
    // An element without the attribute undoes an earlier "multi".
    Parse(u"<bin/>");
    EXPECT_TRUE(config.SingleFileGet());
    // The blank takes part in the comparison, so this is not "multi", whereas "MULTI" above was
    // accepted in capitals.
    Parse(u"<bin filemode=' multi'/>");
    EXPECT_TRUE(config.SingleFileGet());
}

TEST_F(ConfigTest, BulkFragmentationReadsLikeWtoiIn16BitsClampedToAPercent) {
    // The number is cut to signed 16 bits first and clamped to 0..100 afterwards: 65566 is 65536 +
    // 30 and gives 30, 40000 becomes -25536 and gives 0, 70000 becomes 4464 and gives 100.
    // 4294967346 is 2^32 + 50, so the expected 0 rules out wrapping at 32 bits, which would give
    // 50.
    const struct {
        const char16_t* text;
        std::int16_t value;
    } cases[] = {
        {u"250", 100},   {u"-5", 0},     {u"12abc", 12},  {u"70000", 100},    {u"40000", 0},
        {u" +7", 7},     {u"", 0},       {u"\t\n42", 42}, {u"4294967346", 0}, {u"-4294967346", 0},
        {u"65636", 100}, {u"65566", 30}, {u"x5", 0},      {u"+-5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        // Each text is checked on the function itself and then through Parse. The empty text
        // follows a row that gave 7, so its 0 shows that an empty element resets the value.
        EXPECT_EQ(BulkFragmentationFromText(c.text), c.value);
        Parse(u"<bulkfragmentation>" + std::u16string(c.text) + u"</bulkfragmentation>");
        EXPECT_EQ(config.BulkFragmentationGet(), c.value);
    }
    EXPECT_EQ(BulkFragmentationFromText(nullptr), 0);
}

TEST(ConfigNumbers, AutomaticBaseReadsAs32BitWcstoul) {
    // A leading 0x means base 16, a leading 0 base 8, otherwise base 10: 010 is 8, and 08 stops at
    // the 8, which is no octal digit. A minus negates modulo 2^32, so -0x10 is 0xFFFFFFF0.
    // Magnitudes that do not fit give 0xFFFFFFFF, with a minus too. A blank after the sign or a
    // full-width digit ends the reading with 0.
    const struct {
        const char16_t* text;
        std::uint32_t value;
    } cases[] = {
        {u"6", 6},
        {u"0x1", 1},
        {u"0X1f", 31},
        {u"010", 8},
        {u"08", 0},
        {u"0", 0},
        {u"0x", 0},
        {u"0xg", 0},
        {u" \t+12z", 12},
        {u"-1", 0xFFFFFFFFu},
        {u"-0x10", 0xFFFFFFF0u},
        {u"0x80000000", 0x80000000u},
        {u"4294967295", 0xFFFFFFFFu},
        {u"4294967296", 0xFFFFFFFFu},
        {u"0x100000000", 0xFFFFFFFFu},
        {u"-4294967296", 0xFFFFFFFFu},
        {u"037777777777", 0xFFFFFFFFu},
        {u"abc", 0},
        {u"", 0},
        {u"- 1", 0},
        {u"\uff11", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        // The limit is 32 bits even where unsigned long has 64, hence the rows just above
        // 0xFFFFFFFF.
        EXPECT_EQ(oq::util::conv::TextToUInt32AutoBase(c.text), c.value);
    }
    EXPECT_EQ(oq::util::conv::TextToUInt32AutoBase(nullptr), 0u);
}

TEST_F(ConfigTest, GrowthFactorIsAtLeastOneAndAtMostTheCap) {
    // Values below 1 and texts without a number end at 1.0. 1e400 is beyond the range of a double
    // and still ends at the cap of 1000. In "1.25x" the reading stops at the x and keeps what came
    // before.
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"0.5", 1.0},      {u"1.0", 1.0},     {u"3.5", 3.5},      {u"abc", 1.0},
        {u"1e400", 1000.0}, {u"5000", 1000.0}, {u"1e300", 1000.0}, {u"1000", 1000.0},
        {u"-7", 1.0},       {u"", 1.0},        {u"1.25x", 1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        Parse(u"<growthfactor>" + std::u16string(c.text) + u"</growthfactor>");
        EXPECT_EQ(config.GrowthFactorGet(), c.value);
        // The element without its attribute switches this on, even when its text is no number; the
        // default is off.
        EXPECT_TRUE(config.DynamicalGet());
    }
    // The attribute switches dynamical growth off, in capitals too, but the factor is still taken.
    Parse(u"<growthfactor dynamical='NO'>3</growthfactor>");
    EXPECT_FALSE(config.DynamicalGet());
    EXPECT_EQ(config.GrowthFactorGet(), 3.0);
    Parse(u"<growthfactor dynamical='yes'>3</growthfactor>");
    EXPECT_TRUE(config.DynamicalGet());
}

TEST_F(ConfigTest, ReadOnlyFromTheAttributeOrTheFile) {
    // The file does not exist, so both flags come from the attribute alone.
    Parse(u"<filename readonly='YES'>" + In("missing.qrv") + u"</filename>");
    EXPECT_TRUE(config.ReadOnlyGet());
    EXPECT_TRUE(config.BinReadOnlyGet());

    // Each header name decides again; a missing file is writable.
    Parse(In("missing.qrv"));
    EXPECT_FALSE(config.ReadOnlyGet());
    EXPECT_FALSE(config.BinReadOnlyGet());

    dir.Write("locked.qrv", "x");
    // With the write bits gone and no attribute in the text, the flags can only come from the file
    // itself.
    std::filesystem::permissions(dir.Path() / "locked.qrv",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    Parse(In("locked.qrv"));
    EXPECT_TRUE(config.ReadOnlyGet());
    EXPECT_TRUE(config.BinReadOnlyGet());

    dir.Write("open.qrv", "x");
    // The file is writable, so the attribute makes the bulk side read-only and leaves the header
    // writable.
    Parse(u"<filename binreadonly='Yes'>" + In("open.qrv") + u"</filename>");
    EXPECT_FALSE(config.ReadOnlyGet());
    EXPECT_TRUE(config.BinReadOnlyGet());
}

TEST_F(ConfigTest, ForcedReadOnlyStaysAndOutlastsLaterHeaderNames) {
    config.ForceReadOnlySet(false);
    EXPECT_FALSE(config.ForceReadOnlyGet());
    EXPECT_FALSE(config.ReadOnlyGet());
    config.ForceReadOnlySet(true);
    EXPECT_TRUE(config.ForceReadOnlyGet());
    EXPECT_TRUE(config.ReadOnlyGet());
    // Forcing works in one direction: a later false releases neither the force nor the read-only
    // flag.
    config.ForceReadOnlySet(false);
    EXPECT_TRUE(config.ForceReadOnlyGet());
    EXPECT_TRUE(config.ReadOnlyGet());

    dir.Write("open.qrv", "x");
    // A writable header would normally clear both flags, as the test above shows; the force keeps
    // them set.
    Parse(In("open.qrv"));
    EXPECT_TRUE(config.ReadOnlyGet());
    EXPECT_TRUE(config.BinReadOnlyGet());

    // The plain setter stores what it is given.
    config.ReadOnlySet(false);
    EXPECT_FALSE(config.ReadOnlyGet());
    config.SchemaFileSet(u"/m/model.xsd");
    EXPECT_EQ(Std(config.SchemaFileGet()), u"/m/model.xsd");
}

TEST_F(ConfigTest, KeywordsCompareExactlyOrWithoutCase) {
    // In this order, on one Config: each row also shows that the row before it left a change.
    const struct {
        const char16_t* text;
        // A pointer to a member function lets one table drive the getters of several settings.
        bool (Config::*get)() const;
        bool value;
    } cases[] = {
        {u"<validate>YES</validate>", &Config::ValidateGet, false},
        {u"<validate>yes</validate>", &Config::ValidateGet, true},
        {u"<validate/>", &Config::ValidateGet, false},
        {u"<pretty> no</pretty>", &Config::PrettyGet, true},
        {u"<pretty>no</pretty>", &Config::PrettyGet, false},
        {u"<pretty>NO</pretty>", &Config::PrettyGet, true},
        {u"<lockfile>no</lockfile>", &Config::LockFileGet, false},
        {u"<lockfile>No</lockfile>", &Config::LockFileGet, true},
        {u"<lockfile>no</lockfile>", &Config::LockFileGet, false},
        {u"<lockfile></lockfile>", &Config::LockFileGet, true},
        {u"<targetmodels mode='Open'>u</targetmodels>", &Config::TargetModelsThrowGet, false},
        {u"<targetmodels mode='opened'>u</targetmodels>", &Config::TargetModelsThrowGet, true},
        {u"<targetmodels mode='OPEN'>u</targetmodels>", &Config::TargetModelsThrowGet, false},
        {u"<targetmodels>u</targetmodels>", &Config::TargetModelsThrowGet, true},
    };
    // validate is on only for an exact "yes", and pretty and lockfile are off only for an exact
    // "no", so " no" and "NO" give true. The targetmodels mode ignores case: "Open" and "OPEN"
    // switch throwing off, a different or absent mode switches it on.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        config.Parse(c.text);
        EXPECT_EQ((config.*c.get)(), c.value);
    }
    // True although the last pretty row went back to the default value: the flag records that the
    // element was given, not what it said.
    EXPECT_TRUE(config.PrettyGivenGet());

    Parse(u"<bulkmode>xml</bulkmode>");
    EXPECT_EQ(config.BulkModeGet(), 2u);
    // Case counts here: "BIN" leaves the getter at 2, and only the exact "bin" below brings back
    // 1.
    Parse(u"<bulkmode>BIN</bulkmode>");
    EXPECT_EQ(config.BulkModeGet(), 2u);
    Parse(u"<bulkmode>bin</bulkmode>");
    EXPECT_EQ(config.BulkModeGet(), 1u);

    Parse(u"<model>base.xml</model>");
    EXPECT_TRUE(config.ModelGivenGet());
    EXPECT_EQ(Std(config.ModelFileGet()), u"base.xml");
    EXPECT_TRUE(config.IncludeModelGet());
    // Blanks around the model name are kept and a relative name stays relative, unlike the header
    // name. The include keyword is accepted in capitals.
    Parse(u"<model include='NO'> m.xml </model>");
    EXPECT_EQ(Std(config.ModelFileGet()), u" m.xml ");
    EXPECT_FALSE(config.IncludeModelGet());

    Parse(u"<targetmodels mode='open'>urn:a urn:c</targetmodels>");
    EXPECT_EQ(Std(config.TargetModelsGet()), u"urn:a urn:c");

    // Unknown elements are ignored; every call adds to what earlier calls set.
    Parse(u"<unknown>1</unknown>");
    EXPECT_EQ(Std(config.TargetModelsGet()), u"urn:a urn:c");
    EXPECT_EQ(Std(config.ModelFileGet()), u" m.xml ");
    EXPECT_EQ(config.BulkModeGet(), 1u);
    EXPECT_FALSE(config.IncludeModelGet());
}

TEST_F(ConfigTest, LogFileMasks) {
    const std::u16string log = In("other.log");
    // The masks follow the automatic base: "010" is octal 8 and has none of the three low bits,
    // and "abc" reads as 0, so both silence the log. Bit 1 is the console, 7 reaches all three
    // outputs, and without the attribute the file and the debugger are on.
    const struct {
        const char16_t* attributes;
        bool file;
        bool debugger;
        bool console;
    } cases[] = {
        {u" outbitmask='0x1'", false, false, true},  {u"", true, true, false},
        {u" outbitmask='010'", false, false, false}, {u" outbitmask='abc'", false, false, false},
        {u" outbitmask='7'", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.attributes)));
        // A file left by the previous row would spoil the check that this row writes none.
        std::filesystem::remove(dir.Path() / "other.log");
        Parse(u"<logfile" + std::u16string(c.attributes) + u">" + log + u"</logfile>");
        LogWrite(u"m");
        EXPECT_EQ(Exists("other.log"), c.file);
        EXPECT_EQ(debug == u"m", c.debugger);
        EXPECT_EQ(console == "m", c.console);
    }

    // bitmask selects categories, outbitmask the outputs: 0x80000000 lets the first write through
    // and stops the one with category 1, which shares no bit with it.
    Parse(u"<logfile bitmask='0x80000000'>" + log + u"</logfile>");
    LogWrite(u"c", 0x80000000u);
    EXPECT_EQ(debug, u"c");
    LogWrite(u"c", 1);
    EXPECT_EQ(debug, u"");

    // Debugger only; the category mask stays.
    Parse(u"<zilb>twirl</zilb>");
    std::filesystem::remove(dir.Path() / "other.log");
    LogWrite(u"z", 0x80000000u);
    EXPECT_EQ(debug, u"z");
    EXPECT_FALSE(Exists("other.log"));
    // With a capital T the file does not come back, so the earlier setting still holds.
    Parse(u"<zilb>Twirl</zilb>");
    LogWrite(u"z");
    EXPECT_FALSE(Exists("other.log"));
}

TEST_F(ConfigTest, ALogFileWinsOverTheHeadersLogAndAppends) {
    // The log exists and is empty, so the text is appended without a byte-order mark: the two
    // bytes expected below are the single letter. The new log in the earlier test starts with FF
    // FE.
    dir.Write("own.log", "");
    Parse(u"<logfile>" + In("own.log") + u"</logfile><filename>" + In("run1.qrv") + u"</filename>");
    LogWrite(u"a");
    EXPECT_FALSE(Exists("run1.qrv.log"));
    EXPECT_EQ(dir.Read("own.log"), std::string("a\0", 2));
}

TEST_F(ConfigTest, AnEmptyFileNameIsHostError80AndStopsTheText) {
    Parse(Abs(u"d/run1.qrv"));
    EXPECT_EQ(BareCode([&] { Parse(u"<filename></filename><validate>yes</validate>"); }), 80u);
    // The name is already emptied when the error comes out, and validate, which stands after it,
    // is not reached.
    EXPECT_EQ(Std(config.FileNameGet()), u"");
    EXPECT_FALSE(config.ValidateGet());
    // The rest keeps what the earlier name gave.
    EXPECT_EQ(Std(config.SchemaFileGet()), Abs(u"d/run1.xsd"));
    EXPECT_EQ(BareCode([&] { Parse(u"<filename/>"); }), 80u);
}

TEST_F(ConfigTest, TextXercesCannotParseIsHostError65) {
    // Both values differ from the defaults, so a failed Parse that reset or partly applied
    // anything would show.
    Parse(u"<filename>" + Abs(u"d/run1.qrv") + u"</filename><pretty>no</pretty>");
    // Unclosed or stray markup, a control character that XML 1.0 forbids, and a repeated attribute
    // all fail. So do an XML declaration and a DOCTYPE, although either may open a document of its
    // own.
    for (const char16_t* text : {u"<filename>x", u"<filename>a<b</filename>", u"/d/\u0001.qrv",
                                 u"<pretty>yes</pretty><", u"<?xml version='1.0'?><pretty/>",
                                 u"<!DOCTYPE parms><pretty/>", u"<pretty a='1' a='2'/>"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(text)));
        EXPECT_EQ(BareCode([&] { config.Parse(text); }), 65u);
        EXPECT_EQ(Std(config.FileNameGet()), Abs(u"d/run1.qrv"));
        // One text has a complete pretty "yes" before its stray <. The value stays false, so
        // nothing is applied until the whole text has parsed.
        EXPECT_FALSE(config.PrettyGet());
    }
}

TEST_F(ConfigTest, TheFirstElementOfANameCounts) {
    Parse(u"<filename>" + Abs(u"a/first.qrv") + u"</filename><filename>" + Abs(u"a/second.qrv") +
          u"</filename><pretty>no</pretty><pretty>yes</pretty>");
    EXPECT_EQ(Std(config.FileNameGet()), Abs(u"a/first.qrv"));
    EXPECT_FALSE(config.PrettyGet());
}

TEST(ConfigLog, AllocationFailureOfTheLogIsHostError81) {
    // The threshold is the size of the log object, aiming the failure at its allocation and not at
    // smaller ones.
    oq::platform::fault::AllocFailAtLeast(sizeof(DataCache::Logging::ILogImp));
    try {
        Config config;
        // Without this line the test would pass silently if the constructor did not throw.
        ADD_FAILURE() << "no exception";
    } catch (const DataCache::ToIntMsgVq& value) {
        EXPECT_EQ(value.CodeGet(), 81u);
        // The whole text is compared, so the wording and both numbers are part of what callers may
        // see.
        EXPECT_EQ(Std(value.TextGet()),
                  u"Config(82): ERROR(81): Out of memory: Unable to create log object.");
    }
}

}  // namespace
