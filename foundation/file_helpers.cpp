/*
 * Answers short questions about a file and deletes the files that share a name. The by-path calls
 * open a read-only object and pass it to the IFileIO form or ask its size; the temporary holder
 * then releases it at the end of the statement, which closes the file. Deletion works from a
 * directory listing instead and creates no file object.
 */
#include "foundation/file_helpers.h"

#include "foundation/dir_list.h"
#include "foundation/file_exception.h"
#include "foundation/file_io_ptr.h"
#include "foundation/path.h"
#include "platform/fs.h"

namespace oq::util::file {
namespace {

constexpr std::uint8_t kByteOrderMark[2] = {0xFF, 0xFE};
constexpr std::uint8_t kOpenExisting = 1;

FileIOPtr OpenExistingReadOnly(const rgo::String& path) {
    // The holder takes over the factory's count of 1, so an exception from Open still releases the
    // object.
    FileIOPtr file(FileIOCreate(path, true), false);
    file->Open(kOpenExisting);
    return file;
}

}  // namespace

std::uint64_t FileSizeGetByName(const rgo::String& path) {
    return OpenExistingReadOnly(path)->SizeGet();
}

bool ByteOrderMarkTest(IFileIO& file) {
    std::uint8_t start[2] = {0, 0};
    try {
        file.ReadAt(0, 2, start);
    } catch (const Exception&) {
        // A file of 0 or 1 bytes makes ReadAt raise, which counts as having no mark.
        return false;
    }
    return start[0] == kByteOrderMark[0] && start[1] == kByteOrderMark[1];
}

void ByteOrderMarkWrite(IFileIO& file) {
    file.WriteAt(0, 2, kByteOrderMark);
}

bool FileByteOrderMarkTest(const rgo::String& path) {
    return ByteOrderMarkTest(*OpenExistingReadOnly(path));
}

void FilesDeleteAllExtensions(const rgo::String& path) {
    rgo::String drive;
    rgo::String directory;
    rgo::String name;
    rgo::String extension;
    rgo::osdep::PathSplit(path, drive, directory, name, extension);
    if (name.IsEmpty()) return;
    const rgo::Vector<rgo::String> found = rgo::osdep::DirectoryList(drive + directory, name);
    for (const rgo::String* entry = found.Begin(); entry != found.End(); ++entry) {
        platform::PathInfo info;
        if (!platform::PathInfoGet(entry->CStr(), info, false)) continue;
        if (info.isDirectory || info.isLink) continue;
        platform::FileDelete(entry->CStr());
    }
}

}  // namespace oq::util::file
