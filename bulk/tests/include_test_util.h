// Fixture of the include tests: a header text parsed into a DOM, its "kor:include" element, real
// bulk files in a temporary folder and a test host whose leak accounting is on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "bulk/to_include.h"
#include "host/dom_helper.h"
#include "host/error_value.h"
#include "host/tests/xerces_fixture.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/xml_parse.h"
#include "platform/testing/temp_dir.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"

namespace QRV::testing {

inline const bool kIncludeLeakCheck = testhost::testing::LeakCheckRegister();

using Parser = XercesDOMStringParser<std::u16string, char16_t>;

inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}
inline std::string Narrow(const oq::rgo::String& text) {
    return Narrow(std::u16string(text.Begin(), text.End()));
}

// Big-endian 32-bit values as bytes.
inline std::string BigEndian32(const std::vector<std::uint32_t>& values) {
    std::string bytes;
    for (const std::uint32_t v : values) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(v >> shift);
    }
    return bytes;
}
inline std::string LittleEndian(const void* data, std::size_t bytes) {
    return std::string(static_cast<const char*>(data), bytes);
}

class IncludeTest : public ::testing::Test {
  protected:
    ~IncludeTest() override {
        include.reset();
        parser.reset();
    }

    oq::rgo::String P(const std::string& relative) const {
        const std::u16string wide = dir.Wide(relative);
        return oq::rgo::String(wide.c_str(), static_cast<std::uint32_t>(wide.size()));
    }
    void Write(const std::string& relative, const std::string& bytes) const {
        dir.Write(relative, bytes);
    }
    std::string Read(const std::string& relative) const { return dir.Read(relative); }

    // Parses a header whose root holds `inner` (the "kor:include" element among it).
    void Parse(const std::string& inner) {
        include.reset();
        parser.reset();
        parser = std::make_unique<Parser>(
            Wide("<kor:qrv xmlns:kor=\"urn:example:qrv\">" + inner + "</kor:qrv>"));
        includeElement = domHelper::ChildElementGet(
            domHelper::DocumentFirstChildElementGet(parser->DocumentGet()), u"kor:include");
    }
    // The header again from its DOM as written out, as a later open sees it.
    void Reparse() {
        const std::u16string text = oq::xml::testing::Serialise(parser->DocumentGet());
        include.reset();
        auto next = std::make_unique<Parser>(text);
        parser = std::move(next);
        includeElement = domHelper::ChildElementGet(
            domHelper::DocumentFirstChildElementGet(parser->DocumentGet()), u"kor:include");
    }
    // Opens the include of "h.qrv" in single-file mode with `extension`; the in/out flag.
    std::uint8_t Open(std::uint8_t readOnly = 0, const char16_t* extension = u".qrx") {
        include.reset();
        const std::uint8_t single = 1;
        const double growth = 1.0;
        const std::uint8_t dynamic = 0;
        include.reset(ToInclude::Create(P("h.qrv"), includeElement, &single,
                                        oq::rgo::String(extension), true, &growth, &dynamic,
                                        &readOnly));
        return readOnly;
    }
    // The error of `action`, a host error value.
    template <class F>
    DataCache::ToIntMsgVq ErrorOf(F action) {
        try {
            action();
        } catch (const DataCache::ToIntMsgVq& error) {
            return error;
        }
        ADD_FAILURE() << "no host error";
        return DataCache::ToIntMsgVq();
    }
    template <class F>
    std::uint32_t BareOf(F action) {
        try {
            action();
        } catch (DataCache::cErrCodeVq code) {
            return code;
        }
        return 0;
    }
    std::vector<std::int64_t> Values(const char16_t* id, std::int32_t count = 1000,
                                     std::uint64_t start = 0) {
        DataCache::ValueBufferVq buffer;
        include->ValuesRead(oq::rgo::String(id), 0, &start, &count, &buffer);
        std::vector<std::int64_t> values;
        for (std::int32_t i = 0; i < buffer.CountGet(); ++i) {
            values.push_back(buffer.ConvertedGet<std::int64_t>(i));
        }
        return values;
    }
    xercesc::DOMElement* Block(const char16_t* id) const {
        for (xercesc::DOMElement* file = domHelper::FirstChildElementGet(includeElement);
             file != nullptr; file = domHelper::NextSiblingElement(file)) {
            for (xercesc::DOMElement* block = domHelper::FirstChildElementGet(file);
                 block != nullptr; block = domHelper::NextSiblingElement(block)) {
                const char16_t* value = domHelper::AttributeValueGet(block, u"id");
                if (value != nullptr && std::u16string(value) == id) return block;
            }
        }
        return nullptr;
    }
    std::string Attribute(const xercesc::DOMElement* element, const char16_t* name) const {
        const char16_t* value = domHelper::AttributeValueGet(element, name);
        return value == nullptr ? "(none)" : Narrow(std::u16string(value));
    }

    oq::testing::TempDir dir;
    testhost::testing::StoredHost stored;
    std::unique_ptr<Parser> parser;
    xercesc::DOMElement* includeElement = nullptr;
    std::unique_ptr<IInclude> include;
};

}  // namespace QRV::testing
