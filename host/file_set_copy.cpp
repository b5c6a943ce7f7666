// Copy and rename of a file set: plan, write new, swap, commit, remove old.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "foundation/file_replace.h"
#include "foundation/path.h"
#include "host/dom_helper.h"
#include "host/dom_save.h"
#include "host/error_value.h"
#include "host/file_set.h"
#include "host/file_set_list.h"
#include "host/replace_all.h"
#include "host/set_journal.h"
#include "host/xml_parse.h"
#include "platform/file.h"
#include "platform/fs.h"

namespace QRV {
namespace {

using DataCache::ToIntMsgVq;
using fileset::SetList;
using oq::rgo::String;

// One bulk file of the source and its path in the new set; a rename skips a file that already
// lies at its new path.
struct Entry {
    String from;
    String to;
    bool skip = false;
};

struct Plan {
    String sourceHeader;
    String targetHeader;
    String temporary;  // the target header + "~"
    std::vector<Entry> entries;
};

// Which file a path names, when anything is there.
struct Identity {
    bool known = false;
    oq::platform::FileIdentity id;
};

Identity IdentityOf(const String& path) {
    Identity identity;
    identity.known = oq::platform::FileIdentityGet(path.CStr(), identity.id);
    return identity;
}

bool OneFile(const Identity& a, const Identity& b) {
    return a.known && b.known && a.id == b.id;
}

// Two paths that the set would keep as one name, or that are one file.
bool OneName(const String& a, const Identity& aId, const String& b, const Identity& bId) {
    return a.CompareNoCase(b) == 0 || OneFile(aId, bId);
}

std::u16string Wide(const String& text) {
    return std::u16string(text.CStr(), text.Length());
}

// A fresh temporary name of `target` in its folder, for the staging file of a copy or the aside
// name of a file that is replaced; nothing is created.
std::u16string TemporaryBeside(const String& target) {
    return oq::rgo::osdep::TemporaryNameFor(target.CStr());
}

// Deletes a file this call made or moved aside, read-only attribute and all; a link (an aside
// can be one) is deleted itself, and the file it names keeps its attribute. Failures are dropped.
void Discard(const std::u16string& path) noexcept {
    oq::platform::PathInfo info;
    if (!oq::platform::PathInfoGet(path.c_str(), info, false) || !info.isLink) {
        oq::platform::FileReadOnlySet(path.c_str(), false);
    }
    oq::platform::FileDelete(path.c_str());
}

// The changes of one copy or rename in the order made, each with what undoes it. The room is
// reserved before the first change and every name is made before its file, so that recording
// a change never allocates.
class Journal {
  public:
    explicit Journal(std::size_t changes) { steps.reserve(changes); }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // A file made by this call: undone by deleting it.
    void Made(std::u16string&& path) noexcept { Add(Kind::Made, std::move(path), {}); }
    // A file moved from `back` to `now`: undone by moving it back.
    void Moved(std::u16string&& now, std::u16string&& back) noexcept {
        Add(Kind::Moved, std::move(now), std::move(back));
    }
    // A file moved from `back` to its aside name `now`: undone by moving it back, deleted once
    // the new set is in place.
    void Aside(std::u16string&& now, std::u16string&& back) noexcept {
        Add(Kind::Aside, std::move(now), std::move(back));
    }
    // The file made at `index` has been moved on; nothing is left to undo there.
    void Forget(std::size_t index) noexcept { steps[index].kind = Kind::None; }
    std::size_t Count() const noexcept { return steps.size(); }
    const std::u16string& LastPath() const noexcept { return steps.back().path; }
    const std::u16string& PathAt(std::size_t index) const noexcept { return steps[index].path; }

    // Puts every file back, latest change first; a step that fails does not stop the others.
    void Undo() noexcept {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            switch (step->kind) {
                case Kind::Made:
                    Discard(step->path);
                    break;
                case Kind::Moved:
                case Kind::Aside:
                    oq::platform::FileMove(step->path.c_str(), step->back.c_str());
                    break;
                case Kind::None:
                    break;
            }
        }
        steps.clear();
    }

    // After the commit: the asides go. One that cannot be deleted stays under its temporary
    // name, which a later replacement of its target removes; the new set is complete all the
    // same. Then every folder that changed is synced, best effort.
    void Done() noexcept {
        for (const Step& step : steps) {
            if (step.kind == Kind::Aside) Discard(step.path);
        }
        for (const Step& step : steps) {
            if (step.kind == Kind::Aside || step.kind == Kind::Moved) {
                oq::rgo::osdep::FolderOfSync(step.path.c_str());
            }
            if (step.kind == Kind::Moved) oq::rgo::osdep::FolderOfSync(step.back.c_str());
        }
        steps.clear();
    }

  private:
    enum class Kind : std::uint8_t { None, Made, Moved, Aside };
    struct Step {
        Kind kind;
        std::u16string path;
        std::u16string back;
    };
    void Add(Kind kind, std::u16string&& path, std::u16string&& back) noexcept {
        steps.push_back(Step{kind, std::move(path), std::move(back)});
    }

    std::vector<Step> steps;
};

// The texts of the steps that write the new set, for copy and for rename.
struct Texts {
    bool copy;
    [[noreturn]] void HeaderTemporaryFailed(const Plan& plan) const {
        if (copy) {
            throw ToIntMsgVq("IFileImp", 125, 80)
                << u"Unable to copy header file '" << plan.sourceHeader
                << u"' to temporary location'" << plan.temporary << u"'.";
        }
        throw ToIntMsgVq("IFileImp", 162, 80)
            << u"Unable to rename header '" << plan.sourceHeader << u"' to temporary location '"
            << plan.temporary << u"'.";
    }
    [[noreturn]] void EntryFailed(const Entry& entry) const {
        if (copy) {
            throw ToIntMsgVq("IFileImp", 133, 80)
                << u"Unable to copy '" << entry.from << u"' to '" << entry.to << u"'.";
        }
        throw ToIntMsgVq("IFileImp", 173, 80)
            << u"Unable to rename '" << entry.from << u"' to '" << entry.to << u"'.";
    }
    [[noreturn]] void HeaderFailed(const Plan& plan) const {
        if (copy) {
            throw ToIntMsgVq("IFileImp", 139, 80)
                << u"Unable to copy header file '" << plan.temporary << u"' to '"
                << plan.targetHeader << u"'.";
        }
        throw ToIntMsgVq("IFileImp", 179, 80) << u"Unable to rename header'" << plan.temporary
                                              << u"' to '" << plan.targetHeader << u"'.";
    }
};

// A folder or a read-only file at a path that the operation would replace.
bool Unreplaceable(const String& path) {
    oq::platform::PathInfo info;
    return oq::platform::PathInfoGet(path.CStr(), info, false) &&
           (info.isDirectory || (!info.isLink && info.readOnly));
}

[[noreturn]] void SameNameThrow(const String& path) {
    throw ToIntMsgVq("IFileImp", 356, 80) << u"Two files of the file set would get the same name '"
                                          << path << u"'. The operation was not performed.";
}

// The new path of every bulk file, with every refusal made before anything changes.
void TargetNamesBuild(const SetList& list, const String& target, const Texts& texts, Plan& plan) {
    plan.sourceHeader = list.header;
    plan.targetHeader = fileset::AbsolutePathGet(target);
    plan.temporary = plan.targetHeader + u"~";
    String sourceDrive, sourceDir, sourceName, sourceExt;
    String targetDrive, targetDir, targetName, targetExt;
    oq::rgo::osdep::PathSplit(plan.sourceHeader, sourceDrive, sourceDir, sourceName, sourceExt);
    oq::rgo::osdep::PathSplit(plan.targetHeader, targetDrive, targetDir, targetName, targetExt);
    const String sourceFolder = sourceDrive + sourceDir;
    const String targetFolder = targetDrive + targetDir;
    if (sourceExt.CompareNoCase(targetExt) != 0) {
        throw ToIntMsgVq("IFileImp", 329, 80)
            << u"You cannot give the copied file a different file extension than the original "
               u"file.";
    }
    plan.entries.reserve(list.files.size());
    for (const String& file : list.files) {
        String drive, dir, name, ext;
        oq::rgo::osdep::PathSplit(file, drive, dir, name, ext);
        Entry entry;
        entry.from = file;
        if (name.CompareNoCase(sourceName) == 0) {
            entry.to = targetFolder + targetName + ext;
        } else if (!sourceName.IsEmpty() && name.Find(sourceName) != String::npos) {
            oq::xml::dom::ReplaceAllInPlace(name, sourceName, targetName);
            entry.to = targetFolder + name + ext;
        } else if (sourceFolder.CompareNoCase(targetFolder) == 0) {
            throw ToIntMsgVq("IFileImp", 352, 80)
                << u"Copying a file to same folder is impossible, because it is not clear how to "
                   u"rename the binary component (qrx) files!";
        } else {
            entry.to = targetFolder + name + ext;
        }
        plan.entries.push_back(entry);
    }

    const std::size_t count = plan.entries.size();
    const Identity sourceHeader = IdentityOf(plan.sourceHeader);
    const Identity targetHeader = IdentityOf(plan.targetHeader);
    const Identity temporary = IdentityOf(plan.temporary);
    std::vector<Identity> from(count);
    std::vector<Identity> to(count);
    for (std::size_t i = 0; i < count; ++i) {
        from[i] = IdentityOf(plan.entries[i].from);
        to[i] = IdentityOf(plan.entries[i].to);
    }
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = plan.entries[i];
        if (entry.from.Compare(entry.to) == 0 || OneFile(from[i], to[i])) {
            // A copy onto itself would leave two sets sharing one bulk file.
            if (texts.copy) texts.EntryFailed(entry);
            entry.skip = true;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const String& path = plan.entries[i].to;
        for (std::size_t j = i + 1; j < count; ++j) {
            if (OneName(path, to[i], plan.entries[j].to, to[j])) SameNameThrow(plan.entries[j].to);
        }
        if (OneName(path, to[i], plan.sourceHeader, sourceHeader) ||
            OneName(path, to[i], plan.targetHeader, targetHeader)) {
            SameNameThrow(path);
        }
        for (std::size_t j = 0; j < count; ++j) {
            if (j != i && OneName(path, to[i], plan.entries[j].from, from[j])) SameNameThrow(path);
        }
        // The "~" header is made first, over whatever lies at its name.
        if (OneName(path, to[i], plan.temporary, temporary) ||
            OneName(plan.entries[i].from, from[i], plan.temporary, temporary)) {
            SameNameThrow(plan.temporary);
        }
        // A copy keeps its source: a bulk file of it cannot become the new header.
        if (texts.copy && OneName(plan.entries[i].from, from[i], plan.targetHeader, targetHeader)) {
            SameNameThrow(plan.targetHeader);
        }
    }
    // Two spellings that the set keeps as one name but that are two files (case-sensitive
    // file systems): the set would carry only one of them.
    for (const String& url : list.resolved) {
        for (std::size_t i = 0; i < count; ++i) {
            const Entry& entry = plan.entries[i];
            if (url.CompareNoCase(entry.from) != 0 || url.Compare(entry.from) == 0) continue;
            if (from[i].known && !OneFile(IdentityOf(url), from[i]) && fileset::PathExists(url)) {
                SameNameThrow(entry.to);
            }
        }
    }
    for (const Entry& entry : plan.entries) {
        if (!entry.skip && Unreplaceable(entry.to)) texts.EntryFailed(entry);
    }
    if (Unreplaceable(plan.targetHeader)) texts.HeaderFailed(plan);
}

// Points the urls of the "~" header at the new bulk files, by bare name beside the new header.
void HeaderRewrite(const Plan& plan, const String& sourceFolder) {
    if (plan.entries.empty()) return;
    oq::platform::PathInfo info;
    const bool readOnly = oq::platform::PathInfoGet(plan.temporary.CStr(), info) && info.readOnly;
    if (readOnly) oq::platform::FileReadOnlySet(plan.temporary.CStr(), false);
    try {
        XercesDOMFileParser parser(plan.temporary.CStr());
        const xercesc::DOMElement* root =
            domHelper::DocumentFirstChildElementGet(parser.DocumentGet());
        if (root == nullptr) {
            throw ToIntMsgVq("IFileImp", 382, 80)
                << u"Rewriting failed. The file is missing a root element.  This is not a QRV "
                   u"file.";
        }
        if (!xercesc::XMLString::equals(root->getNodeName(), u"kor:qrv")) {
            throw ToIntMsgVq("IFileImp", 386, 80)
                << u"Rewriting failed. The XML file contents are not in the QRV format.";
        }
        const xercesc::DOMElement* include = domHelper::ChildElementGet(root, u"kor:include");
        for (xercesc::DOMElement* file = domHelper::FirstChildElementGet(include); file != nullptr;
             file = domHelper::NextSiblingElement(file)) {
            if (!xercesc::XMLString::equals(file->getNodeName(), u"file")) continue;
            const char16_t* url = domHelper::AttributeValueGet(file, u"url");
            if (url == nullptr) continue;
            const String key = fileset::PathResolve(String(url), sourceFolder);
            const Entry* found = nullptr;
            for (const Entry& entry : plan.entries) {
                if (entry.from.CompareNoCase(key) == 0) {
                    found = &entry;
                    break;
                }
            }
            if (found == nullptr) {
                throw ToIntMsgVq("IFileImp", 402, 80)
                    << u"Unexpected error: One of the renamed files is not referenced by the QRV "
                       u"header file.";
            }
            String fileName;
            oq::rgo::osdep::PathSplitDirName(found->to, nullptr, &fileName);
            domHelper::AttributeSet(file, u"url", fileName.CStr());
        }
        {
            bool effectiveReadOnly = false;
            oq::xml::dom::Save save(plan.temporary, false, false, true, effectiveReadOnly);
            save.Write(parser.DocumentGet(), true, nullptr, nullptr);
        }
    } catch (const xercesc::XMLException&) {
        throw ToIntMsgVq("IFileImp", 422, 80)
            << u"An unknown error occurred during file rewriting: XMLException";
    } catch (const xercesc::DOMException&) {
        throw ToIntMsgVq("IFileImp", 425, 80)
            << u"An unknown error occurred during file rewriting: DOMException";
    } catch (const xercesc::SAXException&) {
        throw ToIntMsgVq("IFileImp", 428, 80)
            << u"An unknown error occurred during file rewriting: SAXException";
    }
    if (readOnly) oq::platform::FileReadOnlySet(plan.temporary.CStr(), true);
}

// Makes the "~" header as a copy of the source header. Whatever was at the "~" name before is
// removed first (a link itself, never its target), so that everything there is this call's.
void TemporaryHeaderMake(const Plan& plan, const Texts& texts, Journal& journal) {
    oq::platform::PathInfo info;
    if (oq::platform::PathInfoGet(plan.temporary.CStr(), info, false)) {
        if (!info.isLink && !info.isDirectory && info.readOnly) {
            oq::platform::FileReadOnlySet(plan.temporary.CStr(), false);
        }
        if (!oq::platform::FileDelete(plan.temporary.CStr())) texts.HeaderTemporaryFailed(plan);
    }
    journal.Made(Wide(plan.temporary));
    if (!oq::platform::FileCopy(plan.sourceHeader.CStr(), plan.temporary.CStr(), false)) {
        texts.HeaderTemporaryFailed(plan);
    }
}

// Moves the file at `path`, when there is one, to `aside` (a fresh name beside it, planned for
// the crash journal; made now when nothing was there at the plan).
void AsideMove(const String& path, std::u16string aside, bool& failed, Journal& journal) {
    failed = false;
    oq::platform::PathInfo info;
    if (!oq::platform::PathInfoGet(path.CStr(), info, false)) return;
    std::u16string back = Wide(path);
    if (aside.empty()) aside = TemporaryBeside(path);
    if (!oq::platform::FileMove(path.CStr(), aside.c_str())) {
        failed = true;
        return;
    }
    journal.Aside(std::move(aside), std::move(back));
}

// The aside name a file at `path` gets, recorded in the crash journal; empty when nothing is
// there.
std::u16string AsidePlan(const String& path, oq::host::SetJournal& crash) {
    oq::platform::PathInfo info;
    if (!oq::platform::PathInfoGet(path.CStr(), info, false)) return {};
    std::u16string aside = TemporaryBeside(path);
    crash.Aside(Wide(path), aside);
    return aside;
}

// Puts the crash journal on disk before the first move.
void CrashJournalWrite(oq::host::SetJournal& crash, const Plan& plan) {
    if (crash.Write()) return;
    throw ToIntMsgVq("IFileImp", 190, 80)
        << u"Unable to write the journal of the operation beside '" << plan.targetHeader
        << u"'. The operation was not performed.";
}

// The room for every change a plan can make: per entry a staging file, an aside and the placed
// file or move; the "~" header and the source header's aside.
std::size_t ChangesOf(const Plan& plan) {
    return 3 * plan.entries.size() + 2;
}

// The write check of a target header; a folder there is left to the plan, which refuses it
// with the text of the step that would replace it.
bool TargetWritable(const String& target) {
    oq::platform::PathInfo info;
    if (oq::platform::PathInfoGet(fileset::AbsolutePathGet(target).CStr(), info) &&
        info.isDirectory) {
        return true;
    }
    return fileset::HeaderWritable(target);
}

// Removes what crashed writes left beside every file the plan writes, before this call makes
// temporaries of its own there: the stale temporaries of each new bulk file and of the header.
void TargetTemporariesRemove(const Plan& plan) noexcept {
    for (const Entry& entry : plan.entries) {
        oq::rgo::osdep::StaleTemporariesRemove(entry.to.CStr());
    }
    oq::rgo::osdep::StaleTemporariesRemove(plan.targetHeader.CStr());
}

void Commit(const Plan& plan, const Texts& texts, Journal& journal) {
    if (!oq::platform::FileMove(plan.temporary.CStr(), plan.targetHeader.CStr())) {
        texts.HeaderFailed(plan);
    }
    oq::rgo::osdep::FolderOfSync(plan.targetHeader.CStr());
    journal.Done();
}

}  // namespace

void IFileImp::Copy(const String& source, const String& target) {
    oq::host::JournalReplayOf(source);
    oq::host::JournalReplayOf(target);
    const Texts texts{true};
    if (!TargetWritable(target)) {
        throw ToIntMsgVq("IFileImp", 112, 80)
            << u"The target cannot be written. The copy was not performed.";
    }
    const SetList list = fileset::ListRead(source);
    fileset::RefusalThrow(list);
    Plan plan;
    TargetNamesBuild(list, target, texts, plan);
    TargetTemporariesRemove(plan);
    std::vector<std::size_t> staging(plan.entries.size());
    Journal journal(ChangesOf(plan));
    oq::host::SetJournal crash(Wide(plan.targetHeader));
    try {
        TemporaryHeaderMake(plan, texts, journal);
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const Entry& entry = plan.entries[i];
            // Recorded before the copy, which may leave a part behind; the fresh name refuses
            // to replace anything.
            journal.Made(TemporaryBeside(entry.to));
            staging[i] = journal.Count() - 1;
            if (!oq::platform::FileCopy(entry.from.CStr(), journal.LastPath().c_str(), true)) {
                texts.EntryFailed(entry);
            }
        }
        HeaderRewrite(plan, list.folder);
        crash.Made(Wide(plan.temporary));
        std::vector<std::u16string> asides(plan.entries.size());
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            crash.Made(journal.PathAt(staging[i]));
            asides[i] = AsidePlan(plan.entries[i].to, crash);
            crash.Moved(journal.PathAt(staging[i]), Wide(plan.entries[i].to));
        }
        CrashJournalWrite(crash, plan);
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const Entry& entry = plan.entries[i];
            bool failed = false;
            std::u16string placed = Wide(entry.to);
            AsideMove(entry.to, std::move(asides[i]), failed, journal);
            if (failed ||
                !oq::platform::FileMove(journal.PathAt(staging[i]).c_str(), entry.to.CStr())) {
                texts.EntryFailed(entry);
            }
            journal.Forget(staging[i]);
            journal.Made(std::move(placed));
        }
        Commit(plan, texts, journal);
    } catch (...) {
        journal.Undo();
        crash.Remove();
        throw;
    }
    crash.Remove();
}

void IFileImp::Rename(const String& source, const String& target) {
    oq::host::JournalReplayOf(source);
    oq::host::JournalReplayOf(target);
    const Texts texts{false};
    const SetList list = fileset::ListRead(source);
    fileset::RefusalThrow(list);
    if (!fileset::FilesWritable(list)) {
        throw ToIntMsgVq("IFileImp", 146, 80)
            << u"One of the files cannot be written. The rename was not performed.";
    }
    if (!TargetWritable(target)) {
        throw ToIntMsgVq("IFileImp", 149, 80)
            << u"The target cannot be written.  The rename was not performed.";
    }
    Plan plan;
    TargetNamesBuild(list, target, texts, plan);
    TargetTemporariesRemove(plan);
    const bool sameHeader = OneFile(IdentityOf(plan.sourceHeader), IdentityOf(plan.targetHeader)) ||
                            plan.sourceHeader.Compare(plan.targetHeader) == 0;
    Journal journal(ChangesOf(plan));
    oq::host::SetJournal crash(Wide(plan.targetHeader));
    try {
        TemporaryHeaderMake(plan, texts, journal);
        HeaderRewrite(plan, list.folder);
        if (!sameHeader) crash.AlsoBeside(Wide(plan.sourceHeader));
        crash.Made(Wide(plan.temporary));
        std::vector<std::u16string> asides(plan.entries.size() + 1);
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const Entry& entry = plan.entries[i];
            if (entry.skip) continue;
            asides[i] = AsidePlan(entry.to, crash);
            crash.Moved(Wide(entry.from), Wide(entry.to));
        }
        if (!sameHeader) asides.back() = AsidePlan(plan.sourceHeader, crash);
        CrashJournalWrite(crash, plan);
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            const Entry& entry = plan.entries[i];
            if (entry.skip) continue;
            bool failed = false;
            std::u16string now = Wide(entry.to);
            std::u16string back = Wide(entry.from);
            AsideMove(entry.to, std::move(asides[i]), failed, journal);
            if (failed || !oq::platform::FileMove(entry.from.CStr(), entry.to.CStr())) {
                texts.EntryFailed(entry);
            }
            journal.Moved(std::move(now), std::move(back));
        }
        if (!sameHeader) {
            bool failed = false;
            AsideMove(plan.sourceHeader, std::move(asides.back()), failed, journal);
            if (failed) {
                throw ToIntMsgVq("IFileImp", 183, 80)
                    << u"Unable to delete the original header file '" << plan.sourceHeader << u"'.";
            }
        }
        Commit(plan, texts, journal);
    } catch (...) {
        journal.Undo();
        crash.Remove();
        throw;
    }
    crash.Remove();
}

}  // namespace QRV
