/*
 * Replaces a file by writing a sibling temporary and renaming it over the target, with a sweep for
 * temporaries left in the folder. FileReplacement carries the state: Start resolves the target and
 * sweeps, Open or OpenNamed sets the handle, Write fills it, and Commit sets permissions, flushes,
 * renames and syncs in that order. An empty temporary name with a valid handle means an unnamed
 * file, which Commit names itself. The name builder and the name matcher must agree on one layout,
 * since the sweep deletes by name. Failures travel as false plus the platform's last error, so
 * cleanup must keep that error intact.
 */
#include "foundation/file_replace.h"

#include <chrono>
#include <random>

#include "platform/dir_list.h"
#include "platform/fs.h"
#include "platform/last_error.h"
#include "platform/link_target.h"

namespace oq::rgo::osdep {
namespace {

// FILETIME counts 100 ns units from 1601-01-01.
constexpr std::uint64_t kFileTimeEpochSeconds = 11644473600;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;
// No live replacement takes this long: older temporaries are left by a crash.
constexpr std::uint64_t kStaleAfter = 3600 * kFileTimeUnitsPerSecond;
// Attempts at a fresh name; with 64 random bits a second one is already rare.
constexpr int kNameAttempts = 16;

bool IsSeparator(char16_t unit) {
    return unit == u'/' || unit == u'\\';
}

std::size_t LastSeparator(const std::u16string& path) {
    // Counts down with the unit examined at i - 1, so the unsigned index never wraps below zero
    // and an empty path falls through to npos.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return i - 1;
    }
    return std::u16string::npos;
}

std::u16string LastComponent(const std::u16string& path) {
    const std::size_t separator = LastSeparator(path);
    // A path that ends in a separator gives an empty name, on which StaleTemporariesRemove stops.
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// Accepts lower case only, matching the digits TemporaryNameFor writes; a name with upper-case
// digits is not taken for a temporary.
bool IsHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f');
}

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

std::uint64_t RandomBits() {
    // Seeded once per thread, so calls need no lock. The clock is mixed in so that the seed does
    // not rest on random_device alone.
    thread_local std::uint64_t state = [] {
        std::random_device device;
        const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        return seed ^ static_cast<std::uint64_t>(
                          std::chrono::steady_clock::now().time_since_epoch().count());
    }();
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t FileTimeNow() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give FILETIME units. The offset is 11644473600 * 10000000, so the
    // Unix epoch itself becomes 116444736000000000, comparable with the write times read in the
    // sweep.
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return static_cast<std::uint64_t>(units) + kFileTimeEpochSeconds * kFileTimeUnitsPerSecond;
}

// Deletes a file, clearing its read-only attribute when that stops the deletion.
void DeleteForced(const char16_t* path) noexcept {
    // The plain deletion comes first, so the attribute is touched only after a failure.
    if (platform::FileDelete(path)) return;
    platform::FileReadOnlySet(path, false);
    platform::FileDelete(path);
}

}  // namespace

// Cases by separator position: "a.txt" gives ".", "/a.txt" gives "/", "C:\a.txt" gives "C:\" and
// "/d/a.txt" gives "/d". The root cases keep their separator because "" or "C:" would not name the
// root folder.
std::u16string FolderOf(const std::u16string& path) {
    const std::size_t separator = LastSeparator(path);
    if (separator == std::u16string::npos) return u".";
    if (separator == 0) return path.substr(0, 1);
    // "C:\name" keeps the separator of the drive's root.
    if (separator == 2 && path[1] == u':') return path.substr(0, 3);
    return path.substr(0, separator);
}

bool FolderOfSync(const char16_t* path) {
    return platform::FolderSync(FolderOf(path).c_str());
}

std::u16string TemporaryNameFor(const char16_t* target) {
    const std::u16string path(target);
    const std::size_t separator = LastSeparator(path);
    // Splits the path so that the dot goes before the name and not before the folder: "C:\d\a.txt"
    // becomes "C:\d\.a.txt.<16 hex>.tmp". Staying in the same folder is what lets the sweep find
    // it.
    const std::size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
    std::u16string name = path.substr(0, nameStart);
    name += u'.';
    name.append(path, nameStart, std::u16string::npos);
    name += u'.';
    const std::uint64_t bits = RandomBits();
    // Emits the highest four bits first and keeps leading zeros, so there are always 16 digits;
    // bits of 0x1F end in "001f". IsTemporaryOf relies on this fixed length.
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += u"0123456789abcdef"[(bits >> shift) & 0xF];
    }
    name += u".tmp";
    return name;
}

platform::FileHandle TemporaryCreateFor(const char16_t* target, std::u16string& path) {
    for (int attempt = 0;; ++attempt) {
        std::u16string name = TemporaryNameFor(target);
        const platform::FileHandle file = platform::FileCreatePrivate(name.c_str());
        if (file != platform::kInvalidFileHandle) {
            // The swap allocates nothing, so a created file cannot be lost to an exception here.
            // The caller's path changes only on success.
            path.swap(name);
            return file;
        }
        const std::uint32_t error = platform::LastErrorGet();
        // Only a name collision is worth another name; any other error, or the sixteenth
        // collision, ends the loop with the error of the last creation still set.
        if ((error != platform::kErrorFileExists && error != platform::kErrorAlreadyExists) ||
            attempt + 1 == kNameAttempts) {
            return platform::kInvalidFileHandle;
        }
    }
}

bool IsTemporaryOf(const std::u16string& name, const std::u16string& targetName) {
    // An empty target name would otherwise match names that belong to no file.
    if (targetName.empty()) return false;
    // ".<target>.<16 hex>.tmp"
    if (name.size() == targetName.size() + 22 && name[0] == u'.' &&
        name.compare(1, targetName.size(), targetName) == 0) {
        // The 22 extra units are two dots, 16 digits and ".tmp". For "a.txt" the name has 27
        // units: the second dot is at 6, the digits at 7 to 22 and ".tmp" at 23. The length test
        // above keeps these indexes in range.
        const std::size_t dot = targetName.size() + 1;
        if (name[dot] != u'.' || name.compare(dot + 17, 4, u".tmp") != 0) return false;
        for (std::size_t i = dot + 1; i < dot + 17; ++i) {
            if (!IsHexDigit(name[i])) return false;
        }
        return true;
    }
    // "<target>.~copyNN" of earlier versions
    if (name.size() == targetName.size() + 8 &&
        name.compare(0, targetName.size(), targetName) == 0) {
        // For "a.txt" this matches the 13 units of "a.txt.~copy07", with the digits at 11 and 12.
        const std::size_t at = targetName.size();
        return name.compare(at, 6, u".~copy") == 0 && IsDigit(name[at + 6]) &&
               IsDigit(name[at + 7]);
    }
    return false;
}

namespace {

// A temporary of one of the target's temporaries (".<temporary name>.<16 hex>.tmp"), as a copy
// onto a temporary name of an earlier version left it; it belongs to the target as well.
bool IsNestedTemporaryOf(const std::u16string& name, const std::u16string& targetName) {
    // The length guard keeps the unsigned subtraction below from wrapping and leaves at least one
    // unit for the inner name.
    if (name.size() <= 22 || name[0] != u'.') return false;
    // Strips one layer: ".a.txt.~copy07.<16 hex>.tmp" gives "a.txt.~copy07", which is then tested
    // against the target "a.txt". Deeper nesting is not followed.
    const std::u16string inner = name.substr(1, name.size() - 22);
    return IsTemporaryOf(name, inner) && IsTemporaryOf(inner, targetName);
}

}  // namespace

void StaleTemporariesRemove(const char16_t* target) noexcept {
    try {
        const std::u16string path(target);
        const std::u16string folder = FolderOf(path);
        const std::u16string name = LastComponent(path);
        if (name.empty()) return;
        platform::DirListing* listing = platform::DirOpen(folder.c_str());
        if (listing == nullptr) return;
        const std::uint64_t now = FileTimeNow();
        platform::DirEntry entry;
        // Keeps the path's own spelling and separator; for a bare name it is empty although the
        // folder listed is ".".
        std::u16string prefix = path.substr(0, path.size() - name.size());
        while (platform::DirNext(listing, entry)) {
            if (entry.isDirectory ||
                (!IsTemporaryOf(entry.name, name) && !IsNestedTemporaryOf(entry.name, name))) {
                continue;
            }
            const std::u16string stale = prefix + entry.name;
            std::uint64_t written = 0;
            // Adding the hour to the write time, rather than subtracting from now, avoids wrapping
            // when a file's time lies in the future. An unreadable time does not count as old and
            // falls to the gentler branch.
            if (platform::FileLastWriteTime(stale.c_str(), written) &&
                written + kStaleAfter < now) {
                DeleteForced(stale.c_str());
            } else if (entry.name[0] == u'.') {
                // A live replacement holds its temporary unshared, which the deletion respects:
                // what goes is what a crash left.
                platform::FileDelete(stale.c_str());
            }
        }
        platform::DirClose(listing);
    } catch (...) {
        // Out of memory: the stale files stay for the next replacement.
    }
}

bool FileMoveSynced(const char16_t* from, const char16_t* to) {
    if (!platform::FileMove(from, to)) return false;
    const std::u16string toFolder = FolderOf(to);
    const std::u16string fromFolder = FolderOf(from);
    // The receiving folder is synced first, so the new entry is on disk before the removal of the
    // old one is forced out. False here means that the move itself has already happened.
    if (!platform::FolderSync(toFolder.c_str())) return false;
    return fromFolder == toFolder || platform::FolderSync(fromFolder.c_str());
}

bool FileReplacement::Start(const char16_t* targetPath) {
    // Must run before replaced is reset, because Discard uses the flags and name of the previous
    // replacement. Permissions given through PermissionsSet are not reset.
    Discard();
    replaced = false;
    temporary.clear();
    std::u16string resolved;
    if (!platform::LinkTargetResolve(targetPath, resolved)) return false;
    target.swap(resolved);
    StaleTemporariesRemove(target.c_str());
    return true;
}

bool FileReplacement::Open(const char16_t* targetPath) {
    if (!Start(targetPath)) return false;
    handle = platform::FileCreateUnnamed(FolderOf(target).c_str());
    if (handle != platform::kInvalidFileHandle) return true;
    // Only a lack of support for unnamed files leads to the named fallback; other errors go to the
    // caller.
    if (platform::LastErrorGet() != platform::kErrorNotSupported) return false;
    handle = TemporaryCreateFor(target.c_str(), temporary);
    return handle != platform::kInvalidFileHandle;
}

bool FileReplacement::OpenNamed(const char16_t* targetPath, const char16_t* temporaryPath) {
    if (!Start(targetPath)) return false;
    std::u16string name(temporaryPath);
    handle = platform::FileCreatePrivate(name.c_str());
    if (handle == platform::kInvalidFileHandle) return false;
    // Recorded only after the exclusive creation succeeded, so Discard cannot delete a file that
    // already had this name.
    temporary.swap(name);
    return true;
}

bool FileReplacement::Write(const void* bytes, std::size_t count) {
    if (handle == platform::kInvalidFileHandle) {
        platform::LastErrorSet(platform::kErrorInvalidHandle);
        return false;
    }
    const char* at = static_cast<const char*>(bytes);
    while (count != 0) {
        // FileWrite counts in 32 bits, so large buffers go in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls when each writes all it is asked to.
        const std::uint32_t ask =
            count > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(count);
        std::uint32_t done = 0;
        if (!platform::FileWrite(handle, at, ask, done)) return false;
        // A successful write of zero bytes would otherwise repeat forever.
        if (done == 0) {
            platform::LastErrorSet(platform::kErrorDiskFull);
            return false;
        }
        at += done;
        count -= done;
    }
    return true;
}

bool FileReplacement::Commit() {
    if (handle == platform::kInvalidFileHandle || replaced) {
        platform::LastErrorSet(platform::kErrorInvalidHandle);
        return false;
    }
    platform::FilePermissions permissions = explicitPermissions;
    if (!permissionsGiven) {
        platform::PathInfo info;
        if (platform::PathInfoGet(target.c_str(), info)) {
            if (!platform::FilePermissionsGet(target.c_str(), permissions)) return false;
        } else {
            permissions = platform::FilePermissionsOfNewFile();
        }
    }
    // Permissions and flush both precede the rename, so the target's name never points at content
    // with temporary permissions or not yet flushed.
    if (!platform::FilePermissionsSet(handle, temporary.c_str(), permissions) ||
        !platform::FileFlush(handle)) {
        return false;
    }
    // An unnamed file gets its name only now, just before the rename.
    if (temporary.empty()) {
        for (int attempt = 0;; ++attempt) {
            std::u16string name = TemporaryNameFor(target.c_str());
            if (platform::FileNameGive(handle, name.c_str())) {
                temporary.swap(name);
                break;
            }
            if (platform::LastErrorGet() != platform::kErrorFileExists ||
                attempt + 1 == kNameAttempts) {
                return false;
            }
        }
    }
    // The member is invalidated before the call so that Discard cannot close the handle twice. If
    // the move fails, temporary still holds the name and Discard deletes the file.
    const platform::FileHandle file = handle;
    handle = platform::kInvalidFileHandle;  // FileMoveOver closes it whatever the result
    if (!platform::FileMoveOver(file, temporary.c_str(), target.c_str())) return false;
    // Set before the folder sync, so a false result from the sync still leaves Replaced() true.
    replaced = true;
    temporary.clear();
    return FolderOfSync(target.c_str());
}

void FileReplacement::Discard() noexcept {
    if (handle != platform::kInvalidFileHandle) {
        // Closing and deleting may overwrite the last error, which a caller may read only after
        // this cleanup.
        const std::uint32_t error = platform::LastErrorGet();
        platform::FileClose(handle);
        handle = platform::kInvalidFileHandle;
        platform::LastErrorSet(error);
    }
    if (!replaced && !temporary.empty()) {
        const std::uint32_t error = platform::LastErrorGet();
        DeleteForced(temporary.c_str());
        platform::LastErrorSet(error);
        temporary.clear();
    }
}

}  // namespace oq::rgo::osdep
