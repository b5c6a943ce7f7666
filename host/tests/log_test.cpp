/*
 * Drives ILogImp through its file, debugger and console outputs. The fixture gives each test a
 * fresh directory and in-memory captures, so a test streams text into a log and then compares
 * exact bytes or strings. Debugger text can be checked right after a write, but file text sits in
 * a buffer, so a test must call Flush or Close, change the file name or destroy the log before it
 * reads the file back. Several tests arm platform faults to see what becomes of buffered text when
 * an open or a write fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/log.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/fs.h"
#include "platform/testing/temp_dir.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"

namespace {

using DataCache::Logging::ILog;
using DataCache::Logging::ILogImp;
using DataCache::Logging::kOutputConsole;
using DataCache::Logging::kOutputDebugger;
using DataCache::Logging::kOutputFile;
namespace fault = oq::platform::fault;

// The bytes of a UTF-16LE text, optionally after the byte-order mark.
std::string Le(const std::u16string& text, bool mark = false) {
    // Puts the low byte of each unit first, so u"x\n" gives 78 00 0A 00. A character outside the
    // basic plane is two units and yields four bytes.
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// A log in a fresh directory, with the debugger output and the console captured, so that no
// test writes to either.
class Log : public testing::Test {
  protected:
    // The captures are handed the addresses of fixture members, so TearDown has to unhook them
    // before the fixture is destroyed; otherwise later output would go through dangling pointers.
    void SetUp() override {
        oq::platform::DebugOutputCaptureSet(&debug);
        oq::platform::ConsoleCaptureSet(&console);
    }
    void TearDown() override {
        oq::platform::DebugOutputCaptureSet(nullptr);
        oq::platform::ConsoleCaptureSet(nullptr);
    }

    oq::rgo::String Name(const std::string& file = "a.log") const {
        const std::u16string path = dir.Wide(file);
        return oq::rgo::String(path.c_str());
    }
    bool Exists(const std::string& file = "a.log") const {
        return std::filesystem::exists(dir.Path() / file);
    }
    std::string Read(const std::string& file = "a.log") const { return dir.Read(file); }

    oq::testing::TempDir dir;
    // Grows over the whole test. A test that checks several outputs in turn clears it between
    // them.
    std::u16string debug;
    std::string console;
};

TEST_F(Log, NewFileStartsWithMarkAndHoldsUtf16LeLines) {
    ILogImp log(Name(), 0);
    log.Error() << u"x\n";
    // The mark is written out at once; the line waits in the buffer.
    EXPECT_EQ(Read(), "\xFF\xFE");
    log.Flush();
    EXPECT_EQ(Read(), Le(u"ERROR: x\n", true));
    EXPECT_EQ(debug, u"ERROR: x\n");
    // The console is not among the outputs of a newly made log; it has to be switched on with
    // OutputMaskSet.
    EXPECT_EQ(console, "");
}

TEST_F(Log, AnExistingFileIsAppendedWithoutASecondMark) {
    {
        ILogImp first(Name(), 0);
        first.Out() << u"one\n";
    }
    // Destruction wrote the buffer out.
    EXPECT_EQ(Read(), Le(u"one\n", true));
    ILogImp second(Name(), 0);
    second.Out() << u"two\n";
    second.Close();
    EXPECT_EQ(Read(), Le(u"one\ntwo\n", true));

    // An existing empty file gets no mark.
    dir.Write("empty.log", "");
    // The mark depends on whether the file existed, not on its size, so even a file of zero bytes
    // is taken as already begun.
    ILogImp third(Name("empty.log"), 0);
    third.Out() << u"z";
    third.Close();
    EXPECT_EQ(Read("empty.log"), Le(u"z"));
}

TEST_F(Log, TwoLogsOnOneFileBothLand) {
    ILogImp first(Name(), 0);
    ILogImp second(Name(), 0);
    first.Out() << u"1\n";
    first.Flush();
    second.Out() << u"2\n";
    second.Flush();
    // The first log must write at the current end of the file, not at the position it reached
    // itself. Its own output ended at byte 6 (mark plus "1\n"), where "2\n" now stands; writing
    // there would overwrite the other log's line.
    first.Out() << u"3\n";
    first.Flush();
    EXPECT_EQ(Read(), Le(u"1\n2\n3\n", true));
}

TEST_F(Log, OutputMaskSelectsTheChannels) {
    // The text has characters of two, three and four UTF-8 bytes, the last a surrogate pair in
    // UTF-16. The console expects UTF-8, while the file and the debugger keep the UTF-16 units.
    const struct {
        std::uint32_t mask;
        bool file;
        const char16_t* debug;
        const char* console;
    } cases[] = {
        {kOutputDebugger, false, u"\u00e9\u20ac\U0001F600\n", ""},
        {kOutputConsole, false, u"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
        {kOutputFile, true, u"", ""},
        {kOutputFile | kOutputDebugger | kOutputConsole, true, u"\u00e9\u20ac\U0001F600\n",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        debug.clear();
        console.clear();
        // The file left by the previous case would make Exists() true for a mask without file
        // output, and would suppress the mark in a case that does write.
        std::filesystem::remove(dir.Path() / "a.log");
        ILogImp log(Name(), 0);
        log.OutputMaskSet(c.mask);
        log.Out() << u"\u00e9\u20ac\U0001F600\n";
        log.Close();
        EXPECT_EQ(Exists(), c.file);
        if (c.file) {
            EXPECT_EQ(Read(), Le(u"\u00e9\u20ac\U0001F600\n", true));
        }
        EXPECT_EQ(debug, c.debug);
        EXPECT_EQ(console, c.console);
    }
}

TEST_F(Log, CategoryOutputPassesOnlyCategoriesOfTheMask) {
    ILogImp log(Name(), 0);
    log.OutputMaskSet(kOutputFile | kOutputDebugger | kOutputConsole);
    // The log was made with category mask 0, so category 2 is shut out. The whole chain is
    // dropped, the number and the narrow text included, and the file is not even created.
    log.Out(2) << u"hidden" << 5 << "narrow";
    log.Close();
    EXPECT_FALSE(Exists());
    EXPECT_EQ(debug, u"");
    EXPECT_EQ(console, "");

    // Mask 3 holds the bits 1 and 2: category 2 passes and category 4 does not. The log stays
    // usable after the Close above.
    log.MaskSet(3);
    log.Out(2) << u"shown";
    log.Out(4) << u"hidden";
    // Replaces the mask with 4 under the same file name, so "!" of category 4 now passes and lands
    // right behind "shown".
    log.FileSet(Name(), 4);
    log.Out(4) << u"!";
    log.Close();
    EXPECT_EQ(Read(), Le(u"shown!", true));
}

TEST_F(Log, NoFileWithoutANameOrForANullText) {
    ILogImp unnamed(oq::rgo::String(), 0);
    unnamed.Error() << u"x\n";
    unnamed.Close();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_EQ(debug, u"ERROR: x\n");

    ILogImp log(Name(), 0);
    // Null texts contribute nothing, and since the file is opened only when there is text to
    // write, none appears.
    log.Out() << static_cast<const char16_t*>(nullptr) << static_cast<const char*>(nullptr);
    log.Close();
    EXPECT_FALSE(Exists());
}

TEST_F(Log, SourceFileAndLinePrefixes) {
    ILogImp log(oq::rgo::String(), 0);
    // The prefix goes out in the call itself, before any operand is streamed; the result can be
    // ignored.
    log.Error("Config", 82);
    EXPECT_EQ(debug, u"Config(82): ERROR: ");
    debug.clear();
    log.Warning("Config", 82);
    EXPECT_EQ(debug, u"Config(82): Warning: ");
    debug.clear();
    // No stem is taken: the text goes as it is given.
    log.Warning(".\\Config.cpp", 7) << u"w";
    EXPECT_EQ(debug, u".\\Config.cpp(7): Warning: w");
    debug.clear();
    log.Warning() << u"w";
    EXPECT_EQ(debug, u"Warning: w");
}

TEST_F(Log, RefusedOpenIsTriedAgainAtTheNextWrite) {
    ILogImp log(Name(), 0);
    // Refuses the next open only. The text of that write is not kept for a later attempt, though
    // the debugger still receives it; the following write opens the file and begins it with the
    // mark.
    fault::OpenAccessDeniedNth(1);
    log.Out() << u"lost\n";
    EXPECT_FALSE(Exists());
    EXPECT_EQ(debug, u"lost\n");
    log.Out() << u"kept\n";
    log.Flush();
    EXPECT_EQ(Read(), Le(u"kept\n", true));
}

TEST_F(Log, SameNameKeepsTheFileOpen) {
    ILogImp log(Name(), 0);
    log.Out() << u"a";
    // Only the category mask changes here. Had either call closed the file, the write of "b" would
    // need a new open, be refused, and lose the text.
    log.FileSet(Name(), 8);
    log.FileNameSet(Name());
    // Opens fail from here on; the open file still takes the line.
    fault::OpenAccessDeniedNth(1);
    log.Out(8) << u"b";
    log.Flush();
    EXPECT_EQ(Read(), Le(u"ab", true));
}

TEST_F(Log, NewNameClosesTheOldFile) {
    ILogImp log(Name(), 0);
    log.Out() << u"a";
    log.FileSet(Name("b.log"), 0);
    // The old file was written out and closed: it can be deleted and is not written again.
    EXPECT_EQ(Read(), Le(u"a", true));
    EXPECT_TRUE(oq::platform::FileDelete(Name().CStr()));
    log.Out() << u"b";
    // Changing the name alone also writes out and closes the current file, which is why b.log is
    // complete without a Flush.
    log.FileNameSet(Name("c.log"));
    EXPECT_FALSE(Exists());
    EXPECT_EQ(Read("b.log"), Le(u"b", true));
    log.Out() << u"c";
    log.Close();
    EXPECT_EQ(Read("c.log"), Le(u"c", true));
}

TEST_F(Log, FileDeleteRemovesTheFileAndTheNextWriteStartsAgain) {
    ILogImp log(Name(), 0);
    log.Out() << u"old\n";
    // Discards the buffered "old\n" along with the file, so it cannot turn up in the file that the
    // next write creates.
    log.FileDelete();
    EXPECT_FALSE(Exists());
    log.Out() << u"new\n";
    log.Close();
    EXPECT_EQ(Read(), Le(u"new\n", true));
    // A missing file is no error.
    std::filesystem::remove(dir.Path() / "a.log");
    log.FileDelete();
}

TEST_F(Log, BufferIsWrittenOutWhenFullNotPerLine) {
    ILogImp log(Name(), 0);
    log.OutputMaskSet(kOutputFile);
    const std::u16string line = u"0123456789abcdef\n";
    std::u16string all;
    // Each line is 17 units, 34 bytes. The loop stops after 120 lines, 4080 bytes, because another
    // would make 4114 and pass 4096. The mark is not counted, as it is already in the file.
    while (Le(all + line).size() <= 4096) {
        log.Out() << line.c_str();
        all += line;
    }
    // Lines fill the buffer without reaching the file.
    EXPECT_EQ(Read(), "\xFF\xFE");
    log.Out() << line.c_str();
    all += line;
    // Checks only that something beyond the two mark bytes has arrived; how much of the text is
    // written at this point is left open.
    EXPECT_GT(Read().size(), 2u);
    log.Flush();
    EXPECT_EQ(Read(), Le(all, true));
}

TEST_F(Log, WriteFailuresAreSilent) {
    ILogImp log(Name(), 0);
    // Opens the file and writes the mark while writes still succeed; "a" itself stays in the
    // buffer.
    log.Out() << u"a";
    fault::WriteLimit(0);
    log.Out() << u"lost";
    // The failed flush drops the whole buffer, "a" as well as "lost". Nothing is retried once
    // writes work again, so only "kept" follows the mark.
    EXPECT_NO_THROW(log.Flush());
    fault::FileReset();
    log.Out() << u"kept";
    log.Close();
    EXPECT_EQ(Read(), Le(u"kept", true));
}

TEST_F(Log, Operands) {
    ILogImp log(oq::rgo::String(), 0);
    DataCache::Logging::ILogOut& out = log.Out();
    // Model objects and an instance of the test host, as the plugin meets them.
    testhost::RootModel root;
    testhost::Entity* entity = root->EntityCreate(u"Channel", nullptr, 0);
    testhost::Attribute* attribute = entity->AttributeCreate(u"values", 6, 0, -1);
    testhost::Instance* channel = testhost::Instance::Create(12, entity);
    // Each entry streams its operands, and the debugger capture shows the result. Character-sized
    // integers print as numbers, so 255 and 65535 run together as "25565535". Narrow text is read
    // as UTF-8 off Windows, where the stray FF byte becomes U+FFFD; on Windows each byte maps to
    // one character of the code page.
    const struct {
        std::function<void()> write;
        const char16_t* expected;
    } cases[] = {
        {[&] { out << static_cast<long long>(INT64_MIN); }, u"-9223372036854775808"},
        {[&] { out << static_cast<unsigned long long>(UINT64_MAX); }, u"18446744073709551615"},
        // `long` at its full width (32 bits on Windows).
        {[&] { out << (sizeof(long) == 8 ? static_cast<long>(1LL << 40) : LONG_MAX); },
         sizeof(long) == 8 ? u"1099511627776" : u"2147483647"},
        {[&] { out << 4294967295u << u" " << static_cast<unsigned long>(7); }, u"4294967295 7"},
        {[&] { out << static_cast<unsigned char>(255) << static_cast<unsigned short>(65535); },
         u"25565535"},
        {[&] { out << static_cast<signed char>(-5) << static_cast<short>(-300) << INT_MIN; },
         u"-5-300-2147483648"},
        {[&] { out << 0.1 << u" " << 1e20 << u" " << 1e-5 << u" " << 0.5f; },
         u"0.1 1e+20 1e-05 0.5"},
        {[&] {
             // The casts pick the overload for each pointer type; a null of any of them writes
             // nothing, not even quotes.
             out << static_cast<const char*>(nullptr) << static_cast<const char16_t*>(nullptr)
                 << static_cast<DataCache::IPluginInstanceVq*>(nullptr)
                 << static_cast<DataCache::IEntityVq*>(nullptr)
                 << static_cast<DataCache::IAttributeVq*>(nullptr);
         },
         u""},
        {[&] { out << channel; }, u"\"Inst(Channel)\""},
        {[&] { out << entity << u"." << attribute << u" of " << channel; },
         u"Channel.values of \"Inst(Channel)\""},
#ifdef _WIN32
        // Code page 0 is the process code page on Windows (1252 in the test lane).
        {[&] { out << oq::rgo::String(u"str") << "na\xC3\xAFve\xFF"; },
         u"strna\u00C3\u00AFve\u00FF"},
#else
        {[&] { out << oq::rgo::String(u"str") << "na\xC3\xAFve\xFF"; }, u"strna\u00efve\uFFFD"},
#endif
    };
    for (const auto& c : cases) {
        debug.clear();
        c.write();
        EXPECT_EQ(debug, c.expected);
    }
    // Released by hand, and only after the loop, because the lambdas refer to it.
    channel->Release();
}

TEST_F(Log, LogIsOwnedThroughItsInterface) {
    std::unique_ptr<ILog> log = std::make_unique<ILogImp>(Name(), 0);
    log->Error() << u"e\n";
    // Deletes through the interface pointer, which must still run the implementation's destructor,
    // or the buffered line would never reach the file.
    log.reset();
    EXPECT_EQ(Read(), Le(u"ERROR: e\n", true));
}

}  // namespace
