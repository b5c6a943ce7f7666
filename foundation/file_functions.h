// Free helpers of the file I/O layer. None of them raises: missing files and failing system
// calls show in the results.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"

namespace oq::util::file {

// True when the file carries the read-only attribute; false when it is missing or its
// attributes cannot be read.
bool FileIsReadOnly(const rgo::String& path);

// True when the first file is missing; else false when the second is missing; else whether the
// first's last-write time is earlier than the second's, comparing only the high 32 bits of the
// two FILETIMEs (windows of 2^32 x 100 ns, about 429.5 s). Each time is that of exactly the
// given path: '*' and '?' are no wildcards.
bool FileIsOlder(const rgo::String& first, const rgo::String& second);

// The temporary directory, ending in the separator; empty when the system cannot say.
rgo::String TempPathGet();

// The system's text of a Windows error number with its one trailing CR LF cut; empty for a
// number without a text.
rgo::String SystemErrorText(std::uint32_t error);
// The cut of SystemErrorText: a text of at least two units that ends in CR LF loses that pair,
// any other text stays whole.
rgo::String SystemTextWithoutLineEnd(const char16_t* text, std::uint32_t length);

}  // namespace oq::util::file
