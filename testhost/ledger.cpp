/*
 * Holds the recorded problems, the registered leak sources and the serial counter in one static
 * object that the functions here share. LeakCheck only reads this state; LeakCheckReset clears the
 * problems and moves the baseline, while the sources stay registered.
 */
#include "testhost/ledger.h"

#include <vector>

#include <algorithm>

namespace testhost {

namespace {

struct Ledger {
    std::vector<std::string> problems;
    std::vector<const detail::LeakSource*> sources;
    std::uint64_t serial = 0;
    std::uint64_t baseline = 0;
};

Ledger& LedgerGet() {
    static Ledger ledger;
    return ledger;
}

}  // namespace

void ProblemRecord(std::string text) { LedgerGet().problems.push_back(std::move(text)); }

std::string LeakCheck() {
    const Ledger& ledger = LedgerGet();
    std::string out;
    for (const std::string& problem : ledger.problems) out += problem + "\n";
    for (const detail::LeakSource* source : ledger.sources) source->LiveList(out);
    return out;
}

void LeakCheckReset() {
    Ledger& ledger = LedgerGet();
    ledger.problems.clear();
    // The counter runs on: after serial 5 the baseline is 5, and the next item, 6, is listed
    // again.
    ledger.baseline = ledger.serial;
}

namespace detail {

// The first serial is 1, which lies above the initial baseline of 0.
std::uint64_t SerialNext() { return ++LedgerGet().serial; }
std::uint64_t SerialBaseline() { return LedgerGet().baseline; }

LeakSource::LeakSource() { LedgerGet().sources.push_back(this); }

LeakSource::~LeakSource() {
    auto& sources = LedgerGet().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
}

}  // namespace detail

}  // namespace testhost
