/*
 * Builds and destroys the log of a Config and applies the two setters that do more than store a
 * value. LogCreate and LogDelete form a pair: both use the platform's allocator, so neither may
 * change alone.
 */
#include "host/config.h"

#include <cstddef>
#include <new>

#include "foundation/file_functions.h"
#include "foundation/path.h"
#include "host/error_value.h"
#include "host/log.h"
#include "platform/alloc.h"

namespace {

using DataCache::Logging::ILogImp;

static_assert(alignof(ILogImp) <= alignof(std::max_align_t),
              "the platform's allocator aligns for every fundamental type only");

// A log in a block of the platform's allocator, so that a refused allocation shows as null.
ILogImp* LogCreate(const oq::rgo::String& fileName) {
    void* block = oq::platform::Alloc(sizeof(ILogImp));
    if (block == nullptr) {
        throw DataCache::ToIntMsgVq("Config", 82, DataCache::cErrOutOfMemory)
            << u"Out of memory: Unable to create log object.";
    }
    // Placement new does not free the block when the constructor throws, so it is freed here
    // before the exception goes on.
    try {
        return new (block) ILogImp(fileName, 0);
    } catch (...) {
        oq::platform::Free(block);
        throw;
    }
}

}  // namespace

void Config::LogDelete::operator()(DataCache::Logging::ILog* log) const noexcept {
    log->~ILog();
    oq::platform::Free(log);
}

Config::Config()
    : log(LogCreate(
          oq::rgo::osdep::PathCombine(oq::util::file::TempPathGet(), u"korQrvPlugin.log"))) {}

Config::~Config() = default;

void Config::ForceReadOnlySet(bool value) {
    // Once true, the flag stays: a later call with false leaves it set and even restores readOnly
    // if ReadOnlySet had cleared it.
    if (!forceReadOnly) {
        forceReadOnly = value;
    }
    if (forceReadOnly && !readOnly) {
        readOnly = true;
    }
}

void Config::PrettySet(bool value) {
    pretty = value;
    prettyGiven = true;
}
