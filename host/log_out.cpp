/*
 * Turns each operand into NUL-terminated UTF-16 text and passes it to the char16_t overload, the
 * one place that writes to the channels. Integers are first widened to 64 bits and float to
 * double, so three overloads do the number formatting. Narrow text is converted to a wide string
 * first, and model objects are reduced to their names.
 */
#include "host/log_out.h"

#include "foundation/string_base.h"
#include "foundation/text_end.h"
#include "host/interfaces/attribute.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/plugin_instance.h"
#include "host/log_file.h"
#include "host/number_chars.h"
#include "host/text_append.h"
#include "platform/console.h"
#include "platform/debug_output.h"

namespace DataCache::Logging {

namespace {

// The ASCII digits as a NUL-terminated wide text, on the stack.
struct WideNumber {
    // Widening by a plain cast is enough because the characters are ASCII.
    explicit WideNumber(const NumberChars& digits) noexcept {
        char16_t* out = text;
        for (const char c : digits) *out++ = static_cast<char16_t>(c);
        *out = 0;
    }
    // One unit more than the source array holds, so the terminator fits even when every character
    // is used.
    char16_t text[sizeof(NumberChars::text) + 1];
};

}  // namespace

ILogOut& ILogOutImp::operator<<(IPluginInstanceVq* instance) {
    // A null instance leaves out the quotes and the Inst( ) frame as well, not just the name.
    if (instance == nullptr) return *this;
    oq::rgo::String name;
    instance->EntityNameGet(name);
    return *this << u"\"Inst(" << name << u")\"";
}

ILogOut& ILogOutImp::operator<<(IEntityVq* entity) {
    return entity == nullptr ? *this : *this << entity->NameGet();
}

ILogOut& ILogOutImp::operator<<(IAttributeVq* attribute) {
    return attribute == nullptr ? *this : *this << attribute->NameGet();
}

ILogOut& ILogOutImp::operator<<(const oq::rgo::String& text) {
    return *this << text.CStr();
}

ILogOut& ILogOutImp::operator<<(long long value) {
    // The temporary lives until the end of the full expression, so its text stays valid throughout
    // the nested call.
    return *this << WideNumber(NumberCharsOf(value)).text;
}
ILogOut& ILogOutImp::operator<<(unsigned long long value) {
    return *this << WideNumber(NumberCharsOf(value)).text;
}
ILogOut& ILogOutImp::operator<<(unsigned char value) {
    return *this << static_cast<unsigned long long>(value);
}
ILogOut& ILogOutImp::operator<<(unsigned short value) {
    return *this << static_cast<unsigned long long>(value);
}
ILogOut& ILogOutImp::operator<<(unsigned value) {
    return *this << static_cast<unsigned long long>(value);
}
ILogOut& ILogOutImp::operator<<(unsigned long value) {
    return *this << static_cast<unsigned long long>(value);
}
ILogOut& ILogOutImp::operator<<(signed char value) {
    // The cast selects the signed overload and keeps the sign: -5 is written as -5.
    return *this << static_cast<long long>(value);
}
ILogOut& ILogOutImp::operator<<(short value) {
    return *this << static_cast<long long>(value);
}
ILogOut& ILogOutImp::operator<<(int value) {
    return *this << static_cast<long long>(value);
}
ILogOut& ILogOutImp::operator<<(long value) {
    return *this << static_cast<long long>(value);
}
ILogOut& ILogOutImp::operator<<(float value) {
    return *this << static_cast<double>(value);
}
ILogOut& ILogOutImp::operator<<(double value) {
    return *this << WideNumber(NumberCharsOf(value)).text;
}

ILogOut& ILogOutImp::operator<<(const char* text) {
    if (text == nullptr) return *this;
    // The log never raises: a text that cannot be converted (no memory) is dropped.
    try {
        oq::rgo::String wide;
        // Conversion finishes before anything is written, so a failure here leaves no partial text
        // in any channel.
        AppendAnsiLossy(wide, text, oq::rgo::TextEnd(text));
        *this << wide;
    } catch (...) {
    }
    return *this;
}

ILogOut& ILogOutImp::operator<<(const char16_t* text) {
    if (text == nullptr) return *this;
    // Each channel is tested on its own bit. With mask 6 (file and debugger), 6 & 2 and 6 & 4 are
    // non-zero and 6 & 1 is 0, so the console is skipped.
    if ((outputMask & kOutputFile) != 0) {
        if (!file.IsOpen() && !fileName.IsEmpty()) file.Open(fileName.CStr());
        // If the file is still closed, because the name is empty or the open failed, this does
        // nothing and the other channels still get the text. The count leaves out the terminator:
        // "ERROR: " is 7 units, 14 bytes in the file.
        file.Write(text, static_cast<std::uint32_t>(oq::rgo::TextEnd(text) - text));
    }
    if ((outputMask & kOutputDebugger) != 0) oq::platform::DebugOutputWrite(text);
    if ((outputMask & kOutputConsole) != 0) oq::platform::ConsoleWrite(text);
    return *this;
}

}  // namespace DataCache::Logging
