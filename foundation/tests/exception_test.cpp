/*
 * Checks the exception classes through their common base: the fixed code and text of each class in
 * the table, and the location, a name and a line, that SetLocation or OQ_THROW attaches. The
 * location has to survive copying and is absent after a plain throw.
 */
#include "foundation/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace oq::rgo::exception {
namespace {

// A function pointer per row lets one loop build objects of different classes.
struct FixedCase {
    std::unique_ptr<Exception> (*make)();
    std::uint32_t code;
    const char* text;
};

// Returns the object by base pointer, so it keeps its own class and is not sliced to Exception.
template <class E>
std::unique_ptr<Exception> Make() {
    return std::make_unique<E>();
}

TEST(Exception, EveryFixedClassAnswersItsCodeAndText) {
    const FixedCase cases[] = {
        {Make<Exception>, 0xFFFFFFFFu, "unspecified exception"},
        {Make<OutOfRange>, 0x8abc7007u, "Out of range"},
        // Shares the code of OutOfRange: a caller cannot tell them apart by code.
        {Make<BoundExceeded>, 0x8abc7007u, "A request was made that would exceed the bounds"},
        {Make<BufferOverflow>, 0x8abc7017u, "Buffer overflowed"},
        {Make<DeserializationError>, 0x8abc7014u, "Failed to deserialize"},
        {Make<InvalidSequence>, 0x8abc7030u, "Invalid UTF8 encoding sequence"},
        {Make<InvalidLocale>, 0x8abc7024u, "Invalid locale"},
        {Make<InvalidArgument>, 0x8abc700fu, "Invalid argument(s)"},
        {Make<NonexistentException>, 0x8abc700au, "The object does not exist"},
        {Make<FileAlreadyExists>, 0x8abc701bu, "File already exists"},
        {Make<FileWriteFailed>, 0x8abc7011u, "Write file operation failed"},
        {Make<FileReadFailed>, 0x8abc7012u, "Read file operation failed"},
        {Make<ObjectAlreadyExists>, 0x8abc7009u, "Object already exists"},
    };
    for (const auto& c : cases) {
        const auto e = c.make();
        // All rows share the same checks; the trace adds the row's text to a failure message.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(e->Code(), c.code);
        EXPECT_STREQ(e->what(), c.text);
        // Through the standard base too: `what` is virtual all the way up.
        EXPECT_STREQ(static_cast<const std::exception&>(*e).what(), c.text);
    }
}

TEST(Exception, CopyOfALocatedExceptionKeepsFileAndLine) {
    // Declared outside the block so that it outlives both exceptions it descends from; what is
    // read afterwards must not depend on them.
    std::unique_ptr<InvalidArgument> copy;
    {
        InvalidArgument temporary;
        const InvalidArgument located = SetLocation(temporary, "Path", 77);
        copy = std::make_unique<InvalidArgument>(located);
    }
    ASSERT_NE(copy->File(), nullptr);
    EXPECT_STREQ(copy->File(), "Path");
    EXPECT_EQ(copy->Line(), 77u);
    EXPECT_EQ(copy->Code(), 0x8abc700fu);
}

TEST(Exception, ThrowMacroLocatesAndPlainThrowDoesNot) {
    try {
        // Name and line are passed as plain arguments, so the expected values do not change when
        // this test moves.
        OQ_THROW(FileReadFailed(), "FileIo", 12);
        ADD_FAILURE() << "not thrown";
    } catch (const Exception& e) {
        // Caught as the base class, by reference, and the code is still that of FileReadFailed.
        EXPECT_STREQ(e.File(), "FileIo");
        EXPECT_EQ(e.Line(), 12u);
        EXPECT_EQ(e.Code(), 0x8abc7012u);
    }
    try {
        throw BufferOverflow();
        ADD_FAILURE() << "not thrown";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Line(), 0u);
        EXPECT_EQ(e.File(), nullptr);
        EXPECT_STREQ(e.what(), "Buffer overflowed");
    }
}

}  // namespace
}  // namespace oq::rgo::exception
