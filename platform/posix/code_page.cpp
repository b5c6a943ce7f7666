// Code pages on POSIX: 0 is UTF-8 (written here, with the replacement rules of Windows' CP_UTF8
// and flags 0), 20127 is ASCII, 932 goes through ICU.
#include "platform/code_page.h"

#include <unicode/ucnv.h>

#include <climits>
#include <cstdint>
#include <type_traits>

#include "platform/code_page_arguments.h"
#include "platform/last_error.h"

namespace oq::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

int Fail(std::uint32_t error) {
    LastErrorSet(error);
    return 0;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where converted units go: counted only (measuring) or also stored, as long as they fit.
template <class Unit>
class Sink {
  public:
    Sink(Unit* out, int capacity) : out(capacity > 0 ? out : nullptr), capacity(capacity) {}

    void Put(std::uint32_t unit) {
        if (out != nullptr && count < capacity) out[count] = static_cast<Unit>(unit);
        ++count;
    }

    // The call's result: the count, or 0 with the last error set.
    int Result() const {
        if (count > INT_MAX) return Fail(kErrorInvalidParameter);
        if (out != nullptr && count > capacity) return Fail(kErrorInsufficientBuffer);
        return static_cast<int>(count);
    }

  private:
    Unit* out;
    std::int64_t capacity;
    std::int64_t count = 0;
};

// UTF-16 to UTF-8. Pairs take four bytes; a lone surrogate becomes U+FFFD (EF BF BD).
void Utf8FromUnits(const char16_t* text, int length, Sink<char>& sink) {
    for (int i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            c = kReplacement;
        }
        if (c < 0x80) {
            sink.Put(c);
        } else if (c < 0x800) {
            sink.Put(0xC0 | (c >> 6));
            sink.Put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            sink.Put(0xE0 | (c >> 12));
            sink.Put(0x80 | ((c >> 6) & 0x3F));
            sink.Put(0x80 | (c & 0x3F));
        } else {
            sink.Put(0xF0 | (c >> 18));
            sink.Put(0x80 | ((c >> 12) & 0x3F));
            sink.Put(0x80 | ((c >> 6) & 0x3F));
            sink.Put(0x80 | (c & 0x3F));
        }
    }
}

// The well-formed UTF-8 sequences by lead byte: how many continuation bytes follow and the
// range of the first of them (the later ones are always 80-BF).
struct LeadRule {
    int continuations;
    unsigned char low;
    unsigned char high;
};

LeadRule RuleOfLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {-1, 0, 0};
}

// UTF-8 to UTF-16. Each maximal part of an ill-formed sequence becomes one U+FFFD.
void UnitsFromUtf8(const char* text, int length, Sink<char16_t>& sink) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i++];
        if (lead < 0x80) {
            sink.Put(lead);
            continue;
        }
        LeadRule rule = RuleOfLead(lead);
        if (rule.continuations < 0) {
            sink.Put(kReplacement);
            continue;
        }
        char32_t c = lead & (0x3F >> rule.continuations);
        int taken = 0;
        while (taken < rule.continuations && i < length && bytes[i] >= rule.low &&
               bytes[i] <= rule.high) {
            c = (c << 6) | (bytes[i++] & 0x3F);
            ++taken;
            rule.low = 0x80;
            rule.high = 0xBF;
        }
        if (taken < rule.continuations) {
            sink.Put(kReplacement);
        } else if (c < 0x10000) {
            sink.Put(c);
        } else {
            sink.Put(0xD800 + ((c - 0x10000) >> 10));
            sink.Put(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
}

// US-ASCII, unit by unit (or byte by byte): anything above 7F becomes '?'.
template <class From, class Unit>
void Ascii(const From* text, int length, Sink<Unit>& sink) {
    for (int i = 0; i < length; ++i) {
        const auto value = static_cast<std::uint32_t>(std::make_unsigned_t<From>(text[i]));
        sink.Put(value < 0x80 ? value : u'?');
    }
}

// Shift-JIS through ICU's converter (ucnv_fromUChars or ucnv_toUChars), with '?' for
// characters it cannot map.
template <class In, class Out, class IcuConvert>
int ThroughIcu(const In* text, int length, Out* out, int capacity, IcuConvert convert) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("cp932", &status);
    if (U_FAILURE(status)) return Fail(kErrorInvalidParameter);
    ucnv_setSubstChars(converter, "?", 1, &status);
    const int result =
        convert(converter, capacity > 0 ? out : nullptr, capacity, text, length, &status);
    ucnv_close(converter);
    if (status == U_BUFFER_OVERFLOW_ERROR && capacity > 0) return Fail(kErrorInsufficientBuffer);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
        return Fail(kErrorNoUnicodeTranslation);
    }
    return result;
}

// Both directions in the shape of WideCharToMultiByte and MultiByteToWideChar: the argument
// rules, then the code page's conversion.
template <class In, class Out, class Utf8Convert, class IcuConvert>
int Convert(std::uint32_t codePage, const In* text, int length, Out* out, int capacity,
            Utf8Convert utf8, IcuConvert icu) {
    if (!detail::CodePageArgumentsValid(codePage, text, length, out, capacity)) {
        return Fail(kErrorInvalidParameter);
    }
    if (detail::CodePageFaultInjected()) return Fail(kErrorNoUnicodeTranslation);
    Sink<Out> sink(out, capacity);
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePageUtf8:
            utf8(text, length, sink);
            return sink.Result();
        case kCodePageUsAscii:
            Ascii(text, length, sink);
            return sink.Result();
        case kCodePageShiftJis:
            return ThroughIcu(text, length, out, capacity, icu);
        default:
            return Fail(kErrorInvalidParameter);
    }
}

}  // namespace

int ToNarrow(std::uint32_t codePage, const char16_t* text, int length, char* out, int capacity) {
    return Convert(codePage, text, length, out, capacity, Utf8FromUnits, ucnv_fromUChars);
}

int ToWide(std::uint32_t codePage, const char* text, int length, char16_t* out, int capacity) {
    return Convert(codePage, text, length, out, capacity, UnitsFromUtf8, ucnv_toUChars);
}

}  // namespace oq::platform
