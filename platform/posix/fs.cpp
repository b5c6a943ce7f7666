#include "platform/fs.h"

namespace oq::platform {
namespace fault {
void OpenAccessDeniedNth(std::uint32_t) {}
void WriteLimit(std::uint64_t) {}
void ReadFailNth(std::uint32_t) {}
void FileReset() {}
}  // namespace fault
}  // namespace oq::platform
