// Xerces' SecurityManager counts the entity references that the document scanner expands, but
// not those the DTD scanner expands itself: a general entity in an attribute's default value
// ("<!ATTLIST r a CDATA '&e9;'>") expands a billion-laughs set without limit. This guard counts
// at declaration time instead: an entity whose one use would expand more than
// kEntityExpansionLimit references is refused as soon as it is declared. The counts are kept
// up to date as declarations arrive, in time linear in the DTD's size.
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
    void Reset();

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
        Parser::entityDecl(entity, isPEDecl, isIgnored);
        if (!isPEDecl && !isIgnored) guard.Declared(entity);
    }
    void resetDocType() override {
        Parser::resetDocType();
        guard.Reset();
    }

  private:
    EntityExpansionGuard guard;
};

}  // namespace oq::xml
