// Durable replacement of whole files. Every writer of a whole file goes through FileReplacement:
// the new content is written to a temporary in the target's folder, through the handle that
// created it, and on commit the temporary is flushed, given its final permissions, renamed over
// the target and the folder is synced. Until the rename the target is untouched; a replacement
// dropped without a commit leaves nothing behind.
//
// Temporaries are owner-only from their creation. On Linux the temporary has no name while it is
// written (O_TMPFILE) and is named only just before the rename; elsewhere, and where the file
// system has no unnamed files, it is created as ".<target name>.<16 hex digits>.tmp". Those names
// tell whose temporary a file is, so a replacement first removes the temporaries of its target
// that are older than an hour (and the "<target>.~copyNN" files of earlier versions), and the
// younger ones that no handle holds: a live replacement holds its temporary unshared from its
// creation (a share lock on POSIX) until the rename, so those were left by a crash.
//
// Every call here reports failure as false with the platform's last error set, and allocates
// nothing from the task allocator, so callers throw their own errors.
//
//   (a) whole file:   FileReplacement r; if (!r.Open(path) || !r.Write(bytes, n) ||
//                     !r.Commit()) { fail; r.Replaced() tells whether the new content is in
//                     place (only the folder sync failed) }
//   (b) a file that keeps its own name and is moved over a target later (a "~" file):
//                     r.OpenNamed(target, tildePath), write, then Commit() moves it over
//                     target; or, across runs, FileCreatePrivate(tildePath), write, flush,
//                     FilePermissionsSet, close, and later FileMoveSynced(tildePath, target).
//   (c) aside and back: aside = TemporaryNameFor(member); FileMoveSynced(member, aside);
//                     ... FileMoveSynced(aside, member) (or FileDelete(aside)).
//   (d) folder sync:  FolderOfSync(path) syncs the folder holding path; platform::FolderSync
//                     syncs a folder named directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace oq::rgo::osdep {

// The folder that holds `path`: the text before its last separator ('/' or '\'), "/" for a
// file in the root, "." for a bare name.
std::u16string FolderOf(const std::u16string& path);

// Syncs the folder that holds `path` (platform::FolderSync of FolderOf(path)).
bool FolderOfSync(const char16_t* path);

// A fresh name for a temporary of `target`, in its folder: ".<target name>.<16 hex>.tmp" with
// 64 random bits, never the same twice in practice. Nothing is created.
std::u16string TemporaryNameFor(const char16_t* target);

// Creates an owner-only temporary of `target` under a fresh TemporaryNameFor name
// (platform::FileCreatePrivate, retried while the name exists). The handle, or invalid with the
// last error set; `path` receives the name.
platform::FileHandle TemporaryCreateFor(const char16_t* target, std::u16string& path);

// Whether `name` (a last component) is a temporary of the file named `targetName`: one of
// TemporaryNameFor's names or an earlier version's "<targetName>.~copyNN".
bool IsTemporaryOf(const std::u16string& name, const std::u16string& targetName);

// Deletes the temporaries of `target` in its folder whose last write is older than one hour
// (read-only ones included), and younger ones of TemporaryNameFor's form that no handle holds;
// temporaries of those temporaries (".<temporary name>.<16 hex>.tmp") count as the target's.
// Best effort: failures are ignored.
void StaleTemporariesRemove(const char16_t* target) noexcept;

// platform::FileMove of `from` over `to`, then syncs the folder of `to` and, when it differs, the
// folder of `from`.
bool FileMoveSynced(const char16_t* from, const char16_t* to);

class FileReplacement {
  public:
    FileReplacement() noexcept = default;
    // Discards an uncommitted temporary.
    ~FileReplacement() { Discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts the replacement of `target`: a symbolic link is resolved (the file it names is
    // replaced, the link stays), the target's stale temporaries are removed and the temporary
    // is created in its folder. False when the link cannot be resolved or no temporary can be
    // made.
    bool Open(const char16_t* target);
    // The same with the temporary created exactly at `temporaryPath` (exclusive, owner-only; an
    // existing name gives 80), for a temporary whose name callers must know.
    bool OpenNamed(const char16_t* target, const char16_t* temporaryPath);

    // The temporary's handle, for writers of their own (invalid when not open). Its position
    // is wherever the writes left it; it must not be closed.
    platform::FileHandle Handle() const noexcept { return handle; }
    // Writes all `count` bytes at the current position; a full disk gives 112.
    bool Write(const void* bytes, std::size_t count);

    // The permissions the new file gets, instead of those of the existing target (or of a new
    // file: 0666 under the umask).
    void PermissionsSet(const platform::FilePermissions& permissions) noexcept {
        explicitPermissions = permissions;
        permissionsGiven = true;
    }

    // Gives the temporary its final permissions (an existing target keeps its mode, owner and
    // group), flushes it, renames it over the target and syncs the folder. False when a step
    // fails; when only the folder sync failed, Replaced() is true and the new content is in
    // place (a caller may repeat the save).
    bool Commit();
    // True once the temporary has been renamed over the target.
    bool Replaced() const noexcept { return replaced; }

    // Closes and deletes an uncommitted temporary (clearing its read-only attribute when
    // needed); nothing after a commit.
    void Discard() noexcept;

    // The file being replaced, links resolved.
    const std::u16string& Target() const noexcept { return target; }
    // The temporary's name; empty while it has none (an unnamed file).
    const std::u16string& TemporaryPath() const noexcept { return temporary; }

  private:
    bool Start(const char16_t* targetPath);

    platform::FileHandle handle = platform::kInvalidFileHandle;
    std::u16string target;
    std::u16string temporary;
    platform::FilePermissions explicitPermissions;
    bool permissionsGiven = false;
    bool replaced = false;
};

}  // namespace oq::rgo::osdep
