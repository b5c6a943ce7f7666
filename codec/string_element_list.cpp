/*
 * Walks the strings of one element with a forward-only cursor. In a sequence, Skip, Read and
 * RemoveFrom advance through Next, so each continues where the last one stopped, while Count and
 * RemainingCount leave the cursor alone. In single mode the element's own text is the one value,
 * and position 0 or 1 tells whether it has been passed.
 */
#include "codec/string_element_list.h"

#include <xercesc/util/XMLString.hpp>

#include "host/dom_helper.h"
#include "host/error_code_throw.h"

namespace QRV {

StringElementList::StringElementList(xercesc::DOMElement* element,
                                     DataCache::IAttributeVq& attribute)
    : element(element) {
    std::int64_t min = 0;
    std::int64_t max = 0;
    attribute.OccurrenceGet(min, max);
    single = max == 1 ? 1 : 0;
}

bool StringElementList::IsString(const xercesc::DOMNode* node) {
    return node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
           xercesc::XMLString::equals(node->getNodeName(), u"s");
}

std::uint32_t StringElementList::Count() const {
    if (single != 0) return 1;
    std::uint32_t count = 0;
    if (element == nullptr) return 0;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (IsString(child)) ++count;
    }
    return count;
}

bool StringElementList::Next() {
    xercesc::DOMNode* node = nullptr;
    if (started == 0) {
        started = 1;
        node = element != nullptr ? element->getFirstChild() : nullptr;
    } else if (current != nullptr) {
        node = current->getNextSibling();
    }
    while (node != nullptr && !IsString(node)) node = node->getNextSibling();
    // Past the last string this becomes null while started stays 1, so further calls return false
    // instead of starting over.
    current = node;
    return current != nullptr;
}

bool StringElementList::Skip(std::uint32_t n) {
    if (n == 0) return true;
    if (single != 0) {
        if (n != 1 || position != 0) return false;
        position = 1;
        return true;
    }
    for (; n != 0; --n) {
        // A shortfall is not rolled back: skipping 3 of 2 strings returns false with position 2
        // and the cursor at the end.
        if (!Next()) return false;
        ++position;
    }
    return true;
}

std::uint32_t StringElementList::RemainingCount(std::uint32_t limit) const {
    if (single != 0) return position == 0 && limit != 0 ? 1 : 0;
    const xercesc::DOMNode* node = nullptr;
    if (started == 0) {
        node = element != nullptr ? element->getFirstChild() : nullptr;
    } else if (current != nullptr) {
        node = current->getNextSibling();
    }
    std::uint32_t count = 0;
    for (; node != nullptr && count < limit; node = node->getNextSibling()) {
        if (IsString(node)) ++count;
    }
    return count;
}

std::uint32_t StringElementList::Read(oq::rgo::String* strings, const std::uint32_t& count) {
    if (count == 0) return 0;
    if (single != 0) {
        if (position != 0) return 0;
        strings[0] = domHelper::TextGet(element);
        position = 1;
        return 1;
    }
    std::uint32_t read = 0;
    // The count is tested first; the other order would pass one string too many once the buffer is
    // full.
    while (read < count && Next()) {
        strings[read] = domHelper::TextGet(current);
        ++read;
        ++position;
    }
    return read;
}

void StringElementList::RemoveFrom(std::uint32_t n) {
    if (single != 0) {
        if (n != 1) DataCache::ErrorCodeThrow(DataCache::cErrOutOfRange);
        return;
    }
    if (element == nullptr) return;
    // Steps from the cursor's place, so n counts from the first string only on a fresh cursor.
    // With a, b, c and n = 1, a stays.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!Next()) return;
    }
    xercesc::DOMNode* node = n == 0 ? element->getFirstChild() : current->getNextSibling();
    while (node != nullptr) {
        // Fetched before the removal, which unlinks and releases the node.
        xercesc::DOMNode* next = node->getNextSibling();
        domHelper::NodeRemove(node);
        node = next;
    }
}

}  // namespace QRV
