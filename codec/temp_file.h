// The scratch file of a long value list: created owner-only in the temporary directory, used
// through its one handle, and closed and deleted when the holder ends, on every path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace QRV {

// A new file "<prefix><hex number>.tmp" in the temporary directory, created exclusively and
// owner-only; its path goes to `name`. Each number (up to 16 bits) is tried at most once from a
// varying start; a name that exists moves on to the next number, any other failure (or an empty
// temporary directory, or the numbers running out) gives an invalid handle and leaves `name` as
// it was.
oq::platform::FileHandle TempFileCreate(const char16_t* prefix, std::u16string& name);

class TempFile {
  public:
    TempFile() noexcept = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Closes the handle, then deletes the file.
    ~TempFile();

    // The path of the file "OQ….tmp", which the first call creates; empty when it cannot be
    // made.
    const std::u16string& NameGet();
    // The handle of the file once NameGet has made it, else an invalid handle.
    oq::platform::FileHandle HandleGet() const noexcept { return handle; }
    // Closes the handle now; false when the close reports a failure (the handle is gone all the
    // same).
    bool Close() noexcept;

  private:
    std::uint8_t created = 0;
    std::u16string name;
    oq::platform::FileHandle handle = oq::platform::kInvalidFileHandle;
};

}  // namespace QRV
