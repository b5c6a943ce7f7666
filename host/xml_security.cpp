#include "host/xml_security.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "foundation/path.h"
#include "host/replace_all.h"
#include "host/text_append.h"
#include "host/xml_local_source.h"

namespace oq::xml {

namespace {

bool IsAsciiLetter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// The length of a URI scheme ("http" of "http://"), 0 when there is none. One letter before
// the colon is a drive ("C:\x"), not a scheme.
std::uint32_t SchemeLength(const char16_t* text) {
    if (!IsAsciiLetter(text[0])) {
        return 0;
    }
    std::uint32_t at = 1;
    for (; text[at] != u':'; ++at) {
        const char16_t unit = text[at];
        if (!IsAsciiLetter(unit) && !(unit >= u'0' && unit <= u'9') && unit != u'+' &&
            unit != u'-' && unit != u'.') {
            return 0;
        }
    }
    return at >= 2 ? at : 0;
}

bool IsFileScheme(const char16_t* text, std::uint32_t length) {
    static constexpr char16_t kFile[] = u"file";
    if (length != 4) {
        return false;
    }
    for (std::uint32_t at = 0; at < 4; ++at) {
        if ((text[at] | 0x20) != kFile[at]) {
            return false;
        }
    }
    return true;
}

int HexValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

// The path of a "file:" URI after its scheme and colon: "//" + authority is dropped when the
// authority is empty or "localhost" (kept as a UNC root otherwise), then "%XX" escapes are
// decoded as UTF-8 bytes. On Windows a drive after the root slash ("/C:/x") loses the slash
// and every '/' of the URI becomes the native '\', which alone separates there.
rgo::String FileUriPath(const char16_t* rest) {
    constexpr bool windows = platform::kNativePathStyle == platform::PathStyle::Windows;
    if (rest[0] == u'/' && rest[1] == u'/') {
        static constexpr char16_t kLocalhost[] = u"localhost";
        std::uint32_t at = 0;
        while (kLocalhost[at] != 0 && (rest[2 + at] | 0x20) == kLocalhost[at]) ++at;
        if (rest[2] == u'/') {
            rest += 2;
        } else if (kLocalhost[at] == 0 && rest[2 + at] == u'/') {
            rest += 2 + at;
        }
    }
    if (windows && rest[0] == u'/' && IsAsciiLetter(rest[1]) && rest[2] == u':') {
        ++rest;
    }
    rgo::String path;
    rgo::StringA bytes;
    for (const char16_t* at = rest;; ++at) {
        int high = -1;
        int low = -1;
        if (*at == u'%' && (high = HexValue(at[1])) >= 0 && (low = HexValue(at[2])) >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
            continue;
        }
        if (!bytes.IsEmpty()) {
            DataCache::AppendUtf8Lossy(path, bytes.Begin(), bytes.End());
            bytes.Resize(0);
        }
        if (*at == 0) {
            break;
        }
        path += windows && *at == u'/' ? u'\\' : *at;
    }
    return path;
}

// A system id without a scheme, as the system writes paths into schemas and schema locations
// ('/' separators, ' ' as "%20", '%' as "%25"): "%20" becomes a blank, then "%25" becomes '%'
// (nothing else is decoded), and on Windows every '/' becomes the '\' that alone separates there.
rgo::String PlainIdPath(const char16_t* systemId) {
    constexpr bool windows = platform::kNativePathStyle == platform::PathStyle::Windows;
    rgo::String path(systemId);
    dom::ReplaceAllInPlace(path, u"%20", u" ");
    dom::ReplaceAllInPlace(path, u"%25", u"%");
    if (windows) {
        for (char16_t* at = path.Begin(); at != path.End(); ++at) {
            if (*at == u'/') *at = u'\\';
        }
    }
    return path;
}

// The local path named by a system id alone; false for a scheme other than "file:".
bool LocalPathOf(const char16_t* systemId, rgo::String& path) {
    const std::uint32_t scheme = SchemeLength(systemId);
    if (scheme == 0) {
        path = PlainIdPath(systemId);
        return true;
    }
    if (!IsFileScheme(systemId, scheme)) {
        return false;
    }
    path = FileUriPath(systemId + scheme + 1);
    return true;
}

[[noreturn]] void Refuse(const xercesc::XMLResourceIdentifier& resource) {
    rgo::String message(u"External resource refused, not a local file: ");
    message += resource.getSystemId();
    throw xercesc::SAXParseException(message.CStr(), resource.getPublicId(), resource.getSystemId(),
                                     0, 0);
}

// Neither object holds Xerces memory, so they may outlive the library's stop.
LocalEntityResolver resolver;

xercesc::SecurityManager* Security() {
    static xercesc::SecurityManager* const security = [] {
        static xercesc::SecurityManager manager;
        manager.setEntityExpansionLimit(kEntityExpansionLimit);
        return &manager;
    }();
    return security;
}

template <class Parser>
void Harden(Parser& parser) {
    parser.setXMLEntityResolver(&resolver);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(Security());
}

}  // namespace

bool SystemIdLocalPath(const char16_t* systemId, const char16_t* base, rgo::String& path) {
    if (systemId == nullptr || !LocalPathOf(systemId, path)) {
        return false;
    }
    if (rgo::osdep::PathIsAbsolute(path) || base == nullptr || *base == 0) {
        return true;
    }
    // A base without a scheme is the referring file's own system id: a local path already.
    rgo::String basePath;
    if (SchemeLength(base) == 0) {
        basePath = base;
    } else if (!LocalPathOf(base, basePath)) {
        return false;
    }
    path = rgo::osdep::PathCombine(rgo::osdep::PathParent(basePath), path);
    return true;
}

xercesc::InputSource* LocalEntityResolver::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
    rgo::String path;
    if (!SystemIdLocalPath(resource->getSystemId(), resource->getBaseURI(), path)) {
        Refuse(*resource);
    }
    xercesc::InputSource* source = new LocalFileInputSource(path.CStr());
    source->setPublicId(resource->getPublicId());
    return source;
}

void ParserHarden(xercesc::XercesDOMParser& parser) {
    Harden(parser);
}

void ParserHarden(xercesc::SAXParser& parser) {
    Harden(parser);
}

}  // namespace oq::xml
