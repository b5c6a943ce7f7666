// The foundation exceptions that own a message built when they are made.
#pragma once

#include <cstdint>

#include "foundation/exception.h"
#include "foundation/string_base.h"

namespace oq::rgo::exception {

// Each message is a prefix followed by the given text, built in an exact buffer for the prefix
// and then appended to; a copy owns an exact copy of it. Building one may throw BadAllocation or
// OutOfRange instead. Catch them by reference: copying allocates.
template <class Base>
class MessageOwner : public Base {
public:
    const char* what() const noexcept override { return message.CStr(); }

protected:
    MessageOwner(const char* prefix, const StringA& text) : message(prefix) { message += text; }

private:
    StringA message;
};

// "Out of range: " followed by the text.
class OutOfRange2 : public MessageOwner<OutOfRange> {
public:
    explicit OutOfRange2(const StringA& text);
};

// "A request was made that would exceed the bounds: " followed by the text.
class BoundExceeded2 : public MessageOwner<BoundExceeded> {
public:
    explicit BoundExceeded2(const StringA& text);
};

// "Access denied: " followed by the path in the system ANSI code page.
class AccessDenied : public MessageOwner<Exception> {
public:
    explicit AccessDenied(const String& path);
    std::uint32_t Code() const noexcept override { return 0x8abc7019u; }
};

}  // namespace oq::rgo::exception
