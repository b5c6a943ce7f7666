/*
 * Picks the file and model URI to read for a requested URI, applying a list of target models. The
 * constructor turns the list into a set, Resolve compares a virtual address with it through the
 * version rules of uriHelper, and FileOf turns the chosen URI into a path. Resolve leaves its
 * outcome in `matched` and `compatible`, which TargetModelCheck reads, so the check belongs after
 * the resolutions it is to judge. The two create functions build the object in a block from the
 * platform's allocator, and Release gives that block back.
 */
#include "model/uri_resolver.h"

#include <cstddef>
#include <new>

#include "host/error_value.h"
#include "model/uri_helper.h"
#include "platform/alloc.h"

namespace QRV {

namespace {

using oq::rgo::String;

// The object is built by placement new in a block from oq::platform::Alloc, so its alignment may
// not be stricter than that.
static_assert(alignof(UriResolverImp) <= alignof(std::max_align_t),
              "the platform's allocator aligns for every fundamental type only");

}  // namespace

UriResolverImp::UriResolverImp(DataCache::IKorInfoVq* info, const String& baseDir,
                               const String& targetList, bool strict,
                               oq::rgo::osdep::PathStyle style)
    : baseDir(baseDir), info(info), strict(strict), style(style) {
    // Tokens between runs of blanks; only U+0020 delimits.
    const char16_t* at = targetList.Begin();
    const char16_t* const end = targetList.End();
    while (at != end) {
        while (at != end && *at == u' ') ++at;
        if (at == end) break;
        const char16_t* tokenEnd = at;
        while (tokenEnd != end && *tokenEnd != u' ') ++tokenEnd;
        const String token(at, tokenEnd);
        // The first bad token ends the construction. A tab or line break does not delimit, so it
        // stays part of its token.
        if (!uriHelper::IsVirtualAddress(token)) {
            throw DataCache::ToIntMsgVq("UriResolverImp", 45, DataCache::cErrUnavailable)
                << u"'" << token
                << u"' is not a valid target model. Only virtual addresses are "
                   u"allowed.";
        }
        // The set orders without case, so targets that differ only in case are kept once.
        targets.insert(token);
        at = tokenEnd;
    }
}

String UriResolverImp::FileOf(const String& uri, const String& suffix) const {
    const uriHelper helper(info.Get(), baseDir, uri, suffix, style);
    return helper.ResolveNormalised();
}

void UriResolverImp::Resolve(const String& uri, const String& suffix, String& path,
                             String& modelUri) {
    // Without targets, or for a URL or path, the rules are skipped and neither flag changes.
    if (!targets.empty() && uriHelper::IsVirtualAddress(uri)) {
        // A target that takes the model unchanged wins over any that would map it onto itself.
        bool accepted = false;
        for (const String& target : targets) {
            // With target 1_1 a request for 1_0 is accepted here and its own file is read.
            // `compatible` is not cleared again, so one such model satisfies a strict resolver
            // from then on.
            if (uriHelper::IsNotNewer(target, uri)) {
                compatible = true;
                accepted = true;
                break;
            }
        }
        if (!accepted) {
            for (const String& target : targets) {
                // With target 1_0 a request for 1_2 ends here, and the file and URI of 1_0 are
                // handed out instead. If several targets fit, the first in the set's order is
                // taken.
                if (uriHelper::IsCompatibleNewer(target, uri)) {
                    // Found before the flag and the outputs are set, so a throw from FileOf leaves
                    // them as they were.
                    String file = FileOf(target, suffix);
                    matched = true;
                    modelUri = target;
                    path.Swap(file);
                    return;
                }
            }
        }
    }
    // Also reached when no target fits: the URI's own file is still returned, and the refusal is
    // left to TargetModelCheck.
    String file = FileOf(uri, suffix);
    modelUri = uri;
    path.Swap(file);
}

void UriResolverImp::PathResolve(const String& uri, const String& suffix, String& path) {
    String modelUri;
    Resolve(uri, suffix, path, modelUri);
}

void UriResolverImp::PathResolveExt(const String& uri, const String& extension, String& path) {
    String file;
    PathResolve(uri, u".xml", file);
    String drive;
    String directory;
    String name;
    String oldExtension;
    oq::rgo::osdep::PathSplit(file, drive, directory, name, oldExtension, style);
    // uriHelper adds the suffix to virtual addresses only, so a file without an extension comes
    // from a URL or path. `extension` is joined as given and must bring its own dot.
    if (oldExtension.IsEmpty()) {
        path = file + extension;
    } else {
        path = drive + directory + name + extension;
    }
}

bool UriResolverImp::TargetModelCheck() {
    if (!strict || compatible || matched) {
        // Reading the answer clears `matched`, so a mapping is reported once; `compatible` stays.
        const bool result = matched;
        matched = false;
        return result;
    }
    DataCache::ToIntMsgVq error("UriResolverImp", 116, DataCache::cErrInvalidModel);
    error << u"The file that you tried to open does not contain a datamodel that is compatible "
             u"with the application's target models (";
    for (const String& target : targets) {
        error << target << u" ";
    }
    error << u"). The file version cannot be read with your version of the application. To read "
             u"this file you have to upgrade your application.";
    throw error;
}

std::uint32_t UriResolverImp::AddRef() {
    return ++refCount;
}

std::uint32_t UriResolverImp::Release() {
    if (--refCount != 0) return refCount;
    // The memory came from the platform's allocator, so the destructor is called by hand and the
    // block freed there, not with delete. No member may be touched afterwards, hence the literal
    // 0.
    this->~UriResolverImp();
    oq::platform::Free(this);
    return 0;
}

UriResolver* UriResolverCreateFromInfo(DataCache::IKorInfoVq* info, const String& baseDir,
                                       const String& targetList, bool strict,
                                       oq::rgo::osdep::PathStyle style) {
    void* block = oq::platform::Alloc(sizeof(UriResolverImp));
    if (block == nullptr) {
        throw DataCache::ToIntMsgVq("UriResolverImp", 213, DataCache::cErrOutOfMemory)
            << u"Out of memory error: unable to create QRV::UriResolver interface.";
    }
    try {
        return new (block) UriResolverImp(info, baseDir, targetList, strict, style);
    } catch (...) {
        // When the constructor throws, the language destroys the members already built but does
        // not free a block given to placement new.
        oq::platform::Free(block);
        throw;
    }
}

UriResolver* UriResolverCreate(DataCache::IModelVq* model, const String& baseDir,
                               const String& targetList, bool strict,
                               oq::rgo::osdep::PathStyle style) {
    void* queried = nullptr;
    // The null test must come first, as the call goes through `model`.
    if (model == nullptr ||
        model->QueryInterface(DataCache::IID_IKorInfoVq, &queried) != DataCache::S_OK ||
        queried == nullptr) {
        throw DataCache::ToIntMsgVq("UriResolverImp", 199, DataCache::cErrInternal)
            << u"Unexpected error: unable to retrieve IKorInfoVq interface from IModelVq.";
    }
    // The holder takes its own reference; the one QueryInterface gave goes at once, before
    // anything can throw.
    auto* const info = static_cast<DataCache::IKorInfoVq*>(queried);
    const DataCache::InterfaceHolder<DataCache::IKorInfoVq> holder(info);
    info->Release();
    // The local holder keeps the interface alive until the resolver's own holder has been built
    // from it.
    return UriResolverCreateFromInfo(holder.Get(), baseDir, targetList, strict, style);
}

}  // namespace QRV
