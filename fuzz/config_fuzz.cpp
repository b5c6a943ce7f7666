// The open parameters as a host passes them: one or two parameter texts (split at the first NUL
// byte) read by one Config, as a bare path or an XML fragment. A failure must be a host error
// value or a bare host code; anything else, a crash, a leak or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/host_error_code.h"
#include "foundation/string_base.h"
#include "fuzz/fuzz_support.h"
#include "host/config.h"
#include "host/error_value.h"
#include "host/log.h"

namespace {

void TextParse(Config& config, const std::uint8_t* data, std::size_t size) {
    const std::u16string text = oq::fuzz::Utf16(data, size);
    try {
        config.Parse(oq::rgo::String(text.data(), static_cast<std::uint32_t>(text.size())));
    } catch (const DataCache::ToIntMsgVq&) {
    } catch (DataCache::cErrCodeVq) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    oq::fuzz::ProcessStart();
    Config config;
    const auto* split = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t first = split != nullptr ? static_cast<std::size_t>(split - data) : size;
    TextParse(config, data, first);
    if (split != nullptr) TextParse(config, split + 1, size - first - 1);
    // What the document and the include layer read afterwards.
    (void)config.FileNameGet().Length();
    (void)config.TargetModelsGet().Length();
    config.LogGet()->Close();
    return 0;
}
