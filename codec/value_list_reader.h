// The cursor over a stored value text: a blank-separated list of numbers or times, or a
// reference list "#xpointer(id("kor1") ...)". It works in place on the caller's text, which must
// outlive it and must not change while it lives (a DOM text is dead once its node is set).
#pragma once

#include <cstdint>

#include "codec/format_ref.h"
#include "foundation/numeric_format.h"
#include "foundation/string_base.h"
#include "foundation/time_format.h"
#include "foundation/timestamp.h"

namespace QRV {

class ValueListReader {
  public:
    // Blanks: space, TAB, LF and CR (not VT, not FF).
    static bool IsBlank(char16_t unit) noexcept {
        return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
    }

    static constexpr std::uint32_t kLengthUnknown = 0xFFFFFFFFu;

    // A null text reads as the empty text. A type-9 text that does not open with "#xpointer("
    // and one more unit throws bare 23; a format that cannot be made bare 81. A known length
    // (the units before the text's NUL) lets the walks over the whole text go in blocks.
    ValueListReader(const char16_t* text, const std::uint32_t& type, const char16_t* pattern,
                    std::uint32_t length = kLengthUnknown);
    ValueListReader(const ValueListReader&) = delete;
    ValueListReader& operator=(const ValueListReader&) = delete;
    ~ValueListReader() = default;

    // A new text, or null to go back to the start of this one; type 0 keeps the type. Then the
    // blanks and, for type 9, the list opening are passed.
    void Reset(const char16_t* text, const std::uint32_t& type);
    void BlanksSkip() noexcept;
    // True when n values were passed (at once for n = 0); false when the list ended first, with
    // the cursor where it stopped.
    bool Skip(std::uint32_t n);
    // The values from the cursor to the end of the list; the cursor stays.
    std::uint32_t Count();

    // One value at the cursor; false at the end of the list (the target untouched).
    bool ValueRead(std::uint8_t& value);
    bool ValueRead(std::int8_t& value);
    bool ValueRead(std::int16_t& value);
    bool ValueRead(std::uint16_t& value);
    bool ValueRead(std::int32_t& value);
    bool ValueRead(std::uint32_t& value);
    bool ValueRead(std::int64_t& value);
    bool ValueRead(std::uint64_t& value);
    bool ValueRead(float& value);
    bool ValueRead(double& value);
    // Bare 23 unless the type is 7; bare 71 for a text shorter than a time.
    bool ValueRead(oq::rgo::Timestamp& value);
    // The next reference token's id (bare 23 unless the type is 9, 28 without "kor"); false at
    // the end of the list.
    bool ReferenceNext(std::int32_t& id);

    // Appends the next reference token unchanged and passes the blanks after it; false at the
    // end or at ")". Bare 23 unless the type is 9, 16 when it does not begin "id(", 28 when the
    // text ends inside it.
    bool ReferenceTokenCopy(oq::rgo::String& out);
    // Appends the first n values (from the cursor), each followed by one blank; bare 14 when
    // fewer are stored.
    void PrefixCopy(std::uint32_t n, oq::rgo::String& out);
    // Appends one blank and the rest of the list after the cursor (numbers: the rest of the
    // text unchanged; references: the tokens up to the closing ")", bare 28 at a text end).
    void SuffixCopy(oq::rgo::String& out);
    // PrefixCopy(start, prefix), then SuffixCopy(suffix) when Skip(count) passes count values.
    void SplitAround(std::uint32_t start, oq::rgo::String& prefix, std::uint32_t count,
                     oq::rgo::String& suffix);
    // The text cut after n values into `out`: numbers keep the first n tokens with the blanks
    // after each; references then get ")" (bare 23 when nothing follows the n-th token). False,
    // `out` untouched, when fewer than n values are stored.
    bool Truncate(std::uint32_t n, oq::rgo::String& out);

    // Passes one token and the blanks after it; false at the end.
    bool TokenSkip() noexcept;
    // Appends one token.
    void TokenCopy(oq::rgo::String& out);
    // Empties `out`, then TokenCopy.
    void TokenGet(oq::rgo::String& out);
    // One value, references parsed.
    bool SkipOne();

    // The units from the start of the text to the cursor.
    std::uint32_t OffsetGet() const noexcept { return static_cast<std::uint32_t>(cursor - begin); }
    bool AtEnd() const noexcept { return *cursor == 0; }

  private:
    // Passes the rest of the token and the blanks.
    void TokenRestSkip() noexcept;
    // One reference step; the id read, or false when the list ends here.
    bool ReferenceStep(std::int32_t& id);
    // The number token at the cursor, converted by `Parse`; the cursor moves past the token and
    // the blanks after it.
    template <auto Parse>
    auto TokenNext();
    // The number token conversion of the integer members: low bits of Int32Parse.
    std::int32_t Int32Next();
    // The values from the cursor on, for types other than 9.
    std::uint32_t TokenCount() const noexcept;

    const char16_t* begin;
    const char16_t* cursor;
    const char16_t* end = nullptr;  // the NUL of the text, when its length is known
    std::uint32_t type;
    FormatRef<oq::util::conv::ITimeFormat> timeFormat;
    FormatRef<oq::util::conv::INumericFormat> numberFormat;
};

}  // namespace QRV
