// Holds one reference on an interface: AddRef when built from a non-null pointer, Release when
// destroyed with one.
#pragma once

namespace DataCache {

template <class Interface>
class InterfaceHolder {
public:
    explicit InterfaceHolder(Interface* pointer) noexcept : pointer_(pointer) {
        if (pointer_ != nullptr) pointer_->AddRef();
    }
    InterfaceHolder(const InterfaceHolder&) = delete;
    InterfaceHolder& operator=(const InterfaceHolder&) = delete;
    ~InterfaceHolder() {
        if (pointer_ != nullptr) pointer_->Release();
    }

    Interface* Get() const noexcept { return pointer_; }

private:
    Interface* pointer_;
};

}  // namespace DataCache
