#include "host/dom_save.h"

#include <string>

#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/file_replace.h"
#include "foundation/file_win32_io.h"
#include "foundation/path.h"
#include "host/auto_dom_writer.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/file_error_throw.h"
#include "host/file_format_target.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/last_error.h"
#include "platform/link_target.h"

namespace oq::xml::dom {
namespace {

using oq::rgo::String;
using oq::util::file::FileIOPtr;
namespace code = oq::util::file::code;

[[noreturn]] void OpenFailedThrow(const char16_t* lead, const String& name, std::uint32_t line) {
    String message(lead);
    message += u" \"";
    message += name;
    message += u"\"! (";
    message += oq::util::file::SystemErrorText(oq::platform::LastErrorGet());
    message += u')';
    throw oq::util::file::Exception(code::kOpenFailed, message, "domSave", line);
}

// The file that a save replaces: the path, or the file its symbolic link names.
String ReplacedPath(const String& path) {
    std::u16string target;
    if (!oq::platform::LinkTargetResolve(path.CStr(), target)) {
        OpenFailedThrow(u"Unable to resolve the link", path, 40);
    }
    return String(target.c_str(), static_cast<std::uint32_t>(target.size()));
}

}  // namespace

Save::Save(const String& path, bool readOnly, bool openExisting, bool lockFile,
           bool& effectiveReadOnly)
    : lockFile(lockFile), readOnly(readOnly), openExisting(openExisting), path(path) {
    effectiveReadOnly = readOnly;
    try {
        if (!readOnly && openExisting) {
            if (oq::util::file::FileIsReadOnly(path)) {
                this->readOnly = true;
                effectiveReadOnly = true;
            }
            if (!lockFile) return;
            try {
                OutputOpen(1);
            } catch (const oq::util::file::Exception& error) {
                if (error.Code() != code::kAccessDenied || effectiveReadOnly) throw;
                this->readOnly = true;
                effectiveReadOnly = true;
                // A file object keeps the access it was made with: a read-only one is new.
                output.Reset();
                OutputOpen(1);
            }
        } else if (lockFile) {
            OutputOpen(openExisting ? 1 : 0);
        }
    } catch (const oq::util::file::Exception& error) {
        QRV::FileErrorThrow(error);
    }
}

Save::~Save() = default;

void Save::OutputOpen(std::uint8_t mode) {
    if (!output) output = FileIOPtr(oq::util::file::FileIOCreate(path, readOnly), false);
    output->Open(mode);
}

void Save::WritableCheck() const {
    if (readOnly) {
        DataCache::ToIntMsgVq error("domSave", 65, DataCache::cErrWriteProtected);
        error << u"'" << path << u"' has been opened readonly and cannot be written.";
        throw error;
    }
}

void Save::Write(const xercesc::DOMDocument* document, bool pretty,
                 xercesc::DOMImplementation* implementation,
                 xercesc::DOMErrorHandler* errorHandler) {
    WritableCheck();
    written = true;
    replaced = false;
    try {
        Replace(document, pretty, implementation, errorHandler);
    } catch (const oq::util::file::Exception& error) {
        QRV::FileErrorThrow(error);
    }
}

void Save::Replace(const xercesc::DOMDocument* document, bool pretty,
                   xercesc::DOMImplementation* implementation,
                   xercesc::DOMErrorHandler* errorHandler) {
    const String target = ReplacedPath(path);
    oq::platform::PathInfo info;
    const bool targetExists = oq::platform::PathInfoGet(target.CStr(), info);
    // Never replace a file this writer could not open for writing: the held file proves it,
    // else a short open does.
    if (targetExists) {
        if (lockFile) {
            OutputOpen(1);
        } else {
            FileIOPtr probe(oq::util::file::FileIOCreate(path, false), false);
            probe->Open(1);
            probe->Close();
        }
    }
    AutoDomWriter writer(pretty, implementation, errorHandler);
    oq::rgo::osdep::FileReplacement replacement;
    if (!replacement.Open(target.CStr())) {
        OpenFailedThrow(u"Unable to create a temporary file beside", target, 59);
    }
    bool complete;
    {
        // The serializer writes through the handle that created the temporary.
        FileIOPtr file(oq::util::file::FileIOBorrow(String(), replacement.Handle()), false);
        FileFormatTarget bytes(file.Get());
        complete = writer.Write(document, bytes, u"UTF-8");
    }
    if (!complete) DataCache::ErrorCodeThrow(DataCache::cErrInternal);
    // The held file cannot stay open over the replacement: Windows refuses to replace an
    // unshared open file, and on POSIX its lock would stay on the old file.
    if (output) {
        try {
            output->Close();
        } catch (...) {
            // The handle is gone all the same: hold the file again before giving up.
            if (lockFile) OutputOpen(1);
            throw;
        }
    }
    const bool committed = replacement.Commit();
    const std::uint32_t commitError = oq::platform::LastErrorGet();
    replaced = replacement.Replaced();
    if (!replaced) {
        if (lockFile) OutputOpen(1);
        oq::platform::LastErrorSet(commitError);
        OpenFailedThrow(u"Unable to replace", target, 173);
    }
    // The document is in place: a failure to hold the new file is no failure of the save, which
    // must not read as if the old file stood. The next Write holds the file again first.
    if (lockFile) HoldAgain();
    if (!committed) {
        // Only the folder sync failed: the new content is in place but not yet durable.
        oq::platform::LastErrorSet(commitError);
        OpenFailedThrow(u"Unable to commit the folder of", target, 181);
    }
}

void Save::HoldAgain() noexcept {
    try {
        OutputOpen(1);
    } catch (...) {
        output.Reset();
    }
}

}  // namespace oq::xml::dom
