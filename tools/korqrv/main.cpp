// korqrv, the example host: loads the plugin library at run time and drives QRV file sets
// through its two exports only, with the test host as the host framework.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "foundation/host_error_code.h"
#include "foundation/string_base.h"
#include "foundation/timestamp.h"
#include "foundation/vector.h"
#include "host/error_value.h"
#include "host/interfaces/file.h"
#include "host/interfaces/namespace_base.h"
#include "host/interfaces/plugin.h"
#include "host/interfaces/plugin_instance.h"
#include "host/named_value.h"
#include "host/value_array.h"
#include "host/value_record.h"
#include "platform/terminal.h"
#include "testhost/entity.h"
#include "testhost/root_model.h"
#include "testhost/testing/stored_host.h"
#include "testhost/value_source.h"
#include "tools/korqrv/library.h"
#include "tools/korqrv/values.h"

#ifndef OQ_KORQRV_LIBRARY_NAME
#error "OQ_KORQRV_LIBRARY_NAME names the plugin library file"
#endif
#ifndef OQ_KORQRV_SOURCE_MODELS
#error "OQ_KORQRV_SOURCE_MODELS names examples/models of the source tree"
#endif

namespace korqrv {
namespace {

namespace fs = std::filesystem;
using DataCache::IAttributeVq;
using DataCache::IEntityVq;
using DataCache::IPluginInstanceVq;
using DataCache::ValueArrayVq;
using DataCache::plugin::IInterface;
using oq::rgo::String;

// The largest 32-bit count, passed when everything from the start position on is wanted; OpenSet
// uses it for instance lists and for attribute values alike.
constexpr std::int32_t kAll = 0x7FFFFFFF;

// Bad arguments: status 2 with the usage line.
struct Usage {
    std::string text;
};

const char kUsageLine[] =
    "usage: korqrv [--models DIR] COMMAND ARGS... (korqrv --help lists them)\n";

const char kUsage[] =
    "usage: korqrv [--models DIR] COMMAND ARGS...\n"
    "commands:\n"
    "  demo DIR [--values N]         create, save, reopen and check a sample file set in DIR\n"
    "  info FILE.qrv [--open XML]    models, entities, bulk files and channels of a set\n"
    "  dump FILE.qrv [--entity NAME] [--id N] [--limit K] [--format text|csv|json] [--open XML]\n"
    "                                instances with their values\n"
    "  check FILE.qrv [--open XML]   open with validation and the target-model check\n"
    "  copy SRC.qrv DST.qrv          copy a whole file set\n"
    "  rename SRC.qrv DST.qrv        rename a whole file set\n"
    "  delete FILE.qrv               delete a whole file set\n"
    "'korqrv COMMAND --help' describes one command.\n";

struct CommandHelp {
    const char* name;
    const char* text;
};
// Run looks a command up in this table before it dispatches, so a command without an entry here is
// reported as unknown even if code for it exists.
const CommandHelp kHelp[] = {
    {"demo",
     "usage: korqrv demo DIR [--values N]\n"
     "Creates the file set DIR/demo.qrv from the sample model (examples/models, Lab 1.0): a\n"
     "project, sensors, tests, measurements and channels with inline values of every kind the\n"
     "model has, and N synthetic f64 values (default 1000000) spread over the channels' bulk\n"
     "values. Saves it, closes it, opens it again, reads everything back, compares it and prints\n"
     "the files with their sizes, the counts and the write and read speeds. DIR is made when\n"
     "missing; a DIR/demo.qrv that exists already is an error.\n"},
    {"info",
     "usage: korqrv info FILE.qrv [--open XML]\n"
     "Prints the models of the set, its entities with their instance counts, its files with their\n"
     "sizes and its bulk channels with data type, value count and size. --open gives the open\n"
     "parameters as an XML fragment (<filename>...</filename> and more) in place of the path.\n"},
    {"dump",
     "usage: korqrv dump FILE.qrv [--entity NAME] [--id N] [--limit K] [--format text|csv|json]\n"
     "                   [--open XML]\n"
     "Prints instances with their attribute values and instance attributes (text, the default),\n"
     "their bulk channel values as CSV columns (csv), or one JSON document\n"
     "{\"instances\": [{\"entity\", \"id\", \"attributes\", \"instanceAttributes\"}]} (json).\n"
     "--entity and --id select instances, --limit prints at most K of them.\n"},
    {"check",
     "usage: korqrv check FILE.qrv [--open XML]\n"
     "Opens the set with schema validation and the target-model check (the models of the model\n"
     "directory are the target models) and reports the first error (status 1), or that it is\n"
     "valid (status 0).\n"},
    {"copy", "usage: korqrv copy SRC.qrv DST.qrv\nCopies the header and all its bulk files.\n"},
    {"rename",
     "usage: korqrv rename SRC.qrv DST.qrv\nRenames the header and all its bulk files.\n"},
    {"delete", "usage: korqrv delete FILE.qrv\nDeletes the header and all its bulk files.\n"},
};

std::string Text(const String& text) {
    return Utf8(text.CStr(), text.Length());
}
String Wide(const std::u16string& text) {
    return String(text.c_str());
}
String Wide(const std::string& text) {
    return Wide(Utf16(text));
}
std::string Narrow(const fs::path& path) {
    return Utf8(path.u16string());
}

// Writes by size and not through a format, so percent signs and null characters inside names or
// values reach standard output unchanged.
void Out(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// A line on standard error, rewritten in place, for work that takes longer than a second; only
// when standard error is a terminal.
class Progress {
  public:
    // The terminal test is made once here; when standard error is redirected, Update returns at
    // once and Done has nothing to erase.
    Progress() : shown(oq::platform::StandardErrorIsTerminal()) {}
    ~Progress() { Done(); }
    void Update(const std::string& text) {
        if (!shown) return;
        // The second is counted from construction, not from the previous update, so a quick
        // command shows no line at all while a slow one rewrites it at every later call.
        if (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
        // The carriage return goes back to the start of the line, and padding to 70 columns covers
        // what is left of a longer text shown before.
        std::fprintf(stderr, "\r%-70s", text.c_str());
        std::fflush(stderr);
        written = true;
    }
    void Done() {
        if (!written) return;
        // Blanks out the line and returns the cursor to its start, so the next output begins in an
        // empty line. Clearing written makes the destructor's call harmless after an explicit
        // Done.
        std::fprintf(stderr, "\r%-70s\r", "");
        std::fflush(stderr);
        written = false;
    }

  private:
    bool shown;
    bool written = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The program: its options, the host and the library.
struct Program {
    // Run adds the separator if the given directory lacks one, and OpenSet passes the text to the
    // root model as it stands.
    std::u16string models;   // the model directory, ending in a separator
    std::u16string library;  // the plugin library
    // The plugin's objects are made against this host. Program lives in Run, outside WithLibrary,
    // so the host is still there when the last object is released and the library is unloaded.
    testhost::testing::StoredHost stored;
};

// One plugin object with its set open, over a host model on the model directory.
class OpenSet {
  public:
    // Each parameter text is passed in turn; then the set is opened.
    OpenSet(Program& program, Library& library, const std::vector<std::u16string>& parameters) {
        // The directory has to be known before FileOpen, which receives this root model.
        root->ModelDirectorySet(program.models.c_str());
        plugin = library.Make<IInterface>(&program.stored.host, DataCache::plugin::IID_IInterface);
        // From here on the constructor owns a plugin reference, but an exception leaving it would
        // not run ~OpenSet. The outer handler therefore releases the plugin and passes the
        // exception on unchanged.
        try {
            for (const std::u16string& text : parameters) {
                try {
                    // Only bare codes are reworded here, to tell a refused parameter from a failed
                    // open. Errors that carry their own text pass to the outer handler and keep
                    // it.
                    plugin->ParameterSet(Wide(text));
                } catch (const DataCache::cErrCodeVq code) {
                    throw Failure{
                        "the open parameters are refused (host error " +
                        std::to_string(static_cast<unsigned>(code)) +
                        (code == DataCache::cErrCodeVq(65) ? ": not well-formed XML)" : ")")};
                }
            }
            plugin->FileOpen(root.Get());
        } catch (...) {
            plugin->Release();
            throw;
        }
    }
    OpenSet(const OpenSet&) = delete;
    OpenSet& operator=(const OpenSet&) = delete;
    // The destructor body runs before the members are destroyed, so the plugin goes while root,
    // the model it was opened with, still exists.
    ~OpenSet() { plugin->Release(); }

    // The instances of the entity, each a reference the holder releases.
    struct Instances {
        // Releases the whole list at scope end, also when an exception leaves the loop. An
        // Instances object must be declared after its OpenSet, so that the references go before
        // the plugin does, and it must not be copied, since both copies would release the same
        // references.
        ~Instances() { list.ReferencesRelease(); }
        std::int32_t Count() const { return list.CountGet(); }
        // The pointer is borrowed from the list: it stays usable as long as the Instances object
        // lives and is not released by the caller.
        IPluginInstanceVq* At(std::int32_t i) const {
            return list.ElementGet<IPluginInstanceVq*>(i);
        }
        ValueArrayVq list;
    };
    void InstancesGet(IEntityVq* entity, Instances& out) {
        // Instance lists start at 0 here, whereas the value records in this program start at 1.
        // The call takes both numbers by address, hence the named locals.
        const std::int32_t start = 0;
        const std::int32_t count = kAll;
        plugin->InstancesGet(entity, nullptr, &start, &count, out.list);
    }

    // Every value of the attribute; references in it are released by ReferencesRelease.
    ValueArrayVq Values(IPluginInstanceVq* instance, IAttributeVq* attribute) {
        // The record asks for all values from the first on. The array is returned by value, so it
        // outlives the record, and a caller that reads a relation must release its references
        // itself, as Dump and Demo do.
        DataCache::ValueRecordVq record(attribute, 1, kAll);
        plugin->AttributeValueGet(instance, record);
        return record.ValuesGet();
    }

    std::uint64_t Count64(IPluginInstanceVq* instance, IAttributeVq* attribute) {
        void* face = nullptr;
        // The 64-bit interface is optional: if the query fails or yields null, the plugin's
        // ordinary count is used instead. The interface obtained is a reference of its own and is
        // given back right after the one call.
        if (plugin->QueryInterface(DataCache::plugin::IID_IAccess64bitValue, &face) != 0 ||
            face == nullptr) {
            return plugin->ValueCountGet(instance, attribute);
        }
        auto* wide = static_cast<DataCache::plugin::IAccess64bitValue*>(face);
        const std::uint64_t count = wide->ValueCountGet64(instance, attribute);
        wide->Release();
        return count;
    }

    // Declared before plugin so that it is built first and destroyed last; FileOpen gets a pointer
    // to it.
    testhost::RootModel root;
    IInterface* plugin = nullptr;
};

// The entities a set's model defines (the base model's only when they have instances).
std::vector<testhost::Entity*> Entities(OpenSet& set) {
    std::vector<testhost::Entity*> entities;
    for (std::int32_t i = 0; i < set.root->EntityCount(); ++i) {
        testhost::Entity* entity = set.root->EntityGet(i);
        // Leaves out base-model entities without instances, which would otherwise fill the
        // listings with zero rows. Entities of other models are kept even when empty, so info can
        // show a count of 0 for them.
        if (entity->ModelOwner().IsBase() && set.plugin->InstanceCountGet(entity) == 0) continue;
        entities.push_back(entity);
    }
    return entities;
}

std::string ErrorText(const DataCache::ToIntMsgVq& error) {
    std::string text = Text(error.TextGet());
    // An error may carry a code and no text; the number then stands in so that the message does
    // not end empty.
    if (text.empty()) text = "host error " + std::to_string(error.CodeGet());
    return text;
}

// Runs the body with the library loaded. What the library throws is turned into a Failure
// while the library is still loaded (its exception objects live in its code).
int WithLibrary(Program& program, const std::function<int(Library&)>& body) {
    // Declared outside the try block, so the library is unloaded after the handlers have finished
    // with the exception. A Failure thrown by the body matches none of the handlers and passes
    // through with its text. The body must release its objects before it returns, because the
    // library goes right afterwards.
    Library library(program.library);
    try {
        return body(library);
    } catch (const DataCache::ToIntMsgVq& error) {
        throw Failure{ErrorText(error)};
    } catch (const DataCache::cErrCodeVq code) {
        throw Failure{"host error " + std::to_string(static_cast<unsigned>(code))};
    } catch (const std::bad_alloc&) {
        throw Failure{"out of memory"};
    }
}

// The relation to the per-instance attributes, whose values come as instance attributes.
bool InstanceAttributesRelation(IAttributeVq* attribute) {
    // Tag 9 marks a relation, and TargetGet is asked only for those. Dump uses the answer to skip
    // such a relation, since it prints the same data from InstanceAttributesGet and would
    // otherwise list it twice.
    if (attribute->DataTypeGet() != 9) return false;
    std::uint32_t relationType = 0;
    IEntityVq* target = attribute->TargetGet(relationType);
    return target != nullptr && target->KindGet() == 1;
}

// The parameter texts of an open: the fragment given with --open, else the bare path.
std::vector<std::u16string> OpenParameters(const std::string& file, const std::string& fragment) {
    // The result is a list with one text so that a command can append more; Check adds its
    // validation settings as a second one.
    return {Utf16(fragment.empty() ? file : fragment)};
}

// ---- arguments

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Splits the arguments of a command; `valued` lists the options that take a value.
Arguments Parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                std::size_t positional) {
    Arguments out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A bare \"--\" and anything with a single dash count as positional, so a file name may
        // begin with one dash.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            bool known = false;
            for (const std::string& name : valued) known = known || name == arg;
            if (!known) throw Usage{"unknown option " + arg};
            // The next argument is taken as the value whatever it looks like, so \"--id -5\"
            // works. An option given twice keeps its last value.
            if (i + 1 == args.size()) throw Usage{arg + " needs a value"};
            out.options[arg] = args[++i];
        } else {
            out.positional.push_back(arg);
        }
    }
    // The count is compared exactly, so both missing and surplus arguments end in a Usage and no
    // command has to check before it indexes positional.
    if (out.positional.size() != positional) throw Usage{"wrong number of arguments"};
    return out;
}

std::int64_t Integer(const std::string& text, const std::string& option, std::int64_t min) {
    std::size_t used = 0;
    long long value = 0;
    try {
        // stoll stops at the first character it cannot use and reports how many it took: \"12x\"
        // gives used = 2 against a size of 3 and is refused below.
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Overflow and text without digits leave used at 0, which differs from the size of any
    // non-empty text. Empty text has size 0 as well, so it needs its own test.
    if (used != text.size() || text.empty() || value < min) {
        throw Usage{option + " takes an integer of at least " + std::to_string(min)};
    }
    return value;
}

// ---- info

// The files of a set (the header first, then its bulk files), through the file-set object; the
// set must not be open.
std::vector<fs::path> SetFiles(Program& program, Library& library, const std::u16string& header) {
    // The file-set object is a separate plugin object, made for this one call and released on both
    // the normal and the failing path before the library can be unloaded.
    auto* files =
        library.Make<DataCache::plugin::IFile>(&program.stored.host, DataCache::plugin::IID_IFile);
    oq::rgo::Vector<String> list;
    try {
        files->FileListGet(Wide(header), list);
    } catch (...) {
        files->Release();
        throw;
    }
    files->Release();
    std::vector<fs::path> paths;
    for (std::uint32_t i = 0; i < list.Size(); ++i) paths.emplace_back(Utf16(Text(*list.At(i))));
    return paths;
}

int Info(Program& program, const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {"--open"}, 1);
    const std::string file = a.positional[0];
    return WithLibrary(program, [&](Library& library) -> int {
        std::string out = file + "\nmodels:\n";
        // Channels are gathered while the set is open but printed after the files, whose sizes are
        // read once it is closed; hence two strings that are joined at the end.
        std::string channels = "channels:\n";
        {
            // The enclosing block ends before SetFiles runs, because that call needs the set
            // closed. Moving the file listing into the block would break this.
            OpenSet set(
                program, library,
                OpenParameters(file, a.options.count("--open") ? a.options.at("--open") : ""));
            // A std::function and not a plain lambda, since it calls itself for nested includes.
            // The indent is two blanks per level: direct includes start at depth 1 with two, their
            // own includes get four. The root itself is not listed.
            std::function<void(DataCache::IModelVq*, int)> models = [&](DataCache::IModelVq* model,
                                                                        int depth) {
                for (std::int32_t i = 0; i < model->IncludedModelCount(); ++i) {
                    DataCache::IModelVq* included = model->IncludedModelGet(i);
                    out += std::string(2 * depth, ' ') + Text(included->NamespaceUriGet()) + "\n";
                    models(included, depth + 1);
                }
            };
            models(set.root.Get(), 1);
            out += "entities:\n";
            const std::vector<testhost::Entity*> entities = Entities(set);
            for (testhost::Entity* entity : entities) {
                out += "  " + Text(entity->NameGet()) + " " +
                       std::to_string(set.plugin->InstanceCountGet(entity)) + "\n";
            }
            for (testhost::Entity* entity : entities) {
                OpenSet::Instances instances;
                set.InstancesGet(entity, instances);
                for (std::int32_t i = 0; i < instances.Count(); ++i) {
                    IPluginInstanceVq* instance = instances.At(i);
                    for (std::int32_t k = 0; k < entity->AttributeCount(); ++k) {
                        IAttributeVq* attribute = entity->AttributeGet(k);
                        // Only external attributes have bulk channels; inline values are left to
                        // dump.
                        if (attribute->ExternalGet() == 0) continue;
                        const std::uint64_t count = set.Count64(instance, attribute);
                        if (count == 0) continue;
                        const std::uint32_t tag = attribute->DataTypeGet();
                        channels += "  " + Text(entity->NameGet()) + " " +
                                    std::to_string(instance->IdGet()) + " " +
                                    Text(attribute->NameGet()) + ": " + TypeName(tag) + ", " +
                                    std::to_string(count) + " values, " +
                                    std::to_string(count * TypeSize(tag)) + " bytes\n";
                    }
                }
            }
        }
        out += "files:\n";
        // The listing follows the path argument, also when --open supplied the parameters of the
        // open.
        for (const fs::path& path : SetFiles(program, library, Utf16(file))) {
            std::error_code error;
            // The error_code form reports a bulk file that is not there as \"missing\" and lets
            // the listing go on, where the throwing form would end the command.
            const auto size = fs::file_size(path, error);
            out += "  " + Narrow(path.filename()) + " " +
                   (error ? std::string("missing") : std::to_string(size) + " bytes") + "\n";
        }
        Out(out + channels);
        return 0;
    });
}

// ---- dump

int Dump(Program& program, const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {"--entity", "--id", "--limit", "--format", "--open"}, 1);
    const std::string file = a.positional[0];
    const std::string format = a.options.count("--format") ? a.options.at("--format") : "text";
    // Format, id and limit are checked before WithLibrary, so bad arguments end with the usage
    // status and without loading the plugin.
    if (format != "text" && format != "csv" && format != "json") {
        throw Usage{"--format is text, csv or json"};
    }
    const std::string only = a.options.count("--entity") ? a.options.at("--entity") : "";
    // Kept apart from the value because 0 is an acceptable id and cannot double as \"not given\".
    const bool idGiven = a.options.count("--id") != 0;
    const std::int64_t id = idGiven ? Integer(a.options.at("--id"), "--id", INT32_MIN) : 0;
    const std::int64_t limit =
        a.options.count("--limit") ? Integer(a.options.at("--limit"), "--limit", 0) : INT64_MAX;
    return WithLibrary(program, [&](Library& library) -> int {
        OpenSet set(program, library,
                    OpenParameters(file, a.options.count("--open") ? a.options.at("--open") : ""));

        // Output is collected here and written once at the end, so a read that fails halfway
        // leaves standard output empty and not with a broken JSON document.
        std::string out = format == "json" ? "{\"instances\": [" : "";
        // columns and columnData grow together, and the same index addresses a channel's name and
        // its values in both.
        std::vector<std::string> columns;                  // csv: the channel names
        std::vector<std::vector<std::string>> columnData;  // csv: their values
        std::int64_t printed = 0;
        Progress progress;
        for (testhost::Entity* entity : Entities(set)) {
            const std::string entityName = Text(entity->NameGet());
            // An empty filter selects all entities.
            if (!only.empty() && entityName != only) continue;
            OpenSet::Instances instances;
            set.InstancesGet(entity, instances);
            // printed runs across entities and grows only for instances that pass the filters, so
            // with --id or --entity the limit counts matches and not instances looked at.
            for (std::int32_t i = 0; i < instances.Count() && printed < limit; ++i) {
                IPluginInstanceVq* instance = instances.At(i);
                if (idGiven && instance->IdGet() != id) continue;
                progress.Update("reading " + entityName + " " + std::to_string(instance->IdGet()));
                std::string attributes;
                for (std::int32_t k = 0; k < entity->AttributeCount(); ++k) {
                    IAttributeVq* attribute = entity->AttributeGet(k);
                    if (InstanceAttributesRelation(attribute)) continue;
                    ValueArrayVq values;
                    try {
                        values = set.Values(instance, attribute);
                    } catch (const DataCache::cErrCodeVq code) {
                        // The bare code would reach WithLibrary as a number alone; here entity, id
                        // and attribute are still known and can be named.
                        throw Failure{"reading " + entityName + " " +
                                      std::to_string(instance->IdGet()) + " " +
                                      Text(attribute->NameGet()) + ": host error " +
                                      std::to_string(static_cast<unsigned>(code))};
                    }
                    // A guard for the relation references in values. It covers the two continue
                    // statements below as well as an exception while formatting, and it is
                    // declared after values so that it runs while the array still exists.
                    struct Release {
                        ValueArrayVq& values;
                        ~Release() { values.ReferencesRelease(); }
                    } release{values};
                    // An attribute without values is left out in all three formats, so its absence
                    // from the JSON means that it is empty.
                    if (values.CountGet() == 0) continue;
                    const std::string name = Text(attribute->NameGet());
                    if (format == "json") {
                        // The comma goes in front of each entry but the first, which is recognised
                        // by the still empty string.
                        attributes += (attributes.empty() ? "" : ", ") + JsonString(name) + ": [";
                        for (std::int32_t v = 0; v < values.CountGet(); ++v) {
                            attributes += (v != 0 ? ", " : "") + ValueJson(values, v);
                        }
                        attributes += "]";
                    } else if (format == "csv") {
                        // CSV lists bulk channels only. The column name joins entity, id and
                        // attribute, which keeps channels of different instances apart.
                        if (attribute->ExternalGet() == 0) continue;
                        columns.push_back(entityName + " " + std::to_string(instance->IdGet()) +
                                          " " + name);
                        columnData.emplace_back();
                        for (std::int32_t v = 0; v < values.CountGet(); ++v) {
                            columnData.back().push_back(ValueText(values, v));
                        }
                    } else {
                        attributes += "  " + name + " =";
                        // Text shows at most ten values and then the total: an attribute with 1000
                        // values ends in \"... (1000 values)\". JSON and CSV give all of them.
                        const std::int32_t shown = values.CountGet() > 10 ? 10 : values.CountGet();
                        for (std::int32_t v = 0; v < shown; ++v) {
                            attributes +=
                                " " + (values.TypeGet() == 8 ? JsonString(ValueText(values, v))
                                                             : ValueText(values, v));
                        }
                        if (shown < values.CountGet()) {
                            attributes += " ... (" + std::to_string(values.CountGet()) + " values)";
                        }
                        attributes += "\n";
                    }
                }
                oq::rgo::Vector<DataCache::NamedValueVq> named;
                set.plugin->InstanceAttributesGet(instance, named);
                std::string instanceAttributes;
                for (std::uint32_t n = 0; n < named.Size(); ++n) {
                    const DataCache::NamedValueVq& value = *named.At(n);
                    const std::string name = Text(value.NameGet());
                    if (format == "json") {
                        instanceAttributes +=
                            (instanceAttributes.empty() ? "" : ", ") + JsonString(name) + ": [";
                        for (std::int32_t v = 0; v < value.ValueGet().CountGet(); ++v) {
                            instanceAttributes +=
                                (v != 0 ? ", " : "") + ValueJson(value.ValueGet(), v);
                        }
                        instanceAttributes += "]";
                    } else if (format == "text") {
                        instanceAttributes += "  [" + name + "] =";
                        for (std::int32_t v = 0; v < value.ValueGet().CountGet(); ++v) {
                            instanceAttributes += " " + ValueText(value.ValueGet(), v);
                        }
                        instanceAttributes += "\n";
                    }
                }
                if (format == "json") {
                    // printed still holds the number of objects written before this one, so the
                    // first gets no comma. It must be raised after this block, not before.
                    out += std::string(printed != 0 ? ", " : "") +
                           "{\"entity\": " + JsonString(entityName) +
                           ", \"id\": " + std::to_string(instance->IdGet()) +
                           ", \"attributes\": {" + attributes + "}, \"instanceAttributes\": {" +
                           instanceAttributes + "}}";
                } else if (format == "text") {
                    out += entityName + " " + std::to_string(instance->IdGet()) + "\n" +
                           attributes + instanceAttributes;
                }
                ++printed;
            }
        }
        // Clears the progress line before the result appears, since both streams may share one
        // terminal.
        progress.Done();
        if (format == "json") {
            out += "]}\n";
        } else if (format == "csv") {
            for (std::size_t c = 0; c < columns.size(); ++c) out += (c ? "," : "") + columns[c];
            out += "\n";
            std::size_t rows = 0;
            // The longest channel sets the number of rows. With channels of 3 and 1 values, rows
            // two and three hold a value, a comma and an empty cell, so later columns keep their
            // place.
            for (const auto& column : columnData)
                rows = column.size() > rows ? column.size() : rows;
            for (std::size_t r = 0; r < rows; ++r) {
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (c != 0) out += ',';
                    if (r < columnData[c].size()) out += columnData[c][r];
                }
                out += "\n";
            }
        }
        Out(out);
        return 0;
    });
}

// ---- check

// The models of the model directory as target models: DataModels/NAME/VERSION/NAME_VERSION.xml
// names the model URI of the namespace base and DataModels/NAME/VERSION.
std::u16string TargetModels(const std::u16string& directory) {
    // The list is separated by blanks and starts with the base model, so it is not empty even when
    // the directory holds no models.
    std::u16string targets = DataCache::kBaseModelUri;
    std::error_code error;
    const fs::path root = fs::path(directory) / "DataModels";
    // With an error_code a missing DataModels directory yields an empty loop instead of an
    // exception, and the base model remains the only target.
    for (const auto& name : fs::directory_iterator(root, error)) {
        if (!name.is_directory()) continue;
        for (const auto& version : fs::directory_iterator(name.path(), error)) {
            // The file name must repeat both directory names: DataModels/Lab/1_0/Lab_1_0.xml is
            // accepted and adds the namespace base followed by DataModels/Lab/1_0. A stray file at
            // version level fails the test below, because nothing can lie under it.
            const fs::path file =
                version.path() / (name.path().filename().u16string() + u"_" +
                                  version.path().filename().u16string() + u".xml");
            if (!fs::is_regular_file(file, error)) continue;
            targets += u" " + std::u16string(DataCache::kNamespaceBase) + u"DataModels/" +
                       name.path().filename().u16string() + u"/" +
                       version.path().filename().u16string();
        }
    }
    return targets;
}

int Check(Program& program, const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {"--open"}, 1);
    const std::string file = a.positional[0];
    std::vector<std::u16string> parameters =
        OpenParameters(file, a.options.count("--open") ? a.options.at("--open") : "");
    // Passed as a second parameter text after the path or fragment, so it adds to the open
    // parameters whichever way the file was named.
    parameters.push_back(u"<validate>yes</validate><targetmodels>" + TargetModels(program.models) +
                         u"</targetmodels>");
    return WithLibrary(program, [&](Library& library) -> int {
        // Opening is the whole check: an error leaves the constructor as an exception and the line
        // below is not reached. Through WithLibrary and main it ends as status 1.
        OpenSet set(program, library, parameters);
        Out(file + ": valid\n");
        return 0;
    });
}

// ---- copy, rename, delete

int FileSet(Program& program, const std::string& command, const std::vector<std::string>& args) {
    // Run sends copy, rename and delete here. Delete takes one path and the others two, so
    // positional[1] is read only in the branches where Parse has required it.
    const Arguments a = Parse(args, {}, command == "delete" ? 1 : 2);
    return WithLibrary(program, [&](Library& library) -> int {
        auto* files = library.Make<DataCache::plugin::IFile>(&program.stored.host,
                                                             DataCache::plugin::IID_IFile);
        try {
            Progress progress;
            progress.Update(command + " " + a.positional[0]);
            if (command == "copy") {
                files->Copy(Wide(a.positional[0]), Wide(a.positional[1]));
            } else if (command == "rename") {
                files->Rename(Wide(a.positional[0]), Wide(a.positional[1]));
            } else {
                files->Delete(Wide(a.positional[0]));
            }
        } catch (...) {
            files->Release();
            throw;
        }
        files->Release();
        return 0;
    });
}

// ---- demo

const std::u16string kLabModel = std::u16string(DataCache::kNamespaceBase) + u"DataModels/Lab/1_0";

// The tag is not checked against T here, so callers must pair them as this file does: 1 uint8_t, 2
// int16_t, 3 int32_t, 4 int64_t, 5 float, 6 double, 7 Timestamp, 8 String, 9 instance pointer. The
// size is narrowed to 32 bits, which Demo's limit on --values keeps in range.
template <class T>
ValueArrayVq Array(std::uint32_t tag, const std::vector<T>& values) {
    ValueArrayVq array;
    array.Set(tag, values.data(), static_cast<std::int32_t>(values.size()));
    return array;
}
ValueArrayVq Strings(const std::vector<std::u16string>& texts) {
    std::vector<String> strings;
    for (const std::u16string& text : texts) strings.push_back(Wide(text));
    return Array(8, strings);
}
// Adds no reference of its own: the caller keeps the instance alive while the array is in use and
// must not call ReferencesRelease on it.
ValueArrayVq Reference(IPluginInstanceVq* instance) {
    return Array(9, std::vector<IPluginInstanceVq*>{instance});
}

// The demo set: which instances of which entities, and every value each gets.
struct DemoPlan {
    struct Instance {
        std::u16string entity;
        std::vector<std::pair<std::u16string, ValueArrayVq>> values;      // attribute, values
        // Targets are positions in instances and not pointers, because the vector still grows
        // while the plan is built and the plugin objects do not exist yet. A target must stand
        // earlier in the list, since Demo creates in this order and reads the target's made
        // pointer straight away.
        std::vector<std::pair<std::u16string, std::int32_t>> references;  // relation, instance
        // Filled by Demo after creation and used to find the same instance again once the set is
        // reopened.
        std::int64_t id = 0;
        // A reference Demo holds from creation until after the save; null means that there is
        // nothing to release.
        IPluginInstanceVq* made = nullptr;
    };
    std::vector<Instance> instances;
    std::uint64_t bulkValues = 0;
};

DemoPlan Plan(std::uint64_t values) {
    using T = oq::rgo::Timestamp;
    DemoPlan plan;
    auto add = [&](const std::u16string& entity) -> DemoPlan::Instance& {
        plan.instances.push_back({entity, {}, {}, 0, nullptr});
        // The reference is good until the next add, which may move the vector's storage. Each
        // instance below is therefore filled completely before another one is added.
        return plan.instances.back();
    };
    DemoPlan::Instance& project = add(u"Project");
    project.values = {{u"name", Strings({u"Rig 7 endurance"})},
                      {u"description", Strings({u"Endurance runs of the \"Rig 7\" <pump> stand"})},
                      {u"created", Array(7, std::vector<T>{T(2024, 3, 5, 7, 8, 9, 0.0)})},
                      {u"tags", Strings({u"pump", u"endurance", u"Grüße ✓"})}};
    for (int s = 0; s < 2; ++s) {
        DemoPlan::Instance& sensor = add(u"Sensor");
        sensor.values = {{u"name", Strings({s == 0 ? u"PT-100 inlet" : u"Shunt 20 A"})},
                         {u"serialNumber", Strings({s == 0 ? u"SN-0042" : u"SN-1337"})},
                         {u"calibrated", Array(7, std::vector<T>{T(2023, 11, 30, 12, 0, 0, 0.25)})},
                         {u"kind", Strings({s == 0 ? u"temperature" : u"current"})},
                         {u"range", Array(6, std::vector<double>{s == 0 ? -50.0 : -20.0,
                                                                 s == 0 ? 250.5 : 20.0})},
                         {u"channelCount", Array(2, std::vector<std::int16_t>{1})}};
    }
    const std::int32_t projectIndex = 0;
    for (int t = 0; t < 2; ++t) {
        // Taken before the add, so it is the position the new element will get. The project is 0
        // and the sensors are 1 and 2; the first test is 3, its measurement 4 and its channels 5
        // and 6, and the second group follows at 7 to 10.
        const auto testIndex = static_cast<std::int32_t>(plan.instances.size());
        DemoPlan::Instance& test = add(u"Test");
        test.values = {{u"name", Strings({t == 0 ? u"Run 1" : u"Run 2"})},
                       {u"started", Array(7, std::vector<T>{T(2024, 3, 6 + t, 8, 30, 0, 0.5)})},
                       {u"operator", Strings({u"A. Lovelace"})},
                       {u"state", Strings({t == 0 ? u"passed" : u"failed"})},
                       {u"run", Array(3, std::vector<std::int32_t>{t + 1})}};
        test.references = {{u"project", projectIndex}};
        const auto measurementIndex = static_cast<std::int32_t>(plan.instances.size());
        DemoPlan::Instance& measurement = add(u"Measurement");
        measurement.values = {{u"name", Strings({u"Warm-up"})},
                              {u"sampleRate", Array(6, std::vector<double>{1000.0})},
                              {u"flags", Array(1, std::vector<std::uint8_t>{0, 7, 255})}};
        measurement.references = {{u"test", testIndex}};
        for (int c = 0; c < 2; ++c) {
            DemoPlan::Instance& channel = add(u"Channel");
            channel.values = {{u"name", Strings({c == 0 ? u"temperature" : u"current"})},
                              {u"gain", Array(5, std::vector<float>{c == 0 ? 1.0f : 0.5f})},
                              {u"offset", Array(6, std::vector<double>{c == 0 ? -0.125 : 0.0})},
                              {u"counts", Array(3, std::vector<std::int32_t>{c, -c, 1 << 30})}};
            // The measurement must stay first, because the sample count below reads references[0].
            // 1 + c picks the sensor: 1 for the temperature channel and 2 for the current channel.
            channel.references = {{u"measurement", measurementIndex}, {u"sensor", 1 + c}};
        }
    }
    // The measured values, spread over the four channels; the sample counts follow them.
    std::uint32_t channel = 0;
    for (DemoPlan::Instance& instance : plan.instances) {
        if (instance.entity != u"Channel") continue;
        // The remainder goes to the first channels, one value each: 10 values become 3, 3, 2 and
        // 2, and the shares add up to the requested number.
        const std::uint64_t share = values / 4 + (channel < values % 4 ? 1 : 0);
        std::vector<double> samples(share);
        for (std::uint64_t i = 0; i < share; ++i) {
            // A ramp that restarts after 100000 values, one higher each time, with an offset per
            // channel. Value 100500 of channel 1 is 21 + 0.5 + 1 = 22.5, so swapped channels or
            // shifted blocks show up in the comparison.
            samples[i] = 20.0 + channel + 0.001 * static_cast<double>(i % 100000) +
                         static_cast<double>(i / 100000);
        }
        // Appended last on purpose: the next loop finds the bulk array with values.back().
        instance.values.emplace_back(u"values", Array(6, samples));
        plan.bulkValues += share;
        ++channel;
    }
    // Runs after the channels have their values. Subtracting the vector's start turns the address
    // of a measurement into its position, to compare with the channel's relation; with 10 values
    // the first measurement gets 3 + 3 = 6 and the second 2 + 2 = 4.
    for (DemoPlan::Instance& instance : plan.instances) {
        if (instance.entity != u"Measurement") continue;
        std::int64_t samples = 0;
        for (const DemoPlan::Instance& other : plan.instances) {
            if (other.entity == u"Channel" &&
                other.references[0].second == &instance - plan.instances.data()) {
                samples += other.values.back().second.CountGet();
            }
        }
        instance.values.emplace_back(u"sampleCount", Array(4, std::vector<std::int64_t>{samples}));
    }
    return plan;
}

int Demo(Program& program, const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {"--values"}, 1);
    const std::uint64_t values =
        a.options.count("--values")
            ? static_cast<std::uint64_t>(Integer(a.options.at("--values"), "--values", 0))
            : 1000000;
    // With four equal shares of at most 0x7FFFFFF0 values, each channel's count still fits the
    // 32-bit count of an array.
    if (values > 4ull * 0x7FFFFFF0ull) throw Usage{"--values is at most 8589934528"};
    const fs::path folder = fs::absolute(fs::path(Utf16(a.positional[0])));
    const fs::path header = folder / "demo.qrv";
    std::error_code error;
    // Has to come before any writing: the error path below deletes the set at this path, which
    // would otherwise destroy a file set that was there already.
    if (fs::exists(header, error)) throw Failure{Narrow(header) + " exists already"};
    fs::create_directories(folder, error);
    if (error) throw Failure{"cannot make " + Narrow(folder) + ": " + error.message()};

    // Built before the library is loaded and the clock started, so generating the values is not
    // part of the write time. The plan stays in memory, bulk values included, because the
    // read-back is compared with it.
    DemoPlan plan = Plan(values);
    return WithLibrary(program, [&](Library& library) -> int {
        Progress progress;
        const auto writeStart = std::chrono::steady_clock::now();
        try {
            // Create: the new header reads the sample model from the model directory and names it.
            {
                // The block around the set closes it before the read phase, and on an exception
                // before the handler below deletes the files.
                OpenSet set(program, library,
                            {u"<filename>" + header.u16string() +
                             u"</filename><model include='yes'>" + kLabModel + u"</model>"});
                for (DemoPlan::Instance& instance : plan.instances) {
                    progress.Update("creating " + Utf8(instance.entity));
                    IEntityVq* entity = set.root->EntityFind(instance.entity.c_str());
                    // Names are looked up in the model the open has loaded, so a model directory
                    // with a different Lab model ends in a clear message and not in a null
                    // pointer.
                    if (entity == nullptr)
                        throw Failure{"the sample model has no " + Utf8(instance.entity)};
                    testhost::ValueSource source;
                    for (const auto& [name, array] : instance.values) {
                        IAttributeVq* attribute = entity->AttributeFind(name.c_str());
                        if (attribute == nullptr) {
                            throw Failure{"the sample model's " + Utf8(instance.entity) +
                                          " has no " + Utf8(name)};
                        }
                        // RecordAdd copies the array. The source gives its copy away during
                        // InstanceCreate, while the plan keeps the original for the comparison
                        // after reopening.
                        source.RecordAdd(attribute, 1, array.CountGet(), array);
                    }
                    set.plugin->InstanceCreate(entity, &source, &instance.made);
                    // Relations from the host's own records: the references stay the host's.
                    for (const auto& [name, target] : instance.references) {
                        DataCache::ValueRecordVq record(entity->AttributeFind(name.c_str()), 1, 1);
                        // The target was created in an earlier round, since plan references point
                        // backwards, so its made pointer is set. The relation is written after
                        // InstanceCreate because the record needs the new instance to be set on.
                        record.ValuesGet() = Reference(plan.instances[target].made);
                        set.plugin->AttributeValueSet(instance.made, record);
                    }
                    // Taken while the object is held; after the release below the id is the one
                    // link between the plan and the reopened set.
                    instance.id = instance.made->IdGet();
                }
                DataCache::NamedValueVq note(String(u"operatorNote"), 1, 1);
                note.ValueGet() = Strings({u"bulk values synthetic"});
                set.plugin->InstanceAttributeSet(plan.instances[0].made, note);
                progress.Update("saving " + Narrow(header));
                // Comes before the releases, so the created instances are held throughout the
                // save.
                set.plugin->FileSave();
                for (DemoPlan::Instance& instance : plan.instances) {
                    instance.made->Release();
                    // Set to null at once, so that a later exception does not make the handler
                    // release the same object twice.
                    instance.made = nullptr;
                }
            }
        } catch (...) {
            for (DemoPlan::Instance& instance : plan.instances) {
                // Instances the loop had not reached are still null. After a failed save all of
                // them are set and are released here.
                if (instance.made != nullptr) instance.made->Release();
            }
            // Nothing half-written stays behind.
            try {
                // The clean-up works with a new file-set object, and both handlers swallow its
                // errors: a set that was not yet written may have nothing to delete, and the
                // caller should see the first error, which the final throw passes on.
                auto* files = library.Make<DataCache::plugin::IFile>(&program.stored.host,
                                                                     DataCache::plugin::IID_IFile);
                try {
                    files->Delete(Wide(header.u16string()));
                } catch (...) {
                }
                files->Release();
            } catch (...) {
            }
            throw;
        }
        const double writeSeconds = Seconds(std::chrono::steady_clock::now() - writeStart);

        // Reopen and read everything back.
        const auto readStart = std::chrono::steady_clock::now();
        // Counts values read back, not planned ones. A complete read gives 78, 66 attribute values
        // and 12 relations, whatever --values says.
        std::uint64_t inlineValues = 0;
        std::map<std::u16string, std::uint32_t> counts;
        std::vector<std::string> mismatches;
        std::vector<std::string> fileLines;
        {
            OpenSet set(program, library, {header.u16string()});
            // Holds borrowed pointers that stay good as long as lists does. One map serves all
            // five entities, so it relies on ids being distinct across the whole set.
            std::map<std::int64_t, IPluginInstanceVq*> byId;
            // Held through unique_ptr because a growing vector would copy bare Instances objects,
            // and each copy's destructor would release the same references. Declared after set,
            // the lists are released before the plugin.
            std::vector<std::unique_ptr<OpenSet::Instances>> lists;
            for (const std::u16string name :
                 {u"Project", u"Sensor", u"Test", u"Measurement", u"Channel"}) {
                IEntityVq* entity = set.root->EntityFind(name.c_str());
                if (entity == nullptr) throw Failure{"the reopened set has no " + Utf8(name)};
                lists.push_back(std::make_unique<OpenSet::Instances>());
                set.InstancesGet(entity, *lists.back());
                counts[name] = static_cast<std::uint32_t>(lists.back()->Count());
                for (std::int32_t i = 0; i < lists.back()->Count(); ++i) {
                    byId[lists.back()->At(i)->IdGet()] = lists.back()->At(i);
                }
            }
            for (const DemoPlan::Instance& planned : plan.instances) {
                progress.Update("reading " + Utf8(planned.entity));
                const std::string where = Utf8(planned.entity) + " " + std::to_string(planned.id);
                const auto found = byId.find(planned.id);
                // A missing instance is noted and skipped, so one loss does not hide differences
                // in the rest.
                if (found == byId.end()) {
                    mismatches.push_back(where + " is missing");
                    continue;
                }
                IEntityVq* entity = set.root->EntityFind(planned.entity.c_str());
                for (const auto& [name, expected] : planned.values) {
                    // No release is needed here: the planned values carry tags 1 to 8, and
                    // relations are handled in the loop below.
                    ValueArrayVq got =
                        set.Values(found->second, entity->AttributeFind(name.c_str()));
                    if (!SameValues(got, expected)) mismatches.push_back(where + " " + Utf8(name));
                    if (name != u"values")
                        inlineValues += static_cast<std::uint64_t>(got.CountGet());
                }
                for (const auto& [name, target] : planned.references) {
                    ValueArrayVq got =
                        set.Values(found->second, entity->AttributeFind(name.c_str()));
                    // Count and type are tested first, so the element is read only if there is
                    // exactly one reference. Its id must be compared before the release that
                    // follows, and ids are compared because the reopened set has new objects.
                    const bool same =
                        got.CountGet() == 1 && got.TypeGet() == 9 &&
                        got.ElementGet<IPluginInstanceVq*>(0)->IdGet() == plan.instances[target].id;
                    got.ReferencesRelease();
                    if (!same) mismatches.push_back(where + " " + Utf8(name));
                    ++inlineValues;
                }
            }
        }
        // Taken after the set's block, so closing is timed here just as it is in the write time.
        const double readSeconds = Seconds(std::chrono::steady_clock::now() - readStart);
        progress.Done();
        for (const fs::path& path : SetFiles(program, library, header.u16string())) {
            fileLines.push_back("  " + Narrow(path.filename()) + "  " +
                                std::to_string(fs::file_size(path, error)) + " bytes");
        }

        // Eight bytes per f64 in units of 10^6: the default million values count as 8 MB. Inline
        // values are not included in the speeds.
        const double megabytes = static_cast<double>(plan.bulkValues) * 8.0 / 1e6;
        char speeds[200];
        std::snprintf(speeds, sizeof speeds,
                      "write %.2f s (%.1f MB/s of bulk values), read back %.2f s (%.1f MB/s)\n",
                      writeSeconds, writeSeconds > 0 ? megabytes / writeSeconds : 0.0, readSeconds,
                      readSeconds > 0 ? megabytes / readSeconds : 0.0);
        std::string out = "demo file set in " + Narrow(folder) + "\nfiles:\n";
        for (const std::string& line : fileLines) out += line + "\n";
        out += "instances:";
        // The map is ordered by name, so the line reads Channel 4, Measurement 2, Project 1,
        // Sensor 2, Test 2.
        for (const auto& [name, count] : counts)
            out += " " + Utf8(name) + " " + std::to_string(count);
        out += "\nvalues: " + std::to_string(inlineValues) + " inline, " +
               std::to_string(plan.bulkValues) + " f64 in bulk files\n" + speeds;
        // Differences are a result and not a Failure: the full report goes to standard output, the
        // status is 1 and the files stay in place for inspection.
        if (!mismatches.empty()) {
            out += "read back DIFFERS from what was written:\n";
            for (const std::string& m : mismatches) out += "  " + m + "\n";
            Out(out);
            return 1;
        }
        out += "read back equal to what was written\n";
        Out(out);
        return 0;
    });
}

// ---- main

int Run(int argc, char** argv) {
    Program program;
    const fs::path self = fs::absolute(fs::path(argc > 0 ? argv[0] : "korqrv"));
    const fs::path beside = self.parent_path();
    program.library = (beside / OQ_KORQRV_LIBRARY_NAME).u16string();
    fs::path models = beside / "models";
    std::error_code error;
    // A models directory beside the program wins over the one in the source tree, and --models
    // below overrides both.
    if (!fs::is_directory(models, error)) models = fs::path(OQ_KORQRV_SOURCE_MODELS);
    // argc can be 0, in which case there is no program name to step over and the list stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Read only in front of the command. Each round removes one pair, so the options may come in
    // either order, and a repeated one keeps its last value.
    while (!args.empty() && (args[0] == "--models" || args[0] == "--library")) {
        if (args.size() < 2) throw Usage{args[0] + " needs a value"};
        if (args[0] == "--models") {
            models = fs::absolute(fs::path(Utf16(args[1])));
        } else {
            program.library = fs::absolute(fs::path(Utf16(args[1]))).u16string();
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) throw Usage{"no command"};
    // Answered before the command lookup and without loading the library, so help works even when
    // the plugin file is absent.
    if (args[0] == "--help" || args[0] == "help") {
        Out(kUsage);
        return 0;
    }
    program.models = models.u16string();
    if (program.models.empty() || program.models.back() != fs::path::preferred_separator) {
        program.models += static_cast<char16_t>(fs::path::preferred_separator);
    }
    const std::string command = args[0];
    args.erase(args.begin());
    // Finding the name here admits the command. A new one needs a table entry and its own branch
    // above the FileSet line, because whatever is not matched before that line is treated as a
    // file-set command.
    for (const CommandHelp& help : kHelp) {
        if (command != help.name) continue;
        for (const std::string& arg : args) {
            // Help wins wherever it stands, even next to arguments that Parse would refuse.
            if (arg == "--help" || arg == "-h") {
                Out(help.text);
                return 0;
            }
        }
        if (command == "demo") return Demo(program, args);
        if (command == "info") return Info(program, args);
        if (command == "dump") return Dump(program, args);
        if (command == "check") return Check(program, args);
        return FileSet(program, command, args);
    }
    throw Usage{"unknown command " + command};
}

}  // namespace
}  // namespace korqrv

// Turns whatever escapes Run into a message on standard error and a status: 2 for bad arguments,
// which also get the usage line, and 1 for everything else caught. Host errors raised in a
// WithLibrary body arrive as Failure; their own handlers here serve those thrown outside it.
// bad_alloc must stand before std::exception, its base class, or its handler would not be reached.
int main(int argc, char** argv) {
    try {
        return korqrv::Run(argc, argv);
    } catch (const korqrv::Usage& usage) {
        std::fprintf(stderr, "korqrv: %s\n%s", usage.text.c_str(), korqrv::kUsageLine);
        return 2;
    } catch (const korqrv::Failure& failure) {
        std::fprintf(stderr, "korqrv: %s\n", failure.text.c_str());
    } catch (const DataCache::ToIntMsgVq& error) {
        std::fprintf(stderr, "korqrv: %s\n", korqrv::ErrorText(error).c_str());
    } catch (const DataCache::cErrCodeVq code) {
        std::fprintf(stderr, "korqrv: host error %u\n", static_cast<unsigned>(code));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "korqrv: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korqrv: %s\n", error.what());
    }
    return 1;
}
