/*
 * Tests ToIPluginInstanceImp1, a reference-counted instance object that ties an id to an entity of
 * the model. The tests create adaptors on entities of a test model, compare and query them, and
 * follow two reference counts: the adaptor's own and the one it holds on its entity. Failed
 * creation and a model dropped too early are covered as well.
 */
#include "host/instance_adaptor.h"

#include <gtest/gtest.h>

#include "foundation/string_base.h"
#include "platform/alloc.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"

namespace {

const bool kLeakCheck = testhost::testing::LeakCheckRegister();

using DataCache::ToIPluginInstanceImp1;

struct InstanceAdaptor : ::testing::Test {
    // The entity pointers are initialised from `root`, so it has to be declared before them.
    testhost::RootModel root;
    testhost::Entity* channel = root->EntityCreate(u"Channel", nullptr, 0);
    testhost::Entity* other = root->EntityCreate(u"Other", nullptr, 0);
};

using testhost::testing::BareCode;

// Id and entity must match. Tags decide only if both are non-zero: 5 against 0 is equal, 5 against
// 6 is not, 5 against 5 is equal again.
TEST_F(InstanceAdaptor, EqualityByIdEntityAndTags) {
    ToIPluginInstanceImp1* a = ToIPluginInstanceImp1::Create(7, channel);
    ToIPluginInstanceImp1* b = ToIPluginInstanceImp1::Create(7, channel);
    ToIPluginInstanceImp1* onOther = ToIPluginInstanceImp1::Create(7, other);
    ToIPluginInstanceImp1* eight = ToIPluginInstanceImp1::Create(8, channel);
    testhost::Instance* hostSide = testhost::Instance::Create(7, channel);
    // Four of the five instances were created on this entity and hold one reference each; the
    // fifth belongs to the other entity.
    EXPECT_EQ(channel->RefsGet(), 4u);

    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(a->IsEqual(hostSide));
    EXPECT_FALSE(a->IsEqual(onOther));
    EXPECT_FALSE(a->IsEqual(eight));
    EXPECT_FALSE(a->IsEqual(nullptr));
    a->TagSet(5);
    EXPECT_TRUE(a->IsEqual(b));  // 5 against 0
    b->TagSet(6);
    EXPECT_FALSE(a->IsEqual(b));
    b->TagSet(5);
    EXPECT_TRUE(a->IsEqual(b));

    // The list uses the common interface, because the host's instance has another class. A result
    // of 0 shows that nobody else held a reference, so the comparisons took none.
    for (DataCache::IPluginInstanceVq* instance :
         std::initializer_list<DataCache::IPluginInstanceVq*>{a, b, onOther, eight, hostSide})
        EXPECT_EQ(instance->Release(), 0u);
    EXPECT_EQ(channel->RefsGet(), 0u);
}

TEST_F(InstanceAdaptor, OperationsOfANewAdaptor) {
    ToIPluginInstanceImp1* adaptor = ToIPluginInstanceImp1::Create(42, channel);
    // The string starts with content so that an empty result proves NameGet overwrote it.
    oq::rgo::String name(u"x");
    adaptor->NameGet(name);
    EXPECT_TRUE(name.IsEmpty());
    adaptor->EntityNameGet(name);
    EXPECT_EQ(name.Compare(u"Channel"), 0);
    EXPECT_EQ(adaptor->IdGet(), 42);
    EXPECT_EQ(adaptor->EntityGet(), channel);
    EXPECT_EQ(adaptor->Reserved7(), 0);
    EXPECT_EQ(adaptor->TagGet(), 0u);

    void* out = nullptr;
    // Each successful query adds a reference. Two succeed, which makes three with the one from
    // Create, and the releases below count down 2, 1, 0. The refused query adds none and sets the
    // output to null.
    EXPECT_EQ(adaptor->QueryInterface(DataCache::IID_IUnknown, &out), DataCache::S_OK);
    EXPECT_EQ(out, static_cast<DataCache::IPluginInstanceVq*>(adaptor));
    EXPECT_EQ(adaptor->QueryInterface(DataCache::IID_IPluginInstanceVq, &out), DataCache::S_OK);
    EXPECT_EQ(adaptor->QueryInterface(DataCache::IID_IKorInfoVq, &out), DataCache::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(adaptor->QueryInterface(DataCache::IID_IUnknown, nullptr), DataCache::E_POINTER);
    EXPECT_EQ(adaptor->Release(), 2u);
    EXPECT_EQ(adaptor->Release(), 1u);
    // The adaptor keeps its hold on the entity until its own last reference is gone.
    EXPECT_EQ(channel->RefsGet(), 1u);
    EXPECT_EQ(adaptor->Release(), 0u);
    EXPECT_EQ(channel->RefsGet(), 0u);
}

TEST_F(InstanceAdaptor, CreateRefusals) {
    // A null entity is refused with 22 and a failed allocation with 81. The second case also
    // leaves no reference behind on the entity.
    EXPECT_EQ(BareCode([] { ToIPluginInstanceImp1::Create(1, nullptr); }), 22u);
    oq::platform::fault::AllocFailNth(1);
    EXPECT_EQ(BareCode([&] { ToIPluginInstanceImp1::Create(1, channel); }), 81u);
    EXPECT_EQ(channel->RefsGet(), 0u);
}

TEST(InstanceAdaptorLeak, AModelDroppedUnderAnAdaptorIsReported) {
    ToIPluginInstanceImp1* adaptor = nullptr;
    {
        testhost::RootModel root;
        // The adaptor leaves this block alive on purpose while the model is dropped, so its one
        // reference shows up in the leak report.
        adaptor = ToIPluginInstanceImp1::Create(1, root->EntityCreate(u"Held", nullptr, 0));
    }
    EXPECT_NE(testhost::LeakCheck().find("entity \"Held\" still holds 1"), std::string::npos);
    adaptor->Release();  // the tree was kept for this
    // Clears the report, so that the leak provoked here does not count in later checks.
    testhost::LeakCheckReset();
}

}  // namespace
