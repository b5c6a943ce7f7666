// The test host's accounting check for GoogleTest suites: forgets earlier findings when a test
// starts and fails the test when LeakCheck finds anything at its end (after the fixture is gone).
// Register it once per suite from a static initialiser:
//   const bool kLeakCheck = testhost::testing::LeakCheckRegister();
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testhost/ledger.h"

namespace testhost::testing {

class LeakListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { LeakCheckReset(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::string report = LeakCheck();
        if (!report.empty()) ADD_FAILURE() << "test host accounting:\n" << report;
        LeakCheckReset();
    }
};

inline bool LeakCheckRegister() {
    static const bool registered = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new LeakListener);
        return true;
    }();
    return registered;
}

}  // namespace testhost::testing
