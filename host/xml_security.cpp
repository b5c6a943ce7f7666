#include "host/xml_security.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "foundation/path.h"
#include "host/replace_all.h"
#include "host/text_append.h"
#include "host/xml_local_source.h"
#include "platform/file_regular.h"
#include "platform/last_error.h"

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

// Refuses a resource at the place of the document that names it.
[[noreturn]] void Refuse(const xercesc::XMLResourceIdentifier& resource,
                         const rgo::String& message) {
    const xercesc::Locator* where = resource.getLocator();
    if (where == nullptr) {
        throw xercesc::SAXParseException(message.CStr(), resource.getPublicId(),
                                         resource.getSystemId(), 0, 0);
    }
    throw xercesc::SAXParseException(message.CStr(), where->getPublicId(), where->getSystemId(),
                                     where->getLineNumber(), where->getColumnNumber());
}

[[noreturn]] void RefuseQuoted(const xercesc::XMLResourceIdentifier& resource,
                               const char16_t* reason, const char16_t* name) {
    rgo::String message(reason);
    message += u"'";
    message += name != nullptr ? name : u"";
    message += u"'";
    Refuse(resource, message);
}

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

char16_t AsciiUpper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
}

// Whether a path component is a DOS device name: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to
// COM9 or LPT1 to LPT9 (also with a superscript 1, 2 or 3), with or without an extension and
// trailing blanks, in any case.
bool IsDeviceName(const char16_t* begin, const char16_t* end) {
    const char16_t* stem = begin;
    while (stem != end && *stem != u'.' && *stem != u':') ++stem;
    while (stem != begin && stem[-1] == u' ') --stem;
    const auto is = [&](const char16_t* name) {
        const char16_t* at = begin;
        for (; *name != 0; ++name, ++at) {
            if (at == stem || AsciiUpper(*at) != *name) return false;
        }
        return at == stem;
    };
    if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL") || is(u"CONIN$") || is(u"CONOUT$")) {
        return true;
    }
    // COM and LPT take one digit.
    if (stem - begin == 4) {
        const char16_t digit = begin[3];
        const bool com = AsciiUpper(begin[0]) == u'C' && AsciiUpper(begin[1]) == u'O' &&
                         AsciiUpper(begin[2]) == u'M';
        const bool lpt = AsciiUpper(begin[0]) == u'L' && AsciiUpper(begin[1]) == u'P' &&
                         AsciiUpper(begin[2]) == u'T';
        if ((com || lpt) && ((digit >= u'1' && digit <= u'9') || digit == u'\u00B9' ||
                             digit == u'\u00B2' || digit == u'\u00B3')) {
            return true;
        }
    }
    return false;
}

// Whether `path` is under `folder`, without a ".." component that could leave it. ASCII
// letters compare without regard to case, as Windows names do.
bool IsUnder(const rgo::String& path, const rgo::String& folder) {
    const std::uint32_t length = folder.Length();
    if (length == 0 || path.Length() <= length) return false;
    const char16_t* text = path.CStr();
    for (std::uint32_t at = 0; at < length; ++at) {
        const char16_t a = text[at];
        const char16_t b = folder.CStr()[at];
        if (AsciiUpper(a) != AsciiUpper(b) && !(IsSeparator(a) && IsSeparator(b))) return false;
    }
    if (!IsSeparator(text[length]) && !IsSeparator(text[length - 1])) return false;
    for (const char16_t* at = text + length; *at != 0; ++at) {
        if (at[0] == u'.' && at[1] == u'.' && IsSeparator(at[-1]) &&
            (at[2] == 0 || IsSeparator(at[2]))) {
            return false;
        }
    }
    return true;
}

// Whether a Windows path reaches beyond the local files: a UNC path (two leading separators,
// "\\server\share", "//server/share", and the device namespaces "\\.\" and "\\?\") would
// open a network connection, offering the user's credentials, or a device; so would a DOS
// device name in any component. A UNC path under the folder of the referring file, or under
// the trusted folder, is as local as that folder, which the host gave (a file set or a model
// directory on a share).
bool WindowsPathReachesOut(const rgo::String& path, const char16_t* base, const char16_t* trusted) {
    const char16_t* text = path.CStr();
    const char16_t* component = text;
    for (const char16_t* at = text;; ++at) {
        if (*at == 0 || IsSeparator(*at)) {
            if (IsDeviceName(component, at)) return true;
            if (*at == 0) break;
            component = at + 1;
        }
    }
    if (!(IsSeparator(text[0]) && IsSeparator(text[1]))) return false;
    if (trusted != nullptr && *trusted != 0 && IsUnder(path, rgo::String(trusted))) return false;
    rgo::String basePath;
    return base == nullptr || !LocalPathOf(base, basePath) ||
           !IsUnder(path, rgo::osdep::PathParent(basePath));
}

// Neither object holds Xerces memory, so they may outlive the library's stop.
LocalEntityResolver sharedResolver;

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
    parser.setXMLEntityResolver(&sharedResolver);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(Security());
}

}  // namespace

static bool SystemIdPath(const char16_t* systemId, const char16_t* base, rgo::String& path) {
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

bool SystemIdLocalPath(const char16_t* systemId, const char16_t* base, rgo::String& path,
                       const char16_t* trustedFolder) {
    if (!SystemIdPath(systemId, base, path)) return false;
    return platform::kNativePathStyle != platform::PathStyle::Windows ||
           !WindowsPathReachesOut(path, base, trustedFolder);
}

void LocalEntityResolver::TrustedFolderSet(const char16_t* folder) {
    trusted = folder != nullptr ? folder : u"";
}

xercesc::InputSource* LocalEntityResolver::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
    const char16_t* const id = resource->getSystemId();
    // The external DTD subset and every external general or parameter entity.
    if (resource->getResourceIdentifierType() == xercesc::XMLResourceIdentifier::ExternalEntity) {
        RefuseQuoted(*resource, u"External entity refused: ", id);
    }
    rgo::String path;
    if (!SystemIdLocalPath(id, resource->getBaseURI(), path, trusted.CStr())) {
        rgo::String message(u"External resource refused, not a local file: ");
        message += id != nullptr ? id : u"";
        Refuse(*resource, message);
    }
    // A relative id without a file to resolve it against (a parse from a string) would name a
    // file of the working directory.
    if (!rgo::osdep::PathIsAbsolute(path)) {
        RefuseQuoted(*resource, u"External resource refused, no base path: ", id);
    }
    const platform::FileHandle file = platform::FileOpenRegular(path.CStr());
    if (file == platform::kInvalidFileHandle) {
        if (platform::LastErrorGet() == platform::kErrorNotRegularFile) {
            Refuse(*resource, NotRegularFileMessage(path.CStr()));
        }
        // The parser reports that it could not open the source.
        return new LocalFileInputSource(path.CStr());
    }
    xercesc::InputSource* source = nullptr;
    try {
        source = new LocalFileInputSource(file, path.CStr());
    } catch (...) {
        platform::FileClose(file);
        throw;
    }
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
