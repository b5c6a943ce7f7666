/*
 * Hands out one of two streams: the writer, or a discarding one when an output category is masked
 * out. The writer refers to this object's file, name and output mask, so a setter's change takes
 * effect at the next write, which also opens the file if needed.
 */
#include "host/log.h"

#include "platform/console.h"
#include "platform/fs.h"

namespace DataCache::Logging {

ILogImp::ILogImp(const oq::rgo::String& fileName, std::uint32_t categoryMask)
    : fileName(fileName), categoryMask(categoryMask) {}

void ILogImp::Close() {
    file.Close();
}

void ILogImp::Flush() {
    file.Flush();
    if ((outputMask & kOutputConsole) != 0) oq::platform::ConsoleFlush();
}

// The name is kept, so a later write to the file channel creates the file anew.
void ILogImp::FileDelete() {
    file.Close();
    if (!fileName.IsEmpty()) oq::platform::FileDelete(fileName.CStr());
}

void ILogImp::FileSet(const oq::rgo::String& name, std::uint32_t mask) {
    categoryMask = mask;
    FileNameSet(name);
}

void ILogImp::MaskSet(std::uint32_t mask) {
    categoryMask = mask;
}

void ILogImp::OutputMaskSet(std::uint32_t mask) {
    outputMask = mask;
}

ILogOut& ILogImp::Error() {
    return writer << u"ERROR: ";
}

ILogOut& ILogImp::Error(const char* sourceFile, std::uint32_t line) {
    return writer << sourceFile << u"(" << line << u"): ERROR: ";
}

ILogOut& ILogImp::Warning() {
    return writer << u"Warning: ";
}

ILogOut& ILogImp::Warning(const char* sourceFile, std::uint32_t line) {
    return writer << sourceFile << u"(" << line << u"): Warning: ";
}

ILogOut& ILogImp::Out(std::uint32_t category) {
    // One shared bit is enough: with mask 6, category 2 gives 2 and is written, category 1 gives 0
    // and is discarded. Category 0 never passes.
    if ((category & categoryMask) != 0) return writer;
    return discard;
}

ILogOut& ILogImp::Out() {
    return writer;
}

void ILogImp::FileNameSet(const oq::rgo::String& name) {
    if (name.Compare(fileName) == 0) return;
    // Closing first sends text still buffered to the old file; the next write opens the new one.
    file.Close();
    fileName = name;
}

}  // namespace DataCache::Logging
