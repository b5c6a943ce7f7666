// The one list of file-layer codes, shared by the file I/O layer and the bulk engine and
// translated into host errors by one table. Codes without a raiser still belong to the list.
#pragma once

#include <cstdint>

namespace oq::util::file::code {

// Creating an object or a buffer failed.
inline constexpr std::int32_t kCreateFailed = -1;
// Values of one data type handed to a channel of another.
inline constexpr std::int32_t kTypeMismatch = -2;
// The object was deleted before.
inline constexpr std::int32_t kDeleted = -3;
// Opening a file failed, or moving a temporary file over its target failed.
inline constexpr std::int32_t kOpenFailed = -4;
// Resizing a file failed.
inline constexpr std::int32_t kResizeFailed = -5;
// A data type that the operation does not handle.
inline constexpr std::int32_t kTypeNotHandled = -6;
// A channel of another file, or two channels of different types to be swapped.
inline constexpr std::int32_t kForeignChannel = -7;
// A size rule was broken.
inline constexpr std::int32_t kSizeRule = -8;
// No raiser; known to the host translation.
inline constexpr std::int32_t kReserved9 = -9;
inline constexpr std::int32_t kReserved10 = -10;
// An unrecognised file kind.
inline constexpr std::int32_t kUnknownFileKind = -11;
// A write to a write-protected file, or a kind of write access that is not offered.
inline constexpr std::int32_t kWriteProtected = -12;
// No raiser; known to the host translation.
inline constexpr std::int32_t kReserved13 = -13;
// Reading failed or read too few bytes.
inline constexpr std::int32_t kReadFailed = -14;
// Writing failed or wrote too few bytes.
inline constexpr std::int32_t kWriteFailed = -15;
// Delete, close, flush or size query failed.
inline constexpr std::int32_t kHandleOperationFailed = -16;
// Access denied when opening a file; callers fall back to read-only on it.
inline constexpr std::int32_t kAccessDenied = -17;
// Setting the file position failed, or channels or blocks overlap.
inline constexpr std::int32_t kPositionOrOverlap = -18;
// No raiser; known to the host translation.
inline constexpr std::int32_t kReserved19 = -19;
inline constexpr std::int32_t kReserved20 = -20;
// Block-mode limitation, inconsistent free-block list, parameter out of range, invalid file
// object.
inline constexpr std::int32_t kInconsistent = -21;
// Not implemented.
inline constexpr std::int32_t kNotImplemented = -3000;

// Every code of the list, in the order above.
inline constexpr std::int32_t kAll[] = {
    kCreateFailed,          kTypeMismatch,   kDeleted,           kOpenFailed, kResizeFailed,
    kTypeNotHandled,        kForeignChannel, kSizeRule,          kReserved9,  kReserved10,
    kUnknownFileKind,       kWriteProtected, kReserved13,        kReadFailed, kWriteFailed,
    kHandleOperationFailed, kAccessDenied,   kPositionOrOverlap, kReserved19, kReserved20,
    kInconsistent,          kNotImplemented,
};

}  // namespace oq::util::file::code
