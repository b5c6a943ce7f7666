// The holder of one reference of a reference-counted engine object (a channel, a file group):
// it takes a reference when made or assigned and gives it back when destroyed or reassigned.
#pragma once

namespace oq::util::file::bin {

template <class T>
class RefHolder {
  public:
    RefHolder() noexcept = default;
    // Takes a reference of its own on `object`.
    explicit RefHolder(T* object) noexcept : object(object) {
        if (object != nullptr) object->AddRef();
    }
    ~RefHolder() { Reset(); }
    RefHolder(RefHolder&& other) noexcept : object(other.object) { other.object = nullptr; }
    RefHolder& operator=(RefHolder&& other) noexcept {
        if (this != &other) {
            Reset();
            object = other.object;
            other.object = nullptr;
        }
        return *this;
    }
    RefHolder(const RefHolder&) = delete;
    RefHolder& operator=(const RefHolder&) = delete;

    // Takes over a reference the caller holds (a new object's first one).
    static RefHolder Adopt(T* object) noexcept {
        RefHolder holder;
        holder.object = object;
        return holder;
    }

    T* Get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    void Reset() noexcept {
        if (object == nullptr) return;
        T* held = object;
        object = nullptr;
        held->Release();
    }

  private:
    T* object = nullptr;
};

}  // namespace oq::util::file::bin
