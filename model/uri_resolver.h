// The resolver from data-model URIs to model and schema files, with the target-model rules:
// one per open or create of a header, shared by reference counting between the model reader,
// the schema generator and the model writer.
#pragma once

#include <cstdint>
#include <set>

#include "foundation/path.h"
#include "foundation/string_base.h"
#include "host/interface_holder.h"
#include "host/interfaces/model.h"

namespace QRV {

class UriResolver {
  public:
    // The file of `uri` with `suffix` (".xml", ".xsd") and the URI of the model to read, which
    // is a target model's when the target rules map the URI onto one. Throws host error 80
    // `Data model "<uri>" not found!` for a URI whose path leads out of its folder.
    virtual void Resolve(const oq::rgo::String& uri, const oq::rgo::String& suffix,
                         oq::rgo::String& path, oq::rgo::String& modelUri) = 0;
    // Resolve, keeping only the path.
    virtual void PathResolve(const oq::rgo::String& uri, const oq::rgo::String& suffix,
                             oq::rgo::String& path) = 0;
    // The path of PathResolve (uri, ".xml") with its extension replaced by `extension` (or
    // `extension` appended when it has none).
    virtual void PathResolveExt(const oq::rgo::String& uri, const oq::rgo::String& extension,
                                oq::rgo::String& path) = 0;
    // Whether a resolution mapped a model onto a target model since the last check (and clears
    // that). A strict resolver throws host error 42 when no target accepted any model.
    virtual bool TargetModelCheck() = 0;
    virtual std::uint32_t AddRef() = 0;
    // Destroys the resolver at 0 and returns 0.
    virtual std::uint32_t Release() = 0;

  protected:
    ~UriResolver() = default;
};

class UriResolverImp final : public UriResolver {
  public:
    // Throws host error 62 for a target that is not a virtual address. `info` may be null.
    UriResolverImp(DataCache::IKorInfoVq* info, const oq::rgo::String& baseDir,
                   const oq::rgo::String& targetList, bool strict,
                   oq::rgo::osdep::PathStyle style = oq::rgo::osdep::kNativeStyle);
    UriResolverImp(const UriResolverImp&) = delete;
    UriResolverImp& operator=(const UriResolverImp&) = delete;

    void Resolve(const oq::rgo::String& uri, const oq::rgo::String& suffix, oq::rgo::String& path,
                 oq::rgo::String& modelUri) override;
    void PathResolve(const oq::rgo::String& uri, const oq::rgo::String& suffix,
                     oq::rgo::String& path) override;
    void PathResolveExt(const oq::rgo::String& uri, const oq::rgo::String& extension,
                        oq::rgo::String& path) override;
    bool TargetModelCheck() override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

  private:
    ~UriResolverImp() = default;
    oq::rgo::String FileOf(const oq::rgo::String& uri, const oq::rgo::String& suffix) const;

    oq::rgo::String baseDir;
    DataCache::InterfaceHolder<DataCache::IKorInfoVq> info;
    std::set<oq::rgo::String, oq::rgo::LessNoCase> targets;
    std::uint32_t refCount = 1;
    bool matched = false;
    bool compatible = false;
    bool strict;
    oq::rgo::osdep::PathStyle style;
};

// A new resolver (count 1) on the model's info interface: host error 65 when the model is null
// or gives none, 81 when no memory is left for it, 62 for a target that is not a virtual
// address. `targetList`: target model URIs separated by blanks.
UriResolver* UriResolverCreate(DataCache::IModelVq* model, const oq::rgo::String& baseDir,
                               const oq::rgo::String& targetList, bool strict,
                               oq::rgo::osdep::PathStyle style = oq::rgo::osdep::kNativeStyle);
UriResolver* UriResolverCreateFromInfo(
    DataCache::IKorInfoVq* info, const oq::rgo::String& baseDir, const oq::rgo::String& targetList,
    bool strict, oq::rgo::osdep::PathStyle style = oq::rgo::osdep::kNativeStyle);

}  // namespace QRV
