/*
 * Sends text through the debug and console writers while the fixture diverts both into strings,
 * then compares those strings. Debug text stays UTF-16 and is appended call by call, while console
 * text arrives as UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/debug_output.h"

namespace {

using oq::platform::ConsoleCaptureSet;
using oq::platform::ConsoleWrite;
using oq::platform::DebugOutputCaptureSet;
using oq::platform::DebugOutputWrite;

class OutputSinks : public testing::Test {
  protected:
    void SetUp() override {
        DebugOutputCaptureSet(&debug);
        ConsoleCaptureSet(&console);
    }
    // The captures point into the fixture, so they are withdrawn before its strings are destroyed.
    void TearDown() override {
        DebugOutputCaptureSet(nullptr);
        ConsoleCaptureSet(nullptr);
    }
    std::u16string debug;
    std::string console;
};

TEST_F(OutputSinks, NullTextsPassNothing) {
    DebugOutputWrite(nullptr);
    ConsoleWrite(nullptr);
    ConsoleWrite(u"");
    EXPECT_EQ(debug, u"");
    EXPECT_EQ(console, "");
}

TEST_F(OutputSinks, DebugOutputTakesTheTextAsItIs) {
    DebugOutputWrite(u"a\u00e9\n");
    DebugOutputWrite(u"b");
    EXPECT_EQ(debug, u"a\u00e9\nb");
}

TEST_F(OutputSinks, ConsoleWritesUtf8AcrossItsChunks) {
    // 255 units, then a pair that straddles the 256-unit chunk, then a lone surrogate.
    std::u16string text(255, u'x');
    text += u"\U0001F600";
    text += std::u16string(300, u'\u00e9');
    text += char16_t(0xDC00);
    ConsoleWrite(text.c_str());
    std::string expected(255, 'x');
    // The pair must come out as one four-byte sequence, which its halves converted apart could not
    // give.
    expected += "\xF0\x9F\x98\x80";
    for (int i = 0; i < 300; ++i) expected += "\xC3\xA9";
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, three bytes.
    expected += "\xEF\xBF\xBD";
    EXPECT_EQ(console, expected);
}

}  // namespace
