/*
 * Builds a tree whose first model is the root, and at teardown walks models, entities with their
 * own attributes, and enumerations for reference counts above zero. The destructor decides by the
 * text of ReferencesList: when it is empty the tree dies with its member, otherwise the tree moves
 * to a static list.
 */
#include "testhost/root_model.h"

#include <vector>

#include "testhost/text.h"

namespace testhost {

namespace {

// Trees dropped while references were still held; freed at exit.
std::vector<std::unique_ptr<Tree>>& Kept() {
    // Built on first use, so a destructor that has a tree to keep finds a constructed vector.
    static std::vector<std::unique_ptr<Tree>> kept;
    return kept;
}

void Held(std::string& out, const char* kind, const oq::rgo::String& name, std::uint32_t refs) {
    if (refs == 0) return;
    out += std::string(kind) + " \"" + Narrow(View(name)) + "\" still holds " +
           std::to_string(refs) + " reference(s)\n";
}

}  // namespace

RootModel::RootModel(const char16_t* namespaceUri) : tree_(std::make_unique<Tree>()) {
    tree_->models.push_back(std::make_unique<Model>(*tree_, ModelKind::Root, u"", namespaceUri));
    tree_->root = tree_->models.front().get();
}

std::string RootModel::ReferencesList() const {
    std::string out;
    for (const auto& model : tree_->models) Held(out, "model", model->Name(), model->RefsGet());
    for (const auto& entity : tree_->entities) {
        Held(out, "entity", entity->Name(), entity->RefsGet());
        for (const auto& attribute : entity->OwnAttributes())
            Held(out, "attribute", attribute->Name(), attribute->RefsGet());
    }
    for (const auto& enumeration : tree_->enumerations)
        Held(out, "enumeration", enumeration->Name(), enumeration->RefsGet());
    return out;
}

RootModel::~RootModel() {
    const std::string held = ReferencesList();
    if (held.empty()) return;
    ProblemRecord("model destroyed while references are held:\n" + held);
    // A kept tree lives until exit, when the host that supplied the storage of the defaults may be
    // gone, so the defaults are dropped now.
    for (const auto& entity : tree_->entities)
        for (const auto& attribute : entity->OwnAttributes()) attribute->DefaultDrop();
    Kept().push_back(std::move(tree_));
}

}  // namespace testhost
