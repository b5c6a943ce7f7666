/*
 * Scans for a forbidden unit and returns the caller's own pointer if there is none. Otherwise it
 * copies the text and overwrites the forbidden units in the copy. For a text that is not null, the
 * result points into the text or the storage, so that one must outlive its use.
 */
#include "host/xml_text_sanitize.h"

namespace oq::xml {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The units at `at` that form one character: 2 for a surrogate pair, 1 for an allowed unit,
// 0 for a forbidden one.
int CharacterUnits(const char16_t* at) {
    const char16_t unit = *at;
    if (unit < 0x20) {
        return unit == 0x09 || unit == 0x0A || unit == 0x0D ? 1 : 0;
    }
    if (unit < 0xD800) {
        return 1;
    }
    if (IsHighSurrogate(unit)) {
        // at[1] is at worst the terminating NUL, so a high surrogate at the end gives 0.
        return IsLowSurrogate(at[1]) ? 2 : 0;
    }
    if (IsLowSurrogate(unit)) {
        return 0;
    }
    return unit == 0xFFFE || unit == 0xFFFF ? 0 : 1;
}

}  // namespace

const char16_t* XmlTextSanitize(const char16_t* text, rgo::String& storage) {
    if (text == nullptr) {
        return u"";
    }
    const char16_t* at = text;
    int units = 0;
    while (*at != 0 && (units = CharacterUnits(at)) != 0) {
        at += units;
    }
    if (*at == 0) {
        return text;
    }
    storage = text;
    // Starts at the first forbidden unit: for a, b, U+0001, c that is offset 2, and the result is
    // "ab_c".
    for (char16_t* out = storage.Begin() + (at - text); *out != 0;) {
        units = CharacterUnits(out);
        if (units == 0) {
            *out++ = u'_';
        } else {
            out += units;
        }
    }
    return storage.CStr();
}

}  // namespace oq::xml
