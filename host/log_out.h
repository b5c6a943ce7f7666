// The log's stream: writers chain texts and numbers into it, one piece after the other, and end
// each line with "\n" themselves.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/model_fwd.h"

namespace DataCache {
class IPluginInstanceVq;
}

namespace DataCache::Logging {

class LogFile;

// The channels of the output mask.
inline constexpr std::uint32_t kOutputConsole = 1;
inline constexpr std::uint32_t kOutputFile = 2;
inline constexpr std::uint32_t kOutputDebugger = 4;

// Every operation writes its operand and returns the stream. Numbers read as the C runtime's
// "%I64i", "%I64u", "%u", "%d" and "%g" in the C locale, each at its own width. A single char
// or char16_t promotes to int and streams as its number: stream texts instead. Null pointers
// write nothing.
class ILogOut {
  public:
    virtual ~ILogOut() = default;
    // "\"Inst(" + the instance's entity name + ")\"".
    virtual ILogOut& operator<<(IPluginInstanceVq* instance) = 0;
    // The model object's name.
    virtual ILogOut& operator<<(IEntityVq* entity) = 0;
    virtual ILogOut& operator<<(IAttributeVq* attribute) = 0;
    virtual ILogOut& operator<<(const oq::rgo::String& text) = 0;
    virtual ILogOut& operator<<(long long value) = 0;
    virtual ILogOut& operator<<(unsigned long long value) = 0;
    virtual ILogOut& operator<<(unsigned char value) = 0;
    virtual ILogOut& operator<<(unsigned short value) = 0;
    virtual ILogOut& operator<<(unsigned value) = 0;
    virtual ILogOut& operator<<(unsigned long value) = 0;
    virtual ILogOut& operator<<(signed char value) = 0;
    virtual ILogOut& operator<<(short value) = 0;
    virtual ILogOut& operator<<(int value) = 0;
    virtual ILogOut& operator<<(long value) = 0;
    virtual ILogOut& operator<<(float value) = 0;
    virtual ILogOut& operator<<(double value) = 0;
    // Code page 0 text (UTF-8 on POSIX); invalid bytes become U+FFFD.
    virtual ILogOut& operator<<(const char* text) = 0;
    // The writer: the NUL-terminated text to each channel of the output mask (the file, the
    // debugger output, the console, in that order).
    virtual ILogOut& operator<<(const char16_t* text) = 0;
};

// The writing stream. It refers to its log's file, file name and output mask and has no state of
// its own. The file opens at the first write with a name set; an open that fails is tried again
// at the next write. Nothing is ever reported.
class ILogOutImp final : public ILogOut {
  public:
    ILogOutImp(LogFile& file, const oq::rgo::String& fileName, const std::uint32_t& outputMask)
        : file(file), fileName(fileName), outputMask(outputMask) {}
    ILogOutImp(const ILogOutImp&) = delete;
    ILogOutImp& operator=(const ILogOutImp&) = delete;

    ILogOut& operator<<(IPluginInstanceVq* instance) override;
    ILogOut& operator<<(IEntityVq* entity) override;
    ILogOut& operator<<(IAttributeVq* attribute) override;
    ILogOut& operator<<(const oq::rgo::String& text) override;
    ILogOut& operator<<(long long value) override;
    ILogOut& operator<<(unsigned long long value) override;
    ILogOut& operator<<(unsigned char value) override;
    ILogOut& operator<<(unsigned short value) override;
    ILogOut& operator<<(unsigned value) override;
    ILogOut& operator<<(unsigned long value) override;
    ILogOut& operator<<(signed char value) override;
    ILogOut& operator<<(short value) override;
    ILogOut& operator<<(int value) override;
    ILogOut& operator<<(long value) override;
    ILogOut& operator<<(float value) override;
    ILogOut& operator<<(double value) override;
    ILogOut& operator<<(const char* text) override;
    ILogOut& operator<<(const char16_t* text) override;

  private:
    LogFile& file;
    const oq::rgo::String& fileName;
    const std::uint32_t& outputMask;
};

// The stream of category-filtered output that is not let through: writes nothing.
class ILogOutNULL final : public ILogOut {
  public:
    ILogOut& operator<<(IPluginInstanceVq*) override { return *this; }
    ILogOut& operator<<(IEntityVq*) override { return *this; }
    ILogOut& operator<<(IAttributeVq*) override { return *this; }
    ILogOut& operator<<(const oq::rgo::String&) override { return *this; }
    ILogOut& operator<<(long long) override { return *this; }
    ILogOut& operator<<(unsigned long long) override { return *this; }
    ILogOut& operator<<(unsigned char) override { return *this; }
    ILogOut& operator<<(unsigned short) override { return *this; }
    ILogOut& operator<<(unsigned) override { return *this; }
    ILogOut& operator<<(unsigned long) override { return *this; }
    ILogOut& operator<<(signed char) override { return *this; }
    ILogOut& operator<<(short) override { return *this; }
    ILogOut& operator<<(int) override { return *this; }
    ILogOut& operator<<(long) override { return *this; }
    ILogOut& operator<<(float) override { return *this; }
    ILogOut& operator<<(double) override { return *this; }
    ILogOut& operator<<(const char*) override { return *this; }
    ILogOut& operator<<(const char16_t*) override { return *this; }
};

}  // namespace DataCache::Logging
