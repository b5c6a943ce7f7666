/*
 * Turns a Win32 error number into fixed English text by scanning a constant table, without asking
 * the system, so its language setting has no influence.
 */
#include "platform/message_texts.h"

namespace oq::platform::detail {
namespace {

struct MessageEntry {
    std::uint32_t error;
    // Points at a string literal, so what EnglishMessageText returns stays valid for the whole run
    // and must not be freed.
    const char* text;
};

// Windows' English texts of the error numbers that the platform reports.
constexpr MessageEntry kMessages[] = {
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {17, "The system cannot move the file to a different disk drive.\r\n"},
    {19, "The media is write protected.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {80, "The file exists.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1117, "The request could not be performed because of an I/O device error.\r\n"},
};

}  // namespace

const char* EnglishMessageText(std::uint32_t error) {
    // The first match wins, so a second row with the same number would never be reached; 5 passes
    // the rows 2, 3 and 4 first.
    for (const auto& entry : kMessages) {
        if (entry.error == error) return entry.text;
    }
    // 0 (kErrorSuccess) has no row and ends here too, so callers must test for null.
    return nullptr;
}

}  // namespace oq::platform::detail
