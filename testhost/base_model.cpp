/*
 * Fills the base model with its enumerations and root entities. The order matters: an entity or
 * enumeration is created before the relation, subtype or attribute that takes its pointer.
 */
#include "testhost/base_model.h"

#include "testhost/model.h"

namespace testhost {

void BaseModelFill(Model& base) {
    Enumeration* interpolation = base.EnumerationCreate(kBaseInterpolation);
    interpolation->Item(u"none").Item(u"linear").Item(u"step");
    base.EnumerationCreate(kBaseStatus)->Item(u"ok").Item(u"failed");

    Entity* attributes = base.EntityCreate(kBaseInstanceAttributes, nullptr, 0);
    attributes->KindSet(1);
    Entity* object = base.EntityCreate(kBaseObject, nullptr, 0);
    object->AbstractSet();
    object->AttributeCreate(u"name", 8, 0, 1);
    object->RelationCreate(kBaseInstanceAttributesRelation, attributes, 0, 1,
                           DataCache::kRelationComposition);
    Entity* unit = base.EntityCreate(kBaseUnit, object, 0);
    unit->AttributeCreate(u"factor", 6, 0, 1);
    // With the object as its super type, this entity resolves to four attributes: name,
    // instance_attributes, unit and interpolation, the inherited ones first.
    Entity* quantity = base.EntityCreate(kBaseQuantity, object, 0);
    quantity->RelationCreate(u"unit", unit, 0, 1, DataCache::kRelationAggregation);
    quantity->EnumAttributeCreate(u"interpolation", interpolation, 0, 1);
}

}  // namespace testhost
