// Local files as Xerces input: the bytes are read through the platform layer, so Xerces never
// opens a path itself (no URL fetching, no ICU transcoding of the path, the native rules for
// absolute paths). Only regular files are read: a named pipe or a device would block the parser
// or feed it what is no file.
#pragma once

#include <cstdint>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "foundation/string_base.h"
#include "platform/file.h"

namespace oq::xml {

// An input source that knows the size of its document in units (bytes of a file, characters of
// a text), which the hardened parsers scale their expansion budget by.
class InputSize {
  public:
    virtual std::uint64_t InputUnitsGet() const = 0;

  protected:
    ~InputSize() = default;
};

// Reads an open file from its start; closes it when destroyed.
class LocalFileInputStream : public xercesc::BinInputStream {
  public:
    explicit LocalFileInputStream(platform::FileHandle file) : file(file) {}
    LocalFileInputStream(const LocalFileInputStream&) = delete;
    LocalFileInputStream& operator=(const LocalFileInputStream&) = delete;
    ~LocalFileInputStream() override;

    XMLFilePos curPos() const override { return position; }
    // A read error ends the stream for good, like the end of the file; the parser then reports
    // the truncated document.
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

  private:
    platform::FileHandle file;
    XMLFilePos position = 0;
    bool failed = false;
};

// The file `path` (a platform path) under the system id `systemId` (shown in messages and the
// base of relative system ids inside the file). makeStream gives null when the file cannot be
// opened for reading (the parser then reports that it could not open the source) and throws a
// SAXParseException naming the path when it is no regular file.
class LocalFileInputSource : public xercesc::InputSource, public InputSize {
  public:
    LocalFileInputSource(const char16_t* path, const char16_t* systemId);
    explicit LocalFileInputSource(const char16_t* path) : LocalFileInputSource(path, path) {}
    // Over a regular file already open, which the source takes over: its first stream reads it.
    LocalFileInputSource(platform::FileHandle opened, const char16_t* systemId);
    LocalFileInputSource(const LocalFileInputSource&) = delete;
    LocalFileInputSource& operator=(const LocalFileInputSource&) = delete;
    ~LocalFileInputSource() override;

    xercesc::BinInputStream* makeStream() const override;
    // The size of the file last opened, 0 before.
    std::uint64_t InputUnitsGet() const override { return size; }

  private:
    rgo::String path;
    mutable platform::FileHandle opened = platform::kInvalidFileHandle;
    mutable std::uint64_t size = 0;
};

// The message of the refusal of a path that names no regular file.
rgo::String NotRegularFileMessage(const char16_t* path);

}  // namespace oq::xml
