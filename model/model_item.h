// A node of the small tree in which entity definitions wait until they can be built: an element
// name, the element's attributes by local part (looked up without regard to case, the later of
// two equal keys winning) and owned children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "foundation/string_base.h"

XERCES_CPP_NAMESPACE_BEGIN
class AttributeList;
XERCES_CPP_NAMESPACE_END

namespace QRV {

class modelItem {
  public:
    // Every attribute of the list (null: none) under the local part of its name. The
    // constructors throw std::bad_alloc when no memory is left.
    modelItem(const char16_t* name, const xercesc::AttributeList* attributes);
    // One attribute: key = the item's own name, value = `value` (`length` units).
    modelItem(const char16_t* name, const char16_t* value, std::uint32_t length);
    modelItem(const modelItem&) = delete;
    modelItem& operator=(const modelItem&) = delete;
    // Deletes every child.
    virtual ~modelItem();

    // Items live in the platform's allocator, so that a refused allocation reaches them.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    oq::rgo::String NameGet() const { return oq::rgo::String(NameText()); }
    // The name without a copy.
    const char16_t* NameText() const noexcept;
    std::uint32_t ChildCount() const noexcept {
        return static_cast<std::uint32_t>(children.size());
    }
    // Null when the index is not below the count.
    modelItem* ChildGet(std::uint32_t index) const noexcept {
        return index < children.size() ? children[index] : nullptr;
    }
    // The value of the key, "" when absent.
    oq::rgo::String AttributeGet(const char16_t* key) const;
    // The same without a copy: valid while the item lives and is not changed.
    const char16_t* AttributeText(const char16_t* key) const;
    bool AttributeHas(const char16_t* key) const { return Find(key) != nullptr; }

    // A new child, appended and returned; null (nothing appended) when it cannot be allocated.
    modelItem* ChildAdd(const char16_t* name, const xercesc::AttributeList* attributes);
    // A new child named `name` whose one attribute is `name` = text; null as ChildAdd.
    modelItem* ChildValueAdd(const char16_t* name, const char16_t* text, std::uint32_t length);
    modelItem* ChildValueAdd(const char16_t* name, const char16_t* text);
    // Appends `length` units to the value of the item's own name (one more piece of a value's
    // character data); throws std::bad_alloc when no memory is left.
    void ValueAppend(const char16_t* text, std::uint32_t length);

  private:
    struct Entry {
        std::uint32_t key;  // offsets into the units, each text ending in a 0 unit
        std::uint32_t keyLength;
        std::uint32_t value;
        std::uint32_t known;  // which of the format's attribute names the key is exactly, or 0
    };
    // One block of the platform's allocator: the entry count, the entries, then the units of
    // the name, each key and each value, each followed by a 0 unit.
    struct Block {
        std::uint32_t count;
        std::uint32_t units;
    };
    static Block* BlockMake(std::uint32_t count, std::uint32_t units);
    const Entry* Entries() const noexcept { return reinterpret_cast<const Entry*>(block + 1); }
    Entry* Entries() noexcept { return reinterpret_cast<Entry*>(block + 1); }
    const char16_t* Units() const noexcept {
        return reinterpret_cast<const char16_t*>(Entries() + block->count);
    }
    char16_t* Units() noexcept { return reinterpret_cast<char16_t*>(Entries() + block->count); }
    const Entry* Find(const char16_t* key) const;
    modelItem* ChildKeep(modelItem* child);

    Block* block = nullptr;
    std::vector<modelItem*> children;
};

}  // namespace QRV
