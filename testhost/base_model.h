// The built-in base model of the test host: a small fixed set of root entities and built-in
// enumerations, attached with IModelVq::BaseModelAdd under DataCache::kBaseModelUri.
#pragma once

namespace testhost {

class Model;

// Entities: kBaseObject {name: string, instance_attributes -> kBaseInstanceAttributes},
// kBaseInstanceAttributes (kind 1: no instance key), kBaseUnit (a kBaseObject with factor:
// f64), kBaseQuantity (a kBaseObject with unit -> kBaseUnit and interpolation).
inline constexpr const char16_t* kBaseObject = u"BaseObject";
inline constexpr const char16_t* kBaseInstanceAttributes = u"InstanceAttributes";
inline constexpr const char16_t* kBaseUnit = u"Unit";
inline constexpr const char16_t* kBaseQuantity = u"Quantity";
inline constexpr const char16_t* kBaseInstanceAttributesRelation = u"instance_attributes";
// Enumerations: kBaseInterpolation {none 0, linear 1, step 2}, kBaseStatus {ok 0, failed 1}.
inline constexpr const char16_t* kBaseInterpolation = u"Interpolation";
inline constexpr const char16_t* kBaseStatus = u"Status";

// Fills a new base model with that content.
void BaseModelFill(Model& base);

}  // namespace testhost
