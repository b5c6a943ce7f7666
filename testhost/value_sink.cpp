/*
 * Appends one heap-held Call for each call received. The entry points run Record first, so a throw
 * from the switch leaves the caller's values untouched; the swap after it moves them in, and Clear
 * later gives up their references.
 */
#include "testhost/value_sink.h"

#include "host/error_code_throw.h"
#include "host/interfaces/attribute.h"

namespace testhost {

ValueSink::~ValueSink() { Clear(); }

ValueSink::Call& ValueSink::Record(Kind kind) {
    // Armed with 2, the first call leaves 1 and is recorded; the second reaches 0 and throws,
    // which also turns the switch off.
    if (throwAt_ != 0 && --throwAt_ == 0) DataCache::ErrorCodeThrow(throwCode_);
    calls_.push_back(std::make_unique<Call>());
    calls_.back()->kind = kind;
    return *calls_.back();
}

void ValueSink::AttributeValuesPut(DataCache::IAttributeVq* attribute,
                                   DataCache::ValueArrayVq& values) {
    Call& call = Record(Kind::AttributeValues);
    if (attribute != nullptr) call.name = attribute->NameGet();
    call.values.swap(values);
}

void ValueSink::InstanceAttributePut(const char16_t* name, DataCache::ValueArrayVq& values) {
    Call& call = Record(Kind::InstanceAttribute);
    call.name = name != nullptr ? name : u"";
    call.values.swap(values);
}

void ValueSink::InstanceAttributesBegin() { Record(Kind::InstanceAttributesBegin); }

void ValueSink::ThrowAt(std::uint32_t k, std::uint32_t code) noexcept {
    throwAt_ = k;
    throwCode_ = code;
}

void ValueSink::Clear() noexcept {
    for (auto& call : calls_) {
        // The guard is inside the loop so that one failure does not stop the remaining calls from
        // being released, and nothing may escape a noexcept function.
        try {
            // Releases the references of tag 9, then frees the storage.
            call->values.ReferencesRelease();
            call->values.Clear();
        } catch (...) {
            // No host object stored: the host's own check reports the block.
        }
    }
    calls_.clear();
}

}  // namespace testhost
