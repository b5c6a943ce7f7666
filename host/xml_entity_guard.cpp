#include "host/xml_entity_guard.h"

#include <xercesc/sax/SAXParseException.hpp>

#include "foundation/string_base.h"

namespace oq::xml {

namespace {

// Deeper nesting than this is refused outright; no real document comes near it.
constexpr std::uint32_t kNestingLimit = 1000;

bool EndsName(char16_t unit) {
    return unit == 0 || unit == u';' || unit == u'&' || unit == u'<' || unit == u' ' ||
           unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// The names of the "&name;" references in a replacement text; "&#...;" is a character.
std::vector<std::u16string> ReferencesOf(const XMLCh* text) {
    std::vector<std::u16string> names;
    if (text == nullptr) return names;
    for (const XMLCh* at = text; *at != 0; ++at) {
        if (*at != u'&' || at[1] == u'#') continue;
        const XMLCh* end = at + 1;
        while (!EndsName(*end)) ++end;
        if (*end == u';' && end != at + 1) names.emplace_back(at + 1, end);
    }
    return names;
}

[[noreturn]] void Refuse(const XMLCh* name) {
    rgo::String message(u"Entity expansion limit exceeded by the entity ");
    message += name;
    throw xercesc::SAXParseException(message.CStr(), nullptr, nullptr, 0, 0);
}

}  // namespace

void EntityExpansionGuard::Reset() {
    references.clear();
    pending.clear();
}

std::uint64_t EntityExpansionGuard::Expansions(
    const std::u16string& name, std::uint32_t depth,
    std::unordered_map<std::u16string, std::uint64_t>& counted) {
    const auto found = references.find(name);
    if (found == references.end()) return 0;
    const auto known = counted.find(name);
    if (known != counted.end()) return known->second;
    if (depth > kNestingLimit) return kEntityExpansionLimit + 1ull;
    // A recursive entity counts nothing here; Xerces refuses it when it is used.
    counted[name] = 0;
    std::uint64_t total = 0;
    for (const std::u16string& reference : found->second) {
        total += 1 + Expansions(reference, depth + 1, counted);
        if (total > kEntityExpansionLimit) break;
    }
    counted[name] = total;
    return total;
}

void EntityExpansionGuard::Declared(const xercesc::XMLEntityDecl& entity) {
    const std::u16string name(entity.getName());
    std::vector<std::u16string> refers = ReferencesOf(entity.getValue());
    const bool awaited = pending.erase(name) != 0;
    for (const std::u16string& reference : refers) {
        if (references.count(reference) == 0) pending.insert(reference);
    }
    const bool simple = refers.empty();
    references[name] = std::move(refers);
    if (simple && !awaited) return;
    std::unordered_map<std::u16string, std::uint64_t> counted;
    if (!awaited) {
        // Nothing refers to it yet: only its own count is new.
        if (Expansions(name, 0, counted) > kEntityExpansionLimit) Refuse(name.c_str());
        return;
    }
    // An entity declared earlier refers to this one: every count is taken afresh.
    for (const auto& [declared, unused] : references) {
        if (Expansions(declared, 0, counted) > kEntityExpansionLimit) Refuse(declared.c_str());
    }
}

}  // namespace oq::xml
