// The file that a path names once symbolic links are followed, so that a file can be replaced
// through a link without replacing the link itself.
#pragma once

#include <string>

namespace oq::platform {

// The path itself when its last component is no link (or is missing); otherwise the final path
// that the chain of links names, whether that file exists or not. POSIX: a relative link is
// taken from the link's directory; Windows: the final path name of the link's target without
// the "\\?\" prefix. False with the last error set when a link cannot be read (a loop of links
// gives 1921).
bool LinkTargetResolve(const char16_t* path, std::u16string& target);

// The absolute path of `path` with every link of it followed (POSIX realpath, Windows the final
// path name of a handle), for telling whether two paths lead to one place. Components past the
// deepest existing folder are appended as given, after "." and ".." are resolved by their text.
// False with the last error set.
bool RealPathGet(const char16_t* path, std::u16string& real);

}  // namespace oq::platform
