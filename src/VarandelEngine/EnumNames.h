#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace varandel {

// One table per plain enumeration with raw strings: the case, its raw string, in declaration order.
// Names, the list of all cases and parsing all read the same table, so they cannot drift apart.
template <class E, std::size_t N> struct EnumNames {
    std::array<std::pair<E, std::string_view>, N> entries;

    constexpr std::string_view name(E value) const {
        for (const auto& [v, n] : entries)
            if (v == value) return n;
        return {};
    }
    // Exact and case-sensitive: stored raw strings are never guessed at.
    constexpr std::optional<E> fromString(std::string_view text) const {
        for (const auto& [v, n] : entries)
            if (n == text) return v;
        return std::nullopt;
    }
    constexpr std::array<E, N> allCases() const {
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i)
            out[i] = entries[i].first;
        return out;
    }
};

} // namespace varandel
