// The one hardening of every XML parser of the system: no network, no external DTD subset and no
// external entity, only XML Schema documents as external resources, read as local regular files
// through the platform layer, and a limit on entity expansion. Every parser is a HardenedParser
// (xml_entity_guard.h), which is configured through ParserHarden and adds the expansion budget,
// the depth and attribute limits and the located refusals.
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
// objects that hold no Xerces memory, so they outlive every parse.
void ParserHarden(xercesc::XercesDOMParser& parser);
void ParserHarden(xercesc::SAXParser& parser);

// Refuses the external DTD subset and every external general or parameter entity ("External
// entity refused: '<system id>'"). Resolves the system ids of schema documents without a
// scheme, or with "file:", to local files: relative ones against the directory of the referring
// entity's system id; a relative id without such a directory (a text parsed from a string) is
// refused, as is any other scheme ("http:", "ftp:", ...) and, before it is read, a file that is
// no regular file. Every refusal is a SAXParseException at the place of the referring document
// that names the resource, thrown before anything is opened.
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
