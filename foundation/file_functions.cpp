/*
 * Answers small questions about files and the system: read-only state, relative age, temporary
 * directory and error text. Where a platform query fails, the function returns an ordinary value
 * instead of throwing, so a caller cannot tell the failure from a real answer.
 */
#include "foundation/file_functions.h"

#include <string>

#include "foundation/numeric_cast.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/last_error.h"

namespace oq::util::file {
namespace {

rgo::String FromPlatform(const std::u16string& text) {
    return rgo::String(text.data(), rgo::NumericCast<std::uint32_t>(text.size()));
}

}  // namespace

bool FileIsReadOnly(const rgo::String& path) {
    platform::PathInfo info;
    return platform::PathInfoGet(path.CStr(), info) && info.readOnly;
}

bool FileIsOlder(const rgo::String& first, const rgo::String& second) {
    std::uint64_t firstTime = 0;
    std::uint64_t secondTime = 0;
    // The first file is tested first, so when neither time can be read the result is still true.
    if (!platform::FileLastWriteTime(first.CStr(), firstTime)) return true;
    if (!platform::FileLastWriteTime(second.CStr(), secondTime)) return false;
    // Compares the upper halves only: 0x1FFFFFFFF and 0x100000000 both give 1, so neither counts
    // as older.
    return (firstTime >> 32) < (secondTime >> 32);
}

rgo::String TempPathGet() {
    std::u16string directory;
    if (!platform::TempDirectoryGet(directory)) return rgo::String();
    return FromPlatform(directory);
}

rgo::String SystemErrorText(std::uint32_t error) {
    std::u16string text;
    if (!platform::SystemMessageText(error, text)) return rgo::String();
    return SystemTextWithoutLineEnd(text.data(), rgo::NumericCast<std::uint32_t>(text.size()));
}

rgo::String SystemTextWithoutLineEnd(const char16_t* text, std::uint32_t length) {
    // The length test comes first because length - 2 would wrap for shorter texts.
    if (length >= 2 && text[length - 2] == u'\r' && text[length - 1] == u'\n') length -= 2;
    return rgo::String(text, length);
}

}  // namespace oq::util::file
