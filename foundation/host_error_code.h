// The host framework's error codes. Thrown by value as a bare code (the enumeration type, never a
// plain int: the host catches this type), and carried in the host error value. Header-only, so
// that the foundation library can throw them and the host layer shares this one declaration.
#pragma once

#include <cstdint>

namespace DataCache {

enum cErrCodeVq : std::uint32_t {
    cErrNoError = 0,
    cErrNotAvailable = 1,         // requested item not available
    cErrOutOfRange = 14,          // index or count out of range
    cErrStructureBroken = 15,
    cErrInvalidKey = 16,          // invalid key or identifier
    cErrIllegalNamespace = 17,    // from the host's model interface
    cErrUnsupportedType = 20,     // unsupported data type
    cErrInvalidState = 21,        // operation not allowed in this state
    cErrNullArgument = 22,
    cErrWrongType = 23,           // wrong value type
    cErrWrongAggregate = 24,      // from the host's model interface
    cErrNoStorage = 26,
    cErrEnumerationNotFound = 27,  // from the host's model interface
    cErrBadInstanceId = 28,       // malformed instance id
    cErrEntityNotFound = 31,
    cErrSupertypeNotFound = 32,
    cErrSubtypeNotFound = 33,     // from the host's model interface
    cErrInstanceNotFound = 34,
    cErrAttributeNotFound = 35,
    cErrNoSuchBlock = 37,
    cErrInvalidModel = 42,        // invalid model or header
    cErrEntityExists = 50,        // from the host's model interface
    cErrAttributeExists = 51,     // from the host's model interface
    cErrHostMemoryMissing = 60,   // host memory functions missing
    cErrUnavailable = 62,         // host object or resource unavailable
    cErrInternal = 65,            // unexpected internal error
    cErrNewModelErrors = 66,      // errors in the model of a new file
    cErrAlreadyOpen = 67,
    cErrRead = 68,                // read failure
    cErrWrite = 69,               // write failure
    cErrTimeTextTooShort = 71,
    cErrFile = 80,                // file or document error
    cErrOutOfMemory = 81,
    cErrWriteProtected = 83,
    cErrReasonNotServed = 157,
};

static_assert(sizeof(cErrCodeVq) == 4);

}  // namespace DataCache
