#include "tools/korqrv/values.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/string_base.h"
#include "foundation/time_text.h"
#include "foundation/timestamp.h"
#include "host/interfaces/plugin_instance.h"
#include "tools/korqrv/library.h"

namespace korqrv {

namespace {

template <class T>
std::string Number(T value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string FloatText(double value, bool single) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    return single ? Number(static_cast<float>(value)) : Number(value);
}

std::string TimeText(const oq::rgo::Timestamp& time) {
    oq::rgo::String text;
    oq::util::conv::TimeFormatDefault(time, text);
    return Utf8(text.CStr(), text.Length());
}

}  // namespace

const char* TypeName(std::uint32_t tag) {
    switch (tag) {
        case 1:
            return "u8";
        case 2:
            return "i16";
        case 3:
            return "i32";
        case 4:
            return "i64";
        case 5:
            return "f32";
        case 6:
            return "f64";
        case 7:
            return "time";
        case 8:
            return "string";
        case 9:
            return "ref";
        case 11:
            return "u64";
        case 12:
            return "u32";
        case 13:
            return "u16";
        case 14:
            return "i8";
        default:
            return "?";
    }
}

std::uint32_t TypeSize(std::uint32_t tag) {
    switch (tag) {
        case 1:
        case 14:
            return 1;
        case 2:
        case 13:
            return 2;
        case 3:
        case 5:
        case 12:
            return 4;
        case 4:
        case 6:
        case 11:
            return 8;
        case 7:
            return 16;
        default:
            return 0;
    }
}

std::string ValueText(const DataCache::ValueArrayVq& values, std::int32_t index) {
    switch (values.TypeGet()) {
        case 1:
            return Number(values.ElementGet<std::uint8_t>(index));
        case 2:
            return Number(values.ElementGet<std::int16_t>(index));
        case 3:
            return Number(values.ElementGet<std::int32_t>(index));
        case 4:
            return Number(values.ElementGet<std::int64_t>(index));
        case 5:
            return FloatText(values.ElementGet<float>(index), true);
        case 6:
            return FloatText(values.ElementGet<double>(index), false);
        case 7:
            return TimeText(values.ElementGet<oq::rgo::Timestamp>(index));
        case 8: {
            const oq::rgo::String& text = values.ElementGet<oq::rgo::String>(index);
            return Utf8(text.CStr(), text.Length());
        }
        case 9: {
            DataCache::IPluginInstanceVq* instance =
                values.ElementGet<DataCache::IPluginInstanceVq*>(index);
            return instance != nullptr ? Number(instance->IdGet()) : "null";
        }
        case 11:
            return Number(values.ElementGet<std::uint64_t>(index));
        case 12:
            return Number(values.ElementGet<std::uint32_t>(index));
        case 13:
            return Number(values.ElementGet<std::uint16_t>(index));
        case 14:
            return Number(values.ElementGet<std::int8_t>(index));
        default:
            return "?";
    }
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto unit = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (unit < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[unit >> 4];
            out += kHex[unit & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string ValueJson(const DataCache::ValueArrayVq& values, std::int32_t index) {
    const std::uint32_t tag = values.TypeGet();
    if (tag == 8 || tag == 7) return JsonString(ValueText(values, index));
    if (tag == 9) {
        DataCache::IPluginInstanceVq* instance =
            values.ElementGet<DataCache::IPluginInstanceVq*>(index);
        return instance != nullptr ? "{\"ref\": " + Number(instance->IdGet()) + "}" : "null";
    }
    if (tag == 5 || tag == 6) {
        const double value =
            tag == 5 ? values.ElementGet<float>(index) : values.ElementGet<double>(index);
        if (!std::isfinite(value)) return JsonString(ValueText(values, index));
    }
    return ValueText(values, index);
}

bool SameValues(const DataCache::ValueArrayVq& a, const DataCache::ValueArrayVq& b) {
    if (a.TypeGet() != b.TypeGet() || a.CountGet() != b.CountGet()) return false;
    const std::uint32_t tag = a.TypeGet();
    for (std::int32_t i = 0; i < a.CountGet(); ++i) {
        if (tag == 8) {
            if (a.ElementGet<oq::rgo::String>(i).Compare(b.ElementGet<oq::rgo::String>(i)) != 0) {
                return false;
            }
        } else if (tag == 9) {
            auto* x = a.ElementGet<DataCache::IPluginInstanceVq*>(i);
            auto* y = b.ElementGet<DataCache::IPluginInstanceVq*>(i);
            if ((x == nullptr) != (y == nullptr)) return false;
            if (x != nullptr && x->IdGet() != y->IdGet()) return false;
        }
    }
    if (tag == 8 || tag == 9) return true;
    const std::uint32_t size = TypeSize(tag);
    return size != 0 && std::memcmp(a.DataGet(), b.DataGet(),
                                    static_cast<std::size_t>(a.CountGet()) * size) == 0;
}

}  // namespace korqrv
