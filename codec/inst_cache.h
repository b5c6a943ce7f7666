// The instance index as the value codec sees it: instance ids of reference texts to host
// instances.
#pragma once

#include <cstdint>

#include "host/interfaces/plugin_instance.h"

namespace QRV {

class IInstCache {
  public:
    // A new instance (count 1, owned by the caller) for the instance with that id. Throws the
    // bare code 34 (DataCache::cErrInstanceNotFound) when no instance has the id or the host
    // model has no entity of its element's name.
    virtual DataCache::IPluginInstanceVq* InstanceGet(std::int32_t id) = 0;

  protected:
    ~IInstCache() = default;
};

}  // namespace QRV
