/*
 * Supplies the fixed prefixes that MessageOwner joins to the caller's text; AccessDenied first
 * converts its wide path to a temporary StringA.
 */
#include "foundation/message_exception.h"

namespace oq::rgo::exception {

OutOfRange2::OutOfRange2(const StringA& text) : MessageOwner("Out of range: ", text) {}

BoundExceeded2::BoundExceeded2(const StringA& text)
    : MessageOwner("A request was made that would exceed the bounds: ", text) {}

AccessDenied::AccessDenied(const String& path) : MessageOwner("Access denied: ", StringA(path)) {}

}  // namespace oq::rgo::exception
