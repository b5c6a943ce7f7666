// The base of every interface exchanged with the host: our own IUnknown, GUID and HRESULT.
// The layout follows COM on x86-64 (one calling convention, no macros), so a host built against
// these declarations and the plugin agree on every table. Never include <windows.h> beside it:
// it defines the same names, some as macros.
#pragma once

#include <cstdint>
#include <cstring>

namespace DataCache {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// An interface id: 16 bytes, passed and compared as raw bytes.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) noexcept {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) noexcept { return !(a == b); }

// {00000000-0000-0000-C000-000000000046}
inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Implementations are final and delete themselves on their concrete type; the interfaces have no
// virtual destructor, which would add slots to the table.
class IUnknown {
public:
    // For a supported id: *out = the interface with a new reference, result S_OK. Otherwise
    // *out = null and E_NOINTERFACE; a null out gives E_POINTER.
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// The usual answer of QueryInterface: for a supported id, *out = self with a new reference and
// S_OK; otherwise *out = null and E_NOINTERFACE; a null out writes nothing and gives E_POINTER.
template <class Interface>
HRESULT QueryAnswer(Interface* self, bool supported, void** out) {
    if (out == nullptr) return E_POINTER;
    if (!supported) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = self;
    self->AddRef();
    return S_OK;
}

}  // namespace DataCache
