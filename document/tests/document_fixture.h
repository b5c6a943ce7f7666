// Fixtures of the document tests: a test-host model with the entities Meas and Channel, the
// host stored, headers parsed from short texts, value arrays and a captured log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "foundation/string_base.h"
#include "host/dom_helper.h"
#include "host/log.h"
#include "host/tests/host_value_util.h"
#include "host/tests/xerces_fixture.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/xml_parse.h"
#include "platform/alloc.h"
#include "platform/debug_output.h"
#include "testhost/root_model.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"

namespace document_testing {

using testhost::testing::BareCode;
using Parser = XercesDOMStringParser<std::u16string, char16_t>;

// The length comes from the Begin and End range, not from a terminator.
inline std::u16string Str(const oq::rgo::String& text) {
    return std::u16string(text.Begin(), text.End());
}

// Nothing here checks the tag against T, so the caller must pair them: 3 with int32, 6 with
// double, 12 with uint32 and 9 with instance pointers in these tests.
template <class T>
DataCache::ValueArrayVq Array(std::uint32_t tag, std::initializer_list<T> values) {
    DataCache::ValueArrayVq array;
    std::vector<T> copy(values);
    array.Set(tag, copy.data(), static_cast<std::int32_t>(copy.size()));
    return array;
}

// The literals become host strings first, since tag 8 stands for an array of those. An empty list
// gives an array of count 0.
inline DataCache::ValueArrayVq Strings(std::initializer_list<const char16_t*> values) {
    std::vector<oq::rgo::String> strings;
    for (const char16_t* value : values) strings.emplace_back(value);
    DataCache::ValueArrayVq array;
    array.Set(8, strings.data(), static_cast<std::int32_t>(strings.size()));
    return array;
}

// The values of a container as i32, f64 or strings.
template <class Container>
std::vector<std::int32_t> Ints(const Container& values) {
    // Values are converted one by one, so a container of doubles can compare equal to integers. A
    // test that cares about the stored type must check TypeGet as well.
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < values.CountGet(); ++i) {
        out.push_back(values.template ConvertedGet<std::int32_t>(i));
    }
    return out;
}
template <class Container>
std::vector<double> Doubles(const Container& values) {
    std::vector<double> out;
    for (std::int32_t i = 0; i < values.CountGet(); ++i) {
        out.push_back(values.template ConvertedGet<double>(i));
    }
    return out;
}
// Reads each value by StringGet, with no conversion requested, unlike the two numeric helpers.
template <class Container>
std::vector<std::u16string> Texts(const Container& values) {
    std::vector<std::u16string> out;
    for (std::int32_t i = 0; i < values.CountGet(); ++i) out.push_back(Str(values.StringGet(i)));
    return out;
}

// The element's serialised children (its content), without the element itself.
inline std::u16string Content(const xercesc::DOMElement* element) {
    std::u16string out;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        out += oq::xml::testing::Serialise(child);
    }
    return out;
}

// Meas: samples (i32, external), level (f64, external), label (string, external), gain (f64,
// required, no default), unit (string, with a default), name (string), mode (enumeration),
// count (i32), channel (relation to Channel). Channel: samples (i32), name (string).
class DocumentTest : public ::testing::Test {
  protected:
    // Channel is created before Meas because the relation at the end needs its target.
    DocumentTest() {
        channel = root->EntityCreate(u"Channel", nullptr, 0);
        channelSamples = channel->AttributeCreate(u"samples", 3, 0, -1);
        channelName = channel->AttributeCreate(u"name", 8, 0, 1);
        meas = root->EntityCreate(u"Meas", nullptr, 0);
        samples = meas->AttributeCreate(u"samples", 3, 0, -1);
        // Samples and count are both int32 attributes, and only samples is marked external. Tests
        // use the pair to compare bulk and inline storage of the same type.
        samples->ExternalSet();
        level = meas->AttributeCreate(u"level", 6, 0, -1);
        level->ExternalSet();
        label = meas->AttributeCreate(u"label", 8, 0, -1);
        label->ExternalSet();
        gain = meas->AttributeCreate(u"gain", 6, 1, 1);
        // Gain and unit share the same flags and differ in this default, which decides whether a
        // missing element is an error.
        DataCache::ValueArrayVq unitDefault;
        unitDefault = u"V";
        unit = meas->AttributeCreateWithDefault(u"unit", 8, 1, 1, unitDefault);
        name = meas->AttributeCreate(u"name", 8, 0, 1);
        modes = root->EnumerationCreate(u"modes");
        // The order matters: off is the first item, and that is what an unknown item reads as when
        // the read-only flag is forced.
        modes->Item(u"off").Item(u"on");
        mode = meas->EnumAttributeCreate(u"mode", modes, 0, 1);
        count = meas->AttributeCreate(u"count", 3, 0, -1);
        // The member is called relation, but its elements are named channel, like the entity it
        // points to.
        relation =
            meas->RelationCreate(u"channel", channel, 0, -1, DataCache::kRelationAggregation);
    }

    void SetUp() override {
        // From here on debugger output is collected in logLines, and the mask sends the log there,
        // so tests can search for warnings.
        oq::platform::DebugOutputCaptureSet(&logLines);
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
    }
    // The capture points into this object and must be cleared before it is destroyed. Resetting
    // the allocation faults here keeps a test that stopped early from affecting the next one.
    void TearDown() override {
        oq::platform::DebugOutputCaptureSet(nullptr);
        oq::platform::fault::AllocReset();
    }

    // Parses `<kor:qrv><kor:data>` + data + `</kor:data></kor:qrv>` and returns the data element.
    xercesc::DOMElement* Header(const std::u16string& data) {
        // The text is pasted in as markup, so it must be well formed. The new parser replaces the
        // previous one, and the returned element belongs to the new parser's document.
        parser = std::make_unique<Parser>(u"<kor:qrv xmlns:kor=\"urn:test\"><kor:data>" + data +
                                          u"</kor:data></kor:qrv>");
        return domHelper::ChildElementGet(parser->DocumentGet()->getDocumentElement(), u"kor:data");
    }

    // Declared first, so the host is stored before the model is built and is destroyed after it.
    testhost::testing::StoredHost stored;
    testhost::RootModel root;
    // The entity and attribute pointers come from the model root and are not released by the
    // fixture.
    testhost::Entity* channel;
    testhost::Attribute* channelSamples;
    testhost::Attribute* channelName;
    testhost::Entity* meas;
    testhost::Attribute* samples;
    testhost::Attribute* level;
    testhost::Attribute* label;
    testhost::Attribute* gain;
    testhost::Attribute* unit;
    testhost::Attribute* name;
    testhost::Enumeration* modes;
    testhost::Attribute* mode;
    testhost::Attribute* count;
    testhost::Attribute* relation;
    // Must stay in place as long as a test uses elements of the parsed header.
    std::unique_ptr<Parser> parser;
    std::u16string logLines;
    DataCache::Logging::ILogImp log{oq::rgo::String(), 0};
};

}  // namespace document_testing
