/*
 * Builds the exception from code and message alone, leaving the raise site's name and line unused.
 */
#include "foundation/file_exception.h"

namespace oq::util::file {

Exception::Exception(std::int32_t code, const rgo::String& message, const char* /*sourceFile*/,
                     std::uint32_t /*sourceLine*/)
    : message(message), code(code) {}

Exception::~Exception() = default;

}  // namespace oq::util::file
