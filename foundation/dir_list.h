// Listing the names of a directory that match a wildcard pattern or a literal stem.
#pragma once

#include "foundation/string_base.h"
#include "foundation/vector.h"

namespace oq::platform {
class DirListing;
}

namespace oq::rgo::osdep {

// An open directory listing, null while closed; closes it when destroyed. Not copyable.
class FindHandle {
public:
    FindHandle() noexcept = default;
    ~FindHandle() { Close(); }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    bool IsOpen() const noexcept { return listing != nullptr; }
    void Close() noexcept;

    platform::DirListing* listing = nullptr;
};

// Every name in the pattern's directory that matches its last component by the Windows wildcard
// rule, without case, as drive + directory + name; ".", ".." and directories included. An open
// handle is closed first and the handle is closed again at the end. A directory that cannot be
// listed gives an empty list.
Vector<String> DirectoryList(FindHandle& handle, const String& pattern);

// The names in `directory` that are exactly `stem` or `stem` followed by '.' and anything,
// compared without case; '*' and '?' in the stem are plain units. Paths as directory +
// separator + name.
Vector<String> DirectoryList(const String& directory, const String& stem);

}  // namespace oq::rgo::osdep
