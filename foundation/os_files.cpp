#include "foundation/os_files.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "foundation/binary_file.h"
#include "foundation/dir_list.h"
#include "foundation/exception.h"
#include "foundation/file_replace.h"
#include "foundation/vector.h"
#include "foundation/message_exception.h"
#include "foundation/numeric_cast.h"
#include "foundation/os_error.h"
#include "foundation/path.h"
#include "foundation/text_compare.h"
#include "platform/current_dir.h"
#include "platform/fs.h"
#include "platform/last_error.h"
#include "platform/link_target.h"

namespace oq::rgo::osdep {
namespace {

using exception::AccessDenied;
using exception::FileReadFailed;
using exception::FileWriteFailed;
using exception::InvalidArgument;
using exception::NonexistentException;
using exception::ObjectAlreadyExists;

bool IsDotEntry(const String& name) { return name.Compare(u".") == 0 || name.Compare(u"..") == 0; }

// The paths of everything in `directory` but "." and "..".
Vector<String> Children(const String& directory) {
    FindHandle handle;
    const Vector<String> all = DirectoryList(handle, PathCombine(directory, String(u"*")));
    Vector<String> children;
    for (const String* entry = all.Begin(); entry != all.End(); ++entry) {
        if (!IsDotEntry(PathLastComponent(*entry))) children.PushBack(*entry);
    }
    return children;
}

platform::PathInfo LinkInfo(const String& path) {
    platform::PathInfo info;
    platform::PathInfoGet(path.CStr(), info, false);
    return info;
}

// Removes a link itself: a directory link (a junction) as a directory, any other as a file.
void RemoveLink(const String& path, const platform::PathInfo& info) {
    if (info.isDirectory) {
        DirectoryRemove(path);
    } else {
        FileDelete(path);
    }
}

void DeleteTree(const String& path) {
    const platform::PathInfo info = LinkInfo(path);
    if (info.isLink) return RemoveLink(path, info);
    if (!info.isDirectory) return FileDelete(path);
    const Vector<String> children = Children(path);
    for (const String* child = children.Begin(); child != children.End(); ++child) {
        DeleteTree(*child);
    }
    DirectoryRemove(path);
}

// One entry of a source tree to copy: a folder or a regular file (or a link to one).
struct TreeEntry {
    String source;
    String target;
    bool isDirectory;
};

// Lists the whole source tree below `source` in the order of copying (each folder before what
// it holds), refusing a FIFO, socket or device and a link that leads nowhere with AccessDenied
// naming it, before anything is written. Links to folders are left out, as ever.
void TreeList(const String& source, const String& target, Vector<TreeEntry>& entries) {
    const Vector<String> children = Children(source);
    for (const String* child = children.Begin(); child != children.End(); ++child) {
        const String copy = PathCombine(target, PathLastComponent(*child));
        const platform::PathInfo info = LinkInfo(*child);
        platform::PathInfo followed = info;
        if (info.isLink && !platform::PathInfoGet(child->CStr(), followed)) {
            OQ_THROW(AccessDenied(*child), "path", 686);
        }
        if (followed.isSpecial) OQ_THROW(AccessDenied(*child), "path", 686);
        if (info.isDirectory && !info.isLink) {
            entries.PushBack(TreeEntry{*child, copy, true});
            TreeList(*child, copy, entries);
        } else if (!followed.isDirectory) {
            entries.PushBack(TreeEntry{*child, copy, false});
        }
    }
}

// What a tree copy made, removed again when it fails part way. It points at the paths of the
// listing, into a list reserved up front, so that recording allocates nothing.
class TreeUndo {
  public:
    explicit TreeUndo(std::uint32_t most) { made.Reserve(most); }
    ~TreeUndo() {
        if (done) return;
        for (std::uint32_t i = made.Size(); i > 0; --i) {
            const Made& entry = *made.At(i - 1);
            const char16_t* path = entry.path->CStr();
            if (entry.isDirectory) {
                platform::CrtRmdir(path);
            } else if (!platform::FileDelete(path)) {
                platform::FileReadOnlySet(path, false);
                platform::FileDelete(path);
            }
            FolderOfSync(path);
        }
    }
    TreeUndo(const TreeUndo&) = delete;
    TreeUndo& operator=(const TreeUndo&) = delete;

    void Record(const String& path, bool isDirectory) { made.PushBack(Made{&path, isDirectory}); }
    void Done() { done = true; }

  private:
    struct Made {
        const String* path;
        bool isDirectory;
    };
    Vector<Made> made;
    bool done = false;
};

// Creates the folder, records it for the undo, and syncs the folder that holds it, so that the
// new name is on the disk.
void FolderCreateSynced(const String& path, TreeUndo& undo) {
    DirectoryCreate(path);
    undo.Record(path, true);
    if (!FolderOfSync(path.CStr())) OQ_THROW(FileWriteFailed(), "path", 798);
}

void CopyTree(const String& source, const String& target) {
    Vector<TreeEntry> entries;
    TreeList(source, target, entries);
    // The target folder and its missing parents come first.
    Vector<String> parents;
    const std::uint32_t length = target.Length();
    for (std::uint32_t end = PathVolumeLength(target); end <= length; ++end) {
        if (end != length && !PathIsSeparator(*target[end])) continue;
        if (end == 0 || PathIsSeparator(*target[end - 1])) continue;
        const String prefix(target.CStr(), end);
        if (!DirectoryExists(prefix)) parents.PushBack(prefix);
    }
    TreeUndo undo(parents.Size() + entries.Size());
    for (const String* parent = parents.Begin(); parent != parents.End(); ++parent) {
        FolderCreateSynced(*parent, undo);
    }
    for (const TreeEntry* entry = entries.Begin(); entry != entries.End(); ++entry) {
        if (entry->isDirectory) {
            if (DirectoryExists(entry->target)) continue;
            FolderCreateSynced(entry->target, undo);
        } else {
            platform::PathInfo info;
            const bool existed = platform::PathInfoGet(entry->target.CStr(), info, false);
            FileCopy(entry->source, entry->target);
            if (!existed) undo.Record(entry->target, false);
        }
    }
    undo.Done();
}

// The path with every separator that the system reads spelled as the native style's own: Windows
// takes '/' for '\' in every path it is given, where the Windows style's rules see a name unit.
String SystemSeparators(const String& path) {
    if (kNativeStyle != PathStyle::Windows) return path;
    String result;
    for (const char16_t* unit = path.Begin(); unit != path.End(); ++unit) {
        result += *unit == u'/' ? u'\\' : *unit;
    }
    return result;
}

// The absolute, normalised form with one separator closing it and no runs of separators, for
// comparing directories; empty when the path cannot be normalised.
String ComparableDirectory(const String& path) {
    const String normal = PathNormalize(PathMakeAbsolute(SystemSeparators(path)));
    if (normal.IsEmpty()) return normal;
    String result;
    for (std::uint32_t i = 0; i < normal.Length(); ++i) {
        // Keep the "\\" of a UNC root.
        if (i > 1 && PathIsSeparator(*normal[i]) && PathIsSeparator(*normal[i - 1])) continue;
        result += *normal[i];
    }
    PathAppendSeparator(result);
    return result;
}

// True when the folder `inner` is `outer` or lies inside it, compared by the platform's rule
// for file names: exactly on POSIX, by simple upper case on Windows.
bool IsSameOrInsideText(const String& inner, const String& outer) {
    const String t = ComparableDirectory(inner);
    const String s = ComparableDirectory(outer);
    if (t.IsEmpty() || s.IsEmpty()) return true;
    if (t.Length() < s.Length()) return false;
    if (kNativeStyle != PathStyle::Windows) {
        return std::char_traits<char16_t>::compare(t.Begin(), s.Begin(), s.Length()) == 0;
    }
    return CompareNoCaseInvariant(t.Begin(), t.Begin() + s.Length(), s.Begin(), s.End()) == 0;
}

String RealPath(const String& path) {
    std::u16string real;
    if (!platform::RealPathGet(path.CStr(), real)) return String();
    return String(real.data(), NumericCast<std::uint32_t>(real.size()));
}

// True when `target` is `source` or lies inside it, by their texts and by the places their
// links lead to, so that no link leads a copy into its own source.
bool IsSameOrInside(const String& target, const String& source) {
    if (IsSameOrInsideText(target, source)) return true;
    const String realTarget = RealPath(target);
    const String realSource = RealPath(source);
    return realTarget.IsEmpty() || realSource.IsEmpty() ||
           IsSameOrInsideText(realTarget, realSource);
}

// Copies the rest of `from` into the replacement's temporary.
void CopyContent(BinaryFile& from, FileReplacement& to) {
    char buffer[16384];
    for (;;) {
        const std::int64_t got = from.Read(buffer, sizeof buffer);
        if (got < 0) OQ_THROW(FileReadFailed(), "path", 795);
        if (got == 0) return;
        if (!to.Write(buffer, static_cast<std::size_t>(got))) {
            OQ_THROW(FileWriteFailed(), "path", 798);
        }
    }
}

}  // namespace

bool FileExists(const String& path) {
    if (!PathIsAbsolute(path)) OQ_THROW(InvalidArgument(), "path", 711);
    platform::PathInfo info;
    return platform::PathInfoGet(path.CStr(), info) && !info.isDirectory;
}

bool DirectoryExists(const String& path) {
    platform::PathInfo info;
    return platform::PathInfoGet(path.CStr(), info) && info.isDirectory;
}

bool DirectoryExists(const StringA& path) { return DirectoryExists(String(path)); }

bool PathIsAbsoluteDirectory(const String& path) {
    return PathIsAbsolute(path) && DirectoryExists(path);
}

String CurrentDirectorySet(const String& path) {
    const String old = PathCurrentDirectory();
    if (!platform::CurrentDirectorySet(path.CStr())) OQ_THROW(WinError(), "path", 178);
    return old;
}

void FileDelete(const String& path) {
    if (!PathIsAbsolute(path)) OQ_THROW(InvalidArgument(), "path", 752);
    if (!platform::FileDelete(path.CStr())) OQ_THROW(WinError(), "path", 756);
}

void FileRename(const String& from, const String& to) {
    if (!PathIsAbsolute(from) || !PathIsAbsolute(to)) OQ_THROW(InvalidArgument(), "path", 845);
    // The new name is synced to the disk with the folders that hold both names.
    if (!FileMoveSynced(from.CStr(), to.CStr())) OQ_THROW(WinError(), "path", 849);
}

void DirectoryRemove(const String& path) {
    if (platform::CrtRmdir(path.CStr()) != 0) OQ_THROW(AccessDenied(path), "path", 437);
}

void DirectoryRemoveGuarded(const String& path) {
    if (!PathIsAbsoluteDirectory(path)) OQ_THROW(NonexistentException(), "path", 668);
    DirectoryRemove(path);
}

void DirectoryCreate(const String& path) {
    if (platform::CrtMkdir(path.CStr()) == 0) return;
    const int error = platform::ErrnoGet();
    if (error == EEXIST) OQ_THROW(ObjectAlreadyExists(), "path", 410);
    if (error == ENOENT) OQ_THROW(AccessDenied(path), "path", 412);
    OQ_THROW(AccessDenied(path), "path", 419);
}

void DirectoryCreateWithParents(const String& path) {
    if (!PathIsAbsolute(path)) OQ_THROW(InvalidArgument(), "path", 529);
    const std::uint32_t length = path.Length();
    // Each prefix that ends a component below the volume, from the root down.
    for (std::uint32_t end = PathVolumeLength(path); end <= length; ++end) {
        if (end != length && !PathIsSeparator(*path[end])) continue;
        if (end == 0 || PathIsSeparator(*path[end - 1])) continue;
        const String prefix(path.CStr(), end);
        if (!DirectoryExists(prefix)) DirectoryCreate(prefix);
    }
}

void TreeDelete(const String& path) {
    if (!PathIsAbsolute(path)) OQ_THROW(InvalidArgument(), "path", 677);
    if (!DirectoryExists(path)) OQ_THROW(NonexistentException(), "path", 680);
    DeleteTree(path);
}

void TreeCopy(const String& source, const String& target) {
    if (!DirectoryExists(source)) OQ_THROW(NonexistentException(), "path", 686);
    if (IsSameOrInside(target, source)) OQ_THROW(InvalidArgument(), "path", 690);
    CopyTree(source, target);
}

void FileCopy(const String& source, const String& target) {
    if (!FileExists(source)) OQ_THROW(NonexistentException(), "path", 767);
    if (!PathIsAbsolute(target) || DirectoryExists(target)) {
        OQ_THROW(InvalidArgument(), "path", 770);
    }
    // A link is written through: the file it names is replaced, the link stays.
    std::u16string named;
    if (!platform::LinkTargetResolve(target.CStr(), named)) {
        OQ_THROW(FileWriteFailed(), "path", 798);
    }
    const String replaced(named.data(), NumericCast<std::uint32_t>(named.size()));
    platform::PathInfo targetInfo;
    const bool replacing = platform::PathInfoGet(replaced.CStr(), targetInfo);
    // A read-only target cannot be replaced.
    if (replacing && targetInfo.readOnly) OQ_THROW(FileWriteFailed(), "path", 798);

    // The new file takes the source's permissions, whether the target existed or not.
    platform::FilePermissions permissions;
    if (!platform::FilePermissionsGet(source.CStr(), permissions)) {
        OQ_THROW(FileReadFailed(), "path", 795);
    }
    if (replacing) {
        // Owner and group stay those of the file replaced.
        platform::FilePermissions kept;
        if (platform::FilePermissionsGet(replaced.CStr(), kept)) {
            permissions.owner = kept.owner;
            permissions.group = kept.group;
            permissions.ownerKnown = kept.ownerKnown;
        }
    } else {
        permissions.ownerKnown = false;
    }

    BinaryFile from;
    from.Open(source, BinaryFile::kRead);
    FileReplacement temporary;
    if (!temporary.Open(replaced.CStr())) OQ_THROW(FileWriteFailed(), "path", 798);
    temporary.PermissionsSet(permissions);
    CopyContent(from, temporary);
    // Windows refuses to replace a file that is open, and the source may be the target.
    from.Close();
    if (!temporary.Commit()) OQ_THROW(FileWriteFailed(), "path", 798);
}

}  // namespace oq::rgo::osdep
