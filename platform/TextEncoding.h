#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// UTF-8 text as UTF-16 code units, low byte first, without a byte-order mark: the form the
// maker kit's saved games carry. A byte that starts no valid UTF-8 sequence is written as U+FFFD.
std::vector<uint8_t> toUtf16LE(std::string_view utf8);
// Back to UTF-8; nothing for an odd byte count or an unpaired surrogate.
std::optional<std::string> fromUtf16LE(const std::vector<uint8_t>& bytes);

}  // namespace engine
