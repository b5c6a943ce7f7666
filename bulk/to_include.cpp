/*
 * Ties the block elements under one include element of a Xerces DOM tree to the channels of a file
 * group that holds their values. Opening walks the file and block elements, opens a channel per
 * block and lists it by id; value operations then look up the id and work on the channel. The
 * elements are not touched by writes and resizes: their attributes catch up in Commit. A save
 * calls Commit first, then CommitDone to drop the undo material or CommitUndo to go back. The
 * read-only flag settled while opening makes changes throw and turns the three save calls into
 * no-ops.
 */
#include "bulk/to_include.h"

#include <climits>
#include <exception>
#include <new>
#include <utility>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLString.hpp>

#include "bulk/include_tables.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/integer_text.h"
#include "foundation/path.h"
#include "host/bulk_url.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/file_error_throw.h"
#include "host/set_journal.h"
#include "host/value_guard.h"
#include "platform/alloc.h"

namespace QRV {
namespace {

using oq::rgo::String;
using oq::util::file::bin::ChannelInfo;
using oq::util::file::bin::FileGroupImp;
using oq::util::file::bin::IChannel;
namespace code = oq::util::file::code;

constexpr std::uint32_t kBareNotFound = 37;
constexpr std::uint32_t kBareOutOfRange = 14;
constexpr std::uint32_t kBareTypeUnknown = 20;
constexpr std::uint32_t kBareNoParent = 15;
constexpr std::uint32_t kBareInternal = 65;
constexpr std::uint32_t kBareOutOfMemory = 81;

// Runs an engine step: a file-layer error becomes its host error, a failed allocation bare 81.
template <class F>
decltype(auto) Engine(F&& step) {
    // Both handlers must end by throwing, since a step that yields a value has no return after
    // them. What a step throws besides these two types, such as a bare code, passes through
    // unchanged.
    try {
        return step();
    } catch (const oq::util::file::Exception& error) {
        FileErrorThrow(error);
    } catch (const std::bad_alloc&) {
        DataCache::ErrorCodeThrow(kBareOutOfMemory);
    }
}

// Deletes a channel made for a block that could not be listed; the first error is the one
// reported.
void ChannelDrop(IChannel* channel) noexcept {
    // Runs inside catch blocks that rethrow afterwards. The function is noexcept, so an exception
    // leaving Delete would end the process before that rethrow.
    try {
        channel->Delete();
    } catch (...) {
    }
}

// Compares the full node name, prefix included and case-sensitive: an element written as x:file
// does not count as file.
bool NameIs(const xercesc::DOMNode* node, const char16_t* name) {
    return xercesc::XMLString::equals(node->getNodeName(), name);
}

// Gives 2 for exactly "bigEndian" and 1 for anything else, a missing attribute and "BigEndian"
// included.
std::uint32_t ByteOrderOf(const xercesc::DOMElement* file) {
    const char16_t* order = domHelper::AttributeValueGet(file, u"byteOrder");
    return order != nullptr && xercesc::XMLString::equals(order, u"bigEndian") ? 2 : 1;
}

// The record of a block element of the file at `path`.
ChannelInfo RecordOf(const xercesc::DOMElement* block, const String& path, std::uint32_t order,
                     bool strided, bool scans) {
    using QRV::include::AttributeNumberGet;
    const std::int32_t dataType =
        include::ValueTypeRead(domHelper::AttributeValueGet(block, u"valueType"));
    // A plain block gets 0 for blockOffset and blockSize even when its element carries these
    // attributes; they are read only for the two strided kinds.
    ChannelInfo record(path, static_cast<std::uint32_t>(dataType),
                       AttributeNumberGet(block, u"length"),
                       strided ? AttributeNumberGet(block, u"blockOffset") : 0,
                       AttributeNumberGet(block, u"byteOffset"),
                       strided ? AttributeNumberGet(block, u"blockSize") : 0, order);
    // The test is for the presence of length, not its value: length="0" leaves fixedSize as the
    // constructor set it, a missing length clears it.
    if (scans) {
        record.valuesPerScan = AttributeNumberGet(block, u"valuesPerScan");
        if (!domHelper::AttributeHas(block, u"length")) record.fixedSize = 0;
    }
    return record;
}

}  // namespace

// The arrays run in parallel: kNames[k], current[k] and wanted[k] are the same attribute, with
// valueType at 0 and values[k] at k + 1. A new attribute has to be added to each of them and to
// the loop bounds.
void BlockAttributesWrite(xercesc::DOMElement* element, const ChannelInfo& record) {
    static const char16_t* const kNames[] = {u"valueType", u"blockOffset", u"blockSize",
                                             u"byteOffset", u"length"};
    // One pass over the attributes finds the current texts; only a changed one is written.
    const char16_t* current[5] = {};
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes == nullptr ? 0 : attributes->getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        const xercesc::DOMNode* attribute = attributes->item(i);
        const char16_t* name = attribute->getNodeName();
        for (int k = 0; k < 5; ++k) {
            if (xercesc::XMLString::equals(name, kNames[k])) {
                // Points into the document's own text without a copy. That holds because the last
                // loop compares entry k before it changes attribute k.
                current[k] = attribute->getNodeValue();
                break;
            }
        }
    }
    char16_t numbers[4][oq::util::conv::kIntegerTextMax + 1];
    const std::uint64_t values[4] = {record.blockOffset, record.blockSize, record.byteOffset,
                                     record.count};
    const char16_t* wanted[5];
    wanted[0] = include::ValueTypeText(static_cast<std::int32_t>(record.dataType));
    for (int k = 0; k < 4; ++k) {
        // The returned length is the index of the terminator: 120 fills three characters, returns
        // 3 and gets its zero at [3], hence the extra place in each buffer. wanted points into
        // numbers, so the buffers must live until the last loop is done.
        numbers[k][oq::util::conv::UInt64ToText(values[k], numbers[k])] = 0;
        wanted[k + 1] = numbers[k];
    }
    // A code without a text keeps the valueType as it stands; a zero blockOffset or blockSize
    // is no attribute.
    if (wanted[0] == nullptr) wanted[0] = current[0];
    // Only these two disappear at zero; byteOffset and length are written as "0". A record with
    // blockOffset 0, blockSize 0, byteOffset 64 and count 10 loses the first two attributes and
    // carries "64" and "10".
    if (record.blockOffset == 0) wanted[1] = nullptr;
    if (record.blockSize == 0) wanted[2] = nullptr;
    for (int k = 0; k < 5; ++k) {
        if (wanted[k] == nullptr) {
            if (current[k] != nullptr) domHelper::AttributeRemove(element, kNames[k]);
        } else if (current[k] == nullptr || !xercesc::XMLString::equals(current[k], wanted[k])) {
            domHelper::AttributeSet(element, kNames[k], wanted[k]);
        }
    }
}

// Throws instead of returning null, so the constructor does not run on a failed allocation. If the
// constructor itself throws, the language hands the block to the operator delete below.
void* ToInclude::operator new(std::size_t bytes) {
    void* block = oq::platform::Alloc(bytes);
    if (block == nullptr) DataCache::ErrorCodeThrow(kBareOutOfMemory);
    return block;
}

void ToInclude::operator delete(void* block) noexcept {
    oq::platform::Free(block);
}

// readOnly works both ways: nonzero on entry asks for read-only access, and on return it holds the
// mode the open ended in. The include element is borrowed and must outlive the object, whose maps
// keep pointers into its tree.
IInclude* ToInclude::Create(const String& headerPath, xercesc::DOMElement* include,
                            const std::uint8_t* singleFile, const String& bulkExtension,
                            bool existingHeader, const double* growthFactor,
                            const std::uint8_t* dynamicGrowth, std::uint8_t* readOnly) {
    static_cast<void>(existingHeader);
    if (include == nullptr) DataCache::ErrorCodeThrow(kBareInternal);
    return new ToInclude(headerPath, include, singleFile, bulkExtension, growthFactor,
                         dynamicGrowth, readOnly);
}

ToInclude::ToInclude(const String& headerPath, xercesc::DOMElement* include,
                     const std::uint8_t* singleFile, const String& bulkExtension,
                     const double* growthFactor, const std::uint8_t* dynamicGrowth,
                     std::uint8_t* readOnly)
    : includeElement(include) {
    // Stored as an absolute path because the directory for relative urls and the journal's path
    // are both taken from it; a later change of the working directory must not move them.
    Engine([&] {
        header = oq::rgo::osdep::PathIsAbsolute(headerPath)
                     ? headerPath
                     : oq::rgo::osdep::PathMakeAbsolute(headerPath);
    });
    // Runs at most twice. Access denied on a writable first pass sets *readOnly to 1 and goes
    // round again; on the second pass attempt is 1, so the same error is thrown to the caller.
    for (int attempt = 0;; ++attempt) {
        // Whether this attempt's group may write: a refused write access then retries read-only.
        const bool writable = *readOnly == 0;
        try {
            Open(headerPath, singleFile, bulkExtension, growthFactor, dynamicGrowth, readOnly);
            break;
        } catch (const oq::util::file::Exception& error) {
            // A retry has to start from empty maps: ids left from the first pass would make each
            // block look like a duplicate and push the old holder into shadowed.
            Clear();
            if (attempt == 0 && writable && error.Code() == code::kAccessDenied) {
                *readOnly = 1;
                continue;
            }
            FileErrorThrow(error);
        } catch (const std::bad_alloc&) {
            Clear();
            DataCache::ErrorCodeThrow(kBareOutOfMemory);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the holders
            // are released ahead of the group here as well.
            Clear();
            throw;
        }
    }
    // Copied only after Open has returned, since Open raises the flag for files it must not write
    // and for strided blocks.
    this->readOnly = *readOnly;
}

ToInclude::~ToInclude() {
    Clear();
}

// The holders refer to channels of the group, so they go before it. The id counter and the journal
// are left alone.
void ToInclude::Clear() noexcept {
    blocks.clear();
    shadowed.clear();
    files.clear();
    group.Reset();
}

// The result serves as key in files and as file name in the channel records, so both have to be
// built here to match. With directory "/data/", "a.bin" becomes "/data/a.bin".
String ToInclude::UrlResolve(const String& url) const {
    if (!oq::host::BulkUrlIsRelative(url)) return url;
    String path = oq::rgo::osdep::PathCombine(directory, url);
    if (!oq::rgo::osdep::PathIsAbsolute(path)) path = oq::rgo::osdep::PathMakeAbsolute(path);
    return path;
}

// An exact, case-sensitive prefix test. With directory "/data/", "/data/sub/a.bin" gives
// "sub/a.bin", while "/data2/a.bin" comes back whole, as does a path equal to the directory
// itself.
String ToInclude::UrlMakeRelative(const String& path) const {
    const std::uint32_t length = directory.Length();
    if (length < path.Length() &&
        oq::rgo::CompareOrdinal(directory.Begin(), directory.End(), path.Begin(),
                                path.Begin() + length) == 0) {
        return path.Substring(length);
    }
    return path;
}

// Lets file-layer exceptions out untranslated, because the constructor needs their code to decide
// on the read-only retry.
void ToInclude::Open(const String& headerPath, const std::uint8_t* singleFile,
                     const String& bulkExtension, const double* growthFactor,
                     const std::uint8_t* dynamicGrowth, std::uint8_t* readOnly) {
    oq::rgo::osdep::PathSplitDirName(header, &directory, nullptr);
    // The mode must be settled before the group is created with it. One file that cannot be
    // rewritten makes the whole set read-only, so the walk stops at the first.
    if (*readOnly == 0) {
        for (const xercesc::DOMElement* file = domHelper::FirstChildElementGet(includeElement);
             file != nullptr && *readOnly == 0; file = domHelper::NextSiblingElement(file)) {
            if (!NameIs(file, u"file")) continue;
            const String url = domHelper::AttributeValueGetString(file, u"url");
            // A file outside the set is read, never rewritten.
            if (!oq::host::BulkUrlContained(header, url) ||
                oq::util::file::FileIsReadOnly(UrlResolve(url))) {
                *readOnly = 1;
            }
        }
    }
    group.Reset();
    group = IFilePtr::Adopt(FileGroupImp::Create(headerPath, 1, readOnly));
    if (singleFile != nullptr && *singleFile != 0) group->FileNameTemplateSet(bulkExtension);
    group->GrowthSet(growthFactor, dynamicGrowth);

    for (xercesc::DOMElement* file = domHelper::FirstChildElementGet(includeElement);
         file != nullptr; file = domHelper::NextSiblingElement(file)) {
        if (!NameIs(file, u"file")) continue;
        const String path = UrlResolve(domHelper::AttributeValueGetString(file, u"url"));
        const std::uint32_t order = ByteOrderOf(file);
        // When two file elements resolve to the same path the later one takes the entry, and new
        // blocks go under it.
        files[path] = file;
        for (xercesc::DOMElement* block = domHelper::FirstChildElementGet(file); block != nullptr;
             block = domHelper::NextSiblingElement(block)) {
            const bool plain = NameIs(block, u"block");
            const bool strided = NameIs(block, u"block_bm");
            const bool scans = NameIs(block, u"block_mr");
            if (!plain && !strided && !scans) continue;
            // The group already exists at this point, so this changes only the flag the object
            // keeps, and it skips the scan at the end.
            if (!plain) *readOnly = 1;
            const String id = domHelper::AttributeValueGetString(block, u"id");
            include::BlockIdCheck(id, idCounter);
            const ChannelInfo record = RecordOf(block, path, order, !plain, scans);
            IChannel* channel = group->ChannelOpen(record);
            // With two blocks of id "b1" a lookup finds the second. The first moves to shadowed
            // and keeps its channel, so that its element still follows its record when a save
            // changes it.
            auto [entry, made] = blocks.try_emplace(id, block, channel);
            if (!made) {
                shadowed.push_back(std::move(entry->second));
                entry->second = BlockHolder(block, channel);
            }
            // Remembers what the element says now, so that a save rewrites its attributes only if
            // the channel's record has changed since.
            entry->second.written.Take(record);
        }
    }
    // Runs after the loop, when the group has a channel for each block: a range can count as
    // unused only once the used ones are known.
    if (*readOnly == 0) group->UnusedBlocksScan();
}

// Callers ask this before they check arguments or look up the id, so a read-only set reports write
// protection even for an unknown id or a negative count.
void ToInclude::ReadOnlyRefuse(std::uint32_t line, const char16_t* text) const {
    if (readOnly != 0) throw DataCache::ToIntMsgVq("QRVInclude", line, 83) << text;
}

// Throws for an unknown id, so callers use the result unchecked. Shadowed blocks are not found
// here.
ToInclude::BlockHolder& ToInclude::HolderGet(const String& id) {
    const auto entry = blocks.find(id);
    if (entry == blocks.end()) DataCache::ErrorCodeThrow(kBareNotFound);
    return entry->second;
}

// The pointer is borrowed; do not use it after the block has been deleted.
IChannel* ToInclude::ChannelGet(const String& id) {
    return HolderGet(id).channel.Get();
}

std::uint64_t ToInclude::ValueCountGet(const String& id) {
    return Engine([&] { return HolderGet(id).channel->SizeGet(); });
}

// A shadowed block of the same id does not take the freed place: the id stays unknown to this
// object.
void ToInclude::BlockDelete(const String& id) {
    ReadOnlyRefuse(523,
                   u"Cannot delete: The qrx file containing the bulk data is write-protected and "
                   u"cannot be changed.");
    Engine([&] {
        const auto entry = blocks.find(id);
        if (entry == blocks.end()) DataCache::ErrorCodeThrow(kBareNotFound);
        // The channel first: a delete that fails leaves the block listed and its element live.
        entry->second.channel->Delete();
        domHelper::NodeRemove(entry->second.element);
        blocks.erase(entry);
    });
}

// Values come in the block's own type, whatever hostType asks for, and the buffer's tag names that
// type. A range that runs past the end is cut short, not refused.
void ToInclude::ValuesRead(const String& id, std::int32_t hostType, const std::uint64_t* start,
                           const std::int32_t* count, DataCache::ValueBufferVq* destination) {
    static_cast<void>(hostType);
    if (*count < 0) DataCache::ErrorCodeThrow(kBareOutOfRange);
    Engine([&] {
        IChannel* channel = HolderGet(id).channel.Get();
        const std::uint32_t dataType = channel->InfoGet()->dataType;
        const std::uint64_t size = channel->SizeGet();
        std::uint64_t n = 0;
        // Subtracting from size avoids the overflow that *start + *count could have. With size 10,
        // start 8 and count 5 it gives 2; with start 10 it stays 0 and the empty result follows.
        if (*start < size) {
            n = size - *start < static_cast<std::uint64_t>(*count)
                    ? size - *start
                    : static_cast<std::uint64_t>(*count);
        }
        if (n > INT32_MAX) n = INT32_MAX;
        if (n == 0) {
            // Empty, as an empty inline list reads; an empty block of an unknown type has no tag.
            const char16_t* text = include::ValueTypeText(static_cast<std::int32_t>(dataType));
            const std::int32_t code = static_cast<std::int32_t>(dataType);
            const bool tagged = text != nullptr;
            destination->Set(tagged ? static_cast<std::uint32_t>(ChannelTypeToHostType(code)) : 0,
                             nullptr, 0);
            return;
        }
        const std::uint32_t tag =
            static_cast<std::uint32_t>(ChannelTypeToHostType(static_cast<std::int32_t>(dataType)));
        DataCache::ValueBufferGuard guard(*destination, tag, static_cast<std::int32_t>(n));
        std::uint64_t read = 0;
        try {
            channel->ValuesRead(dataType, start, &n, &read, guard.DataGet());
        } catch (const oq::util::file::Exception& error) {
            // Keeps the original code, so Engine picks the same host error as for the plain
            // exception; only the text is widened, with the inner message inside it.
            throw oq::util::file::Exception(
                error.Code(),
                u"Error while reading binary data! Header information does not match the "
                u"binary file!(Internal Error: " +
                    error.Message() + u")",
                "QRVInclude", 547);
        }
        // Commits the number the channel reported as read, not the number asked for. A failed read
        // throws past this line.
        guard.Commit(static_cast<std::int32_t>(read));
    });
}

// Writes the whole array from *start on, in the array's own type. The block's element keeps its
// old attributes until the next Commit.
void ToInclude::ValuesWrite(const String& id, const std::int32_t* start,
                            const DataCache::ValueArrayVq* values) {
    ReadOnlyRefuse(587,
                   u"Cannot set: The qrx file containing the bulk data is write-protected and "
                   u"cannot be changed.");
    if (*start < 0) DataCache::ErrorCodeThrow(kBareOutOfRange);
    Engine([&] {
        IChannel* channel = HolderGet(id).channel.Get();
        const std::int32_t dataType =
            HostTypeToChannelType(static_cast<std::int32_t>(values->TypeGet()));
        const std::uint64_t from = static_cast<std::uint64_t>(*start);
        const std::uint64_t n = static_cast<std::uint64_t>(values->CountGet());
        channel->ValuesWrite(static_cast<std::uint32_t>(dataType), &from, &n, values->DataGet());
    });
}

void ToInclude::ValueCountSet(const String& id, const std::int32_t* count) {
    ReadOnlyRefuse(609,
                   u"Cannot resize: the qrx file containing the bulk data is write-protected and "
                   u"cannot be changed.");
    // Must precede the cast to unsigned below, which would turn -1 into a huge count.
    if (*count < 0) DataCache::ErrorCodeThrow(kBareOutOfRange);
    Engine([&] {
        IChannel* channel = HolderGet(id).channel.Get();
        const std::uint64_t n = static_cast<std::uint64_t>(*count);
        channel->SizeSet(&n);
    });
}

// The counter also moves on past taken ids, so none is tried twice. If the text for 3 is listed
// and the one for 4 belongs to a shadowed block, the text for 5 is returned and the counter stands
// at 6. The id is not reserved until BlockElementCreate lists it.
String ToInclude::BlockIdNew() {
    for (;;) {
        String id = include::BlockIdText(idCounter);
        ++idCounter;
        if (blocks.find(id) != blocks.end()) continue;
        // A block whose id a later one took keeps its element, which a later open could read
        // under the id once that later block is deleted.
        bool taken = false;
        for (const BlockHolder& holder : shadowed) {
            taken = taken || xercesc::XMLString::equals(
                                 domHelper::AttributeValueGet(holder.element, u"id"), id.CStr());
        }
        if (!taken) return id;
    }
}

xercesc::DOMElement* ToInclude::FileElementFind(const String& path) const {
    const auto entry = files.find(path);
    return entry == files.end() ? nullptr : entry->second;
}

xercesc::DOMElement* ToInclude::FileElementGet(const String& path) {
    if (xercesc::DOMElement* file = FileElementFind(path)) return file;
    // The map entry comes before the element: if its allocation fails, the tree has not gained a
    // file element that the map does not know.
    auto entry = files.emplace(path, nullptr).first;
    xercesc::DOMElement* file = domHelper::ChildElementAppend(includeElement, u"file");
    if (file == nullptr) {
        // A null entry left here would make HasBinaryData answer true without a file element.
        files.erase(entry);
        DataCache::ErrorCodeThrow(kBareInternal);
    }
    entry->second = file;
    domHelper::AttributeSet(file, u"url", UrlMakeRelative(path).CStr());
    // Agrees with ChannelNewFor, which asks for order 2 only where a bigEndian file element
    // already exists.
    domHelper::AttributeSet(file, u"byteOrder", u"littleEndian");
    return file;
}

// A new empty channel of the type, in the byte order of the file element that will list it.
IChannel* ToInclude::ChannelNewFor(std::uint32_t dataType) {
    // Refused before a channel is made, because a block element could not name such a type in
    // valueType.
    if (include::ValueTypeText(static_cast<std::int32_t>(dataType)) == nullptr) {
        DataCache::ErrorCodeThrow(kBareTypeUnknown);
    }
    // Which file the channel lands in is known only once it exists. So it is made with order 0
    // first, and made again with 2 if that file's element turns out to be bigEndian.
    IChannel* channel = group->ChannelNew(dataType, 0);
    const xercesc::DOMElement* file = FileElementFind(channel->InfoGet()->fileName);
    if (file != nullptr && ByteOrderOf(file) == 2) {
        // Still empty; a type's member file is fixed, so the new one lands in the same file.
        channel->Delete();
        channel = group->ChannelNew(dataType, 2);
    }
    return channel;
}

// Returns the key inside the map, valid while the block stays listed. On failure the listing and
// the element are undone, but the channel is left to the caller, which drops it.
const String& ToInclude::BlockElementCreate(IChannel* channel) {
    String id = BlockIdNew();
    xercesc::DOMElement* file = FileElementGet(channel->InfoGet()->fileName);
    // BlockIdNew has just found the id free, so this inserts. Listing before the element is made
    // means a failed insertion leaves nothing in the tree.
    auto [entry, made] = blocks.try_emplace(id, nullptr, channel);
    static_cast<void>(made);
    try {
        xercesc::DOMElement* block = domHelper::ChildElementAppend(file, u"block");
        if (block == nullptr) DataCache::ErrorCodeThrow(kBareInternal);
        // Stored right after the append, so that the handler can remove the element if setting an
        // attribute fails.
        entry->second.element = block;
        domHelper::AttributeSet(block, u"id", id.CStr());
        BlockAttributesWrite(block, *channel->InfoGet());
        entry->second.written.Take(*channel->InfoGet());
    } catch (...) {
        if (entry->second.element != nullptr) domHelper::NodeRemove(entry->second.element);
        blocks.erase(entry);
        throw;
    }
    return entry->first;
}

String ToInclude::BlockCreate(String& id, const std::int32_t* hostType, const std::int32_t* count) {
    ReadOnlyRefuse(652,
                   u"Cannot create: the qrx file containing the bulk data is write-protected and "
                   u"cannot be changed.");
    if (*count < 0) DataCache::ErrorCodeThrow(kBareOutOfRange);
    return Engine([&] {
        const std::int32_t dataType = HostTypeToChannelType(*hostType);
        IChannel* channel = ChannelNewFor(static_cast<std::uint32_t>(dataType));
        const String* made = nullptr;
        try {
            const std::uint64_t n = static_cast<std::uint64_t>(*count);
            // Sized before it is listed, because BlockElementCreate writes the attributes from the
            // channel's record at that moment.
            channel->SizeSet(&n);
            made = &BlockElementCreate(channel);
        } catch (...) {
            ChannelDrop(channel);
            throw;
        }
        // The block is listed now: a failing copy of its id leaves it whole.
        id = *made;
        return id;
    });
}

String ToInclude::BlockCreateWithValues(String& id, const DataCache::ValueArrayVq* values) {
    ReadOnlyRefuse(627,
                   u"Cannot create value: the qrx file containing the bulk data is "
                   u"write-protected and cannot be changed.");
    return Engine([&] {
        const std::int32_t dataType =
            HostTypeToChannelType(static_cast<std::int32_t>(values->TypeGet()));
        IChannel* channel = ChannelNewFor(static_cast<std::uint32_t>(dataType));
        const String* made = nullptr;
        try {
            const std::uint64_t start = 0;
            const std::uint64_t n = static_cast<std::uint64_t>(values->CountGet());
            // An empty array skips the write, yet the block is still listed, with its empty
            // channel.
            if (n != 0) {
                channel->ValuesWrite(static_cast<std::uint32_t>(dataType), &start, &n,
                                     values->DataGet());
            }
            made = &BlockElementCreate(channel);
        } catch (...) {
            ChannelDrop(channel);
            throw;
        }
        // The block is listed now: a failing copy of its id leaves it whole.
        id = *made;
        return id;
    });
}

bool ToInclude::DataTypeSupported(const std::int32_t* hostType) {
    const std::int32_t dataType = HostTypeToChannelType(*hostType);
    return Engine([&] { return group->DataTypeSupported(&dataType); });
}

// Asks for file elements, not blocks: a file without blocks counts, and deleting a file's last
// block does not change the answer.
bool ToInclude::HasBinaryData() {
    return !files.empty();
}

// Every file element, also an earlier one whose path a later element took in the file map: its
// blocks stay under it, in its byte order.
std::vector<ToInclude::FileElement> ToInclude::FileElementsResolve() const {
    std::vector<FileElement> resolved;
    for (xercesc::DOMElement* file = domHelper::FirstChildElementGet(includeElement);
         file != nullptr; file = domHelper::NextSiblingElement(file)) {
        if (!NameIs(file, u"file")) continue;
        resolved.push_back(
            FileElement{UrlResolve(domHelper::AttributeValueGetString(file, u"url")), file});
    }
    return resolved;
}

void ToInclude::BlockElementUpdate(BlockHolder& holder, const std::vector<FileElement>& resolved) {
    xercesc::DOMNode* parent = holder.element->getParentNode();
    // A block element that was taken out of the tree has no element as parent, so there is nothing
    // to compare or move.
    if (parent == nullptr || parent->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) {
        DataCache::ErrorCodeThrow(kBareNoParent);
    }
    const ChannelInfo& record = *holder.channel->InfoGet();
    const FileElement* own = nullptr;
    // Matched by element, not by path, since two file elements can share one path.
    for (const FileElement& file : resolved) {
        if (file.element == parent) {
            own = &file;
            break;
        }
    }
    // Paths that differ only in case count as the same file: "/d/A.bin" and "/d/a.bin" cause no
    // move. A parent missing from resolved, such as a file element added after the list was made,
    // counts as moved.
    const bool moved = own == nullptr || (own->path.Compare(record.fileName) != 0 &&
                                          own->path.CompareNoCase(record.fileName) != 0);
    if (moved) {
        xercesc::DOMElement* target = FileElementGet(record.fileName);
        // Target and parent can be the same when the parent was merely missing from resolved; the
        // element then keeps its place. Otherwise it becomes the last child of the target.
        if (target != parent) target->appendChild(parent->removeChild(holder.element));
    }
    if (moved || !holder.written.Equals(record)) {
        BlockAttributesWrite(holder.element, record);
        // Noted only after the attributes are written: if writing throws, the next update sees the
        // difference and tries again.
        holder.written.Take(record);
    }
}

void ToInclude::ElementsUpdate(const std::vector<FileElement>& resolved) {
    for (auto& [id, holder] : blocks) BlockElementUpdate(holder, resolved);
    for (BlockHolder& holder : shadowed) BlockElementUpdate(holder, resolved);
}

// Must run between CompactPrepare and CompactTakeOver, so that the file moves are on record before
// they happen. Members with nothing to move are skipped, and with no moves at all no journal is
// written.
void ToInclude::JournalWrite() {
    // A journal kept from an undo that failed is replaced; its file is let go first.
    journal.reset();
    auto written =
        std::make_unique<oq::host::SetJournal>(std::u16string(header.CStr(), header.Length()));
    std::u16string member, packed, aside;
    for (std::uint32_t i = 0; i < group->MemberCount(); ++i) {
        if (!group->MemberAt(i)->CompactMovesGet(member, packed, aside)) continue;
        written->Made(packed);
        written->Aside(member, aside);
        written->Moved(packed, member);
    }
    if (written->Empty()) return;
    if (!written->Write()) {
        throw oq::util::file::Exception(code::kWriteFailed, u"unable to write the save journal!",
                                        "ToInclude", 560);
    }
    // Kept only once it has been written, so a non-null journal means there is one to remove.
    journal = std::move(written);
}

// Does nothing without a journal, so callers need not know whether the save moved any file.
void ToInclude::JournalRemove() noexcept {
    if (journal == nullptr) return;
    journal->Remove();
    journal.reset();
}

void ToInclude::Commit(std::int16_t threshold) {
    if (readOnly != 0) return;
    Engine([&] {
        const std::vector<FileElement> resolved = FileElementsResolve();
        // Deals with a journal left for this header before a new save begins. One this object
        // still holds comes from its own failed undo and is not replayed. Outside the inner try,
        // as there is nothing to undo yet.
        if (journal == nullptr) {
            oq::host::JournalReplay(std::u16string(header.CStr(), header.Length()));
        }
        try {
            // The order matters: prepare the packed files, record the moves, carry them out, then
            // bring the elements up to date, because the records show the new positions only after
            // the takeover.
            group->CompactPrepare(threshold);
            JournalWrite();
            group->CompactTakeOver();
            ElementsUpdate(resolved);
            group->Flush();
        } catch (...) {
            // The first error is the one reported; the elements follow whatever the undo
            // restored, also when it could not restore every member.
            bool undone = true;
            try {
                group->CompactUndo();
            } catch (...) {
                undone = false;
            }
            // After a failed undo the journal stays, as it still describes moves that were not
            // taken back.
            if (undone) JournalRemove();
            try {
                ElementsUpdate(resolved);
            } catch (...) {
            }
            throw;
        }
    });
}

// For use once the save has succeeded: afterwards the material CommitUndo relies on is gone. The
// journal is removed after the drop, so it remains if the drop throws, and freed ranges are
// released last.
void ToInclude::CommitDone() {
    if (readOnly != 0) return;
    group->CompactDrop();
    JournalRemove();
    group->FreedRangesCommit();
}

void ToInclude::CommitUndo() {
    if (readOnly != 0) return;
    Engine([&] {
        const std::vector<FileElement> resolved = FileElementsResolve();
        std::exception_ptr first;
        try {
            group->CompactUndo();
            JournalRemove();
        } catch (...) {
            first = std::current_exception();
        }
        // Runs even when the undo failed, so that the elements match whatever the channels'
        // records say now. An error here is kept only if the undo raised none.
        try {
            ElementsUpdate(resolved);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        // Rethrown inside Engine, so a file-layer error still reaches the caller as its host
        // error.
        if (first) std::rethrow_exception(first);
    });
}

}  // namespace QRV
