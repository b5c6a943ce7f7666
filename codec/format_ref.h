// An owned reference on a reference-counted format object (number or time format), released
// when the holder ends.
#pragma once

namespace QRV {

template <class Format>
class FormatRef {
  public:
    FormatRef() noexcept = default;
    explicit FormatRef(Format* format) noexcept : format_(format) {}
    FormatRef(const FormatRef&) = delete;
    FormatRef& operator=(const FormatRef&) = delete;
    ~FormatRef() {
        if (format_ != nullptr) format_->Release();
    }

    void Reset(Format* format) noexcept {
        if (format_ != nullptr) format_->Release();
        format_ = format;
    }
    Format* Get() const noexcept { return format_; }
    Format* operator->() const noexcept { return format_; }
    explicit operator bool() const noexcept { return format_ != nullptr; }

  private:
    Format* format_ = nullptr;
};

}  // namespace QRV
