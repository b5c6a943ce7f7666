/*
 * Wraps one C runtime descriptor: Open turns the mode bits into runtime flags and stores the
 * descriptor that the other calls use. Open, Flush and SetSize throw on failure, whereas Read,
 * Write and Close report it through their result. An object holds one file at a time, so Close has
 * to come before another Open.
 */
#include "foundation/binary_file.h"

#include <cerrno>

#include "foundation/exception.h"
#include "foundation/numeric_cast.h"
#include "foundation/os_error.h"
#include "platform/fs.h"
#include "platform/last_error.h"

namespace oq::rgo::osdep {
namespace {

int CrtFlags(std::uint32_t mode) {
    int flags = platform::kCrtBinary;
    if ((mode & BinaryFile::kRead) != 0) flags |= platform::kCrtRdOnly;
    if ((mode & BinaryFile::kWrite) != 0) flags |= platform::kCrtWrOnly;
    if ((mode & BinaryFile::kReadWrite) != 0) flags |= platform::kCrtRdWr;
    if ((mode & BinaryFile::kTruncate) != 0) flags |= platform::kCrtTrunc;
    if ((mode & BinaryFile::kCreate) != 0) flags |= platform::kCrtCreat;
    if ((mode & BinaryFile::kExclusive) != 0) flags |= platform::kCrtExcl;
    return flags;
}

}  // namespace

void BinaryFile::Open(const String& path, std::uint32_t mode) {
    if (IsOpen()) {
        // No runtime call has failed at this point, so errno is set by hand for PosixError to pick
        // up.
        platform::ErrnoSet(EBUSY);
        OQ_THROW(PosixError(), "BinaryFile", 87);
    }
    const int permissions = platform::kCrtModeRead | platform::kCrtModeWrite;
    fd = platform::CrtOpen(path.CStr(), CrtFlags(mode), permissions);
    if (fd == -1) OQ_THROW(PosixError(), "BinaryFile", 129);
}

std::int64_t BinaryFile::Read(void* buffer, std::size_t count) {
    return platform::CrtRead(fd, buffer, NumericCast<std::uint32_t>(count));
}

std::int64_t BinaryFile::Write(const void* buffer, std::size_t count) {
    return platform::CrtWrite(fd, buffer, NumericCast<std::uint32_t>(count));
}

void BinaryFile::Flush() {
    if (platform::CrtCommit(fd) != 0) OQ_THROW(PosixError(), "BinaryFile", 227);
}

void BinaryFile::SetSize(std::int64_t size) {
    if (platform::CrtChangeSize(fd, size) != 0) OQ_THROW(PosixError(), "BinaryFile", 272);
}

bool BinaryFile::Close() noexcept {
    if (!IsOpen()) return true;
    const bool closed = platform::CrtClose(fd) == 0;
    // Cleared even when closing failed; otherwise the destructor would close the same number
    // again, which may belong to another file by then.
    fd = -1;
    return closed;
}

}  // namespace oq::rgo::osdep
