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
    // A folder the host gave (the model directory), under which a system id may name files on
    // a network share (see SystemIdLocalPath).
    void TrustedFolderSet(const char16_t* folder);

  private:
    rgo::String trusted;
};

// The local path of a system id, resolved against `base`; false when the id (or the base, for a
// relative id) names anything but a local file. A "file:" URI loses its scheme, an empty or
// "localhost" authority and its percent escapes (UTF-8 bytes). On Windows a path is no local
// file when it is a UNC path (also "file://server/share", "//server/share" and the device
// namespaces "\\.\" and "\\?\") outside the folder of `base` and outside `trustedFolder`,
// or when any of its components is a DOS device name (CON, NUL, COM1, ..., with or without an
// extension).
bool SystemIdLocalPath(const char16_t* systemId, const char16_t* base, rgo::String& path,
                       const char16_t* trustedFolder = nullptr);

}  // namespace oq::xml
