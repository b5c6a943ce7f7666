// Local files as Xerces input: the bytes are read through the platform layer, so Xerces never
// opens a path itself (no URL fetching, no ICU transcoding of the path, the native rules for
// absolute paths).
#pragma once

#include <cstdint>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "foundation/string_base.h"
#include "platform/file.h"

namespace oq::xml {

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
// opened for reading; the parser then reports that it could not open the source.
class LocalFileInputSource : public xercesc::InputSource {
  public:
    LocalFileInputSource(const char16_t* path, const char16_t* systemId);
    explicit LocalFileInputSource(const char16_t* path) : LocalFileInputSource(path, path) {}

    xercesc::BinInputStream* makeStream() const override;

  private:
    rgo::String path;
};

}  // namespace oq::xml
