// Helpers of the model suite: texts, host values caught from an action, the model directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/string_base.h"
#include "host/error_value.h"
#include "host/interfaces/namespace_base.h"
#include "testhost/testing/leak_listener.h"

namespace model_test {

inline const bool kLeakCheck = testhost::testing::LeakCheckRegister();

inline std::u16string Std(const oq::rgo::String& text) {
    return std::u16string(text.Begin(), text.End());
}

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// The namespace base followed by `rest`.
inline std::u16string Based(const char16_t* rest) {
    return std::u16string(DataCache::kNamespaceBase) + rest;
}

struct Caught {
    bool thrown = false;
    std::uint32_t code = 0;
    std::u16string text;
};

// The host value an action throws.
template <class Action>
Caught HostValueOf(Action action) {
    Caught caught;
    try {
        action();
    } catch (const DataCache::ToIntMsgVq& value) {
        caught.thrown = true;
        caught.code = value.CodeGet();
        caught.text = Std(value.TextGet());
    }
    return caught;
}

}  // namespace model_test
