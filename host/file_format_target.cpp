/*
 * Collects the serializer's bytes in a cache and passes them on to the file in order. writeChars
 * fills the cache, flush empties it, and the destructor flushes the rest before it releases the
 * file.
 */
#include "host/file_format_target.h"

#include <cstring>

#include "foundation/file_exception.h"
#include "host/error_value.h"
#include "platform/alloc.h"

namespace oq::xml::dom {

FileFormatTarget::FileFormatTarget(oq::util::file::IFileIO* output)
    : cache(static_cast<std::uint8_t*>(oq::platform::Alloc(kCacheSize))), output(output) {
    if (cache == nullptr) {
        DataCache::ToIntMsgVq error("FileFormatTarget", 37, DataCache::cErrOutOfMemory);
        error << u"Out of memory error: unable to create cache.";
        throw error;
    }
    // Comes after the cache check: the destructor does not run when the constructor throws, so a
    // reference taken earlier would stay held.
    output->AddRef();
}

FileFormatTarget::~FileFormatTarget() noexcept {
    try {
        flush();
    } catch (...) {
        // The bytes are lost; a destructor reports nothing.
    }
    oq::platform::Free(cache);
    output->Release();
}

void FileFormatTarget::writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                                  xercesc::XMLFormatter* const) {
    // With 4000 bytes cached, 96 more still fit, while 97 flush first. A piece larger than the
    // cache also flushes here, which keeps the bytes in order.
    if (count > kCacheSize - used) flush();
    if (count <= kCacheSize) {
        std::memcpy(cache + used, toWrite, count);
        used += static_cast<std::uint32_t>(count);
        return;
    }
    output->Write(count, toWrite);
}

void FileFormatTarget::flush() {
    if (used == 0) return;
    const std::uint64_t count = used;
    used = 0;
    output->Write(count, cache);
}

}  // namespace oq::xml::dom
