/*
 * Implements the models of one tree: the tree owns all models, entities and enumerations, and each
 * model shows the part of them it can see. Lookups go to the tree's name maps or lists and are
 * then filtered through Sees, which follows the links made by IncludeAdd. Creations check their
 * arguments first, add the item to the tree, call LayoutChanged and then enter the name. The
 * filtered lists are cached per model and rebuilt when the tree's layout stamp differs. Fault
 * settings also sit in the tree, so a setting made through one model holds for its whole tree.
 */
#include "testhost/model.h"

#include "host/error_code_throw.h"
#include "host/interfaces/namespace_base.h"
#include "testhost/base_model.h"
#include "testhost/text.h"

namespace testhost {

using DataCache::ErrorCodeThrow;

namespace {

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

template <class Item>
Item* At(const std::vector<Item*>& items, std::int32_t index) {
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // positive number.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return items[static_cast<std::size_t>(index)];
}

}  // namespace

Model::Model(Tree& tree, ModelKind kind, const char16_t* name, const char16_t* namespaceUri)
    : tree_(tree),
      kind_(kind),
      name_(name != nullptr ? name : u""),
      uri_(namespaceUri != nullptr ? namespaceUri : u"") {
    // Goes through the setter so that the default gets its separator too, giving "./" on POSIX.
    ModelDirectorySet(u".");
}

DataCache::HRESULT Model::QueryInterface(const DataCache::GUID& iid, void** out) {
    // This interface is a different base subobject and needs its own cast; with infoRefused set
    // the request is answered as unsupported by way of the flag.
    if (iid == DataCache::IID_IKorInfoVq)
        return DataCache::QueryAnswer(static_cast<DataCache::IKorInfoVq*>(this),
                                      !tree_.infoRefused, out);
    return DataCache::QueryAnswer(static_cast<DataCache::IModelVq*>(this),
                                  iid == DataCache::IID_IUnknown, out);
}

std::uint32_t Model::AddRef() { return Counted<DataCache::IModelVq>::AddRef(); }
std::uint32_t Model::Release() { return Counted<DataCache::IModelVq>::Release(); }

// A model sees itself, the base model and whatever it reaches over links, directly or through
// other models. If A links to B and B to C, A sees C, but C does not see A. The root sees
// everything.
bool Model::Sees(const Model& definer) const {
    if (&definer == this || IsRoot() || definer.IsBase()) return true;
    std::vector<const Model*> pending(links_.begin(), links_.end());
    std::vector<const Model*> seen;
    while (!pending.empty()) {
        const Model* model = pending.back();
        pending.pop_back();
        if (model == &definer) return true;
        bool known = false;
        for (const Model* s : seen) known = known || s == model;
        // Links can form a circle, as a declined duplicate may link back to a model that includes
        // this one. Without this test the walk would not end.
        if (known) continue;
        seen.push_back(model);
        pending.insert(pending.end(), model->links_.begin(), model->links_.end());
    }
    return false;
}

template <class Item>
const std::vector<Item*>& Model::Visible(const std::vector<std::unique_ptr<Item>>& all,
                                         VisibleCache<Item>& cache) const {
    // The stamp stands for both the items and the links, so code that changes either has to call
    // LayoutChanged, or a stale list is returned here.
    if (cache.layout == tree_.layout) return cache.items;
    cache.items.clear();
    cache.items.reserve(all.size());
    for (const auto& item : all)
        if (Sees(item->ModelOwner())) cache.items.push_back(item.get());
    cache.layout = tree_.layout;
    return cache.items;
}

template <class Item>
Item* AllAt(const std::vector<std::unique_ptr<Item>>& all, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return nullptr;
    return all[static_cast<std::size_t>(index)].get();
}

std::int32_t Model::EntityCount() {
    // The root sees every entity, so it reads the tree's list directly and needs no cache.
    if (IsRoot()) return static_cast<std::int32_t>(tree_.entities.size());
    return static_cast<std::int32_t>(Visible(tree_.entities, visibleEntities_).size());
}

Entity* Model::EntityGet(std::int32_t index) {
    if (IsRoot()) return AllAt(tree_.entities, index);
    return At(Visible(tree_.entities, visibleEntities_), index);
}

Entity* Model::EntityFind(const char16_t* name) {
    const auto found = tree_.entityByName.find(View(name));
    // The name map covers the whole tree, so a hit still has to pass Sees. An entity of an
    // unlinked model is answered like a missing one.
    if (found == tree_.entityByName.end() || !Sees(found->second->ModelOwner())) return nullptr;
    return found->second;
}

Entity* Model::EntityGetByName(const char16_t* name) {
    Entity* entity = EntityFind(name);
    if (entity == nullptr) ErrorCodeThrow(DataCache::cErrEntityNotFound);
    return entity;
}

Entity* Model::EntityCreate(const char16_t* name, DataCache::IEntityVq* supertype,
                            std::uint32_t redeclare) {
    tree_.CreationCheck();
    if (name == nullptr || *name == 0) ErrorCodeThrow(DataCache::cErrEntityNotFound);
    // Names are unique in the whole tree, not per model: a name used by a model that this one
    // can't see is refused as well.
    if (tree_.entityByName.count(View(name)) != 0) ErrorCodeThrow(DataCache::cErrEntityExists);
    Entity* super = nullptr;
    if (supertype != nullptr) {
        // An entity of another implementation of the interface can't serve as supertype, and the
        // cast turns it into an error before anything has been added.
        super = dynamic_cast<Entity*>(supertype);
        if (super == nullptr) ErrorCodeThrow(DataCache::cErrSupertypeNotFound);
    }
    tree_.entities.push_back(std::make_unique<Entity>(tree_, *this, name, super, redeclare));
    Entity* entity = tree_.entities.back().get();
    tree_.LayoutChanged();
    // The key is taken from the entity's own name, not from the argument, whose buffer belongs to
    // the caller.
    tree_.entityByName.emplace(View(entity->Name()), entity);
    return entity;
}

std::int32_t Model::EnumerationCount() {
    if (IsRoot()) return static_cast<std::int32_t>(tree_.enumerations.size());
    return static_cast<std::int32_t>(Visible(tree_.enumerations, visibleEnumerations_).size());
}

Enumeration* Model::EnumerationGet(std::int32_t index) {
    if (IsRoot()) return AllAt(tree_.enumerations, index);
    return At(Visible(tree_.enumerations, visibleEnumerations_), index);
}

Enumeration* Model::EnumerationGetByName(const char16_t* name) {
    const auto found = tree_.enumerationByName.find(View(name));
    // Unlike EntityFind, this has no null answer: unknown and invisible names both throw.
    if (found == tree_.enumerationByName.end() || !Sees(found->second->ModelOwner()))
        ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
    return found->second;
}

Enumeration* Model::EnumerationCreate(const char16_t* name) {
    tree_.CreationCheck();
    if (name == nullptr || *name == 0) ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
    // Enumerations have a name map of their own, so one may share its name with an entity; only a
    // second enumeration of that name is refused.
    if (tree_.enumerationByName.count(View(name)) != 0)
        ErrorCodeThrow(DataCache::cErrEntityExists);
    tree_.enumerations.push_back(std::make_unique<Enumeration>(tree_, *this, name));
    Enumeration* enumeration = tree_.enumerations.back().get();
    tree_.LayoutChanged();
    tree_.enumerationByName.emplace(View(enumeration->Name()), enumeration);
    return enumeration;
}

void Model::BaseModelAdd(const char16_t* uri, const char16_t*) {
    // Comes before the URI check, so once a base model exists any further call does nothing,
    // whatever URI it passes.
    if (tree_.base != nullptr) return;
    if (!oq::rgo::String(DataCache::kBaseModelUri).EqualNoCase(uri != nullptr ? uri : u""))
        ErrorCodeThrow(DataCache::cErrIllegalNamespace);
    tree_.models.push_back(std::make_unique<Model>(tree_, ModelKind::Base, u"base",
                                                   DataCache::kBaseModelUri));
    Model* base = tree_.models.back().get();
    tree_.LayoutChanged();
    tree_.base = base;
    // The base is listed under the root, whichever model received the call. It needs no link,
    // since Sees accepts it for every model.
    tree_.root->included_.push_back(base);
    // The base model's content is fixed: no creation fault reaches it.
    const std::int32_t faults = tree_.createFaults;
    tree_.createFaults = 0;
    try {
        BaseModelFill(*base);
    } catch (...) {
        // Restored on the failing path too, so a pending fault count of 2 is still 2 for the
        // creations that follow.
        tree_.createFaults = faults;
        throw;
    }
    tree_.createFaults = faults;
}

Model* Model::IncludeAdd(const char16_t* name, const char16_t* uri) {
    if (tree_.includeDecline == IncludeDecline::Always) return nullptr;
    // A URI already present in the tree, compared without regard to case, makes no second model.
    // The existing one is linked, so its items become visible here, but it is not put in included_
    // and IncludedModelCount stays the same. The caller gets null.
    if (tree_.includeDecline == IncludeDecline::Duplicate) {
        for (const auto& model : tree_.models) {
            if (model->uri_.EqualNoCase(uri != nullptr ? uri : u"")) {
                if (model.get() != this) links_.push_back(model.get());
                tree_.LayoutChanged();
                return nullptr;
            }
        }
    }
    tree_.models.push_back(std::make_unique<Model>(tree_, ModelKind::Included, name, uri));
    Model* model = tree_.models.back().get();
    tree_.LayoutChanged();
    // included_ is what the index methods list, while links_ is what Sees follows; a new include
    // belongs in both.
    included_.push_back(model);
    links_.push_back(model);
    return model;
}

bool Model::BaseModelHas(const char16_t* uri) {
    return tree_.base != nullptr && tree_.base->uri_.EqualNoCase(uri != nullptr ? uri : u"");
}

std::int32_t Model::IncludedModelCount() { return static_cast<std::int32_t>(included_.size()); }

Model* Model::IncludedModelGet(std::int32_t index) { return At(included_, index); }

oq::rgo::String Model::NamespaceUriGet() { return uri_; }

// Answers with the root's directory for every model, so a directory set on an included model does
// not show up here.
oq::rgo::String Model::ModelDirectoryGet() { return tree_.root->directory_; }

Model& Model::NamespaceUriSet(const char16_t* uri) {
    uri_ = uri != nullptr ? uri : u"";
    return *this;
}

Model& Model::ModelDirectorySet(const char16_t* directory) {
    directory_ = directory != nullptr ? directory : u"";
    // A directory that ends in either separator is kept as given, so Windows-style paths stay
    // as written on POSIX too.
    const char16_t last = directory_.IsEmpty() ? u'\0' : *directory_[directory_.Length() - 1];
    // On POSIX "a/b" becomes "a/b/", while a path already ending in a backslash is left alone. An
    // empty or null directory has no last character and becomes the bare separator.
    if (last != u'/' && last != u'\\') directory_ += kSeparator;
    return *this;
}

Model& Model::BaseModelAttach() {
    BaseModelAdd(DataCache::kBaseModelUri, DataCache::kBaseModelBits);
    return *this;
}

void Model::CreateFailNext(std::int32_t n, std::uint32_t code) noexcept {
    // Replaces the count and code set before; the two do not add up over several calls.
    tree_.createFaults = n;
    tree_.createFaultCode = static_cast<DataCache::cErrCodeVq>(code);
}

void Model::IncludeDeclineSet(IncludeDecline decline) noexcept { tree_.includeDecline = decline; }

void Model::InfoRefuse(bool refuse) noexcept { tree_.infoRefused = refuse; }

}  // namespace testhost
