// The inline value codec: writes the host's typed value arrays into the value texts of header
// elements (numbers, times, references as "#xpointer(...)" lists, strings as "s" children) and
// reads them back into host buffers, in whole or by windows of a 0-based start and a count.
// It keeps no state between calls apart from its log and its optional time pattern.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>

#include "codec/inst_cache.h"
#include "codec/value_descriptor.h"
#include "foundation/string_base.h"
#include "host/interfaces/attribute.h"
#include "host/log.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/value_record.h"

namespace QRV {

class ValueListReader;

class XmlAttribute {
  public:
    // The count that asks for all remaining values.
    static constexpr std::int32_t kAllValues = 0x7FFFFFFF;
    // Lists of more values than this are formatted through a temporary file.
    static constexpr std::uint32_t kMemoryListMax = 1000;

    // The log is not owned; a null log drops the warnings.
    explicit XmlAttribute(DataCache::Logging::ILog* log) noexcept;
    // Keeps its own copy of a pattern for time values; when the copy cannot be made the
    // pattern stays null.
    XmlAttribute(DataCache::Logging::ILog* log, const char16_t* pattern);
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;
    ~XmlAttribute();

    // Writes the array's values into the element as the values start, start + 1, ...; the
    // stored values after the window stay. Nothing for an empty array; bare 26 for values
    // without storage, 23 for a tag outside 1..14 or 10 and for a mix of array and descriptor
    // that the descriptor's reader would not read back, 14 for a start past the stored values,
    // 22 for a null reference, 28 for an instance id outside 32 bits, 68 when a long list's
    // temporary file cannot be read back. Every failure leaves the element as it was.
    void ValuesWrite(xercesc::DOMElement* element, const ValueDescriptor& descriptor,
                     const std::uint32_t& start, const DataCache::ValueArrayVq& values);
    // ValuesWrite with {type, 0, 1} for a single value, {type, 0, -1} otherwise.
    void ValuesWriteTyped(xercesc::DOMElement* element, const std::uint32_t& type,
                          const std::uint8_t& single, const std::uint32_t& start,
                          const DataCache::ValueArrayVq& values);
    // ValuesWrite with the record's attribute (bare 21 without one), 0-based start and values.
    void ValuesWriteFromAttr(xercesc::DOMElement* element, DataCache::ValueRecordVq& record);
    // Cuts the stored values to `count`: bare 14 for 0 and for a single string cut to another
    // count; nothing when fewer are stored.
    void ValueCountSet(xercesc::DOMElement* element, DataCache::IAttributeVq* attribute,
                       std::uint32_t count);

    // Reads the values start .. start + count - 1 (fewer when fewer are stored; kAllValues for
    // all remaining) into the buffer. References are resolved through the index (none without
    // one); a reference the index does not know is logged and skipped. Count 0 (or below)
    // leaves the buffer as it was.
    void ValuesRead(xercesc::DOMElement* element, IInstCache* index,
                    DataCache::IAttributeVq* attribute, const std::uint32_t& start,
                    const std::int32_t& count, DataCache::ValueBufferVq& buffer);
    // Every value of the text into the array (its earlier values freed); type 8 reads the
    // whole text as one string; a null text leaves the array empty without a type.
    void ValuesReadAll(const char16_t* text, IInstCache* index, const std::uint32_t& type,
                       DataCache::ValueArrayVq& array);
    // Every value of the element into the buffer; none cuts the buffer to 0 values.
    void InstanceAttrValuesRead(xercesc::DOMElement* element, IInstCache* index,
                                const std::uint32_t& type, const std::uint8_t& single,
                                DataCache::ValueBufferVq& buffer);
    // The number of stored values.
    std::int32_t ValueCountGet(xercesc::DOMElement* element, DataCache::IAttributeVq* attribute);

    // Reads of strings, counts and windows that the system itself does not use.
    void StringsRead(xercesc::DOMElement* element, DataCache::IAttributeVq* attribute,
                     const std::uint32_t& start, const std::int32_t& count,
                     DataCache::ValueBufferVq& buffer);
    void StringsRead(xercesc::DOMElement* element, const std::uint8_t& single,
                     const std::uint32_t& start, const std::int32_t& count,
                     DataCache::ValueBufferVq& buffer);
    std::int32_t ValueCountGet(const char16_t* text, const ValueDescriptor& descriptor);
    std::int32_t ValueCountGet(xercesc::DOMElement* element, const ValueDescriptor& descriptor);
    // Type 8 reads the whole text as one string (bare 14 for no text with a start above 0).
    void TextValuesParse(const std::uint32_t& type, const std::uint32_t& start,
                         const std::int32_t& count, const char16_t* text, IInstCache* index,
                         DataCache::ValueBufferVq& buffer);
    // A window of an explicit count (kAllValues is taken as a count).
    void ValuesReadWindow(xercesc::DOMElement* element, IInstCache* index,
                          DataCache::IAttributeVq* attribute, const std::uint32_t& start,
                          const std::int32_t& count, DataCache::ValueBufferVq& buffer);

  private:
    // Reads count values of one type from a text of `length` units after passing start values.
    void ValuesParse(std::uint32_t type, std::uint32_t start, std::int32_t count,
                     const char16_t* text, std::uint32_t length, IInstCache* index,
                     DataCache::ValueBufferVq& buffer);
    template <class T>
    std::int32_t ValuesConvert(ValueListReader& reader, T* data, std::int32_t count);
    std::int32_t ReferencesResolve(ValueListReader& reader, IInstCache* index,
                                   DataCache::IPluginInstanceVq** data, std::int32_t count);

    template <class T>
    void ValuesFormat(const ValueDescriptor& descriptor, std::uint32_t start, std::uint32_t count,
                      const T* data, xercesc::DOMElement* element);
    template <class T>
    bool TempFileFormat(const ValueDescriptor& descriptor, std::uint32_t start, std::uint32_t count,
                        const T* data, xercesc::DOMElement* element);
    void StringsStore(const ValueDescriptor& descriptor, std::uint32_t start, std::uint32_t count,
                      const oq::rgo::String* strings, xercesc::DOMElement* element);
    void ValueTextStore(const ValueDescriptor& descriptor, std::uint32_t start, std::uint32_t count,
                        xercesc::DOMElement* element, const oq::rgo::String& text);
    void ReferencesStore(const ValueDescriptor& descriptor, std::uint32_t start,
                         std::uint32_t count, xercesc::DOMElement* element,
                         const oq::rgo::String& text);
    const char16_t* PatternGet() const noexcept {
        return pattern != nullptr ? pattern->CStr() : nullptr;
    }

    DataCache::Logging::ILog* log;
    oq::rgo::String* pattern = nullptr;
};

}  // namespace QRV
