/*
 * Builds, advances and verifies a set whose contents can be recomputed from a generation number.
 * Create, Write and Check each construct an Open, which pairs a host model with a plugin object
 * and releases the plugin when it goes out of scope. Create and Write hand an instance to Fill,
 * which changes the two number lists through Move, sets the marker, and leaves it to the caller to
 * save. Check goes the other way: it reads the marker, derives the generation from it and compares
 * the stored lists with freshly computed ones.
 */
#include "tools/tests/crash_set.h"

#include <cstring>

#include "foundation/string_base.h"
#include "host/error_value.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/value_array.h"
#include "host/value_record.h"
#include "testhost/base_model.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/value_source.h"

namespace crash {

namespace {

using DataCache::plugin::IInterface;
using oq::rgo::String;

constexpr std::int32_t kAll = 0x7FFFFFFF;

// Check parses the number after the first space, so the text has to keep this form. The characters
// are ASCII, which lets them be widened one by one.
std::u16string Marker(std::int32_t g) {
    const std::string text = "generation " + std::to_string(g);
    return std::u16string(text.begin(), text.end());
}

// The tag must describe T, since the values go in through an untyped pointer; the use here pairs
// tag 6 with double.
template <class T>
DataCache::ValueArrayVq Array(std::uint32_t tag, const std::vector<T>& values) {
    DataCache::ValueArrayVq array;
    array.Set(tag, values.data(), static_cast<std::int32_t>(values.size()));
    return array;
}

DataCache::ValueArrayVq Text(const std::u16string& text) {
    DataCache::ValueArrayVq array;
    array = text.c_str();
    return array;
}

// A plugin object with the set open over a host model (defined here when `define`).
struct Open {
    Open(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& parameters,
         bool create) {
        root->BaseModelAttach();
        if (create) {
            testhost::Entity* run =
                root->EntityCreate(u"Run", root->EntityFind(testhost::kBaseObject), 0);
            run->AttributeCreate(u"marker", 8, 0, 1);
            run->AttributeCreate(u"samples", 6, 0, -1)->ExternalSet();
            run->AttributeCreate(u"scratch", 6, 0, -1)->ExternalSet();
        }
        plugin = library.Make<IInterface>(host, DataCache::plugin::IID_IInterface);
        try {
            plugin->ParameterSet(String(parameters.c_str()));
            if (create) {
                plugin->FileCreate(root.Get());
            } else {
                plugin->FileOpen(root.Get());
            }
        } catch (...) {
            // A constructor that throws gets no destructor call, so the plugin has to be released
            // here.
            plugin->Release();
            throw;
        }
        // Looked up after the create or open, because when opening, this code defines no Run
        // itself. It can be null, which Attribute and Instance check for.
        run = root->EntityFind(u"Run");
    }
    // The body runs before the members are destroyed, so the plugin is released while root still
    // exists.
    ~Open() { plugin->Release(); }
    DataCache::IAttributeVq* Attribute(const char16_t* name) const {
        return run != nullptr ? run->AttributeFind(name) : nullptr;
    }
    // The one instance (a reference the caller releases), or null.
    DataCache::IPluginInstanceVq* Instance() {
        if (run == nullptr) return nullptr;
        DataCache::ValueArrayVq list;
        const std::int32_t start = 0;
        const std::int32_t count = kAll;
        plugin->InstancesGet(run, nullptr, &start, &count, list);
        DataCache::IPluginInstanceVq* first = nullptr;
        for (std::int32_t i = 0; i < list.CountGet(); ++i) {
            auto* instance = list.ElementGet<DataCache::IPluginInstanceVq*>(i);
            if (i == 0) {
                first = instance;
            } else {
                // Each listed instance is released except the first, whose reference passes to the
                // caller.
                instance->Release();
            }
        }
        return first;
    }
    void Set(DataCache::IPluginInstanceVq* instance, const char16_t* name,
             const DataCache::ValueArrayVq& values) {
        // Positions count from 1, so this window covers the values from the first to the last one
        // given.
        DataCache::ValueRecordVq record(Attribute(name), 1, values.CountGet());
        record.ValuesGet() = values;
        plugin->AttributeValueSet(instance, record);
    }
    DataCache::ValueArrayVq Get(DataCache::IPluginInstanceVq* instance, const char16_t* name) {
        DataCache::ValueRecordVq record(Attribute(name), 1, kAll);
        plugin->AttributeValueGet(instance, record);
        return record.ValuesGet();
    }

    testhost::RootModel root;
    testhost::Entity* run = nullptr;
    IInterface* plugin = nullptr;
};

// Appends the values from `from` on (a window past the stored ones never touches bytes a saved
// header names), or cuts the list to `to` values.
void Move(Open& set, DataCache::IPluginInstanceVq* instance, const char16_t* name,
          const std::vector<double>& all, std::uint32_t from, std::uint32_t to) {
    // This must come before the tail is built: when cutting, `all` holds just the `to` values of
    // the new generation. For scratch going from 20000 to 3000, `all.begin() + from` would lie far
    // past its end.
    if (to < from) {
        set.plugin->ValueCountSet(instance, set.Attribute(name), &to);
        return;
    }
    if (to == from) return;
    const std::vector<double> tail(all.begin() + from, all.begin() + to);
    // The first new position is one past the stored values: samples going from generation 0 to 1
    // have from = 4000 and to = 4700, so 700 values are written starting at position 4001.
    DataCache::ValueRecordVq record(set.Attribute(name), static_cast<std::int32_t>(from) + 1,
                                    static_cast<std::int32_t>(tail.size()));
    record.ValuesGet() = Array(6, tail);
    set.plugin->AttributeValueSet(instance, record);
}

// Takes the instance from generation `from` (-1: new) to generation g.
void Fill(Open& set, DataCache::IPluginInstanceVq* instance, std::int32_t from, std::int32_t g) {
    // Appending just the tail is enough because both generations are prefixes of the same
    // sequence. `from` must be the generation the instance really holds, or the window starts at
    // the wrong place.
    Move(set, instance, u"samples", Sequence(SampleCount(g), 0.5), from < 0 ? 0 : SampleCount(from),
         SampleCount(g));
    Move(set, instance, u"scratch", Sequence(ScratchCount(g), -1.0),
         from < 0 ? 0 : ScratchCount(from), ScratchCount(g));
    set.Set(instance, u"marker", Text(Marker(g)));
}

}  // namespace

// Generation 0 has 4000 values, 1 has 4700 and 3999 has 2803300. Generation 4000 wraps back to
// 4000 values, so that step cuts the list instead of growing it.
std::uint32_t SampleCount(std::int32_t g) {
    return 4000 + 700 * static_cast<std::uint32_t>(g % 4000);
}

// Going from an even generation to an odd one drops 17000 values, or 136000 bytes of doubles.
std::uint32_t ScratchCount(std::int32_t g) {
    return g % 2 == 0 ? 20000 : 3000;
}

// Each value is computed from its index, not by adding up steps, so a shorter sequence is bit for
// bit the start of a longer one. Step 0.5 gives 1.0, 1.5, 2.0 and step -1.0 gives 1.0, 0.0, -1.0.
std::vector<double> Sequence(std::uint32_t count, double step) {
    std::vector<double> values(count);
    for (std::uint32_t i = 0; i < count; ++i) values[i] = 1.0 + static_cast<double>(i) * step;
    return values;
}

std::u16string Parameters(const std::u16string& header, bool compacting) {
    return u"<filename>" + header + u"</filename><bulkfragmentation>" +
           (compacting ? u"1" : u"100") + u"</bulkfragmentation>";
}

void Create(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& header,
            std::int32_t g) {
    // Open passes this string to ParameterSet unchanged, so the bare path stands here where Write
    // passes the tagged text with a threshold.
    Open set(library, host, header, true);
    testhost::ValueSource source;
    DataCache::IPluginInstanceVq* instance = nullptr;
    set.plugin->InstanceCreate(set.run, &source, &instance);
    Fill(set, instance, -1, g);
    instance->Release();
    set.plugin->FileSave();
}

void Write(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& header,
           std::int32_t from, std::int32_t g, bool compacting) {
    Open set(library, host, Parameters(header, compacting), false);
    DataCache::IPluginInstanceVq* instance = set.Instance();
    if (instance == nullptr) throw korqrv::Failure{"no instance"};
    try {
        Fill(set, instance, from, g);
    } catch (...) {
        // Released before the exception leaves the function, thus ahead of the plugin, which `set`
        // releases during unwinding.
        instance->Release();
        throw;
    }
    instance->Release();
    set.plugin->FileSave();
}

// A host error or Failure thrown while reading also ends in -1, not just one from opening. A
// missing instance or marker gives -2.
std::int32_t Check(korqrv::Library& library, DataCache::IHostVq* host, const std::u16string& header,
                   std::string& text) {
    try {
        Open set(library, host, header, false);
        DataCache::IPluginInstanceVq* instance = set.Instance();
        if (instance == nullptr) {
            text = "no instance";
            return -2;
        }
        const DataCache::ValueArrayVq marker = set.Get(instance, u"marker");
        const DataCache::ValueArrayVq samples = set.Get(instance, u"samples");
        const DataCache::ValueArrayVq scratch = set.Get(instance, u"scratch");
        instance->Release();
        if (marker.CountGet() != 1) {
            text = "no marker";
            return -2;
        }
        const oq::rgo::String& m = marker.ElementGet<oq::rgo::String>(0);
        const std::string markerText = korqrv::Utf8(m.CStr(), m.Length());
        // For "generation 12" the space is at index 10, so the substring from 11 is "12".
        const std::int32_t g = std::stoi(markerText.substr(markerText.find(' ') + 1));
        const struct {
            const char* name;
            const DataCache::ValueArrayVq& got;
            std::vector<double> want;
        } lists[] = {{"samples", samples, Sequence(SampleCount(g), 0.5)},
                     {"scratch", scratch, Sequence(ScratchCount(g), -1.0)}};
        for (const auto& list : lists) {
            // The counts are compared first, so memcmp runs over lists of equal length. The factor
            // 8 is the size of a double, and comparing bytes demands identical bits.
            if (list.got.CountGet() != static_cast<std::int32_t>(list.want.size()) ||
                std::memcmp(list.got.DataGet(), list.want.data(), list.want.size() * 8) != 0) {
                text = markerText + " with " + std::to_string(list.got.CountGet()) + " " +
                       list.name + " of another generation";
                return -2;
            }
        }
        return g;
    } catch (const DataCache::ToIntMsgVq& error) {
        text = korqrv::Utf8(error.TextGet().CStr(), error.TextGet().Length());
    } catch (const DataCache::cErrCodeVq code) {
        text = "host error " + std::to_string(static_cast<unsigned>(code));
    } catch (const korqrv::Failure& failure) {
        text = failure.text;
    }
    return -1;
}

}  // namespace crash
