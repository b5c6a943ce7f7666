/*
 * Maps a data-model URI to a file path and compares the versions that such URIs carry. Resolve
 * sorts the stored uri into cases: a virtual address goes through ModelFileGet and then
 * CaseLookup, a URL or absolute path is just decoded, and a relative path is joined to a folder
 * and checked by PathInFolder. ResolveNormalised runs Resolve first and evens out the separators
 * afterwards. The members are set in the constructor and only read later, so calls on one instance
 * do not depend on each other. The static ModelUriParse feeds the version rules IsNotNewer and
 * IsCompatibleNewer.
 */
#include "model/uri_helper.h"

#include "foundation/dir_list.h"
#include "foundation/integer_text.h"
#include "host/error_value.h"
#include "host/interfaces/namespace_base.h"
#include "host/replace_all.h"
#include "platform/fs.h"

namespace QRV {

namespace {

using oq::rgo::String;
using oq::rgo::osdep::PathStyle;

constexpr char16_t kDataModels[] = u"DataModels/";
// sizeof also counts the closing zero unit, hence the minus 1: 11 units for "DataModels/".
constexpr std::uint32_t kDataModelsLength = sizeof(kDataModels) / sizeof(char16_t) - 1;

std::uint32_t NamespaceBaseLength() {
    static const std::uint32_t length = String(DataCache::kNamespaceBase).Length();
    return length;
}

bool IsTrimUnit(char16_t unit) {
    return unit == u' ' || unit == u'\n' || unit == u'\r' || unit == u'\t';
}

bool PathExists(const String& path) {
    oq::platform::PathInfo attributes;
    return oq::platform::PathInfoGet(path.CStr(), attributes);
}

// Every '/' and '\' of `text` from `start` on made `separator`.
void SeparatorsMake(String& text, char16_t separator, std::uint32_t start = 0) {
    // `start` may equal the length, which changes nothing, but must not exceed it, since the loop
    // stops only on meeting End(). Units are swapped one for one, so the length and offsets into
    // the text stay valid.
    for (char16_t* at = text[start]; at != text.End(); ++at) {
        if (*at == u'/' || *at == u'\\') *at = separator;
    }
}

// The text with each run of separators made one, as the file system reads it (so that no empty
// component can take up a ".."); the two units of a UNC root stay.
String SeparatorRunsCollapsed(const String& text, PathStyle style) {
    String result;
    for (std::uint32_t at = 0; at < text.Length(); ++at) {
        // Units 0 and 1 are copied whatever they are, which keeps a UNC root: "//srv//s" becomes
        // "//srv/s" and "///a" becomes "//a".
        if (at >= 2 && oq::rgo::osdep::PathIsSeparator(*text[at], style) &&
            oq::rgo::osdep::PathIsSeparator(*text[at - 1], style)) {
            continue;
        }
        result += *text[at];
    }
    return result;
}

// The path lies in `folder` (compared without case, at a separator boundary).
bool PathInFolder(const String& path, const String& folder, PathStyle style) {
    if (path.IsEmpty() || folder.IsEmpty()) return false;
    String normalised = oq::rgo::osdep::PathNormalize(SeparatorRunsCollapsed(folder, style), style);
    if (normalised.IsEmpty()) return false;
    const char16_t last = *normalised[normalised.Length() - 1];
    // The closing separator keeps a sibling with the same beginning from matching: folder "C:\m"
    // becomes "C:\m\", so "C:\m2\x" fails at its fifth unit, '2' against '\'. The folder's own
    // path without a closing separator is too short and fails as well.
    if (!oq::rgo::osdep::PathIsSeparator(last, style)) {
        normalised += style == PathStyle::Windows ? u'\\' : u'/';
    }
    const std::uint32_t length = normalised.Length();
    if (path.Length() < length) return false;
    // A folder without a separator after its volume ("C:" or "/") still ends in one here, so
    // comparing the folder's units includes the boundary.
    for (std::uint32_t at = 0; at < length; ++at) {
        const char16_t a = *path[at];
        const char16_t b = *normalised[at];
        // Two separators match even when they are different characters, so '/' in one text agrees
        // with '\' in the other.
        if (oq::rgo::osdep::PathIsSeparator(a, style) &&
            oq::rgo::osdep::PathIsSeparator(b, style)) {
            continue;
        }
        if (oq::rgo::CompareNoCase(path[at], path[at] + 1, normalised[at], normalised[at] + 1) !=
            0) {
            return false;
        }
    }
    return true;
}

}  // namespace

uriHelper::uriHelper(DataCache::IKorInfoVq* info, const String& base, const String& uri,
                     const String& suffix, PathStyle style)
    : uri(uri), suffix(suffix), info(info), style(style) {
    // Set in the body because SeparatorEnsure reads `style`, which is declared after `base` and so
    // would not be initialised yet if `base` were built from it in the initialiser list.
    this->base = SeparatorEnsure(base);
}

uriHelper::~uriHelper() = default;

bool uriHelper::IsVirtualAddress(const String& text) {
    static const String prefix = String(DataCache::kNamespaceBase) + kDataModels;
    const std::uint32_t length = prefix.Length();
    // The length test comes first so that Begin() + length stays inside the text. It is strict, so
    // the bare prefix with nothing after it is no virtual address; ModelFileGet relies on that.
    return text.Length() > length && oq::rgo::CompareNoCase(text.Begin(), text.Begin() + length,
                                                            prefix.Begin(), prefix.End()) == 0;
}

bool uriHelper::HasScheme(const String& text) {
    // The "://" counts at any position, not just after a leading scheme name.
    return text.Find(String(u"://")) != String::npos;
}

bool uriHelper::IsSeparator(char16_t unit) const {
    return oq::rgo::osdep::PathIsSeparator(unit, style);
}

char16_t uriHelper::Separator() const {
    return style == PathStyle::Windows ? u'\\' : u'/';
}

String uriHelper::SeparatorEnsure(const String& text) const {
    if (text.IsEmpty()) return text;
    const char16_t last = *text[text.Length() - 1];
    if (HasScheme(text)) {
        // Only '/' closes a URL, whatever the style; one that ends in '\' still gets a '/' added.
        return last == u'/' ? text : text + u"/";
    }
    if (IsSeparator(last)) return text;
    String result(text);
    result += Separator();
    return result;
}

String uriHelper::ModelDirectoryGet() const {
    return info.Get() != nullptr ? info.Get()->ModelDirectoryGet() : String();
}

String uriHelper::Trim(const String& text, const char16_t* set) {
    const String units(set);
    const std::uint32_t first = text.FindFirstNotOf(units);
    if (first == String::npos) return String();
    // Once a first unit to keep is found, a last one exists too, so no second npos test is needed.
    // With blanks as the set, " ab " gives first 1, last 2 and a length of 2.
    const std::uint32_t last = text.FindLastNotOf(units);
    return text.Substring(first, last - first + 1);
}

String uriHelper::UriToPath(const String& text) {
    String path(text);
    // The blank must be decoded before the percent sign. "%2520" holds no "%20" at first and ends
    // as "%20"; in the opposite order it would be decoded twice and end as a blank.
    oq::xml::dom::ReplaceAllInPlace(path, u"%20", u" ");
    oq::xml::dom::ReplaceAllInPlace(path, u"%25", u"%");
    return path;
}

void uriHelper::NotFoundThrow() const {
    throw DataCache::ToIntMsgVq(DataCache::cErrFile,
                                String(u"Data model \"") + uri + u"\" not found!");
}

String uriHelper::CaseLookup(const String& path, std::uint32_t below) const {
    if (PathExists(path)) return path;
    // The first `below` units are taken over unchecked; only the components after them are looked
    // up. `below` must not exceed the path's length.
    String found(path.Begin(), below);
    std::uint32_t start = below;
    while (start < path.Length()) {
        std::uint32_t end = start;
        while (end < path.Length() && !IsSeparator(*path[end])) ++end;
        const String name(path[start], end - start);
        const bool last = end == path.Length();
        String candidate = found + name;
        // An empty name, as between two separators, is passed through without a lookup. A name
        // that exists as spelled is kept, so the directory is listed only on a miss.
        if (!name.IsEmpty() && !PathExists(candidate)) {
            const oq::rgo::Vector<String> listed = oq::rgo::osdep::DirectoryList(found, name);
            const String* best = nullptr;
            String bestName;
            for (const String* entry = listed.Begin(); entry != listed.End(); ++entry) {
                const String entryName = oq::rgo::osdep::PathLastComponent(*entry, style);
                if (entryName.CompareNoCase(name) != 0) continue;
                // Taking the ordinally smallest name makes the result independent of the order in
                // which the directory lists its entries: of "ABC" and "Abc", "ABC" wins.
                if (best == nullptr || entryName.Compare(bestName) < 0) {
                    best = entry;
                    bestName = entryName;
                }
            }
            if (best == nullptr) {
                // From here on the URI's own spelling.
                return found + String(path[start], path.Length() - start);
            }
            candidate = found + bestName;
        }
        found = candidate;
        // Leaves before path[end] is read, because for the last component `end` is the path's
        // length and no separator follows.
        if (last) break;
        found += *path[end];
        start = end + 1;
    }
    return found;
}

String uriHelper::ModelFileGet(const String& u) const {
    const String dir = ModelDirectoryGet();
    const std::uint32_t baseLength = NamespaceBaseLength();
    // `u` must be a virtual address, so that `rest` is not empty when its last unit is read. For
    // the namespace base + "DataModels/A/B/1_0", `rest` becomes "DataModels/A/B/1_0/" and `stem`
    // "A_B_1_0". `dir` is put in front as it is, with no separator added.
    String rest = u.Substring(baseLength);
    const char16_t last = *rest[rest.Length() - 1];
    if (last != u'/' && last != u'\\') rest += u"/";
    String stem = u.Substring(baseLength + kDataModelsLength);
    for (char16_t* at = stem.Begin(); at != stem.End(); ++at) {
        if (*at == u'/' || *at == u'\\') *at = u'_';
    }
    String path = dir + rest + stem;
    // In the POSIX style the model directory keeps its own spelling, since '\' can be part of a
    // file name there. In the Windows style the whole path is converted.
    SeparatorsMake(path, Separator(), dir.Length());
    if (style == PathStyle::Windows) SeparatorsMake(path, u'\\');

    static const String report =
        String(DataCache::kNamespaceBase) + u"datamodels/pelvor/report/1_0";
    static const String view = String(DataCache::kNamespaceBase) + u"DataModels/Pelvor/View/1_0";
    if (u.CompareNoCase(report) == 0 || u.CompareNoCase(view) == 0) {
        const String variant = CaseLookup(path + u"a.xml", dir.Length());
        // CaseLookup returns a path even when nothing matched, so the file's existence has to be
        // tested again. The test is made on the ".xml" file whatever suffix the caller will add.
        if (PathExists(variant)) {
            // The names as found, without ".xml": the caller's suffix follows the "a".
            path = variant.Substring(0, variant.Length() - 4);
        }
    }
    return path;
}

String uriHelper::Resolve() const {
    if (IsVirtualAddress()) {
        // No "." or ".." component may lead out of the model directory.
        const std::uint32_t baseLength = NamespaceBaseLength();
        std::uint32_t start = baseLength;
        // Runs one step past the last unit so that the final component is judged too; the length
        // test comes first, so that position is never read. ".." is refused, while "..." is an
        // ordinary name.
        for (std::uint32_t at = baseLength; at <= uri.Length(); ++at) {
            if (at == uri.Length() || *uri[at] == u'/' || *uri[at] == u'\\') {
                const std::uint32_t length = at - start;
                if ((length == 1 && *uri[start] == u'.') ||
                    (length == 2 && *uri[start] == u'.' && *uri[start + 1] == u'.')) {
                    NotFoundThrow();
                }
                start = at + 1;
            }
        }
        const String path = ModelFileGet(uri) + suffix;
        // ModelFileGet keeps the model directory at the front with its length unchanged, so that
        // length marks where the lookup starts.
        return CaseLookup(path, ModelDirectoryGet().Length());
    }
    if (HasScheme(uri)) return UriToPath(uri);
    // In the Windows style a path written with '/' ("C:/m/x.xml", "//srv/s/x.xml") is
    // absolute as well.
    String absoluteTest(uri);
    if (style == PathStyle::Windows) SeparatorsMake(absoluteTest, u'\\');
    if (oq::rgo::osdep::PathIsAbsolute(absoluteTest, style)) return UriToPath(uri);

    String folder;
    String path;
    if (!HasScheme(base) && !oq::rgo::osdep::PathIsAbsolute(base, style)) {
        folder = oq::rgo::osdep::PathCurrentDirectory();
        path = oq::rgo::osdep::PathNormalize(
            oq::rgo::osdep::PathMakeAbsolute(UriToPath(uri), folder, style), style);
    } else {
        path = UriToPath(base + uri);
        // A URL base gives a URL, which is returned before the file-system steps below could alter
        // it.
        if (HasScheme(path)) return path;
        folder = base;
        if (!oq::rgo::osdep::PathIsAbsolute(path, style)) {
            path = oq::rgo::osdep::PathMakeAbsolute(path, oq::rgo::osdep::PathCurrentDirectory(),
                                                    style);
        }
        path = oq::rgo::osdep::PathNormalize(path, style);
    }
    // '..' may not climb out of the folder: judged on the path in its final form.
    String final(path);
    // ResolveNormalised changes separators after this check, so the check works on a copy already
    // changed the same way. With base "C:\m\", "a\..\x.xml" ends as "C:\m\x.xml" and passes, while
    // "..\x.xml" ends as "C:\x.xml" and throws.
    SeparatorsMake(final, Separator());
    if (!PathInFolder(oq::rgo::osdep::PathNormalize(SeparatorRunsCollapsed(final, style), style),
                      folder, style)) {
        NotFoundThrow();
    }
    return path;
}

String uriHelper::ResolveNormalised() const {
    String path = Resolve();
    if (HasScheme(path)) {
        SeparatorsMake(path, u'/');
    } else {
        SeparatorsMake(path, Separator());
    }
    return path;
}

bool uriHelper::ModelUriParse(const String& u, String& nameSpace,
                              std::vector<std::uint32_t>& version) {
    version.clear();
    if (!IsVirtualAddress(u)) return false;
    const std::uint32_t slash = u.ReverseFind(u'/');
    if (slash == String::npos) return false;
    // Written before the version is read, so `nameSpace` may have changed, and `version` may hold
    // the first few numbers, even when the result is false.
    nameSpace = u.Substring(0, slash);
    const char16_t* at = u[slash + 1];
    const char16_t* const end = u.End();
    while (at != end) {
        while (at != end && *at == u'_') ++at;
        // Runs of '_' and those at either end count for nothing: "_1__2_" gives 1 and 2. Past this
        // point the token has at least one unit, which the look at tokenEnd - 1 needs.
        if (at == end) break;
        const char16_t* tokenEnd = at;
        while (tokenEnd != end && *tokenEnd != u'_') ++tokenEnd;
        // Blanks at an end, or nothing but blanks, make the version unreadable.
        if (IsTrimUnit(*at) || IsTrimUnit(*(tokenEnd - 1))) return false;
        const String token(at, tokenEnd);
        const char16_t* consumed = nullptr;
        const std::uint32_t number = oq::util::conv::TextToUInt32(token.CStr(), &consumed);
        // The conversion must use up the whole token, so "1a" is refused rather than read as 1.
        if (consumed != token.End()) return false;
        version.push_back(number);
        at = tokenEnd;
    }
    return !version.empty();
}

namespace {

// The versions of the model URIs `t` and `u`; false when either is no model URI or their
// namespaces differ.
bool SameSpaceVersionsGet(const String& t, const String& u, std::vector<std::uint32_t>& vt,
                          std::vector<std::uint32_t>& vu) {
    String tSpace;
    String uSpace;
    // On success both lists hold at least one number, which lets IsCompatibleNewer read element 0
    // without a test.
    if (!uriHelper::ModelUriParse(t, tSpace, vt) || !uriHelper::ModelUriParse(u, uSpace, vu)) {
        return false;
    }
    return tSpace.CompareNoCase(uSpace) == 0;
}

}  // namespace

bool uriHelper::IsNotNewer(const String& t, const String& u) {
    if (t.CompareNoCase(u) == 0) return true;
    std::vector<std::uint32_t> vt;
    std::vector<std::uint32_t> vu;
    if (!SameSpaceVersionsGet(t, u, vt, vu)) return false;
    const std::size_t m = vt.size() < vu.size() ? vt.size() : vu.size();
    for (std::size_t i = 0; i < m; ++i) {
        // The first differing number decides, the major one included: target 2_0 accepts 1_5, and
        // target 1_2 accepts 1_1 but not 1_3.
        if (vu[i] != vt[i]) return vu[i] < vt[i];
    }
    if (vt.size() > m) return true;
    if (vu.size() > m) {
        // Extra numbers in `u` are harmless only when all are zero: target 1_0 accepts 1_0_0 but
        // not 1_0_1.
        for (std::size_t i = m; i < vu.size(); ++i) {
            if (vu[i] != 0) return false;
        }
        return true;
    }
    return false;
}

bool uriHelper::IsCompatibleNewer(const String& t, const String& u) {
    if (t.CompareNoCase(u) == 0) return true;
    std::vector<std::uint32_t> vt;
    std::vector<std::uint32_t> vu;
    if (!SameSpaceVersionsGet(t, u, vt, vu)) return false;
    // A different major number rules the pair out in both directions, so the loop below starts at
    // index 1.
    if (vt[0] != vu[0]) return false;
    const std::size_t m = vt.size() < vu.size() ? vt.size() : vu.size();
    for (std::size_t i = 1; i < m; ++i) {
        if (vu[i] != vt[i]) return vu[i] > vt[i];
    }
    // All shared numbers are equal here, so the count decides: 1_0_1 is newer than target 1_0, but
    // 1_0 is not newer than target 1_0_1.
    return vu.size() >= vt.size();
}

}  // namespace QRV
