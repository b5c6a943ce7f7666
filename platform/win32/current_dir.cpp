/*
 * Reads and sets the current directory, which belongs to the whole process, so a change affects
 * relative paths on every thread.
 */
#include "platform/current_dir.h"

#include <windows.h>

#include "platform/win32/text_get.h"
#include "platform/win32/wide.h"

namespace oq::platform {

bool CurrentDirectoryGet(std::u16string& path) {
    return win32::TextGet([](DWORD size, LPWSTR out) { return GetCurrentDirectoryW(size, out); },
                          path);
}

bool CurrentDirectorySet(const char16_t* path) {
    return SetCurrentDirectoryW(win32::W(path)) != 0;
}

}  // namespace oq::platform
