// AddRef and Release counted on a model object, which its model owns: the count starts at 0,
// getters hand out borrowed pointers, and the model checks at its end that every count is back
// at 0. QueryInterface answers IUnknown only.
#pragma once

#include <cstdint>

#include "host/interfaces/unknown.h"
#include "testhost/ledger.h"

namespace testhost {

template <class Interface>
class Counted : public Interface {
public:
    DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override {
        return DataCache::QueryAnswer(static_cast<Interface*>(this),
                                      iid == DataCache::IID_IUnknown, out);
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        if (refs_ == 0) {
            ProblemRecord("object released more often than referenced");
            return 0;
        }
        return --refs_;
    }

    // References taken and not yet released.
    std::uint32_t RefsGet() const noexcept { return refs_; }

protected:
    Counted() = default;
    ~Counted() = default;

private:
    std::uint32_t refs_ = 0;
};

}  // namespace testhost
