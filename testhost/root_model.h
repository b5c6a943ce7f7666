// The owner of a test-host model tree, for fixtures. At its end every model object must be back
// at its base count: any reference still held (an adaptor on an entity, say) is recorded as a
// problem for LeakCheck, and the tree is kept alive, so that the holder can still release it.
#pragma once

#include <memory>

#include "testhost/model.h"

namespace testhost {

class RootModel {
public:
    explicit RootModel(const char16_t* namespaceUri = u"urn:testhost:root");
    RootModel(const RootModel&) = delete;
    RootModel& operator=(const RootModel&) = delete;
    ~RootModel();

    Model* Get() const noexcept { return tree_->root; }
    Model* operator->() const noexcept { return tree_->root; }
    Model& operator*() const noexcept { return *tree_->root; }

    // The references still held on the tree's objects, one line each; empty when none.
    std::string ReferencesList() const;

private:
    std::unique_ptr<Tree> tree_;
};

}  // namespace testhost
