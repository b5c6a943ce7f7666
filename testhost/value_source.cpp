/*
 * Plays back a scripted instance: RecordAdd and the two instance-attribute adders fill the script,
 * and the four source calls answer from it after Call has logged them and counted down to an armed
 * throw. ValueNext walks records_ with next_ and gives each record's storage away, while the
 * instance-attribute calls copy their vector and can be repeated. Arrays of tag 9 gain a reference
 * per non-null element on the way out, so the receiver's releases do not use up the references the
 * script's author holds.
 */
#include "testhost/value_source.h"

#include "host/error_code_throw.h"
#include "host/interfaces/plugin_instance.h"
#include "host/value_record.h"

namespace testhost {

namespace {

constexpr std::uint32_t kReferenceTag = 9;

void NamedAttributesAddRef(const oq::rgo::Vector<DataCache::NamedValueVq>& attributes) {
    for (std::uint32_t i = 0; i < attributes.Size(); ++i)
        ReferencesAddRef(attributes.At(i)->ValueGet());
}

void NamedAdd(oq::rgo::Vector<DataCache::NamedValueVq>& attributes, const char16_t* name,
              const DataCache::ValueArrayVq& value) {
    DataCache::NamedValueVq named(oq::rgo::String(name), 1, 1);
    named.ValueGet() = value;
    attributes.PushBack(named);
}

}  // namespace

void ReferencesAddRef(const DataCache::ValueArrayVq& values) {
    if (values.TypeGet() != kReferenceTag) return;
    auto* const* elements = static_cast<DataCache::IPluginInstanceVq* const*>(values.DataGet());
    // Null elements stand in the array without a reference to count, so they are skipped.
    for (std::int32_t i = 0; i < values.CountGet(); ++i)
        if (elements[i] != nullptr) elements[i]->AddRef();
}

void ValueSource::Call(const char* name) {
    calls_.emplace_back(name);
    // The countdown disarms itself: after ThrowAt(2, code) the next call lowers throwAt_ to 1 and
    // passes, the one after reaches 0 and throws, and later calls find 0 and pass.
    if (throwAt_ != 0 && --throwAt_ == 0) DataCache::ErrorCodeThrow(throwCode_);
}

std::int32_t ValueSource::ValueNext(DataCache::ValueRecordVq& record) {
    Call("ValueNext");
    // An exhausted script leaves the caller's record untouched and answers 0 however often it is
    // asked.
    if (next_ >= records_.size()) return 0;
    Record& scripted = *records_[next_++];
    record = DataCache::ValueRecordVq(scripted.attribute, scripted.start, scripted.count);
    // Each record is answered once: its storage moves to the receiver, without a copy.
    record.ValuesGet().swap(scripted.values);
    ReferencesAddRef(record.ValuesGet());
    return 1;
}

void ValueSource::InstanceAttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) {
    Call("InstanceAttributesGet");
    attributes = attributes_;
    NamedAttributesAddRef(attributes);
}

void ValueSource::NewInstanceAttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) {
    Call("NewInstanceAttributesGet");
    attributes = newAttributes_;
    NamedAttributesAddRef(attributes);
}

std::int32_t ValueSource::NewInstanceAttributesEnd() {
    Call("NewInstanceAttributesEnd");
    return 0;
}

ValueSource& ValueSource::RecordAdd(DataCache::IAttributeVq* attribute, std::int32_t start,
                                    std::int32_t count, const DataCache::ValueArrayVq& values) {
    records_.push_back(std::make_unique<Record>(Record{attribute, start, count, values}));
    return *this;
}

ValueSource& ValueSource::InstanceAttributeAdd(const char16_t* name,
                                               const DataCache::ValueArrayVq& value) {
    NamedAdd(attributes_, name, value);
    return *this;
}

ValueSource& ValueSource::NewInstanceAttributeAdd(const char16_t* name,
                                                  const DataCache::ValueArrayVq& value) {
    NamedAdd(newAttributes_, name, value);
    return *this;
}

void ValueSource::ThrowAt(std::uint32_t k, std::uint32_t code) noexcept {
    throwAt_ = k;
    throwCode_ = code;
}

}  // namespace testhost
