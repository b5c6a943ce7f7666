// Operations on files and directories by wide path, in the native path style. Failures throw
// the library's exceptions located at ("path", line).
#pragma once

#include "foundation/string_base.h"

namespace oq::rgo::osdep {

// True for an existing path that is not a directory; a relative path throws InvalidArgument
// (711).
bool FileExists(const String& path);
// True for an existing directory.
bool DirectoryExists(const String& path);
bool DirectoryExists(const StringA& path);
// True for an absolute path of an existing directory.
bool PathIsAbsoluteDirectory(const String& path);

// Makes `path` the current directory and returns the one before; failure throws WinError (178).
String CurrentDirectorySet(const String& path);

// Both require absolute paths (InvalidArgument 752 / 845) and throw WinError on failure (756 /
// 849). Delete refuses directories and read-only files; rename replaces an existing file and
// syncs the folders of both names (a failed sync throws 849 with the file renamed).
void FileDelete(const String& path);
void FileRename(const String& from, const String& to);

// Failure throws AccessDenied with the path (437).
void DirectoryRemove(const String& path);
// The same for an absolute path of an existing directory, else NonexistentException (668).
void DirectoryRemoveGuarded(const String& path);
// An existing path throws ObjectAlreadyExists (410), a missing parent AccessDenied (412), any
// other failure AccessDenied (419).
void DirectoryCreate(const String& path);
// Creates every missing directory of an absolute path (else InvalidArgument 529) from the
// volume down, with the errors of DirectoryCreate.
void DirectoryCreateWithParents(const String& path);

// Deletes an absolute path of an existing directory (InvalidArgument 677, NonexistentException
// 680) with everything in it. Links are removed themselves, never followed.
void TreeDelete(const String& path);
// Copies the directory `source` with its files and subdirectories into `target`, creating it
// with its parents. A source that is not an existing directory throws NonexistentException
// (686), before anything is created. A target that is the source or lies inside it, by the
// paths' texts (names compared as the platform does: exactly on POSIX, without case on
// Windows) or by where their links lead, throws InvalidArgument (690). The whole source is
// listed first: a FIFO, socket or device, or a link that leads nowhere, throws AccessDenied
// naming it (686) before anything is written. Directory links are not followed. Each file is
// copied through FileCopy and each created folder is synced; a copy that fails part way removes
// what it created.
void TreeCopy(const String& source, const String& target);

// Copies the file `source` (NonexistentException 767 when it is not a file) to the absolute
// path `target`, which must not be a directory (InvalidArgument 770). The copy is written to a
// temporary file in the target's folder (through FileReplacement) and renamed over the target,
// and the folder is synced; a failure leaves the target as it was. The new file has the
// source's permission bits, whether the target existed or not; an existing target keeps its
// owner and group where the copier has the right to keep them. A target that is a symbolic link is
// written through: the file it names is replaced and the link stays. Read and write failures throw
// FileReadFailed (795) and FileWriteFailed (798).
void FileCopy(const String& source, const String& target);

}  // namespace oq::rgo::osdep
