/*
 * Checks the lookups between numeric type tags and their byte sizes, attribute and sequence
 * element names, and DT_ names. A miss is an ordinary result, not an error: size or tag 0, an
 * empty string, or DT_UNKNOWN. Attribute names map back to their tag, but several tags share a
 * sequence name and several DT_ names share a tag, so those lookups cannot be inverted in general.
 */
#include "host/value_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace DataCache {
namespace {

using std::u16string_view;

TEST(ValueTables, ByteSizes) {
    // The position is the tag: 7 has 16 bytes and 8 has 24. Tags 0, 10 and 15 have no size.
    const std::uint32_t expected[] = {0, 1, 2, 4, 8, 4, 8, 16, 24, 8, 0, 8, 4, 2, 1, 0};
    for (std::uint32_t tag = 0; tag < 16; ++tag) {
        EXPECT_EQ(QrvDataTypeByteSize(tag), expected[tag]) << tag;
    }
    // A tag far beyond the table must be caught by a range check before it is used as an index.
    EXPECT_EQ(QrvDataTypeByteSize(0xFFFFFFFFu), 0u);
}

TEST(ValueTables, AttributeElementsRoundTrip) {
    const struct {
        std::uint32_t tag;
        const char16_t* name;
    } rows[] = {{1, u"byte_attribute"},  {2, u"short_attribute"},  {3, u"long_attribute"},
                {5, u"float_attribute"}, {6, u"double_attribute"}, {7, u"time_attribute"},
                {8, u"string_attribute"}};
    for (const auto& row : rows) {
        EXPECT_EQ(u16string_view(QrvAttributeElementFromDataType(row.tag)), row.name);
        EXPECT_EQ(QrvDataTypeFromAttributeElement(row.name), row.tag);
    }
}

TEST(ValueTables, AttributeElementsMisses) {
    // Some of these tags do have a size, such as 4 with 8 bytes, but no attribute element. The
    // result must be an empty string and not null, since a string view cannot be built from null.
    for (std::uint32_t tag : {0u, 4u, 9u, 10u, 11u, 12u, 13u, 14u, 15u}) {
        EXPECT_EQ(u16string_view(QrvAttributeElementFromDataType(tag)), u"") << tag;
    }
    // Names match exactly: a capital, a missing or an extra letter, and the sequence form all
    // miss. The cast gives the null the same type as the literals.
    for (const char16_t* name : {u"Long_attribute", u"long_attribut", u"long_attributes", u"",
                                 u"long_sequence", static_cast<const char16_t*>(nullptr)}) {
        EXPECT_EQ(QrvDataTypeFromAttributeElement(name), 0u);
    }
}

TEST(ValueTables, SequenceElementsFoldWideTypes) {
    // Tags without a sequence element of their own borrow another: 4 and 11 to 13 use
    // double_sequence and 14 uses short_sequence.
    const struct {
        std::uint32_t tag;
        const char16_t* name;
    } rows[] = {{1, u"byte_sequence"},
                {2, u"short_sequence"},
                {3, u"long_sequence"},
                {4, u"double_sequence"},
                {5, u"float_sequence"},
                {6, u"double_sequence"},
                {7, u"time_sequence"},
                {8, u"string_sequence"},
                {11, u"double_sequence"},
                {12, u"double_sequence"},
                {13, u"double_sequence"},
                {14, u"short_sequence"},
                {0, u""},
                {9, u""},
                {10, u""},
                {15, u""}};
    for (const auto& row : rows) {
        EXPECT_EQ(u16string_view(QrvSequenceElementFromDataType(row.tag)), row.name) << row.tag;
    }
}

TEST(ValueTables, DataTypeNames) {
    // The last column is the name found for the tag, which differs from the first where names
    // share one: DT_BOOLEAN gives 2, and 2 gives DT_SHORT. DT_ID gives 9, but 9 has no name to
    // return. Lower case or a trailing blank is a miss.
    const struct {
        const char16_t* name;
        std::uint32_t tag;
        const char16_t* back;
    } rows[] = {
        {u"DT_UNKNOWN", 0, u"DT_UNKNOWN"}, {u"DT_BYTE", 1, u"DT_BYTE"},
        {u"DT_SHORT", 2, u"DT_SHORT"},     {u"DT_BOOLEAN", 2, u"DT_SHORT"},
        {u"DT_LONG", 3, u"DT_LONG"},       {u"DT_LONGLONG", 4, u"DT_LONGLONG"},
        {u"DT_FLOAT", 5, u"DT_FLOAT"},     {u"DT_DOUBLE", 6, u"DT_DOUBLE"},
        {u"DT_COMPLEX", 5, u"DT_FLOAT"},   {u"DT_DCOMPLEX", 6, u"DT_DOUBLE"},
        {u"DT_DATE", 7, u"DT_DATE"},       {u"DT_STRING", 8, u"DT_STRING"},
        {u"DT_ID", 9, u"DT_UNKNOWN"},      {u"DT_BLOB", 10, u"DT_BLOB"},
        {u"DT_BYTESTR", 1, u"DT_BYTE"},    {u"dt_byte", 0, u"DT_UNKNOWN"},
        {u"DT_BYTE ", 0, u"DT_UNKNOWN"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(QrvDataTypeFromName(row.name), row.tag) << static_cast<int>(row.tag);
        EXPECT_EQ(u16string_view(QrvDataTypeNameGet(row.tag)), row.back);
    }
    EXPECT_EQ(QrvDataTypeFromName(nullptr), 0u);
    for (std::uint32_t tag : {11u, 12u, 13u, 14u, 15u}) {
        EXPECT_EQ(u16string_view(QrvDataTypeNameGet(tag)), u"DT_UNKNOWN");
    }
}

}  // namespace
}  // namespace DataCache
