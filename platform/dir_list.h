// Listing the names of a directory, and matching names against patterns.
#pragma once

#include <cstdint>
#include <string>

namespace oq::platform {

struct DirEntry {
    std::u16string name;
    bool isDirectory = false;
};

// An open listing: every name of one directory, "." and ".." included. POSIX delivers the names
// sorted ordinally and skips names that are not valid UTF-8 or that contain '\'.
class DirListing;

// Opens the listing of `directory`; null with the last error set on failure.
DirListing* DirOpen(const char16_t* directory);
// The next entry; false at the end.
bool DirNext(DirListing* listing, DirEntry& entry);
void DirClose(DirListing* listing);

// The Windows wildcard rule, without case by simple upper case: '*' is any run of units, '?' is
// one unit, and a trailing ".*" also matches a name without extension.
bool WildcardMatch(const char16_t* pattern, std::uint32_t patternLength, const char16_t* name,
                   std::uint32_t nameLength);
// Literal stem without case: true for exactly "stem" and "stem.<anything>".
bool StemMatch(const char16_t* stem, std::uint32_t stemLength, const char16_t* name,
               std::uint32_t nameLength);

}  // namespace oq::platform
