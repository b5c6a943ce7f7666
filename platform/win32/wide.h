// Win32 backend: the platform's char16_t text as the W functions' WCHAR text. Both are UTF-16
// units; only the C++ type differs.
#pragma once

#include <windows.h>

namespace oq::platform::win32 {

static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR is a UTF-16 unit");

inline LPCWSTR W(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
inline LPWSTR W(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }
inline const char16_t* U(LPCWSTR text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace oq::platform::win32
