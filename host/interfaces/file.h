// The operations on a whole file set (a header and the bulk files it names) that the host asks
// of the plugin without opening the set as a document.
#pragma once

#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "host/interfaces/unknown.h"

namespace DataCache::plugin {

// {96F63459-F9F7-48AF-B664-11A6E884F427}
inline constexpr GUID IID_IFile = {
    0x96F63459, 0xF9F7, 0x48AF, {0xB6, 0x64, 0x11, 0xA6, 0xE8, 0x84, 0xF4, 0x27}};

// Every operation reports a failure by throwing DataCache::ToIntMsgVq.
class IFile : public IUnknown {
  public:
    virtual void Delete(const oq::rgo::String& header) = 0;
    virtual void Move(const oq::rgo::String& source, const oq::rgo::String& target) = 0;
    virtual void Copy(const oq::rgo::String& source, const oq::rgo::String& target) = 0;
    virtual void Rename(const oq::rgo::String& source, const oq::rgo::String& target) = 0;
    // The absolute header path, then the absolute paths of its bulk files.
    virtual void FileListGet(const oq::rgo::String& header,
                             oq::rgo::Vector<oq::rgo::String>& files) = 0;
    virtual bool WriteAccessCheck(const oq::rgo::String& header) = 0;

  protected:
    ~IFile() = default;
};

}  // namespace DataCache::plugin
