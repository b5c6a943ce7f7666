/*
 * Applies the path rules to text alone, touching the system only to read the current directory.
 * Two questions carry them: whether a unit separates, and how long the absolute root is; the
 * absolute test, the volume length and the stripping of separators all start from RootLength.
 * PathNormalize takes absolute paths, so a relative one goes through PathMakeAbsolute first. The
 * splitting functions funnel into PathSplit, which scans the text once and cuts it at the colon,
 * separator and dot it found.
 */
#include "foundation/path.h"

#include <cstdint>

#include "foundation/exception.h"
#include "foundation/numeric_cast.h"
#include "foundation/os_error.h"
#include "platform/current_dir.h"
#include "platform/text_case.h"

namespace oq::rgo::osdep {
namespace {

constexpr std::uint32_t npos = String::npos;

bool IsPosix(PathStyle style) { return style == PathStyle::Posix; }

const char16_t* SeparatorText(PathStyle style) { return IsPosix(style) ? u"/" : u"\\"; }

bool EndsWithSeparator(const String& path, PathStyle style) {
    return !path.IsEmpty() && PathIsSeparator(path.End()[-1], style);
}

std::uint32_t LastSeparator(const String& path, PathStyle style) {
    // The counter runs one above the index, so this unsigned loop ends at 0 without wrapping; an
    // empty path skips it.
    for (std::uint32_t i = path.Length(); i > 0; --i) {
        if (PathIsSeparator(*path[i - 1], style)) return i - 1;
    }
    return npos;
}

// Ordinal: dot components have no case, and exact identity matters. A 0 unit inside the range
// is a unit like any other: it never matches the literal's end.
bool RangeIs(const char16_t* text, std::uint32_t length, const char16_t* literal) {
    std::uint32_t i = 0;
    for (; i < length; ++i) {
        if (literal[i] == 0 || literal[i] != text[i]) return false;
    }
    // The range matched as far as it goes, but the literal must end here too: the range "." is not
    // "..".
    return literal[i] == 0;
}

// "C:" or two letters and ':', the units before the root's '\'.
std::uint32_t DriveLength(const char16_t* text, std::uint32_t length) {
    if (length >= 2 && platform::IsAlpha(text[0]) && text[1] == u':') return 2;
    if (length >= 3 && platform::IsAlpha(text[0]) && platform::IsAlpha(text[1]) &&
        text[2] == u':') {
        return 3;
    }
    return 0;
}

// The units of the absolute root: "\\" or "C:\" (Windows), one separator (POSIX); 0 for a
// relative path.
std::uint32_t RootLength(const String& path, PathStyle style) {
    const char16_t* text = path.CStr();
    const std::uint32_t length = path.Length();
    if (IsPosix(style)) return length >= 1 && PathIsSeparator(text[0], style) ? 1 : 0;
    if (length >= 2 && text[0] == u'\\' && text[1] == u'\\') return 2;
    const std::uint32_t drive = DriveLength(text, length);
    // A drive needs its '\' to make a root: "C:\a" gives 3, while "C:a" has 'a' at index 2, gives
    // 0 and counts as relative.
    return drive != 0 && length > drive && text[drive] == u'\\' ? drive + 1 : 0;
}

// Removes trailing separators, never below the root.
void StripTrailingSeparators(String& path, PathStyle style) {
    const std::uint32_t root = RootLength(path, style);
    std::uint32_t length = path.Length();
    while (length > root && PathIsSeparator(*path[length - 1], style)) --length;
    path.Erase(length);
}

// Where PathNormalize splits: every separator, except the first '\' of a UNC root.
bool SplitsAt(const String& path, std::uint32_t index, PathStyle style) {
    if (!PathIsSeparator(*path[index], style)) return false;
    // For "\\server\a" the first component is then the single unit "\", which together with its
    // closing separator gives "\\" back. Splitting at index 0 as well would make two empty
    // components of the root, and a ".." could use up one of them.
    return IsPosix(style) || index != 0 || *path[1] != u'\\';
}

}  // namespace

bool PathIsSeparator(char16_t unit, PathStyle style) {
    return unit == u'\\' || (IsPosix(style) && unit == u'/');
}

std::uint32_t PathVolumeLength(const String& path, PathStyle style) {
    const std::uint32_t root = RootLength(path, style);
    // A drive root has 3 or 4 units, so in the Windows style 2 can only mean UNC.
    if (IsPosix(style) || root != 2) return root;
    // A UNC root goes on over the server and the share.
    std::uint32_t end = root;
    // For "\\srv\share\dir" the first pass stops at index 5 and steps to 6, the second stops at 11
    // and steps to 12, the length of "\\srv\share\". A path that ends early, such as "\\srv", is
    // volume to its end.
    for (int component = 0; component < 2 && end < path.Length(); ++component) {
        while (end < path.Length() && *path[end] != u'\\') ++end;
        if (end < path.Length()) ++end;
    }
    return end;
}

bool PathIsAbsolute(const String& path, PathStyle style) { return RootLength(path, style) != 0; }

bool PathIsAbsolute(const StringA& path, PathStyle style) {
    return PathIsAbsolute(String(path), style);
}

String PathCombine(const String& directory, const String& name, PathStyle style) {
    if (PathIsAbsolute(name, style) || directory.IsEmpty()) return name;
    if (EndsWithSeparator(directory, style)) return directory + name;
    return directory + SeparatorText(style) + name;
}

StringA PathCombine(const StringA& directory, const StringA& name, PathStyle style) {
    return StringA(PathCombine(String(directory), String(name), style));
}

String PathMakeAbsolute(const String& path, const String& cwd, PathStyle style) {
    // Combining would give the directory with a "." component at its end, which only PathNormalize
    // takes away.
    if (RangeIs(path.CStr(), path.Length(), u".")) return cwd;
    return PathCombine(cwd, path, style);
}

String PathCurrentDirectory() {
    std::u16string cwd;
    if (!platform::CurrentDirectoryGet(cwd)) OQ_THROW(WinError(), "path", 178);
    return String(cwd.data(), NumericCast<std::uint32_t>(cwd.size()));
}

String PathMakeAbsolute(const String& path) {
    return PathMakeAbsolute(path, PathCurrentDirectory(), kNativeStyle);
}

String PathNormalize(const String& path, PathStyle style) {
    if (!PathIsAbsolute(path, style)) return String();
    // With no dot there is nothing to resolve. Runs of separators survive this way out, so a
    // caller that compares results has to collapse them itself.
    if (path.Find(u'.') == npos) return path;
    const bool endedWithSeparator = EndsWithSeparator(path, style);
    String copy(path);
    // Gives the last component a closing separator like the others, so that the loop needs no
    // special case for it.
    if (!endedWithSeparator) copy += SeparatorText(style);

    // Components from the last to the first; `end` is the separator closing the current one.
    String result;
    std::uint32_t skip = 0;
    std::uint32_t end = copy.Length() - 1;
    // Going backwards, a ".." is met before the component it cancels, and skip counts the
    // cancellations still owed. For "C:\a\..\b" the loop keeps "b", raises skip to 1 at "..",
    // drops "a" and brings skip back to 0, then keeps "C:", which gives "C:\b\". For "C:\.." skip
    // is still 1 at "C:", so the result is empty.
    for (;;) {
        std::uint32_t start = end;
        while (start > 0 && !SplitsAt(copy, start - 1, style)) --start;
        const bool first = start == 0;
        const char16_t* component = copy[start];
        const std::uint32_t length = end - start;
        if (RangeIs(component, length, u"...")) return String();
        if (RangeIs(component, length, u"..")) {
            ++skip;
        } else if (!RangeIs(component, length, u".")) {
            if (skip == 0) {
                result = String(component, length) + SeparatorText(style) + result;
            } else {
                --skip;
                if (first) return String();  // ".." climbs over the root
            }
        }
        if (first) break;
        // start is at least 1 here, since the first component has left the loop; the unit before
        // it is the separator closing the component to its left.
        end = start - 1;
    }
    // Takes off the separator added above when the input had none. The root keeps its own: "C:\."
    // ends as "C:\".
    if (!endedWithSeparator) StripTrailingSeparators(result, style);
    return result;
}

bool PathSplit(const String& path, String& drive, String& directory, String& name,
               String& extension, PathStyle style) {
    const char16_t* text = path.CStr();
    const std::uint32_t length = path.Length();
    // The drive's colon is the first ':' before any separator; POSIX has no drives.
    std::uint32_t colon = npos;
    std::uint32_t separator = npos;
    std::uint32_t dot = npos;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Both slashes separate here in either style, unlike in PathIsSeparator, where '/' counts
        // only for POSIX.
        if (text[i] == u'\\' || text[i] == u'/') {
            separator = i;
        } else if (text[i] == u':' && separator == npos && colon == npos && !IsPosix(style)) {
            colon = i;
        } else if (text[i] == u'.') {
            dot = i;
        }
    }
    // A dot before the last separator or the colon belongs to a folder or drive, so "C:\a.b\c" has
    // the name "c" and no extension.
    if (dot != npos && ((separator != npos && dot < separator) || (colon != npos && dot < colon))) {
        dot = npos;
    }
    // For "C:\dir\a.tar.gz" the colon is at 1, the last separator at 6 and the last dot at 12,
    // which cuts the text into "C:", "\dir\", "a.tar" and ".gz". The four parts joined always give
    // the path back.
    const std::uint32_t directoryStart = colon == npos ? 0 : colon + 1;
    const std::uint32_t nameStart = separator == npos ? directoryStart : separator + 1;
    const std::uint32_t nameEnd = dot == npos ? length : dot;
    // text points into the buffer of path, so no output may be the same string as path;
    // PathSplitOptional and PathSplitDirName split into locals first and are free of this rule.
    drive = String(text, directoryStart);
    directory = String(text + directoryStart, text + nameStart);
    name = String(text + nameStart, text + nameEnd);
    extension = String(text + nameEnd, text + length);
    return (IsPosix(style) || !drive.IsEmpty()) && !directory.IsEmpty() && !extension.IsEmpty();
}

void PathSplitOptional(const String& path, String* drive, String* directory, String* name,
                       String* extension, PathStyle style) {
    String parts[4];
    PathSplit(path, parts[0], parts[1], parts[2], parts[3], style);
    String* outputs[4] = {drive, directory, name, extension};
    for (int i = 0; i < 4; ++i) {
        if (outputs[i] != nullptr) *outputs[i] = parts[i];
    }
}

void PathSplitDirName(const String& path, String* directory, String* fileName,
                      PathStyle style) {
    String drive, folder, name, extension;
    PathSplit(path, drive, folder, name, extension, style);
    if (directory != nullptr) *directory = drive + folder;
    if (fileName != nullptr) *fileName = name + extension;
}

String PathLastComponent(const String& path, PathStyle style) {
    if (!IsPosix(style)) {
        const std::uint32_t drive = DriveLength(path.CStr(), path.Length());
        if (drive != 0 && drive == path.Length()) return String();
    }
    const std::uint32_t separator = LastSeparator(path, style);
    // A path that ends with a separator asks for Substring at its full length, which is allowed
    // and gives an empty string.
    return separator == npos ? path : path.Substring(separator + 1);
}

String PathParent(const String& path, PathStyle style) {
    String parent(path);
    StripTrailingSeparators(parent, style);
    const std::uint32_t separator = LastSeparator(parent, style);
    if (parent.Length() <= RootLength(parent, style) || separator == npos) return String();
    // The separator is kept at first so that a root stays whole, then stripped if it lies beyond
    // the root: "C:\a\\b" is cut to "C:\a\\" and ends as "C:\a", while "C:\a" is cut to "C:\" and
    // stays so.
    parent.Erase(separator + 1);
    StripTrailingSeparators(parent, style);
    return parent;
}

void PathAppendSeparator(String& path, PathStyle style) {
    if (path.IsEmpty()) OQ_THROW(exception::InvalidArgument(), "path", 395);
    if (!EndsWithSeparator(path, style)) path += SeparatorText(style);
}

void PathAppendSeparator(StringA& path, PathStyle style) {
    String wide = String(path);
    PathAppendSeparator(wide, style);
    path = StringA(wide);
}

}  // namespace oq::rgo::osdep
