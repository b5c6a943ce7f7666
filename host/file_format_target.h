// The serializer's byte target over a file of the file I/O layer: pieces collect in a 4096-byte
// cache, pieces larger than the cache go straight to the file. Bytes go where the file's last
// write ended; the target never sets the position.
#pragma once

#include <cstdint>

#include <xercesc/framework/XMLFormatter.hpp>

#include "foundation/file_io.h"

namespace oq::xml::dom {

class FileFormatTarget : public xercesc::XMLFormatTarget {
  public:
    static constexpr std::uint32_t kCacheSize = 4096;

    // Takes a reference on `output`. A cache that cannot be allocated throws DataCache::ToIntMsgVq
    // "FileFormatTarget(37): ERROR(81): Out of memory error: unable to create cache.".
    explicit FileFormatTarget(oq::util::file::IFileIO* output);
    // Writes what is left in the cache, dropping any failure of that write, and releases the
    // output.
    ~FileFormatTarget() noexcept override;
    FileFormatTarget(const FileFormatTarget&) = delete;
    FileFormatTarget& operator=(const FileFormatTarget&) = delete;

    // File-layer failures raise oq::util::file::Exception.
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                    xercesc::XMLFormatter* const formatter) override;
    // The cache is empty afterwards, also when the write fails: a failed piece is never written
    // again.
    void flush() override;

  private:
    std::uint32_t used = 0;
    std::uint8_t* cache;
    oq::util::file::IFileIO* output;
};

}  // namespace oq::xml::dom
