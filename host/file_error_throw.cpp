/*
 * Maps a file-layer code to a host code through a fixed table and throws it together with the file
 * layer's message. Several file codes share one host code, so the message is what tells them
 * apart: a failed open, write protection and denied access all become cErrFile.
 */
#include "host/file_error_throw.h"

#include "foundation/file_codes.h"
#include "foundation/host_error_code.h"
#include "host/error_value.h"

namespace QRV {
namespace {

namespace code = oq::util::file::code;

struct FileErrorRow {
    std::int32_t fileCode;
    std::uint32_t hostCode;
};

// 0 has no raiser (file-layer codes are negative); it stays for completeness.
constexpr FileErrorRow kFileErrors[] = {
    {0, DataCache::cErrNoError},
    {code::kCreateFailed, DataCache::cErrOutOfMemory},
    {code::kTypeMismatch, DataCache::cErrUnsupportedType},
    {code::kDeleted, DataCache::cErrInternal},
    {code::kOpenFailed, DataCache::cErrFile},
    {code::kResizeFailed, DataCache::cErrOutOfRange},
    {code::kTypeNotHandled, DataCache::cErrUnsupportedType},
    {code::kForeignChannel, DataCache::cErrInternal},
    {code::kSizeRule, DataCache::cErrOutOfRange},
    {code::kReserved9, DataCache::cErrInternal},
    {code::kReserved10, DataCache::cErrInternal},
    {code::kUnknownFileKind, DataCache::cErrUnavailable},
    {code::kWriteProtected, DataCache::cErrFile},
    {code::kReserved13, DataCache::cErrOutOfRange},
    {code::kReadFailed, DataCache::cErrRead},
    {code::kWriteFailed, DataCache::cErrWrite},
    {code::kHandleOperationFailed, DataCache::cErrFile},
    {code::kAccessDenied, DataCache::cErrFile},
    {code::kPositionOrOverlap, DataCache::cErrOutOfRange},
    {code::kReserved19, DataCache::cErrInternal},
    {code::kReserved20, DataCache::cErrInternal},
    {code::kInconsistent, DataCache::cErrInternal},
    {code::kNotImplemented, DataCache::cErrNotAvailable},
};

// Stops the build when a row is added or dropped without this count being changed too.
static_assert(sizeof kFileErrors / sizeof kFileErrors[0] == 23);

}  // namespace

std::uint32_t FileErrorCode(std::int32_t fileCode) noexcept {
    for (const FileErrorRow& row : kFileErrors) {
        // The first match wins, so a second row for the same file code would have no effect.
        if (row.fileCode == fileCode) return row.hostCode;
    }
    // A code without a row still becomes an error, so an unknown failure does not reach the host
    // as cErrNoError.
    return DataCache::cErrInternal;
}

void FileErrorThrow(const oq::util::file::Exception& error) {
    throw DataCache::ToIntMsgVq(FileErrorCode(error.Code()), error.Message());
}

}  // namespace QRV
