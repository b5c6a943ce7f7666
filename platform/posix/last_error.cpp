#include "platform/last_error.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/posix/errno_map.h"

namespace oq::platform {
namespace {

thread_local std::uint32_t tLastError = 0;

struct MessageEntry {
    std::uint32_t error;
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
    {145, "The directory is not empty.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1117, "The request could not be performed because of an I/O device error.\r\n"},
};

const char* MessageFor(std::uint32_t error) {
    for (const auto& entry : kMessages) {
        if (entry.error == error) return entry.text;
    }
    return nullptr;
}

}  // namespace

std::uint32_t LastErrorGet() { return tLastError; }
void LastErrorSet(std::uint32_t error) { tLastError = error; }

bool SystemMessageText(std::uint32_t error, std::u16string& text) {
    const char* message = MessageFor(error);
    if (message == nullptr) return false;
    // The texts are ASCII.
    text.assign(message, message + std::strlen(message));
    return true;
}

bool SystemMessageTextNarrow(std::uint32_t error, std::string& text) {
    const char* message = MessageFor(error);
    if (message == nullptr) return false;
    text.assign(message);
    return true;
}

int ErrnoGet() { return errno; }
void ErrnoSet(int value) { errno = value; }

std::string ErrnoText(int value) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be the buffer.
    const char* text = strerror_r(value, buffer, sizeof buffer);
    return std::string(text);
}

namespace posix {

std::uint32_t Win32FromErrno(int err, ErrnoUse use) {
    switch (err) {
        case 0: return 0;
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR: return 5;
        case EBADF: return 6;
        case ENOMEM: return 8;
        case EXDEV: return 17;
        case EBUSY:
        case ETXTBSY: return 32;
        case EINVAL: return 87;
        case ENOSPC: return 112;
        case ENOTEMPTY: return 145;
        case ENAMETOOLONG: return 206;
        case EILSEQ: return 1113;
        case EIO: return 1117;
        case EROFS: return use == ErrnoUse::Open || use == ErrnoUse::CreateFile ? 5 : 19;
        case EEXIST: return use == ErrnoUse::CreateFile ? 80 : 183;
        default: return 0x20000000u | static_cast<std::uint32_t>(err);
    }
}

bool FailFromErrno(int err, ErrnoUse use) {
    LastErrorSet(Win32FromErrno(err, use));
    return false;
}

}  // namespace posix
}  // namespace oq::platform
