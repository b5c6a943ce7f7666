/*
 * Keeps the last error of each thread, finds the message texts for error numbers, and maps errno
 * values to Win32 numbers. FailFromErrno joins the two halves: it maps the errno and stores the
 * result for LastErrorGet on the same thread.
 */
#include "platform/last_error.h"

#include <cerrno>
#include <cstring>

#include "platform/message_texts.h"
#include "platform/posix/errno_map.h"

namespace oq::platform {
namespace {

thread_local std::uint32_t tLastError = 0;

}  // namespace

std::uint32_t LastErrorGet() { return tLastError; }
void LastErrorSet(std::uint32_t error) { tLastError = error; }

bool SystemMessageText(std::uint32_t error, std::u16string& text) {
    const char* message = detail::EnglishMessageText(error);
    // An unknown number leaves the caller's text as it was.
    if (message == nullptr) return false;
    // The texts are ASCII.
    text.assign(message, message + std::strlen(message));
    return true;
}

bool SystemMessageTextNarrow(std::uint32_t error, std::string& text) {
    const char* message = detail::EnglishMessageText(error);
    if (message == nullptr) return false;
    text.assign(message);
    return true;
}

std::string ErrnoText(int value) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be the buffer.
    const char* text = strerror_r(value, buffer, sizeof buffer);
    // The copy is needed because the text may lie in the local buffer.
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
        // On a read-only file system, opening or creating a file gives access denied, and other
        // uses give the write-protect error 19.
        case EROFS: return use == ErrnoUse::Open || use == ErrnoUse::CreateFile ? 5 : 19;
        case EEXIST: return use == ErrnoUse::CreateFile ? 80 : 183;
        // Win32 reserves bit 29 for application codes, so an unmapped errno cannot be mistaken for
        // a system error and stays readable: 110 becomes 0x2000006E.
        default: return 0x20000000u | static_cast<std::uint32_t>(err);
    }
}

bool FailFromErrno(int err, ErrnoUse use) {
    LastErrorSet(Win32FromErrno(err, use));
    return false;
}

}  // namespace posix
}  // namespace oq::platform
