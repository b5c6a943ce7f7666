// The one translation of file-layer exceptions into host errors, used around every piece of file
// work of the host layer and the bulk engine.
#pragma once

#include <cstdint>

#include "foundation/file_exception.h"

namespace QRV {

// The host error code of a file-layer code; 65 for a code outside the list.
std::uint32_t FileErrorCode(std::int32_t fileCode) noexcept;

// Throws DataCache::ToIntMsgVq with the host code of `error` and the file layer's message as
// the whole text (no location prefix).
[[noreturn]] void FileErrorThrow(const oq::util::file::Exception& error);

}  // namespace QRV
