/*
 * Checks how codes of the file layer are translated into host codes. Each row goes through
 * FileErrorThrow, which turns a file exception into a thrown host value, and through
 * FileErrorCode, and both must agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/file_exception.h"
#include "host/error_value.h"
#include "host/file_error_throw.h"
#include "host/tests/host_value_util.h"

namespace {

using oq::host::testing::Text;

// The source name and line given to the exception do not show up in the host value, whose text is
// the message alone.
DataCache::ToIntMsgVq Thrown(std::int32_t fileCode, const char16_t* message) {
    return oq::host::testing::HostValueOf(
        [&] { QRV::FileErrorThrow(oq::util::file::Exception(fileCode, message, "FileIO", 78)); });
}

// Code 0 maps to 0, yet FileErrorThrow still throws. Unlisted codes give 65; -22 and -2999 probe
// the gap between -21 and -3000 at both ends.
TEST(FileErrorThrow, EveryRowOfTheTableAndCodesOutsideIt) {
    const struct {
        std::int32_t fileCode;
        std::uint32_t hostCode;
    } rows[] = {
        {0, 0},
        {-1, 81},
        {-2, 20},
        {-3, 65},
        {-4, 80},
        {-5, 14},
        {-6, 20},
        {-7, 65},
        {-8, 14},
        {-9, 65},
        {-10, 65},
        {-11, 62},
        {-12, 80},
        {-13, 14},
        {-14, 68},
        {-15, 69},
        {-16, 80},
        {-17, 80},
        {-18, 14},
        {-19, 65},
        {-20, 65},
        {-21, 65},
        {-3000, 1},
        // Outside the list.
        {7, 65},
        {-22, 65},
        {1, 65},
        {-2999, 65},
        {INT32_MIN, 65},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fileCode);
        const DataCache::ToIntMsgVq error = Thrown(row.fileCode, u"the file layer's message");
        EXPECT_EQ(error.CodeGet(), row.hostCode);
        EXPECT_EQ(Text(error), u"the file layer's message");
        EXPECT_EQ(QRV::FileErrorCode(row.fileCode), row.hostCode);
    }
}

}  // namespace
