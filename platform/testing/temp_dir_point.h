// Points the process's temporary directory (TMPDIR on POSIX, TMP on Windows) at a directory for
// the life of the holder, and restores the earlier setting afterwards.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <filesystem>
#endif

namespace oq::testing {

class TempDirPoint {
  public:
    explicit TempDirPoint(const std::u16string& directory) {
#ifdef _WIN32
        wchar_t old[32768];
        const DWORD length = GetEnvironmentVariableW(L"TMP", old, 32768);
        had_ = length != 0 && length < 32768;
        if (had_) old_.assign(reinterpret_cast<const char16_t*>(old), length);
        SetEnvironmentVariableW(L"TMP", reinterpret_cast<const wchar_t*>(directory.c_str()));
#else
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TMPDIR", std::filesystem::path(directory).string().c_str(), 1);
#endif
    }
    ~TempDirPoint() {
#ifdef _WIN32
        SetEnvironmentVariableW(L"TMP",
                                had_ ? reinterpret_cast<const wchar_t*>(old_.c_str()) : nullptr);
#else
        if (had_) {
            setenv("TMPDIR", old_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
#endif
    }
    TempDirPoint(const TempDirPoint&) = delete;
    TempDirPoint& operator=(const TempDirPoint&) = delete;

  private:
    bool had_ = false;
#ifdef _WIN32
    std::u16string old_;
#else
    std::string old_;
#endif
};

}  // namespace oq::testing
