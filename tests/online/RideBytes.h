/*
 * Converts between byte vectors and hex text, so that tests can write binary records legibly. What
 * toHex writes, fromHex reads back to the same bytes.
 */
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ridebytes {

// "01 00 0a" or "01000a" to bytes; any other character is skipped.
inline std::vector<uint8_t> fromHex(std::string_view hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    // Holds the first digit of a pair, or -1 between pairs. Skipped characters don't reset it, so
    // "0 1" gives 01, and a last digit without a partner is dropped.
    int high = -1;
    for (char c : hex) {
        int d = digit(c);
        if (d < 0) continue;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    return out;
}

template <class Bytes>
std::string toHex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        // High digit first: 0x0a becomes "0a".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace ridebytes
