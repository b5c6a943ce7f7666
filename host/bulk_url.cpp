#include "host/bulk_url.h"

namespace oq::host {

using oq::rgo::String;
using oq::rgo::osdep::PathStyle;

bool BulkUrlIsRelative(const String& url, PathStyle style) {
    if (url.IsEmpty()) return false;
    const char16_t first = *url.Begin();
    if (first == u'/' || first == u'\\') return false;
    if (style == PathStyle::Windows && url.Length() >= 2 && *url[1] == u':' &&
        ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z'))) {
        return false;
    }
    return true;
}

bool BulkUrlContained(const String& header, const String& url, PathStyle style) {
    if (url.IsEmpty()) return false;
    const String normalHeader = oq::rgo::osdep::PathNormalize(header, style);
    if (normalHeader.IsEmpty()) return false;
    String folder = oq::rgo::osdep::PathParent(normalHeader, style);
    if (folder.IsEmpty()) return false;
    oq::rgo::osdep::PathAppendSeparator(folder, style);
    // Windows reads '/' as a separator too; the Windows-style path rules do not.
    String text = url;
    if (style == PathStyle::Windows) {
        for (char16_t* unit = text.Begin(); unit != text.End(); ++unit) {
            if (*unit == u'/') *unit = u'\\';
        }
    }
    const String joined =
        BulkUrlIsRelative(text, style) ? oq::rgo::osdep::PathCombine(folder, text, style) : text;
    const String path = oq::rgo::osdep::PathNormalize(joined, style);
    if (path.Length() <= folder.Length()) return false;
    if (path.CompareNoCase(0, folder.Length(), folder.CStr(), folder.Length()) != 0) return false;
    // "a/b" below the folder "a/" is inside; "a/b" against the folder "a" would not reach here,
    // as the folder always ends in its separator.
    return path.CompareNoCase(normalHeader) != 0;
}

}  // namespace oq::host
