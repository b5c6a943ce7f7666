#include "host/file_set.h"

#include "host/error_value.h"
#include "host/file_set_list.h"
#include "host/set_journal.h"
#include "platform/alloc.h"
#include "platform/fs.h"

namespace QRV {

using DataCache::ToIntMsgVq;
using oq::rgo::String;

void* IFileImp::operator new(std::size_t bytes) {
    void* block = oq::platform::Alloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* IFileImp::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return oq::platform::Alloc(bytes);
}

void IFileImp::operator delete(void* block) noexcept {
    oq::platform::Free(block);
}

void IFileImp::operator delete(void* block, const std::nothrow_t&) noexcept {
    oq::platform::Free(block);
}

DataCache::HRESULT IFileImp::QueryInterface(const DataCache::GUID& iid, void** out) {
    return DataCache::QueryAnswer(static_cast<DataCache::plugin::IFile*>(this),
                                  iid == DataCache::plugin::IID_IFile, out);
}

std::uint32_t IFileImp::AddRef() {
    return ++refCount;
}

std::uint32_t IFileImp::Release() {
    if (--refCount != 0) return refCount;
    delete this;
    return 0;
}

void IFileImp::FileListGet(const String& header, oq::rgo::Vector<String>& files) {
    files.Clear();
    oq::host::JournalReplayOf(header);
    const fileset::SetList list = fileset::ListRead(header);
    oq::rgo::Vector<String> out(static_cast<std::uint32_t>(list.files.size() + 1));
    out.PushBack(list.header);
    for (const String& file : list.files) out.PushBack(file);
    files.Swap(out);
}

bool IFileImp::WriteAccessCheck(const String& header) {
    return fileset::HeaderWritable(header);
}

void IFileImp::Delete(const String& header) {
    oq::host::JournalReplayOf(header);
    const fileset::SetList list = fileset::ListRead(header);
    fileset::RefusalThrow(list);
    if (!fileset::FilesWritable(list)) {
        throw ToIntMsgVq("IFileImp", 82, 80)
            << u"One of the files is write-protected. The delete was not performed.";
    }
    String report;
    const auto remove = [&report](const String& path) {
        if (oq::platform::FileDelete(path.CStr())) return;
        report += u"unable to delete '";
        report += path;
        report += u"'\n";
    };
    remove(list.header);
    for (const String& file : list.files) remove(file);
    if (!report.IsEmpty()) throw ToIntMsgVq(80, report);
}

void IFileImp::Move(const String& source, const String& target) {
    Rename(source, target);
}

}  // namespace QRV
