/*
 * Pins down what a handler can rely on when a file-layer exception reaches it: code and text
 * survive the throw, a copy and an assignment, and the published code list has no gaps or repeats.
 */
#include "foundation/file_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <set>
#include <type_traits>

#include "foundation/file_codes.h"
#include "foundation/string_base.h"

namespace oq::util::file {
namespace {

// A handler for std::exception does not catch this type, so callers need a catch clause of their
// own.
static_assert(!std::is_base_of_v<std::exception, Exception>);
static_assert(std::has_virtual_destructor_v<Exception>);
static_assert(std::is_copy_constructible_v<Exception> && std::is_copy_assignable_v<Exception>);

TEST(FileExceptionTest, KeepsCodeAndMessageThroughThrowAndCopies) {
    try {
        throw Exception(code::kOpenFailed, u"Unable to open \"a\"", "FileIO", 57);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), -4);
        EXPECT_EQ(e.Message().Compare(u"Unable to open \"a\""), 0);

        Exception copy(e);
        Exception assigned(code::kNotImplemented, u"", "x", 1);
        assigned = copy;
        EXPECT_EQ(assigned.Code(), -4);
        EXPECT_EQ(assigned.Message().Compare(e.Message()), 0);
        // Equal text at different addresses: a shared buffer would pass the Compare above but fail
        // here.
        EXPECT_NE(assigned.Message().CStr(), e.Message().CStr());  // its own text
    }
}

TEST(FileExceptionTest, CodeListIsMinusOneToMinusTwentyOneAndMinus3000) {
    std::set<std::int32_t> expected;
    for (std::int32_t c = -1; c >= -21; --c) expected.insert(c);
    expected.insert(-3000);
    const std::set<std::int32_t> listed(std::begin(code::kAll), std::end(code::kAll));
    EXPECT_EQ(listed, expected);
    // The set drops repeats, so the comparison above cannot see them; the array must also have 21
    // + 1 = 22 entries.
    EXPECT_EQ(std::size(code::kAll), expected.size());  // no code listed twice
    EXPECT_EQ(code::kAccessDenied, -17);
    EXPECT_EQ(code::kPositionOrOverlap, -18);
    EXPECT_EQ(code::kInconsistent, -21);
}

}  // namespace
}  // namespace oq::util::file
