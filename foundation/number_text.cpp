#include "foundation/number_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace oq::util::conv {

// m = 10^p x 2^(64 - x) rounded to nearest, 2^63 <= m < 2^64 (generated with exact arithmetic).
// The entry after the table is 1 = (2^63 / 2^64) x 2^1.
const PowerOfTen kPowersOfTen[kPowerOfTenCount + 1] = {
    {0xA000000000000000, 4},  // 1e1
    {0xC800000000000000, 7},  // 1e2
    {0xFA00000000000000, 10},  // 1e3
    {0x9C40000000000000, 14},  // 1e4
    {0xC350000000000000, 17},  // 1e5
    {0xF424000000000000, 20},  // 1e6
    {0x9896800000000000, 24},  // 1e7
    {0xBEBC200000000000, 27},  // 1e8
    {0xEE6B280000000000, 30},  // 1e9
    {0x9502F90000000000, 34},  // 1e10
    {0xBA43B74000000000, 37},  // 1e11
    {0xE8D4A51000000000, 40},  // 1e12
    {0x9184E72A00000000, 44},  // 1e13
    {0xB5E620F480000000, 47},  // 1e14
    {0xE35FA931A0000000, 50},  // 1e15
    {0x8E1BC9BF04000000, 54},  // 1e16
    {0xB1A2BC2EC5000000, 57},  // 1e17
    {0xDE0B6B3A76400000, 60},  // 1e18
    {0x8AC7230489E80000, 64},  // 1e19
    {0xAD78EBC5AC620000, 67},  // 1e20
    {0xD8D726B7177A8000, 70},  // 1e21
    {0x878678326EAC9000, 74},  // 1e22
    {0xA968163F0A57B400, 77},  // 1e23
    {0xD3C21BCECCEDA100, 80},  // 1e24
    {0x84595161401484A0, 84},  // 1e25
    {0xA56FA5B99019A5C8, 87},  // 1e26
    {0xCECB8F27F4200F3A, 90},  // 1e27
    {0xD0CF4B50CFE20766, 183},  // 1e55
    {0xD2D80DB02AABD62C, 276},  // 1e83
    {0xD4E5E2CDC1D1EA96, 369},  // 1e111
    {0xD6F8D7509292D603, 462},  // 1e139
    {0xD910F7FF28069DA4, 555},  // 1e167
    {0xDB2E51BFE9D0696A, 648},  // 1e195
    {0xDD50F1996B947519, 741},  // 1e223
    {0xDF78E4B2BD342CF7, 834},  // 1e251
    {0xE1A63853BBD26451, 927},  // 1e279
    {0xE3D8F9E563A198E5, 1020},  // 1e307
    {0xFD87B5F28300CA0E, -93},  // 1e-28
    {0xFB158592BE068D2F, -186},  // 1e-56
    {0xF8A95FCF88747D94, -279},  // 1e-84
    {0xF64335BCF065D37D, -372},  // 1e-112
    {0xF3E2F893DEC3F126, -465},  // 1e-140
    {0xF18899B1BC3F8CA2, -558},  // 1e-168
    {0xEF340A98172AACE5, -651},  // 1e-196
    {0xECE53CEC4A314EBE, -744},  // 1e-224
    {0xEA9C227723EE8BCB, -837},  // 1e-252
    {0xE858AD248F5C22CA, -930},  // 1e-280
    {0xE61ACF033D1A45DF, -1023},  // 1e-308
    {0xE3E27A444D8D98B8, -1116},  // 1e-336
    {0xE1AFA13AFBD14D6E, -1209},  // 1e-364
    {0x8000000000000000, 1},      // 1e0
};

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::int32_t kExponentLimit = 340;
constexpr std::int32_t kLowPowers = 27;   // entries 0..26: 10^1 .. 10^27
constexpr std::uint32_t kHighPositive = 26;  // 10^(28 j - 1) at entry 26 + j - 1
constexpr std::uint32_t kHighNegative = 37;  // 10^(-28 j) at entry 37 + j - 1

// The normalised mantissa and power-of-two exponent of a value (mantissa / 2^64) x 2^exponent.
struct Scaled {
    std::uint64_t mantissa;
    std::int32_t exponent;
};

// Multiplies by one table entry, keeping 64 bits rounded to nearest, ties to even. Branch-free
// but for the one carry case: the values are random and mispredictions cost more than the work.
[[gnu::always_inline]] inline void Multiply(Scaled& value, const PowerOfTen& power) noexcept {
    const UInt128 product = static_cast<UInt128>(value.mantissa) * power.mantissa;
    auto high = static_cast<std::uint64_t>(product >> 64);
    auto low = static_cast<std::uint64_t>(product);
    if (high == kTopBit - 1 && (low >> 62) == 3) [[unlikely]] {
        // Rounding would carry out of 64 bits: the result is exactly 2^63 unshifted.
        value.mantissa = kTopBit;
        value.exponent += power.exponent;
        return;
    }
    // Shift by one when the top bit is clear (both factors are at least 2^63).
    const std::uint64_t shift = 1 - (high >> 63);
    high = (high << shift) | ((low >> 63) & shift);
    low <<= shift;
    const bool tieToEven = (high & 1) == 0 && low == kTopBit;
    high += (low >> 63) & static_cast<std::uint64_t>(!tieToEven);
    value.mantissa = high;
    value.exponent += power.exponent - static_cast<std::int32_t>(shift);
}

// The two factors of 10^exponent: a high power and a low power, either of them the identity
// entry. Multiplying by the identity is exact (the product M x 2^63 shifts back by one with
// nothing to round), so every exponent takes two multiplications without a branch. For
// exponent > 27, exponent + 1 = 28 h + l with 10^(28 h - 1) from the high entries; for exponent <
// 0, exponent = -28 h + l. One high step covers every exponent in [-340, 308].
struct ScaleSteps {
    std::uint8_t high;
    std::uint8_t low;
};
constexpr std::uint8_t kOneIndex = kPowerOfTenCount;
constexpr std::int32_t kScaleMin = -kExponentLimit;
constexpr std::int32_t kScaleMax = 308;

constexpr ScaleSteps StepsOf(std::int32_t exponent) {
    std::int32_t low = exponent;
    std::int32_t high = 0;
    std::uint32_t highBase = kHighPositive;
    if (exponent > kLowPowers) {
        high = (exponent + 1) / (kLowPowers + 1);
        low = exponent + 1 - high * (kLowPowers + 1);
    } else if (exponent < 0) {
        highBase = kHighNegative;
        high = (-exponent + kLowPowers) / (kLowPowers + 1);
        low = exponent + high * (kLowPowers + 1);
    }
    return {static_cast<std::uint8_t>(high > 0 ? highBase + static_cast<std::uint32_t>(high) - 1
                                               : kOneIndex),
            static_cast<std::uint8_t>(low > 0 ? low - 1 : kOneIndex)};
}

struct ScaleTable {
    ScaleSteps steps[kScaleMax - kScaleMin + 1];
};
constexpr ScaleTable MakeScaleTable() {
    ScaleTable table{};
    for (std::int32_t e = kScaleMin; e <= kScaleMax; ++e) {
        table.steps[e - kScaleMin] = StepsOf(e);
    }
    return table;
}
constexpr ScaleTable kScaleTable = MakeScaleTable();
static_assert(StepsOf(308).high == 36 && StepsOf(308).low == 0);      // 10^307 x 10^1
static_assert(StepsOf(-340).high == 49 && StepsOf(-340).low == 23);   // 10^-364 x 10^24
static_assert(StepsOf(27).high == kOneIndex && StepsOf(27).low == 26);

void Scale(Scaled& value, std::int32_t exponent) noexcept {
    const ScaleSteps steps = kScaleTable.steps[exponent - kScaleMin];
    Multiply(value, kPowersOfTen[steps.high]);
    Multiply(value, kPowersOfTen[steps.low]);
}

// Rounds `significand` by its guard bit and sticky flag, to nearest with ties to even.
std::uint64_t RoundBits(std::uint64_t significand, bool guard, bool sticky) noexcept {
    // Arithmetic rather than a branch: the guard bit of random values is unpredictable.
    return significand + (static_cast<std::uint64_t>(guard) &
                          ((significand & 1) | static_cast<std::uint64_t>(sticky)));
}

double Assemble(const Scaled& value) noexcept {
    constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
    const std::uint64_t m = value.mantissa;
    std::int32_t exponent = value.exponent;
    if (exponent > -1022) {
        std::uint64_t significand =
            RoundBits(m >> 11, ((m >> 10) & 1) != 0, (m & 0x3FF) != 0);
        if (significand == kHidden << 1) {
            significand >>= 1;
            ++exponent;
        }
        if (exponent > 1024) {
            return std::numeric_limits<double>::infinity();
        }
        return std::bit_cast<double>(
            (static_cast<std::uint64_t>(exponent + 1022) << 52) | (significand & (kHidden - 1)));
    }
    const std::int32_t below = exponent + 1022;
    const std::int32_t shift = 12 - below;
    if (below < -53 || shift > 64) {
        return 0.0;
    }
    std::uint64_t significand = 0;
    bool guard = false;
    bool sticky = false;
    if (shift == 64) {
        guard = (m & kTopBit) != 0;
        sticky = (m & (kTopBit - 1)) != 0;
    } else {
        significand = m >> shift;
        guard = ((m >> (shift - 1)) & 1) != 0;
        sticky = (m & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
    }
    significand = RoundBits(significand, guard, sticky);
    return std::bit_cast<double>(significand == kHidden ? kHidden : significand);
}

template <class Unit>
bool IsDigit(Unit unit) noexcept {
    return unit >= '0' && unit <= '9';
}

// The exponent digits from text on, accumulated while the value has not passed 340.
template <class Unit>
std::int32_t ExponentDigits(const Unit* text) noexcept {
    std::int32_t written = 0;
    for (; IsDigit(*text); ++text) {
        if (written <= kExponentLimit) {
            written = written * 10 + static_cast<std::int32_t>(*text - '0');
        }
    }
    return written;
}

// Unit-by-unit reading: wide text, and narrow text that may end at any byte.
template <class Unit>
struct UnitReader {
    // The number of digits from text on.
    std::size_t DigitRun(const Unit* text) const noexcept {
        std::size_t count = 0;
        while (IsDigit(text[count])) {
            ++count;
        }
        return count;
    }
    // The number of '0' from text on.
    std::size_t ZeroRun(const Unit* text) const noexcept {
        std::size_t count = 0;
        while (text[count] == '0') {
            ++count;
        }
        return count;
    }
    // value followed by the `count` digits at text (count <= 17 in all).
    std::uint64_t Append(const Unit* text, std::size_t count, std::uint64_t value) const noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        return value;
    }
    // The exponent part at text: a letter, then '+', ' ' or '-', then digits. False without
    // the digits (the part is then ignored); otherwise `written` is its value, signed.
    bool ExponentPart(const Unit* text, std::int32_t& written) const noexcept {
        const auto letter = static_cast<Unit>(*text | 0x20);
        if (letter != 'e' && letter != 'd') {
            return false;
        }
        ++text;
        const bool negative = *text == '-';
        text += negative || *text == '+' || *text == ' ' ? 1 : 0;
        if (!IsDigit(*text)) {
            return false;
        }
        written = ExponentDigits(text);
        written = negative ? -written : written;
        return true;
    }
    std::size_t LongDigitRun(const Unit* text) const noexcept { return DigitRun(text); }
    std::uint64_t AppendLong(const Unit* text, std::size_t count,
                             std::uint64_t value) const noexcept {
        return Append(text, count, value);
    }
};

constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// The value of the first `count` (0 to 8) digit characters of a block, the first in its lowest
// byte; the bytes after them may hold anything.
std::uint64_t BlockValue(std::uint64_t block, std::size_t count) noexcept {
    std::uint64_t digits = block - '0' * kEachByte;  // exact in the digit bytes before any other
    // The digits to the top, zeros (leading zero digits) below them; two shifts, as 64 is one.
    const auto half = static_cast<unsigned>(32 - 4 * count);
    digits = (digits << half) << half;
    digits = digits * 10 + (digits >> 8);  // pairs of digits in every other byte
    const std::uint64_t pairs = digits & 0x000000FF000000FFu;
    const std::uint64_t pairsHigh = (digits >> 16) & 0x000000FF000000FFu;
    return (pairs * (100 + (std::uint64_t{1000000} << 32)) +
            pairsHigh * (1 + (std::uint64_t{10000} << 32))) >>
           32;
}

// The number of leading bytes of a block for which `flags` (the top bit of each byte) is clear.
std::size_t LeadingClear(std::uint64_t flags) noexcept {
    return static_cast<std::size_t>(std::countr_zero(flags)) >> 3;
}

// The top bit of every byte that is not a digit. Carries and borrows only run towards later
// bytes, so the flags are exact up to and including the first such byte.
std::uint64_t NonDigits(std::uint64_t block) noexcept {
    return ((block + 0x46 * kEachByte) | (block - '0' * kEachByte)) & (0x80 * kEachByte);
}

constexpr std::uint64_t kPowers[9] = {1,      10,      100,      1000,     10000,
                                      100000, 1000000, 10000000, 100000000};

// Blocks of eight bytes through Load::operator()(text, offset), which gives the eight bytes at
// text + offset (the first lowest). The short forms branch per block, for runs that are mostly
// below eight digits (integer parts, exponents); the long forms take two blocks per step without
// a branch, for runs whose length around eight varies from value to value (fractions).
template <class Load>
struct BlockReader {
    Load load;

    std::size_t DigitRun(const char* text) const noexcept {
        std::size_t count = 0;
        for (;;) {
            const std::uint64_t flags = NonDigits(load(text, count));
            count += LeadingClear(flags);
            if (flags != 0) [[likely]] {
                return count;
            }
        }
    }
    std::size_t LongDigitRun(const char* text) const noexcept {
        std::size_t count = 0;
        for (;;) {
            const std::uint64_t first = NonDigits(load(text, count));
            const std::uint64_t second = NonDigits(load(text, count + 8));
            // LeadingClear(first) is 8 when first is 0; the mask keeps the compiler off a branch.
            const std::size_t run =
                LeadingClear(first) + (LeadingClear(second) & (std::size_t{0} - (first == 0)));
            count += run;
            if (run < 16) [[likely]] {
                return count;
            }
        }
    }
    std::size_t ZeroRun(const char* text) const noexcept {
        std::size_t count = 0;
        for (;;) {
            const std::uint64_t others = load(text, count) ^ ('0' * kEachByte);
            count += static_cast<std::size_t>(std::countr_zero(others)) >> 3;
            if (others != 0) [[likely]] {
                return count;
            }
        }
    }
    std::uint64_t Append(const char* text, std::size_t count, std::uint64_t value) const noexcept {
        for (; count > 8; count -= 8, text += 8) {
            value = value * kPowers[8] + BlockValue(load(text, 0), 8);
        }
        return value * kPowers[count] + BlockValue(load(text, 0), count);
    }
    // UnitReader::ExponentPart from one block: the letter, the sign and up to three digits
    // are taken apart in registers rather than through a load at each step.
    bool ExponentPart(const char* text, std::int32_t& written) const noexcept {
        const std::uint64_t block = load(text, 0);
        const auto letter = static_cast<std::uint32_t>(block & 0xFF) | 0x20;
        const auto sign = static_cast<std::uint32_t>(block >> 8) & 0xFF;
        const bool negative = sign == '-';
        const bool skip = negative | (sign == '+') | (sign == ' ');
        const std::uint64_t digits = block >> (8 + 8 * static_cast<std::uint32_t>(skip));
        const std::size_t length = LeadingClear(NonDigits(digits));  // the shifted-in 0 stop it
        const bool hasLetter = (letter == 'e') | (letter == 'd');
        // Up to three digits the value never passes 340 before a step; longer runs go one by one
        // (only after a letter: without one the bytes may lie beyond the NUL).
        if (length > 3) [[unlikely]] {
            if (!hasLetter) {
                return false;
            }
            written = ExponentDigits(text + 1 + static_cast<std::size_t>(skip));
        } else {
            written = static_cast<std::int32_t>(BlockValue(digits, length));
        }
        written = negative ? -written : written;
        return hasLetter & (length != 0);
    }
    std::uint64_t AppendLong(const char* text, std::size_t count,
                             std::uint64_t value) const noexcept {
        for (; count > 16; count -= 8, text += 8) {
            value = value * kPowers[8] + BlockValue(load(text, 0), 8);
        }
        const std::size_t first = count < 8 ? count : 8;
        const std::size_t second = count - first;
        value = value * kPowers[first] + BlockValue(load(text, 0), first);
        return value * kPowers[second] + BlockValue(load(text, 8), second);
    }
};

std::uint64_t LoadOrdered(std::uint64_t block) noexcept {
    if constexpr (std::endian::native == std::endian::big) {
        block = __builtin_bswap64(block);
    }
    return block;
}

// A text of which the 16 bytes from any place up to its NUL may be read (initialised, any value).
struct PaddedLoad {
    std::uint64_t operator()(const char* text, std::size_t offset) const noexcept {
        std::uint64_t block = 0;
        std::memcpy(&block, text + offset, sizeof block);
        return LoadOrdered(block);
    }
};

// A text readable up to and including `last`; what lies beyond reads as NUL.
struct BoundedLoad {
    const char* last;
    std::uint64_t operator()(const char* text, std::size_t offset) const noexcept {
        std::uint64_t block = 0;
        const auto room = static_cast<std::size_t>(last - text);  // text never passes last
        if (offset <= room) {
            const std::size_t readable = room - offset + 1;
            std::memcpy(&block, text + offset, readable < sizeof block ? readable : sizeof block);
        }
        return LoadOrdered(block);
    }
};

template <class Unit>
bool IsBlank(Unit unit) noexcept {
    return unit == ' ' || (unit >= 9 && unit <= 13);
}

// Branches only where the outcome is the same for most values of a list: the sign, the point and
// the fraction's zeros are selected rather than branched on (each run helper gives 0 at a
// character that is not its own), and so are the exponent's letter and sign in the block reader.
template <class Unit, class Reader>
double Parse(const Unit* text, const Reader& reader) noexcept {
    while (IsBlank(*text)) {
        ++text;
    }
    const bool negative = *text == '-';
    text += negative || *text == '+' ? 1 : 0;
    // Mantissa: an integer run of digits and, after a '.', a fraction run.
    const Unit* integer = text;
    std::size_t integerLength = reader.DigitRun(integer);
    text += integerLength;
    const Unit* fraction = text + (*text == '.' ? 1 : 0);
    std::size_t fractionLength = reader.LongDigitRun(fraction);  // 0 without a point
    text = fraction + fractionLength;
    const bool anyDigit = integerLength + fractionLength != 0;
    // Zeros before the first nonzero digit are not stored; those after the point lower the
    // exponent. (A zero run never passes the digit run that holds it.)
    const std::size_t integerZeros = reader.ZeroRun(integer);
    integer += integerZeros;
    integerLength -= integerZeros;
    const std::size_t fractionZeros = integerLength == 0 ? reader.ZeroRun(fraction) : 0;
    fraction += fractionZeros;
    fractionLength -= fractionZeros;
    // 17 digits are stored; each stored one after the point lowers the exponent, each later one
    // before the point raises it, and the rest are dropped.
    constexpr std::size_t kMaxDigits = 17;
    const std::size_t storedInteger = std::min(integerLength, kMaxDigits);
    const std::size_t storedFraction = std::min(fractionLength, kMaxDigits - storedInteger);
    if (storedInteger + storedFraction == 0) {
        return negative && anyDigit ? -0.0 : 0.0;
    }
    std::int64_t exponent = static_cast<std::int64_t>(integerLength - storedInteger) -
                            static_cast<std::int64_t>(storedFraction + fractionZeros);
    std::uint64_t digits = reader.Append(integer, storedInteger, 0);
    digits = reader.AppendLong(fraction, storedFraction, digits);
    std::int32_t written = 0;
    if (reader.ExponentPart(text, written)) {
        exponent = written >= -kExponentLimit && written <= kExponentLimit ? exponent + written
                                                                           : written;
    }
    // Clamped only so that it fits; the core gives 0.0 below -340 and infinity above 308.
    const auto fitted = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(exponent, kScaleMin - 1, kScaleMax + 1));
    const double magnitude = DecimalToDouble(digits, fitted);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                 (static_cast<std::uint64_t>(negative) << 63));
}

}  // namespace

double DecimalToDouble(std::uint64_t digits, std::int32_t exponent) noexcept {
    if (digits == 0 || exponent < kScaleMin) {
        return 0.0;
    }
    if (exponent > kScaleMax) {
        return std::numeric_limits<double>::infinity();
    }
    const auto bits = static_cast<std::int32_t>(std::bit_width(digits));
    Scaled value{digits << (64 - bits), bits};
    Scale(value, exponent);
    return Assemble(value);
}

double StringToDouble(const char* text) noexcept { return Parse(text, UnitReader<char>{}); }

double StringToDouble(const char* text, std::uint32_t length) noexcept {
    return Parse(text, BlockReader<BoundedLoad>{{text + length}});
}

double PaddedStringToDouble(const char* text) noexcept {
    return Parse(text, BlockReader<PaddedLoad>{});
}

double WideStringToDouble(const char16_t* text) noexcept {
    return Parse(text, UnitReader<char16_t>{});
}

double TextToDouble(const char16_t* text) noexcept {
    return text == nullptr ? 0.0 : WideStringToDouble(text);
}

}  // namespace oq::util::conv
