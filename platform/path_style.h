// The two styles of path rules.
#pragma once

namespace oq::platform {

// Windows: backslash, drive letters, UNC roots. Posix: '/' and '\' both separate, '/' is
// written, a path is absolute when it starts with a separator, and there are no drives.
enum class PathStyle { Windows, Posix };

#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
inline constexpr char16_t kNativeSeparator = u'\\';
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
inline constexpr char16_t kNativeSeparator = u'/';
#endif

}  // namespace oq::platform
