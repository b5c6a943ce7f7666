/*
 * makeStream opens the path and hands the file handle to a new stream, whose readBytes returns the
 * file's bytes until a 0 ends the input and whose destructor closes the handle.
 */
#include "host/xml_local_source.h"

#include <xercesc/util/OutOfMemoryException.hpp>

namespace oq::xml {

LocalFileInputStream::~LocalFileInputStream() {
    platform::FileClose(file);
}

XMLSize_t LocalFileInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) {
    // The count passed to FileRead has 32 bits: without the cap, a request for 0x100000000 bytes
    // would be cast to 0.
    const std::uint32_t count =
        maxToRead > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(maxToRead);
    std::uint32_t done = 0;
    if (failed || !platform::FileRead(file, toFill, count, done)) {
        failed = true;
        return 0;
    }
    position += done;
    return done;
}

LocalFileInputSource::LocalFileInputSource(const char16_t* path, const char16_t* systemId)
    : path(path) {
    setSystemId(systemId);
}

xercesc::BinInputStream* LocalFileInputSource::makeStream() const {
    const platform::FileHandle file = platform::FileOpen(path.CStr(), platform::FileAccess::Read,
                                                         platform::FileDisposition::OpenExisting);
    if (file == platform::kInvalidFileHandle) {
        return nullptr;
    }
    try {
        return new LocalFileInputStream(file);
    } catch (const xercesc::OutOfMemoryException&) {
        // No stream owns the handle yet, so it must be closed here or it leaks.
        platform::FileClose(file);
        return nullptr;
    }
}

}  // namespace oq::xml
