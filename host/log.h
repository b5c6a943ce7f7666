// The log of a plugin object: errors and warnings written through a stream to a UTF-16LE file
// with a byte-order mark, the debugger output and the console, as the output mask selects.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "host/log_file.h"
#include "host/log_out.h"

namespace DataCache::Logging {

// Owned through a pointer to ILog and destroyed through its virtual destructor.
class ILog {
  public:
    // Closes the file.
    virtual ~ILog() = default;
    // Writes the buffer out and closes the file, when one is open.
    virtual void Close() = 0;
    // Writes the file's buffer out; with the console channel set, flushes the console too.
    virtual void Flush() = 0;
    // Closes the file and deletes the file of the current name; errors are dropped.
    virtual void FileDelete() = 0;
    // Stores the category mask; a name that differs (ordinally) closes the file and is taken.
    virtual void FileSet(const oq::rgo::String& name, std::uint32_t categoryMask) = 0;
    virtual void MaskSet(std::uint32_t categoryMask) = 0;
    // kOutputConsole | kOutputFile | kOutputDebugger.
    virtual void OutputMaskSet(std::uint32_t outputMask) = 0;
    // The writing stream after "ERROR: ", or after "<file>(<line>): ERROR: " with the narrow
    // file text as given.
    virtual ILogOut& Error() = 0;
    virtual ILogOut& Error(const char* file, std::uint32_t line) = 0;
    // The same with "Warning: ".
    virtual ILogOut& Warning() = 0;
    virtual ILogOut& Warning(const char* file, std::uint32_t line) = 0;
    // The writing stream when category & category mask is not 0, else a stream that discards.
    virtual ILogOut& Out(std::uint32_t category) = 0;
    // The writing stream.
    virtual ILogOut& Out() = 0;
    // As FileSet, keeping the category mask.
    virtual void FileNameSet(const oq::rgo::String& name) = 0;
};

// Opens no file until the first write to the file channel. Its streams refer into it, so it is
// neither copied nor moved.
class ILogImp final : public ILog {
  public:
    // Output mask kOutputFile | kOutputDebugger.
    ILogImp(const oq::rgo::String& fileName, std::uint32_t categoryMask);
    ~ILogImp() override = default;
    ILogImp(const ILogImp&) = delete;
    ILogImp& operator=(const ILogImp&) = delete;

    void Close() override;
    void Flush() override;
    void FileDelete() override;
    void FileSet(const oq::rgo::String& name, std::uint32_t categoryMask) override;
    void MaskSet(std::uint32_t categoryMask) override;
    void OutputMaskSet(std::uint32_t outputMask) override;
    ILogOut& Error() override;
    ILogOut& Error(const char* file, std::uint32_t line) override;
    ILogOut& Warning() override;
    ILogOut& Warning(const char* file, std::uint32_t line) override;
    ILogOut& Out(std::uint32_t category) override;
    ILogOut& Out() override;
    void FileNameSet(const oq::rgo::String& name) override;

  private:
    oq::rgo::String fileName;
    std::uint32_t categoryMask;
    LogFile file;
    std::uint32_t outputMask = kOutputFile | kOutputDebugger;
    ILogOutImp writer{file, fileName, outputMask};
    ILogOutNULL discard;
};

}  // namespace DataCache::Logging
