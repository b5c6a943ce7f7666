// Short sequences over IFileIO that the layer offers beside the interface.
#pragma once

#include <cstdint>

#include "foundation/file_io.h"
#include "foundation/string_base.h"

namespace oq::util::file {

// The size of an existing file, through a read-only file object.
std::uint64_t FileSizeGetByName(const rgo::String& path);

// Whether the file starts with FF FE (the UTF-16LE byte-order mark); a file-layer exception
// while reading gives false, any other exception passes.
bool ByteOrderMarkTest(IFileIO& file);
// Writes FF FE at position 0.
void ByteOrderMarkWrite(IFileIO& file);
// ByteOrderMarkTest of an existing file, through a read-only file object.
bool FileByteOrderMarkTest(const rgo::String& path);

// Deletes the regular files in the path's directory whose name, without case, is the path's
// name (without extension) or that name followed by '.' and anything. The name is literal
// ('*', '?' and '[' match themselves), an empty name deletes nothing, subdirectories are not
// entered, and failures are ignored.
void FilesDeleteAllExtensions(const rgo::String& path);

}  // namespace oq::util::file
