/*
 * Feeds Xerces from platform file handles, each with one owner at a time. The source holds a
 * handle given to it until makeStream passes it to a stream, whose destructor closes it; a handle
 * no stream took is closed by the source.
 */
#include "host/xml_local_source.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "platform/file_regular.h"
#include "platform/last_error.h"

namespace oq::xml {

LocalFileInputStream::~LocalFileInputStream() {
    platform::FileClose(file);
}

XMLSize_t LocalFileInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) {
    // The platform count has 32 bits, so a request for 3 GiB is cut to 1 GiB and returns short.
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

rgo::String NotRegularFileMessage(const char16_t* path) {
    rgo::String message(u"Not a regular file, refused: '");
    message += path;
    message += u"'";
    return message;
}

LocalFileInputSource::LocalFileInputSource(const char16_t* path, const char16_t* systemId)
    : path(path) {
    setSystemId(systemId);
}

// The system id doubles as the path, which streams after the first open anew.
LocalFileInputSource::LocalFileInputSource(platform::FileHandle opened, const char16_t* systemId)
    : path(systemId), opened(opened) {
    setSystemId(systemId);
}

LocalFileInputSource::~LocalFileInputSource() {
    if (opened != platform::kInvalidFileHandle) platform::FileClose(opened);
}

xercesc::BinInputStream* LocalFileInputSource::makeStream() const {
    platform::FileHandle file = opened;
    // Cleared before use, or the destructor would close the handle a second time.
    opened = platform::kInvalidFileHandle;
    if (file == platform::kInvalidFileHandle) {
        file = platform::FileOpenRegular(path.CStr());
    }
    if (file == platform::kInvalidFileHandle) {
        if (platform::LastErrorGet() == platform::kErrorNotRegularFile) {
            const rgo::String message = NotRegularFileMessage(path.CStr());
            throw xercesc::SAXParseException(message.CStr(), nullptr, getSystemId(), 0, 0);
        }
        return nullptr;
    }
    std::uint64_t fileSize = 0;
    // On failure the old size stays; 0 leaves the expansion budget at its floor.
    if (platform::FileSizeGet(file, fileSize)) size = fileSize;
    try {
        return new LocalFileInputStream(file);
    } catch (const xercesc::OutOfMemoryException&) {
        // No stream exists to close the handle.
        platform::FileClose(file);
        return nullptr;
    }
}

}  // namespace oq::xml
