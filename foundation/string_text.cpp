// The string's conversions from the other width and its comparisons.
#include <algorithm>
#include <string>

#include "foundation/code_page.h"
#include "foundation/numeric_cast.h"
#include "foundation/string_base.h"
#include "foundation/text_compare.h"

namespace oq::rgo {

namespace {

// The two overloads share one name so that InitConverted, a template over the source unit, gets
// the right direction from the type of its pointers alone.
osdep::ConvertedText<char16_t> Convert(const char* first, const char* last, const char* locale) {
    return osdep::AnsiToWide(first, last, locale);
}

osdep::ConvertedText<char> Convert(const char16_t* first, const char16_t* last,
                                   const char* locale) {
    return osdep::WideToAnsi(first, last, locale);
}

// Lets the comparisons take a null text as an empty one. The array is static, so the pointer stays
// valid after the return, and its single 0 unit serves as the terminator.
template <class Unit>
const Unit* EmptyWhenNull(const Unit* text) {
    static constexpr Unit kEmpty[1] = {0};
    return text == nullptr ? kEmpty : text;
}

// Null gives null, so a null text becomes the empty range [null, null); char_traits::length must
// not be given a null pointer.
template <class Unit>
const Unit* CStringEnd(const Unit* text) {
    return text == nullptr ? nullptr : text + std::char_traits<Unit>::length(text);
}

}  // namespace

// ---- the other width

// Empty input gives the empty string without a conversion.
template <class Unit, class Locale>
template <class From>
void StringBase<Unit, Locale>::InitConverted(const From* first, const From* last) {
    // Two null pointers are equal as well, so a null C string ends here and never reaches Convert.
    if (first == last) {
        StringBase empty;
        Swap(empty);
        return;
    }
    // `converted` owns the array, so it has to live until the string below is built. That string
    // is bounded by converted.end and not by the first zero, so zeros inside the text count as
    // part of it.
    const osdep::ConvertedText<Unit> converted = Convert(first, last, Locale::name);
    StringBase text(converted.text.get(), converted.end);
    // Swapped in last: when the conversion or the building of `text` throws, this object has not
    // been touched yet.
    Swap(text);
}

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const OtherUnit* text) {
    InitConverted(text, CStringEnd(text));
}

// Takes the whole range of the other string, so a zero unit inside it does not end the text as it
// does in the C string form.
template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const Other& other) {
    InitConverted(other.Begin(), other.End());
}

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const OtherUnit* first, const OtherUnit* last) {
    InitConverted(first, last);
}

// The count is in source units, not in units of the result: in cp932 the two bytes 82 A0 become
// one wide unit. It is used as given, with no search for a terminator, so `text` must hold that
// many units.
template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const OtherUnit* text, std::uint32_t count) {
    InitConverted(text, text + count);
}

// Converts first and swaps afterwards, so a failing conversion leaves the old value in place. On
// success the old value leaves with the local. A null text assigns the empty string.
template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::operator=(const OtherUnit* text) {
    StringBase converted(text);
    Swap(converted);
    return *this;
}

// ---- comparing

template <class Unit, class Locale>
int StringBase<Unit, Locale>::Compare(const Unit* text) const
    requires kWide
{
    // Only the two starts are passed, so a zero unit inside this string cannot be told from its
    // terminator. The overload for another string passes both ends and has no such limit.
    return CompareOrdinal(begin, EmptyWhenNull(text));
}

template <class Unit, class Locale>
int StringBase<Unit, Locale>::Compare(const StringBase& other) const
    requires kWide
{
    return CompareOrdinal(begin, end, other.begin, other.end);
}

// The public CompareNoCase forms for a whole string exist for the wide class only; NoCase, which
// does the work, has no such constraint and also serves the named tests below in both widths.
template <class Unit, class Locale>
int StringBase<Unit, Locale>::CompareNoCase(const Unit* text) const
    requires kWide
{
    return NoCase(text);
}

template <class Unit, class Locale>
int StringBase<Unit, Locale>::CompareNoCase(const StringBase& other) const
    requires kWide
{
    return NoCase(other);
}

template <class Unit, class Locale>
int StringBase<Unit, Locale>::CompareNoCase(std::uint32_t start, std::uint32_t count,
                                            const Unit* text, std::uint32_t textCount) const {
    // The part as the part constructor would cut it, compared in place.
    const std::uint32_t length = Length();
    const Unit* const first = begin + detail::PartStart(start, length);
    // A count reaching past the end is cut: with length 10, start 7 and count 5, min(5, 3) leaves
    // units 7 to 9. The subtraction is unsigned and wraps when start exceeds length, so PartStart
    // has to see start first.
    const Unit* const last = first + std::min(count, length - start);
    text = EmptyWhenNull(text);
    // npos means up to the terminator; another count is taken as it is. Null was replaced on the
    // line above, so CStringEnd cannot return null here.
    const Unit* textEnd = textCount == npos ? CStringEnd(text) : text + textCount;
    return ::oq::rgo::CompareNoCase(first, last, text, textEnd);
}

template <class Unit, class Locale>
int StringBase<Unit, Locale>::NoCase(const StringBase& other) const {
    // The full qualification is needed: inside the class the plain name finds the member
    // CompareNoCase, which hides the free function.
    return ::oq::rgo::CompareNoCase(begin, end, other.begin, other.end);
}

template <class Unit, class Locale>
int StringBase<Unit, Locale>::NoCase(const Unit* text) const {
    return ::oq::rgo::CompareNoCase(begin, EmptyWhenNull(text));
}

// This and the tests that follow look only at the sign of NoCase, so the size of its result
// carries no meaning. The pointer forms take null as the empty text.
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::LessNoCase(const StringBase& other) const {
    return NoCase(other) < 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::LessNoCase(const Unit* text) const {
    return NoCase(text) < 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::EqualNoCase(const StringBase& other) const {
    return NoCase(other) == 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::EqualNoCase(const Unit* text) const {
    return NoCase(text) == 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::NotEqualNoCase(const StringBase& other) const {
    return NoCase(other) != 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::NotEqualNoCase(const Unit* text) const {
    return NoCase(text) != 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::GreaterNoCase(const StringBase& other) const {
    return NoCase(other) > 0;
}
template <class Unit, class Locale>
bool StringBase<Unit, Locale>::GreaterNoCase(const Unit* text) const {
    return NoCase(text) > 0;
}

// The member bodies are visible only in this source file, so other files can link only to what is
// instantiated here; a new member needs its own line. InitConverted needs none, as the
// constructors instantiate it.
#define OQ_INSTANTIATE_TEXT(S)                                                                  \
    template S::StringBase(const S::OtherUnit*);                                                \
    template S::StringBase(const S::Other&);                                                    \
    template S::StringBase(const S::OtherUnit*, const S::OtherUnit*);                           \
    template S::StringBase(const S::OtherUnit*, std::uint32_t);                                 \
    template S& S::operator=(const S::OtherUnit*);                                              \
    template int S::CompareNoCase(std::uint32_t, std::uint32_t, const S::UnitType*,             \
                                  std::uint32_t) const;                                         \
    template int S::NoCase(const S&) const;                                                     \
    template int S::NoCase(const S::UnitType*) const;                                           \
    template bool S::LessNoCase(const S&) const;                                                \
    template bool S::LessNoCase(const S::UnitType*) const;                                      \
    template bool S::EqualNoCase(const S&) const;                                               \
    template bool S::EqualNoCase(const S::UnitType*) const;                                     \
    template bool S::NotEqualNoCase(const S&) const;                                            \
    template bool S::NotEqualNoCase(const S::UnitType*) const;                                  \
    template bool S::GreaterNoCase(const S&) const;                                             \
    template bool S::GreaterNoCase(const S::UnitType*) const

OQ_INSTANTIATE_TEXT(String);
OQ_INSTANTIATE_TEXT(StringA);
OQ_INSTANTIATE_TEXT(StringAscii);

#undef OQ_INSTANTIATE_TEXT

// Kept out of the macro because these members require kWide, which the narrow classes do not meet;
// naming them there would not compile.
template int String::Compare(const char16_t*) const;
template int String::Compare(const String&) const;
template int String::CompareNoCase(const char16_t*) const;
template int String::CompareNoCase(const String&) const;

}  // namespace oq::rgo
