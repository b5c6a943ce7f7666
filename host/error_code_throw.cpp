/*
 * Numbers are cast to cErrCodeVq, which also selects the throwing overload instead of recursing.
 */
#include "host/error_code_throw.h"

namespace DataCache {

void ErrorCodeThrow(cErrCodeVq code) {
    throw code;
}

void ErrorCodeThrow(std::uint32_t code) {
    ErrorCodeThrow(static_cast<cErrCodeVq>(code));
}

}  // namespace DataCache
