/*
 * Keeps a small checksummed binary journal beside one or two header files, so that an interrupted
 * change to a set of files can later be finished or undone. An operation lists its file steps,
 * calls Write before carrying them out, and calls Remove once they are over. Replay parses a
 * journal left behind and compares the first header's present file identity with the recorded one:
 * a changed identity means the change was committed and leftovers are deleted, an unchanged one
 * means the steps are undone in reverse. Each step is guarded by the identity recorded for its
 * file, so a replay can be repeated after a partial one. Write keeps the journals it could reopen
 * held open, and replay leaves a journal it cannot open alone.
 */
#include "host/set_journal.h"

#include <cstring>
#include <exception>

#include "foundation/file_replace.h"
#include "foundation/string_base.h"
#include "host/bulk_url.h"
#include "host/file_set_list.h"
#include "platform/file.h"
#include "platform/last_error.h"

namespace oq::host {
namespace {

constexpr char kMagic[8] = {'Q', 'R', 'V', 'J', 'R', 'N', 'L', '1'};
// A journal names a few paths per member file; anything larger is not one of ours.
constexpr std::uint64_t kSizeLimit = 64u << 20;

// 64-bit FNV-1a: xor the byte in, then multiply, with unsigned wrap-around. It detects torn or
// damaged journals only; Write and Parse must both run it over every byte before the sum, magic
// included.
std::uint64_t Fnv1a(const unsigned char* bytes, std::size_t count) noexcept {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Appends fields to a growing byte string, integers low byte first whatever the machine's order.
// U32(0x01020304) gives 04 03 02 01. Reader must mirror each field exactly.
class Writer {
  public:
    void U8(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
    void U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void U64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // A count of UTF-16 units, then two bytes per unit without a terminator: "AB" becomes 02 00 00
    // 00 41 00 42 00.
    void Path(const std::u16string& path) {
        U32(static_cast<std::uint32_t>(path.size()));
        for (char16_t unit : path) {
            U8(static_cast<std::uint8_t>(unit & 0xff));
            U8(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    std::string bytes;
};

// Bounds-checked cursor over bytes it does not own, so the buffer must outlive it. Each read
// returns false when too few bytes remain, and the caller is expected to give up at the first
// false.
class Reader {
  public:
    Reader(const unsigned char* bytes, std::size_t count) : at(bytes), end(bytes + count) {}
    bool U8(std::uint8_t& value) {
        if (end - at < 1) return false;
        value = *at++;
        return true;
    }
    bool U32(std::uint32_t& value) {
        if (end - at < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
        at += 4;
        return true;
    }
    bool U64(std::uint64_t& value) {
        if (end - at < 8) return false;
        value = 0;
        for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
        at += 8;
        return true;
    }
    bool Path(std::u16string& path) {
        std::uint32_t units = 0;
        // The length is checked before the resize, so a damaged count cannot cause a huge
        // allocation. The product is taken in 64 bits because 2 * units would wrap in 32 bits from
        // 0x80000000 on.
        if (!U32(units) || static_cast<std::uint64_t>(end - at) < 2ull * units) return false;
        path.resize(units);
        for (std::uint32_t i = 0; i < units; ++i) {
            path[i] = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
            // Paths are later handed on as C strings; an embedded NUL would make the path acted
            // upon shorter than the one checked.
            if (path[i] == 0) return false;
        }
        at += 2ull * units;
        return true;
    }
    bool AtEnd() const noexcept { return at == end; }

  private:
    const unsigned char* at;
    const unsigned char* end;
};

// The id has meaning only while known is true; known is false when no identity could be obtained
// for the path.
struct Identity {
    bool known = false;
    platform::FileIdentity id;
};

Identity IdentityAt(const std::u16string& path) {
    Identity identity;
    identity.known = platform::FileIdentityGet(path.c_str(), identity.id);
    return identity;
}

// True only when the very file that was recorded sits at the path. A missing file or another one
// under the same name gives false, which keeps replay from touching files that are not the
// journal's.
bool IsAt(const std::u16string& path, const platform::FileIdentity& id) {
    const Identity here = IdentityAt(path);
    return here.known && here.id == id;
}

bool Exists(const std::u16string& path) {
    platform::PathInfo info;
    return platform::PathInfoGet(path.c_str(), info, false);
}

// The read-only mark is cleared first, since Windows refuses to delete a read-only file. The
// result is that of the deletion alone.
bool DeleteFile(const std::u16string& path) noexcept {
    platform::FileReadOnlySet(path.c_str(), false);
    return platform::FileDelete(path.c_str());
}

// The whole file through `file`, or false for an unreadable or oversized one.
bool FileRead(platform::FileHandle file, std::string& bytes) {
    std::uint64_t size = 0;
    bool ok = platform::FileSizeGet(file, size) && size <= kSizeLimit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        // A read may return fewer bytes than asked for, so the loop goes on until the size is
        // reached. Zero bytes before that count as a failure, which also keeps the loop from
        // spinning. The remaining count fits 32 bits because of kSizeLimit.
        while (ok && done < bytes.size()) {
            std::uint32_t got = 0;
            ok = platform::FileRead(file, bytes.data() + done,
                                    static_cast<std::uint32_t>(bytes.size() - done), got) &&
                 got != 0;
            done += got;
        }
    }
    return ok;
}

// The whole file, or false for a missing, held, unreadable or oversized one.
bool FileRead(const std::u16string& path, std::string& bytes) {
    const platform::FileHandle file = platform::FileOpen(
        path.c_str(), platform::FileAccess::ReadWrite, platform::FileDisposition::OpenExisting);
    if (file == platform::kInvalidFileHandle) return false;
    const bool ok = FileRead(file, bytes);
    platform::FileClose(file);
    return ok;
}

struct Parsed {
    std::vector<SetJournal::Header> headers;
    std::vector<SetJournal::Record> records;
};

// Accepts the layout of SetJournal::Write and nothing else. On false, parsed may already hold some
// entries and must not be used.
bool Parse(const std::string& text, Parsed& parsed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The smallest text considered is 16 bytes, 8 of magic and 8 of checksum; this also keeps the
    // subtraction below from wrapping.
    if (text.size() < sizeof kMagic + 8 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    const std::size_t body = text.size() - 8;
    Reader tail(bytes + body, 8);
    std::uint64_t sum = 0;
    if (!tail.U64(sum) || sum != Fnv1a(bytes, body)) return false;
    Reader in(bytes + sizeof kMagic, body - sizeof kMagic);
    std::uint32_t count = 0;
    if (!in.U32(count) || count < 1 || count > 2) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        SetJournal::Header header;
        std::uint8_t known = 0;
        if (!in.Path(header.path) || !in.U8(known) || known > 1 || !in.U64(header.id.device) ||
            !in.U64(header.id.number) || header.path.empty()) {
            return false;
        }
        header.known = known != 0;
        parsed.headers.push_back(std::move(header));
    }
    if (!in.U32(count)) return false;
    // Nothing is reserved from the count, so an exaggerated one merely fails at the first short
    // read.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        SetJournal::Record record{};
        // Kinds other than 1 may need a move back, so they must name both paths; kind 1 has only
        // the path where the file was made.
        if (!in.U8(kind) || kind < 1 || kind > 3 || !in.Path(record.now) || !in.Path(record.back) ||
            !in.U64(record.id.device) || !in.U64(record.id.number) || record.now.empty() ||
            (kind != 1 && record.back.empty())) {
            return false;
        }
        record.kind = static_cast<SetJournal::Kind>(kind);
        parsed.records.push_back(std::move(record));
    }
    // Bytes left over between the last record and the checksum make the journal invalid.
    return in.AtEnd();
}

// Ignores case, so two spellings of a header that differ only in case count as one.
bool SameHeader(const std::u16string& a, const std::u16string& b) {
    return rgo::String(a.c_str()).CompareNoCase(rgo::String(b.c_str())) == 0;
}

// Inside the folder of one of the headers (the header itself included).
bool Contained(const Parsed& parsed, const std::u16string& path) {
    const rgo::String target(path.c_str());
    for (const SetJournal::Header& header : parsed.headers) {
        if (SameHeader(header.path, path)) return true;
        if (BulkUrlContained(rgo::String(JournalPathFor(header.path).c_str()), target)) return true;
    }
    return false;
}

// Each returns false when a step it should take failed; the journal then stays for the next
// replay.
bool RollBack(const Parsed& parsed) {
    bool ok = true;
    // Later steps may depend on earlier ones, so undoing starts at the last. With Made(t), Aside(h
    // to b) and Moved(t to h), h first returns to t, then b returns to h, and finally t is
    // deleted. In forward order b would find h still occupied.
    for (auto record = parsed.records.rbegin(); record != parsed.records.rend(); ++record) {
        if (record->kind == SetJournal::Kind::Made) {
            if (IsAt(record->now, record->id) && !DeleteFile(record->now)) ok = false;
            continue;
        }
        // The move back happens only while the recorded file is at its new place and the old place
        // is free. A step that never ran, or was already undone, is skipped and does not count as
        // a failure.
        if (IsAt(record->now, record->id) && !Exists(record->back) &&
            !platform::FileMove(record->now.c_str(), record->back.c_str())) {
            ok = false;
        }
    }
    return ok;
}

bool RollForward(const Parsed& parsed) {
    bool ok = true;
    for (const SetJournal::Record& record : parsed.records) {
        // A moved file is already where the committed set wants it. Made and set-aside files still
        // at their recorded place are leftovers and go.
        if (record.kind == SetJournal::Kind::Moved) continue;
        if (IsAt(record.now, record.id) && !DeleteFile(record.now)) ok = false;
    }
    return ok;
}

void FoldersSync(const Parsed& parsed) {
    for (const SetJournal::Header& header : parsed.headers) {
        rgo::osdep::FolderOfSync(header.path.c_str());
    }
    for (const SetJournal::Record& record : parsed.records) {
        rgo::osdep::FolderOfSync(record.now.c_str());
        if (!record.back.empty()) rgo::osdep::FolderOfSync(record.back.c_str());
    }
}

}  // namespace

// Puts the journal in the header's own folder under a dotted name: "data/set.x" gives
// "data/.set.x.journal", and a bare "set.x" gives ".set.x.journal". Either slash ends the folder
// part.
std::u16string JournalPathFor(const std::u16string& header) {
    const std::size_t cut = header.find_last_of(u"/\\");
    const std::size_t start = cut == std::u16string::npos ? 0 : cut + 1;
    std::u16string path = header.substr(0, start);
    path += u'.';
    path.append(header, start, std::u16string::npos);
    path += u".journal";
    return path;
}

// The first header is the commit mark: replay judges by its identity alone whether the change took
// effect.
SetJournal::SetJournal(const std::u16string& header) {
    headers.push_back(Header{header, false, {}});
}

// Closes the held handles but deletes no journal. One that was written and not removed stays on
// disk for a later replay.
SetJournal::~SetJournal() {
    Release();
}

void SetJournal::Release() noexcept {
    for (const platform::FileHandle file : held) platform::FileClose(file);
    held.clear();
}

// Adds the second place for the journal unless it is the first header again. Parse accepts at most
// two headers, so one differing header is the limit.
void SetJournal::AlsoBeside(const std::u16string& header) {
    if (!SameHeader(header, headers.front().path)) headers.push_back(Header{header, false, {}});
}

// The three recorders only note a step, in the order it will be carried out; Write fills in the
// identities. A Made file must exist by then to be kept in the list.
void SetJournal::Made(const std::u16string& path) {
    records.push_back(Record{Kind::Made, path, {}, {}});
}

// The parameters run from old place to new, while Record stores the new place first.
void SetJournal::Moved(const std::u16string& back, const std::u16string& now) {
    records.push_back(Record{Kind::Moved, now, back, {}});
}

// For a file put out of the way: rolling back returns it to back, rolling forward deletes it from
// now.
void SetJournal::Aside(const std::u16string& back, const std::u16string& now) {
    records.push_back(Record{Kind::Aside, now, back, {}});
}

// Must run before the recorded moves and before the first header is replaced, because the
// identities taken here are what replay compares with. On false the last error is set.
bool SetJournal::Write() noexcept {
    try {
        Writer out;
        out.bytes.append(kMagic, sizeof kMagic);
        out.U32(static_cast<std::uint32_t>(headers.size()));
        for (Header& header : headers) {
            const Identity identity = IdentityAt(header.path);
            header.known = identity.known;
            header.id = identity.known ? identity.id : platform::FileIdentity{};
            out.Path(header.path);
            out.U8(header.known ? 1 : 0);
            out.U64(header.id.device);
            out.U64(header.id.number);
        }
        std::vector<Record> present;
        present.reserve(records.size());
        for (Record& record : records) {
            const Identity identity =
                IdentityAt(record.kind == Kind::Made ? record.now : record.back);
            if (!identity.known) continue;
            record.id = identity.id;
            present.push_back(record);
        }
        records.swap(present);
        out.U32(static_cast<std::uint32_t>(records.size()));
        for (const Record& record : records) {
            out.U8(static_cast<std::uint8_t>(record.kind));
            out.Path(record.now);
            out.Path(record.back);
            out.U64(record.id.device);
            out.U64(record.id.number);
        }
        out.U64(Fnv1a(reinterpret_cast<const unsigned char*>(out.bytes.data()), out.bytes.size()));
        // The second copy first: the journal beside the first header is the one an open of it
        // finds, and a lone copy of a two-header journal is not followed.        Release();
        held.reserve(headers.size());
        for (std::size_t i = headers.size(); i-- > 0;) {
            const std::u16string path = JournalPathFor(headers[i].path);
            rgo::osdep::FileReplacement replacement;
            if (!replacement.Open(path.c_str()) ||
                !replacement.Write(out.bytes.data(), out.bytes.size()) || !replacement.Commit()) {
                // A commit that reports failure after the file was replaced still counts as
                // written. Otherwise the copies already placed for later headers are deleted, and
                // the error is saved first because those calls may overwrite it.
                if (!replacement.Replaced()) {
                    const std::uint32_t error = platform::LastErrorGet();
                    Release();
                    for (std::size_t j = i + 1; j < headers.size(); ++j) {
                        platform::FileDelete(JournalPathFor(headers[j].path).c_str());
                    }
                    platform::LastErrorSet(error);
                    return false;
                }
            }
            // Best effort: an unheld journal is replayed only by a later operation all the same.
            const platform::FileHandle file =
                platform::FileOpen(path.c_str(), platform::FileAccess::ReadWrite,
                                   platform::FileDisposition::OpenExisting);
            if (file != platform::kInvalidFileHandle) held.push_back(file);
        }
        written = true;
        return true;
    } catch (...) {
        platform::LastErrorSet(8);
        return false;
    }
}

// The handles are closed before the deletion, since an open handle can block it on Windows. The
// first header's journal goes first; a second copy left alone by an interruption is discarded by
// replay, not followed. A repeated call does nothing more.
void SetJournal::Remove() noexcept {
    Release();
    if (!written) return;
    written = false;
    try {
        for (const Header& header : headers) {
            const std::u16string path = JournalPathFor(header.path);
            platform::FileDelete(path.c_str());
            rgo::osdep::FolderOfSync(path.c_str());
        }
    } catch (...) {
    }
}

ReplayOutcome JournalReplay(const std::u16string& header) noexcept {
    try {
        const std::u16string path = JournalPathFor(header);
        if (!Exists(path)) return ReplayOutcome::None;
        std::string bytes;
        {
            // Held by the operation that wrote it: not a crash's.
            const platform::FileHandle file =
                platform::FileOpen(path.c_str(), platform::FileAccess::ReadWrite,
                                   platform::FileDisposition::OpenExisting);
            if (file == platform::kInvalidFileHandle) return ReplayOutcome::None;
            const bool read = FileRead(file, bytes);
            platform::FileClose(file);
            // An unreadable journal is treated as an empty one: Parse rejects it and it is
            // discarded below.
            if (!read) bytes.clear();
        }
        Parsed parsed;
        bool follow = Parse(bytes, parsed);
        // It must be this header's, and a two-header journal needs its twin.
        // Judged by the file, so that another spelling of the same folder is the same journal.
        bool own = false;
        std::vector<std::u16string> copies;
        const Identity found = IdentityAt(path);
        if (follow) {
            for (const SetJournal::Header& named : parsed.headers) {
                const std::u16string copy = JournalPathFor(named.path);
                const Identity at = IdentityAt(copy);
                if (found.known && at.known && at.id == found.id) {
                    own = true;
                } else {
                    copies.push_back(copy);
                }
            }
            follow = own;
            for (const std::u16string& copy : copies) {
                std::string twin;
                // Both copies must match byte for byte. A missing or held twin, or one from
                // another operation, means the journal is not followed.
                if (!FileRead(copy, twin) || twin != bytes) follow = false;
            }
        }
        if (follow) {
            for (const SetJournal::Record& record : parsed.records) {
                // Every path is checked before any step is taken, so a journal naming a file
                // outside the headers' folders is rejected as a whole and changes nothing but
                // itself.
                if (!Contained(parsed, record.now) ||
                    (!record.back.empty() && !Contained(parsed, record.back))) {
                    follow = false;
                }
            }
        }
        if (!follow) {
            DeleteFile(path);
            rgo::osdep::FolderOfSync(path.c_str());
            return ReplayOutcome::Discarded;
        }
        const SetJournal::Header& commit = parsed.headers.front();
        const Identity now = IdentityAt(commit.path);
        // Recorded as number 10 and now 11 on the same device: committed. Still 10: not committed.
        // A header that was absent and now exists, or the reverse, is committed too; absent both
        // times is not.
        const bool committed = now.known != commit.known || (now.known && !(now.id == commit.id));
        const bool done = committed ? RollForward(parsed) : RollBack(parsed);
        FoldersSync(parsed);
        // The outcome names the direction taken even when a step failed, so a caller cannot tell
        // from it that the replay is incomplete.
        if (!done) return committed ? ReplayOutcome::Forward : ReplayOutcome::Back;
        // The journals go only after all steps succeeded and the folders were synced, this one
        // last. An interruption in between leaves a lone copy, which is discarded later with the
        // work already done.
        for (const std::u16string& copy : copies) DeleteFile(copy);
        DeleteFile(path);
        rgo::osdep::FolderOfSync(path.c_str());
        return committed ? ReplayOutcome::Forward : ReplayOutcome::Back;
    } catch (...) {
        return ReplayOutcome::None;
    }
}

// Makes the path absolute first, because the journal stores paths as given and compares folders by
// them. An exception here counts as no journal.
ReplayOutcome JournalReplayOf(const rgo::String& header) noexcept {
    try {
        const rgo::String absolute = QRV::fileset::AbsolutePathGet(header);
        return JournalReplay(std::u16string(absolute.CStr(), absolute.Length()));
    } catch (...) {
        return ReplayOutcome::None;
    }
}

}  // namespace oq::host
