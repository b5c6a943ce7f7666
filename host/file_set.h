// The plugin's file-set operations: list, check, delete, copy and rename a header together with
// the bulk files its include section names, without opening the set as a document.
//
// Copy and rename write the new set beside the old one and swap it in: the new header is made
// as "<target>~", bulk files are copied to staging files or moved, files already at the new
// names are moved aside, and the "~" header is renamed over the target header last. Every step
// is journaled, so that a failure before that rename puts every file back; after it the asides
// are deleted. Before the first move the moves are also written to the target header's crash
// journal (beside the source header too, for a rename; host/set_journal.h), which every
// operation here replays first for the headers it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "host/interfaces/file.h"

namespace QRV {

class IFileImp final : public DataCache::plugin::IFile {
  public:
    IFileImp() = default;
    IFileImp(const IFileImp&) = delete;
    IFileImp& operator=(const IFileImp&) = delete;

    DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    void Delete(const oq::rgo::String& header) override;
    void Move(const oq::rgo::String& source, const oq::rgo::String& target) override;
    void Copy(const oq::rgo::String& source, const oq::rgo::String& target) override;
    void Rename(const oq::rgo::String& source, const oq::rgo::String& target) override;
    void FileListGet(const oq::rgo::String& header,
                     oq::rgo::Vector<oq::rgo::String>& files) override;
    bool WriteAccessCheck(const oq::rgo::String& header) override;

    // From the library's allocator, so that Release frees through the allocator that made it.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

  private:
    ~IFileImp() = default;

    std::uint32_t refCount = 1;
};

}  // namespace QRV
