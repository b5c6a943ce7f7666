// A test-host host object stored in the library's holder for the life of a fixture, and taken
// out again before it dies.
#pragma once

#include "host/host_object.h"
#include "testhost/host.h"

namespace testhost::testing {

class StoredHost {
public:
    StoredHost() {
        DataCache::testing::HostInterfaceReset();
        DataCache::HostInterfaceStore(&host);
    }
    StoredHost(const StoredHost&) = delete;
    StoredHost& operator=(const StoredHost&) = delete;
    ~StoredHost() { DataCache::testing::HostInterfaceReset(); }

    Host host;
};

}  // namespace testhost::testing
