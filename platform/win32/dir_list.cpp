#include "platform/dir_list.h"

#include <windows.h>

#include <vector>

#include "platform/dir_listing.h"
#include "platform/win32/wide.h"

namespace oq::platform {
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

std::vector<DirEntry> ReadEntries(HANDLE find, WIN32_FIND_DATAW& data) {
    std::vector<DirEntry> entries;
    do {
        DirEntry entry;
        entry.name = win32::U(data.cFileName);
        entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    return entries;
}

}  // namespace

DirListing* DirOpen(const char16_t* directory) {
    const std::u16string pattern = AllNames(directory);
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(win32::W(pattern.c_str()), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." and "..": an existing directory may hold no name at all.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
        return DirListingMake({});
    }
    std::vector<DirEntry> entries = ReadEntries(find, data);
    FindClose(find);
    return DirListingMake(std::move(entries));
}

}  // namespace oq::platform
