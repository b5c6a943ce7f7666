// The open listing of a directory, the same on every backend; only DirOpen reads the system.
#include "platform/dir_listing.h"

#include <algorithm>
#include <utility>

namespace oq::platform {

DirListing* DirListingMake(std::vector<DirEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    auto* listing = new DirListing;
    listing->entries = std::move(entries);
    return listing;
}

bool DirNext(DirListing* listing, DirEntry& entry) {
    if (listing->next == listing->entries.size()) return false;
    entry = listing->entries[listing->next++];
    return true;
}

void DirClose(DirListing* listing) { delete listing; }

}  // namespace oq::platform
