// UTF-8 of the serialised string: every 16-bit unit encoded on its own in one to three bytes,
// and a decoder that accepts exactly those sequences.
#include "foundation/utf8.h"

#include <cstdint>
#include <new>

#include "foundation/exception.h"
#include "foundation/safe_integer.h"
#include "foundation/text_end.h"

namespace oq::rgo {
namespace {

using exception::InvalidSequence;

// A surrogate is a unit like any other here: it takes three bytes, so a pair takes six, not the
// four of standard UTF-8.
std::uint32_t EncodedLength(char16_t unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

}  // namespace

std::uint64_t Utf8Length(const char16_t* first, const char16_t* last, std::uint64_t maximum) {
    SafeInteger<std::uint64_t> sum;
    if (first == nullptr) return 0;
    for (const char16_t* p = first; p != last; ++p) {
        const std::uint32_t length = EncodedLength(*p);
        // Stops before a unit that would not fit, so the count never splits one: two three-byte
        // units under a maximum of 5 give 3. The sum never passes maximum, so the subtraction
        // cannot wrap.
        if (length > maximum - sum.Value()) break;
        bool overflow = false;
        sum.TryAdd(length, overflow);
        if (overflow) break;
    }
    return sum.Value();
}

std::uint64_t Utf8LengthZ(const char16_t* text, std::uint64_t maximum) {
    return Utf8Length(text, TextEnd(text), maximum);
}

TextArray<char> WideToUtf8(const char16_t* first, const char16_t* last) {
    // At most three bytes per unit of an existing range; anything larger cannot be allocated.
    const std::uint64_t length = Utf8Length(first, last);
    if (length >= PTRDIFF_MAX) throw BadAllocation();
    // Sized exactly, plus one for the terminator. The loop below writes without a bounds check, so
    // its limits must stay those of EncodedLength.
    TextArray<char> bytes = TextArrayNew<char>(length + 1);
    char* out = bytes.get();
    for (const char16_t* p = first; p != last; ++p) {
        const char16_t u = *p;
        // 0x20AC takes the last branch: 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C, the bytes E2 82
        // AC.
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *out++ = static_cast<char>(0xC0 | (u >> 6));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (u >> 12));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    *out = 0;
    return bytes;
}

TextArray<char> WideToUtf8Z(const char16_t* text) {
    return WideToUtf8(text, TextEnd(text));
}

// Returns the number of bytes used, one to three. With lengthOnly the unit is not written and may
// be null, but the checks are the same.
std::uint32_t Utf8DecodeOne(const char* lead, const char* end, bool lengthOnly, char16_t* unit) {
    const auto* p = reinterpret_cast<const unsigned char*>(lead);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    if (p >= stop) OQ_THROW(InvalidSequence(), "Utf8ToWide", 139);
    const unsigned char b1 = p[0];
    if (b1 < 0x80) {
        if (!lengthOnly) *unit = b1;
        return 1;
    }
    // Leads from 0xF0 to 0xF4 start four-byte forms, whose values do not fit one 16-bit unit.
    if (b1 >= 0xF0) OQ_THROW(InvalidSequence(), "Utf8ToWide", 117);
    if (b1 < 0xE0) {
        // 0x80 to 0xBF can only continue a sequence; 0xC0 and 0xC1 would spell a value below 0x80
        // in two bytes.
        if (b1 < 0xC2) OQ_THROW(InvalidSequence(), "Utf8ToWide", 52);
        if (stop - p < 2) OQ_THROW(InvalidSequence(), "Utf8ToWide", 139);
        if (!IsContinuation(p[1])) OQ_THROW(InvalidSequence(), "Utf8ToWide", 52);
        if (!lengthOnly) *unit = static_cast<char16_t>(((b1 & 0x1F) << 6) | (p[1] & 0x3F));
        return 2;
    }
    // Each byte that is there is tested before a missing one counts as running past the end.
    if (stop - p >= 2 && (!IsContinuation(p[1]) || (b1 == 0xE0 && p[1] < 0xA0))) {
        // After 0xE0 a second byte below 0xA0 gives a value under 0x800, which has a shorter form:
        // E0 9F BF would be 0x7FF. Surrogates pass, as WideToUtf8 writes them.
        OQ_THROW(InvalidSequence(), "Utf8ToWide", 61);
    }
    if (stop - p >= 3 && !IsContinuation(p[2])) OQ_THROW(InvalidSequence(), "Utf8ToWide", 61);
    if (stop - p < 3) OQ_THROW(InvalidSequence(), "Utf8ToWide", 139);
    if (!lengthOnly) {
        *unit = static_cast<char16_t>(((b1 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    }
    return 3;
}

std::uint32_t Utf16Length(const char* bytes, std::uint32_t count) {
    std::uint32_t units = 0;
    if (bytes == nullptr) return 0;
    const char* end = bytes + count;
    // Each step moves at least one byte and never past end, so p meets end exactly and units
    // cannot exceed count.
    for (const char* p = bytes; p != end; ++units) p += Utf8DecodeOne(p, end, true, nullptr);
    return units;
}

TextArray<char16_t> Utf8ToWide(const char* bytes, std::uint32_t count) {
    // Validates the whole input before anything is allocated.
    const std::uint32_t units = Utf16Length(bytes, count);
    TextArray<char16_t> text = TextArrayNew<char16_t>(std::size_t{units} + 1);
    // Null bytes make end null too, so the loop does not run and the result is an empty terminated
    // text.
    const char* end = bytes + (bytes != nullptr ? count : 0);
    char16_t* out = text.get();
    for (const char* p = bytes; p != end; ++out) p += Utf8DecodeOne(p, end, false, out);
    *out = 0;
    return text;
}

}  // namespace oq::rgo
