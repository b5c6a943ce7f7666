#include "host/file_set_list.h"

#include <string>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "foundation/path.h"
#include "host/bulk_url.h"
#include "host/dom_helper.h"
#include "host/error_value.h"
#include "host/xml_parse.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace QRV::fileset {
namespace {

using DataCache::ToIntMsgVq;
using oq::rgo::LessNoCase;

bool NameIs(const xercesc::DOMNode* node, const char16_t* name) {
    return xercesc::XMLString::equals(node->getNodeName(), name);
}

// The file handle of a write probe: write access, sharing reads only, opening or creating.
bool OpensForWriting(const String& path) {
    const oq::platform::FileHandle file =
        oq::platform::FileOpen(path.CStr(), oq::platform::FileAccess::ReadWrite,
                               oq::platform::FileDisposition::OpenAlways);
    if (file == oq::platform::kInvalidFileHandle) return false;
    oq::platform::FileClose(file);
    return true;
}

void ListParse(const String& header, SetList& list) {
    XercesDOMFileParser parser(header.CStr());
    const xercesc::DOMElement* root = domHelper::DocumentFirstChildElementGet(parser.DocumentGet());
    if (root == nullptr) {
        throw ToIntMsgVq("IFileImp", 203, 80)
            << u"The XML file is missing a root element.  This is not a QRV file.";
    }
    if (!NameIs(root, u"kor:qrv")) {
        throw ToIntMsgVq("IFileImp", 207, 80)
            << u"The XML file contents are not in the QRV format.";
    }
    const xercesc::DOMElement* include = domHelper::ChildElementGet(root, u"kor:include");
    std::map<String, bool, LessNoCase> files;
    for (const xercesc::DOMElement* file = domHelper::FirstChildElementGet(include);
         file != nullptr; file = domHelper::NextSiblingElement(file)) {
        if (!NameIs(file, u"file")) continue;
        const char16_t* url = domHelper::AttributeValueGet(file, u"url");
        if (url == nullptr) continue;
        list.urls.emplace_back(url);
        list.resolved.push_back(PathResolve(list.urls.back(), list.folder));
        files.emplace(list.resolved.back(), true);
    }
    list.files.reserve(files.size());
    for (const auto& entry : files) list.files.push_back(entry.first);
}

}  // namespace

namespace {

// The full path name: "." and ".." resolved, and on Windows every '/' made a '\'. The path as
// it is when that fails.
String FullPath(const String& path) {
    std::u16string full;
    if (!oq::platform::FullPathNameGet(path.CStr(), full)) return path;
    return String(full.c_str(), static_cast<std::uint32_t>(full.size()));
}

}  // namespace

String AbsolutePathGet(const String& path) {
    if (!oq::host::BulkUrlIsRelative(path)) return path;
    return FullPath(path);
}

String PathResolve(const String& url, const String& folder) {
    if (!oq::host::BulkUrlIsRelative(url)) return url;
    return FullPath(folder + url);
}

bool PathExists(const String& path) {
    oq::platform::PathInfo info;
    return oq::platform::PathInfoGet(path.CStr(), info);
}

SetList ListRead(const String& header) {
    SetList list;
    list.header = AbsolutePathGet(header);
    oq::rgo::osdep::PathSplitDirName(list.header, &list.folder, nullptr);
    try {
        ListParse(header, list);
    } catch (const xercesc::XMLException&) {
        throw ToIntMsgVq("IFileImp", 233, 80)
            << u"An unknown error occurred during file parsing: XMLException";
    } catch (const xercesc::DOMException&) {
        throw ToIntMsgVq("IFileImp", 236, 80)
            << u"An unknown error occurred during file parsing: DOMException";
    } catch (const xercesc::SAXException&) {
        throw ToIntMsgVq("IFileImp", 239, 80)
            << u"An unknown error occurred during file parsing: SAXException";
    }
    return list;
}

const String* UrlRefused(const SetList& list) {
    oq::platform::FileIdentity header;
    const bool headerKnown = oq::platform::FileIdentityGet(list.header.CStr(), header);
    for (std::size_t i = 0; i < list.urls.size(); ++i) {
        const String& url = list.urls[i];
        if (!oq::host::BulkUrlContained(list.header, url)) return &url;
        oq::platform::PathInfo info;
        if (oq::platform::PathInfoGet(list.resolved[i].CStr(), info) && info.isDirectory) {
            return &url;
        }
        // Another name of the header, a hard link say.
        oq::platform::FileIdentity file;
        if (headerKnown && oq::platform::FileIdentityGet(list.resolved[i].CStr(), file) &&
            file == header) {
            return &url;
        }
    }
    return nullptr;
}

void RefusalThrow(const SetList& list) {
    const String* url = UrlRefused(list);
    if (url == nullptr) return;
    throw ToIntMsgVq("IFileImp", 248, 80)
        << u"The QRV header file refers to '" << *url
        << u"', which cannot be a binary component (qrx) file of this file set. The operation "
           u"was not performed.";
}

bool FilesWritable(const SetList& list) {
    if (!OpensForWriting(list.header)) return false;
    for (const String& file : list.files) {
        if (!OpensForWriting(file)) return false;
    }
    return true;
}

bool HeaderWritable(const String& header) {
    if (!PathExists(AbsolutePathGet(header))) return true;
    const SetList list = ListRead(header);
    if (UrlRefused(list) != nullptr) return false;
    return FilesWritable(list);
}

}  // namespace QRV::fileset
