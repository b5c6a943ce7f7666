// The open listing behind DirOpen, DirNext and DirClose, shared by every backend: a backend
// reads all names of the directory at open and hands them over here.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/dir_list.h"

namespace oq::platform {

class DirListing {
public:
    std::vector<DirEntry> entries;
    std::size_t next = 0;
};

// A new listing of `entries`, sorted ordinally so that every backend delivers the same order.
DirListing* DirListingMake(std::vector<DirEntry> entries);

}  // namespace oq::platform
