#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Standard Base64 (RFC 4648 alphabet, "=" padding), the form byte arrays take in JSON and form posts.
class Base64 {
public:
    static std::string encode(const std::vector<uint8_t>& bytes);
    static std::string encode(std::string_view bytes);

    // Strict: whole groups of four, padding only at the end, unused bits zero. ASCII whitespace
    // between characters is skipped, as kits wrap long lines. Nothing on any other deviation.
    static std::optional<std::vector<uint8_t>> decode(std::string_view text);
};

}  // namespace engine
