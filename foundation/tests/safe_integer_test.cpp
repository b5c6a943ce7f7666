/*
 * Exercises checked unsigned arithmetic and the narrowing cast on both sides of their range
 * limits. The largest representable result has to pass, and the next one has to fail and leave the
 * operand as it was. Throwing calls go through one helper that compares the error code, the file
 * stem and the line carried by the exception, so a changed reported line fails a test even when
 * the arithmetic is right. The Try forms are checked through their flag instead.
 */
#include "foundation/safe_integer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/numeric_cast.h"

namespace oq::rgo {
namespace {

using exception::OutOfRange;

// Runs `action`, expects OutOfRange located at (stem, line).
template <class F>
void ExpectOutOfRangeAt(F action, const char* stem, std::uint32_t line) {
    try {
        action();
        FAIL() << "no exception";
    } catch (const OutOfRange& e) {
        EXPECT_EQ(e.Code(), 0x8abc7007u);
        ASSERT_NE(e.File(), nullptr);
        EXPECT_STREQ(e.File(), stem);
        EXPECT_EQ(e.Line(), line);
    }
}

TEST(SafeInteger, AddThrowsAt122AndKeepsValue) {
    SafeInteger<std::uint32_t> a(0xFFFFFFFEu);
    EXPECT_EQ(a.Add(1).value, 0xFFFFFFFFu);
    ExpectOutOfRangeAt([&] { a += 1; }, "SafeInteger", 122);
    EXPECT_EQ(a.value, 0xFFFFFFFFu);
}

TEST(SafeInteger, MultiplyThrowsAt160) {
    SafeInteger<std::uint32_t> a(0xFFFFu);
    EXPECT_EQ(a.Multiply(0x10001u).value, 0xFFFFFFFFu);
    // 0xFFFF * 0x10001 is exactly 2^32 - 1, while 0x10000 * 0x10000 is 2^32, the first product
    // that no longer fits.
    SafeInteger<std::uint32_t> b(0x10000u);
    ExpectOutOfRangeAt([&] { b *= 0x10000u; }, "SafeInteger", 160);
    EXPECT_EQ(b.value, 0x10000u);
}

TEST(SafeInteger, MulBy2ThrowsAt191AndTryDoubleSetsFlag) {
    SafeInteger<std::uint32_t> a(0x7FFFFFFFu);
    EXPECT_EQ(a.MulBy2().value, 0xFFFFFFFEu);
    SafeInteger<std::uint32_t> b(0x80000000u);
    ExpectOutOfRangeAt([&] { b.MulBy2(); }, "SafeInteger", 191);
    bool overflow = false;
    b.TryDouble(overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(b.value, 0x80000000u);
}

TEST(SafeInteger, TryFormsReportInsteadOfThrowing) {
    // Starts as true so that the successful TryAdd must clear the flag, not merely leave it alone.
    bool overflow = true;
    SafeInteger<std::uint32_t> a(5);
    a.TryAdd(7, overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(a, 12u);
    // 12 * 0x20000000 is 0x180000000, which needs 33 bits; a truncated store would leave
    // 0x80000000 instead of 12.
    a.TryMultiply(0x20000000u, overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(a, 12u);
    // The value is 2^64 - 2, so adding 2 would wrap to 0 in 64 bits.
    SafeInteger<std::uint64_t> wide(~0ull - 1);
    wide.TryAdd(2, overflow);
    EXPECT_TRUE(overflow);
    EXPECT_EQ(SafeInteger<std::uint32_t>::MaxValue(), 0xFFFFFFFFu);
}

TEST(NumericCast, NarrowsOrThrowsAt67) {
    EXPECT_EQ(NumericCast<std::uint32_t>(std::uint64_t{0xFFFFFFFFu}), 0xFFFFFFFFu);
    ExpectOutOfRangeAt([] { NumericCast<std::uint32_t>(std::uint64_t{0x100000000ull}); },
                       "NumericCast", 67);
    const char text[] = "ab";
    // The difference is -2, which must be refused and not wrapped to 0xFFFFFFFE.
    std::ptrdiff_t negative = text - (text + 2);
    ExpectOutOfRangeAt([&] { NumericCast<std::uint32_t>(negative); }, "NumericCast", 67);
    EXPECT_EQ(NumericCast<std::int32_t>(std::int64_t{-2147483648ll}), INT32_MIN);
    ExpectOutOfRangeAt([] { NumericCast<std::int32_t>(std::int64_t{2147483648ll}); },
                       "NumericCast", 67);
}

}  // namespace
}  // namespace oq::rgo
