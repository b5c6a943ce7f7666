// Helpers of the XML tests: Xerces texts as std::u16string, and the message of a parse error.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <xercesc/sax/SAXParseException.hpp>

namespace oq::xml::testing {

inline std::u16string Text(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Runs `action`, expects a SAXParseException and returns its message.
template <class F>
std::u16string ParseErrorOf(F action) {
    try {
        action();
    } catch (const xercesc::SAXParseException& error) {
        return Text(error.getMessage());
    }
    ADD_FAILURE() << "no SAXParseException";
    return {};
}

}  // namespace oq::xml::testing
