// The plugin library as korqrv drives it: loaded at run time through the platform layer, started
// with KOR_130_DriverInit and asked for its objects with KOR_130_KWP, nothing else.
#pragma once

#include <string>

#include "host/error_value.h"
#include "host/interfaces/exports.h"
#include "host/interfaces/host.h"

namespace korqrv {

// A failure that ends the program with status 1 and its text.
struct Failure {
    std::string text;
};

class Library {
  public:
    // Loads the library at `path` and starts it (reason 0); a failure to load, to find either
    // export or to start is a Failure.
    explicit Library(const std::u16string& path);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    // Unloads the library; every object it gave must be released by then.
    ~Library();

    // A new object of the interface id for the host (reference count 1); a status other than 0
    // is a Failure.
    template <class Interface>
    Interface* Make(DataCache::IHostVq* host, const DataCache::GUID& id) {
        return static_cast<Interface*>(MakeObject(host, id));
    }

  private:
    void* MakeObject(DataCache::IHostVq* host, const DataCache::GUID& id);

    void* module = nullptr;
    DataCache::plugin::FactoryFunction factory = nullptr;
};

// Text between the host's wide strings and the program's UTF-8.
std::string Utf8(const char16_t* text, std::size_t length);
std::string Utf8(const std::u16string& text);
std::u16string Utf16(const std::string& text);

}  // namespace korqrv
