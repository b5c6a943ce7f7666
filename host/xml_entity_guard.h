// The hardened parsers: a Xerces parser (XercesDOMParser, SAXParser) configured through
// ParserHarden that also refuses, as parse errors that say where they were found:
//
// - an entity whose one use would expand more than kEntityExpansionLimit references, as soon as
//   it is declared. Xerces' SecurityManager counts the references the document scanner expands,
//   but not those the DTD scanner expands itself in attribute defaults, so the guard counts at
//   declaration time, in time linear in the DTD's size. One default value can hold many uses,
//   and Xerces expands them all before any event tells of the default: so an attribute list may
//   not follow a general entity that refers to another, nor one longer than
//   kDefaultEntityTextLimit units; every use in a default then expands at most that much. A
//   replacement text longer than kEntityTextLimit units is refused as it is declared.
// - more expansion than the budget (ExpansionBudgetFor): every entity reference the document
//   scanner expands adds its replacement text, every attribute default its value, and every
//   element its defaulted attribute values, before the text is built.
// - elements nested deeper than kElementDepthLimit, so that no walk of a parsed tree overflows a
//   stack: the XML library's serialiser (dom::SerializeToString, dom::Save::Write), importNode
//   (domHelper::ChildrenImport), cloneNode and getTextContent all recurse once per level, and so
//   do the system's own walks of a DOM tree.
// - an element with more than kAttributeLimit attributes.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLValidityCodes.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "foundation/string_base.h"
#include "host/xml_local_source.h"
#include "host/xml_security.h"

namespace oq::xml {

// Units that entity expansion and attribute defaulting may produce in one document: the larger
// of kExpansionBudgetFloor and kExpansionBudgetFactor times the document's own size.
inline constexpr std::uint64_t kExpansionBudgetFloor = 1000000;
inline constexpr std::uint64_t kExpansionBudgetFactor = 4;
inline constexpr std::uint32_t kElementDepthLimit = 1000;
inline constexpr std::uint32_t kAttributeLimit = 10000;

// The refusals name these limits in their text.
static_assert(kElementDepthLimit == 1000 && kAttributeLimit == 10000 &&
              kEntityExpansionLimit == 50000);

constexpr std::uint64_t ExpansionBudgetFor(std::uint64_t documentUnits) {
    return documentUnits > kExpansionBudgetFloor / kExpansionBudgetFactor
               ? documentUnits * kExpansionBudgetFactor
               : kExpansionBudgetFloor;
}

// A refusal of the guard or the budget; the parser adds where it was found.
struct Refusal {
    rgo::String message;
};

class EntityExpansionGuard {
  public:
    // Notes a general entity; refuses it when one use of it, or of an entity declared before
    // that refers to it, expands more than the limit.
    void Declared(const xercesc::XMLEntityDecl& entity);
    // Refuses a replacement text (of a general or a parameter entity) past kEntityTextLimit.
    void TextDeclared(const xercesc::XMLEntityDecl& entity) const;
    // Refuses an attribute list once a general entity refers to another, or is long.
    void AttributeListStarts() const;
    void Reset();

    static constexpr std::uint32_t kEntityTextLimit = 1u << 20;
    static constexpr std::uint32_t kDefaultEntityTextLimit = 64;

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
    // The longest general entity past kDefaultEntityTextLimit, if any.
    const Entity* longest = nullptr;
    std::uint64_t longestLength = 0;
};

// The expansion of one document: references and produced units against their limits.
class ExpansionBudget {
  public:
    void Start(std::uint64_t documentUnits);
    // One entity reference expanded into `units` units.
    void Referenced(std::uint64_t units);
    // Units produced by attribute defaulting.
    void Produced(std::uint64_t units);

  private:
    std::uint64_t budget = kExpansionBudgetFloor;
    std::uint64_t used = 0;
    std::uint64_t references = 0;
};

// Takes the SAX parser's document and DTD events and does nothing with them.
inline xercesc::HandlerBase kIgnoredEvents;

// The security manager of the hardened parsers. Its limit of 0 makes the scanner report every
// entity reference it expands, at once and before the replacement text is read, as an
// expansion-limit error; HardenedParser takes these reports as the events it counts by.
xercesc::SecurityManager* ReportingSecurity();

// Throws a SAXParseException with `message` at the parser's position in the last external
// entity (the document), as the parser's own errors are located.
[[noreturn]] void RefuseAt(const xercesc::ReaderMgr* readers, const rgo::String& message);

template <class Parser>
class HardenedParser : public Parser {
  public:
    HardenedParser() {
        ParserHarden(*this);
        this->setXMLEntityResolver(&resolver);
        this->setSecurityManager(ReportingSecurity());
        // The reports of expansions are fatal errors that the scanner would end the parse on;
        // error() below ends it on every other fatal error instead, as the scanner would (see
        // setExitOnFirstFatalError). A fatal error in a schema document ends its parse, but with
        // an error handler that returns from it the schema is then used as far as it was read:
        // the hardened parsers' error handler must end the parse (ErrorHandlerHelper does).
        Parser::setExitOnFirstFatalError(false);
        // The SAX parser passes document events (startElement among them) only while it has a
        // document handler, and DTD events (entityDecl among them) only while it has a DTD
        // handler; ones that ignore them keep the guard in place. Handlers of the caller's own
        // serve as well; a null one would switch the guard off.
        if constexpr (std::is_base_of_v<xercesc::SAXParser, Parser>) {
            this->setDocumentHandler(&kIgnoredEvents);
            this->setDTDHandler(&kIgnoredEvents);
        }
    }

    // A folder the host gave (the model directory): schema documents under it are read even
    // from a network share.
    void TrustedFolderSet(const char16_t* folder) { resolver.TrustedFolderSet(folder); }

    // The document's size scales the budget when the source tells it (InputSize).
    using Parser::parse;
    void parse(const xercesc::InputSource& source) {
        input = &source;
        Parser::parse(source);
    }
    using Parser::parseFirst;
    bool parseFirst(const xercesc::InputSource& source, xercesc::XMLPScanToken& token) {
        input = &source;
        return Parser::parseFirst(source, token);
    }

    // Whether the parse ends on the first fatal error (the default) or goes on after it; the
    // scanner itself always goes on, so that it can report the expansions.
    void setExitOnFirstFatalError(bool exit) { exitOnFatal = exit; }
    bool getExitOnFirstFatalError() const { return exitOnFatal; }

    void startDocument() override {
        const auto* sized = dynamic_cast<const InputSize*>(input);
        budget.Start(sized != nullptr ? sized->InputUnitsGet() : 0);
        depth = 0;
        Parser::startDocument();
    }

    void error(const unsigned int code, const XMLCh* const domain,
               const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
               const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
               const XMLFileLoc column) override {
        const bool xmlDomain = xercesc::XMLString::equals(domain, xercesc::XMLUni::fgXMLErrDomain);
        if (xmlDomain && code == xercesc::XMLErrs::EntityExpansionLimitExceeded) {
            const xercesc::XMLEntityDecl* entity = Readers()->getCurrentEntity();
            Checked([&] { budget.Referenced(entity != nullptr ? entity->getValueLen() : 0); });
            return;
        }
        Parser::error(code, domain, type, text, systemId, publicId, line, column);
        if (type != xercesc::XMLErrorReporter::ErrType_Fatal || !exitOnFatal) return;
        // What the scanner throws on a fatal error when it exits on the first one.
        if (xmlDomain) throw static_cast<xercesc::XMLErrs::Codes>(code);
        if (xercesc::XMLString::equals(domain, xercesc::XMLUni::fgValidityDomain)) {
            throw static_cast<xercesc::XMLValid::Codes>(code);
        }
    }

    void startElement(const xercesc::XMLElementDecl& element, const unsigned int uri,
                      const XMLCh* const prefix,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                      const XMLSize_t count, const bool isEmpty, const bool isRoot) override {
        if (depth >= kElementDepthLimit) {
            RefuseAt(Readers(), rgo::String(u"Element nesting deeper than 1000 levels refused"));
        }
        if (count > kAttributeLimit) {
            RefuseAt(Readers(), rgo::String(u"More than 10000 attributes on one element refused"));
        }
        for (XMLSize_t at = 0; at < count; ++at) {
            const xercesc::XMLAttr* attribute = attributes.elementAt(at);
            if (!attribute->getSpecified()) {
                Checked(
                    [&] { budget.Produced(xercesc::XMLString::stringLen(attribute->getValue())); });
            }
        }
        ++depth;
        // The DOM parser ends an empty element through endElement, the SAX parser does not.
        emptyStart = isEmpty;
        Parser::startElement(element, uri, prefix, attributes, count, isEmpty, isRoot);
        if (isEmpty && emptyStart) --depth;
        emptyStart = false;
    }
    void endElement(const xercesc::XMLElementDecl& element, const unsigned int uri,
                    const bool isRoot, const XMLCh* const prefix) override {
        if (depth > 0) --depth;
        emptyStart = false;
        Parser::endElement(element, uri, isRoot, prefix);
    }

    void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isPEDecl,
                    const bool isIgnored) override {
        Checked([&] { guard.TextDeclared(entity); });
        Parser::entityDecl(entity, isPEDecl, isIgnored);
        if (!isPEDecl && !isIgnored) Checked([&] { guard.Declared(entity); });
    }
    void startAttList(const xercesc::DTDElementDecl& element) override {
        Checked([&] { guard.AttributeListStarts(); });
        Parser::startAttList(element);
    }
    void attDef(const xercesc::DTDElementDecl& element, const xercesc::DTDAttDef& definition,
                const bool ignoring) override {
        Checked([&] { budget.Produced(xercesc::XMLString::stringLen(definition.getValue())); });
        Parser::attDef(element, definition, ignoring);
    }
    void resetDocType() override {
        Parser::resetDocType();
        guard.Reset();
    }

  private:
    const xercesc::ReaderMgr* Readers() const {
        if constexpr (std::is_base_of_v<xercesc::SAXParser, Parser>) {
            return this->getScanner().getReaderMgr();
        } else {
            return this->getScanner()->getReaderMgr();
        }
    }
    template <class F>
    void Checked(F check) {
        try {
            check();
        } catch (const Refusal& refusal) {
            RefuseAt(Readers(), refusal.message);
        }
    }

    LocalEntityResolver resolver;
    EntityExpansionGuard guard;
    ExpansionBudget budget;
    const xercesc::InputSource* input = nullptr;
    std::uint32_t depth = 0;
    bool emptyStart = false;
    bool exitOnFatal = true;
};

}  // namespace oq::xml
