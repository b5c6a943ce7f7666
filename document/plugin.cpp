/*
 * Answers the host's calls on one file set: it checks arguments, finds the held document and its
 * data section, and passes the work on. FileOpen and FileCreate install a new QRVDocument and set
 * documentFinished once it has opened; calls on instances, values and attributes go through
 * DataGet, which refuses until then. ParameterSet has to come first, because opening needs a file
 * name from config. Logged wraps the forwarding bodies, turning Xerces and file-layer exceptions
 * into host errors and reporting those. The document borrows config and the error handler by
 * pointer, so both must outlive it.
 */
#include "document/plugin.h"

#include <atomic>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/IOException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "document/data_interfaces.h"
#include "document/sourced_values.h"
#include "foundation/file_exception.h"
#include "foundation/integer_text.h"
#include "foundation/string_builder.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/file_error_throw.h"
#include "host/file_set.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/file.h"
#include "host/interfaces/plugin_instance.h"
#include "host/interfaces/value_source.h"
#include "host/named_value.h"
#include "host/value_guard.h"
#include "host/value_tables.h"
#include "platform/alloc.h"

namespace QRV {

namespace {

// Counts fully built plugin objects across the process. It is atomic so that objects made and
// released on different threads do not lose a step; the module's unload depends on there being no
// live object before it stops Xerces.
std::atomic<std::uint32_t> liveCount{0};

using DataCache::ErrorCodeThrow;

// Releases every instance of a listing that was not handed on.
class InstanceListOwner {
  public:
    InstanceListOwner() = default;
    InstanceListOwner(const InstanceListOwner&) = delete;
    InstanceListOwner& operator=(const InstanceListOwner&) = delete;
    // Null slots are skipped, which is how InstancesGet marks the references it has handed on. An
    // exception between listing and hand-over therefore still gives back the remaining ones.
    ~InstanceListOwner() {
        for (std::uint32_t i = 0; i < list.Size(); ++i) {
            DataCache::IPluginInstanceVq*& instance = *list.At(i);
            if (instance != nullptr) instance->Release();
            instance = nullptr;
        }
    }
    oq::rgo::Vector<DataCache::IPluginInstanceVq*> list;
};

// The per-instance attributes of one call, released on every way out.
class AttributesOwner {
  public:
    explicit AttributesOwner(IInstanceAttributes* attributes) : attributes(attributes) {}
    AttributesOwner(const AttributesOwner&) = delete;
    AttributesOwner& operator=(const AttributesOwner&) = delete;
    ~AttributesOwner() {
        if (attributes != nullptr) attributes->Release();
    }
    // A null pointer counts as a failed allocation, reported as cErrOutOfMemory. The check sits
    // here and not in the constructor, so it happens at the first use of the attributes.
    IInstanceAttributes& operator*() const {
        if (attributes == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);
        return *attributes;
    }

  private:
    IInstanceAttributes* attributes;
};

// The set ends at its zero unit. An empty set matches no unit, which is what lets
// KeyTokenizer::Next take the whole rest of a key as one token.
bool IsDelimiter(char16_t unit, const char16_t* delimiters) {
    for (const char16_t* d = delimiters; *d != 0; ++d) {
        if (*d == unit) return true;
    }
    return false;
}

}  // namespace

std::uint32_t PluginLiveCountGet() noexcept {
    return liveCount.load();
}

void* Plugin::operator new(std::size_t bytes) {
    void* block = oq::platform::Alloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
// A null return makes the new expression yield null without running the constructor, so a caller
// using std::nothrow tests the pointer instead of catching bad_alloc.
void* Plugin::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return oq::platform::Alloc(bytes);
}
void Plugin::operator delete(void* block) noexcept {
    oq::platform::Free(block);
}
// The language picks this overload when a constructor throws out of a nothrow new, as Plugin()
// does when its handler cannot be allocated; without it the block would leak.
void Plugin::operator delete(void* block, const std::nothrow_t&) noexcept {
    oq::platform::Free(block);
}

// The handler is built by placement new in a block from Alloc, so it is destroyed by hand and its
// block returned to the same allocator. A plain delete expression would not pair with Alloc. The
// unique_ptr does not call this for a null pointer.
void Plugin::HandlerDelete::operator()(ErrorHandler* handler) const noexcept {
    handler->~ErrorHandler();
    oq::platform::Free(handler);
}

// The members are complete when the body runs, so config can lend its log to the handler here
// although errorHandler is declared before config.
Plugin::Plugin() {
    void* block = oq::platform::Alloc(sizeof(ErrorHandler));
    if (block == nullptr) {
        throw DataCache::ToIntMsgVq("plugin", 59, DataCache::cErrOutOfMemory)
            << u"Out of memory: unable to create error handler.";
    }
    errorHandler.reset(new (block) ErrorHandler(config.LogGet()));
    // Counting comes last because the destructor does not run for a constructor that threw, and
    // nothing would take the count back.
    liveCount.fetch_add(1);
}

// Private, so an object ends through Release. The document's destructor still calls the error
// handler, so document must stay declared after errorHandler and config to be destroyed before
// them.
Plugin::~Plugin() {
    // Reverse member order: the document, then the parameters with the log, then the handler.
    liveCount.fetch_sub(1);
}

template <class Body>
auto Plugin::Logged(const Body& body) -> decltype(body()) {
    // Two nested try blocks are needed because an exception thrown from a handler is not seen by
    // the other handlers of the same try. The inner block converts, and the outer one catches the
    // host error whether it was converted here or came from the body.
    try {
        try {
            return body();
        } catch (const xercesc::OutOfMemoryException&) {
            ErrorCodeThrow(DataCache::cErrOutOfMemory);
        } catch (const xercesc::DOMException& exception) {
            ErrorHandler::Throw(exception);
        } catch (const xercesc::SAXException& exception) {
            ErrorHandler::Throw(exception);
        } catch (const xercesc::IOException& exception) {
            // IOException derives from XMLException, so its handler must stand before the general
            // one or it would not be reached.
            ErrorHandler::Throw(exception);
        } catch (const xercesc::XMLException& exception) {
            ErrorHandler::Throw(exception);
        } catch (const oq::util::file::Exception& exception) {
            FileErrorThrow(exception);
        }
    } catch (const DataCache::ToIntMsgVq& error) {
        // A bare error code is not a ToIntMsgVq and passes without a report here; QRVDocument's
        // EntryRun reports the bare codes that leave its own entries.
        errorHandler->Report(error);
        throw;
    }
}

// The three faces are bases at different addresses, so the casts decide which pointer the host
// gets, and each of them takes a reference on this plugin. IID_IFile instead makes a separate
// object and leaves this plugin's count alone; if that allocation fails, the pointer stays null
// and the answer is E_NOINTERFACE.
DataCache::HRESULT Plugin::QueryInterface(const DataCache::GUID& iid, void** out) {
    if (out == nullptr) return DataCache::E_POINTER;
    *out = nullptr;
    if (iid == DataCache::plugin::IID_IInterface) {
        *out = static_cast<DataCache::plugin::IInterface*>(this);
        AddRef();
    } else if (iid == DataCache::plugin::IID_IInfo) {
        *out = static_cast<DataCache::plugin::IInfo*>(this);
        AddRef();
    } else if (iid == DataCache::plugin::IID_IFile) {
        *out = static_cast<DataCache::plugin::IFile*>(new (std::nothrow) IFileImp());
    } else if (iid == DataCache::plugin::IID_IAccess64bitValue) {
        *out = static_cast<DataCache::plugin::IAccess64bitValue*>(this);
        AddRef();
    }
    return *out != nullptr ? DataCache::S_OK : DataCache::E_NOINTERFACE;
}

std::uint32_t Plugin::AddRef() {
    return ++refCount;
}

// The object starts with count 1 for its maker. At zero it deletes itself, so the result is a
// literal 0: refCount no longer exists by then.
std::uint32_t Plugin::Release() {
    if (--refCount != 0) return refCount;
    delete this;
    return 0;
}

// Accepts a document whose opening failed, which is enough for the file name and path, since these
// come from config and not from the tree.
QRVDocument& Plugin::DocumentHeldGet() {
    if (document == nullptr) ErrorCodeThrow(DataCache::cErrFile);
    return *document;
}

// The document pointer alone does not prove a usable tree: DocumentReplace stores the object
// before Open or Create runs, and a throw from those leaves it held with documentFinished false.
QRVDocument& Plugin::DocumentGet() {
    if (document == nullptr || !documentFinished) ErrorCodeThrow(DataCache::cErrFile);
    return *document;
}

IData& Plugin::DataGet() {
    IData* data = DocumentGet().DataGet();
    if (data == nullptr) ErrorCodeThrow(DataCache::cErrFile);
    return *data;
}

// Clearing the flag first keeps DocumentGet refusing whatever fails afterwards. The old document
// must be gone before the new one opens, because both may want the same header. If the allocation
// fails, no document is held.
QRVDocument& Plugin::DocumentReplace() {
    // The old document goes first, and its hold on the header with it.
    documentFinished = false;
    document.reset();
    QRVDocument* made = new (std::nothrow) QRVDocument(config, errorHandler.get());
    if (made == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    document.reset(made);
    return *made;
}

void Plugin::ParameterSet(const oq::rgo::String& parameters) {
    Logged([&] { config.Parse(parameters); });
}

void Plugin::Reserved4() {}

// The argument is both input and output. "serialize" is replaced by the XML text, other commands
// leave it as it came, and the swap comes last so that a failed serialization does too.
void Plugin::CommandExecute(oq::rgo::String& command) {
    Logged([&] {
        if (command.Compare(u"serialize") != 0) return;
        oq::rgo::String text;
        DocumentGet().SerializeToString(text);
        command.Swap(text);
    });
}

void Plugin::FileOpen(DataCache::IModelVq* model) {
    Logged([&] {
        // Checked before DocumentReplace, so a call without a file name leaves the document held
        // so far in place.
        if (config.FileNameGet().IsEmpty()) ErrorCodeThrow(DataCache::cErrFile);
        QRVDocument& opened = DocumentReplace();
        opened.Open(model);
        documentFinished = true;
    });
}

void Plugin::FileCreate(DataCache::IModelVq* model) {
    Logged([&] {
        // Unlike FileOpen, creating does not replace a held document. One left by a failed opening
        // counts too, so that case also ends in cErrAlreadyOpen.
        if (document != nullptr) ErrorCodeThrow(DataCache::cErrAlreadyOpen);
        if (config.FileNameGet().IsEmpty()) ErrorCodeThrow(DataCache::cErrFile);
        QRVDocument& created = DocumentReplace();
        created.Create(model);
        documentFinished = true;
    });
}

// The two exporter entries are set in the tree before Save so that they go into the written
// header. They are set again at each save, whoever wrote the header before.
void Plugin::FileSave() {
    Logged([&] {
        QRVDocument& open = DocumentGet();
        Documentation* documentation = open.DocumentationGet();
        if (documentation == nullptr) ErrorCodeThrow(DataCache::cErrFile);
        documentation->ChildTextSet(u"exporter", u"Velmaric KOR");
        documentation->ChildTextSet(u"exporterVersion", u"1.7");
        open.Save();
    });
}

std::int32_t Plugin::Reserved9(void* /*unused*/) {
    return 0;
}

bool Plugin::CapabilityGet(const std::int32_t* capability) {
    if (capability == nullptr) return false;
    switch (*capability) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 6:
            return true;
        // This answer can change during the object's life: it is true without a document, and with
        // one it follows config's read-only flag, which the document may itself set while opening
        // or creating.
        case 2:
            return Logged([&] { return document == nullptr || !config.ReadOnlyGet(); });
        default:
            return false;
    }
}

std::uint32_t Plugin::InstanceCountGet(DataCache::IEntityVq* entity) {
    return Logged([&] { return static_cast<std::uint32_t>(DataGet().InstanceCountGet(entity)); });
}

void Plugin::InstancesGet(DataCache::IEntityVq* entity, void* /*unused*/, const std::int32_t* start,
                          const std::int32_t* count, DataCache::ValueArrayVq& instances) {
    // Clips the wanted window to the n instances there are. With n = 10, start 8 and count 5 give
    // size 2; start 10 returns with the array untouched; start 11 throws cErrOutOfRange. A
    // negative start is taken as 0. A count of 0 or less moves first to n, so even start 50 then
    // returns without an error.
    Logged([&] {
        IData& data = DataGet();
        if (start == nullptr || count == nullptr) ErrorCodeThrow(DataCache::cErrNullArgument);
        const std::int32_t n = static_cast<std::int32_t>(data.InstanceCountGet(entity));
        std::int32_t first = *start < 0 ? 0 : *start;
        const std::int32_t wanted = *count;
        // Nothing asked for: the array stays as it is.
        if (wanted <= 0) first = n;
        if (first >= n) {
            if (first > n) ErrorCodeThrow(DataCache::cErrOutOfRange);
            return;
        }
        // Comparing with n - first, which is at least 1 here, avoids the sum first + wanted, which
        // could overflow for a very large count.
        const std::int32_t size = wanted < n - first ? wanted : n - first;
        InstanceListOwner owner;
        data.InstancesWindowGet(owner.list, entity, static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(size));
        // The array is sized by what the listing really holds. The guard is asked for at least one
        // element, while Commit still gets the true number, which may be 0.
        const std::int32_t listed = static_cast<std::int32_t>(owner.list.Size());
        DataCache::ValueArrayGuard guard(instances, DataCache::kQrvReference,
                                         listed < 1 ? 1 : listed);
        auto* out = static_cast<DataCache::IPluginInstanceVq**>(guard.DataGet());
        for (std::int32_t i = 0; i < listed; ++i) {
            // Moves the reference: the slot is nulled right after the copy so that the owner does
            // not release what the array now holds.
            out[i] = *owner.list.At(static_cast<std::uint32_t>(i));
            *owner.list.At(static_cast<std::uint32_t>(i)) = nullptr;
        }
        guard.Commit(listed);
    });
}

void Plugin::InstanceCreate(DataCache::IEntityVq* entity, DataCache::IValueSourceVq* source,
                            DataCache::IPluginInstanceVq** instance) {
    Logged([&] {
        DataCache::IPluginInstanceVq* made = DataGet().InstanceCreate(entity, source);
        if (instance != nullptr) {
            *instance = made;
        } else if (made != nullptr) {
            // InstanceCreate hands back a reference; with no place to put it, it must be released
            // here. The instance has been created in the data section all the same.
            made->Release();
        }
    });
}

void Plugin::InstanceDelete(DataCache::IPluginInstanceVq* instance) {
    Logged([&] { DataGet().InstanceDelete(instance); });
}

bool Plugin::InstanceExists(DataCache::IPluginInstanceVq* instance) {
    return Logged([&] { return DataGet().InstanceExists(instance); });
}

std::uint32_t Plugin::ValueCountGet(DataCache::IPluginInstanceVq* instance,
                                    DataCache::IAttributeVq* attribute) {
    return Logged(
        [&] { return static_cast<std::uint32_t>(DataGet().ValueCountGet32(instance, attribute)); });
}

void Plugin::AttributeValueGet(DataCache::IPluginInstanceVq* instance,
                               DataCache::ValueRecordVq& record) {
    // The values go into a local buffer and are swapped in at the end, so a failed read leaves the
    // record's earlier values alone.
    Logged([&] {
        IData& data = DataGet();
        DataCache::IAttributeVq* attribute = record.AttributeGet();
        if (attribute == nullptr) ErrorCodeThrow(DataCache::cErrInvalidState);
        const std::int64_t start = record.StartIndexGet();
        const std::int32_t count = record.CountGet();
        DataCache::ValueBufferVq buffer;
        data.AttributeValueGet(instance, attribute, &start, &count, buffer);
        buffer.Swap(record.ValuesGet());
    });
}

void Plugin::AttributeValueSet(DataCache::IPluginInstanceVq* instance,
                               DataCache::ValueRecordVq& record) {
    Logged([&] { DataGet().AttributeValueSet(instance, record); });
}

void Plugin::InstanceValuesSet(DataCache::IPluginInstanceVq* instance,
                               DataCache::IValueSourceVq* source) {
    Logged([&] {
        IData& data = DataGet();
        if (source == nullptr) ErrorCodeThrow(DataCache::cErrNullArgument);
        // Each round starts with a fresh SourcedRecord, so nothing carries over between
        // attributes; ValueNext ends the loop by returning 0. Values are replaced one at a time,
        // and a failure midway does not take back those already written.
        for (;;) {
            SourcedRecord sourced;
            if (source->ValueNext(sourced.record) == 0) break;
            data.AttributeValueReplace(instance, sourced.record);
        }
        SourcedAttributes attributes;
        source->InstanceAttributesGet(attributes.list);
        // Attributes follow the values, and an empty list makes no call, so the instance's present
        // attributes are left as they are.
        if (attributes.list.Size() != 0) {
            static_cast<DataCache::plugin::IInterface*>(this)->InstanceAttributesSet(
                instance, attributes.list);
        }
    });
}

void Plugin::InstanceValuesGet(DataCache::IPluginInstanceVq* instance,
                               DataCache::IValueSinkVq* sink) {
    Logged([&] { DataGet().InstanceValuesGet(instance, sink); });
}

void Plugin::ValueCountSet(DataCache::IPluginInstanceVq* instance,
                           DataCache::IAttributeVq* attribute, const std::uint32_t* count) {
    Logged([&] {
        IData& data = DataGet();
        if (count == nullptr) ErrorCodeThrow(DataCache::cErrNullArgument);
        // Widened without loss: the data section counts values in 64 bits, and this face passes
        // 32.
        data.ValueCountSet(instance, attribute, static_cast<std::uint64_t>(*count));
    });
}

void Plugin::InstanceAttributeSet(DataCache::IPluginInstanceVq* instance,
                                  const DataCache::NamedValueVq& attribute) {
    Logged([&] {
        AttributesOwner attributes(DataGet().InstanceAttributesGet(instance));
        (*attributes).AttributeSet(attribute);
    });
}

void Plugin::InstanceAttributeGet(DataCache::IPluginInstanceVq* instance,
                                  DataCache::NamedValueVq& attribute) {
    Logged([&] {
        AttributesOwner attributes(DataGet().InstanceAttributesGet(instance));
        (*attributes).AttributeGet(attribute);
    });
}

void Plugin::InstanceAttributesGet(DataCache::IPluginInstanceVq* instance,
                                   oq::rgo::Vector<DataCache::NamedValueVq>& list) {
    Logged([&] {
        AttributesOwner attributes(DataGet().InstanceAttributesGet(instance));
        (*attributes).AttributesGet(list);
    });
}

void Plugin::InstanceAttributesSet(DataCache::IPluginInstanceVq* instance,
                                   const oq::rgo::Vector<DataCache::NamedValueVq>& list) {
    Logged([&] {
        AttributesOwner attributes(DataGet().InstanceAttributesGet(instance));
        (*attributes).AttributesSet(list);
    });
}

void Plugin::InstanceAttributeDelete(DataCache::IPluginInstanceVq* instance,
                                     const oq::rgo::String& name) {
    Logged([&] {
        AttributesOwner attributes(DataGet().InstanceAttributesGet(instance));
        (*attributes).AttributeDelete(name);
    });
}

void Plugin::Reserved27() {}

void Plugin::Reserved28(void* /*unused*/) {}

void Plugin::InstanceKeyGet(DataCache::IPluginInstanceVq* instance, oq::rgo::String& key) {
    // Builds the text that InstanceByKeyGet takes apart: id, one blank, entity name, as in "12
    // Node". An entity of kind 1 has no key, so the caller's string is emptied before
    // cErrInvalidKey is thrown. No document is needed, as the instance supplies both parts.
    Logged([&] {
        if (instance == nullptr) ErrorCodeThrow(DataCache::cErrNullArgument);
        DataCache::IEntityVq* entity = instance->EntityGet();
        if (entity != nullptr && entity->KindGet() == 1) {
            key = oq::rgo::String();
            ErrorCodeThrow(DataCache::cErrInvalidKey);
        }
        oq::rgo::String name;
        instance->EntityNameGet(name);
        oq::rgo::StringBuilder builder;
        // Ids are written as 32-bit numbers.
        builder << static_cast<std::int32_t>(instance->IdGet()) << u" " << name;
        key.Swap(builder.Text());
    });
}

bool Plugin::KeyTokenizer::Next(const char16_t* delimiters) {
    const std::uint32_t length = source.Length();
    const char16_t* text = source.CStr();
    // Scanning resumes at the end of the last token. For "12 Node A", Next(u" ") gives "12" and
    // leaves end at 3, past the blank; Next(u"") then starts there and gives "Node A", so entity
    // names may contain blanks.
    begin = end;
    while (begin < length && IsDelimiter(text[begin], delimiters)) ++begin;
    if (begin >= length) return false;
    end = begin;
    while (end < length && !IsDelimiter(text[end], delimiters)) ++end;
    token = source.Substring(begin, end - begin);
    // Steps over the one delimiter that closed the token; otherwise a following call with an empty
    // set would return it as part of the rest.
    if (end < length) ++end;
    return true;
}

void Plugin::InstanceByKeyGet(const oq::rgo::String& key, DataCache::IPluginInstanceVq** instance) {
    Logged([&] {
        IData& data = DataGet();
        if (key.IsEmpty()) ErrorCodeThrow(DataCache::cErrInvalidKey);
        KeyTokenizer tokens(key);
        if (!tokens.Next(u" ")) {
            throw DataCache::ToIntMsgVq("plugin", 503, DataCache::cErrInstanceNotFound)
                << u"\"" << key << u"\" is not a valid key. It does not contain an id.";
        }
        const std::int32_t id = oq::util::conv::TextToInt32(tokens.TokenGet().CStr());
        // False for "12" and for "12 " alike, since the blank after the id is already consumed and
        // nothing remains for the entity.
        if (!tokens.Next(u"")) {
            throw DataCache::ToIntMsgVq("plugin", 508, DataCache::cErrInstanceNotFound)
                << u"\"" << key << u"\" is not a valid key. It does not contain an entity.";
        }
        DataCache::IPluginInstanceVq* found = data.InstanceGet(tokens.TokenGet().CStr(), id);
        if (found == nullptr) {
            throw DataCache::ToIntMsgVq("plugin", 514, DataCache::cErrInstanceNotFound)
                << u"\"" << key
                << u"\" is not a valid key.  Its instance cannot be found in this file.";
        }
        if (instance != nullptr) {
            *instance = found;
        } else {
            // The lookup gave a reference, which is dropped when the caller merely wants to know
            // whether the key is valid; an invalid one has thrown before this.
            found->Release();
        }
    });
}

// Runs outside Logged, so a missing document ends in an unreported cErrFile.
void Plugin::FileNameGet(oq::rgo::String& name, oq::rgo::String& path) {
    QRVDocument& held = DocumentHeldGet();
    held.FileNameGet(name);
    held.FilePathGet(path);
}

oq::rgo::String& Plugin::NiceDescriptionGet(oq::rgo::String& text, void* /*unused*/) {
    return static_cast<DataCache::plugin::IInfo*>(this)->FilePathGet(text);
}

oq::rgo::String& Plugin::FilePathGet(oq::rgo::String& path) {
    return DocumentHeldGet().FilePathGet(path);
}

std::uint64_t Plugin::ValueCountGet64(DataCache::IPluginInstanceVq* instance,
                                      DataCache::IAttributeVq* attribute) {
    return Logged([&] { return DataGet().ValueCountGet(instance, attribute); });
}

void Plugin::AttributeValueGet64(DataCache::IPluginInstanceVq* instance,
                                 DataCache::IAttributeVq* attribute, const std::int64_t* start,
                                 const std::int64_t* count, DataCache::ValueBufferVq& values) {
    // A negative start is refused here, whereas InstancesGet raises it to 0. The start goes on in
    // full 64 bits and just the count is narrowed: -1 becomes 0, and 5000000000 becomes
    // 2147483647. The values are read straight into the caller's buffer.
    Logged([&] {
        IData& data = DataGet();
        if (start == nullptr || count == nullptr) ErrorCodeThrow(DataCache::cErrNullArgument);
        if (*start < 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
        // A negative count reads nothing; one past 32 bits reads all that remain.
        const std::int32_t window = *count < 0            ? 0
                                    : *count > 0x7FFFFFFF ? 0x7FFFFFFF
                                                          : static_cast<std::int32_t>(*count);
        data.AttributeValueGet(instance, attribute, start, &window, values);
    });
}

}  // namespace QRV
