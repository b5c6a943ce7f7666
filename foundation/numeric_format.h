// The number-token reader of the value codec: locale-free, with a configurable decimal separator,
// grouping character and exponent letter.
#pragma once

#include <cstdint>

#include "foundation/float_text.h"

namespace oq::util::conv {

// Reference counted; one object serves one reader (the last token is state of the object).
// The order of the operations is the interface's contract.
class INumericFormat {
  public:
    // The new count; the object deletes itself at 0.
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual char16_t DecimalSeparatorSet(const char16_t& separator) = 0;
    virtual char16_t DecimalSeparatorGet() = 0;
    // Makes grouping active.
    virtual char16_t ThousandsSeparatorSet(const char16_t& separator) = 0;
    // Stores the upper and lower case of the letter; returns the letter as given.
    virtual char16_t ExponentCharSet(const char16_t& letter) = 0;
    // The ...ParseN forms translate the first n units of text (see NumericTokenTranslate) and
    // report no end.
    virtual double Float64ParseN(const char16_t* text, const std::int32_t& count) = 0;
    // The ...Parse forms read the token up to a blank (see NumericTokenCopy) and set `end` to
    // the first unit not read. Float64Parse alone knows "NaN", "INF" and "-INF".
    virtual double Float64Parse(const char16_t* text, const char16_t*& end) = 0;
    virtual std::int32_t Int32ParseN(const char16_t* text, const std::int32_t& count) = 0;
    virtual std::int32_t Int32Parse(const char16_t* text, const char16_t*& end) = 0;
    virtual std::int64_t Int64ParseN(const char16_t* text, const std::int32_t& count) = 0;
    virtual std::int64_t Int64Parse(const char16_t* text, const char16_t*& end) = 0;
    // The 64-bit signed value of the token; callers keep its low 32 bits.
    virtual std::int64_t UInt32Parse(const char16_t* text, const char16_t*& end) = 0;
    virtual std::uint64_t UInt64Parse(const char16_t* text, const char16_t*& end) = 0;

  protected:
    ~INumericFormat() = default;
};

class NumericFormatImp final : public INumericFormat {
  public:
    std::uint32_t Release() override;
    std::uint32_t AddRef() override;
    char16_t DecimalSeparatorSet(const char16_t& separator) override;
    char16_t DecimalSeparatorGet() override;
    char16_t ThousandsSeparatorSet(const char16_t& separator) override;
    char16_t ExponentCharSet(const char16_t& letter) override;
    double Float64ParseN(const char16_t* text, const std::int32_t& count) override;
    double Float64Parse(const char16_t* text, const char16_t*& end) override;
    std::int32_t Int32ParseN(const char16_t* text, const std::int32_t& count) override;
    std::int32_t Int32Parse(const char16_t* text, const char16_t*& end) override;
    std::int64_t Int64ParseN(const char16_t* text, const std::int32_t& count) override;
    std::int64_t Int64Parse(const char16_t* text, const char16_t*& end) override;
    std::int64_t UInt32Parse(const char16_t* text, const char16_t*& end) override;
    std::uint64_t UInt64Parse(const char16_t* text, const char16_t*& end) override;

    // From the task allocator; a failure throws oq::rgo::BadAllocation.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

  private:
    const char* Translate(const char16_t* text, std::int32_t count) noexcept;

    std::uint32_t refCount = 1;
    NumericToken token = {};
    char16_t decimalSeparator = u'.';
    std::uint8_t groupingActive = 0;
    char16_t groupingCharacter = 0;
    char16_t exponentUpper = u'E';
    char16_t exponentLower = u'e';
};

// The token conversions of Float64Parse, Int32Parse, Int64Parse and UInt64Parse (which no
// setting of a format changes) without a format object and without keeping the token: the same
// results and ends, for readers that convert long lists.
double Float64TokenParse(const char16_t* text, const char16_t*& end) noexcept;
std::int32_t Int32TokenParse(const char16_t* text, const char16_t*& end) noexcept;
std::int64_t Int64TokenParse(const char16_t* text, const char16_t*& end) noexcept;
std::uint64_t UInt64TokenParse(const char16_t* text, const char16_t*& end) noexcept;

// A new format with the count 1 and the defaults ('.', no grouping, 'E'/'e'); throws
// oq::rgo::BadAllocation when it cannot be allocated.
INumericFormat* NumericFormatCreate();

}  // namespace oq::util::conv
