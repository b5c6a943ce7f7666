// The maker's namespace base, shared by the whole system: the format's XML namespace and the
// built-in base model's URI are the base followed by a fixed path.
#pragma once

#include <cstddef>

namespace DataCache {

inline constexpr char16_t kNamespaceBase[] = u"http://www.velmaric.example/";

namespace detail {
template <std::size_t N>
struct JoinedText {
    char16_t text[N];
};
template <std::size_t N, std::size_t M>
constexpr JoinedText<N + M - 1> Join(const char16_t (&a)[N], const char16_t (&b)[M]) {
    JoinedText<N + M - 1> joined{};
    for (std::size_t i = 0; i + 1 < N; ++i) joined.text[i] = a[i];
    for (std::size_t i = 0; i < M; ++i) joined.text[N - 1 + i] = b[i];
    return joined;
}
inline constexpr auto kSchemaNamespace = Join(kNamespaceBase, u"Schemas/KOR/1_0");
inline constexpr auto kBaseModelUri = Join(kNamespaceBase, u"DataModels/KOR/1_0");
inline constexpr auto kReportModelUri = Join(kNamespaceBase, u"datamodels/pelvor/report/1_1");
}  // namespace detail

// The format's XML namespace and the URI of the built-in base model.
inline constexpr const char16_t* kSchemaNamespace = detail::kSchemaNamespace.text;
inline constexpr const char16_t* kBaseModelUri = detail::kBaseModelUri.text;
// The report model, whose enumeration defaults may name no item (compared without case).
inline constexpr const char16_t* kReportModelUri = detail::kReportModelUri.text;

}  // namespace DataCache
