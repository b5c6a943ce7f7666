/*
 * Keeps the named values of one enumeration and answers lookups by name, by decimal value or by
 * position. ItemAdd is the single way in: both Item forms pass through it, and it fills the item
 * list and the name index together. ItemTextGet reads the index first and walks the list only for
 * a number.
 */
#include "testhost/enumeration.h"

#include <charconv>

#include "host/error_code_throw.h"
#include "testhost/model.h"
#include "testhost/text.h"
#include "testhost/tree.h"

namespace testhost {

using DataCache::ErrorCodeThrow;

Enumeration::Enumeration(Tree& tree, Model& model, const char16_t* name)
    : tree_(tree), model_(model), name_(name) {}

oq::rgo::String Enumeration::NameGet() { return name_; }

oq::rgo::String Enumeration::ItemTextGet(const char16_t* text) {
    const std::u16string_view view = View(text);
    const auto found = indexByName_.find(view);
    // A name wins over a number: with items "5" = 1 and "x" = 5, the text "5" gives "5", not "x".
    if (found != indexByName_.end()) return ItemAt(found->second).name;
    // A decimal value: optional '-' and digits, nothing else.
    std::string digits;
    for (char16_t unit : view) {
        // Checked before the narrowing cast, which would turn U+0135 into the digit '5'.
        if (unit > 0x7F) ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
        digits += static_cast<char>(unit);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end test refuses trailing text such as "12x", the error test a number outside i32 such
    // as "2147483648".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
    // Values need not be unique; the item added first answers.
    for (const auto& item : items_)
        if (item->value == value) return item->name;
    ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
}

std::int32_t Enumeration::ItemCount() { return static_cast<std::int32_t>(items_.size()); }

const Enumeration::Entry& Enumeration::ItemAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
    return *items_[static_cast<std::size_t>(index)];
}

oq::rgo::String Enumeration::ItemNameGet(std::int32_t index) { return ItemAt(index).name; }

std::int32_t Enumeration::ItemValueGet(std::int32_t index) { return ItemAt(index).value; }

void Enumeration::ItemAdd(const char16_t* name, const std::int32_t* value) {
    tree_.CreationCheck();
    if (name == nullptr || *name == 0) ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
    if (indexByName_.count(View(name)) != 0) ErrorCodeThrow(DataCache::cErrAttributeExists);
    // The next value in u32 arithmetic, so that the largest i32 wraps instead of overflowing.
    std::int32_t itemValue = 0;
    // Counts on from the last item added, not from the largest value: after 10 and 3 comes 4.
    if (value != nullptr)
        itemValue = *value;
    else if (!items_.empty())
        itemValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(items_.back()->value) + 1);
    items_.push_back(std::make_unique<Entry>(Entry{oq::rgo::String(name), itemValue}));
    // The key views the stored name, since the caller's buffer may not outlive the call.
    indexByName_.emplace(View(items_.back()->name), static_cast<std::int32_t>(items_.size() - 1));
}

bool Enumeration::BuiltInGet() { return model_.IsBase(); }

bool Enumeration::IncludedGet() { return !model_.IsRoot() && !model_.IsBase(); }

// Looks at names only: a decimal value that ItemTextGet accepts gives 0 here unless it is also a
// name.
std::int32_t Enumeration::ItemHas(const char16_t* text) {
    return indexByName_.count(View(text)) != 0 ? 1 : 0;
}

Enumeration& Enumeration::Item(const char16_t* name) {
    ItemAdd(name, nullptr);
    return *this;
}

Enumeration& Enumeration::Item(const char16_t* name, std::int32_t value) {
    ItemAdd(name, &value);
    return *this;
}

}  // namespace testhost
