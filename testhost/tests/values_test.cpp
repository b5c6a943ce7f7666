/*
 * Runs values from a scripted source through one record into a recording sink, the way a host
 * would feed a plugin, and follows the reference count of the instance that travels with them. The
 * inner block ends source and sink first, so the last count can be checked before the test gives
 * up its own reference.
 */
#include <gtest/gtest.h>

#include "host/value_record.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"
#include "testhost/testing/leak_listener.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_sink.h"
#include "testhost/value_source.h"

namespace {

const bool kLeakCheck = testhost::testing::LeakCheckRegister();

TEST(TestHostValues, ScriptedSourceAndRecordingSink) {
    testhost::testing::StoredHost stored;
    testhost::RootModel root;
    testhost::Entity* channel = root->EntityCreate(u"Channel", nullptr, 0);
    auto* values = channel->AttributeCreate(u"values", 6, 0, -1);
    auto* link = channel->RelationCreate(u"link", channel, 0, -1, 2);
    testhost::Instance* target = testhost::Instance::Create(3, channel);
    {
        const double numbers[] = {1.5, 2.5};
        DataCache::IPluginInstanceVq* references[] = {target};
        testhost::ValueSource source;
        source.RecordAdd(values, 1, 2, DataCache::ValueArrayVq(6, 2, (void*)numbers, false))
            .RecordAdd(link, 1, 1, DataCache::ValueArrayVq(9, 1, references, false));
        testhost::ValueSink sink;

        DataCache::ValueRecordVq record;
        // A return of 0 ends the loop. Two records therefore take three calls, while the sink sees
        // only two.
        while (source.ValueNext(record) != 0)
            sink.AttributeValuesPut(record.AttributeGet(), record.ValuesGet());
        EXPECT_EQ(source.CallsGet().size(), 3u);
        EXPECT_EQ(target->RefsGet(), 2u);  // the reference the sink took over

        const auto& calls = sink.CallsGet();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0]->name.Compare(u"values"), 0);
        EXPECT_EQ(calls[0]->values.CountGet(), 2);
        EXPECT_EQ(calls[1]->name.Compare(u"link"), 0);
        EXPECT_EQ(record.ValuesGet().CountGet(), 0);  // swapped out

        // Counting starts at the switch, so the three calls already made do not matter.
        source.ThrowAt(1, 33);
        EXPECT_THROW(source.NewInstanceAttributesEnd(), DataCache::cErrCodeVq);
        // The first call after this brings the counter to 1 and is recorded; the second brings it
        // to 0 and throws.
        sink.ThrowAt(2, 24);
        sink.InstanceAttributesBegin();
        EXPECT_THROW(sink.InstanceAttributesBegin(), DataCache::cErrCodeVq);
    }
    EXPECT_EQ(target->RefsGet(), 1u);  // released once by the sink
    target->Release();
}

}  // namespace
