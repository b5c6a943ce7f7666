// Helpers of the string tests.
#pragma once

#include <string>

namespace oq::rgo::testing {

// The text of a string, for comparing in expectations.
template <class S>
std::basic_string<typename S::UnitType> Text(const S& s) {
    return std::basic_string<typename S::UnitType>(s.Begin(), s.End());
}

}  // namespace oq::rgo::testing
