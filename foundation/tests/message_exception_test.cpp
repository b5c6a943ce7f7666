// The exceptions that own a message.
#include "foundation/message_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "platform/alloc.h"
#include "platform/testing/ansi_code_page.h"

namespace oq::rgo::exception {
namespace {

// The text is a fixed prefix followed by the caller's message. Line and file stay 0 and null until
// something sets them.
TEST(MessageException, TextsAndCodes) {
    const OutOfRange2 offset(StringA("String offset out of range"));
    EXPECT_STREQ(offset.what(), "Out of range: String offset out of range");
    EXPECT_EQ(offset.Code(), 0x8abc7007u);
    const BoundExceeded2 bound(StringA("Resulting string too large"));
    EXPECT_STREQ(bound.what(),
                 "A request was made that would exceed the bounds: Resulting string too large");
    EXPECT_EQ(bound.Code(), 0x8abc7007u);
    // A wide path is converted to the narrow code page for what(), so the accented letter is
    // expected in that encoding.
    const AccessDenied denied(String(u"C:\\data\\caf\u00e9.qrv"));
    EXPECT_STREQ(denied.what(), "Access denied: C:\\data\\caf" OQ_ANSI_SMALL_E_ACUTE ".qrv");
    EXPECT_EQ(denied.Code(), 0x8abc7019u);
    EXPECT_EQ(denied.Line(), 0u);
    EXPECT_EQ(denied.File(), nullptr);
}

TEST(MessageException, CaughtThroughTheirBases) {
    try {
        // The macro records the given file and line in the exception; the plain throw below leaves
        // the line at 0. Catching by reference to the base keeps the full message.
        OQ_THROW(OutOfRange2(StringA("x")), "StringBase", 627);
    } catch (const OutOfRange& e) {
        EXPECT_STREQ(e.what(), "Out of range: x");
        EXPECT_EQ(e.Line(), 627u);
        EXPECT_STREQ(e.File(), "StringBase");
    }
    try {
        throw BoundExceeded2(StringA("y"));
    } catch (const BoundExceeded& e) {
        EXPECT_STREQ(e.what(), "A request was made that would exceed the bounds: y");
        EXPECT_EQ(e.Line(), 0u);
    }
}

TEST(MessageException, CopyOwnsItsMessage) {
    auto original = std::make_unique<AccessDenied>(String(u"a.qrv"));
    original->SetFile("Path");
    original->SetLine(12);
    const AccessDenied copy(*original);
    // Destroying the original before the copy is read shows that the copy does not point into its
    // text.
    original.reset();
    EXPECT_STREQ(copy.what(), "Access denied: a.qrv");
    EXPECT_STREQ(copy.File(), "Path");
    EXPECT_EQ(copy.Line(), 12u);
    auto first = std::make_unique<OutOfRange2>(StringA("z"));
    const OutOfRange2 second(*first);
    first.reset();
    EXPECT_STREQ(second.what(), "Out of range: z");
}

TEST(MessageException, AllocationFailureReplacesTheException) {
    // The arguments are built before failures are switched on, so that the failing allocation
    // falls inside the exception's constructor.
    const String path(u"a.qrv");
    const StringA text("t");
    platform::fault::AllocFailNth(1);
    try {
        AccessDenied denied(path);
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    platform::fault::AllocFailNth(1);  // the prefix's exact buffer
    EXPECT_THROW(OutOfRange2 e(text), std::bad_alloc);
    // "Out of range: " takes 15 bytes; the append's growth asks 31, then exactly 16.
    platform::fault::AllocFailAtLeast(16);
    // The prefix is 14 characters and a NUL, 15 bytes, and passes. Adding "t" needs 16, so the
    // limit refuses both the doubled request and the exact one.
    EXPECT_THROW(OutOfRange2 e(text), std::bad_alloc);
    platform::fault::AllocReset();
    platform::fault::AllocFailNth(2);  // only the doubled attempt: the exact one serves
    EXPECT_STREQ(OutOfRange2(text).what(), "Out of range: t");
}

}  // namespace
}  // namespace oq::rgo::exception
