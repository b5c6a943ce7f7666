// Time texts by a pattern of field letters: Y year, M month, D day, h hour, m minute, s second,
// f fraction of a second, p/P AM/PM marker; every other character is literal text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/string_base.h"
#include "foundation/vector.h"

namespace oq::util::conv {

// A broken-down time; fields are taken as they come (no range checks).
struct TimeRecord {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
    double fraction;  // of the second
    friend constexpr bool operator==(const TimeRecord&, const TimeRecord&) = default;
};

// Reference counted; one object serves one caller at a time (it holds a scratch buffer). The
// order of the operations is the interface's contract. Format and Parse never fail on content:
// missing or unreadable fields read as 0, extra tokens and runs are ignored.
class ITimeFormat {
public:
    // The new count; the object deletes itself at 0.
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;
    // The same as Format.
    virtual rgo::String& FormatText(rgo::String& out, const TimeRecord& record) = 0;
    // The same as Parse.
    virtual TimeRecord& ParseText(TimeRecord& out, const rgo::String& text) = 0;
    // Maps the character at index i of `letters` to the i-th field letter (Y M D h m s f p P;
    // the compatible format knows the first seven), then PatternSet.
    virtual bool PatternSetLocalized(const rgo::String& pattern, const rgo::String& letters) = 0;
    // Splits the pattern into runs; answers true.
    virtual bool PatternSet(const rgo::String& pattern) = 0;
    // Reads `length` units of text into `out`.
    virtual TimeRecord& ParseBuffer(TimeRecord& out, const char16_t* text,
                                    const std::uint32_t& length) = 0;
    virtual TimeRecord& Parse(TimeRecord& out, const rgo::String& text) = 0;
    // Replaces `out` with the text of the record. Literal text before the first field and after
    // the last one is not written.
    virtual rgo::String& Format(rgo::String& out, const TimeRecord& record) = 0;

protected:
    ~ITimeFormat() = default;
};

class TimeFormatImp : public ITimeFormat {
public:
    TimeFormatImp() noexcept : TimeFormatImp(false) {}

    std::uint32_t Release() override;
    std::uint32_t AddRef() override;
    rgo::String& FormatText(rgo::String& out, const TimeRecord& record) override;
    TimeRecord& ParseText(TimeRecord& out, const rgo::String& text) override;
    bool PatternSetLocalized(const rgo::String& pattern, const rgo::String& letters) override;
    bool PatternSet(const rgo::String& pattern) override;
    TimeRecord& ParseBuffer(TimeRecord& out, const char16_t* text,
                            const std::uint32_t& length) override;
    TimeRecord& Parse(TimeRecord& out, const rgo::String& text) override;
    rgo::String& Format(rgo::String& out, const TimeRecord& record) override;

    // From the task allocator; a failure throws oq::rgo::BadAllocation.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

protected:
    // `compatible`: the rules of the older format (TimeFormatImp_1_3).
    explicit TimeFormatImp(bool compatible) noexcept : compatible(compatible) {}
    virtual ~TimeFormatImp();

private:
    bool IsFieldLetter(char16_t unit) const noexcept;
    bool IsAmPm(char16_t unit) const noexcept;
    bool TwoDigitYear(const rgo::String& run) const noexcept;
    // The field of month, day, minute and second by letter; null for the other letters.
    static std::int32_t TimeRecord::*PlainField(char16_t letter) noexcept;

    void FieldWrite(rgo::String& out, const rgo::String& run, const TimeRecord& record);
    void TokensFixedWidth(const char16_t* text, std::uint32_t length,
                          rgo::Vector<rgo::String>& tokens) const;
    void TokensDelimited(const char16_t* text, std::uint32_t length,
                         rgo::Vector<rgo::String>& tokens) const;
    void RecordFill(TimeRecord& out, const rgo::Vector<rgo::String>& tokens);
    // The token narrowed to its low bytes behind `prefix`, NUL-terminated, in the scratch buffer.
    const char* Narrow(const char* prefix, const rgo::String& token);

    rgo::Vector<rgo::String> runs;
    std::uint8_t fixedWidth = 0;   // two field runs meet: parsing cuts the text by run lengths
    rgo::Vector<char> scratch;
    std::uint32_t refCount = 1;
    std::uint8_t twelveHour = 0;   // the pattern has an AM/PM run
    const bool compatible;
};

namespace compatibility {

// The older format: no AM/PM letters (p and P are literal), runs of one repeated character, the
// whole year always, the 24-hour clock, and no two-digit-year rule.
class TimeFormatImp_1_3 final : public TimeFormatImp {
public:
    TimeFormatImp_1_3() noexcept : TimeFormatImp(true) {}

private:
    ~TimeFormatImp_1_3() override = default;
};

}  // namespace compatibility

// New formats with the count 1; they throw oq::rgo::BadAllocation when the object (or its
// pattern) cannot be allocated.
ITimeFormat* TimeFormatCreate(const rgo::String& pattern);
ITimeFormat* TimeFormatCreateLocalized(const rgo::String& pattern, const rgo::String& letters);
ITimeFormat* TimeFormat13Create(const rgo::String& pattern);
ITimeFormat* TimeFormat13CreateLocalized(const rgo::String& pattern, const rgo::String& letters);

}  // namespace oq::util::conv
