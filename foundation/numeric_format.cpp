/*
 * Turns UTF-16 number text into doubles and integers in two steps: the text is reduced to a narrow
 * token, and that token goes to a locale-free decimal or integer parser. The ...ParseN methods
 * build the token through Translate, which applies the object's separators, grouping and exponent
 * letters. The ...Parse methods and the free functions use NumericTokenCopy, which receives none
 * of those settings. Parsing through the object overwrites its one stored token, while the free
 * functions keep theirs on the stack.
 */
#include "foundation/numeric_format.h"

#include <cstring>
#include <limits>

#include "foundation/integer_text.h"
#include "foundation/mem_alloc.h"
#include "foundation/number_text.h"
#include "platform/text_case.h"

namespace oq::util::conv {

namespace {
bool IsDigitOrPoint(char c) noexcept {
    return (c >= '0' && c <= '9') || c == '.';
}
}  // namespace

void* NumericFormatImp::operator new(std::size_t bytes) {
    return rgo::MemAlloc(bytes);
}

void NumericFormatImp::operator delete(void* block) noexcept {
    rgo::MemFree(block);
}

std::uint32_t NumericFormatImp::Release() {
    // The count is kept in a local because refCount no longer exists once the object has deleted
    // itself.
    const std::uint32_t count = --refCount;
    if (count == 0) {
        // The interface's destructor is protected, so a holder of an INumericFormat pointer can
        // end the object only through Release.
        delete this;
    }
    return count;
}

std::uint32_t NumericFormatImp::AddRef() {
    return ++refCount;
}

char16_t NumericFormatImp::DecimalSeparatorSet(const char16_t& separator) {
    decimalSeparator = separator;
    return separator;
}

char16_t NumericFormatImp::DecimalSeparatorGet() {
    return decimalSeparator;
}

char16_t NumericFormatImp::ThousandsSeparatorSet(const char16_t& separator) {
    groupingCharacter = separator;
    // No method clears this again, so grouping stays active for the rest of the object's life.
    groupingActive = 1;
    return separator;
}

char16_t NumericFormatImp::ExponentCharSet(const char16_t& letter) {
    // Both cases are stored whichever one is given: u'd' and u'D' each leave the pair u'D', u'd'.
    exponentUpper = platform::ToUpper(letter);
    exponentLower = platform::ToLower(letter);
    return letter;
}

const char* NumericFormatImp::Translate(const char16_t* text, std::int32_t count) noexcept {
    // Built afresh on each call, so a changed setting takes effect with the next ...ParseN.
    const NumericSymbols symbols{decimalSeparator, groupingActive != 0, groupingCharacter,
                                 exponentUpper, exponentLower};
    NumericTokenTranslate(text, count, symbols, token);
    // Points into the object: the next parse overwrites the text, and the last Release ends it.
    return token;
}

double NumericFormatImp::Float64ParseN(const char16_t* text, const std::int32_t& count) {
    return StringToDouble(Translate(text, count));
}

namespace {

// The value of a token in a padded buffer: "NaN", "INF" and "-INF" as the whole token, every
// other text as decimal.
double PaddedTokenValue(const PaddedNumericToken& padded) noexcept {
    // One leading minus is skipped: "-5" is judged by its '5' and goes straight to the parser,
    // "-INF" by its 'I' and goes on to the comparisons.
    if (IsDigitOrPoint(padded[padded[0] == '-' ? 1 : 0])) {
        return PaddedStringToDouble(padded);  // the common case: no special text
    }
    if (std::strcmp(padded, "NaN") == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::strcmp(padded, "INF") == 0) {
        return std::numeric_limits<double>::infinity();
    }
    if (std::strcmp(padded, "-INF") == 0) {
        return -std::numeric_limits<double>::infinity();
    }
    // Reached by "+5", which still parses as 5, and by an empty token, which gives 0.0.
    return PaddedStringToDouble(padded);
}

}  // namespace

double NumericFormatImp::Float64Parse(const char16_t* text, const char16_t*& end) {
    // Read through a padded copy, which the parser takes eight bytes at a time; the token
    // itself stays in the object.
    PaddedNumericToken padded = {};
    NumericTokenCopy(text, padded, end);
    // Copies the token's full size, not just up to the NUL; zeroing the buffer first gives the
    // bytes after the text a defined value.
    std::memcpy(token, padded, sizeof token);
    return PaddedTokenValue(padded);
}

double Float64TokenParse(const char16_t* text, const char16_t*& end) noexcept {
    PaddedNumericToken padded;
    NumericTokenCopy(text, padded, end);
    return PaddedTokenValue(padded);
}

std::int32_t Int32TokenParse(const char16_t* text, const char16_t*& end) noexcept {
    NumericToken token;
    NumericTokenCopy(text, token, end);
    return TextToInt32(token);
}

std::int64_t Int64TokenParse(const char16_t* text, const char16_t*& end) noexcept {
    NumericToken token;
    NumericTokenCopy(text, token, end);
    return TextToInt64(token);
}

std::uint64_t UInt64TokenParse(const char16_t* text, const char16_t*& end) noexcept {
    NumericToken token;
    NumericTokenCopy(text, token, end);
    return TextToUInt64(token);
}

std::int32_t NumericFormatImp::Int32ParseN(const char16_t* text, const std::int32_t& count) {
    return TextToInt32(Translate(text, count));
}

std::int32_t NumericFormatImp::Int32Parse(const char16_t* text, const char16_t*& end) {
    NumericTokenCopy(text, token, end);
    return TextToInt32(token);
}

std::int64_t NumericFormatImp::Int64ParseN(const char16_t* text, const std::int32_t& count) {
    return TextToInt64(Translate(text, count));
}

std::int64_t NumericFormatImp::Int64Parse(const char16_t* text, const char16_t*& end) {
    NumericTokenCopy(text, token, end);
    return TextToInt64(token);
}

std::int64_t NumericFormatImp::UInt32Parse(const char16_t* text, const char16_t*& end) {
    // Signed 64 bits hold the whole u32 range, so "4294967295" arrives intact, and "-1" gives -1,
    // whose low 32 bits are 4294967295.
    return Int64Parse(text, end);
}

std::uint64_t NumericFormatImp::UInt64Parse(const char16_t* text, const char16_t*& end) {
    NumericTokenCopy(text, token, end);
    return TextToUInt64(token);
}

INumericFormat* NumericFormatCreate() {
    // The caller owns the initial count of 1 and gives it back with Release, without a prior
    // AddRef.
    return new NumericFormatImp;
}

}  // namespace oq::util::conv
