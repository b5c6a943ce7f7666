#include "testhost/tree.h"

#include "host/error_code_throw.h"
#include "testhost/model.h"

namespace testhost {

Tree::Tree() = default;

// Entities before enumerations and models: attributes point at both.
Tree::~Tree() {
    attributesByName.clear();
    entityByName.clear();
    entities.clear();
    enumerationByName.clear();
    enumerations.clear();
    models.clear();
}

void Tree::CreationCheck() {
    if (createFaults <= 0) return;
    --createFaults;
    DataCache::ErrorCodeThrow(createFaultCode);
}

}  // namespace testhost
