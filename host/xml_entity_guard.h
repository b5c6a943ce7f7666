// Xerces' SecurityManager counts the entity references that the document scanner expands, but
// not those the DTD scanner expands itself: a general entity in an attribute's default value
// ("<!ATTLIST r a CDATA '&e9;'>") expands a billion-laughs set without limit. This guard counts
// at declaration time instead: an entity whose one use would expand more than
// kEntityExpansionLimit references is refused as soon as it is declared. The counts are kept
// up to date as declarations arrive, in time linear in the DTD's size.
//
// One default value can hold many uses, and Xerces expands them all before any event tells of
// the default. So an attribute list may not follow a general entity that refers to another:
// then every use in a default expands only itself, no more than the DTD's own text. And since
// Xerces builds an entity's replacement text (parameter references expanded) before it reports
// the declaration, a replacement text longer than kEntityTextLimit units is refused, which
// stops parameter-entity laughs after one more level.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "host/xml_security.h"

namespace oq::xml {

class EntityExpansionGuard {
  public:
    // Notes a general entity; throws a SAXParseException naming it when one use of it, or of an
    // entity declared before that refers to it, expands more than the limit.
    void Declared(const xercesc::XMLEntityDecl& entity);
    // Refuses a replacement text (of a general or a parameter entity) past kEntityTextLimit.
    void TextDeclared(const xercesc::XMLEntityDecl& entity) const;
    // Refuses an attribute list once a general entity refers to another.
    void AttributeListStarts() const;
    void Reset();

    static constexpr std::uint32_t kEntityTextLimit = 1u << 20;

  private:
    struct Entity {
        const std::u16string* name = nullptr;
        bool declared = false;
        // The references one use expands; every reference to a name not declared yet counts 1.
        std::uint64_t expansions = 0;
        // The declared entities that refer to this one, once per reference.
        std::vector<Entity*> users;
    };

    Entity& Named(const std::u16string& name);
    // Adds `by` to the expansions of `entity` and of every entity that uses it, directly or not.
    void Grow(Entity& entity, std::uint64_t by);

    std::unordered_map<std::u16string, Entity> entities;
    // Steps taken by Grow for this DTD; bounded, so that no order of declarations makes the
    // counting itself slow.
    std::uint64_t steps = 0;
    // A declared entity that refers to another one, if any.
    const Entity* nested = nullptr;
};

// Takes the SAX parser's DTD events and does nothing with them.
inline xercesc::HandlerBase kIgnoredDtdEvents;

// A Xerces parser (XercesDOMParser, SAXParser) hardened by ParserHarden and counting the
// expansions of the entities its DTDs declare.
template <class Parser>
class HardenedParser : public Parser {
  public:
    HardenedParser() {
        ParserHarden(*this);
        // The SAX parser passes DTD events (entityDecl among them) only while it has a DTD
        // handler; one that ignores them keeps the guard in place. A handler of the caller's own
        // serves as well; a null one would switch the guard off.
        if constexpr (std::is_base_of_v<xercesc::SAXParser, Parser>) {
            this->setDTDHandler(&kIgnoredDtdEvents);
        }
    }

    void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isPEDecl,
                    const bool isIgnored) override {
        guard.TextDeclared(entity);
        Parser::entityDecl(entity, isPEDecl, isIgnored);
        if (!isPEDecl && !isIgnored) guard.Declared(entity);
    }
    void startAttList(const xercesc::DTDElementDecl& element) override {
        guard.AttributeListStarts();
        Parser::startAttList(element);
    }
    void resetDocType() override {
        Parser::resetDocType();
        guard.Reset();
    }

  private:
    EntityExpansionGuard guard;
};

}  // namespace oq::xml
