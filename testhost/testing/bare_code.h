// Test helper: the bare host code an action throws (a DataCache::cErrCodeVq), or 0 when it
// throws none.
#pragma once

#include <cstdint>

#include "foundation/host_error_code.h"

namespace testhost::testing {

template <class Action>
std::uint32_t BareCode(Action action) {
    try {
        action();
    } catch (DataCache::cErrCodeVq code) {
        return code;
    }
    return 0;
}

}  // namespace testhost::testing
