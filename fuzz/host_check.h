// The test host's accounting after each input: a problem it recorded (a double or foreign free, a
// tag mismatch, references left at a model's end) or a block or instance still alive is a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testhost/ledger.h"

namespace oq::fuzz {

inline void HostCheck() {
    const std::string problems = testhost::LeakCheck();
    if (problems.empty()) return;
    std::fprintf(stderr, "the test host's accounting after this input:\n%s\n", problems.c_str());
    std::abort();
}

}  // namespace oq::fuzz
