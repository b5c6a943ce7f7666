// The mapping of one data-model URI (a virtual address under the maker's namespace base, a URL or
// a path) to the path of a file: a model or schema file in the host's model directory, or a file
// relative to a base folder (the header's). Also the version rules of virtual addresses.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/path.h"
#include "foundation/string_base.h"
#include "host/interface_holder.h"
#include "host/interfaces/model.h"

namespace QRV {

using oq::rgo::osdep::PathStyle;

class uriHelper {
  public:
    // `base` (the folder relative paths are resolved against) gets a trailing separator. `info`
    // may be null: the model directory is then empty.
    uriHelper(DataCache::IKorInfoVq* info, const oq::rgo::String& base, const oq::rgo::String& uri,
              const oq::rgo::String& suffix, PathStyle style = oq::rgo::osdep::kNativeStyle);
    uriHelper(const uriHelper&) = delete;
    uriHelper& operator=(const uriHelper&) = delete;
    virtual ~uriHelper();

    // The maker's namespace base + "DataModels/", compared without case, and more after it.
    bool IsVirtualAddress() const { return IsVirtualAddress(uri); }
    static bool IsVirtualAddress(const oq::rgo::String& text);
    // The text contains "://".
    static bool HasScheme(const oq::rgo::String& text);
    // A URL gets a trailing '/', any other non-empty text the style's separator, unless it ends
    // in one already (in the POSIX style either separator counts); "" stays "".
    oq::rgo::String SeparatorEnsure(const oq::rgo::String& text) const;
    // The host's model directory; empty without an info interface.
    oq::rgo::String ModelDirectoryGet() const;
    // The text without the units of `set` at both ends.
    static oq::rgo::String Trim(const oq::rgo::String& text, const char16_t* set);

    // The file of the URI: a virtual address maps into the model directory (with the suffix), a
    // URL and an absolute path are only decoded, a relative path is made absolute against the
    // base (the current directory when the base is no absolute path or URL) and normalised.
    // Throws host error 80 `Data model "<uri>" not found!` for a virtual address with a "." or
    // ".." component and for a relative path that leads out of the folder it is resolved
    // against.
    oq::rgo::String Resolve() const;
    // Resolve, then every separator made the style's own; in a URL every '\' becomes '/'.
    oq::rgo::String ResolveNormalised() const;
    // The model-directory path of a virtual address, without a suffix: model directory +
    // "DataModels/<namespace path>/<version>/<namespace path and version joined by '_'>", with
    // the style's separators. The spelling of names found in the model directory without regard
    // to case replaces the URI's own (see CaseLookup).
    oq::rgo::String ModelFileGet(const oq::rgo::String& u) const;
    // "%20" becomes a blank, then "%25" becomes '%'; nothing else changes.
    static oq::rgo::String UriToPath(const oq::rgo::String& text);
    // Namespace and version numbers of a virtual address ("<namespace>/1_2_3"); false when it
    // is none or its version text is not a list of unsigned decimal numbers.
    static bool ModelUriParse(const oq::rgo::String& u, oq::rgo::String& nameSpace,
                              std::vector<std::uint32_t>& version);
    // Target t accepts model u unchanged: the same URI, or the same namespace and a version of
    // u not above t's.
    static bool IsNotNewer(const oq::rgo::String& t, const oq::rgo::String& u);
    // Model u is a newer version of target t with the same major number (or the same URI).
    static bool IsCompatibleNewer(const oq::rgo::String& t, const oq::rgo::String& u);

  private:
    // `path` (whose part from `below` on lies below the model directory) with each component
    // that does not exist as spelled replaced by the name that matches it without regard to
    // case (the exact spelling first, else the first match in ordinal order); from the first
    // component without a match on the URI's spelling stays. Unchanged when the file exists.
    oq::rgo::String CaseLookup(const oq::rgo::String& path, std::uint32_t below) const;
    bool IsSeparator(char16_t unit) const;
    char16_t Separator() const;
    [[noreturn]] void NotFoundThrow() const;

    oq::rgo::String uri;
    oq::rgo::String base;
    oq::rgo::String suffix;
    DataCache::InterfaceHolder<DataCache::IKorInfoVq> info;
    PathStyle style;
};

}  // namespace QRV
