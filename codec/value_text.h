// Text forms of inline values: instance ids, and the output sinks that value lists are written
// into (memory and temporary file), with the value list writer templated over them.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "codec/format_ref.h"
#include "foundation/float_text.h"
#include "foundation/host_error_code.h"
#include "foundation/safe_integer.h"
#include "foundation/string_base.h"
#include "foundation/time_format.h"
#include "foundation/time_text.h"
#include "foundation/timestamp.h"
#include "host/error_code_throw.h"
#include "host/interfaces/plugin_instance.h"
#include "platform/file.h"

namespace QRV {

// "kor" followed by the signed decimal id.
oq::rgo::String InstanceIdFormat(std::int32_t id);
// The id of a text that begins with exactly "kor" (bare 28 otherwise): at most 20 units after
// the prefix, up to the first blank, TAB, LF, CR or NUL, read as a saturating 32-bit integer
// (optional sign, leading digits, 0 without digits).
std::int32_t InstanceIdParse(const char16_t* text);
// The same without the prefix check.
std::int32_t InstanceIdTextRead(const char16_t* text);
// "kor" and the decimal id into `out` (no terminator); returns the units written (at most 14).
std::uint32_t InstanceIdWrite(std::int32_t id, char* out) noexcept;

// Single values appended to a string: one reference token, one f32, one f64 or one i64.
void ReferenceTokenAppend(oq::rgo::String& out, std::int32_t id);
void FloatValueAppend(oq::rgo::String& out, float value);
void FloatValueAppend(oq::rgo::String& out, double value);
void Int64ValueAppend(oq::rgo::String& out, std::int64_t value);
// '0' plus the digit.
inline char16_t DigitChar(std::uint32_t digit) noexcept {
    return static_cast<char16_t>(u'0' + digit);
}

// The chunk of an output sink: units gather in it and go on, by the sink's Flush (which empties
// the chunk), whenever the next do not fit.
template <class Sink, class UnitType, std::uint32_t kSize>
class ChunkedSink {
  public:
    using Unit = UnitType;
    ChunkedSink(const ChunkedSink&) = delete;
    ChunkedSink& operator=(const ChunkedSink&) = delete;

    // Room for n units (n <= kChunk) at the returned place; Advance tells how many were used.
    Unit* Room(std::uint32_t n) {
        if (kChunk - used_ < n) static_cast<Sink&>(*this).Flush();
        return chunk_ + used_;
    }
    void Advance(std::uint32_t n) noexcept { used_ += n; }
    void Put(Unit unit) {
        if (used_ == kChunk) static_cast<Sink&>(*this).Flush();
        chunk_[used_++] = unit;
    }
    // Passes on what is left in the chunk.
    void Finish() { static_cast<Sink&>(*this).Flush(); }

  protected:
    ChunkedSink() = default;
    ~ChunkedSink() = default;

    static constexpr std::uint32_t kChunk = kSize;
    Unit chunk_[kChunk];
    std::uint32_t used_ = 0;
};

// An output sink over a wide string: units gather in a small chunk that is appended when full.
class StringSink : public ChunkedSink<StringSink, char16_t, 2048> {
  public:
    explicit StringSink(oq::rgo::String& out) : out_(out) {}

  private:
    friend ChunkedSink;
    void Flush() {
        out_.Append(chunk_, used_);
        used_ = 0;
    }
    oq::rgo::String& out_;
};

// An output sink over an open file: a 64 KiB narrow chunk written whenever it is full. Every
// unit is ASCII, so one byte holds one unit. A failed or short write marks the sink failed; what
// follows is dropped.
class FileChunkSink : public ChunkedSink<FileChunkSink, char, 64 * 1024> {
  public:
    explicit FileChunkSink(oq::platform::FileHandle file) noexcept : file_(file) {}

    // Drops the rest: a unit that one byte cannot hold.
    void Fail() noexcept { failed_ = true; }
    bool Failed() const noexcept { return failed_; }
    // The units written to the file.
    std::uint32_t UnitsGet() const noexcept { return units_.Value(); }

  private:
    friend ChunkedSink;
    void Flush();
    oq::platform::FileHandle file_;
    oq::rgo::SafeInteger<std::uint32_t> units_;
    bool failed_ = false;
};

namespace detail {

template <class Sink, class From>
inline void SinkPut(Sink& sink, const From* text, std::uint32_t count) {
    typename Sink::Unit* out = sink.Room(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = static_cast<typename Sink::Unit>(text[i]);
    }
    sink.Advance(count);
}

// A text of any length, in pieces that fit the sink's chunk. A unit outside ASCII does not fit
// the narrow chunk of the file: that sink is failed instead, and the list goes to memory.
template <class Sink>
inline void TextPut(Sink& sink, const char16_t* text, std::uint32_t count) {
    if constexpr (std::is_same_v<typename Sink::Unit, char>) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (text[i] > 0x7F) {
                sink.Fail();
                return;
            }
        }
    }
    constexpr std::uint32_t kPiece = 1024;
    while (count != 0) {
        const std::uint32_t piece = count < kPiece ? count : kPiece;
        SinkPut(sink, text, piece);
        text += piece;
        count -= piece;
    }
}

template <class Sink, class T>
inline void IntegerWrite(Sink& sink, T value) {
    constexpr std::uint32_t kMax = 24;
    if constexpr (std::is_same_v<typename Sink::Unit, char>) {
        char* out = sink.Room(kMax);
        sink.Advance(static_cast<std::uint32_t>(std::to_chars(out, out + kMax, value).ptr - out));
    } else {
        char digits[kMax];
        const auto length =
            static_cast<std::uint32_t>(std::to_chars(digits, digits + kMax, value).ptr - digits);
        SinkPut(sink, digits, length);
    }
}

// The significant digits of a float text: 15, but 17 for the few finite values next to the
// largest double, whose 15-digit text (1.79769313486232e+308) lies past it and would read back
// as an infinity.
inline std::int32_t FloatTextDigits(double value) noexcept {
    return value > 1.79769313486231e308 || value < -1.79769313486231e308 ? 17 : 15;
}

template <class Sink>
inline void FloatValueWrite(Sink& sink, double value) {
    constexpr std::uint32_t kMax = 32;  // a general text of 17 digits is at most 24 units
    const std::int32_t digits = FloatTextDigits(value);
    if constexpr (std::is_same_v<typename Sink::Unit, char16_t>) {
        char16_t* out = sink.Room(kMax);
        sink.Advance(oq::util::conv::FloatWrite(out, kMax, 0, digits, value));
    } else {
        char* out = sink.Room(kMax);
        sink.Advance(oq::util::conv::FloatWrite(out, kMax, 0, digits, value));
    }
}

// The reference token of an instance: bare 22 for a null instance, bare 28 for an id outside
// the 32-bit range of id texts.
template <class Sink>
inline void ReferenceWrite(Sink& sink, DataCache::IPluginInstanceVq* instance) {
    if (instance == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrNullArgument);
    const std::int64_t id = instance->IdGet();
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max()) {
        DataCache::ErrorCodeThrow(DataCache::cErrBadInstanceId);
    }
    char token[24] = {'i', 'd', '(', '"'};
    std::uint32_t length = 4 + InstanceIdWrite(static_cast<std::int32_t>(id), token + 4);
    token[length++] = '"';
    token[length++] = ')';
    SinkPut(sink, token, length);
}

// Time texts of one list: the default text, or the text of a pattern format made on first use.
class TimeTextWriter {
  public:
    explicit TimeTextWriter(const oq::rgo::String* pattern) : pattern_(pattern) {}
    const oq::rgo::String& Text(const oq::rgo::Timestamp& time);

  private:
    const oq::rgo::String* pattern_;
    FormatRef<oq::util::conv::ITimeFormat> format_;
    oq::rgo::String text_;
};

}  // namespace detail

// Appends the text of `count` values to the sink, one U+0020 between two values. Integers are
// decimal (bytes as numbers), floats the 15-digit general text with "NaN", "INF", "-INF" and
// "-0", times the default time text (or the pattern's), references their tokens id("kor<id>").
template <class Sink, class T>
void ValueListWrite(Sink& sink, const T* values, std::uint32_t count,
                    const oq::rgo::String* pattern) {
    [[maybe_unused]] detail::TimeTextWriter time(pattern);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i != 0) sink.Put(' ');
        if constexpr (std::is_same_v<T, DataCache::IPluginInstanceVq*>) {
            detail::ReferenceWrite(sink, values[i]);
        } else if constexpr (std::is_same_v<T, oq::rgo::Timestamp>) {
            const oq::rgo::String& text = time.Text(values[i]);
            detail::TextPut(sink, text.CStr(), text.Length());
        } else if constexpr (std::is_floating_point_v<T>) {
            detail::FloatValueWrite(sink, static_cast<double>(values[i]));
        } else if constexpr (sizeof(T) == 1) {
            detail::IntegerWrite(sink, static_cast<int>(values[i]));
        } else {
            detail::IntegerWrite(sink, values[i]);
        }
    }
}

}  // namespace QRV
