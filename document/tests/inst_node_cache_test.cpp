/*
 * Checks the cache that indexes instance elements by the number in their kor ids and hands out
 * adaptors for them. A test parses a small header, builds a cache over it, then creates, lists,
 * finds or removes instances and compares the cache's answers with the DOM. The fixture's helpers
 * wrap an id in a short-lived host instance where the cache wants one, and give back each
 * reference they take. Expected failures are compared by their numeric codes.
 */
#include "document/inst_node_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "document/tests/document_fixture.h"
#include "host/error_value.h"
#include "testhost/instance.h"

namespace {

using document_testing::BareCode;
using document_testing::Str;
using QRV::InstNodeCache;

// The constant exists for its initialiser, which registers the check during static initialisation,
// before the test bodies run.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();

class InstNodeCacheTest : public document_testing::DocumentTest {
  protected:
    // The ids the listing of the entity gives, releasing the adaptors.
    std::vector<std::int64_t> Listed(InstNodeCache& cache, DataCache::IEntityVq* entity) {
        InstNodeCache::InstanceList list;
        cache.InstancesGet(list, entity);
        return Drain(list, entity);
    }
    std::vector<std::int64_t> Drain(InstNodeCache::InstanceList& list,
                                    DataCache::IEntityVq* entity) {
        std::vector<std::int64_t> ids;
        // Each adaptor must drop to zero references on its one Release, which shows that the
        // listing handed over the sole reference. The list is cleared afterwards because its
        // pointers are then dead.
        for (DataCache::IPluginInstanceVq** at = list.Begin(); at != list.End(); ++at) {
            ids.push_back((*at)->IdGet());
            EXPECT_EQ((*at)->EntityGet(), entity);
            EXPECT_EQ((*at)->Release(), 0u) << "an adaptor of the listing was shared";
        }
        list.Clear();
        return ids;
    }
    std::uint32_t ElementChildren(xercesc::DOMElement* data) {
        return domHelper::ChildElementCount(data);
    }
    // NodeGet through a host instance of the id.
    xercesc::DOMElement* Node(InstNodeCache& cache, std::int64_t id) {
        // The instance carries the entity Meas whatever element holds the id, so NodeGet is tested
        // as a lookup by id alone. The duplicate id test relies on this to reach a Channel
        // element.
        testhost::Instance* instance = testhost::Instance::Create(id, meas);
        xercesc::DOMElement* element = nullptr;
        try {
            element = cache.NodeGet(instance);
        } catch (...) {
            // Callers expect some of these lookups to throw and catch the code outside, so the
            // reference must be given back here before the exception travels on.
            instance->Release();
            throw;
        }
        instance->Release();
        return element;
    }
    void Remove(InstNodeCache& cache, DataCache::IEntityVq* entity, std::int64_t id) {
        // The entity comes from the caller; the id alone may be unknown to the cache, in which
        // case the exception passes through after the release.
        testhost::Instance* instance = testhost::Instance::Create(id, entity);
        try {
            cache.Remove(instance);
        } catch (...) {
            instance->Release();
            throw;
        }
        instance->Release();
    }
};

TEST_F(InstNodeCacheTest, CreateTakesTheIdAfterTheHighestAndAppends) {
    // Whitespace, a comment and loose text stand between the elements to show that they are not
    // counted. The highest id, 7, belongs to a Channel, yet the new Meas gets 8: one counter
    // serves all entities.
    xercesc::DOMElement* data = Header(
        u"\n  <Meas id=\"kor1\"/>\n  <!-- note -->\n  <Meas id=\"kor2\"/>text\n"
        u"  <Channel id=\"kor7\"/>\n");
    InstNodeCache cache(root.Get(), data);
    EXPECT_EQ(cache.InstanceCountGet(meas), 2u);
    EXPECT_EQ(cache.InstanceCountGet(channel), 1u);
    const InstNodeCache::Created created = cache.InstanceCreate(meas);
    EXPECT_EQ(created.instance->IdGet(), 8);
    EXPECT_EQ(created.instance->EntityGet(), meas);
    // The new element goes after everything else, the trailing text included.
    EXPECT_EQ(created.element, data->getLastChild());
    EXPECT_EQ(Str(oq::rgo::String(created.element->getAttribute(u"id"))), u"kor8");
    EXPECT_EQ(Str(oq::rgo::String(created.element->getTagName())), u"Meas");
    EXPECT_EQ(cache.InstanceCountGet(meas), 3u);
    EXPECT_EQ(Node(cache, 8), created.element);
    created.instance->Release();
}

TEST_F(InstNodeCacheTest, EmptyDataStartsAtOneAndIdsAreNotReused) {
    xercesc::DOMElement* data = Header(u"");
    InstNodeCache cache(root.Get(), data);
    InstNodeCache::Created first = cache.InstanceCreate(meas);
    EXPECT_EQ(first.instance->IdGet(), 1);
    EXPECT_EQ(Str(oq::rgo::String(first.element->getAttribute(u"id"))), u"kor1");
    InstNodeCache::Created second = cache.InstanceCreate(channel);
    EXPECT_EQ(second.instance->IdGet(), 2);
    // Removing 2 does not free its number: the next Channel gets 3.
    cache.Remove(second.instance);
    InstNodeCache::Created third = cache.InstanceCreate(channel);
    EXPECT_EQ(third.instance->IdGet(), 3);
    for (auto* instance : {first.instance, second.instance, third.instance}) instance->Release();

    // The counter is fixed at 8 when the cache is built over kor7, so removing 7 before the first
    // create does not lower it.
    InstNodeCache reopened(root.Get(), Header(u"<Meas id=\"kor1\"/><Meas id=\"kor7\"/>"));
    Remove(reopened, meas, 7);
    InstNodeCache::Created after = reopened.InstanceCreate(meas);
    EXPECT_EQ(after.instance->IdGet(), 8);
    after.instance->Release();
}

TEST_F(InstNodeCacheTest, ListingIsInAscendingIdsAndWindowsSkipWithoutAdaptors) {
    // The elements stand in the order 7, 2, 5, 9 with a Channel between them, so a listing in
    // document order would fail the checks below.
    InstNodeCache cache(root.Get(),
                        Header(u"<Meas id=\"kor7\"/><Meas id=\"kor2\"/><Channel id=\"kor3\"/>"
                               u"<Meas id=\"kor5\"/><Meas id=\"kor9\"/>"));
    EXPECT_EQ(Listed(cache, meas), (std::vector<std::int64_t>{2, 5, 7, 9}));
    EXPECT_EQ(Listed(cache, channel), (std::vector<std::int64_t>{3}));
    // An entity without elements in the header gives an empty listing and a count of 0, not an
    // error.
    testhost::Entity* other = root->EntityCreate(u"Other", nullptr, 0);
    EXPECT_TRUE(Listed(cache, other).empty());
    EXPECT_EQ(cache.InstanceCountGet(other), 0u);
    EXPECT_EQ(cache.InstanceCountGet(meas), 4u);

    struct Window {
        std::uint32_t start, count;
        std::vector<std::int64_t> ids;
    };
    // A window's start is a position in the ascending list 2, 5, 7, 9, not an id. Start 1 with
    // count 2 skips the 2 and gives 5 and 7; start 4 is past the end and gives nothing; a count of
    // 100 from position 3 is cut to the one id left.
    for (const Window& window : {Window{1, 2, {5, 7}}, Window{4, 1, {}}, Window{0, 0, {}},
                                 Window{3, 100, {9}}, Window{0, 4, {2, 5, 7, 9}}}) {
        SCOPED_TRACE(std::to_string(window.start) + ", " + std::to_string(window.count));
        InstNodeCache::InstanceList list;
        cache.InstancesGet(list, meas, window.start, window.count);
        EXPECT_EQ(Drain(list, meas), window.ids);
    }
    // Paging in order, with a removal and a creation between two windows.
    const auto page = [&](std::uint32_t start) {
        InstNodeCache::InstanceList list;
        cache.InstancesGet(list, meas, start, 2);
        return Drain(list, meas);
    };
    // The starts move forwards, backwards and back to an earlier value, so a window's result must
    // not depend on which window was read before it.
    EXPECT_EQ(page(0), (std::vector<std::int64_t>{2, 5}));
    EXPECT_EQ(page(2), (std::vector<std::int64_t>{7, 9}));
    EXPECT_EQ(page(1), (std::vector<std::int64_t>{5, 7}));
    EXPECT_EQ(page(3), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(page(1), (std::vector<std::int64_t>{5, 7}));
    // Without 7 the list is 2, 5, 9, so position 2 now holds 9. The create then adds 10 at
    // position 3, and the same window gives 9 and 10.
    Remove(cache, meas, 7);
    EXPECT_EQ(page(2), (std::vector<std::int64_t>{9}));
    InstNodeCache::Created created = cache.InstanceCreate(meas);
    created.instance->Release();
    EXPECT_EQ(page(2), (std::vector<std::int64_t>{9, 10}));
    EXPECT_EQ(page(0), (std::vector<std::int64_t>{2, 5}));
}

TEST_F(InstNodeCacheTest, HeaderIdTexts) {
    struct Case {
        const char16_t* id;
        std::int32_t expected;
    };
    // The number is read as far as it goes: no digits give 0, trailing letters are dropped and a
    // minus sign is accepted.
    for (const Case& c : {Case{u"kor", 0}, Case{u"kor12abc", 12}, Case{u"kor-5", -5},
                          Case{u"kor2147483647", std::numeric_limits<std::int32_t>::max()}}) {
        SCOPED_TRACE(c.expected);
        InstNodeCache cache(root.Get(), Header(u"<Meas id=\"" + std::u16string(c.id) + u"\"/>"));
        EXPECT_NE(Node(cache, c.expected), nullptr);
        EXPECT_EQ(cache.InstanceCountGet(meas), 1u);
        // Negative ids and the largest one leave the next id where it was.
        InstNodeCache::Created created = cache.InstanceCreate(meas);
        // Only ids from 1 up to one below the 32-bit maximum move the counter: kor12abc makes the
        // next id 13, while kor, kor-5 and kor2147483647 leave it at 1.
        const bool raises = c.expected >= 1 && c.expected < 2147483647;
        EXPECT_EQ(created.instance->IdGet(), raises ? c.expected + 1 : 1);
        created.instance->Release();
    }
    // The prefix is matched by case, so KOR1 fails with the same code as an element that has no id
    // at all.
    EXPECT_EQ(BareCode([&] { InstNodeCache cache(root.Get(), Header(u"<Meas id=\"KOR1\"/>")); }),
              28u);
    // The first element is valid, so the error comes from the second, whose only attribute is a
    // name.
    const DataCache::ToIntMsgVq missing = oq::host::testing::HostValueOf(
        [&] { InstNodeCache cache(root.Get(), Header(u"<Meas id=\"kor1\"/><Meas name=\"x\"/>")); });
    EXPECT_EQ(missing.CodeGet(), 28u);
    EXPECT_EQ(oq::host::testing::Text(missing),
              u"InstNodeCache(290): ERROR(28): An instance tag is missing an XML id attribute.");
    EXPECT_EQ(BareCode([&] { InstNodeCache cache(nullptr, Header(u"")); }), 42u);
}

TEST_F(InstNodeCacheTest, DuplicateIdsIndexTheLaterElementOnly) {
    xercesc::DOMElement* data = Header(u"<Meas id=\"kor5\" n=\"1\"/><Meas id=\"kor5\" n=\"2\"/>");
    {
        // The inner scope ends this cache before data is pointed at the second header.
        InstNodeCache cache(root.Get(), data);
        EXPECT_EQ(Node(cache, 5), data->getLastChild());
        EXPECT_EQ(cache.InstanceCountGet(meas), 1u);
    }
    data = Header(u"<Meas id=\"kor5\"/><Channel id=\"kor5\"/>");
    InstNodeCache cache(root.Get(), data);
    // The later Channel takes id 5 over from the Meas, which drops out of its own entity's count
    // and listing as well as out of the lookup.
    EXPECT_EQ(cache.InstanceCountGet(meas), 0u);
    EXPECT_TRUE(Listed(cache, meas).empty());
    EXPECT_EQ(cache.InstanceCountGet(channel), 1u);
    EXPECT_EQ(Node(cache, 5), data->getLastChild());
    // Both elements stay in the document.
    EXPECT_EQ(ElementChildren(data), 2u);
}

TEST_F(InstNodeCacheTest, LookupsAndReferenceResolution) {
    xercesc::DOMElement* data =
        Header(u"<Meas id=\"kor1\"/><Unknown id=\"kor2\"/><Channel id=\"kor3\"/>");
    InstNodeCache cache(root.Get(), data);
    // The same cache seen through the interface that takes just an id; the entity must then be
    // worked out from the element found.
    QRV::IInstCache& resolver = cache;
    DataCache::IPluginInstanceVq* resolved = resolver.InstanceGet(3);
    EXPECT_EQ(resolved->IdGet(), 3);
    EXPECT_EQ(resolved->EntityGet(), channel);
    resolved->Release();
    // An element of no entity is indexed but resolves to nothing.
    EXPECT_NE(cache.ElementFind(2), nullptr);
    EXPECT_EQ(BareCode([&] { resolver.InstanceGet(2); }), 34u);
    EXPECT_EQ(BareCode([&] { resolver.InstanceGet(99); }), 34u);
    // The lookup by entity name and id answers null for an unknown entity or id, where the lookup
    // by id alone throws 34.
    EXPECT_EQ(cache.InstanceGet(u"Nothing", 1), nullptr);
    EXPECT_EQ(cache.InstanceGet(u"Meas", 99), nullptr);
    EXPECT_EQ(cache.ElementFind(99), nullptr);
    EXPECT_EQ(BareCode([&] { cache.ElementGet(99); }), 34u);
    EXPECT_EQ(BareCode([&] { Node(cache, 99); }), 34u);
    // The code depends on the operation, not on the cause: an unknown or null instance is 34 for
    // NodeGet but 16 for Remove, and creating for a null entity is 22.
    EXPECT_EQ(BareCode([&] { Remove(cache, meas, 99); }), 16u);
    EXPECT_EQ(BareCode([&] { cache.NodeGet(nullptr); }), 34u);
    EXPECT_EQ(BareCode([&] { cache.Remove(nullptr); }), 16u);
    EXPECT_EQ(BareCode([&] { cache.InstanceCreate(nullptr); }), 22u);
}

TEST_F(InstNodeCacheTest, DeleteThroughAnotherEntityRemovesFromTheElementsEntity) {
    xercesc::DOMElement* data =
        Header(u"<Meas id=\"kor1\"/><Meas id=\"kor4\"/><Channel id=\"kor2\"/>");
    InstNodeCache cache(root.Get(), data);
    // Id 4 belongs to a Meas element, but the adaptor is made for the entity named in the call,
    // with no comparison against the element's tag.
    DataCache::IPluginInstanceVq* other = cache.InstanceGet(u"Channel", 4);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->IdGet(), 4);
    EXPECT_EQ(other->EntityGet(), channel);
    // The adaptor says Channel, yet the Meas count falls from 2 to 1 and the Channel count stays
    // at 1. Going by the adaptor's entity would leave a stale id in the Meas listing.
    cache.Remove(other);
    other->Release();
    EXPECT_EQ(cache.InstanceCountGet(meas), 1u);
    EXPECT_EQ(Listed(cache, meas), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(cache.InstanceCountGet(channel), 1u);
    EXPECT_EQ(ElementChildren(data), 2u);
    EXPECT_EQ(cache.ElementFind(4), nullptr);
}

TEST_F(InstNodeCacheTest, IdsOutsideThirtyTwoBitsFindNothing) {
    InstNodeCache cache(root.Get(), Header(u"<Meas id=\"kor5\"/>"));
    // The low 32 bits of this id are exactly 5, so a cache that cut the id to 32 bits would
    // wrongly find, or remove, kor5.
    const std::int64_t wide = (std::int64_t{1} << 32) + 5;
    EXPECT_EQ(BareCode([&] { Node(cache, wide); }), 34u);
    EXPECT_EQ(BareCode([&] { Remove(cache, meas, wide); }), 16u);
    EXPECT_EQ(cache.InstanceCountGet(meas), 1u);
    EXPECT_NE(Node(cache, 5), nullptr);
}

TEST_F(InstNodeCacheTest, FailedCreateChangesNothing) {
    xercesc::DOMElement* data = Header(u"<Meas id=\"kor1\"/>");
    InstNodeCache cache(root.Get(), data);
    // Every allocation of a create fails in turn, the adaptor's included.
    bool adaptorFailed = false;
    // The loop ends at the first k for which the create succeeds, that is, once each of its
    // allocations has failed in an earlier round.
    for (std::uint32_t k = 1;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        // Armed after the trace text has been built, so that the text's own allocations do not use
        // up the count.
        oq::platform::fault::AllocFailNth(k);
        DataCache::IPluginInstanceVq* made = nullptr;
        // A string's allocation fails as bad_alloc, the adaptor's as bare 81.
        std::uint32_t code = 0;
        try {
            code = BareCode([&] { made = cache.InstanceCreate(meas).instance; });
            adaptorFailed = adaptorFailed || code == 81;
        } catch (const std::bad_alloc&) {
            code = 81;
        }
        // Switched off before the checks, which allocate memory themselves.
        oq::platform::fault::AllocReset();
        if (code == 0) {
            // Success at k = 1 would mean that no allocation was ever made to fail and the loop
            // had tested nothing.
            EXPECT_GT(k, 1u);
            EXPECT_EQ(cache.InstanceCountGet(meas), 2u);
            made->Release();
            break;
        }
        EXPECT_EQ(code, 81u);
        // After a failed create, the DOM, the count and the listing must all look as before; a
        // half-made element left under data would show here.
        EXPECT_EQ(ElementChildren(data), 1u);
        EXPECT_EQ(cache.InstanceCountGet(meas), 1u);
        EXPECT_EQ(Listed(cache, meas), (std::vector<std::int64_t>{1}));
    }
    EXPECT_TRUE(adaptorFailed);
}

TEST_F(InstNodeCacheTest, WrappedCounterSkipsZeroAndHeldIds) {
    InstNodeCache cache(root.Get(), Header(u"<Meas id=\"kor-1\"/>"));
    // As an unsigned number the held id -1 is 0xFFFFFFFF. The counter starts there, skips it as
    // taken, wraps to 0, skips that too and gives 1, then 2.
    cache.NextIdSet(0xFFFFFFFFu);
    EXPECT_EQ(cache.NextIdGet(), 1u);
    EXPECT_EQ(cache.NextIdGet(), 2u);
}

}  // namespace
