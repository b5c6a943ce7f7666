/*
 * Splits a name at its first colon into two strings and joins them again with a colon when a
 * prefix is present.
 */
#include "host/qualified_name.h"

namespace {

const char16_t* ColonFind(const char16_t* text) {
    for (; *text != 0; ++text) {
        if (*text == u':') {
            return text;
        }
    }
    return nullptr;
}

}  // namespace

QualifiedName::QualifiedName(const char16_t* prefix, const char16_t* local)
    : prefix(prefix), local(local) {}

QualifiedName::QualifiedName(const char16_t* qualified) {
    Set(oq::rgo::String(qualified));
}

void QualifiedName::Set(const oq::rgo::String& qualified) {
    const char16_t* colon = ColonFind(qualified.CStr());
    if (colon == nullptr) {
        local = qualified;
        return;
    }
    // In "a:b:c" the colon is at offset 1: the prefix takes one character, "a", and the rest is
    // "b:c".
    prefix.Assign(qualified.CStr(), static_cast<std::uint32_t>(colon - qualified.CStr()));
    local = colon + 1;
}

oq::rgo::String QualifiedName::QualifiedGet() const {
    if (prefix.IsEmpty()) {
        return local;
    }
    oq::rgo::String qualified(prefix);
    qualified += u':';
    qualified += local;
    return qualified;
}
