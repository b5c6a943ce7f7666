// POSIX backend: errno to Win32 error numbers.
#pragma once

#include <cstdint>

namespace oq::platform::posix {

// What the failing call was doing; EROFS and EEXIST map by it.
enum class ErrnoUse { Other, Open, CreateFile, CreateDirOrRename };

std::uint32_t Win32FromErrno(int err, ErrnoUse use = ErrnoUse::Other);
// Sets the last error from errno (or the given value) and returns false, for "return Fail();".
bool FailFromErrno(int err, ErrnoUse use = ErrnoUse::Other);

}  // namespace oq::platform::posix
