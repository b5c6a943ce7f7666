// Fixtures of the codec tests: a document per test with the test host stored, elements with
// texts, value arrays, a test double of the instance index and a captured log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/inst_cache.h"
#include "codec/xml_attribute.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/instance_adaptor.h"
#include "host/log.h"
#include "host/tests/dom_document_util.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "platform/debug_output.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"

namespace codec_testing {

// Maps ids to instances of one test-host entity: unknown ids throw bare 34, the ids in `fail`
// throw their code; every call is counted.
class InstCacheDouble final : public QRV::IInstCache {
  public:
    explicit InstCacheDouble(DataCache::IEntityVq* entity) : entity(entity) {}
    DataCache::IPluginInstanceVq* InstanceGet(std::int32_t id) override {
        ++calls;
        if (const auto it = fail.find(id); it != fail.end()) DataCache::ErrorCodeThrow(it->second);
        if (known.count(id) == 0) DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
        return DataCache::ToIPluginInstanceImp1::Create(id, entity);
    }

    DataCache::IEntityVq* entity;
    std::set<std::int32_t> known;
    std::map<std::int32_t, std::uint32_t> fail;
    std::uint32_t calls = 0;
};

inline std::u16string Text(const xercesc::DOMElement* element) {
    const XMLCh* text = domHelper::TextValueGet(element);
    return text != nullptr ? text : u"";
}

inline std::u16string Str(const oq::rgo::String& text) {
    return std::u16string(text.Begin(), text.End());
}

// An array of `values` of the tag.
template <class T>
DataCache::ValueArrayVq Array(std::uint32_t tag, std::initializer_list<T> values) {
    DataCache::ValueArrayVq array;
    std::vector<T> copy(values);
    array.Set(tag, copy.data(), static_cast<std::int32_t>(copy.size()));
    return array;
}
template <class T>
DataCache::ValueArrayVq Array(std::uint32_t tag, const std::vector<T>& values) {
    DataCache::ValueArrayVq array;
    array.Set(tag, values.data(), static_cast<std::int32_t>(values.size()));
    return array;
}

inline DataCache::ValueArrayVq Strings(std::initializer_list<const char16_t*> values) {
    std::vector<oq::rgo::String> strings;
    for (const char16_t* value : values) strings.emplace_back(value);
    DataCache::ValueArrayVq array;
    array.Set(8, strings.data(), static_cast<std::int32_t>(strings.size()));
    return array;
}

// Integers 1..n blank-separated, as the codec writes them.
inline std::u16string Numbers(std::int32_t from, std::int32_t count) {
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i != 0) text += ' ';
        text += std::to_string(from + i);
    }
    return std::u16string(text.begin(), text.end());
}
inline std::vector<std::int32_t> Sequence(std::int32_t from, std::int32_t count) {
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < count; ++i) values.push_back(from + i);
    return values;
}

// A new document per test with the test host stored, an entity with attributes to read through,
// and the codec over a log whose debugger channel is captured.
class CodecTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oq::platform::DebugOutputCaptureSet(&logLines);
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
    }
    void TearDown() override { oq::platform::DebugOutputCaptureSet(nullptr); }

    xercesc::DOMElement* Element(const char16_t* text = nullptr) {
        return oq::xml::testing::Child(document.get(), u"value", text);
    }
    // A host attribute of the type and bounds.
    DataCache::IAttributeVq* Attribute(std::uint32_t type, std::int64_t min = 0,
                                       std::int64_t max = -1) {
        const std::u16string name = u"a" + std::u16string(1, char16_t(u'A' + attributes++));
        return entity->AttributeCreate(name.c_str(), type, min, max);
    }

    testhost::testing::StoredHost stored;
    testhost::RootModel root;
    testhost::Entity* entity = root->EntityCreate(u"Thing", nullptr, 0);
    oq::xml::testing::DocumentPtr document = oq::xml::testing::NewDocument();
    std::u16string logLines;
    DataCache::Logging::ILogImp log{oq::rgo::String(), 0};
    QRV::XmlAttribute codec{&log};
    int attributes = 0;
};

}  // namespace codec_testing
