// The exception of the file I/O layer and the bulk engine: a negative file-layer code and an
// English message.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"

namespace oq::util::file {

// Not a std::exception: callers catch it by its own type, by reference. The source name and
// line given at the raise site are literals of that site; they are accepted and not kept.
class Exception {
  public:
    Exception(std::int32_t code, const rgo::String& message, const char* sourceFile,
              std::uint32_t sourceLine);
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    virtual ~Exception();

    // A code of foundation/file_codes.h.
    std::int32_t Code() const noexcept { return code; }
    const rgo::String& Message() const noexcept { return message; }

  private:
    rgo::String message;
    std::int32_t code;
};

}  // namespace oq::util::file
