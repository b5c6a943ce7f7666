// POSIX backend: errno to Win32 error numbers.
#pragma once

#include <cstdint>
#include <string>

namespace oq::platform::posix {

// What the failing call was doing; EROFS and EEXIST map by it.
enum class ErrnoUse { Other, Open, CreateFile, CreateDirOrRename };

std::uint32_t Win32FromErrno(int err, ErrnoUse use = ErrnoUse::Other);
// Sets the last error from errno (or the given value) and returns false, for "return Fail();".
bool FailFromErrno(int err, ErrnoUse use = ErrnoUse::Other);

// The same for a call on the native path `path`: ENOENT gives 3 when the parent directory is
// missing, as Windows tells a missing path from a missing file.
std::uint32_t Win32FromErrnoOnPath(int err, const std::string& path,
                                   ErrnoUse use = ErrnoUse::Other);
bool FailFromErrnoOnPath(int err, const std::string& path, ErrnoUse use = ErrnoUse::Other);

}  // namespace oq::platform::posix
