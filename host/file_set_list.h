// The internals of the file-set operations: the one reading of a header's list of files, the
// path rules of the list, and the refusals that keep an operation inside its set.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/string_base.h"
#include "foundation/text_compare.h"

namespace QRV::fileset {

using oq::rgo::String;

// A path made absolute against the current directory when it is relative (the url rule of
// oq::host::BulkUrlIsRelative), with "." and ".." resolved; otherwise, or when that fails,
// the path as it is.
String AbsolutePathGet(const String& path);
// A url read against the header's folder (ending in its separator): the full path of the two
// joined for a relative url ("." and ".." resolved), any other url as it is.
String PathResolve(const String& url, const String& folder);
// Whether anything (a folder too) is at the path.
bool PathExists(const String& path);

// What a header lists.
struct SetList {
    String header;  // absolute
    String folder;  // the header's drive and directory, ending in its separator
    // The bulk files, each once, in no-case order: the first of a no-case spelling stays.
    std::vector<String> files;
    // Every "url" of a "file" element in document order, and each one resolved.
    std::vector<String> urls;
    std::vector<String> resolved;
};

// Parses the header once (the path as given). A parse failure throws host error 80 with the
// text of its kind (XMLException, DOMException, SAXException); a header that is not a QRV
// header throws 80 too.
SetList ListRead(const String& header);

// The first url of the list that the set may not follow: empty, leaving the header's folder,
// naming the header itself or naming a folder. Null when there is none.
const String* UrlRefused(const SetList& list);
// Throws line 248 for a refused url.
void RefusalThrow(const SetList& list);

// Whether every file of the list opens for writing; a missing bulk file is created empty.
bool FilesWritable(const SetList& list);
// The write check of a header: true when nothing is at the path; false for a set that names a
// refused url (nothing is probed then); otherwise whether every file opens for writing.
bool HeaderWritable(const String& header);

}  // namespace QRV::fileset
