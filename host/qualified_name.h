// An XML name as {prefix, local part}. The prefix never holds a colon; the local part keeps any
// colon after the first.
#pragma once

#include "foundation/string_base.h"

class QualifiedName {
  public:
    // A null pointer counts as "".
    QualifiedName(const char16_t* prefix, const char16_t* local);
    // Split at the first colon; without one the prefix is empty.
    explicit QualifiedName(const char16_t* qualified);

    // The same split; a text without a colon assigns only the local part and keeps the prefix.
    void Set(const oq::rgo::String& qualified);

    // prefix + ":" + local, or local alone without a prefix.
    oq::rgo::String QualifiedGet() const;
    oq::rgo::String LocalGet() const { return local; }
    bool PrefixHas() const { return !prefix.IsEmpty(); }

  private:
    oq::rgo::String prefix;
    oq::rgo::String local;
};
