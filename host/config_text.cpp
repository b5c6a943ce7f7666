/*
 * Escapes text for XML element content and turns number text into integers, one reader taking the
 * base from the prefix, the other holding its result to 0 to 100.
 */
#include "host/config_text.h"

#include "foundation/integer_text.h"

oq::rgo::String XmlTextEscape(const oq::rgo::String& text) {
    oq::rgo::String escaped;
    // A single pass over the source units, so the '&' of an inserted entity is not escaped again;
    // quotes pass unchanged.
    for (const char16_t* unit = text.Begin(); unit != text.End(); ++unit) {
        switch (*unit) {
            case u'&':
                escaped += u"&amp;";
                break;
            case u'<':
                escaped += u"&lt;";
                break;
            case u'>':
                escaped += u"&gt;";
                break;
            default:
                escaped += *unit;
                break;
        }
    }
    return escaped;
}

namespace oq::util::conv {

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

}  // namespace

std::uint32_t TextToUInt32AutoBase(const char16_t* text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    while (IsBlank(*text)) {
        ++text;
    }
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') {
        ++text;
    }
    // A leading zero selects octal: "010" is 8, "0x1F" is 31, "10" is 10.
    std::uint32_t base = 10;
    if (text[0] == u'0') {
        base = 8;
        // "0x" counts as the prefix only before a hexadecimal digit; else the '0' is the number.
        if ((text[1] == u'x' || text[1] == u'X') && DigitValue(text[2]) < 16) {
            base = 16;
            text += 2;
        }
    }
    return DigitsToUInt32(text, base, negative, nullptr);
}

}  // namespace oq::util::conv

std::int16_t BulkFragmentationFromText(const char16_t* text) noexcept {
    const std::int32_t value = oq::util::conv::TextToInt32(text);
    // The limits apply to the low 16 bits read as signed: 40000 becomes -25536 and gives 0, while
    // 65586 becomes 50 and stays 50.
    const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    return low < 0 ? std::int16_t{0} : low > 100 ? std::int16_t{100} : low;
}
