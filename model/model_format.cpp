/*
 * Compares names and turns attribute texts into numbers and type tags; a null text counts as an
 * empty one except in ItemValueRead, which reports it.
 */
#include "model/model_format.h"

#include "foundation/integer_text.h"
#include "host/interfaces/entity.h"

namespace QRV {

const char16_t* LocalPart(const char16_t* name) noexcept {
    if (name == nullptr) return u"";
    for (const char16_t* at = name; *at != 0; ++at) {
        if (*at == u':') return at + 1;
    }
    return name;
}

bool TextIs(const char16_t* text, const char16_t* expected) noexcept {
    if (text == nullptr) text = u"";
    while (*text != 0 && *text == *expected) {
        ++text;
        ++expected;
    }
    // Equal only if both texts end together: for "item" against "items" the loop stops at the
    // terminator and 's', which differ.
    return *text == *expected;
}

std::uint32_t DataTypeFromName(const char16_t* text) noexcept {
    for (const DataTypeName& entry : kDataTypeNames) {
        if (TextIs(text, entry.name)) return entry.type;
    }
    return 0;
}

const char16_t* DataTypeNameOf(std::uint32_t type) noexcept {
    for (const DataTypeName& entry : kDataTypeNames) {
        // Tag 1 stands twice in the table, so a type read as "eUInt8Kor" is written back as
        // "eInt8Kor".
        if (entry.type == type) return entry.name;
    }
    return nullptr;
}

std::int64_t MinOccursRead(const char16_t* text) noexcept {
    return oq::util::conv::TextToInt64(text);
}

std::int64_t MaxOccursRead(const char16_t* text) noexcept {
    // The match is exact: "Unbounded" goes to the number reader and, having no digits, gives 0.
    return TextIs(text, kUnboundedText) ? -1 : oq::util::conv::TextToInt64(text);
}

bool ItemValueRead(const char16_t* text, std::int32_t& value) noexcept {
    if (text == nullptr) return false;
    value = oq::util::conv::TextToInt32(text);
    return true;
}

std::uint32_t RefTypeRead(const char16_t* text) noexcept {
    return TextIs(text, kCompositionText) ? DataCache::kRelationComposition
                                          : DataCache::kRelationAggregation;
}

}  // namespace QRV
