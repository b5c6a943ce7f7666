/*
 * Spreads the channels of one header over member files and passes the group's calls on to them. A
 * channel call works out a file name, from the record or from the data type, and MemberGet finds
 * that member in the sorted list or opens or makes it. The other calls walk the whole list and
 * pass on, add up or average what the members report. The list must stay sorted by name ignoring
 * case, since lookup and insertion both rest on a binary search. It owns one reference to each
 * member, which the destructor gives back.
 */
#include "bulk/file_group.h"

#include <algorithm>
#include <new>

#include "bulk/data_type.h"
#include "bulk/vector_items.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/mem_alloc.h"
#include "foundation/text_compare.h"

namespace oq::util::file::bin {
namespace {

constexpr char16_t kUniqueToken[] = u"|UniqueNr|";
// Has to match the token's length without its closing zero, because UniqueNameMake replaces this
// many units.
constexpr std::uint32_t kUniqueTokenLength = 10;

// "%03u": at least three digits, zero-padded.
rgo::String Number3(std::uint32_t n) {
    // Ten units hold the largest 32-bit value, 4294967295.
    char16_t digits[10];
    std::uint32_t used = 0;
    // Digits come out lowest first, are padded at that end and then reversed: 7 becomes "700" and
    // then "007", while 1234 stays at four digits. The do loop gives 0 a digit of its own.
    do {
        digits[used++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (used < 3) digits[used++] = u'0';
    std::reverse(digits, digits + used);
    return rgo::String(digits, used);
}

// FileNameGet is not const in the interface, hence the cast. The name is the sort key, so it must
// not change while the member is in the list.
const rgo::String& KeyOf(const FileImp* member) {
    return const_cast<FileImp*>(member)->FileNameGet();
}

}  // namespace

FileGroupImp* FileGroupImp::Create(const rgo::String& path, std::uint32_t defaultByteOrder,
                                   const std::uint8_t* readOnly) {
    // Covers the object and the strings its constructor builds: running out of memory in either
    // gives the same error.
    try {
        return new FileGroupImp(path, defaultByteOrder, *readOnly != 0, rgo::osdep::kNativeStyle);
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Unsufficient memory", "FileGroup", 40);
    }
}

FileGroupImp::FileGroupImp(const rgo::String& path, std::uint32_t defaultByteOrder, bool readOnly,
                           rgo::osdep::PathStyle style)
    : groupPath(path),
      defaultByteOrder(defaultByteOrder),
      readOnly(readOnly ? 1 : 0),
      nameTemplate(u".bin") {
    rgo::String drive;
    rgo::String directory;
    rgo::String name;
    rgo::String extension;
    // The extension is split off and not used again, so a header "meas.x" has the base name "meas"
    // and its type 3 values go to "meas.b04".
    rgo::osdep::PathSplit(path, drive, directory, name, extension, style);
    baseName = drive;
    baseName += directory;
    baseName += name;
    // Types 3 and 5 share one name, as do 4 and 6, so their channels land in the same member file.
    // A type without an entry, such as 7, falls back to the template ".bin".
    const struct {
        std::uint32_t type;
        const char16_t* name;
    } defaults[] = {{1, u".b01"},  {2, u".b02"},  {3, u".b04"},  {4, u".b08"},
                    {5, u".b04"},  {6, u".b08"},  {13, u".b16"}, {14, u".u02"},
                    {15, u".u04"}, {16, u".u08"}, {17, u".u01"}};
    for (const auto& entry : defaults) {
        typeNames[entry.type] = entry.name;
        typeNameSet[entry.type] = 1;
    }
}

FileGroupImp::~FileGroupImp() {
    for (FileImp* member : Items(members)) member->Release();
}

void* FileGroupImp::operator new(std::size_t bytes) {
    return rgo::MemAlloc(bytes);
}
void FileGroupImp::operator delete(void* block) noexcept {
    rgo::MemFree(block);
}

std::uint32_t FileGroupImp::Release() {
    // Kept in a local because the object, and its counter, are gone after the delete.
    const std::uint32_t left = --refCount;
    if (left == 0) delete this;
    return left;
}

void FileGroupImp::WriteAccessCheck() const {
    if (readOnly != 0) {
        throw Exception(code::kWriteProtected, u"Tried to write to write protected file!",
                        "FileGroup", 83);
    }
}

const rgo::String& FileGroupImp::FileNameForType(std::uint32_t dataType) const {
    // The bound is tested first, since the type number is used as an index into both arrays.
    if (dataType < kTypeSlots && typeNameSet[dataType] != 0) return typeNames[dataType];
    return nameTemplate;
}

rgo::String FileGroupImp::FileNameBuild(std::uint32_t dataType) const {
    const rgo::String& name = FileNameForType(dataType);
    if (uniqueNumbers == 0) return baseName + name;
    return UniqueNameMake(members.Size(), name);
}

// Counts down from the number of members to the first name no member has. With n members there are
// n + 1 candidates, n to 0, so one is free before the number could drop below 0. With members 000
// and 002 open, 002 is tried and taken, and 001 is returned.
rgo::String FileGroupImp::UniqueNameMake(std::uint32_t n, const rgo::String& name) const {
    const std::uint32_t at = name.Find(rgo::String(kUniqueToken));
    // A per-type name may lack the token although the template has it; it is then used as it
    // stands and its type keeps to one file.
    if (at == rgo::String::npos) return baseName + name;
    for (;; --n) {
        rgo::String text(name);
        text.Replace(at, kUniqueTokenLength, Number3(n));
        rgo::String candidate = baseName + text;
        FileImp** slot = MemberSlot(candidate);
        if (slot == members.End() || KeyOf(*slot).CompareNoCase(candidate) != 0) return candidate;
    }
}

// Gives the first member whose name is not less than `path`, which may be End() or a different
// name, so callers must still compare before they treat it as a match.
FileImp** FileGroupImp::MemberSlot(const rgo::String& path) const {
    auto* first = const_cast<FileImp**>(members.Begin());
    auto* last = const_cast<FileImp**>(members.End());
    return std::lower_bound(first, last, path, [](const FileImp* member, const rgo::String& key) {
        return rgo::LessNoCase()(KeyOf(member), key);
    });
}

// The pointer returned is borrowed: the list keeps the reference. A member already in the list is
// returned whatever the mode, so mode 0 never makes an open file anew.
FileImp* FileGroupImp::MemberGet(const rgo::String& path, std::uint8_t mode) {
    FileImp** slot = MemberSlot(path);
    if (slot != members.End() && KeyOf(*slot).CompareNoCase(path) == 0) return *slot;
    // The header itself is never a member file: making it anew would empty it.
    if (path.CompareNoCase(groupPath) == 0) {
        rgo::String message(u"Unable to open \"");
        message += path;
        message += u"\" as a bulk file: it is the header file!";
        throw Exception(code::kOpenFailed, message, "FileGroup", 135);
    }
    // Kept as an index because the Reserve below may move the array and leave `slot` pointing into
    // the old one.
    const std::uint32_t index = static_cast<std::uint32_t>(slot - members.Begin());
    // Capacity grows 0, 4, 12, 28. Reserving ahead of Create means that a lack of memory shows
    // before there is a member that nobody owns.
    members.Reserve(members.Size() + 1 > members.Capacity() ? members.Capacity() * 2 + 4
                                                            : members.Capacity());
    FileImp* member = FileImp::Create(path, defaultByteOrder, mode, readOnly != 0);
    // A member opened late gets the growth settings the group holds by now; earlier members got
    // them through GrowthSet.
    member->GrowthSet(&growthFactor, &dynamic);
    // Room was made: the insertion cannot fail.
    members.PushBack(member);
    // Moves the new member from the end to its sorted place: a, c, d, b with index 1 becomes a, b,
    // c, d.
    std::rotate(members.At(index), members.End() - 1, members.End());
    return member;
}

FileImp* FileGroupImp::FileForTypeGet(std::uint32_t dataType) {
    // Tested before a name is built, so that an unknown type does not leave an empty file behind.
    if (SizeOfTypeOrZero(dataType) == 0) {
        throw Exception(code::kTypeNotHandled, u"Data type unknown at this method!", "FileGroup",
                        152);
    }
    return MemberGet(FileNameBuild(dataType), 0);
}

IChannel* FileGroupImp::ChannelOpen(const ChannelInfo& record) {
    // Mode 1, because a record describes values already stored: its file has to exist and must not
    // be created empty.
    return MemberGet(record.fileName, 1)->ChannelOpen(record);
}

IChannel* FileGroupImp::ChannelCreate(std::uint32_t dataType, const std::uint64_t* count,
                                      const void* values, std::uint32_t byteOrder) {
    // Comes before the lookup, so that a refused write does not open a member or add it to the
    // list.
    WriteAccessCheck();
    return FileForTypeGet(dataType)->ChannelCreate(dataType, count, values, byteOrder);
}

IChannel* FileGroupImp::ChannelNew(std::uint32_t dataType, std::uint32_t byteOrder) {
    WriteAccessCheck();
    return FileForTypeGet(dataType)->ChannelNew(dataType, byteOrder);
}

IChannel* FileGroupImp::ChannelAppendSized(IChannel* channel, const std::uint64_t* count) {
    WriteAccessCheck();
    // The target member follows from the data type, not from the file the channel is in. FileImp
    // copies only channels of its own and throws for one that another member owns.
    return FileForTypeGet(channel->InfoGet()->dataType)->ChannelAppendSized(channel, count);
}

IChannel* FileGroupImp::ChannelAppend(IChannel* channel) {
    WriteAccessCheck();
    return FileForTypeGet(channel->InfoGet()->dataType)->ChannelAppend(channel);
}

void FileGroupImp::Compact(std::int16_t threshold) {
    WriteAccessCheck();
    // A member that throws ends the loop: those before it are packed, those after it are
    // untouched.
    for (FileImp* member : Items(members)) member->Compact(threshold);
}

void FileGroupImp::Flush() {
    WriteAccessCheck();
    for (FileImp* member : Items(members)) member->Flush();
}

std::int16_t FileGroupImp::UnusedPercentGet() {
    // Also keeps the division below from dividing by zero.
    if (members.Size() == 0) return 0;
    std::int64_t sum = 0;
    for (FileImp* member : Items(members)) sum += member->UnusedPercentGet();
    // A plain mean that ignores file sizes: a large member at 10 and a tiny one at 90 give 50.
    return static_cast<std::int16_t>(sum / static_cast<std::int64_t>(members.Size()));
}

bool FileGroupImp::DataTypeSupported(const std::int32_t* dataType) {
    return DataTypeStorable(*dataType);
}

std::uint64_t FileGroupImp::SizeGet() {
    std::uint64_t sum = 0;
    for (FileImp* member : Items(members)) sum += member->SizeGet();
    return sum;
}

void FileGroupImp::GrowthSet(const double* factor, const std::uint8_t* dynamicFlag) {
    // Stored as given, for members opened later; each member raises a factor below 1.0 to 1.0 for
    // itself.
    growthFactor = *factor;
    dynamic = *dynamicFlag;
    for (FileImp* member : Items(members)) member->GrowthSet(factor, dynamicFlag);
}

void FileGroupImp::StatisticsReset() {
    for (FileImp* member : Items(members)) member->StatisticsReset();
}

void FileGroupImp::StatisticsGet(FileStatistics* statistics) {
    statistics->Zero();
    std::uint64_t averages = 0;
    for (FileImp* member : Items(members)) {
        FileStatistics one;
        member->StatisticsGet(&one);
        statistics->freeRangeCount += one.freeRangeCount;
        // Averages are summed here and divided by the member count at the end, without weighting
        // by range count: averages of 100 and 20 give 60.
        averages += one.averageFreeRange;
        statistics->largestFreeRange = std::max(statistics->largestFreeRange, one.largestFreeRange);
        // A smallest size of 0 means none seen so far. Members without free ranges are passed
        // over, since their 0 would otherwise win.
        if (one.freeRangeCount != 0 && (statistics->smallestFreeRange == 0 ||
                                        one.smallestFreeRange < statistics->smallestFreeRange)) {
            statistics->smallestFreeRange = one.smallestFreeRange;
        }
        statistics->placedInFreeRanges += one.placedInFreeRanges;
        statistics->grownIntoFreeRanges += one.grownIntoFreeRanges;
        statistics->grownAtEnd += one.grownAtEnd;
        statistics->movedToEnd += one.movedToEnd;
        statistics->foundByScans += one.foundByScans;
    }
    if (members.Size() != 0) statistics->averageFreeRange = averages / members.Size();
}

void FileGroupImp::UnusedBlocksScan() {
    for (FileImp* member : Items(members)) member->UnusedBlocksScan();
}

void FileGroupImp::FileNameTemplateSet(const rgo::String& newTemplate) {
    // Copied before the first change, so that a failed copy leaves the names in force as they
    // were.
    rgo::String stored(newTemplate);
    // Only the flags are cleared; the old texts stay in typeNames but are no longer looked at.
    for (std::uint32_t i = 0; i < kTypeSlots; ++i) typeNameSet[i] = 0;
    uniqueNumbers = newTemplate.Find(rgo::String(kUniqueToken)) != rgo::String::npos ? 1 : 0;
    nameTemplate.Swap(stored);
}

// A type number of 18 or more is ignored without an error. uniqueNumbers is not touched, so a
// token in this name is replaced only while the template contains one too.
void FileGroupImp::FileNameForTypeSet(std::uint32_t dataType, const rgo::String& name) {
    if (dataType >= kTypeSlots) return;
    typeNames[dataType] = name;
    typeNameSet[dataType] = 1;
}

void FileGroupImp::CompactPrepare(std::int16_t threshold) {
    WriteAccessCheck();
    for (FileImp* member : Items(members)) member->CompactPrepare(threshold);
}

void FileGroupImp::CompactTakeOver() {
    for (FileImp* member : Items(members)) member->CompactTakeOver();
}

void FileGroupImp::CompactDrop() noexcept {
    for (FileImp* member : Items(members)) member->CompactDrop();
}

void FileGroupImp::CompactUndo() {
    bool failed = false;
    // A placeholder, needed because an Exception must be built with values; it is thrown only
    // after a caught one has replaced it.
    Exception first(0, rgo::String(), "FileGroup", 0);
    // Testing before decrementing lets the unsigned index stop after 0 and skips the loop for an
    // empty group.
    for (std::uint32_t i = members.Size(); i-- != 0;) {
        try {
            (*members.At(i))->CompactUndo();
        } catch (const Exception& e) {
            if (!failed) first = e;
            failed = true;
        }
    }
    if (failed) throw first;
}

void FileGroupImp::FreedRangesCommit() noexcept {
    for (FileImp* member : Items(members)) member->FreedRangesCommit();
}

IFile* FileCreate(std::uint32_t kind, const rgo::String& path, std::uint32_t defaultByteOrder,
                  std::uint8_t openMode, const std::uint8_t* readOnly) {
    // The open mode is dropped for a group because MemberGet is told per call whether to open or
    // to make a file.
    if (kind == 0) return FileGroupImp::Create(path, defaultByteOrder, readOnly);
    if (kind == 1) return FileImp::Create(path, defaultByteOrder, openMode, *readOnly != 0);
    throw Exception(code::kUnknownFileKind, u"Unknown file type", "FileGroup", 280);
}

}  // namespace oq::util::file::bin
