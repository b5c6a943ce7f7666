// The one hardening of every XML parser of the system: no network, only local files as external
// entities (DTDs, external entities, schema documents), read through the platform layer, and a
// limit on entity expansion. Every parser is a HardenedParser (xml_entity_guard.h), which is
// configured through ParserHarden and also counts the expansions the DTD scanner makes.
#pragma once

#include <cstdint>

#include <xercesc/util/XMLEntityResolver.hpp>

#include "foundation/string_base.h"

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
class SAXParser;
XERCES_CPP_NAMESPACE_END

namespace oq::xml {

// Entity references a document may expand in all (the SecurityManager's limit); the system's
// own files declare no entities.
inline constexpr std::uint32_t kEntityExpansionLimit = 50000;

// Sets the local-only entity resolver, turns off Xerces' own resolution (which would fetch
// URLs) and sets the entity-expansion limit. The resolver and the security manager are shared
// objects without state, so they outlive every parse.
void ParserHarden(xercesc::XercesDOMParser& parser);
void ParserHarden(xercesc::SAXParser& parser);

// Resolves system ids without a scheme, or with "file:", to local files: relative ones against
// the directory of the referring entity's system id (the current directory when that is no
// path). Any other system id ("http:", "ftp:", ...) is refused with a SAXParseException naming
// it, before anything is opened.
class LocalEntityResolver : public xercesc::XMLEntityResolver {
  public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;
};

// The local path of a system id, resolved against `base`; false when the id (or the base, for a
// relative id) names anything but a local file. A "file:" URI loses its scheme, an empty or
// "localhost" authority and its percent escapes (UTF-8 bytes).
bool SystemIdLocalPath(const char16_t* systemId, const char16_t* base, rgo::String& path);

}  // namespace oq::xml
