// The path rules: absolute test, combining, making absolute, normalising and splitting, in the
// Windows style (backslash, drive letters, UNC roots) or the POSIX style ('/' and '\' separate,
// '/' is written, no drives). The library uses the native style; none of the rules throws
// except where noted.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "platform/path_style.h"

namespace oq::rgo::osdep {

using platform::PathStyle;
inline constexpr PathStyle kNativeStyle = platform::kNativePathStyle;

// The separators of the style: '\' in the Windows style, '/' and '\' in the POSIX style.
bool PathIsSeparator(char16_t unit, PathStyle style = kNativeStyle);

// The units of the volume, which cannot be created: "C:\" or "\\server\share\" (Windows), the
// leading separator (POSIX); 0 for a relative path.
std::uint32_t PathVolumeLength(const String& path, PathStyle style = kNativeStyle);

// Windows: "\\" (UNC) or one or two letters, ':' and '\'. POSIX: a leading '/' or '\'.
bool PathIsAbsolute(const String& path, PathStyle style = kNativeStyle);
bool PathIsAbsolute(const StringA& path, PathStyle style = kNativeStyle);

// `name` when it is absolute or `directory` is empty; else directory + separator + name, with
// no separator added when the directory ends with one.
String PathCombine(const String& directory, const String& name, PathStyle style = kNativeStyle);
StringA PathCombine(const StringA& directory, const StringA& name,
                    PathStyle style = kNativeStyle);

// The process's current directory; a failure to read it throws WinError at ("path", 178).
String PathCurrentDirectory();

// `cwd` for ".", else PathCombine(cwd, path).
String PathMakeAbsolute(const String& path, const String& cwd, PathStyle style);
// The same in the native style against PathCurrentDirectory.
String PathMakeAbsolute(const String& path);

// Resolves "." and ".." components of an absolute path. Empty for a relative path, for a "..."
// component and for ".." climbing over the root. A path without '.' comes back unchanged.
String PathNormalize(const String& path, PathStyle style = kNativeStyle);

// Drive (Windows: up to a first ':' that no separator precedes), directory (up to the last
// separator), name and extension (from the last '.' after both). True when the drive (Windows
// only), the directory and the extension are all non-empty.
bool PathSplit(const String& path, String& drive, String& directory, String& name,
               String& extension, PathStyle style = kNativeStyle);
// PathSplit with each output optional (null).
void PathSplitOptional(const String& path, String* drive, String* directory, String* name,
                       String* extension, PathStyle style = kNativeStyle);
// directory = drive + directory, fileName = name + extension; each output optional.
void PathSplitDirName(const String& path, String* directory, String* fileName,
                      PathStyle style = kNativeStyle);

// The text after the last separator (all of it without one); empty for a bare drive "C:".
String PathLastComponent(const String& path, PathStyle style = kNativeStyle);
// The path without its last component and trailing separators, keeping the root ("C:\a" gives
// "C:\"); empty for a root or a bare name.
String PathParent(const String& path, PathStyle style = kNativeStyle);

// Appends the separator unless the path ends with one; an empty path throws InvalidArgument at
// ("path", 395).
void PathAppendSeparator(String& path, PathStyle style = kNativeStyle);
void PathAppendSeparator(StringA& path, PathStyle style = kNativeStyle);

}  // namespace oq::rgo::osdep
