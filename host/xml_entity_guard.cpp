#include "host/xml_entity_guard.h"

#include <string_view>

#include <xercesc/sax/SAXParseException.hpp>

#include "foundation/string_base.h"

namespace oq::xml {

namespace {

// Counting steps allowed per DTD. Declarations in document order need none; each step of a
// later declaration adds at least 1 to a count that may not pass the limit.
constexpr std::uint64_t kStepLimit = 64ull * kEntityExpansionLimit;

bool EndsName(char16_t unit) {
    return unit == 0 || unit == u';' || unit == u'&' || unit == u'<' || unit == u' ' ||
           unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// The five predefined entities stand for one character each.
bool IsPredefined(std::u16string_view name) {
    return name == u"amp" || name == u"lt" || name == u"gt" || name == u"apos" || name == u"quot";
}

// The names of the "&name;" references in a replacement text; "&#...;" is a character.
std::vector<std::u16string> ReferencesOf(const XMLCh* text) {
    std::vector<std::u16string> names;
    if (text == nullptr) return names;
    for (const XMLCh* at = text; *at != 0; ++at) {
        if (*at != u'&' || at[1] == u'#') continue;
        const XMLCh* end = at + 1;
        while (!EndsName(*end)) ++end;
        const std::u16string_view name(at + 1, static_cast<std::size_t>(end - at - 1));
        if (*end == u';' && !name.empty() && !IsPredefined(name)) names.emplace_back(name);
    }
    return names;
}

[[noreturn]] void RefuseWith(const char16_t* reason, const XMLCh* name) {
    Refusal refusal{rgo::String(reason)};
    refusal.message += name;
    throw refusal;
}

[[noreturn]] void Refuse(const std::u16string& name) {
    RefuseWith(u"Entity expansion limit exceeded by the entity ", name.c_str());
}

}  // namespace

void EntityExpansionGuard::Reset() {
    entities.clear();
    steps = 0;
    nested = nullptr;
    longest = nullptr;
    longestLength = 0;
}

void EntityExpansionGuard::TextDeclared(const xercesc::XMLEntityDecl& entity) const {
    if (entity.getValueLen() > kEntityTextLimit) {
        RefuseWith(u"Entity expansion limit exceeded by the length of the entity ",
                   entity.getName());
    }
}

void EntityExpansionGuard::AttributeListStarts() const {
    if (nested != nullptr) {
        RefuseWith(u"Entity expansion refused: an attribute list follows the nested entity ",
                   nested->name->c_str());
    }
    if (longest != nullptr) {
        RefuseWith(u"Entity expansion refused: an attribute list follows the long entity ",
                   longest->name->c_str());
    }
}

EntityExpansionGuard::Entity& EntityExpansionGuard::Named(const std::u16string& name) {
    const auto [at, added] = entities.try_emplace(name);
    if (added) at->second.name = &at->first;
    return at->second;
}

void EntityExpansionGuard::Grow(Entity& entity, std::uint64_t by) {
    // A use of a user of this entity expands the entity once more per reference. A cycle of
    // references grows without end and so passes the limit.
    std::vector<Entity*> pending{&entity};
    while (!pending.empty()) {
        Entity& grown = *pending.back();
        pending.pop_back();
        grown.expansions += by;
        if (grown.expansions > kEntityExpansionLimit) Refuse(*grown.name);
        steps += grown.users.size();
        if (steps > kStepLimit) Refuse(*grown.name);
        pending.insert(pending.end(), grown.users.begin(), grown.users.end());
    }
}

void EntityExpansionGuard::Declared(const xercesc::XMLEntityDecl& entity) {
    Entity& declared = Named(std::u16string(entity.getName()));
    if (declared.declared) return;
    declared.declared = true;
    if (entity.getValueLen() > kDefaultEntityTextLimit && entity.getValueLen() > longestLength) {
        longest = &declared;
        longestLength = entity.getValueLen();
    }
    std::uint64_t expansions = 0;
    for (const std::u16string& name : ReferencesOf(entity.getValue())) {
        Entity& used = Named(name);
        expansions += 1 + used.expansions;
        used.users.push_back(&declared);
        if (expansions > kEntityExpansionLimit) Refuse(*declared.name);
    }
    if (expansions == 0) return;
    if (nested == nullptr) nested = &declared;
    Grow(declared, expansions);
}

}  // namespace oq::xml

namespace oq::xml {

void ExpansionBudget::Start(std::uint64_t documentUnits) {
    budget = ExpansionBudgetFor(documentUnits);
    used = 0;
    references = 0;
}

void ExpansionBudget::Referenced(std::uint64_t units) {
    if (++references > kEntityExpansionLimit) {
        throw Refusal{rgo::String(u"Entity expansion limit exceeded: more than 50000 references")};
    }
    Produced(units);
}

void ExpansionBudget::Produced(std::uint64_t units) {
    used += units;
    if (used > budget) throw Refusal{rgo::String(u"Entity expansion budget exceeded")};
}

xercesc::SecurityManager* ReportingSecurity() {
    // Holds no Xerces memory, so it may outlive the library's stop.
    static xercesc::SecurityManager* const security = [] {
        static xercesc::SecurityManager manager;
        manager.setEntityExpansionLimit(0);
        return &manager;
    }();
    return security;
}

void RefuseAt(const xercesc::ReaderMgr* readers, const rgo::String& message) {
    if (readers == nullptr) {
        throw xercesc::SAXParseException(message.CStr(), nullptr, nullptr, 0, 0);
    }
    // A struct of Xerces' own, which only the library may make on the stack as a plain member.
    struct Where : xercesc::ReaderMgr::LastExtEntityInfo {};
    Where where;
    readers->getLastExtEntityInfo(where);
    throw xercesc::SAXParseException(message.CStr(), where.publicId, where.systemId,
                                     where.lineNumber, where.colNumber);
}

}  // namespace oq::xml
