/*
 * Builds, searches and extends the nodes of an owned tree, each node keeping its entries and texts
 * in one allocated block. The constructors measure all texts first, allocate once and then copy,
 * storing offsets from the start of the units instead of pointers. Lookups go through Find, which
 * compares a pair of known attribute names by a table and other pairs by their text. The child
 * functions turn a failed allocation into null, while the constructors and ValueAppend throw.
 * ValueAppend replaces the block, which ends the life of pointers taken from the item before.
 */
#include "model/model_item.h"

#include <cstring>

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

// The attribute names of the model format. A key that is exactly one of them compares with
// another of them without case by a table made once, instead of by the collator on every
// lookup: the same answers, since the texts are the same.
struct KnownKey {
    const char16_t* text;
    std::uint32_t length;
};
// The position of a name matters while the program runs: index + 1 is stored in each entry and
// picks the row and column of the match table. The lengths are written by hand and checked below.
constexpr KnownKey kKnownKeys[] = {
    {kNameAttribute, 4},      {kTypeAttribute, 4},        {kMinOccursAttribute, 9},
    {kMaxOccursAttribute, 9}, {kReferenceAttribute, 9},   {kBaseAttribute, 4},
    {kValueAttribute, 5},     {kSuperTypesAttribute, 10}, {kDerivationAttribute, 10},
    {kAbstractAttribute, 8},  {kExternalAttribute, 8},    {kRefTypeAttribute, 7},
    {kInverseAttribute, 7},   {kNsUriAttribute, 5},
};
constexpr std::uint32_t kKnownCount = sizeof kKnownKeys / sizeof kKnownKeys[0];

// The bounds 4 and 10 are those by which KnownIndexOfText turns a text away unread. A new name of
// 3 or 11 units stops the build here until both places are widened.
constexpr bool LengthsRight() {
    for (const KnownKey& known : kKnownKeys) {
        std::uint32_t length = 0;
        while (known.text[length] != 0) ++length;
        if (length != known.length || length < 4 || length > 10) return false;
    }
    return true;
}
static_assert(LengthsRight());

// 1 + the index of the name that the text is exactly, else 0.
std::uint32_t KnownIndexOfText(const char16_t* text, std::uint32_t length) noexcept {
    if (length < 4 || length > 10) return 0;
    for (std::uint32_t index = 0; index < kKnownCount; ++index) {
        const KnownKey& known = kKnownKeys[index];
        if (known.length != length || known.text[0] != text[0]) continue;
        std::uint32_t unit = 1;
        while (unit < length && known.text[unit] == text[unit]) ++unit;
        if (unit == length) return index + 1;
    }
    return 0;
}

// The same for a key that is usually one of the names themselves.
std::uint32_t KnownIndexOfKey(const char16_t* key, std::uint32_t length) noexcept {
    // Compares addresses, not texts: a caller that passes one of the constants is answered without
    // reading its units. The same text at another address is still found by the second step.
    for (std::uint32_t index = 0; index < kKnownCount; ++index)
        if (kKnownKeys[index].text == key) return index + 1;
    return KnownIndexOfText(key, length);
}

// Whether two of the names are equal without case, as the lookup tests a key.
struct KnownMatches {
    bool same[kKnownCount][kKnownCount];
};

const KnownMatches& KnownMatchesGet() {
    // Made on the first call that needs it, and the language lets one thread build it while others
    // wait. With 14 names it holds 196 answers, 14 of them on the diagonal without the collator.
    static const KnownMatches matches = [] {
        KnownMatches made{};
        for (std::uint32_t a = 0; a < kKnownCount; ++a) {
            for (std::uint32_t b = 0; b < kKnownCount; ++b) {
                const KnownKey& x = kKnownKeys[a];
                const KnownKey& y = kKnownKeys[b];
                made.same[a][b] = a == b || oq::rgo::CompareNoCase(x.text, x.text + x.length,
                                                                   y.text, y.text + y.length) == 0;
            }
        }
        return made;
    }();
    return matches;
}

}  // namespace

void* modelItem::operator new(std::size_t bytes) {
    void* block = oq::platform::Alloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* modelItem::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    // A null from here makes the new expression give null without running the constructor.
    return oq::platform::Alloc(bytes);
}

void modelItem::operator delete(void* block) noexcept {
    oq::platform::Free(block);
}

// Called by the language when a constructor throws after new (std::nothrow); without this form the
// item's memory would leak.
void modelItem::operator delete(void* block, const std::nothrow_t&) noexcept {
    oq::platform::Free(block);
}

modelItem::Block* modelItem::BlockMake(std::uint32_t count, std::uint32_t units) {
    // The entries begin directly behind the header, at block + 1, so the header's size must leave
    // them aligned.
    static_assert(alignof(Entry) <= alignof(Block) && sizeof(Block) % alignof(Entry) == 0);
    // Two entries and 20 units take 8 + 2 * 16 + 20 * 2 = 80 bytes. Entries and units are left
    // unset for the caller to fill.
    const std::size_t bytes =
        sizeof(Block) + count * sizeof(Entry) + static_cast<std::size_t>(units) * sizeof(char16_t);
    auto* made = static_cast<Block*>(oq::platform::Alloc(bytes));
    if (made == nullptr) throw std::bad_alloc();
    made->count = count;
    made->units = units;
    return made;
}

modelItem::modelItem(const char16_t* name, const xercesc::AttributeList* attributes) {
    if (name == nullptr) name = u"";
    const auto count =
        static_cast<std::uint32_t>(attributes != nullptr ? attributes->getLength() : 0);
    // The keys and values of the usual few attributes are looked up once.
    struct Text {
        const char16_t* units;
        std::uint32_t length;
    };
    // Attributes from the 17th on are not kept: the two lambdas ask the list for them again in the
    // measuring and in the copying pass.
    constexpr std::uint32_t kKept = 16;
    Text keys[kKept];
    Text values[kKept];
    const auto key = [&](std::uint32_t index) {
        if (index < kKept) return keys[index];
        const char16_t* units = LocalPart(attributes->getName(index));
        return Text{units, Length(units)};
    };
    const auto value = [&](std::uint32_t index) {
        if (index < kKept) return values[index];
        const char16_t* units = attributes->getValue(index);
        if (units == nullptr) units = u"";
        return Text{units, Length(units)};
    };
    const std::uint32_t nameLength = Length(name);
    // Counts a 0 unit behind each text. Name "a" with one attribute id="x" gives 2 + (2 + 1 + 2) =
    // 7 units: the key starts at 2 and the value at 5.
    std::uint32_t total = nameLength + 1;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (index < kKept) {
            const char16_t* keyUnits = LocalPart(attributes->getName(index));
            keys[index] = Text{keyUnits, Length(keyUnits)};
            const char16_t* valueUnits = attributes->getValue(index);
            if (valueUnits == nullptr) valueUnits = u"";
            values[index] = Text{valueUnits, Length(valueUnits)};
        }
        total += key(index).length + value(index).length + 2;
    }
    block = BlockMake(count, total);
    char16_t* const units = Units();
    std::memcpy(units, name, (nameLength + 1) * sizeof(char16_t));
    std::uint32_t at = nameLength + 1;
    Entry* entry = Entries();
    for (std::uint32_t index = 0; index < count; ++index, ++entry) {
        const Text k = key(index);
        const Text v = value(index);
        entry->key = at;
        entry->keyLength = k.length;
        // Stays 0 for a key that differs from a known name in case alone; Find then compares it by
        // text.
        entry->known = KnownIndexOfText(k.units, k.length);
        std::memcpy(units + at, k.units, k.length * sizeof(char16_t));
        at += k.length;
        units[at++] = 0;
        entry->value = at;
        std::memcpy(units + at, v.units, v.length * sizeof(char16_t));
        at += v.length;
        units[at++] = 0;
    }
}

modelItem::modelItem(const char16_t* name, const char16_t* value, std::uint32_t length) {
    if (name == nullptr) name = u"";
    const std::uint32_t nameLength = Length(name);
    // The name, then the key (the name again) and the value.
    block = BlockMake(1, 2 * (nameLength + 1) + length + 1);
    char16_t* const units = Units();
    for (std::uint32_t unit = 0; unit <= nameLength; ++unit) {
        units[unit] = name[unit];
        units[nameLength + 1 + unit] = name[unit];
    }
    // For name "abc" and value "xy" the key is at 4, the value at 8 and the block has 11 units.
    const std::uint32_t valueAt = 2 * (nameLength + 1);
    for (std::uint32_t unit = 0; unit < length; ++unit) units[valueAt + unit] = value[unit];
    units[valueAt + length] = 0;
    Entries()[0] = Entry{nameLength + 1, nameLength, valueAt, KnownIndexOfText(name, nameLength)};
}

modelItem::~modelItem() {
    for (modelItem* child : children) delete child;
    oq::platform::Free(block);
}

const char16_t* modelItem::NameText() const noexcept {
    return Units();
}

const modelItem::Entry* modelItem::Find(const char16_t* key) const {
    if (key == nullptr) key = u"";
    const std::uint32_t keyLength = Length(key);
    const char16_t* const units = Units();
    const std::uint32_t keyKnown = KnownIndexOfKey(key, keyLength);
    const bool* const knownSame = keyKnown != 0 ? KnownMatchesGet().same[keyKnown - 1] : nullptr;
    // From the back: the later of two equal keys wins. An exact match is the quick test.
    for (const Entry* entry = Entries() + block->count; entry-- != Entries();) {
        // When both sides are known names the table's answer is final. If either is not, the texts
        // are compared, so a known name written in other case still matches.
        if (knownSame != nullptr && entry->known != 0) {
            if (knownSame[entry->known - 1]) return entry;
            continue;
        }
        const char16_t* stored = units + entry->key;
        if ((entry->keyLength == keyLength && TextIs(stored, key)) ||
            oq::rgo::CompareNoCase(stored, stored + entry->keyLength, key, key + keyLength) == 0) {
            return entry;
        }
    }
    return nullptr;
}

oq::rgo::String modelItem::AttributeGet(const char16_t* key) const {
    return oq::rgo::String(AttributeText(key));
}

const char16_t* modelItem::AttributeText(const char16_t* key) const {
    const Entry* entry = Find(key);
    // An absent key and an empty value look the same here; AttributeHas tells them apart.
    return entry != nullptr ? Units() + entry->value : u"";
}

// Takes over the child in every case: if the list cannot grow, the child is deleted and the list
// stays as it was.
modelItem* modelItem::ChildKeep(modelItem* child) {
    if (child == nullptr) return nullptr;
    try {
        // An entity item gets one child per attribute: start with room for a few.
        if (children.empty()) children.reserve(8);
        children.push_back(child);
    } catch (const std::bad_alloc&) {
        delete child;
        return nullptr;
    }
    return child;
}

modelItem* modelItem::ChildAdd(const char16_t* name, const xercesc::AttributeList* attributes) {
    try {
        // The nothrow form covers the item itself; its block is allocated inside the constructor,
        // which throws, hence the catch.
        return ChildKeep(new (std::nothrow) modelItem(name, attributes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

modelItem* modelItem::ChildValueAdd(const char16_t* name, const char16_t* text,
                                    std::uint32_t length) {
    try {
        return ChildKeep(new (std::nothrow) modelItem(name, text, length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

modelItem* modelItem::ChildValueAdd(const char16_t* name, const char16_t* text) {
    if (text == nullptr) text = u"";
    return ChildValueAdd(name, text, Length(text));
}

void modelItem::ValueAppend(const char16_t* text, std::uint32_t length) {
    if (block->count == 0 || length == 0) return;
    // The value of the last entry is the last text of the block.
    const std::uint32_t units = block->units;
    // Made before anything is changed, so a throw leaves the item as it was.
    Block* grown = BlockMake(block->count, units + length);
    // Leaves out the last 0 unit, whose place the first new unit takes. Appending "z" to the 11
    // units of "abc" = "xy" copies 10, puts z at 10 and the 0 at 11.
    const std::size_t kept =
        sizeof(Block) + block->count * sizeof(Entry) + (units - 1) * sizeof(char16_t);
    std::memcpy(grown, block, kept);
    // The copy brought the old header along, so the unit count must be set after it.
    grown->units = units + length;
    // The text must not lie in this item's own block, which is gone before the loop below reads
    // the text.
    oq::platform::Free(block);
    block = grown;
    char16_t* const at = Units() + units - 1;
    for (std::uint32_t unit = 0; unit < length; ++unit) at[unit] = text[unit];
    at[length] = 0;
}

}  // namespace QRV
