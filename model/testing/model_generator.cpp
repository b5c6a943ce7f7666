/*
 * Builds the XML text of a pseudo-random data model from the counts, percentages and seed in its
 * options. Enumerations and entities are drawn first, then attributes and relations are made
 * against them as finished XML elements, and last the whole document is joined. Entities,
 * enumerations and attributes sit in flat vectors and refer to each other by index, so a vector
 * can grow without breaking a link. All draws come from one generator, so adding, dropping or
 * moving a draw shifts the ones after it.
 */
#include "model/testing/model_generator.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/interfaces/namespace_base.h"

namespace model_testing {

namespace {

// A small portable generator (xorshift64*), so that a seed gives the same model everywhere.
class Random {
  public:
    // An xorshift state of zero would stay zero for good. The product is below 2^62 while the
    // constant has its top bit set, so no seed can cancel it. Four discarded draws then mix the
    // seed's bits through the state.
    explicit Random(std::uint32_t seed) : state(0x9E3779B97F4A7C15ull ^ (seed * 0x2545F491ull)) {
        for (int i = 0; i < 4; ++i) Next();
    }
    std::uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    // 0 .. n - 1.
    std::uint32_t Below(std::uint32_t n) {
        // An n of 0 gives 0 without a division by zero, and without using up a draw.
        return n == 0 ? 0 : static_cast<std::uint32_t>(Next() % n);
    }
    // Percent(0) is never true and Percent(100) always is, yet both still use up a draw.
    bool Percent(std::uint32_t p) { return Below(100) < p; }
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        // In unsigned arithmetic: the span of the whole i64 range does not fit a signed one.
        const std::uint64_t span =
            static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
        // Both bounds are included, and low must not exceed high. Between(-50, 1000) has span
        // 1051, so offsets run from 0 to 1050. The full 64-bit range wraps the span to 0, which
        // cannot be a divisor; there a raw draw is already in range.
        const std::uint64_t offset = span == 0 ? Next() : Next() % span;
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset);
    }

  private:
    std::uint64_t state;
};

// Keeps only the low byte of each unit, so the text must be ASCII and end in a zero unit.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // An XML parser turns a literal carriage return into a line feed; only the character
            // reference brings it through. Line feeds and apostrophes can stay as they are in
            // element content, where this text goes.
            case '\r':
                out += "&#xD;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

constexpr std::uint32_t kEnumType = 100;
constexpr std::uint32_t kDataTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, kEnumType};
// Indexed by type number. Entry 0 is null and only keeps the numbers aligned, so type 0 must not
// be looked up.
const char* const kTypeNames[] = {nullptr,       "eInt8Kor",  "eInt16Kor",
                                  "eInt32Kor",   "eInt64Kor", "eFloat32Kor",
                                  "eFloat64Kor", "eTimeKor",  "eStringKor"};

const char* TypeName(std::uint32_t type) {
    switch (type) {
        case 11:
            return "eUInt64Kor";
        case 12:
            return "eUInt32Kor";
        case 13:
            return "eUInt16Kor";
        case 14:
            return "eSInt8Kor";
        case kEnumType:
            return "eEnumKor";
        default:
            // Only types 1 to 8 may get here. Type 9, which RelationAdd stores, would read past
            // the table; relations therefore write their element without a type name.
            return kTypeNames[type];
    }
}

// The two vectors run in parallel: values[k] belongs to items[k]. INT64_MIN there marks an item
// written without a value.
struct Enumeration {
    std::string name;
    std::vector<std::string> items;
    std::vector<std::int64_t> values;
};

struct Attribute {
    std::string name;
    bool relation = false;
    std::uint32_t type = 0;  // data type, kEnumType for an enumeration
    std::uint32_t enumeration = 0;
    // 1 is a single value and -1 unbounded; 0 stands both for a written 0 and for no maxOccurs at
    // all. DefaultText treats whatever is not 1 as a sequence.
    std::int64_t max = 1;
    bool original = true;  // not a redeclaration
    // The finished element, which Text copies unchanged.
    std::string xml;
};

struct Entity {
    std::string name;
    std::int32_t super = -1;  // -1: a base-model entity
    std::string baseSuper;
    // Only picks the derivation word in Text; it is set only where the supertype is a generated
    // entity.
    bool redeclare = false;
    bool abstract = false;
    // Indexes into the generator's attributes, which hold those of all entities together.
    std::vector<std::size_t> attributes;  // own, in order
};

class Generator {
  public:
    explicit Generator(const GeneratorOptions& options) : options(options), random(options.seed) {}

    // The order matters: attributes choose among the enumerations and entities, so both must be
    // complete by then. Text still draws the entity order and derivation words, so it uses the
    // random stream too. Each step appends to the vectors, so a generator is good for one run.
    std::string Run() {
        Enumerations();
        Entities();
        Attributes();
        return Text();
    }

  private:
    void Enumerations() {
        for (std::uint32_t i = 0; i < options.enumerations; ++i) {
            Enumeration enumeration;
            enumeration.name = "Enum" + std::to_string(i);
            // At least one item, so that DefaultText has a name to pick.
            const std::uint32_t count = 1 + random.Below(6);
            std::int64_t next = 0;
            for (std::uint32_t k = 0; k < count; ++k) {
                enumeration.items.push_back("item" + std::to_string(k) + "_" + std::to_string(i));
                // Explicit values now and then; the others follow the previous one.
                if (random.Percent(40)) next = random.Between(-50, 1000);
                // The counter moves on whether or not its value is written. With at most six items
                // it stays between -50 and 1005, so it cannot be mistaken for the INT64_MIN mark.
                enumeration.values.push_back(random.Percent(50) ? next : INT64_MIN);
                ++next;
            }
            enumerations.push_back(enumeration);
        }
    }

    void Entities() {
        for (std::uint32_t i = 0; i < options.entities; ++i) {
            Entity entity;
            entity.name = "Ent" + std::to_string(i);
            // The first entity has no earlier one to derive from and must take a base-model
            // supertype.
            if (i == 0 || random.Percent(20)) {
                entity.baseSuper = random.Percent(80) ? "BaseObject" : "Unit";
            } else {
                // Below(i) gives 0 to i - 1, so a generated supertype has a lower index than its
                // subtype. That rules out cycles and lets Attributes, which goes by index, fill
                // supertypes first.
                entity.super = static_cast<std::int32_t>(random.Below(i));
                entity.redeclare = random.Percent(15);
            }
            entity.abstract = random.Percent(10);
            entities.push_back(entity);
        }
    }

    // Returns the XML text and reports the upper bound through max, whatever it held before. If
    // the second draw is 3 and Below(9) gives 4, max becomes 6 and the text ends in maxOccurs="6".
    std::string Occurrence(std::int64_t& max) {
        std::string text;
        switch (random.Below(3)) {
            case 0:
                break;
            case 1:
                text += " minOccurs=\"0\"";
                break;
            default:
                text += " minOccurs=\"1\"";
                break;
        }
        switch (random.Below(5)) {
            case 0:
                max = 0;
                break;
            case 1:
                max = 0;
                text += " maxOccurs=\"0\"";
                break;
            case 2:
                max = 1;
                text += " maxOccurs=\"1\"";
                break;
            case 3:
                max = 2 + random.Below(9);
                text += " maxOccurs=\"" + std::to_string(max) + "\"";
                break;
            default:
                max = -1;
                text += " maxOccurs=\"unbounded\"";
                break;
        }
        return text;
    }

    // Type 1 is the unsigned byte, 0 to 255, and type 14 the signed one, -128 to 127. DefaultText
    // deals with enumerations, strings and times before it calls this, so they do not reach the
    // fallback.
    std::string NumberText(std::uint32_t type) {
        char buffer[64];
        switch (type) {
            case 1:
                return std::to_string(random.Between(0, 255));
            case 2:
                return std::to_string(random.Between(-32768, 32767));
            case 3:
                return std::to_string(random.Between(INT32_MIN, INT32_MAX));
            case 4:
                return std::to_string(random.Between(INT64_MIN / 2, INT64_MAX));
            case 5:
                // Quarters between -1000 and 1000 are exact in a 32-bit float, so the text loses
                // nothing: a draw of 5 gives 1.25.
                std::snprintf(buffer, sizeof buffer, "%.9g",
                              static_cast<double>(random.Between(-4000, 4000)) / 4.0);
                return buffer;
            case 6: {
                // At most 15 significant digits, as the value texts carry them.
                const double mantissa =
                    static_cast<double>(random.Between(100000000000000, 999999999999999));
                std::snprintf(buffer, sizeof buffer, "%.14e",
                              (random.Percent(50) ? -1 : 1) * mantissa * 1e-14);
                std::string text(buffer);
                // The scaled mantissa has one digit before the point, so its printed exponent is
                // zero; that is cut off and a drawn one put in its place. 123456789012345 prints
                // as 1.23456789012345e+00 and, with -7 drawn, becomes 1.23456789012345e-7.
                return text.substr(0, text.find('e')) + "e" +
                       std::to_string(random.Between(-20, 20));
            }
            case 11:
                return std::to_string(random.Next());
            case 12:
                return std::to_string(static_cast<std::uint32_t>(random.Next()));
            case 13:
                return std::to_string(random.Between(0, 65535));
            case 14:
                return std::to_string(random.Between(-128, 127));
            default:
                return "0";
        }
    }

    std::string TimeText() {
        static const char* const fractions[] = {"", ".5", ".25", ".125", ".75", ".0625"};
        char buffer[64];
        // Days stop at 28, so the date exists in each month, February included. The fraction
        // follows the seconds directly and may be empty, as in 2001-02-28T07:05:09.25 or
        // 2001-02-28T07:05:09.
        std::snprintf(
            buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%s",
            static_cast<int>(random.Between(1905, 2100)), static_cast<int>(random.Between(1, 12)),
            static_cast<int>(random.Between(1, 28)), static_cast<int>(random.Between(0, 23)),
            static_cast<int>(random.Between(0, 59)), static_cast<int>(random.Between(0, 59)),
            fractions[random.Below(6)]);
        return buffer;
    }

    std::string StringText() {
        static const char pool[] = "abcxyz ABC019 \n\r<&>\"'.";
        std::string text;
        const std::uint32_t length = 1 + random.Below(12);
        // The minus one leaves out the literal's terminating zero, a character XML does not allow.
        // The result holds raw markup characters, so it must pass through Escaped before it is
        // written.
        for (std::uint32_t i = 0; i < length; ++i) text += pool[random.Below(sizeof pool - 1)];
        return text;
    }

    // The text of a default of the attribute's type: several values for a sequence of numbers.
    std::string DefaultText(const Attribute& attribute) {
        if (attribute.type == kEnumType) {
            const Enumeration& enumeration = enumerations[attribute.enumeration];
            const std::uint32_t k =
                random.Below(static_cast<std::uint32_t>(enumeration.items.size()));
            return enumeration.items[k];
        }
        if (attribute.type == 8) return Escaped(StringText());
        if (attribute.type == 7) return TimeText();
        std::string text = NumberText(attribute.type);
        if (attribute.max != 1) {
            const std::uint32_t more = random.Below(3);
            for (std::uint32_t i = 0; i < more; ++i) text += " " + NumberText(attribute.type);
        }
        return text;
    }

    std::string Value(const Attribute& attribute) {
        return "<kor:value>" + DefaultText(attribute) + "</kor:value>";
    }

    std::size_t DataAttribute(Entity& entity) {
        Attribute attribute;
        // The number is the attribute's index in the shared vector, so new names are unique across
        // the whole model, not just within the entity.
        attribute.name = "a" + std::to_string(attributes.size());
        attribute.type = kDataTypes[random.Below(sizeof kDataTypes / sizeof kDataTypes[0])];
        // Without enumerations there is nothing to refer to, so the attribute becomes a string.
        if (attribute.type == kEnumType && enumerations.empty()) attribute.type = 8;
        std::string xml = "<kor:attribute name=\"" + attribute.name + "\"";
        // Type, bound and enumeration must all be settled before Value runs below, because
        // DefaultText reads them from the attribute.
        xml += Occurrence(attribute.max);
        if (attribute.type == kEnumType) {
            attribute.enumeration = random.Below(static_cast<std::uint32_t>(enumerations.size()));
            xml += " reference=\"" + enumerations[attribute.enumeration].name + "\"";
        }
        xml += std::string(" type=\"") + TypeName(attribute.type) + "\"";
        if (random.Percent(5)) xml += " external=\"true\"";
        if (random.Percent(options.defaultPercent)) {
            xml += ">" + Value(attribute) + "</kor:attribute>";
        } else {
            xml += "/>";
        }
        attribute.xml = xml;
        attributes.push_back(attribute);
        entity.attributes.push_back(attributes.size() - 1);
        return attributes.size() - 1;
    }

    // A redeclaration of one of the direct supertype's own data attributes, under the same or
    // another name; false when there is none left to redeclare.
    bool Redeclaration(Entity& entity, std::vector<std::size_t>& taken) {
        if (entity.super < 0) return false;
        std::vector<std::size_t> candidates;
        for (std::size_t index : entities[static_cast<std::size_t>(entity.super)].attributes) {
            const Attribute& base = attributes[index];
            bool used = false;
            for (std::size_t t : taken) used = used || t == index;
            // Only originals qualify, so a redeclaration is never redeclared in turn. The taken
            // list keeps one entity from redeclaring the same base attribute twice.
            if (base.original && !base.relation && !used) candidates.push_back(index);
        }
        if (candidates.empty()) return false;
        const std::size_t baseIndex =
            candidates[random.Below(static_cast<std::uint32_t>(candidates.size()))];
        taken.push_back(baseIndex);
        // The copy carries over type, enumeration and bound, so a new default is drawn to fit the
        // base although the element names only that base. If a3 is renamed while seven attributes
        // exist, the element gets name a7 and base a3.
        Attribute attribute = attributes[baseIndex];
        attribute.original = false;
        if (random.Percent(50)) attribute.name = "a" + std::to_string(attributes.size());
        std::string xml = "<kor:attribute name=\"" + attribute.name + "\" base=\"" +
                          attributes[baseIndex].name + "\"";
        if (random.Percent(60)) {
            xml += ">" + Value(attribute) + "</kor:attribute>";
        } else {
            xml += "/>";
        }
        attribute.xml = xml;
        attributes.push_back(attribute);
        entity.attributes.push_back(attributes.size() - 1);
        return true;
    }

    std::string Relation(const std::string& name, std::size_t target, const std::string& inverse) {
        // Occurrence needs somewhere to report the bound; a relation makes no use of it.
        std::int64_t max = 0;
        std::string xml = "<kor:reference name=\"" + name + "\"" + Occurrence(max) +
                          " reference=\"" + entities[target].name + "\"";
        if (!inverse.empty()) xml += " inverse=\"" + inverse + "\"";
        switch (random.Below(3)) {
            case 0:
                xml += " refType=\"composition\"";
                break;
            case 1:
                xml += " refType=\"aggregation\"";
                break;
            default:
                break;
        }
        return xml + "/>";
    }

    void RelationAdd(std::size_t owner, const std::string& xml, const std::string& name) {
        Attribute attribute;
        attribute.name = name;
        // This flag keeps relations out of Redeclaration's candidates.
        attribute.relation = true;
        attribute.type = 9;
        attribute.xml = xml;
        attributes.push_back(attribute);
        entities[owner].attributes.push_back(attributes.size() - 1);
    }

    void Attributes() {
        const std::size_t n = entities.size();
        std::size_t made = 0;
        const std::size_t total = options.attributes;
        for (std::size_t i = 0; i < n; ++i) {
            // Spread the rest evenly over the entities left.
            const std::size_t share = (total - std::min(made, total)) / (n - i);
            std::vector<std::size_t> taken;
            // The entities vector no longer grows at this stage, so the reference holds while
            // RelationAdd extends attribute lists.
            Entity& entity = entities[i];
            const std::size_t before = attributes.size();
            std::size_t count = 0;
            while (count < share) {
                if (random.Percent(options.relationPercent)) {
                    const std::string name = "r" + std::to_string(attributes.size());
                    // The target can be any entity, the owner itself included.
                    const std::size_t target = random.Below(static_cast<std::uint32_t>(n));
                    // A pair uses two places of the share, so it is made only where two are left.
                    if (count + 1 < share && random.Percent(70)) {
                        // An inverse pair: the owner's relation and one on the target.
                        const std::string back = "r" + std::to_string(attributes.size() + 1);
                        const std::string forward = Relation(name, target, back);
                        // The owner's relation must be added first for names to match indexes:
                        // with 12 attributes present, r12 lands at index 12 and its inverse r13 at
                        // index 13.
                        RelationAdd(i, forward, name);
                        RelationAdd(target, Relation(back, i, name), back);
                        count += 2;
                        continue;
                    }
                    RelationAdd(i, Relation(name, target, ""), name);
                } else if (!(random.Percent(12) && Redeclaration(entity, taken))) {
                    DataAttribute(entity);
                }
                ++count;
            }
            // Includes the inverse relations placed on other entities, which therefore count
            // against the total here and not in their target's share.
            made += attributes.size() - before;
        }
    }

    std::string Text() {
        const std::string ns = Narrow(DataCache::kSchemaNamespace);
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kor:model xmlns:kor=\"" +
                           ns + "\">\n  <kor:include nsUri=\"" + Narrow(DataCache::kBaseModelUri) +
                           "\"/>\n";
        for (const Enumeration& enumeration : enumerations) {
            text += "  <kor:enumeration name=\"" + enumeration.name + "\">\n";
            for (std::size_t k = 0; k < enumeration.items.size(); ++k) {
                text += "    <kor:item name=\"" + enumeration.items[k] + "\"";
                if (enumeration.values[k] != INT64_MIN)
                    text += " value=\"" + std::to_string(enumeration.values[k]) + "\"";
                text += "/>\n";
            }
            text += "  </kor:enumeration>\n";
        }
        // Mixed order: entities are written in a shuffled order, so supertypes come after their
        // subtypes as often as before.
        std::vector<std::size_t> order(entities.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Each step swaps the last open place with a random one up to and including itself.
        // Indexes are shuffled and not the entities, since supertypes and relation targets are
        // found by position.
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[random.Below(static_cast<std::uint32_t>(i))]);
        for (std::size_t index : order) {
            const Entity& entity = entities[index];
            const std::string super = entity.super < 0
                                          ? entity.baseSuper
                                          : entities[static_cast<std::size_t>(entity.super)].name;
            text += "  <kor:entity name=\"" + entity.name + "\" superTypes=\"" + super + "\"";
            // A redeclaring entity always states its derivation; for the others the word is left
            // out about half the time.
            if (entity.redeclare) {
                text += " derivation=\"redeclaration\"";
            } else if (random.Percent(50)) {
                text += " derivation=\"extension\"";
            }
            if (entity.abstract) text += " abstract=\"true\"";
            text += ">\n";
            for (std::size_t a : entity.attributes) text += "    " + attributes[a].xml + "\n";
            text += "  </kor:entity>\n";
        }
        return text + "</kor:model>\n";
    }

    // Held by reference, so the options must outlive the generator.
    const GeneratorOptions& options;
    Random random;
    std::vector<Enumeration> enumerations;
    std::vector<Entity> entities;
    std::vector<Attribute> attributes;
};

}  // namespace

std::string ModelTextGenerate(const GeneratorOptions& options) {
    return Generator(options).Run();
}

}  // namespace model_testing
