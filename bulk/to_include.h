// The include layer: the bulk-data side of one header. It reads the header's "kor:include"
// element, opens one file group over the header path with one channel per block, decides
// whether the bulk data may be changed, serves the blocks by id and, at the save, writes every
// block's layout back into its element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "bulk/channel.h"
#include "bulk/file_group.h"
#include "bulk/include.h"
#include "bulk/ref_holder.h"
#include "foundation/string_base.h"
#include "foundation/text_compare.h"

namespace oq::host {
class SetJournal;
}

namespace QRV {

using IChannelPtr = oq::util::file::bin::RefHolder<oq::util::file::bin::IChannel>;
using IFilePtr = oq::util::file::bin::RefHolder<oq::util::file::bin::FileGroupImp>;

class ToInclude final : public IInclude {
  public:
    // The include of the header at `headerPath` over its "kor:include" element, which the
    // document keeps owning. `readOnly` is in and out: 1 on the way in keeps the bulk data
    // unchanged; on the way out it says whether the include is read-only. A null element gives
    // bare host error 65, no memory bare 81; a failed open throws and leaves no include.
    static IInclude* Create(const oq::rgo::String& headerPath, xercesc::DOMElement* include,
                            const std::uint8_t* singleFile, const oq::rgo::String& bulkExtension,
                            bool existingHeader, const double* growthFactor,
                            const std::uint8_t* dynamicGrowth, std::uint8_t* readOnly);

    // Releases the channels and the group; touches no DOM node.
    ~ToInclude() override;
    ToInclude(const ToInclude&) = delete;
    ToInclude& operator=(const ToInclude&) = delete;

    std::uint64_t ValueCountGet(const oq::rgo::String& id) override;
    void BlockDelete(const oq::rgo::String& id) override;
    void ValuesRead(const oq::rgo::String& id, std::int32_t hostType, const std::uint64_t* start,
                    const std::int32_t* count, DataCache::ValueBufferVq* destination) override;
    void ValuesWrite(const oq::rgo::String& id, const std::int32_t* start,
                     const DataCache::ValueArrayVq* values) override;
    void ValueCountSet(const oq::rgo::String& id, const std::int32_t* count) override;
    oq::rgo::String BlockCreate(oq::rgo::String& id, const std::int32_t* hostType,
                                const std::int32_t* count) override;
    oq::rgo::String BlockCreateWithValues(oq::rgo::String& id,
                                          const DataCache::ValueArrayVq* values) override;
    // Packs every due member file and brings every block element up to the packed layout, then
    // puts every member on disk. A failure undoes the packing, writes the elements again from the
    // old layout and throws: no file of the set has changed. Before the first member is moved
    // the moves are written to the header's crash journal (host/set_journal.h), which
    // CommitDone or CommitUndo delete once through; a journal left by a process that died in a
    // save of this header is replayed first.
    void Commit(std::int16_t threshold) override;
    bool DataTypeSupported(const std::int32_t* hostType) override;
    bool HasBinaryData() override;
    // Once the header names the new layout: the old member files go and freed room becomes
    // reusable. Throws nothing.
    void CommitDone() override;
    // When the header could not be replaced: every member file back to its state before Commit,
    // and the elements with it.
    void CommitUndo() override;

    // The channel of a block id (bare 37 for an unknown id), without a new reference.
    oq::util::file::bin::IChannel* ChannelGet(const oq::rgo::String& id);

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block) noexcept;

  private:
    // The layout numbers a block element holds, as last read or written.
    struct Layout {
        std::uint64_t byteOffset = 0;
        std::uint64_t count = 0;
        std::uint64_t blockOffset = 0;
        std::uint64_t blockSize = 0;
        std::uint32_t dataType = 0;
        bool Equals(const oq::util::file::bin::ChannelInfo& record) const noexcept {
            return byteOffset == record.byteOffset && count == record.count &&
                   blockOffset == record.blockOffset && blockSize == record.blockSize &&
                   dataType == record.dataType;
        }
        void Take(const oq::util::file::bin::ChannelInfo& record) noexcept {
            byteOffset = record.byteOffset;
            count = record.count;
            blockOffset = record.blockOffset;
            blockSize = record.blockSize;
            dataType = record.dataType;
        }
    };
    struct BlockHolder {
        BlockHolder(xercesc::DOMElement* element, oq::util::file::bin::IChannel* channel) noexcept
            : element(element), channel(channel) {}
        xercesc::DOMElement* element;
        IChannelPtr channel;
        // What the element says; a save writes the element only when the record differs.
        Layout written;
    };
    // A file element with its url resolved, for the element updates of a save.
    struct FileElement {
        oq::rgo::String path;
        xercesc::DOMElement* element;
    };

    ToInclude(const oq::rgo::String& headerPath, xercesc::DOMElement* include,
              const std::uint8_t* singleFile, const oq::rgo::String& bulkExtension,
              const double* growthFactor, const std::uint8_t* dynamicGrowth,
              std::uint8_t* readOnly);

    oq::rgo::String UrlResolve(const oq::rgo::String& url) const;
    oq::rgo::String UrlMakeRelative(const oq::rgo::String& path) const;
    void Open(const oq::rgo::String& headerPath, const std::uint8_t* singleFile,
              const oq::rgo::String& bulkExtension, const double* growthFactor,
              const std::uint8_t* dynamicGrowth, std::uint8_t* readOnly);
    void Clear() noexcept;
    oq::rgo::String BlockIdNew();
    oq::util::file::bin::IChannel* ChannelNewFor(std::uint32_t dataType);
    const oq::rgo::String& BlockElementCreate(oq::util::file::bin::IChannel* channel);
    xercesc::DOMElement* FileElementFind(const oq::rgo::String& path) const;
    xercesc::DOMElement* FileElementGet(const oq::rgo::String& path);
    BlockHolder& HolderGet(const oq::rgo::String& id);
    void ReadOnlyRefuse(std::uint32_t line, const char16_t* text) const;
    std::vector<FileElement> FileElementsResolve() const;
    void ElementsUpdate(const std::vector<FileElement>& files);
    void JournalWrite();
    void JournalRemove() noexcept;
    void BlockElementUpdate(BlockHolder& holder, const std::vector<FileElement>& files);

    oq::rgo::String directory;
    IFilePtr group;
    xercesc::DOMElement* includeElement;
    std::map<oq::rgo::String, BlockHolder, oq::rgo::LessOrdinal> blocks;
    std::map<oq::rgo::String, xercesc::DOMElement*, oq::rgo::LessNoCase> files;
    std::uint32_t idCounter = 0;
    std::uint8_t readOnly = 1;
    // Blocks whose id a later block of the header took: still live in their member files, so
    // their elements follow every save too.
    std::vector<BlockHolder> shadowed;
    // The header path made absolute, for the rule of which urls belong to the set.
    oq::rgo::String header;
    // The journal of the save under way, from the first move until CommitDone or CommitUndo;
    // kept when an undo could not bring every member back, for the next open.
    std::unique_ptr<oq::host::SetJournal> journal;
};

// Writes the attributes of a block element from its channel's record: valueType (kept as it
// stands for a code without a text), blockOffset and blockSize (removed when 0), byteOffset and
// length. An attribute is written only when its text changes; numbers go through stack buffers.
void BlockAttributesWrite(xercesc::DOMElement* element,
                          const oq::util::file::bin::ChannelInfo& record);

}  // namespace QRV
