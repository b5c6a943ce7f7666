/*
 * Turns typed host arrays into element content and merges the new values with those already
 * stored. ValuesWrite checks the array against the descriptor and dispatches on the array's type
 * tag: strings go to StringsStore, which works on child elements, while other types are formatted
 * into one list text, in memory or through a temporary file. ValueTextStore then sets that text as
 * a single value or rebuilds the list from old prefix, new values and old rest; references do the
 * same inside their "#xpointer(...)" wrapping. On this text route the element is changed last,
 * when the complete text exists. Formatting and reading back share the same time pattern.
 */
#include <new>
#include <string>

#include <xercesc/util/XMLString.hpp>

#include "codec/string_element_list.h"
#include "codec/temp_file.h"
#include "codec/value_list_reader.h"
#include "codec/value_text.h"
#include "codec/xml_attribute.h"
#include "foundation/mem_alloc.h"
#include "foundation/safe_integer.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"

namespace QRV {

namespace {

using DataCache::ErrorCodeThrow;

constexpr char16_t kListOpening[] = u"#xpointer(";
// Counts the units without the closing zero, so it has to change together with the text above; the
// room calculations and the appends both use it.
constexpr std::uint32_t kListOpeningLength = 10;

// An empty string with room for `units` units, so that appends up to that length keep the one
// buffer.
oq::rgo::String StringWithRoom(std::uint32_t units) {
    oq::rgo::String text(units, u'\0');
    text.EmptyKeepBuffer();
    return text;
}

// The text of a string as the sanitiser takes it: a C string, so a NUL inside the string becomes
// '_' (as every other control unit does there) instead of cutting the rest off.
const char16_t* StringText(const oq::rgo::String& string, oq::rgo::String& storage) {
    const char16_t* text = string.CStr();
    // The lengths differ only if a zero unit lies inside the string: "a", zero, "b" measures 1
    // against 3 and is copied as "a_b". Otherwise no copy is made. The result points into either
    // the string or the storage, so both must outlive its use.
    if (std::char_traits<char16_t>::length(text) == string.Length()) return text;
    storage = string;
    for (char16_t* unit = storage.Begin(); unit != storage.End(); ++unit) {
        if (*unit == 0) *unit = u'_';
    }
    return storage.CStr();
}

}  // namespace

XmlAttribute::XmlAttribute(DataCache::Logging::ILog* log) noexcept : log(log) {}

XmlAttribute::XmlAttribute(DataCache::Logging::ILog* log, const char16_t* pattern) : log(log) {
    if (pattern == nullptr) return;
    try {
        // The parameter hides the member of the same name, hence the explicit this. The destructor
        // frees this copy.
        this->pattern = new oq::rgo::String(pattern);
    } catch (const std::bad_alloc&) {
        this->pattern = nullptr;
    }
}

XmlAttribute::~XmlAttribute() {
    // The pattern is null after the constructor without one and after a failed copy, and deleting
    // null does nothing.
    delete pattern;
}

void XmlAttribute::ValuesWrite(xercesc::DOMElement* element, const ValueDescriptor& descriptor,
                               const std::uint32_t& start, const DataCache::ValueArrayVq& values) {
    const std::int32_t count = values.CountGet();
    // Comes before the storage check, so that an empty array without storage is no error.
    if (count <= 0) return;
    const void* data = values.DataGet();
    if (data == nullptr) ErrorCodeThrow(DataCache::cErrNoStorage);
    // The tag describes the array and picks the cast of its data; the type in the descriptor
    // decides how the element stores the values. The two may differ among the number types: tag 3
    // into type 4 passes.
    const std::uint32_t tag = values.TypeGet();
    if (tag < 1 || tag > 14 || tag == 10) ErrorCodeThrow(DataCache::cErrWrongType);
    // Mixes that the descriptor's reader would never read back.
    if ((tag == 9) != (descriptor.type == 9)) ErrorCodeThrow(DataCache::cErrWrongType);
    // A single attribute may mix strings with another type, because either route then just sets
    // the element's text. In a list strings are "s" children and other values share one text, so a
    // mix would land where the reader does not look.
    if ((tag == 8) != (descriptor.type == 8) && !descriptor.IsSingle()) {
        ErrorCodeThrow(DataCache::cErrWrongType);
    }
    const auto n = static_cast<std::uint32_t>(count);
    switch (tag) {
        case 1:
            return ValuesFormat(descriptor, start, n, static_cast<const std::uint8_t*>(data),
                                element);
        case 2:
            return ValuesFormat(descriptor, start, n, static_cast<const std::int16_t*>(data),
                                element);
        case 3:
            return ValuesFormat(descriptor, start, n, static_cast<const std::int32_t*>(data),
                                element);
        case 4:
            return ValuesFormat(descriptor, start, n, static_cast<const std::int64_t*>(data),
                                element);
        case 5:
            return ValuesFormat(descriptor, start, n, static_cast<const float*>(data), element);
        case 6:
            return ValuesFormat(descriptor, start, n, static_cast<const double*>(data), element);
        case 7:
            return ValuesFormat(descriptor, start, n, static_cast<const oq::rgo::Timestamp*>(data),
                                element);
        case 8:
            return StringsStore(descriptor, start, n, static_cast<const oq::rgo::String*>(data),
                                element);
        case 9:
            return ValuesFormat(descriptor, start, n,
                                static_cast<DataCache::IPluginInstanceVq* const*>(data), element);
        case 11:
            return ValuesFormat(descriptor, start, n, static_cast<const std::uint64_t*>(data),
                                element);
        case 12:
            return ValuesFormat(descriptor, start, n, static_cast<const std::uint32_t*>(data),
                                element);
        case 13:
            return ValuesFormat(descriptor, start, n, static_cast<const std::uint16_t*>(data),
                                element);
        // Tag 14 is the only one left, as the check above refused the others without a case.
        default:
            return ValuesFormat(descriptor, start, n, static_cast<const std::int8_t*>(data),
                                element);
    }
}

// Only whether the flag is zero matters, so any other value means single.
void XmlAttribute::ValuesWriteTyped(xercesc::DOMElement* element, const std::uint32_t& type,
                                    const std::uint8_t& single, const std::uint32_t& start,
                                    const DataCache::ValueArrayVq& values) {
    ValuesWrite(element, ValueDescriptor::Of(type, single != 0), start, values);
}

// The record supplies the start and the values; how many are written follows from the array
// itself.
void XmlAttribute::ValuesWriteFromAttr(xercesc::DOMElement* element,
                                       DataCache::ValueRecordVq& record) {
    DataCache::IAttributeVq* attribute = record.AttributeGet();
    const ValueDescriptor descriptor = ValueDescriptor::Of(*attribute);
    const auto start = static_cast<std::uint32_t>(record.StartIndexGet());
    ValuesWrite(element, descriptor, start, record.ValuesGet());
}

template <class T>
void XmlAttribute::ValuesFormat(const ValueDescriptor& descriptor, std::uint32_t start,
                                std::uint32_t count, const T* data, xercesc::DOMElement* element) {
    // 1000 values are still formatted in memory, 1001 try the file first. A false result means
    // that the element has not been touched, so the whole list is simply formatted again below.
    if (count > kMemoryListMax && TempFileFormat(descriptor, start, count, data, element)) return;
    oq::rgo::String text;
    StringSink sink(text);
    ValueListWrite(sink, data, count, pattern);
    sink.Finish();
    ValueTextStore(descriptor, start, count, element, text);
}

// Returns true only after the values are stored, and false while the memory route can still take
// over. Once the file is written and rewound, a failed read is thrown instead.
template <class T>
bool XmlAttribute::TempFileFormat(const ValueDescriptor& descriptor, std::uint32_t start,
                                  std::uint32_t count, const T* data,
                                  xercesc::DOMElement* element) {
    TempFile file;
    file.NameGet();
    const oq::platform::FileHandle handle = file.HandleGet();
    if (handle == oq::platform::kInvalidFileHandle) return false;
    std::uint32_t units = 0;
    {
        // The chunk is large: keep it off the stack.
        struct Held {
            FileChunkSink* sink;
            ~Held() {
                sink->~FileChunkSink();
                // The sink was built by placement new in memory from MemAlloc, so it needs the
                // explicit destructor call and then MemFree; a plain delete would not match. The
                // holder does both on the early return and on an exception too.
                oq::rgo::MemFree(sink);
            }
        } held{new (oq::rgo::MemAlloc(sizeof(FileChunkSink))) FileChunkSink(handle)};
        ValueListWrite(*held.sink, data, count, pattern);
        held.sink->Finish();
        // A file that did not take the whole text cannot be used: the memory route follows.
        if (held.sink->Failed()) return false;
        // Taken inside the block, because the sink is gone at its end.
        units = held.sink->UnitsGet();
    }
    // Writing left the file position behind the text; without the seek the read would find
    // nothing.
    if (!oq::platform::FileSeek(handle, 0)) return false;
    // One read into a string sized once; the ASCII bytes are then widened in place, from the
    // back, so that no unit is overwritten before it is read.
    oq::rgo::String text(units, u'\0');
    std::uint32_t done = 0;
    // An empty text needs no read. A read that succeeds but brings fewer bytes than were written
    // also counts as failed, since the tail would otherwise be stored as zeros.
    if (units != 0 &&
        (!oq::platform::FileRead(handle, text.Begin(), units, done) || done != units)) {
        ErrorCodeThrow(DataCache::cErrRead);
    }
    // With 3 units the bytes lie at offsets 0 to 2 of a 6-byte buffer. Unit 2 goes to bytes 4 and
    // 5, unit 1 to bytes 2 and 3 and unit 0 to bytes 0 and 1, so each write covers only bytes
    // already taken. Going forward, unit 0 would destroy byte 1 first. Reading as unsigned char
    // avoids sign extension.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.Begin());
    char16_t* wide = text.Begin();
    for (std::uint32_t i = units; i != 0; --i) {
        wide[i - 1] = static_cast<char16_t>(bytes[i - 1]);
    }
    file.Close();  // a failed close after a complete read changes nothing
    ValueTextStore(descriptor, start, count, element, text);
    return true;
}

// Overwrites existing "s" children from the start on and appends what is left over. With two
// stored, start 1 and three new strings, the second child gets the first string and two children
// are added; children after the window are not visited.
void XmlAttribute::StringsStore(const ValueDescriptor& descriptor, std::uint32_t start,
                                std::uint32_t count, const oq::rgo::String* strings,
                                xercesc::DOMElement* element) {
    oq::rgo::String storage;
    if (descriptor.IsSingle()) {
        // A single string is the text of the element itself, without an "s" child, and the start
        // plays no part.
        domHelper::TextSetSanitized(element, StringText(strings[0], storage));
        return;
    }
    std::uint32_t seen = 0;
    std::uint32_t written = 0;
    for (xercesc::DOMNode* child = element->getFirstChild(); child != nullptr && written < count;
         child = child->getNextSibling()) {
        // Other nodes between the strings are passed over before anything is counted, so they do
        // not shift the index.
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE ||
            !xercesc::XMLString::equals(child->getNodeName(), u"s")) {
            continue;
        }
        // Counts each "s" child, also the skipped ones: for start 2 the children seen as 0 and 1
        // are left alone.
        if (seen++ < start) continue;
        domHelper::TextSetSanitized(child, StringText(strings[written++], storage));
    }
    for (; written < count; ++written) {
        domHelper::TextElementAppend(element, u"s", StringText(strings[written], storage));
    }
}

void XmlAttribute::ValueTextStore(const ValueDescriptor& descriptor, std::uint32_t start,
                                  std::uint32_t count, xercesc::DOMElement* element,
                                  const oq::rgo::String& text) {
    if (descriptor.type == 9) {
        ReferencesStore(descriptor, start, count, element, text);
        return;
    }
    // A single value has no neighbours to keep, so the new text replaces the old one whatever the
    // start is.
    if (descriptor.IsSingle()) {
        domHelper::TextSet(element, text.CStr());
        return;
    }
    xercesc::DOMText* child = domHelper::TextChildGet(element);
    if (child == nullptr) {
        // Without stored values only start 0 continues the list; a later start would leave a gap
        // that the text cannot express.
        if (start != 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
        domHelper::TextNodeAppend(element, text.CStr());
        return;
    }
    // The whole new text first (the old one dies when the node is set): the prefix scanned
    // straight into one string, then the new values, then the untouched rest.
    const std::uint32_t old = static_cast<std::uint32_t>(child->getLength());
    // Old and new length plus 2 units, for example 9 + 3 + 2 = 14. The old length is counted in
    // full although the replaced values drop out, so the room is generous.
    oq::rgo::SafeInteger<std::uint32_t> room(old);
    room += text.Length();
    room += 2;
    oq::rgo::String result = StringWithRoom(room.Value());
    // One reader makes both cuts, so the order is fixed: copy the prefix, pass the replaced
    // values, copy the rest. With 1 2 3 4 5 stored, start 1 and new values 8 9, the prefix is 1,
    // the skip passes 2 and 3, and the result is 1 8 9 4 5.
    ValueListReader reader(child->getNodeValue(), descriptor.type, PatternGet(), old);
    reader.PrefixCopy(start, result);
    result += text;
    // When fewer old values follow than are replaced, there is no rest to keep and the list may
    // grow: three stored, start 2 and four new ones make six.
    if (reader.Skip(count)) reader.SuffixCopy(result);
    domHelper::TextSet(element, result.CStr());
}

// Merges as ValueTextStore does for other lists, but writes the opening and the closing
// parenthesis anew each time, so the pieces between them must be bare references. A single
// reference takes this way too.
void XmlAttribute::ReferencesStore(const ValueDescriptor& descriptor, std::uint32_t start,
                                   std::uint32_t count, xercesc::DOMElement* element,
                                   const oq::rgo::String& text) {
    xercesc::DOMText* child = domHelper::TextChildGet(element);
    if (child == nullptr) {
        if (start != 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
        oq::rgo::SafeInteger<std::uint32_t> room(text.Length());
        room += kListOpeningLength + 1;
        oq::rgo::String result = StringWithRoom(room.Value());
        result.Append(kListOpening, kListOpeningLength);
        result += text;
        result += u')';
        domHelper::TextNodeAppend(element, result.CStr());
        return;
    }
    const std::uint32_t old = static_cast<std::uint32_t>(child->getLength());
    oq::rgo::SafeInteger<std::uint32_t> room(old);
    room += text.Length();
    // The opening, the closing parenthesis and 2 further units on top of the old and the new
    // length.
    room += kListOpeningLength + 3;
    oq::rgo::String result = StringWithRoom(room.Value());
    result.Append(kListOpening, kListOpeningLength);
    ValueListReader reader(child->getNodeValue(), descriptor.type, PatternGet(), old);
    reader.PrefixCopy(start, result);
    result += text;
    if (reader.Skip(count)) reader.SuffixCopy(result);
    result += u')';
    domHelper::TextSet(element, result.CStr());
}

void XmlAttribute::ValueCountSet(xercesc::DOMElement* element, DataCache::IAttributeVq* attribute,
                                 std::uint32_t count) {
    // Refused for every type before the element is looked at, so a list cannot be emptied this
    // way.
    if (count == 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
    const std::uint32_t type = attribute->DataTypeGet();
    if (type == 8) {
        StringElementList(element, *attribute).RemoveFrom(count);
        return;
    }
    xercesc::DOMText* child = domHelper::TextChildGet(element);
    // No text means that no values are stored, so there is nothing to cut.
    if (child == nullptr) return;
    oq::rgo::String cut;
    bool changed = false;
    {
        ValueListReader reader(child->getNodeValue(), type, PatternGet(),
                               static_cast<std::uint32_t>(child->getLength()));
        // The shortened text is built apart, because the reader still walks the text of the node.
        // The reader's scope ends before that text is replaced.
        changed = reader.Truncate(count, cut);
    }
    // When nothing was cut off, the node is left alone and the string here is not used.
    if (changed) domHelper::TextSet(element, cut.CStr());
}

}  // namespace QRV
