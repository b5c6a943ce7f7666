// The foundation exceptions that own a message built when they are made.
#pragma once

#include <cstdint>

#include "foundation/exception.h"
#include "foundation/string_base.h"

namespace oq::rgo::exception {

// Each message is its prefix followed by the given text; a copy owns an exact copy of it.
// Building one may throw BadAllocation or OutOfRange instead. Catch them by reference.

// "Out of range: " followed by the text.
class OutOfRange2 : public OutOfRange {
public:
    explicit OutOfRange2(const StringA& text);
    OutOfRange2(const OutOfRange2& other) = default;
    ~OutOfRange2() noexcept override = default;
    const char* what() const noexcept override { return message.CStr(); }

private:
    StringA message;
};

// "A request was made that would exceed the bounds: " followed by the text.
class BoundExceeded2 : public BoundExceeded {
public:
    explicit BoundExceeded2(const StringA& text);
    BoundExceeded2(const BoundExceeded2& other) = default;
    ~BoundExceeded2() noexcept override = default;
    const char* what() const noexcept override { return message.CStr(); }

private:
    StringA message;
};

// "Access denied: " followed by the path in the system ANSI code page.
class AccessDenied : public Exception {
public:
    explicit AccessDenied(const String& path);
    AccessDenied(const AccessDenied& other) = default;
    ~AccessDenied() noexcept override = default;
    const char* what() const noexcept override { return message.CStr(); }
    std::uint32_t Code() const noexcept override { return 0x8abc7019u; }

private:
    StringA message;
};

}  // namespace oq::rgo::exception
