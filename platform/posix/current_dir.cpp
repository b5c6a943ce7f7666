/*
 * Reads and changes the process's working directory, converting between native bytes and UTF-16
 * and leaving failures in the thread's last error.
 */
#include "platform/current_dir.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/last_error.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/native_path.h"

namespace oq::platform {

bool CurrentDirectoryGet(std::u16string& path) {
    std::string buffer(256, '\0');
    // ERANGE means that the path did not fit, so the buffer doubles from 256 to 512, 1024 and on;
    // other errors end the call.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return posix::FailFromErrno(errno);
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    if (!posix::WideName(buffer.data(), buffer.size(), path)) {
        LastErrorSet(kErrorNoUnicodeTranslation);
        return false;
    }
    return true;
}

bool CurrentDirectorySet(const char16_t* path) {
    std::string native;
    if (!posix::NativePath(path, native)) return false;
    if (chdir(native.c_str()) != 0) return posix::FailFromErrno(errno);
    return true;
}

}  // namespace oq::platform
