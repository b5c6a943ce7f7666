// The two rules on the url of a bulk file in a header, shared by the include layer and the
// file-set operations: when a url is relative to the header's folder, and when the file it
// names belongs to the set (lies in the header's folder or below it and is not the header).
#pragma once

#include "foundation/path.h"
#include "foundation/string_base.h"

namespace oq::host {

// Not empty, not starting with '/' or '\' and, in the Windows style, not starting with a
// letter and ':'. Such a url is joined to the header's folder.
bool BulkUrlIsRelative(const oq::rgo::String& url,
                       oq::rgo::osdep::PathStyle style = oq::rgo::osdep::kNativeStyle);

// Whether `url`, read against the absolute path of its header, names a file inside the header's
// folder or one of its subfolders other than the header itself. The path is resolved and
// normalised by its text; folders are compared without case at a separator boundary. An empty
// url, one that climbs out of the folder, one on another drive or share and one that names the
// header give false.
bool BulkUrlContained(const oq::rgo::String& header, const oq::rgo::String& url,
                      oq::rgo::osdep::PathStyle style = oq::rgo::osdep::kNativeStyle);

}  // namespace oq::host
