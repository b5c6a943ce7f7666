// The cursor over the strings of one element: its child elements named exactly "s" (a
// sequence), or the element's own text (a single-valued string attribute).
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>

#include "foundation/string_base.h"
#include "host/interfaces/attribute.h"

namespace QRV {

class StringElementList {
  public:
    StringElementList() noexcept = default;
    StringElementList(xercesc::DOMElement* element, std::uint8_t single) noexcept
        : element(element), single(single) {}
    // Single when the attribute's maximum occurrence is 1.
    StringElementList(xercesc::DOMElement* element, DataCache::IAttributeVq& attribute);

    // Single: 1 (with or without a text); else the number of "s" children.
    std::uint32_t Count() const;
    // The first call moves to the first "s" child, later ones to the next "s" sibling; false
    // when there is none.
    bool Next();
    // Passes n values; true when all n were there (at once for n = 0). Single: true only for
    // n = 1 at the start.
    bool Skip(std::uint32_t n);
    // The values that follow the place reached, counted up to `limit`.
    std::uint32_t RemainingCount(std::uint32_t limit) const;
    // Stores up to `count` strings at `strings` (each the first text of its "s" element, or ""),
    // returns how many.
    std::uint32_t Read(oq::rgo::String* strings, const std::uint32_t& count);
    // Sequence: every child node after the n-th "s" element is removed and released; nothing
    // when there are fewer. Single: bare 14 for n other than 1, else nothing.
    void RemoveFrom(std::uint32_t n);

  private:
    static bool IsString(const xercesc::DOMNode* node);

    xercesc::DOMElement* element = nullptr;
    std::uint8_t single = 0;
    std::uint8_t started = 0;
    xercesc::DOMNode* current = nullptr;
    std::uint32_t position = 0;
};

}  // namespace QRV
