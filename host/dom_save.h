// The writer of one XML file: it saves a DOM document as UTF-8 XML, every carriage return as
// "&#xD;". A save replaces the whole file through FileReplacement (foundation/file_replace.h):
// the document goes to an owner-only temporary beside the target, which is flushed, given the
// target's permissions and renamed over the target once it is complete, and the folder is
// synced, so that a failed save leaves the old file as it was and a finished one is durable.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMImplementation.hpp>

#include "foundation/file_io_ptr.h"
#include "foundation/string_base.h"

namespace oq::xml::dom {

class Save {
  public:
    // Without readOnly, with openExisting, a file carrying the read-only attribute makes the
    // writer read-only. With lockFile the file is opened now and held until the writer ends:
    // read-write and unshared, or read-only when opening for writing was refused (access
    // denied); openExisting false creates or empties it at once. `effectiveReadOnly` receives
    // the final read-only flag. File-layer failures throw through QRV::FileErrorThrow.
    Save(const oq::rgo::String& path, bool readOnly, bool openExisting, bool lockFile,
         bool& effectiveReadOnly);
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;
    virtual ~Save();

    // Replaces the file with the document. A read-only writer throws
    // "domSave(65): ERROR(83): '<path>' has been opened readonly and cannot be written." and
    // touches nothing. An existing file must open for writing (the held file proves it when
    // locked), else the file layer's refusal is thrown and nothing is replaced. A symbolic link
    // keeps pointing at the file it names, which is replaced. File-layer failures throw through
    // QRV::FileErrorThrow, a transcoding failure throws bare host error 65, exceptions of the
    // XML library (a DOMLSException for every error the serializer signals) pass unchanged;
    // after any of them the file is untouched and no temporary file is left. Once the file is
    // replaced only a failed folder sync is thrown (ReplacedGet() then tells it apart): a held
    // file that cannot be opened again after its replacement is held again at the next Write.
    // The implementation and the handler may be null.
    void Write(const xercesc::DOMDocument* document, bool pretty,
               xercesc::DOMImplementation* implementation, xercesc::DOMErrorHandler* errorHandler);

    // From now on the writer is read-only (a file set that turned read-only after the writer
    // was made); the held file stays held.
    void ReadOnlySet() noexcept { readOnly = true; }
    bool ReadOnlyGet() const noexcept { return readOnly; }
    // The refusal of Write up front: for a read-only writer the "domSave(65): ERROR(83): ..."
    // error, else nothing.
    void WritableCheck() const;

    // True once the last Write has renamed the new file over the target, also when it threw
    // afterwards because the folder could not be synced (the new content is then in place but
    // may not survive a power loss; the save may simply be repeated). False after a failure
    // that left the old file as it was.
    bool ReplacedGet() const { return replaced; }

  private:
    // Makes the output when there is none and opens it with `mode` (1: an existing file).
    void OutputOpen(std::uint8_t mode);
    // Holds the file again after its replacement; when that fails the writer holds nothing
    // until its next Write.
    void HoldAgain() noexcept;
    void Replace(const xercesc::DOMDocument* document, bool pretty,
                 xercesc::DOMImplementation* implementation,
                 xercesc::DOMErrorHandler* errorHandler);

    bool lockFile;
    bool readOnly;
    bool openExisting;
    bool written = false;
    bool replaced = false;
    oq::rgo::String path;
    oq::util::file::FileIOPtr output;
};

}  // namespace oq::xml::dom
