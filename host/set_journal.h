// The crash journal of a file set: the file moves of one save, copy or rename, written to disk
// before the first of them, so that the next open, save or file-set operation on the header can
// finish or undo the moves of a process that died between them and the header's rename.
//
// The journal of header "<folder>/<name>" is "<folder>/.<name>.journal". It is written whole
// through the replacement helper (flushed, renamed into place, folder synced) and holds, in
// this order (little-endian, paths as UTF-16 code units):
//   "QRVJRNL1"                                   8 bytes
//   u32 header count (1 or 2), per header:       path, u8 known, u64 device, u64 number
//   u32 record count, per record:                u8 kind (1 made, 2 moved, 3 aside),
//                                                path now, path back, u64 device, u64 number
//   u64 FNV-1a of every byte before it
// where a path is a u32 unit count and the units. The identity of a header is the file at its
// path when the journal was written (known 0: nothing was there); that of a record is the file
// the record is about: a file this operation made ("made", at `now`), or one it moves from
// `back` to `now` and keeps there ("moved") or deletes once the new state is in place ("aside").
//
// The commit point is the rename of a new file over the first header: when the file at that
// path is no longer the one recorded, the new state is in place and a replay rolls forward
// (asides and made files still at their names deleted); otherwise it rolls back (the records in
// reverse: a file found at `now` under its identity goes back to `back`, a made file is
// deleted). A record whose file is not where its step would have left it is skipped, so every
// step is undone or finished at most once and no other file is touched. A journal that names
// two headers (a rename) lies beside both; it is followed only when both copies are present
// and the same.
//
// A journal that another handle holds belongs to an operation under way and is left alone. A
// journal that does not read back whole (checksum, counts, lengths), that does not name the
// header it lies beside or that names a path outside its headers' folders is not followed; it
// is deleted, as it was written before any move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/string_base.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace oq::host {

// ".<name>.journal" beside `header`.
std::u16string JournalPathFor(const std::u16string& header);

class SetJournal {
  public:
    enum class Kind : std::uint8_t { Made = 1, Moved = 2, Aside = 3 };
    struct Record {
        Kind kind;
        std::u16string now;
        std::u16string back;
        platform::FileIdentity id;
    };
    struct Header {
        std::u16string path;
        bool known = false;
        platform::FileIdentity id;
    };

    // A journal whose commit point is the replacement of `header` (absolute).
    explicit SetJournal(const std::u16string& header);
    // Lets go of the journal's files and deletes nothing: a journal written stays until Remove,
    // as after a crash.
    ~SetJournal();
    SetJournal(const SetJournal&) = delete;
    SetJournal& operator=(const SetJournal&) = delete;

    // A second header beside which the journal lies too (the source of a rename).
    void AlsoBeside(const std::u16string& header);
    // A file this operation has made (at `path`).
    void Made(const std::u16string& path);
    // A move from `back` to `now` that stays.
    void Moved(const std::u16string& back, const std::u16string& now);
    // A move from `back` to the aside name `now`; the aside goes once the new state is in place.
    void Aside(const std::u16string& back, const std::u16string& now);
    bool Empty() const noexcept { return records.empty(); }

    // Takes every identity (a made file at its path, a moving file at `back`; a record whose
    // file is missing is dropped) and writes the journal beside every header. False with the
    // platform's last error set when a copy could not be written (none is left then).
    bool Write() noexcept;
    // Deletes the journal's files, if written. Best effort.
    void Remove() noexcept;

  private:
    void Release() noexcept;

    std::vector<Header> headers;
    std::vector<Record> records;
    // Each copy is held open unshared from its write to its delete, so that a replay in
    // another process or object leaves a journal alone while its operation is under way.
    std::vector<platform::FileHandle> held;
    bool written = false;
};

enum class ReplayOutcome : std::uint8_t {
    None,       // no journal
    Back,       // rolled back
    Forward,    // rolled forward
    Discarded,  // not followed (torn, corrupt, foreign or naming a path outside) and deleted
};

// Replays and deletes the journal of `header` (absolute), if there is one; a journal whose
// replay could not take every step it should (a move back or a delete refused) stays for the
// next replay. Never throws.
ReplayOutcome JournalReplay(const std::u16string& header) noexcept;
// The same for a header path as a user gives it (made absolute against the current folder).
ReplayOutcome JournalReplayOf(const rgo::String& header) noexcept;

}  // namespace oq::host
