/*
 * Checks how named, typed attributes are kept as child elements of an instance element, inside an
 * instance_attributes container. Each test builds an instance element from literal XML, sets,
 * reads, lists or deletes attributes through the object over it, and compares the resulting XML or
 * the values read back. The value's type is held in the element name, which is why type changes
 * and types without an element name are refused. Refusals are compared by code and, where it
 * matters, by the full message.
 */
#include "document/instance_attributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/tests/document_fixture.h"
#include "host/error_value.h"
#include "host/named_value.h"

namespace {

using DataCache::NamedValueVq;
using document_testing::Array;
using document_testing::BareCode;
using document_testing::Content;
using document_testing::Doubles;
using document_testing::Ints;
using document_testing::Str;
using document_testing::Strings;
using document_testing::Texts;
using oq::host::testing::HostValueOf;
using oq::host::testing::Text;

class InstanceAttributesTest : public document_testing::DocumentTest {
  protected:
    // An instance element with the given content, and an object over it.
    void Instance(const std::u16string& content) {
        element =
            domHelper::FirstChildElementGet(Header(u"<Meas id=\"kor1\">" + content + u"</Meas>"));
        attributes = QRV::ToInstanceAttributes::Create(element, &codec);
    }
    void TearDown() override {
        // A result of 0 shows that no other holder is left. The object goes before the base
        // fixture, whose document it works on.
        if (attributes != nullptr) {
            EXPECT_EQ(attributes->Release(), 0u);
        }
        DocumentTest::TearDown();
    }
    static NamedValueVq Named(const char16_t* name, const DataCache::ValueArrayVq& values) {
        // The 1, 1 stays the same however many values follow: a record made this way with four
        // values stores all four, so the array decides the length.
        NamedValueVq named(oq::rgo::String(name), 1, 1);
        named.ValueGet() = values;
        return named;
    }
    NamedValueVq Get(const char16_t* name) {
        NamedValueVq named(oq::rgo::String(name), 1, 1);
        attributes->AttributeGet(named);
        return named;
    }

    // Handed to the attributes object by address, so it has to live as long as that object does.
    QRV::XmlAttribute codec{&log};
    xercesc::DOMElement* element = nullptr;
    QRV::ToInstanceAttributes* attributes = nullptr;
};

TEST_F(InstanceAttributesTest, SetCreatesTheContainerAndASetReplacesTheWholeValue) {
    Instance(u"");
    // Tag 6 goes with double and a double_attribute element, tag 3 with 32-bit integers and a
    // long_attribute element.
    attributes->AttributeSet(Named(u"gain", Array<double>(6, {1.5})));
    EXPECT_EQ(Content(element),
              u"<instance_attributes><double_attribute name=\"gain\">1.5</double_attribute>"
              u"</instance_attributes>");
    attributes->AttributeSet(Named(u"other", Array<std::int32_t>(3, {4})));
    // The value grows to three entries and shrinks to one before it is read. Anything but {9}
    // would mean that the old tail was kept.
    attributes->AttributeSet(Named(u"gain", Array<double>(6, {1, 2, 3})));
    attributes->AttributeSet(Named(u"gain", Array<double>(6, {9})));
    EXPECT_EQ(Doubles(Get(u"gain").ValueGet()), (std::vector<double>{9}));
    attributes->AttributeSet(Named(u"gain", Array<double>(6, {7, 8, 9, 10})));
    // The attribute gain still stands before other, so the repeated sets reused its element
    // instead of appending a new one.
    EXPECT_EQ(Content(element),
              u"<instance_attributes><double_attribute name=\"gain\">7 8 9 10</double_attribute>"
              u"<long_attribute name=\"other\">4</long_attribute></instance_attributes>");
    attributes->AttributeSet(Named(u"s", Strings({u"x", u"y"})));
    // Strings are stored as one s child per entry, so shrinking from two to one has to remove a
    // child, not just replace text.
    attributes->AttributeSet(Named(u"s", Strings({u"z"})));
    EXPECT_EQ(Texts(Get(u"s").ValueGet()), (std::vector<std::u16string>{u"z"}));
}

TEST_F(InstanceAttributesTest, TypeOfAnAttributeCannotChange) {
    Instance(
        u"<instance_attributes><double_attribute name=\"gain\">1 2 3</double_attribute>"
        u"</instance_attributes>");
    const DataCache::ToIntMsgVq error =
        HostValueOf([&] { attributes->AttributeSet(Named(u"gain", Array<std::int32_t>(3, {1}))); });
    EXPECT_EQ(error.CodeGet(), 23u);
    EXPECT_EQ(Text(error),
              u"QRVInstanceAttributes(86): ERROR(23): The instance attribute gain has a different "
              u"type than the type you are trying to write it with. The type of an instance "
              u"attribute cannot be changed. You will have to delete the attribute and create it "
              u"with the new type.");
    // The refused set must leave the stored numbers alone; deleting and setting again is the way
    // to a new type.
    EXPECT_EQ(Doubles(Get(u"gain").ValueGet()), (std::vector<double>{1, 2, 3}));
    attributes->AttributeDelete(oq::rgo::String(u"gain"));
    attributes->AttributeSet(Named(u"gain", Array<std::int32_t>(3, {1})));
    EXPECT_EQ(Content(element),
              u"<instance_attributes><long_attribute name=\"gain\">1</long_attribute>"
              u"</instance_attributes>");
}

TEST_F(InstanceAttributesTest, EmptyRecordEmptiesTheAttribute) {
    Instance(
        u"<instance_attributes><double_attribute name=\"gain\">1 2 3</double_attribute>"
        u"</instance_attributes>");
    DataCache::ValueArrayVq empty;
    // No values, but still type 6, so the set passes the type check. The element stays without
    // text, and its name alone lets the read below give type 6 with a count of 0.
    empty.Set(6, nullptr, 0);
    attributes->AttributeSet(Named(u"gain", empty));
    EXPECT_EQ(Content(element),
              u"<instance_attributes><double_attribute name=\"gain\"/></instance_attributes>");
    const NamedValueVq read = Get(u"gain");
    EXPECT_EQ(read.ValueGet().TypeGet(), 6u);
    EXPECT_EQ(read.ValueGet().CountGet(), 0);
}

TEST_F(InstanceAttributesTest, TypesWithoutAnElementAreRefusedBeforeAnyChange) {
    Instance(u"");
    EXPECT_EQ(
        BareCode([&] { attributes->AttributeSet(Named(u"u", Array<std::uint32_t>(12, {1}))); }),
        23u);
    oq::rgo::Vector<NamedValueVq> records;
    records.PushBack(Named(u"a", Array<double>(6, {1})));
    records.PushBack(Named(u"b", Array<std::int32_t>(3, {2})));
    // The record with the unsupported type 12 comes last, so a set that wrote the records one by
    // one without looking ahead would leave a and b behind.
    records.PushBack(Named(u"c", Array<std::uint32_t>(12, {3})));
    EXPECT_EQ(BareCode([&] { attributes->AttributesSet(records); }), 23u);
    // Not even an empty container may be created by the refused call.
    EXPECT_EQ(Content(element), u"");
    attributes->AttributeSet(Named(u"x", Array<double>(6, {1})));
    // Repeated with a container in place, since that case is handled record by record; again
    // nothing of a or b may appear.
    EXPECT_EQ(BareCode([&] { attributes->AttributesSet(records); }), 23u);
    EXPECT_EQ(Content(element),
              u"<instance_attributes><double_attribute name=\"x\">1</double_attribute>"
              u"</instance_attributes>");
}

TEST_F(InstanceAttributesTest, ListingInDocumentOrderSkipsUnknownElements) {
    Instance(
        u"<instance_attributes><double_attribute name=\"gain\">2.5</double_attribute>"
        u"<foo_attribute name=\"x\">1</foo_attribute><!-- c -->"
        u"<string_attribute name=\"s\"><s>a</s><s>b</s></string_attribute>"
        u"</instance_attributes>");
    oq::rgo::Vector<NamedValueVq> listed;
    // A leftover record goes in first; the size of 2 after the call shows that the listing
    // replaces the vector's content instead of adding to it.
    listed.PushBack(Named(u"stale", Array<double>(6, {1})));
    attributes->AttributesGet(listed);
    ASSERT_EQ(listed.Size(), 2u);
    EXPECT_EQ(Str(listed.At(0)->NameGet()), u"gain");
    EXPECT_EQ(Doubles(listed.At(0)->ValueGet()), (std::vector<double>{2.5}));
    EXPECT_EQ(Str(listed.At(1)->NameGet()), u"s");
    EXPECT_EQ(Texts(listed.At(1)->ValueGet()), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(InstanceAttributesTest, MissingNamesAndMissingAttributes) {
    // An attribute element without a name is an error for the listing, unlike an element of an
    // unknown kind, which is skipped.
    Instance(u"<instance_attributes><double_attribute>1</double_attribute></instance_attributes>");
    oq::rgo::Vector<NamedValueVq> listed;
    const DataCache::ToIntMsgVq nameless = HostValueOf([&] { attributes->AttributesGet(listed); });
    EXPECT_EQ(nameless.CodeGet(), 35u);
    EXPECT_EQ(Text(nameless),
              u"QRVInstanceAttributes(262): ERROR(35): Found an instance attribute that is missing "
              u"its name.");
    // The first round has a container whose one attribute is nameless, the second has no
    // container. Both must report the same missing attribute.
    for (const bool container : {true, false}) {
        if (!container) {
            // Released here because Instance is about to overwrite the pointer.
            attributes->Release();
            Instance(u"");
        }
        const DataCache::ToIntMsgVq get = HostValueOf([&] { Get(u"gain"); });
        EXPECT_EQ(get.CodeGet(), 35u);
        EXPECT_EQ(Text(get),
                  u"QRVInstanceAttributes(183): ERROR(35): An instance attribute with name "
                  u"\"gain\" does not exist.");
        const DataCache::ToIntMsgVq deleted =
            HostValueOf([&] { attributes->AttributeDelete(oq::rgo::String(u"gain")); });
        EXPECT_EQ(Text(deleted), Text(get));
    }
}

TEST_F(InstanceAttributesTest, SetOfSeveralAndDeleteOfSeveral) {
    Instance(u"");
    oq::rgo::Vector<NamedValueVq> records;
    records.PushBack(Named(u"a", Array<double>(6, {1})));
    records.PushBack(Named(u"b", Array<std::int32_t>(3, {2})));
    records.PushBack(Named(u"c", Strings({u"t"})));
    attributes->AttributesSet(records);
    EXPECT_EQ(Content(element),
              u"<instance_attributes><double_attribute name=\"a\">1</double_attribute>"
              u"<long_attribute name=\"b\">2</long_attribute>"
              u"<string_attribute name=\"c\"><s>t</s></string_attribute></instance_attributes>");
    // On an existing container each record is set in turn.
    records.At(0)->ValueGet() = Array<double>(6, {5});
    attributes->AttributesSet(records);
    EXPECT_EQ(Doubles(Get(u"a").ValueGet()), (std::vector<double>{5}));
    oq::rgo::Vector<oq::rgo::String> names;
    names.PushBack(oq::rgo::String(u"a"));
    names.PushBack(oq::rgo::String(u"missing"));
    names.PushBack(oq::rgo::String(u"b"));
    // The names are handled in order and the first unknown one stops the call: a is already gone
    // and is not restored, while b, listed after the unknown name, stays.
    EXPECT_EQ(HostValueOf([&] { attributes->AttributesDelete(names); }).CodeGet(), 35u);
    EXPECT_EQ(Content(element),
              u"<instance_attributes><long_attribute name=\"b\">2</long_attribute>"
              u"<string_attribute name=\"c\"><s>t</s></string_attribute></instance_attributes>");
}

TEST_F(InstanceAttributesTest, NamesAreLookedUpAsStored) {
    Instance(u"");
    // Character 1 is not allowed in XML 1.0, so the name is stored as a_b.
    const char16_t raw[] = {u'a', 1, u'b', 0};
    attributes->AttributeSet(Named(raw, Array<std::int32_t>(3, {1})));
    // The second set must convert the name in the same way before searching; otherwise it would
    // miss the stored a_b and add a second element.
    attributes->AttributeSet(Named(raw, Array<std::int32_t>(3, {2})));
    EXPECT_EQ(Content(element),
              u"<instance_attributes><long_attribute name=\"a_b\">2</long_attribute>"
              u"</instance_attributes>");
    EXPECT_EQ(Ints(Get(raw).ValueGet()), (std::vector<std::int32_t>{2}));
}

}  // namespace
