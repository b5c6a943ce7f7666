// Win32 backend: the text of a W function that measures with a size of 0 and fills a buffer of
// the size it asked for (GetCurrentDirectoryW, GetFullPathNameW, GetTempPathW).
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win32/wide.h"

namespace oq::platform::win32 {

// The W function's answer in a u16string: the first call measures, a second fills. The text may
// change, and grow, between the two; then it is measured again. False with the last error set.
template <class Call>
bool TextGet(Call call, std::u16string& text) {
    std::u16string buffer;
    DWORD needed = call(0, nullptr);
    while (needed != 0) {
        buffer.resize(needed);
        const DWORD length = call(needed, W(buffer.data()));
        if (length == 0) return false;
        if (length < needed) {
            buffer.resize(length);
            text = std::move(buffer);
            return true;
        }
        needed = length;
    }
    return false;
}

}  // namespace oq::platform::win32
