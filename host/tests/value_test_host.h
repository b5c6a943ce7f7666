// Fixture of the value-container tests: a test host stored as the host object, with the test
// host's leak and tag accounting checked at the end of every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "testhost/host.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"

namespace DataCache::testing {

using testhost::testing::BareCode;

inline const bool kValueLeakCheck = testhost::testing::LeakCheckRegister();

class ValueTest : public ::testing::Test {
  protected:
    // Blocks handed out and freed since the test began.
    std::uint64_t Allocations() const { return host.StatsGet().allocations; }
    std::uint64_t Frees() const { return host.StatsGet().frees; }

    testhost::testing::StoredHost stored;
    testhost::Host& host = stored.host;
};

}  // namespace DataCache::testing
