// The value records exchanged through the host interfaces, declared ahead of their definitions
// (host/value_array.h and its neighbours), and the vector that carries named values.
#pragma once

#include "foundation/string_fwd.h"

namespace oq::rgo {
template <class T>
class Vector;
}  // namespace oq::rgo

namespace DataCache {

class ValueArrayVq;
class ValueBufferVq;
class ValueRecordVq;
class NamedValueVq;

}  // namespace DataCache
