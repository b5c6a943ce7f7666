#include "foundation/float_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/string_base.h"

namespace oq::util::conv {

namespace {

// Digits that the integer part of the fixed notation takes from the digit string at most.
constexpr std::uint32_t kIntegerDigitsMax = 35;

// Writes into a caller's buffer, counting what does not fit.
struct BufferOut {
    char16_t* out;
    std::uint32_t capacity;
    // Counts units past the capacity too, so the caller learns how long the whole text is.
    std::uint64_t length = 0;

    void Put(char unit) noexcept {
        if (length < capacity) {
            // The step through unsigned char keeps a char with its top bit set from being
            // sign-extended into a wide unit.
            out[length] = static_cast<char16_t>(static_cast<unsigned char>(unit));
        }
        ++length;
    }
    void PutZeros(std::uint64_t count) noexcept {
        // Bounded by the capacity, so a huge count of zeros costs no more than the room left in
        // the buffer.
        for (std::uint64_t i = length; i < capacity && i < length + count; ++i) {
            out[i] = u'0';
        }
        length += count;
    }
    void PutText(const char16_t* text) noexcept {
        for (; *text != 0; ++text) {
            Put(static_cast<char>(*text));
        }
    }
};

// Appends to a wide string through a stack buffer.
struct StringOut {
    explicit StringOut(rgo::String& target) : out(target) {}

    rgo::String& out;
    char16_t chunk[64];
    std::uint32_t used = 0;

    // Has to run once after the last Put, or up to 64 units never reach the string; the
    // FloatFormat and FloatWrite overloads for strings do this.
    void Flush() {
        out.Append(chunk, used);
        used = 0;
    }
    void Put(char unit) {
        if (used == sizeof chunk / sizeof chunk[0]) {
            Flush();
        }
        chunk[used++] = static_cast<char16_t>(static_cast<unsigned char>(unit));
    }
    void PutZeros(std::uint64_t count) {
        // The buffered units come before the zeros, so they must be appended first.
        Flush();
        out.Append(static_cast<std::uint32_t>(count), u'0');
    }
    void PutText(const char16_t* text) {
        for (; *text != 0; ++text) {
            Put(static_cast<char>(*text));
        }
    }
};

// The digit string as the formatter walks it.
struct DigitCursor {
    const char* digits;
    std::uint32_t length;
    std::uint32_t next = 0;

    // Past its end the digit string behaves as if followed by endless zeros, and `next` stays at
    // the end.
    char Next() noexcept { return next < length ? digits[next++] : '0'; }
};

template <class Out>
void PutSign(Out& out, bool minus, std::uint32_t flags) {
    if (minus) {
        out.Put('-');
    } else if ((flags & kFloatPlus) != 0) {
        out.Put('+');
    }
}

template <class Out>
void FormatFixed(Out& out, DigitCursor digits, std::int32_t decimalPoint, bool negative,
                 std::uint32_t flags, std::int32_t precision) {
    // `decimalPoint` counts the digits before the point: 125 with 1 is 1.25, with -1 it is 0.0125.
    // The minus is dropped when no digit reaches the shown places: -0.004 with precision 2 has no
    // digits and point -2, and gives 0.00.
    PutSign(out,
            negative && decimalPoint > -static_cast<std::int64_t>(precision) && digits.length != 0,
            flags);
    if (decimalPoint < 1) {
        out.Put('0');
    } else {
        auto integerPlaces = static_cast<std::uint32_t>(decimalPoint);
        // Places that the digit string does not fill become zeros: 125 with point 5 gives 12500.
        while (integerPlaces > 0 && digits.next < digits.length &&
               digits.next < kIntegerDigitsMax) {
            out.Put(digits.Next());
            --integerPlaces;
        }
        out.PutZeros(integerPlaces);
    }
    if ((flags & kFloatPoint) != 0 || precision >= 1) {
        out.Put('.');
    }
    const std::int32_t places = precision < kFixedPlacesMax ? precision : kFixedPlacesMax;
    for (std::int32_t place = 1; place <= places; ++place) {
        // Zeros stand between the point and the first digit: digit 5 with point -2 and precision 4
        // gives 0.0050. The sum is 64-bit so that extreme arguments cannot overflow.
        out.Put(static_cast<std::int64_t>(decimalPoint) + place <= 0 ? '0' : digits.Next());
    }
    if (precision > kFixedPlacesMax) {
        // Places beyond the limit are zeros, added in one call instead of one by one.
        out.PutZeros(static_cast<std::uint64_t>(precision - kFixedPlacesMax));
    }
}

template <class Out>
void FormatScientific(Out& out, DigitCursor digits, std::int32_t decimalPoint, bool negative,
                      double value, std::uint32_t flags, std::int32_t precision) {
    PutSign(out, negative, flags);
    // An empty digit string gives 0 here.
    out.Put(digits.Next());
    if (precision != 0 || (flags & kFloatPoint) != 0) {
        out.Put('.');
    }
    // The precision is an upper limit: the loop stops at the end of the digits and does not pad
    // with zeros.
    for (std::int32_t i = 0; i < precision && digits.next < digits.length; ++i) {
        out.Put(digits.Next());
    }
    out.Put((flags & kFloatUpper) != 0 ? 'E' : 'e');
    const bool zero = value == 0.0;
    // The shown exponent is decimalPoint - 1, so point 1 gives e+00 and point 0 gives e-01. Zero
    // is shown as +00 whatever its point.
    out.Put(decimalPoint > 0 || zero ? '+' : '-');
    // Widened before the subtraction, which would overflow for the smallest 32-bit value.
    const std::int64_t exponent = zero ? 0 : std::abs(static_cast<std::int64_t>(decimalPoint) - 1);
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, exponent).ptr;
    // The exponent has at least two digits: 5 becomes 05, while 123 stays.
    if (end - text < 2) {
        out.Put('0');
    }
    for (const char* p = text; p != end; ++p) {
        out.Put(*p);
    }
}

template <class Out>
void Format(Out& out, const char* digits, std::uint32_t length, std::int32_t decimalPoint,
            bool negative, double value, std::uint32_t flags, std::int32_t precision) {
    if (const char16_t* special = FloatSpecialName(value)) {
        out.PutText(special);
        return;
    }
    const DigitCursor cursor{digits, length};
    const std::uint32_t notation = flags & (kFloatFixed | kFloatScientific);
    if (notation == kFloatFixed) {
        FormatFixed(out, cursor, decimalPoint, negative, flags, precision);
        return;
    }
    if (notation == kFloatScientific) {
        FormatScientific(out, cursor, decimalPoint, negative, value, flags, precision);
        return;
    }
    if (value == 0.0) {
        out.PutText(std::signbit(value) ? u"-0" : u"0");
        return;
    }
    const bool point = (flags & kFloatPoint) != 0;
    const std::int32_t shown = point || precision > 0 ? (precision > 1 ? precision : 1) : 6;
    std::int32_t kept = shown;
    if (!point) {
        kept =
            static_cast<std::int64_t>(length) < shown ? static_cast<std::int32_t>(length) : shown;
        while (kept > 0 && digits[kept - 1] == '0') {
            --kept;
        }
    }
    if (decimalPoint >= -3 && decimalPoint <= shown) {
        FormatFixed(out, cursor, decimalPoint, negative, flags, kept - decimalPoint);
    } else {
        FormatScientific(out, cursor, decimalPoint, negative, value, flags, kept - 1);
    }
}

// Keeps the digits of a to_chars text in place: drops the point and, before the first nonzero
// digit, the zeros; stops at the end or an exponent letter. Returns the number kept.
std::uint32_t KeepDigits(char* text, const char* end) noexcept {
    // `kept` never runs ahead of the reading pointer, so the copy in place loses nothing. 0.0125
    // leaves 125, 10.50 leaves 1050 and 0.00 leaves an empty string.
    std::uint32_t kept = 0;
    for (const char* p = text; p != end && *p != 'e'; ++p) {
        if (*p != '.' && (kept != 0 || *p != '0')) {
            text[kept++] = *p;
        }
    }
    text[kept] = 0;
    return kept;
}

bool NotFinite(double value, FloatDigits& digits, std::int32_t& decimalPoint,
               bool& negative) noexcept {
    // Set for finite values as well; FixedDigits and ExponentDigits rely on this call for the
    // sign.
    negative = std::signbit(value);
    if (std::isfinite(value)) {
        return false;
    }
    digits[0] = 0;
    decimalPoint = 0;
    return true;
}

template <class Out>
void Write(Out& out, std::uint32_t flags, std::int32_t precision, double value) {
    FloatDigits digits;
    std::int32_t decimalPoint = 0;
    bool negative = false;
    std::uint32_t length = 0;
    const std::uint32_t notation = flags & (kFloatFixed | kFloatScientific);
    if (notation == kFloatFixed) {
        length = FixedDigits(value, precision, digits, decimalPoint, negative);
    } else {
        const std::int64_t count =
            notation == kFloatScientific ? static_cast<std::int64_t>(precision) + 1 : precision;
        length = ExponentDigits(
            value,
            static_cast<std::int32_t>(count < kExponentDigitsMax ? count : kExponentDigitsMax),
            digits, decimalPoint, negative);
    }
    Format(out, digits, length, decimalPoint, negative, value, flags, precision);
}

char Narrow(char16_t unit) noexcept {
    return static_cast<char>(unit & 0xFF);
}

}  // namespace

std::uint32_t FixedDigits(double value, std::int32_t places, FloatDigits& digits,
                          std::int32_t& decimalPoint, bool& negative) noexcept {
    if (NotFinite(value, digits, decimalPoint, negative)) {
        return 0;
    }
    places = places < 0 ? 0 : (places > kFixedPlacesMax ? kFixedPlacesMax : places);
    // At most 309 integer digits, the point and 36 places.
    const auto end = std::to_chars(digits, digits + kFloatDigitsSize - 1, std::fabs(value),
                                   std::chars_format::fixed, places)
                         .ptr;
    const std::uint32_t length = KeepDigits(digits, end);
    decimalPoint = static_cast<std::int32_t>(length) - places;
    return length;
}

std::uint32_t ExponentDigits(double value, std::int32_t count, FloatDigits& digits,
                             std::int32_t& decimalPoint, bool& negative) noexcept {
    if (NotFinite(value, digits, decimalPoint, negative)) {
        return 0;
    }
    count = count < 0 ? 0 : (count > kExponentDigitsMax ? kExponentDigitsMax : count);
    const double magnitude = std::fabs(value);
    // Runs even for a count of 0, because the exponent is still wanted. Rounding can raise it:
    // 9.99 with 2 digits is 1.0e+01.
    const auto end = std::to_chars(digits, digits + kFloatDigitsSize - 1, magnitude,
                                   std::chars_format::scientific, count > 0 ? count - 1 : 0)
                         .ptr;
    // "d.ddde+XX" with count - 1 digits after the point, or "de+XX" for one digit or none.
    const char* letter = digits + (count > 1 ? count + 1 : 1);
    std::int32_t exponent = 0;
    // from_chars accepts a minus but no plus, so the plus is skipped and the minus is left for it
    // to read.
    std::from_chars(letter + (letter[1] == '+' ? 2 : 1), end, exponent);
    decimalPoint = exponent + 1;
    // Every digit of the mantissa counts, zeros included: close the gap of the point.
    if (count > 1) {
        // The ranges overlap, hence memmove. 12.5 with 4 digits is 1.250e+01 and becomes 1250 with
        // point 2.
        std::memmove(digits + 1, digits + 2, static_cast<std::size_t>(count - 1));
    }
    // A count of 0 ends here as an empty string, although `decimalPoint` is set.
    digits[count] = 0;
    return static_cast<std::uint32_t>(count);
}

const char16_t* FloatSpecialName(double value) noexcept {
    if (std::isnan(value)) {
        // The sign bit of a NaN is not shown.
        return u"NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? u"-INF" : u"INF";
    }
    return nullptr;
}

// Answers the length of the whole text, so a result above `capacity` means that the text was cut.
// No NUL is added, and a capacity of 0 measures without writing.
std::uint32_t FloatFormat(char16_t* out, std::uint32_t capacity, const char* digits,
                          std::int32_t decimalPoint, bool negative, double value,
                          std::uint32_t flags, std::int32_t precision) noexcept {
    BufferOut sink{out, capacity};
    Format(sink, digits, static_cast<std::uint32_t>(std::strlen(digits)), decimalPoint, negative,
           value, flags, precision);
    return static_cast<std::uint32_t>(sink.length);
}

std::uint32_t FloatWrite(char16_t* out, std::uint32_t capacity, std::uint32_t flags,
                         std::int32_t precision, double value) noexcept {
    if (flags == 0 && precision == 15 && std::isfinite(value)) {
        // The general text of 15 digits is std::to_chars' own (the digit path below gives the
        // same text): the value lists of the header take this road once per value.
        char text[32];
        const auto length = static_cast<std::uint32_t>(
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr -
            text);
        for (std::uint32_t i = 0; i < length && i < capacity; ++i) {
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        }
        return length;
    }
    BufferOut sink{out, capacity};
    Write(sink, flags, precision, value);
    return static_cast<std::uint32_t>(sink.length);
}

std::uint32_t FloatWrite(char* out, std::uint32_t capacity, std::uint32_t flags,
                         std::int32_t precision, double value) noexcept {
    constexpr std::uint32_t kGeneralMax = 32;
    if (flags == 0 && precision == 15 && std::isfinite(value) && capacity >= kGeneralMax) {
        return static_cast<std::uint32_t>(
            std::to_chars(out, out + kGeneralMax, value, std::chars_format::general, 15).ptr - out);
    }
    char16_t text[kFloatTextMax];
    const std::uint32_t length = FloatWrite(text, kFloatTextMax, flags, precision, value);
    for (std::uint32_t i = 0; i < length && i < capacity && i < kFloatTextMax; ++i) {
        out[i] = static_cast<char>(text[i]);
    }
    return length;
}

std::uint32_t FloatWriteFixed(double value, std::int32_t precision, char16_t* out,
                              std::uint32_t capacity) noexcept {
    return FloatWrite(out, capacity, kFloatFixed, precision, value);
}

void FloatFormat(rgo::String& out, const char* digits, std::int32_t decimalPoint, bool negative,
                 double value, std::uint32_t flags, std::int32_t precision) {
    // The text is appended, so what the string already holds stays in front.
    StringOut sink{out};
    Format(sink, digits, static_cast<std::uint32_t>(std::strlen(digits)), decimalPoint, negative,
           value, flags, precision);
    sink.Flush();
}

void FloatWrite(rgo::String& out, std::uint32_t flags, std::int32_t precision, double value) {
    StringOut sink{out};
    Write(sink, flags, precision, value);
    sink.Flush();
}

void FloatWriteFixed(double value, std::int32_t precision, rgo::String& out) {
    FloatWrite(out, kFloatFixed, precision, value);
}

bool FloatSpecialText(rgo::String& out, double value, bool& zero, bool& negative) {
    if (const char16_t* special = FloatSpecialName(value)) {
        out += special;
        return true;
    }
    // `zero` and `negative` are set for finite values alone; after a true result they hold what
    // the caller put there.
    zero = value == 0.0;
    negative = std::signbit(value);
    return false;
}

namespace {

bool EndsToken(char16_t unit) noexcept {
    // The first comparison settles digits, signs and letters at once, since they all lie above the
    // space.
    return unit <= u' ' &&
           (unit == 0 || unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r');
}

// Narrows the units of the token into `token` (no NUL) and returns their count. Unrolled by
// blocks of four so that the loop test is taken once per block; the 60 units are 15 blocks.
std::uint32_t NarrowToken(const char16_t* text, char* token) noexcept {
    constexpr std::uint32_t kBlock = 4;
    // The inner loop stores whole blocks, so a maximum that is no multiple of 4 would let it write
    // past the token's limit.
    static_assert(kNumericTokenMax % kBlock == 0);
    for (std::uint32_t count = 0; count < kNumericTokenMax; count += kBlock) {
#pragma GCC unroll 4
        for (std::uint32_t k = 0; k < kBlock; ++k) {
            const char16_t unit = text[count + k];
            // Tested before the next unit is read, so reading stops at the terminating NUL.
            if (EndsToken(unit)) [[unlikely]] {
                return count + k;
            }
            token[count + k] = Narrow(unit);
        }
    }
    return kNumericTokenMax;
}

}  // namespace

std::uint32_t NumericTokenCopy(const char16_t* text, PaddedNumericToken& token,
                               const char16_t*& end) noexcept {
    const std::uint32_t count = NarrowToken(text, token);
    // The NUL and the 15 bytes after it, for reading ahead.
    static_assert(kNumericTokenMax + 16 <= kPaddedTokenSize);
    std::memset(token + count, 0, 16);
    // Points at the unit that ended the token or, when the maximum was reached first, at the first
    // unit not copied, which may still belong to the number.
    end = text + count;
    return count;
}

std::uint32_t NumericTokenCopy(const char16_t* text, NumericToken& token,
                               const char16_t*& end) noexcept {
    const std::uint32_t count = NarrowToken(text, token);
    token[count] = 0;
    end = text + count;
    return count;
}

std::uint32_t NumericTokenTranslate(const char16_t* text, std::int32_t count,
                                    const NumericSymbols& symbols, NumericToken& token) noexcept {
    std::uint32_t stored = 0;
    // A zero or negative count gives an empty token. Skipped grouping characters use up `count`
    // but no room in the token.
    for (std::int32_t i = 0; i < count && text[i] != 0 && stored < kNumericTokenMax; ++i) {
        const char16_t unit = text[i];
        // Tested first, so while grouping is active this character is dropped even if it is also
        // the decimal separator. With '.' for groups and ',' for decimals, 1.234,5E3 becomes
        // 1234.5e3.
        if (symbols.groupingActive && unit == symbols.groupingCharacter) {
            continue;
        }
        if (unit == symbols.decimalSeparator) {
            token[stored++] = '.';
        } else if (unit == symbols.exponentUpper || unit == symbols.exponentLower) {
            token[stored++] = 'e';
        } else {
            token[stored++] = Narrow(unit);
        }
    }
    token[stored] = 0;
    return stored;
}

}  // namespace oq::util::conv
