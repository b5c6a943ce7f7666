/*
 * Loads the plugin module, resolves its two exports, starts it and asks its factory for objects,
 * turning failures along the way into a Failure with readable text. The constructor must finish
 * before MakeObject can use factory, and the destructor unloads the code those objects run in. The
 * conversions at the end carry text between UTF-16 and UTF-8 and put U+FFFD in place of surrogates
 * that do not pair and of bytes that do not decode.
 */
#include "tools/korqrv/library.h"

#include "platform/module.h"

namespace korqrv {

Library::Library(const std::u16string& path) {
    module = oq::platform::ModuleLoad(path.c_str());
    if (module == nullptr) throw Failure{"cannot load the plugin library " + Utf8(path)};
    auto driverInit = reinterpret_cast<DataCache::plugin::DriverInitFunction>(
        oq::platform::ModuleExportGet(module, DataCache::plugin::kDriverInitName));
    factory = reinterpret_cast<DataCache::plugin::FactoryFunction>(
        oq::platform::ModuleExportGet(module, DataCache::plugin::kFactoryName));
    // A constructor that throws does not run the destructor, so this path and the failed start
    // below free the module themselves.
    if (driverInit == nullptr || factory == nullptr) {
        oq::platform::ModuleFree(module);
        throw Failure{Utf8(path) + " does not export " + DataCache::plugin::kDriverInitName +
                      " and " + DataCache::plugin::kFactoryName};
    }
    DataCache::ToIntMsgVq status;
    driverInit(module, 0, &status);
    if (status.CodeGet() != 0) {
        // The text is copied out before the module is unloaded.
        const std::string text = Utf8(status.TextGet().CStr(), status.TextGet().Length());
        oq::platform::ModuleFree(module);
        throw Failure{"the plugin library did not start: " + text};
    }
}

Library::~Library() {
    oq::platform::ModuleFree(module);
}

void* Library::MakeObject(DataCache::IHostVq* host, const DataCache::GUID& id) {
    void* object = nullptr;
    DataCache::ToIntMsgVq status;
    factory(host, nullptr, &id, &object, &status);
    // Status 0 with a null object counts as a failure too, so Make does not return null.
    if (status.CodeGet() != 0 || object == nullptr) {
        std::string text = Utf8(status.TextGet().CStr(), status.TextGet().Length());
        if (text.empty()) text = "host error " + std::to_string(status.CodeGet());
        throw Failure{"the plugin library gave no object: " + text};
    }
    return object;
}

std::string Utf8(const char16_t* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t point = text[i];
        if (point >= 0xD800 && point < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i consumes the low half.
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (point >= 0xD800 && point < 0xE000) {
            // A high half at the very end of the text also lands here, because the test above
            // needs a following unit.
            point = 0xFFFD;
        }
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return out;
}

std::string Utf8(const std::u16string& text) {
    return Utf8(text.data(), text.size());
}

std::u16string Utf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t point = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            point = lead;
        } else {
            const std::size_t want = (lead & 0xE0) == 0xC0   ? 2
                                     : (lead & 0xF0) == 0xE0 ? 3
                                     : (lead & 0xF8) == 0xF0 ? 4
                                                             : 0;
            if (want != 0 && i + want <= text.size()) {
                // The mask keeps the lead byte's payload, 0x1F, 0x0F or 0x07 for two, three or
                // four bytes. E2 9C 93 starts as 2, becomes 0x9C and then 0x2713.
                std::uint32_t value = lead & (0x7F >> want);
                bool valid = true;
                for (std::size_t k = 1; k < want && valid; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    valid = (next & 0xC0) == 0x80;
                    value = (value << 6) | (next & 0x3F);
                }
                // When this fails, length stays 1: one U+FFFD is written for the lead byte alone
                // and decoding resumes at the next byte, so a broken sequence does not swallow the
                // text after it.
                if (valid && value <= 0x10FFFF && !(value >= 0xD800 && value < 0xE000)) {
                    point = value;
                    length = want;
                }
            }
        }
        if (point >= 0x10000) {
            // The reverse of the pairing in Utf8: 0x1F600 leaves 0xF600, which splits into D83D
            // and DE00.
            out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(point);
        }
        i += length;
    }
    return out;
}

}  // namespace korqrv
