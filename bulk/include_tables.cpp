/*
 * Translates data types between three forms, the host's tags, the engine's codes and the texts in
 * the header, and reads and writes the numbers in attributes and block ids. Tags become codes
 * through an array and codes become tags through a switch, while one table scanned in order serves
 * both directions of the texts. Nothing is stored here: the block counter belongs to the caller,
 * and BlockIdCheck raises it as ids are read.
 */
#include "bulk/include_tables.h"

#include <iterator>

#include <xercesc/util/XMLString.hpp>

#include "foundation/integer_text.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"

namespace QRV {
namespace {

struct ValueTypeName {
    std::int32_t code;
    const char16_t* text;
};

// Written as the first text of its code; "eUInt8Kor" is only read.
constexpr ValueTypeName kValueTypes[] = {
    {1, u"eSInt8Kor"},   {2, u"eInt16Kor"},   {3, u"eInt32Kor"},   {4, u"eInt64Kor"},
    {5, u"eFloat32Kor"}, {6, u"eFloat64Kor"}, {7, u"eStringKor"},  {13, u"eTimeKor"},
    {14, u"eUInt16Kor"}, {15, u"eUInt32Kor"}, {16, u"eUInt64Kor"}, {17, u"eInt8Kor"},
    {17, u"eUInt8Kor"},
};

// Engine codes by host tag 0 to 14.
constexpr std::int32_t kChannelTypes[] = {-1, 17, 2, 3, 4, 5, 6, 13, 7, -1, 9, 16, 15, 14, 1};

}  // namespace

std::int32_t HostTypeToChannelType(std::int32_t hostType) {
    // The size is cast to signed so that a negative tag compares as negative; the check must
    // precede the indexing.
    if (hostType < 0 || hostType >= static_cast<std::int32_t>(std::size(kChannelTypes))) {
        DataCache::ErrorCodeThrow(20U);
    }
    return kChannelTypes[hostType];
}

// Reverses kChannelTypes and has to be changed together with it: tag 11 gives 16, and 16 gives 11.
// Tag 10 has no way back, because its code 9 ends in the default case.
std::int32_t ChannelTypeToHostType(std::int32_t dataType) {
    switch (dataType) {
        case 1:
            return 14;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            return dataType;
        case 7:
            return 8;
        case 13:
            return 7;
        case 14:
            return 13;
        case 15:
            return 12;
        case 16:
            return 11;
        case 17:
            return 1;
        default:
            DataCache::ErrorCodeThrow(20U);
    }
}

namespace include {

std::int32_t ValueTypeRead(const char16_t* text) noexcept {
    if (text == nullptr) return -1;
    for (const ValueTypeName& entry : kValueTypes) {
        if (xercesc::XMLString::equals(text, entry.text)) return entry.code;
    }
    return -1;
}

const char16_t* ValueTypeText(std::int32_t dataType) noexcept {
    // The first match wins, so code 17 is written as "eInt8Kor"; reordering the table would change
    // the text.
    for (const ValueTypeName& entry : kValueTypes) {
        if (entry.code == dataType) return entry.text;
    }
    return nullptr;
}

namespace {

// The decimal number at the start of `text` (after white space): 0 without digits or after a
// '-', saturated at 2^64 - 1.
std::uint64_t NumberRead(const char16_t* text) noexcept {
    if (text == nullptr) return 0;
    const char16_t* unit = text;
    while (*unit == u' ' || (*unit >= u'\t' && *unit <= u'\r')) ++unit;
    // Refused before the conversion, so that "-5" reads as 0.
    if (*unit == u'-') return 0;
    return oq::util::conv::TextToUInt64(unit);
}

}  // namespace

std::uint64_t AttributeNumberGet(const xercesc::DOMElement* element, const char16_t* name) {
    // A missing attribute and a written 0 look the same to the caller.
    return NumberRead(domHelper::AttributeValueGet(element, name));
}

void BlockIdCheck(const oq::rgo::String& id, std::uint32_t& counter) {
    // Four units are the prefix and at least one more, which makes the accesses to units 0 to 3
    // below valid.
    if (id.Length() < 4) {
        throw DataCache::ToIntMsgVq(16, u"The block id \"" + id + u"\" is invalid!");
    }
    if (!(*id[0] == u'i' && *id[1] == u'n' && *id[2] == u'c')) {
        throw DataCache::ToIntMsgVq(16, u"The block id \"" + id + u"\" is an invalid id!");
    }
    // What follows the prefix need not be a number: "incx" passes, reads as 0 and leaves the
    // counter alone, while "inc12" raises a counter of 7 to 12.
    const std::uint64_t number = NumberRead(id[3]);
    // Clamped before narrowing, since a plain cast would turn 2^32 into 0.
    const std::uint32_t value =
        number > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(number);
    if (value > counter) counter = value;
}

oq::rgo::String BlockIdText(std::uint32_t number) {
    // Room for the prefix, the longest number and a closing zero; 42 gives "inc42" with length 5.
    char16_t text[3 + oq::util::conv::kIntegerTextMax + 1] = {u'i', u'n', u'c'};
    const std::uint32_t digits = oq::util::conv::UInt64ToText(number, text + 3);
    return oq::rgo::String(text, 3 + digits);
}

}  // namespace include
}  // namespace QRV
