// Collation and case on POSIX: an ICU collator at secondary strength with word-sort tailoring,
// and ICU's simple case mappings where they round-trip.
#include "platform/text_case.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/collation_locale.h"

namespace oq::platform {

namespace posix {

std::string CollationLocaleName(const char* lcAll, const char* lcCollate, const char* lang) {
    std::string name;
    for (const char* value : {lcAll, lcCollate, lang}) {
        if (value != nullptr && *value != 0) {
            name = value;
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en_US";
    return name;
}

}  // namespace posix

namespace {

// Hyphen and apostrophe as secondary differences only: "coop" < "co-op" < "cop".
constexpr char16_t kWordSortRule[] = u"&[last primary ignorable]<<'-'<<''";

// The locale's own rules plus the word-sort rule; null when ICU cannot open them.
UCollator* OpenTailored(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* base = ucol_open(locale, &status);
    if (U_FAILURE(status)) return nullptr;
    std::int32_t length = 0;
    const UChar* rules = ucol_getRules(base, &length);
    std::u16string all(rules, static_cast<std::size_t>(length));
    ucol_close(base);
    all += kWordSortRule;
    UParseError where;
    UCollator* tailored = ucol_openRules(all.data(), static_cast<std::int32_t>(all.size()),
                                         UCOL_DEFAULT, UCOL_SECONDARY, &where, &status);
    if (U_FAILURE(status)) return nullptr;
    return tailored;
}

UCollator* OpenUserCollator() {
    const std::string locale = posix::CollationLocaleName(
        std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"));
    UCollator* collator = OpenTailored(locale.c_str());
    // The root collation ("") with the same tailoring.
    return collator != nullptr ? collator : OpenTailored("");
}

// The collator opened once for the process; each thread works on its own clone.
struct OwnedCollator {
    UCollator* collator = nullptr;
    ~OwnedCollator() {
        if (collator != nullptr) ucol_close(collator);
    }
};

const UCollator* ProcessCollator() {
    static const OwnedCollator process{OpenUserCollator()};
    return process.collator;
}

// Every thread's clone, closed when the library's statics go. A thread-local object with a
// destructor would keep a dynamically loaded library loaded until its thread ends (the C library
// pins the module for the thread-exit call), so each thread only keeps a plain pointer into this
// list; a thread that ends leaves its clone here until then.
class CloneList {
  public:
    CloneList() = default;
    CloneList(const CloneList&) = delete;
    CloneList& operator=(const CloneList&) = delete;
    ~CloneList() {
        for (UCollator* clone : clones_) ucol_close(clone);
    }

    // A new clone of the process collator, kept in the list; null when ICU refuses.
    UCollator* CloneAdd(const UCollator* process) {
        UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        UCollator* clone = ucol_clone(process, &status);
#else
        UCollator* clone = ucol_safeClone(process, nullptr, nullptr, &status);
#endif
        if (U_FAILURE(status) || clone == nullptr) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            clones_.push_back(clone);
        } catch (...) {
            ucol_close(clone);
            return nullptr;
        }
        return clone;
    }

  private:
    std::mutex mutex_;
    std::vector<UCollator*> clones_;
};

CloneList& ClonesGet() {
    static CloneList clones;
    return clones;
}

UCollator* ThreadCollator() {
    // Trivially destructible on purpose (see CloneList).
    thread_local UCollator* collator = nullptr;
    thread_local bool opened = false;
    if (!opened) {
        opened = true;
        if (const UCollator* process = ProcessCollator()) collator = ClonesGet().CloneAdd(process);
    }
    return collator;
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The simple mapping `to` of c where `back` returns it to c; else c.
UChar32 RoundTrip(UChar32 c, UChar32 (*to)(UChar32), UChar32 (*back)(UChar32)) {
    const UChar32 mapped = to(c);
    return mapped != c && back(mapped) == c ? mapped : c;
}

char16_t MapUnit(char16_t unit, UChar32 (*to)(UChar32), UChar32 (*back)(UChar32)) {
    if (IsSurrogate(unit)) return unit;
    const UChar32 mapped = RoundTrip(unit, to, back);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

// Per code point, in place; a mapping that would change the number of units is not applied.
void MapRange(char16_t* units, std::uint32_t length, UChar32 (*to)(UChar32),
              UChar32 (*back)(UChar32)) {
    for (std::uint32_t i = 0; i < length; ++i) {
        const bool pair = U16_IS_LEAD(units[i]) && i + 1 < length && U16_IS_TRAIL(units[i + 1]);
        if (!pair) {
            units[i] = MapUnit(units[i], to, back);
            continue;
        }
        const UChar32 mapped = RoundTrip(U16_GET_SUPPLEMENTARY(units[i], units[i + 1]), to, back);
        if (mapped > 0xFFFF) {
            units[i] = U16_LEAD(mapped);
            units[i + 1] = U16_TRAIL(mapped);
        }
        ++i;
    }
}

// The last resort when no collator opens: ordinal over simple upper case, never "all equal".
int CompareUpperOrdinal(const char16_t* a, std::uint32_t aLength, const char16_t* b,
                        std::uint32_t bLength) {
    for (std::uint32_t i = 0; i < aLength && i < bLength; ++i) {
        const char16_t x = ToUpper(a[i]);
        const char16_t y = ToUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

}  // namespace

int CompareNoCase(const char16_t* a, std::uint32_t aLength, const char16_t* b,
                  std::uint32_t bLength) {
    constexpr std::uint32_t kIcuMaximum = INT32_MAX;
    UCollator* collator = ThreadCollator();
    if (collator == nullptr || aLength > kIcuMaximum || bLength > kIcuMaximum) {
        return CompareUpperOrdinal(a, aLength, b, bLength);
    }
    const UCollationResult result =
        ucol_strcoll(collator, aLength != 0 ? a : u"", static_cast<std::int32_t>(aLength),
                     bLength != 0 ? b : u"", static_cast<std::int32_t>(bLength));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

char16_t ToUpper(char16_t unit) {
    return MapUnit(unit, u_toupper, u_tolower);
}
char16_t ToLower(char16_t unit) {
    return MapUnit(unit, u_tolower, u_toupper);
}
void ToUpper(char16_t* units, std::uint32_t length) {
    MapRange(units, length, u_toupper, u_tolower);
}
void ToLower(char16_t* units, std::uint32_t length) {
    MapRange(units, length, u_tolower, u_toupper);
}

bool IsAlpha(char16_t unit) {
    return u_isalpha(unit) != 0;
}

}  // namespace oq::platform
