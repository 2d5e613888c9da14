/*
 * Converts enum values to and from names and numbers by searching a table that each enum supplies
 * as EnumTraits<E>::entries. The searches run from the front, so when two entries share a value or
 * a name, the first one wins. Reading gives nullopt for anything outside the table, while writing
 * falls back to the number.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

template <typename E>
struct EnumEntry {
    E value;
    const char* name;
};

// Left undefined, so using an enum that has no specialisation fails to compile.
template <typename E>
struct EnumTraits;

namespace enum_detail {
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace enum_detail

// The member name of a value; a value outside the enumeration is written as its number.
template <typename E>
std::string enumName(E value) {
    for (const auto& e : EnumTraits<E>::entries)
        if (e.value == value) return e.name;
    return std::to_string(static_cast<int32_t>(value));
}

// Reads a stored member name with case ignored; a plain number of a member is accepted too.
template <typename E>
std::optional<E> parseEnum(std::string_view text) {
    for (const auto& e : EnumTraits<E>::entries)
        if (enum_detail::equalsIgnoreCase(text, e.name)) return e.value;
    if (!text.empty()) {
        int64_t v = 0;
        size_t i = (text[0] == '-') ? 1 : 0;
        if (i == text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            // The bound is tested before each digit is added, so v stops at 10000009 at most and
            // cannot overflow, however long the text is.
            if (text[i] < '0' || text[i] > '9' || v > 1000000) return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        if (text[0] == '-') v = -v;
        for (const auto& e : EnumTraits<E>::entries)
            if (static_cast<int64_t>(e.value) == v) return e.value;
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> enumFromInt(int32_t v) {
    for (const auto& e : EnumTraits<E>::entries)
        if (static_cast<int32_t>(e.value) == v) return e.value;
    return std::nullopt;
}

template <typename E>
constexpr int32_t toInt(E value) { return static_cast<int32_t>(value); }

template <typename E>
constexpr size_t enumCount() { return EnumTraits<E>::entries.size(); }
