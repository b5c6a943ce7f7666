// A bulk member file as a header's blocks describe it: the input holds a flag byte, up to four
// channel records (as the include layer takes them from block elements) and the bytes of the two
// member files they may name. The records are opened through one file group, their values read
// in windows at both ends and, when the flag asks for a writable set, written, resized, the gaps
// scanned, flushed and compacted. A failure must be a file-layer exception or a bare host code;
// anything else, a crash, a leak, a hang or a need for more than 1 GB is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bulk/channel.h"
#include "bulk/channel_info.h"
#include "bulk/data_type.h"
#include "bulk/file_group.h"
#include "foundation/file_exception.h"
#include "foundation/host_error_code.h"
#include "foundation/string_base.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace bin = oq::util::file::bin;
using oq::rgo::String;

constexpr std::uint32_t kTypes[] = {bin::type::kI8,  bin::type::kI16,       bin::type::kI32,
                                    bin::type::kI64, bin::type::kF32,       bin::type::kF64,
                                    bin::type::kU8,  bin::type::kU16,       bin::type::kU32,
                                    bin::type::kU64, bin::type::kTimestamp, bin::type::kString};

// Reads fields off the front of the input; past its end every field is 0.
class Cursor {
  public:
    Cursor(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    template <class T>
    T Take() {
        T value{};
        const std::size_t n = size - used < sizeof(T) ? size - used : sizeof(T);
        std::memcpy(&value, data + used, n);
        used += n;
        return value;
    }
    const std::uint8_t* Rest() const { return data + used; }
    std::size_t RestSize() const { return size - used; }

  private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t used = 0;
};

struct Files {
    Files() {
        const std::filesystem::path base(oq::fuzz::ScratchFolder());
        header = (base / "set.qrv").u16string();
        members[0] = (base / "set.qrx").u16string();
        members[1] = (base / "set.b08").u16string();
    }
    std::u16string header;
    std::u16string members[2];
};

void Write(const std::u16string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out{std::filesystem::path(path), std::ios::binary | std::ios::trunc};
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The values of one window, in the channel's own type.
void WindowRead(bin::IChannel* channel, std::uint64_t start, std::vector<std::uint8_t>& buffer) {
    const std::uint32_t type = channel->InfoGet()->dataType;
    const std::uint32_t size = bin::SizeOfTypeOrZero(type);
    if (size == 0) return;
    const std::uint64_t count = 64;
    buffer.resize(count * size);
    std::uint64_t read = 0;
    channel->ValuesRead(type, &start, &count, &read, buffer.data());
    if (read > count) __builtin_trap();
}

void Exercise(const Files& files, Cursor& input) {
    const std::uint8_t flags = input.Take<std::uint8_t>();
    const bool writable = (flags & 1) != 0;
    const std::uint32_t records = 1 + ((flags >> 1) & 3);
    std::vector<bin::ChannelInfo> infos(records);
    for (bin::ChannelInfo& info : infos) {
        info.count = input.Take<std::uint64_t>();
        info.reserved = input.Take<std::uint64_t>();
        info.blockOffset = input.Take<std::uint32_t>();
        info.byteOffset = input.Take<std::uint64_t>();
        info.blockSize = input.Take<std::uint32_t>();
        info.valuesPerScan = input.Take<std::uint16_t>();
        const std::uint8_t type = input.Take<std::uint8_t>();
        info.dataType = type < 200 ? kTypes[type % (sizeof kTypes / sizeof kTypes[0])] : type;
        info.byteOrder = input.Take<std::uint8_t>() % 3;
        const std::uint8_t bits = input.Take<std::uint8_t>();
        info.fixedSize = bits & 1;
        info.fileName = String(files.members[(bits >> 1) & 1].c_str());
    }
    // The rest: the first member file, then (after a split at its middle) the second.
    const std::size_t half = input.RestSize() / 2;
    Write(files.members[0], input.Rest(), (flags & 8) != 0 ? half : input.RestSize());
    Write(files.members[1], input.Rest() + half, input.RestSize() - half);

    const std::uint8_t readOnly = writable ? 0 : 1;
    bin::FileGroupImp* group =
        bin::FileGroupImp::Create(String(files.header.c_str()), 1, &readOnly);
    struct Release {
        bin::FileGroupImp* group;
        ~Release() { group->Release(); }
    } release{group};
    group->FileNameTemplateSet(String(u".qrx"));

    std::vector<bin::IChannel*> channels;
    for (const bin::ChannelInfo& info : infos) {
        try {
            channels.push_back(group->ChannelOpen(info));
        } catch (const oq::util::file::Exception&) {
        }
    }
    if (writable) group->UnusedBlocksScan();
    std::vector<std::uint8_t> buffer;
    for (bin::IChannel* channel : channels) {
        const std::uint64_t size = channel->SizeGet();
        WindowRead(channel, 0, buffer);
        WindowRead(channel, size > 16 ? size - 16 : 0, buffer);
    }
    if (!writable) return;
    for (bin::IChannel* channel : channels) {
        const std::uint32_t type = channel->InfoGet()->dataType;
        const std::uint32_t valueSize = bin::SizeOfTypeOrZero(type);
        if (valueSize == 0) continue;
        try {
            const std::vector<std::uint8_t> values(3 * valueSize, 0x5A);
            const std::uint64_t three = 3;
            const std::uint64_t end = channel->SizeGet();
            channel->ValuesWrite(type, &end, &three, values.data());
            const std::uint64_t zero = 0;
            channel->ValuesWrite(type, &zero, &three, values.data());
            const std::uint64_t half = channel->SizeGet() / 2;
            channel->SizeSet(&half);
            WindowRead(channel, 0, buffer);
        } catch (const oq::util::file::Exception&) {
        }
    }
    group->Flush();
    group->Compact(0);
    for (bin::IChannel* channel : channels) WindowRead(channel, 0, buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    oq::fuzz::ProcessStart();
    static const Files files;
    Cursor input(data, size);
    try {
        Exercise(files, input);
    } catch (const oq::util::file::Exception&) {
    } catch (DataCache::cErrCodeVq) {
    }
    return 0;
}
