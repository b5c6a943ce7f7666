#include "foundation/message_exception.h"

namespace oq::rgo::exception {
namespace {

// The prefix in an exact buffer, then the text appended.
StringA BuildMessage(const char* prefix, const StringA& text) {
    StringA message(prefix);
    message += text;
    return message;
}

}  // namespace

OutOfRange2::OutOfRange2(const StringA& text) : message(BuildMessage("Out of range: ", text)) {}

BoundExceeded2::BoundExceeded2(const StringA& text)
    : message(BuildMessage("A request was made that would exceed the bounds: ", text)) {}

AccessDenied::AccessDenied(const String& path)
    : message(BuildMessage("Access denied: ", StringA(path))) {}

}  // namespace oq::rgo::exception
