#include "platform/dir_list.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/wide.h"

namespace oq::platform {

// The names are read whole at open and delivered sorted, as on every backend.
class DirListing {
public:
    std::vector<DirEntry> entries;
    std::size_t next = 0;
};

namespace {

// "dir\*": every name of the directory; an empty directory text is the current directory.
std::u16string AllNames(const char16_t* directory) {
    std::u16string pattern(directory);
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/' &&
        pattern.back() != u':') {
        pattern += u'\\';
    }
    return pattern += u'*';
}

void ReadEntries(HANDLE find, WIN32_FIND_DATAW& data, std::vector<DirEntry>& entries) {
    do {
        DirEntry entry;
        entry.name = win32::U(data.cFileName);
        entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

}  // namespace

DirListing* DirOpen(const char16_t* directory) {
    const std::u16string pattern = AllNames(directory);
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(win32::W(pattern.c_str()), &data);
    auto listing = std::make_unique<DirListing>();
    if (find == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." and "..": an existing directory may hold no name at all.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
        return listing.release();
    }
    ReadEntries(find, data, listing->entries);
    FindClose(find);
    return listing.release();
}

bool DirNext(DirListing* listing, DirEntry& entry) {
    if (listing->next == listing->entries.size()) return false;
    entry = listing->entries[listing->next++];
    return true;
}

void DirClose(DirListing* listing) { delete listing; }

}  // namespace oq::platform
