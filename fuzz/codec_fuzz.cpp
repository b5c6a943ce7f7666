// The inline value text forms as the codec reads them from a header: the first byte picks the
// host type tag, the second the window and the shape; the rest is the text (UTF-8). The text is
// read whole, by a window from an element and counted; numbers, times and their lists are then
// written back and read again, and the second writing must give the first one's text (a time
// the same instant, to the precision of the double its fraction of a second travels in). A failure
// must be a bare host code or a host error value (an index that fails otherwise than with "not
// found"); anything else, a crash, a leak, a hang or a text that changes on
// the way round is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "codec/inst_cache.h"
#include "codec/xml_attribute.h"
#include "foundation/host_error_code.h"
#include "foundation/timestamp.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/host_check.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/instance_adaptor.h"
#include "host/log.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"

namespace {

constexpr std::uint32_t kTags[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14};
constexpr std::size_t kTagCount = sizeof kTags / sizeof kTags[0];

// Ids 0 to 15 are instances of the one entity; others throw bare 34, id 13 throws bare 16.
class Index final : public QRV::IInstCache {
  public:
    explicit Index(DataCache::IEntityVq* entity) : entity(entity) {}
    DataCache::IPluginInstanceVq* InstanceGet(std::int32_t id) override {
        if (id == 13) DataCache::ErrorCodeThrow(DataCache::cErrInvalidKey);
        if (id < 0 || id > 15) DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
        return DataCache::ToIPluginInstanceImp1::Create(id, entity);
    }
    DataCache::IEntityVq* entity;
};

struct World {
    World() {
        xercesc::DOMImplementation* implementation =
            xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
        document = implementation->createDocument(nullptr, u"root", nullptr);
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
        for (std::size_t i = 0; i < kTagCount; ++i) {
            const std::u16string name = u"a" + std::u16string(1, char16_t(u'A' + i));
            const std::u16string single = u"s" + std::u16string(1, char16_t(u'A' + i));
            sequences[i] = entity->AttributeCreate(name.c_str(), kTags[i], 0, -1);
            singles[i] = entity->AttributeCreate(single.c_str(), kTags[i], 0, 1);
        }
    }
    xercesc::DOMElement* Element(const std::u16string& text) {
        xercesc::DOMElement* element = document->createElement(u"v");
        if (!text.empty()) element->appendChild(document->createTextNode(text.c_str()));
        document->getDocumentElement()->appendChild(element);
        return element;
    }
    void Drop(xercesc::DOMElement* element) {
        document->getDocumentElement()->removeChild(element);
        element->release();
    }
    // A document keeps the memory of released nodes: a fresh one now and then.
    void Renew() {
        if (++inputs % 4096 != 0) return;
        document->release();
        xercesc::DOMImplementation* implementation =
            xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
        document = implementation->createDocument(nullptr, u"root", nullptr);
    }
    std::uint64_t inputs = 0;

    testhost::testing::StoredHost stored;
    testhost::RootModel root;
    testhost::Entity* entity = root->EntityCreate(u"Thing", nullptr, 0);
    DataCache::IAttributeVq* sequences[kTagCount] = {};
    DataCache::IAttributeVq* singles[kTagCount] = {};
    xercesc::DOMDocument* document = nullptr;
    DataCache::Logging::ILogImp log{oq::rgo::String(), 0};
    QRV::XmlAttribute codec{&log};
    Index index{entity};
};

std::u16string ElementText(const xercesc::DOMElement* element) {
    const XMLCh* text = domHelper::TextValueGet(element);
    return text != nullptr ? text : u"";
}

// Writes the array as a sequence into a new element and gives back its text.
std::u16string Written(World& world, std::uint32_t tag, const DataCache::ValueArrayVq& array) {
    xercesc::DOMElement* element = world.Element(u"");
    const std::uint32_t start = 0;
    const std::uint8_t single = 0;
    world.codec.ValuesWriteTyped(element, tag, single, start, array);
    std::u16string text = ElementText(element);
    world.Drop(element);
    return text;
}

// Shows both texts and stops the run.
[[noreturn]] void TextChanged(const std::u16string& first, const std::u16string& second) {
    std::string a(first.begin(), first.end()), b(second.begin(), second.end());
    std::fprintf(stderr, "written text changed on the way round:\n  first:  %s\n  second: %s\n",
                 a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    oq::fuzz::ProcessStart();
    static World world;
    world.Renew();
    const std::size_t which = data[0] % kTagCount;
    const std::uint32_t tag = kTags[which];
    const std::uint32_t start = data[1] & 7u;
    const std::int32_t count = (data[1] & 0x38u) == 0x38u
                                   ? QRV::XmlAttribute::kAllValues
                                   : static_cast<std::int32_t>((data[1] >> 3) & 7u);
    const bool single = (data[1] & 0x40u) != 0;
    const std::u16string text = oq::fuzz::Utf16(data + 2, size - 2);

    // The whole text, as the instance attributes and the defaults of a model read it.
    DataCache::ValueArrayVq all;
    bool readWhole = false;
    try {
        world.codec.ValuesReadAll(text.c_str(), &world.index, tag, all);
        readWhole = true;
    } catch (DataCache::cErrCodeVq) {
    } catch (const DataCache::ToIntMsgVq&) {
    }

    // A window of the element's values, and their count, as a value request reads them.
    xercesc::DOMElement* element = world.Element(text);
    DataCache::IAttributeVq* attribute = single ? world.singles[which] : world.sequences[which];
    try {
        DataCache::ValueBufferVq buffer;
        world.codec.ValuesRead(element, &world.index, attribute, start, count, buffer);
        buffer.ReferencesRelease();
    } catch (DataCache::cErrCodeVq) {
    } catch (const DataCache::ToIntMsgVq&) {
    }
    try {
        (void)world.codec.ValueCountGet(element, attribute);
    } catch (DataCache::cErrCodeVq) {
    } catch (const DataCache::ToIntMsgVq&) {
    }
    world.Drop(element);

    // Numbers and times: the text written from what was read reads back to the same text.
    if (readWhole && tag != 8 && tag != 9 && all.CountGet() > 0) {
        try {
            const std::u16string first = Written(world, tag, all);
            DataCache::ValueArrayVq again;
            world.codec.ValuesReadAll(first.c_str(), nullptr, tag, again);
            if (again.CountGet() != all.CountGet()) std::abort();
            if (tag == 7) {
                // A time's year is clamped to four digits on the way out and its fraction of a
                // second travels as a double: once written, a time reads back as the same
                // instant to a few units of 2^-64 s.
                const std::u16string second = Written(world, tag, again);
                DataCache::ValueArrayVq third;
                world.codec.ValuesReadAll(second.c_str(), nullptr, tag, third);
                if (third.CountGet() != again.CountGet()) TextChanged(first, second);
                for (std::int32_t i = 0; i < again.CountGet(); ++i) {
                    const auto a = again.ElementGet<oq::rgo::Timestamp>(i);
                    const auto b = third.ElementGet<oq::rgo::Timestamp>(i);
                    const long double moved =
                        static_cast<long double>(b.RawSecondsGet() - a.RawSecondsGet()) +
                        (static_cast<long double>(b.RawFractionGet()) -
                         static_cast<long double>(a.RawFractionGet())) /
                            18446744073709551616.0L;
                    if (moved > 1e-15L || moved < -1e-15L) TextChanged(first, second);
                }
            } else {
                const std::u16string second = Written(world, tag, again);
                if (second != first) TextChanged(first, second);
            }
        } catch (DataCache::cErrCodeVq) {
        } catch (const DataCache::ToIntMsgVq&) {
        }
    }
    // The references read belong to the caller.
    all.ReferencesRelease();
    all.Clear();
    oq::fuzz::HostCheck();
    return 0;
}
