/*
 * Turns stored header text back into typed values in host buffers and arrays. Reads from an
 * element split by type: strings come from a StringElementList over the element, other types from
 * the element's text child through a ValueListReader. The readers of numbers, times and references
 * meet in ValuesParse, which skips to the start, asks a ValueBufferGuard for storage, converts,
 * and commits the number of values it really got. The buffer reaches the guard only after the
 * checks on type and start, so a refused read does not touch it. Reads of all values count first
 * and then read, which walks the stored values twice.
 */
#include <algorithm>

#include "codec/string_element_list.h"
#include "codec/value_list_reader.h"
#include "codec/xml_attribute.h"
#include "foundation/host_error_code.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/log_out.h"
#include "host/value_guard.h"

namespace QRV {

namespace {

using DataCache::ErrorCodeThrow;

// Storage to ask for: the count, but never more than the rest of the text can hold (a value
// takes a unit and a separator), and at least one value, since no storage comes for less.
std::int32_t Capacity(std::int32_t count, std::uint64_t bound) {
    // Both callers have returned for a count of 0 or less, so the widening cast keeps the value,
    // and the minimum with a positive 32-bit count fits the cast back. A count of 1000 with a
    // bound of 4 gives 4; a bound of 0 gives 1.
    const std::uint64_t capped = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), bound);
    return static_cast<std::int32_t>(std::max<std::uint64_t>(capped, 1));
}

// Needs a text that is not null and ends in a zero unit; the callers test for null first.
std::uint32_t Length(const char16_t* text) {
    std::uint32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace

// Fills data from the front until count values are read or the reader yields no further one, and
// returns how many were stored. The count is tested first, so no slot past the storage is handed
// to the reader.
template <class T>
std::int32_t XmlAttribute::ValuesConvert(ValueListReader& reader, T* data, std::int32_t count) {
    std::int32_t n = 0;
    while (n < count && reader.ValueRead(data[n])) ++n;
    return n;
}

// Fills data with the instances of the next references, without gaps. A reference that is skipped
// takes no slot and does not use up the count: with 5, 7 and 9 stored, 7 unknown and a count of 2,
// the result is the instances of 5 and 9.
std::int32_t XmlAttribute::ReferencesResolve(ValueListReader& reader, IInstCache* index,
                                             DataCache::IPluginInstanceVq** data,
                                             std::int32_t count) {
    std::int32_t n = 0;
    try {
        std::int32_t id = 0;
        while (n < count && reader.ReferenceNext(id)) {
            if (index == nullptr) continue;  // nothing to resolve with: the tokens are walked
            DataCache::IPluginInstanceVq* instance = nullptr;
            try {
                instance = index->InstanceGet(id);
            } catch (DataCache::cErrCodeVq code) {
                // Only an unknown instance may be passed over; any other error code ends the read
                // with a message that carries the id.
                if (code != DataCache::cErrInstanceNotFound) {
                    throw DataCache::ToIntMsgVq("XmlAttribute", 860, code)
                        << u"Found reference to nonexistant instance kor" << id << u".";
                }
                if (log != nullptr) {
                    log->Warning() << u"Invalid reference (kor" << id << u") found.\n";
                }
                continue;
            }
            // The slot index moves only here, so the slots 0 to n - 1 are exactly the filled ones,
            // which the cleanup below relies on.
            data[n++] = instance;
        }
    } catch (...) {
        // The storage goes with the aborted write; the instances it holds are released here.
        for (std::int32_t i = 0; i < n; ++i) {
            if (data[i] != nullptr) data[i]->Release();
            // The slot is cleared after the release so that no stale pointer stays in storage that
            // still belongs to the guard of the caller.
            data[i] = nullptr;
        }
        throw;
    }
    return n;
}

// The order of the checks decides which error a caller sees: type 0 fails even for a null text, a
// null text or a count of 0 returns quietly, and a start that cannot be reached is reported before
// an unsupported type.
void XmlAttribute::ValuesParse(std::uint32_t type, std::uint32_t start, std::int32_t count,
                               const char16_t* text, std::uint32_t length, IInstCache* index,
                               DataCache::ValueBufferVq& buffer) {
    if (type == 0) ErrorCodeThrow(DataCache::cErrWrongType);
    if (text == nullptr || count <= 0) return;
    ValueListReader reader(text, type, PatternGet(), length);
    if (!reader.Skip(start)) ErrorCodeThrow(DataCache::cErrOutOfRange);
    if (type == 8 || type == 10 || type > 14) ErrorCodeThrow(DataCache::cErrUnsupportedType);
    // Measured after the skip, so that only the text behind the start counts. The comparison keeps
    // the unsigned subtraction from wrapping when the reader stands at or past the end.
    const std::uint32_t rest = length > reader.OffsetGet() ? length - reader.OffsetGet() : 0;
    // Rounding up counts a last value that has no separator after it: 5 units, three one-digit
    // values with two separators, give (5 + 1) / 2 = 3. The sum is made in 64 bits so that the
    // largest 32-bit rest does not wrap to 0.
    const std::int32_t capacity = Capacity(count, (static_cast<std::uint64_t>(rest) + 1) / 2);
    DataCache::ValueBufferGuard guard(buffer, type, capacity);
    void* data = guard.DataGet();
    const std::int32_t want = std::min(count, capacity);
    std::int32_t n = 0;
    // The pointer type in each case has to match the element type that the guard reserved for this
    // type number; a new type needs both.
    switch (type) {
        case 1:
            n = ValuesConvert(reader, static_cast<std::uint8_t*>(data), want);
            break;
        case 2:
            n = ValuesConvert(reader, static_cast<std::int16_t*>(data), want);
            break;
        case 3:
            n = ValuesConvert(reader, static_cast<std::int32_t*>(data), want);
            break;
        case 4:
            n = ValuesConvert(reader, static_cast<std::int64_t*>(data), want);
            break;
        case 5:
            n = ValuesConvert(reader, static_cast<float*>(data), want);
            break;
        case 6:
            n = ValuesConvert(reader, static_cast<double*>(data), want);
            break;
        case 7:
            n = ValuesConvert(reader, static_cast<oq::rgo::Timestamp*>(data), want);
            break;
        case 9:
            n = ReferencesResolve(reader, index, static_cast<DataCache::IPluginInstanceVq**>(data),
                                  want);
            break;
        case 11:
            n = ValuesConvert(reader, static_cast<std::uint64_t*>(data), want);
            break;
        case 12:
            n = ValuesConvert(reader, static_cast<std::uint32_t*>(data), want);
            break;
        case 13:
            n = ValuesConvert(reader, static_cast<std::uint16_t*>(data), want);
            break;
        // Only type 14 gets here, since 0, 8, 10 and everything above 14 were refused before.
        default:
            n = ValuesConvert(reader, static_cast<std::int8_t*>(data), want);
            break;
    }
    // The storage may be larger than the result, as for skipped references, so the committed
    // number is what was converted and not what was asked for.
    guard.Commit(n);
}

void XmlAttribute::ValuesRead(xercesc::DOMElement* element, IInstCache* index,
                              DataCache::IAttributeVq* attribute, const std::uint32_t& start,
                              const std::int32_t& count, DataCache::ValueBufferVq& buffer) {
    const std::uint32_t first = start;
    std::int32_t n = count < 0 ? 0 : count;
    // All remaining values become an explicit count. With 5 stored, start 2 gives 3, start 5 gives
    // 0 and leaves the buffer alone, and start 6 gives -1 and fails. The 64-bit difference is what
    // lets the negative case show, as an unsigned one would wrap.
    if (n == kAllValues) {
        const std::int64_t rest =
            static_cast<std::int64_t>(ValueCountGet(element, attribute)) - first;
        if (rest < 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
        n = static_cast<std::int32_t>(rest);
    }
    ValuesReadWindow(element, index, attribute, first, n, buffer);
}

void XmlAttribute::ValuesReadWindow(xercesc::DOMElement* element, IInstCache* index,
                                    DataCache::IAttributeVq* attribute, const std::uint32_t& start,
                                    const std::int32_t& count, DataCache::ValueBufferVq& buffer) {
    if (count <= 0) return;
    const std::uint32_t type = attribute->DataTypeGet();
    if (type == 8) {
        StringsRead(element, attribute, start, count, buffer);
        return;
    }
    const xercesc::DOMText* child = domHelper::TextChildGet(element);
    if (child == nullptr) {
        // An explicit count on an element without text fails even for start 0, and the attribute's
        // minimum occurrence picks the error: a required attribute is missing, an optional one
        // merely has no such value. ValuesRead with kAllValues and start 0 does not come this far,
        // because its count is then 0.
        std::int64_t min = 0;
        std::int64_t max = 0;
        attribute->OccurrenceGet(min, max);
        ErrorCodeThrow(min > 0 ? DataCache::cErrAttributeNotFound : DataCache::cErrOutOfRange);
    }
    ValuesParse(type, start, count, child->getNodeValue(),
                static_cast<std::uint32_t>(child->getLength()), index, buffer);
}

namespace {

// The string counterpart of ValuesParse, with the same order of skip, reserve, read and commit.
// Here the storage is bounded by the strings the list still has, not by the length of a text.
void StringListRead(StringElementList& list, std::uint32_t start, std::int32_t count,
                    DataCache::ValueBufferVq& buffer) {
    if (count <= 0) return;
    if (!list.Skip(start)) ErrorCodeThrow(DataCache::cErrOutOfRange);
    const std::int32_t capacity =
        Capacity(count, list.RemainingCount(static_cast<std::uint32_t>(count)));
    DataCache::ValueBufferGuard guard(buffer, 8, capacity);
    const std::uint32_t want = static_cast<std::uint32_t>(std::min(count, capacity));
    const std::uint32_t n = list.Read(static_cast<oq::rgo::String*>(guard.DataGet()), want);
    guard.Commit(static_cast<std::int32_t>(n));
}

}  // namespace

void XmlAttribute::StringsRead(xercesc::DOMElement* element, DataCache::IAttributeVq* attribute,
                               const std::uint32_t& start, const std::int32_t& count,
                               DataCache::ValueBufferVq& buffer) {
    StringElementList list(element, *attribute);
    StringListRead(list, start, count, buffer);
}

void XmlAttribute::StringsRead(xercesc::DOMElement* element, const std::uint8_t& single,
                               const std::uint32_t& start, const std::int32_t& count,
                               DataCache::ValueBufferVq& buffer) {
    StringElementList list(element, single);
    StringListRead(list, start, count, buffer);
}

std::int32_t XmlAttribute::ValueCountGet(xercesc::DOMElement* element,
                                         DataCache::IAttributeVq* attribute) {
    return ValueCountGet(element, ValueDescriptor::Of(*attribute));
}

// Counting has no stored total to rely on: the string list or the whole text is walked on each
// call.
std::int32_t XmlAttribute::ValueCountGet(xercesc::DOMElement* element,
                                         const ValueDescriptor& descriptor) {
    if (descriptor.type == 8) {
        return static_cast<std::int32_t>(
            StringElementList(element, descriptor.IsSingle() ? 1 : 0).Count());
    }
    const xercesc::DOMText* child = domHelper::TextChildGet(element);
    if (child == nullptr) return 0;
    if (descriptor.type == 8) return 1;
    return static_cast<std::int32_t>(ValueListReader(child->getNodeValue(), descriptor.type,
                                                     PatternGet(),
                                                     static_cast<std::uint32_t>(child->getLength()))
                                         .Count());
}

// A text of type 8 is one value whatever it holds, the empty text included; only a null text
// counts as 0.
std::int32_t XmlAttribute::ValueCountGet(const char16_t* text, const ValueDescriptor& descriptor) {
    if (text == nullptr) return 0;
    if (descriptor.type == 8) return 1;
    return static_cast<std::int32_t>(ValueListReader(text, descriptor.type, PatternGet()).Count());
}

void XmlAttribute::InstanceAttrValuesRead(xercesc::DOMElement* element, IInstCache* index,
                                          const std::uint32_t& type, const std::uint8_t& single,
                                          DataCache::ValueBufferVq& buffer) {
    const xercesc::DOMText* child = domHelper::TextChildGet(element);
    std::int32_t n = 0;
    if (type == 8) {
        n = static_cast<std::int32_t>(StringElementList(element, single).Count());
    } else if (child != nullptr) {
        n = static_cast<std::int32_t>(
            ValueListReader(child->getNodeValue(), type, PatternGet(),
                            static_cast<std::uint32_t>(child->getLength()))
                .Count());
    }
    // Unlike ValuesRead, which leaves the buffer alone when there is nothing to read, this read
    // empties it, so a caller does not keep values of an earlier element.
    if (n == 0) {
        buffer.Truncate(0);
        return;
    }
    if (type == 8) {
        // The list that did the counting was a temporary, so reading starts with a new one at the
        // first string.
        StringElementList list(element, single);
        DataCache::ValueBufferGuard guard(buffer, 8, n);
        const std::uint32_t read = list.Read(static_cast<oq::rgo::String*>(guard.DataGet()),
                                             static_cast<std::uint32_t>(n));
        guard.Commit(static_cast<std::int32_t>(read));
        return;
    }
    // The child cannot be null here: for types other than 8 a count above 0 comes only from the
    // branch that had a child.
    ValuesParse(type, 0, n, child->getNodeValue(), static_cast<std::uint32_t>(child->getLength()),
                index, buffer);
}

void XmlAttribute::ValuesReadAll(const char16_t* text, IInstCache* index, const std::uint32_t& type,
                                 DataCache::ValueArrayVq& array) {
    std::int32_t n = 0;
    if (text != nullptr) {
        n = type == 8
                ? 1
                : static_cast<std::int32_t>(ValueListReader(text, type, PatternGet()).Count());
    }
    // The values are built apart from the array, so an error while parsing leaves the array with
    // its earlier contents.
    DataCache::ValueBufferVq local;
    if (text != nullptr && n > 0) {
        if (type == 8) {
            local = oq::rgo::String(text);
        } else {
            ValuesParse(type, 0, n, text, Length(text), index, local);
        }
    }
    // After the swap the earlier values belong to the local buffer and go with it on return. With
    // a null text or no values, the array receives the empty state.
    local.Swap(array);
}

void XmlAttribute::TextValuesParse(const std::uint32_t& type, const std::uint32_t& start,
                                   const std::int32_t& count, const char16_t* text,
                                   IInstCache* index, DataCache::ValueBufferVq& buffer) {
    if (type == 8) {
        if (text == nullptr) {
            if (start > 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
            return;
        }
        if (count <= 0 || start > 0) return;
        buffer = oq::rgo::String(text);
        return;
    }
    // The length is taken only for a real text, since Length reads through the pointer.
    // ValuesParse still checks type 0 before it returns for a null one.
    ValuesParse(type, start, count, text, text != nullptr ? Length(text) : 0, index, buffer);
}

}  // namespace QRV
