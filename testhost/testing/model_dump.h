// A canonical text of a test-host model tree, for comparing two models: one line per model,
// enumeration, entity and attribute, sorted. Attributes keep their list order within their
// entity (data attributes, then relations), through the index in the line.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "foundation/string_base.h"
#include "foundation/timestamp.h"
#include "host/interfaces/attribute.h"
#include "host/interfaces/entity.h"
#include "host/value_array.h"
#include "testhost/model.h"

namespace testhost::testing {

// With the defaults, two trees dump alike only if their entities and enumerations sit in models
// with the same URIs. Turning definingModels off also drops the "model" lines, so a tree flattened
// into one model can match one spread over includes. maxBelowOneAsUnbounded touches the upper
// bound only; the lower one is printed as it comes.
struct ModelDumpOptions {
    // An upper bound below 1 is printed as -1 (a model file's absent maxOccurs reads as 0, a
    // written one as "unbounded").
    bool maxBelowOneAsUnbounded = true;
    // Model URIs and the defining model of entities and enumerations (off for copies).
    bool definingModels = true;
};

namespace dump_detail {

inline std::string Text(const oq::rgo::String& text) {
    std::string out;
    for (const char16_t* unit = text.Begin(); unit != text.End(); ++unit) {
        const char16_t c = *unit;
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'|') {
            out += static_cast<char>(c);
        } else {
            // The longest result is six characters and the terminator.
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out;
}

// Without a format, to_chars writes a float in the shortest form that reads back as the same value
// and ignores the locale, so equal texts mean equal values. It writes no terminator, hence the
// string built from the two pointers.
template <class T>
std::string Number(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The type code picks the C++ type for ElementGet, so a new code needs its own case with the
// matching width. A code without a case prints "?", which leaves only the type and the count in
// the line to tell such arrays apart.
inline std::string Value(const DataCache::ValueArrayVq& values, std::int32_t i) {
    switch (values.TypeGet()) {
        case 1:
            return Number(static_cast<int>(values.ElementGet<std::uint8_t>(i)));
        case 2:
            return Number(values.ElementGet<std::int16_t>(i));
        case 3:
            return Number(values.ElementGet<std::int32_t>(i));
        case 4:
            return Number(values.ElementGet<std::int64_t>(i));
        case 5:
            return Number(values.ElementGet<float>(i));
        case 6:
            return Number(values.ElementGet<double>(i));
        // Both parts are printed raw, unscaled: 10 seconds and fraction 5 give "10+5".
        case 7: {
            const oq::rgo::Timestamp& time = values.TimeGet(i);
            return Number(time.seconds) + "+" + Number(time.fraction);
        }
        case 8:
            return Text(values.StringGet(i));
        case 11:
            return Number(values.ElementGet<std::uint64_t>(i));
        case 12:
            return Number(values.ElementGet<std::uint32_t>(i));
        case 13:
            return Number(values.ElementGet<std::uint16_t>(i));
        case 14:
            return Number(static_cast<int>(values.ElementGet<std::int8_t>(i)));
        default:
            return "?";
    }
}

// Null is an ordinary input here: an entity without a supertype passes it.
inline std::string Name(DataCache::IEntityVq* entity) {
    return entity != nullptr ? Text(entity->NameGet()) : std::string("-");
}

// DefiningModelGet answers null for the root's own entities, so these read "in -" whatever the
// root's URI is.
inline std::string Uri(DataCache::IModelVq* model) {
    return model != nullptr ? Text(model->NamespaceUriGet()) : std::string("-");
}

// Fields come in a fixed order, and those that only relations or attributes with defaults have are
// left out elsewhere, so a missing field shows up as a difference too.
inline std::string AttributeLine(DataCache::IAttributeVq* attribute,
                                 const ModelDumpOptions& options) {
    std::string line = "name=" + Text(attribute->NameGet());
    const std::uint32_t type = attribute->DataTypeGet();
    std::int64_t min = 0;
    std::int64_t max = 0;
    attribute->OccurrenceGet(min, max);
    // Both 0 and -1 become -1 here, while 1 and above stay as they are.
    if (options.maxBelowOneAsUnbounded && max < 1) max = -1;
    line += " type=" + Number(type) + " min=" + Number(min) + " max=" + Number(max);
    DataCache::IAttributeVq* base = attribute->BaseGet();
    line += " base=" + (base != nullptr ? Text(base->NameGet()) : std::string("-"));
    DataCache::IEnumerationVq* enumeration = attribute->EnumerationGet();
    line += " enum=" + (enumeration != nullptr ? Text(enumeration->NameGet()) : std::string("-"));
    // Type 9 marks a relation. TargetGet returns the entity and fills relationType through its
    // reference argument, so it must run before the line is extended. The inverse is an attribute
    // of the target, hence the target's name before it: "inverse=B.toA".
    if (type == 9) {
        std::uint32_t relationType = 0;
        DataCache::IEntityVq* target = attribute->TargetGet(relationType);
        line += " target=" + Name(target) + " reltype=" + Number(relationType);
        DataCache::IAttributeVq* inverse = attribute->InverseGet();
        line += " inverse=" + (inverse != nullptr ? Name(target) + "." + Text(inverse->NameGet())
                                                  : std::string("-"));
    }
    line += " external=" + Number(attribute->ExternalGet() != 0 ? 1 : 0);
    // DefaultGet is called only once DefaultHas has agreed. Doubles 1.5 and 2.5 print as "
    // default=6:[1.5|2.5]", and an empty array as "6:[]", which differs from having no default.
    if (attribute->DefaultHas()) {
        const DataCache::ValueArrayVq& values = attribute->DefaultGet();
        line += " default=" + Number(values.TypeGet()) + ":[";
        for (std::int32_t i = 0; i < values.CountGet(); ++i) {
            if (i != 0) line += "|";
            line += Value(values, i);
        }
        line += "]";
    }
    return line;
}

// Goes depth first and marks a model before descending, so one reached through two includes is
// listed once and a cycle ends.
inline void Models(DataCache::IModelVq* model, std::set<DataCache::IModelVq*>& seen,
                   std::vector<std::string>& lines) {
    if (model == nullptr || !seen.insert(model).second) return;
    lines.push_back("model " + Uri(model));
    for (std::int32_t i = 0; i < model->IncludedModelCount(); ++i)
        Models(model->IncludedModelGet(i), seen, lines);
}

// Zero padding makes text order equal number order up to 99999: "00002" sorts before "00010",
// where a bare "10" would come before "2".
inline std::string Index(std::int32_t i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%05d", i);
    return buffer;
}

}  // namespace dump_detail

// Entities and enumerations need no walk through the includes, since the root's own lists already
// hold those of included models.
inline std::vector<std::string> ModelDump(Model& root, const ModelDumpOptions& options = {}) {
    using namespace dump_detail;
    std::vector<std::string> lines;
    if (options.definingModels) {
        std::set<DataCache::IModelVq*> seen;
        Models(&root, seen, lines);
    }
    for (std::int32_t i = 0; i < root.EnumerationCount(); ++i) {
        Enumeration* enumeration = root.EnumerationGet(i);
        std::string line = "enumeration ";
        // ModelOwner gives a reference, so an enumeration of the root prints the root's URI,
        // unlike an entity of the root.
        if (options.definingModels) line += Uri(&enumeration->ModelOwner()) + " ";
        line += Text(enumeration->NameGet()) + " {";
        // Items stay in index order within one line, so the sort below can't hide a changed item
        // order.
        for (std::int32_t k = 0; k < enumeration->ItemCount(); ++k)
            line += " " + Text(enumeration->ItemNameGet(k)) + "=" +
                    Number(enumeration->ItemValueGet(k));
        lines.push_back(line + " }");
    }
    for (std::int32_t i = 0; i < root.EntityCount(); ++i) {
        DataCache::IEntityVq* entity = root.EntityGet(i);
        const std::string name = Name(entity);
        std::string line = "entity " + name;
        if (options.definingModels) line += " in " + Uri(entity->DefiningModelGet());
        DataCache::IEntityVq* super = entity->SuperTypeGet();
        line += " super=" + Name(super);
        // Compared with the supertype and not just with null, because a built-in entity answers
        // BaseTypeGet with itself and must still print 0.
        line += " redeclared=" +
                std::string(super != nullptr && entity->BaseTypeGet() == super ? "1" : "0");
        line += " abstract=" + Text(entity->PropertyGet(DataCache::kPropertyAbstract));
        lines.push_back(line);
        // Data attributes and relations count separately, so how the two kinds interleave doesn't
        // matter: data a, relation r, data b give data 00000, relation 00000, data 00001.
        std::int32_t data = 0;
        std::int32_t relations = 0;
        for (std::int32_t k = 0; k < entity->AttributeCount(); ++k) {
            DataCache::IAttributeVq* attribute = entity->AttributeGet(k);
            if (attribute == nullptr) continue;
            const bool relation = attribute->DataTypeGet() == 9;
            lines.push_back("entity " + name + (relation ? " relation " : " data ") +
                            Index(relation ? relations++ : data++) + " " +
                            AttributeLine(attribute, options));
        }
    }
    // Sorting removes the creation order of entities and enumerations; attribute order survives
    // through the padded index.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Empty when the dumps are equal, else the first line where they differ, from both.
inline std::string ModelDumpDiff(const std::vector<std::string>& expected,
                                 const std::vector<std::string>& actual) {
    // Only the common length is compared by line; a surplus is handled after the loop.
    const std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i)
        if (expected[i] != actual[i])
            return "line " + std::to_string(i) + ":\n  expected: " + expected[i] +
                   "\n  actual:   " + actual[i];
    if (expected.size() == actual.size()) return std::string();
    // The sizes differ here, so index n is valid in the longer dump: with 5 expected and 7 actual
    // lines, actual[5] is shown.
    return "lengths " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           "; first extra line: " + (expected.size() > n ? expected[n] : actual[n]);
}

}  // namespace testhost::testing
