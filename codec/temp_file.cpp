/*
 * Makes a scratch file on the first request for its path and removes it when the holder ends.
 * NameGet calls TempFileCreate, which tries one numbered name after another until an exclusive
 * create succeeds. The created flag and the handle are separate states: Close drops only the
 * handle, so the path stays known and the destructor still deletes the file.
 */
#include "codec/temp_file.h"

#include <atomic>
#include <chrono>

#include "foundation/file_functions.h"
#include "foundation/string_base.h"
#include "platform/fs.h"
#include "platform/last_error.h"

namespace QRV {

namespace {

constexpr std::uint32_t kNumbers = 0xFFFF;  // 1 .. 0xFFFF

// A start that differs between calls and between processes.
std::uint32_t StartNumber() {
    // Sets apart two calls that see the same clock tick.
    static std::atomic<std::uint32_t> calls{0};
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t mixed =
        (ticks ^ (ticks >> 17) ^ (ticks >> 35)) + 0x9E37u * calls.fetch_add(1);
    return static_cast<std::uint32_t>(mixed % kNumbers);
}

}  // namespace

oq::platform::FileHandle TempFileCreate(const char16_t* prefix, std::u16string& name) {
    const oq::rgo::String directory = oq::util::file::TempPathGet();
    if (directory.IsEmpty()) return oq::platform::kInvalidFileHandle;
    std::u16string path(directory.Begin(), directory.End());
    for (const char16_t* p = prefix; p != nullptr && *p != 0; ++p) path += *p;
    const std::size_t stem = path.size();
    const std::uint32_t start = StartNumber();
    for (std::uint32_t i = 0; i < kNumbers; ++i) {
        // Start 0xFFFE gives 0xFFFF first, then wraps to 1; 0 never comes up.
        const std::uint32_t number = (start + i) % kNumbers + 1;
        path.resize(stem);
        static constexpr char16_t kHex[] = u"0123456789ABCDEF";
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const std::uint32_t digit = (number >> shift) & 0xF;
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            path += kHex[digit];
        }
        path += u".tmp";
        const oq::platform::FileHandle file = oq::platform::FileCreatePrivate(path.c_str());
        if (file != oq::platform::kInvalidFileHandle) {
            name.swap(path);
            return file;
        }
        // Only a taken name is worth another number; a missing directory, say, would fail for all
        // 65535.
        if (oq::platform::LastErrorGet() != oq::platform::kErrorFileExists) break;
    }
    return oq::platform::kInvalidFileHandle;
}

TempFile::~TempFile() {
    Close();
    // The flag outlives Close, so an early Close does not keep the file.
    if (created != 0) oq::platform::FileDelete(name.c_str());
}

const std::u16string& TempFile::NameGet() {
    // After a failed attempt created stays 0, so the next call tries again.
    if (created == 0) {
        handle = TempFileCreate(u"OQ", name);
        if (handle != oq::platform::kInvalidFileHandle) created = 1;
    }
    return name;
}

bool TempFile::Close() noexcept {
    if (handle == oq::platform::kInvalidFileHandle) return true;
    const bool closed = oq::platform::FileClose(handle);
    handle = oq::platform::kInvalidFileHandle;
    return closed;
}

}  // namespace QRV
