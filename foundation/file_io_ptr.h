// The holder of an IFileIO: releases its object when destroyed. Move-only.
#pragma once

#include "foundation/file_io.h"

namespace oq::util::file {

class FileIOPtr {
  public:
    FileIOPtr() noexcept = default;
    // Holds `object`; with addRef the holder takes a reference of its own, else it takes over
    // the caller's.
    FileIOPtr(IFileIO* object, bool addRef) noexcept : object(object) {
        if (object != nullptr && addRef) object->AddRef();
    }
    ~FileIOPtr() { Reset(); }
    FileIOPtr(FileIOPtr&& other) noexcept : object(other.Detach()) {}
    FileIOPtr& operator=(FileIOPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            object = other.Detach();
        }
        return *this;
    }
    FileIOPtr(const FileIOPtr&) = delete;
    FileIOPtr& operator=(const FileIOPtr&) = delete;

    IFileIO* Get() const noexcept { return object; }
    IFileIO* operator->() const noexcept { return object; }
    IFileIO& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    // Gives up the object without releasing it.
    IFileIO* Detach() noexcept {
        IFileIO* held = object;
        object = nullptr;
        return held;
    }
    // Releases the object, if any.
    void Reset() noexcept {
        if (object != nullptr) Detach()->Release();
    }

  private:
    IFileIO* object = nullptr;
};

}  // namespace oq::util::file
