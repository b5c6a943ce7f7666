// Helpers of the host tests for thrown host error values.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/error_value.h"

namespace oq::host::testing {

inline std::u16string Text(const DataCache::ToIntMsgVq& value) {
    const oq::rgo::String text = value.TextGet();
    return std::u16string(text.Begin(), text.End());
}

// Runs `action`, expects a DataCache::ToIntMsgVq and returns it.
template <class F>
DataCache::ToIntMsgVq HostValueOf(F action) {
    try {
        action();
    } catch (const DataCache::ToIntMsgVq& value) {
        return value;
    }
    ADD_FAILURE() << "no DataCache::ToIntMsgVq";
    return DataCache::ToIntMsgVq();
}

}  // namespace oq::host::testing
