// The host's model interfaces, declared ahead; they refer to one another.
#pragma once

namespace DataCache {

class IModelVq;
class IKorInfoVq;
class IEntityVq;
class IAttributeVq;
class IEnumerationVq;

}  // namespace DataCache
