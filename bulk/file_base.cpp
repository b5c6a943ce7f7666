/*
 * Wraps file access in two classes. FileBase keeps the file size beside its IFileIO and passes the
 * end of each written range to Raise, so writes should go through it and not directly to the IO.
 * FileTemp creates a fresh file, writes it sequentially through an IO that borrows its handle, and
 * closes that handle itself.
 */
#include "bulk/file_base.h"

#include <algorithm>
#include <cstring>

#include "bulk/data_type.h"
#include "bulk/transfer.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/file_win32_io.h"
#include "platform/fs.h"
#include "platform/last_error.h"

namespace oq::util::file::bin {
namespace {

constexpr std::uint64_t kStagingBytes = 1048576;  // a multiple of every value size

IFileIO* FileIOMake(const rgo::String& name, bool readOnly, std::uint32_t line) {
    IFileIO* file = FileIOCreate(name, readOnly);
    if (file == nullptr) {
        throw Exception(code::kCreateFailed, u"Unable to create IFileIO interrface!", "FileBase",
                        line);
    }
    return file;
}

}  // namespace

FileBase::FileBase(const rgo::String& name, std::uint8_t mode, bool readOnly)
    : readOnly(readOnly ? 1 : 0), io(FileIOMake(name, readOnly, 30), false) {
    // A read-only file opens with mode 1 whatever mode the caller asked for.
    const std::uint8_t openMode = readOnly ? 1 : mode;
    io->Open(openMode);
    size = io->SizeGet();
}

FileBase::FileBase(IFileIO* file, bool readOnly) : readOnly(readOnly ? 1 : 0), io(file, true) {
    if (file == nullptr) throw Exception(code::kInconsistent, u"FileIO invalid!", "FileBase", 39);
    size = io->SizeGet();
}

void FileBase::WriteAt(std::uint64_t position, std::uint64_t length, const void* source,
                       std::uint32_t swapSize) {
    if (length == 0) return;
    // Sizes 0 and 1 have nothing to reverse, so the source is written directly without staging.
    if (swapSize <= 1) {
        WritePieces(*io, position, length, source);
    } else {
        // The source is const, so bytes are reversed in a copy of at most 1 MiB. Pieces end on
        // value boundaries as long as length is a multiple of swapSize: 2500000 bytes go out as
        // 1048576, 1048576 and 402848.
        ScratchBuffer staging(static_cast<std::size_t>(std::min(kStagingBytes, length)));
        const auto* in = static_cast<const unsigned char*>(source);
        for (std::uint64_t done = 0; done < length;) {
            const std::uint64_t part = std::min(kStagingBytes, length - done);
            std::memcpy(staging.Get(), in + done, part);
            BytesSwap(staging.Get(), part / swapSize, swapSize);
            io->WriteAt(position + done, part, staging.Get());
            done += part;
            // Done after each piece, so if a later write throws, the pieces already written have
            // been accounted for.
            Raise(position + done);
        }
    }
    Raise(position + length);
}

void FileBase::Fill(std::uint64_t position, std::uint64_t length, std::uint8_t value) {
    if (length == 0) return;
    io->Fill(position, length, value);
    Raise(position + length);
}

// Copies front to back in chunks, so the ranges may overlap when data moves to a lower position.
// When it moves up, an overlap is harmless only if one chunk holds everything; otherwise a write
// would overwrite source bytes not yet read.
void FileBase::Copy(std::uint64_t from, std::uint64_t to, std::uint64_t length) {
    if (length == 0) return;
    const std::uint64_t chunk = std::min(io->BlockSizeGet(), length);
    ScratchBuffer buffer(static_cast<std::size_t>(chunk));
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t part = std::min(chunk, length - done);
        io->ReadAt(from + done, part, buffer.Get());
        io->WriteAt(to + done, part, buffer.Get());
        done += part;
    }
    Raise(to + length);
}

void FileBase::ReadAt(std::uint64_t position, std::uint64_t length, void* target) const {
    if (length == 0) return;
    ReadPieces(*io, position, length, target);
}

std::uint8_t FileBase::ByteRead() {
    std::uint8_t value = 0;
    // Reads at the IO's current position, unlike ReadAt, so the result depends on the calls before
    // it.
    io->Read(1, &value);
    return value;
}

void FileBase::Flush() {
    if (readOnly == 0) io->Flush();
}

void FileBase::Close() {
    io->Close();
}

// Opens with mode 1, as for a read-only file, and takes the size afresh because the file may have
// changed.
void FileBase::Reopen() {
    io->Close();
    io->Open(1);
    size = io->SizeGet();
}

// Unlike Reopen, this neither closes first nor refreshes the size, so the remembered size must
// still hold.
void FileBase::OpenAgain() {
    io->Open(1);
}

namespace {

[[noreturn]] void TempRaise(const char16_t* lead, const std::u16string& name, std::uint32_t line) {
    // Fetched before the message is built, because the string work could change the last error.
    const std::uint32_t error = platform::LastErrorGet();
    rgo::String message(lead);
    message += u'"';
    message += rgo::String(name.c_str());
    message += u"\" to read & write! (";
    message += SystemErrorText(error);
    message += u')';
    throw Exception(code::kOpenFailed, message, "FileTemp", line);
}

}  // namespace

FileTemp::FileTemp(const std::u16string& name) : name(name) {
    platform::FileDelete(this->name.c_str());  // a missing name is fine
    handle = platform::FileCreatePrivate(this->name.c_str());
    if (handle == platform::kInvalidFileHandle) TempRaise(u"Unable to open ", this->name, 134);
    try {
        io = FileIOPtr(FileIOBorrow(rgo::String(this->name.c_str()), handle), false);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle and the new file
        // must be cleaned up here.
        platform::FileClose(handle);
        platform::FileDelete(this->name.c_str());
        throw;
    }
}

// An exception leaving a destructor would end the program, so the one Close raises is dropped. The
// file stays on disk; callers who need to know about a failed close must call Close themselves.
FileTemp::~FileTemp() {
    try {
        Close();
    } catch (const Exception&) {
        // The handle is closed all the same.
    }
}

void FileTemp::Write(std::uint64_t length, const void* source) {
    WriteSequential(*io, length, source);
}

void FileTemp::ByteWrite(std::uint8_t value) {
    io->Write(1, &value);
}

void FileTemp::Flush() {
    io->Flush();
}

void FileTemp::PermissionsCopy(const std::u16string& from) {
    platform::FilePermissions permissions;
    // Sets the permissions through the open handle, so this must run before Close.
    if (!platform::FilePermissionsGet(from.c_str(), permissions) ||
        !platform::FilePermissionsSet(handle, name.c_str(), permissions)) {
        TempRaise(u"Unable to set the permissions of ", name, 166);
    }
}

void FileTemp::Close() {
    // Makes a second Close do nothing, including the one from the destructor.
    if (handle == platform::kInvalidFileHandle) return;
    // The IO only borrows the handle, so it is let go while the handle is still open.
    io.Reset();
    const bool closed = platform::FileClose(handle);
    // Cleared before the throw below, so a failed close is not tried again on the same handle.
    handle = platform::kInvalidFileHandle;
    if (!closed) {
        throw Exception(code::kHandleOperationFailed, u"unable to close file handle!", "FileTemp",
                        177);
    }
}

}  // namespace oq::util::file::bin
