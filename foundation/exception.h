// The foundation library's exception hierarchy, and its throw-location pattern.
#pragma once

#include <cstdint>
#include <exception>

namespace oq::rgo::exception {

// Base of the library's exceptions: the standard exception plus the source file and line of the
// throw site. `file` points at a static text and is never freed.
class Exception : public std::exception {
public:
    Exception() noexcept = default;
    Exception(const Exception& other) noexcept = default;
    Exception& operator=(const Exception& other) noexcept = default;
    ~Exception() noexcept override = default;

    const char* what() const noexcept override { return "unspecified exception"; }
    virtual std::uint32_t Code() const noexcept { return 0xFFFFFFFFu; }

    void SetLine(std::uint32_t value) noexcept { line = value; }
    void SetFile(const char* value) noexcept { file = value; }

    // For tests and debugging; nothing in the library reads them back.
    std::uint32_t Line() const noexcept { return line; }
    const char* File() const noexcept { return file; }

private:
    std::uint32_t line = 0;
    const char* file = nullptr;
};

// A class with a fixed code and text.
#define OQ_FIXED_EXCEPTION(Name, Base, code, text)                                       \
    class Name : public Base {                                                           \
    public:                                                                              \
        const char* what() const noexcept override { return text; }                      \
        std::uint32_t Code() const noexcept override { return code; }                    \
    }

OQ_FIXED_EXCEPTION(OutOfRange, Exception, 0x8abc7007u, "Out of range");
OQ_FIXED_EXCEPTION(BoundExceeded, Exception, 0x8abc7007u,
                   "A request was made that would exceed the bounds");
OQ_FIXED_EXCEPTION(BufferOverflow, Exception, 0x8abc7017u, "Buffer overflowed");
OQ_FIXED_EXCEPTION(DeserializationError, Exception, 0x8abc7014u, "Failed to deserialize");
OQ_FIXED_EXCEPTION(InvalidSequence, Exception, 0x8abc7030u, "Invalid UTF8 encoding sequence");
OQ_FIXED_EXCEPTION(InvalidLocale, Exception, 0x8abc7024u, "Invalid locale");
OQ_FIXED_EXCEPTION(InvalidArgument, Exception, 0x8abc700fu, "Invalid argument(s)");
OQ_FIXED_EXCEPTION(NonexistentException, Exception, 0x8abc700au, "The object does not exist");
OQ_FIXED_EXCEPTION(FileAlreadyExists, Exception, 0x8abc701bu, "File already exists");
OQ_FIXED_EXCEPTION(FileWriteFailed, Exception, 0x8abc7011u, "Write file operation failed");
OQ_FIXED_EXCEPTION(FileReadFailed, Exception, 0x8abc7012u, "Read file operation failed");
OQ_FIXED_EXCEPTION(ObjectAlreadyExists, Exception, 0x8abc7009u, "Object already exists");

#undef OQ_FIXED_EXCEPTION

// Stores the throw site into the temporary and returns a copy of it, which the site throws.
template <class E>
E SetLocation(E& temporary, const char* file, std::uint32_t line) {
    temporary.SetFile(file);
    temporary.SetLine(line);
    return E(temporary);
}

}  // namespace oq::rgo::exception

// Throws `temporary` located at (stem, line). Both are literals of the throw site: the stem
// and line the host sees, never __FILE__ or __LINE__.
#define OQ_THROW(temporary, stem, line)                                                      \
    do {                                                                                     \
        auto oqThrowTemporary = temporary;                                                   \
        throw ::oq::rgo::exception::SetLocation(oqThrowTemporary, "" stem, line##u);          \
    } while (false)
