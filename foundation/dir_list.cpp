/*
 * Collects the paths of the directory entries that a matcher accepts. Both DirectoryList forms
 * derive a directory, a prefix and a key, then share ListMatching, differing in the matcher they
 * pass. The open listing is held by a FindHandle, so its destructor still releases it when an
 * exception leaves the loop.
 */
#include "foundation/dir_list.h"

#include "foundation/numeric_cast.h"
#include "foundation/path.h"
#include "platform/dir_list.h"

namespace oq::rgo::osdep {
namespace {

using Matcher = bool (*)(const char16_t*, std::uint32_t, const char16_t*, std::uint32_t);

// Lists `directory` (the current one when empty) and returns prefix + name for every name that
// `matches` accepts against `key`.
Vector<String> ListMatching(FindHandle& handle, const String& directory, const String& prefix,
                            const String& key, Matcher matches) {
    // A listing still open from earlier use would be lost when the member is overwritten below.
    handle.Close();
    Vector<String> found;
    handle.listing = platform::DirOpen(directory.CStr());
    if (!handle.IsOpen()) return found;
    for (platform::DirEntry entry; platform::DirNext(handle.listing, entry);) {
        const std::uint32_t length = NumericCast<std::uint32_t>(entry.name.size());
        if (matches(key.CStr(), key.Length(), entry.name.data(), length)) {
            found.PushBack(prefix + String(entry.name.data(), length));
        }
    }
    handle.Close();
    return found;
}

}  // namespace

void FindHandle::Close() noexcept {
    if (listing == nullptr) return;
    platform::DirClose(listing);
    listing = nullptr;
}

Vector<String> DirectoryList(FindHandle& handle, const String& pattern) {
    String directory;
    String name;
    PathSplitDirName(pattern, &directory, &name);
    return ListMatching(handle, directory, directory, name, platform::WildcardMatch);
}

Vector<String> DirectoryList(const String& directory, const String& stem) {
    String prefix(directory);
    // An empty directory means the current one; adding a separator to it would turn the results
    // into paths from the root.
    if (!prefix.IsEmpty()) PathAppendSeparator(prefix);
    FindHandle handle;
    return ListMatching(handle, directory, prefix, stem, platform::StemMatch);
}

}  // namespace oq::rgo::osdep
