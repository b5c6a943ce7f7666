// Helpers of the fault sweeps of the file operations of os_files.h.
#pragma once

#include <map>
#include <new>
#include <string>

#include "foundation/exception.h"
#include "foundation/string_base.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"

namespace oq::rgo::osdep::testing {

using Content = std::map<std::string, std::string>;
using oq::testing::Seam;

// The buffer of the file copy loop.
inline constexpr std::uint64_t kCopyBuffer = 16384;

// Bytes that fill two copy buffers and part of a third.
inline std::string ThreeBuffers() {
    std::string bytes;
    for (int i = 0; bytes.size() < 2 * kCopyBuffer + 100; ++i) bytes += std::to_string(i) + ',';
    return bytes;
}

// True when `change` succeeds; false when it reports a failure as the library does, with one
// of its exceptions or the allocation failure.
template <class Change>
bool Succeeds(Change change) {
    try {
        change();
        return true;
    } catch (const exception::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

inline String PathIn(const oq::testing::TempDir& dir, const std::string& name) {
    return String(dir.Wide(name).c_str());
}

}  // namespace oq::rgo::osdep::testing
