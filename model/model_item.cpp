#include "model/model_item.h"

#include <xercesc/sax/AttributeList.hpp>

#include "foundation/text_compare.h"
#include "model/model_format.h"
#include "platform/alloc.h"

namespace QRV {

namespace {

std::uint32_t Length(const char16_t* text) {
    std::uint32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace

void* modelItem::operator new(std::size_t bytes) {
    void* block = oq::platform::Alloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* modelItem::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return oq::platform::Alloc(bytes);
}

void modelItem::operator delete(void* block) noexcept {
    oq::platform::Free(block);
}

void modelItem::operator delete(void* block, const std::nothrow_t&) noexcept {
    oq::platform::Free(block);
}

modelItem::modelItem(const char16_t* name, const xercesc::AttributeList* attributes) : name(name) {
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    if (count == 0) return;
    std::uint32_t total = 0;
    for (XMLSize_t index = 0; index < count; ++index) {
        total += Length(LocalPart(attributes->getName(index))) + 1;
        const char16_t* value = attributes->getValue(index);
        total += (value != nullptr ? Length(value) : 0) + 1;
    }
    texts = oq::rgo::String(total, u'\0');
    entries.reserve(count);
    char16_t* const buffer = texts.Begin();
    std::uint32_t at = 0;
    for (XMLSize_t index = 0; index < count; ++index) {
        const char16_t* key = LocalPart(attributes->getName(index));
        const char16_t* value = attributes->getValue(index);
        if (value == nullptr) value = u"";
        Entry entry{at, Length(key), 0};
        for (std::uint32_t unit = 0; unit < entry.keyLength; ++unit) buffer[at++] = key[unit];
        buffer[at++] = 0;
        entry.value = at;
        while (*value != 0) buffer[at++] = *value++;
        buffer[at++] = 0;
        entries.push_back(entry);
    }
}

modelItem::modelItem(const char16_t* name, const char16_t* value, std::uint32_t length)
    : name(name) {
    const std::uint32_t nameLength = this->name.Length();
    texts = oq::rgo::String(nameLength + 1 + length + 1, u'\0');
    char16_t* const buffer = texts.Begin();
    this->name.Copy(buffer, nameLength);
    for (std::uint32_t unit = 0; unit < length; ++unit) buffer[nameLength + 1 + unit] = value[unit];
    entries.push_back(Entry{0, nameLength, nameLength + 1});
}

modelItem::~modelItem() {
    for (modelItem* child : children) delete child;
}

const modelItem::Entry* modelItem::Find(const char16_t* key) const {
    if (key == nullptr) key = u"";
    const std::uint32_t keyLength = Length(key);
    const char16_t* const buffer = texts.CStr();
    // From the back: the later of two equal keys wins. An exact match is the quick test.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const char16_t* stored = buffer + entry->key;
        if ((entry->keyLength == keyLength && TextIs(stored, key)) ||
            oq::rgo::CompareNoCase(stored, stored + entry->keyLength, key, key + keyLength) == 0) {
            return &*entry;
        }
    }
    return nullptr;
}

oq::rgo::String modelItem::AttributeGet(const char16_t* key) const {
    return oq::rgo::String(AttributeText(key));
}

const char16_t* modelItem::AttributeText(const char16_t* key) const {
    const Entry* entry = Find(key);
    return entry != nullptr ? texts.CStr() + entry->value : u"";
}

modelItem* modelItem::ChildKeep(modelItem* child) {
    if (child == nullptr) return nullptr;
    try {
        children.push_back(child);
    } catch (...) {
        delete child;
        throw;
    }
    return child;
}

modelItem* modelItem::ChildAdd(const char16_t* name, const xercesc::AttributeList* attributes) {
    return ChildKeep(new (std::nothrow) modelItem(name, attributes));
}

modelItem* modelItem::ChildValueAdd(const char16_t* name, const char16_t* text,
                                    std::uint32_t length) {
    return ChildKeep(new (std::nothrow) modelItem(name, text, length));
}

modelItem* modelItem::ChildValueAdd(const char16_t* name, const char16_t* text) {
    if (text == nullptr) text = u"";
    return ChildValueAdd(name, text, Length(text));
}

void modelItem::ValueAppend(const char16_t* text, std::uint32_t length) {
    if (entries.empty() || length == 0) return;
    // The value of the item's own name is the last text of the buffer.
    oq::rgo::String joined(texts.CStr(), texts.Length() - 1);
    joined.Append(text, length);
    joined += u'\0';
    texts.Swap(joined);
}

}  // namespace QRV
