/*
 * Checks the test host's own model tree, so that tests built on it can rely on its lookups,
 * attribute lists, error codes and reference accounting. The cases build small trees in code
 * through RootModel and compare returned pointers, since identity shows whether an attribute is
 * inherited or restated. Failures are read as bare host codes through BareCode. The leak listener
 * checks the accounting when a test ends, so references taken in a test must be given back before
 * its root goes, except in the last case, which leaks on purpose and clears up itself.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "host/interfaces/namespace_base.h"
#include "testhost/base_model.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"

namespace {

// The initialiser runs before main, so the listener is in place before the first test starts. The
// value itself is not read.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();

using testhost::Entity;
using testhost::Model;

using testhost::testing::BareCode;

// Visibility runs one way, from the including model down to the included one. The base model is
// attached to the root only, yet the sub-models see its entities too.
TEST(TestHostModel, LookupsFollowIncludesAndTheBaseModel) {
    testhost::RootModel root;
    root->BaseModelAttach();
    Model* sub = root->IncludeAdd(u"sub", u"urn:sub");
    Model* subSub = sub->IncludeAdd(u"subsub", u"urn:subsub");
    // Created before Own, which fixes the indexes checked below: base entities 0 to 3, Deep 4, Own
    // 5.
    Entity* deep = subSub->EntityCreate(u"Deep", nullptr, 0);
    root->EntityCreate(u"Own", nullptr, 0);

    EXPECT_NE(sub->EntityFind(testhost::kBaseObject), nullptr);
    EXPECT_EQ(sub->EntityFind(u"Deep"), deep);
    EXPECT_EQ(root->EntityFind(u"Deep"), deep);
    EXPECT_EQ(sub->EntityFind(u"Own"), nullptr);  // the root is not included by sub
    EXPECT_EQ(root->EntityFind(u"Missing"), nullptr);
    EXPECT_EQ(deep->DefiningModelGet(), subSub);
    // Null stands for the root itself as the defining model; an entity of a sub-model names that
    // model.
    EXPECT_EQ(root->EntityFind(u"Own")->DefiningModelGet(), nullptr);
    EXPECT_EQ(root->IncludedModelCount(), 2);  // base and sub
    EXPECT_EQ(root->EntityCount(), 6);  // four base entities, Deep and Own, in creation order
    EXPECT_EQ(root->EntityGet(4), deep);
    EXPECT_EQ(subSub->EntityCount(), 5);  // the base entities and Deep
    EXPECT_EQ(subSub->EntityGet(4), deep);
    EXPECT_TRUE(root->BaseModelHas(u"HTTP://www.velmaric.example/datamodels/kor/1_0"));
    EXPECT_TRUE(root->BaseModelGet()->NamespaceUriGet().Compare(DataCache::kBaseModelUri) == 0);
    EXPECT_TRUE(root->EnumerationGetByName(testhost::kBaseStatus)->BuiltInGet());
}

// The last argument of EntityCreate decides how inherited names are treated: with 1 the entity may
// restate them in place, with 0 it only adds to them.
TEST(TestHostModel, RedeclaredAttributesKeepTheInheritedIndex) {
    testhost::RootModel root;
    Entity* base = root->EntityCreate(u"Base", nullptr, 0);
    // The numbers are type, minimum and maximum; a maximum of -1 means unbounded.
    auto* a = base->AttributeCreate(u"a", 3, 0, 1);
    base->AttributeCreate(u"b", 6, 0, -1);
    Entity* derived = root->EntityCreate(u"Derived", base, 1);
    derived->AttributeCreate(u"c", 8, 1, 1);
    auto* redeclared = derived->AttributeRedeclare(u"a", a);

    // Inherited a and b take indexes 0 and 1, and c follows at 2. Redeclaring a replaces index 0
    // instead of adding a fourth. ASSERT, because the indexes are used next.
    ASSERT_EQ(derived->AttributeCount(), 3);
    EXPECT_EQ(derived->AttributeGet(0), redeclared);
    EXPECT_EQ(redeclared->BaseGet(), a);
    EXPECT_EQ(redeclared->DataTypeGet(), 3u);
    // An attribute that isn't restated is the supertype's own object, not a copy.
    EXPECT_EQ(derived->AttributeFind(u"b"), base->AttributeFind(u"b"));
    // A redeclaring entity restates an inherited attribute at its index, in the shape given.
    auto* restated = derived->AttributeCreate(u"b", 3, 0, 1);
    EXPECT_EQ(derived->AttributeGet(1), restated);
    EXPECT_EQ(derived->AttributeCount(), 3);
    // AttributeCreate links no base and inherits nothing: type 3 holds although the inherited b
    // has 6. Only AttributeRedeclare keeps the link.
    EXPECT_EQ(restated->BaseGet(), nullptr);
    EXPECT_EQ(restated->DataTypeGet(), 3u);
    // The first restatement made b the entity's own, so a second one is a duplicate.
    EXPECT_EQ(BareCode([&] { derived->AttributeCreate(u"b", 3, 0, 1); }), 51u);
    EXPECT_EQ(BareCode([&] { derived->RelationRedeclare(u"r", u"none", base); }), 35u);

    // Same supertype, but without redeclaring: here even the first b is refused, because the name
    // is inherited.
    Entity* extension = root->EntityCreate(u"Extension", base, 0);
    EXPECT_EQ(BareCode([&] { extension->AttributeCreate(u"b", 3, 0, 1); }), 51u);
    // BaseTypeGet has three answers: the supertype when redeclaring, null when only extending, and
    // the entity itself when built in.
    EXPECT_EQ(derived->BaseTypeGet(), base);
    EXPECT_EQ(extension->BaseTypeGet(), nullptr);
    root->BaseModelAttach();
    Entity* builtIn = root->EntityGetByName(testhost::kBaseUnit);
    EXPECT_EQ(builtIn->BaseTypeGet(), builtIn);
}

TEST(TestHostModel, RestatementsAndRenamedBases) {
    testhost::RootModel root;
    Entity* top = root->EntityCreate(u"Top", nullptr, 0);
    auto* a = top->AttributeCreate(u"a", 3, 0, 1);
    top->AttributeCreate(u"x", 8, 0, 1);
    Entity* middle = root->EntityCreate(u"Middle", top, 1);
    // The new name takes index 0 from a, so Middle and Leaf list a2 and x.
    auto* renamed = middle->AttributeRedeclare(u"a2", a);
    Entity* leaf = root->EntityCreate(u"Leaf", middle, 1);
    Entity* below = root->EntityCreate(u"Below", leaf, 0);

    // The renamed base stays findable by its own name, but is not listed.
    EXPECT_EQ(middle->AttributeFind(u"a"), a);
    EXPECT_EQ(below->AttributeFind(u"a"), a);
    ASSERT_EQ(leaf->AttributeCount(), 2);
    EXPECT_EQ(leaf->AttributeGet(0), renamed);

    // Restating a renamed attribute with its base, and an attribute whose supertype gains one
    // after the subtype's list was built.
    auto* again = leaf->AttributeRedeclare(u"a2", a);
    // The base is the attribute passed in, not the a2 of Middle that is being replaced.
    EXPECT_EQ(again->BaseGet(), a);
    EXPECT_EQ(leaf->AttributeGet(0), again);
    // Below must pick this up three levels down, after a2 and x, hence index 2.
    auto* late = top->AttributeCreate(u"late", 6, 0, -1);
    ASSERT_EQ(below->AttributeCount(), 3);
    EXPECT_EQ(below->AttributeGet(2), late);
    // The nearest restatement wins: Below gets the a2 of Leaf, not that of Middle.
    EXPECT_EQ(below->AttributeFind(u"a2"), again);
}

// Lookup faults differ by what is missing: 31 for an entity, 35 for an attribute and 27 for an
// enumeration. A name already taken gives 50.
TEST(TestHostModel, InversesAndFaults) {
    testhost::RootModel root;
    Entity* a = root->EntityCreate(u"A", nullptr, 0);
    Entity* b = root->EntityCreate(u"B", nullptr, 0);
    auto* ab = a->RelationCreate(u"toB", b, 0, -1, 2);
    auto* ba = b->RelationCreate(u"toA", a, 0, 1, 2);
    ab->InverseSet(u"B", u"toA");
    EXPECT_EQ(ab->InverseGet(), ba);
    EXPECT_EQ(BareCode([&] { ab->InverseSet(u"C", u"toA"); }), 31u);
    EXPECT_EQ(BareCode([&] { ab->InverseSet(u"B", u"none"); }), 35u);

    EXPECT_EQ(BareCode([&] { root->EntityCreate(u"A", nullptr, 0); }), 50u);
    EXPECT_EQ(BareCode([&] { root->EntityGetByName(u"nope"); }), 31u);
    EXPECT_EQ(BareCode([&] { root->EnumerationGetByName(u"nope"); }), 27u);

    // The counter is shared by the kinds of creation: the enumeration and the first x use up the
    // two failures. The third call succeeds with the same name, so the failed one left no x
    // behind.
    root->CreateFailNext(2, 24);
    EXPECT_EQ(BareCode([&] { root->EnumerationCreate(u"E"); }), 24u);
    EXPECT_EQ(BareCode([&] { a->AttributeCreate(u"x", 0, 0, 1); }), 24u);
    EXPECT_NE(a->AttributeCreate(u"x", 0, 0, 1), nullptr);  // type 0 is accepted

    void* info = nullptr;
    // A successful QueryInterface adds a reference to the root, returned by the Release below;
    // kept, it would be reported when the root goes.
    ASSERT_EQ(root->QueryInterface(DataCache::IID_IKorInfoVq, &info), DataCache::S_OK);
    EXPECT_EQ(static_cast<DataCache::IKorInfoVq*>(info)->ModelDirectoryGet().CStr()[0], u'.');
    // A directory that ends in either separator stays as given.
    root->ModelDirectorySet(u"C:\\m\\");
    EXPECT_EQ(static_cast<DataCache::IKorInfoVq*>(info)->ModelDirectoryGet().Compare(u"C:\\m\\"),
              0);
    root->ModelDirectorySet(u"/m/");
    EXPECT_EQ(static_cast<DataCache::IKorInfoVq*>(info)->ModelDirectoryGet().Compare(u"/m/"), 0);
    static_cast<DataCache::IKorInfoVq*>(info)->Release();
    root->InfoRefuse(true);
    EXPECT_EQ(root->QueryInterface(DataCache::IID_IKorInfoVq, &info), DataCache::E_NOINTERFACE);
    // The variable still held the earlier pointer, so this shows that a refusal clears it.
    EXPECT_EQ(info, nullptr);
}

// The URI decides, not the name, and it is compared without case across the whole tree: the first
// include hangs on the root, the second attempt on another sub-model.
TEST(TestHostModel, IncludeOfOneUriTwiceIsDeclined) {
    testhost::RootModel root;
    Model* first = root->IncludeAdd(u"m", u"urn:Models/M");
    ASSERT_NE(first, nullptr);
    first->EntityCreate(u"InM", nullptr, 0);
    Model* other = root->IncludeAdd(u"o", u"urn:o");
    EXPECT_EQ(other->IncludeAdd(u"m", u"URN:models/m"), nullptr);
    EXPECT_NE(other->EntityFind(u"InM"), nullptr);  // the declined model stays visible
    // Always declines even a new URI, while Never accepts one the tree already has.
    root->IncludeDeclineSet(testhost::IncludeDecline::Always);
    EXPECT_EQ(root->IncludeAdd(u"n", u"urn:n"), nullptr);
    root->IncludeDeclineSet(testhost::IncludeDecline::Never);
    EXPECT_NE(root->IncludeAdd(u"m", u"urn:models/m"), nullptr);
}

TEST(TestHostModel, EnumerationItems) {
    testhost::RootModel root;
    testhost::Enumeration* colour = root->EnumerationCreate(u"Colour");
    // An item without a value takes the previous one plus 1, starting at 0: black 0, red 1, blue
    // 7, green 8.
    colour->Item(u"black").Item(u"red").Item(u"blue", 7).Item(u"green");
    EXPECT_EQ(colour->ItemValueGet(1), 1);
    EXPECT_EQ(colour->ItemValueGet(3), 8);
    // The text may be a value or a name, and the item's name comes back either way. "3" fails
    // below because no item has that value, although index 3 exists.
    EXPECT_TRUE(colour->ItemTextGet(u"1").Compare(u"red") == 0);
    EXPECT_TRUE(colour->ItemTextGet(u"blue").Compare(u"blue") == 0);
    EXPECT_EQ(BareCode([&] { colour->ItemTextGet(u"nope"); }), 27u);
    EXPECT_EQ(BareCode([&] { colour->ItemTextGet(u"3"); }), 27u);
    EXPECT_EQ(colour->ItemHas(u"green"), 1);
    EXPECT_EQ(colour->ItemHas(u"Green"), 0);
    // The value after the largest i32 wraps around, as the host's i32 arithmetic does.
    colour->Item(u"last", INT32_MAX).Item(u"wrapped");
    // last is item 4 and wrapped is item 5.
    EXPECT_EQ(colour->ItemValueGet(5), INT32_MIN);
    EXPECT_FALSE(colour->IncludedGet());
    EXPECT_TRUE(root->IncludeAdd(u"s", u"urn:s")->EnumerationCreate(u"S")->IncludedGet());
}

TEST(TestHostModel, AttributeShapesAndDefaultsInHostMemory) {
    // Declared before the inner block so that the host outlives the model, whose defaults occupy
    // its memory until the tree is gone.
    testhost::testing::StoredHost stored;
    {
        testhost::RootModel root;
        testhost::Enumeration* colour = root->EnumerationCreate(u"Colour");
        colour->Item(u"red").Item(u"blue");
        Entity* base = root->EntityCreate(u"Base", nullptr, 0);
        Entity* target = root->EntityCreate(u"Target", nullptr, 0);
        const double defaults[] = {1.5, 2.5};
        // The source array is on the stack and the temporary ends with this statement, so the
        // single live block counted below belongs to the attribute.
        auto* numbers = base->AttributeCreateWithDefault(
            u"numbers", 6, 1, -1, DataCache::ValueArrayVq(6, 2, (void*)defaults, false));
        auto* shade = base->EnumAttributeCreate(u"shade", colour, 0, 1);
        auto* link = base->RelationCreate(u"link", target, 0, -1, DataCache::kRelationComposition);
        Entity* derived = root->EntityCreate(u"Derived", base, 1);
        auto* redeclared = derived->AttributeRedeclare(u"shade", shade);

        EXPECT_TRUE(numbers->DefaultHas());
        EXPECT_FALSE(shade->DefaultHas());
        EXPECT_EQ(numbers->DefaultGet().CountGet(), 2);
        EXPECT_EQ(numbers->DefaultGet().ElementGet<double>(1), 2.5);
        EXPECT_EQ(stored.host.StatsGet().liveBlocks, 1u);  // the defaults are host storage

        std::int64_t min = 0;
        std::int64_t max = 0;
        numbers->OccurrenceGet(min, max);
        EXPECT_EQ(min, 1);
        EXPECT_EQ(max, -1);
        // An enumeration attribute has the string type, 8; only EnumerationGet tells it from a
        // plain string.
        EXPECT_EQ(shade->DataTypeGet(), 8u);
        EXPECT_EQ(shade->EnumerationGet(), colour);
        std::uint32_t relationType = 0;
        EXPECT_EQ(link->DataTypeGet(), 9u);
        EXPECT_EQ(link->TargetGet(relationType), target);
        EXPECT_EQ(relationType, DataCache::kRelationComposition);
        EXPECT_EQ(link->EntityGet(), base);
        // A redeclared attribute takes the base's type, occurrence and enumeration.
        EXPECT_EQ(redeclared->DataTypeGet(), 8u);
        EXPECT_EQ(redeclared->EnumerationGet(), colour);
        EXPECT_EQ(redeclared->EntityGet(), derived);
        // Base lists numbers, shade and link, so the redeclared shade keeps index 1.
        EXPECT_EQ(derived->AttributeGet(1), redeclared);

        EXPECT_EQ(link->ExternalGet(), 0);
        link->ExternalSet();
        EXPECT_NE(link->ExternalGet(), 0);
        base->PropertySet(DataCache::kPropertyAbstract, u"true");
        EXPECT_EQ(base->PropertyGet(DataCache::kPropertyAbstract).Compare(u"true"), 0);
        // Properties aren't inherited: the subtype of an abstract entity reads as empty.
        EXPECT_TRUE(derived->PropertyGet(DataCache::kPropertyAbstract).IsEmpty());
        EXPECT_EQ(derived->KindGet(), 0);
        EXPECT_EQ(target->KindSet(1).KindGet(), 1);
        EXPECT_EQ(derived->ModelGet(), root.Get());
    }
    // Dropping the model freed the defaults.
    EXPECT_EQ(stored.host.StatsGet().liveBlocks, 0u);
}

// Covers the path where RootModel finds a reference still held: the finding is recorded and the
// tree stays alive.
TEST(TestHostModel, DroppedWhileAnInstanceHoldsAnEntityIsALeak) {
    testhost::Instance* instance = nullptr;
    {
        testhost::RootModel root;
        instance = testhost::Instance::Create(7, root->EntityCreate(u"Channel", nullptr, 0));
        EXPECT_EQ(testhost::Instance::AliveCount(), 1u);
    }
    // Read by hand after the root has gone, since the findings are expected here. The entity's
    // reference and the instance holding it are reported separately.
    const std::string report = testhost::LeakCheck();
    EXPECT_NE(report.find("entity \"Channel\" still holds 1 reference(s)"), std::string::npos)
        << report;
    EXPECT_NE(report.find("live instance 7 of \"Channel\""), std::string::npos) << report;
    // The entity still exists because the tree was kept, so the instance can let go of it now.
    // Both this and the reset must come before the test ends, or the listener's own check would
    // fail it.
    instance->Release();
    testhost::LeakCheckReset();
}

}  // namespace
