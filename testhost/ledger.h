// The test host's accounting across all its objects: problems recorded as they happen (tag
// mismatches, double and foreign frees, references left at a model's end, leaks of a destroyed
// host object) and the registries of live host objects and instances. LeakCheck lists them all;
// the suites run it at the end of every test (see testhost/testing/leak_listener.h).
#pragma once

#include <cstdint>
#include <string>

namespace testhost {

// Records one problem for the next check.
void ProblemRecord(std::string text);

// Every problem since the last reset, then every block and instance made since then and still
// alive; one line each. Empty when clean.
std::string LeakCheck();

// Forgets the recorded problems; blocks and instances alive now are no longer listed.
void LeakCheckReset();

namespace detail {
// A serial number for every block and instance; those up to the baseline are not listed.
std::uint64_t SerialNext();
std::uint64_t SerialBaseline();

// Host objects and instances add their live items to the check.
class LeakSource {
public:
    LeakSource();
    LeakSource(const LeakSource&) = delete;
    LeakSource& operator=(const LeakSource&) = delete;
    // Appends one line per live item with a serial above the baseline.
    virtual void LiveList(std::string& out) const = 0;

protected:
    ~LeakSource();
};
}  // namespace detail

}  // namespace testhost
