/*
 * Turns bytes into Base64 text and back. Both encode overloads hand a pointer and a size to one
 * helper, which takes three bytes at a time and packs them into a 24-bit number cut into four
 * 6-bit indices. Decoding looks each character up in a table built at compile time from the same
 * alphabet, gathers four into a group and gives up at the first character that breaks the form.
 */
#include "platform/Base64.h"

#include <array>

namespace engine {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -2;
constexpr int8_t kSpace = -3;

// Starts with every entry invalid, so only characters named here are accepted. The markers are
// negative and cannot be mistaken for the values 0 to 63.
constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    t['='] = kPad;
    for (char c : {' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] = kSpace;
    return t;
}
constexpr auto kTable = makeTable();

std::string encodeBytes(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // "Man" packs to 0x4D616E, whose four indices 19, 22, 5 and 46 give "TWFu".
        uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = size - i;
    // A lone "M" gives 0x4D0000, so indices 19 and 16, then padding: "TQ==".
    if (rest == 1) {
        uint32_t n = uint32_t{data[i]} << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t n = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}
}  // namespace

std::string Base64::encode(const std::vector<uint8_t>& bytes) { return encodeBytes(bytes.data(), bytes.size()); }

std::string Base64::encode(std::string_view bytes) {
    return encodeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::vector<uint8_t>> Base64::decode(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int filled = 0;  // characters of the current group, padding included
    int pads = 0;
    bool ended = false;  // a padded group closed the text
    for (char ch : text) {
        // The cast matters where char is signed: a byte above 127 would otherwise index before the
        // table.
        int8_t v = kTable[static_cast<unsigned char>(ch)];
        // Skipped before the ended test, so a newline after the padding is still accepted.
        if (v == kSpace) continue;
        if (v == kInvalid || ended) return std::nullopt;
        if (v == kPad) {
            // "=" may only fill the last one or two places of a group.
            if (filled < 2) return std::nullopt;
            ++pads;
        } else {
            if (pads > 0) return std::nullopt;
            // The first character lands at bit 18, the fourth at bit 0.
            group |= static_cast<uint32_t>(v) << (6 * (3 - filled));
        }
        if (++filled < 4) continue;
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (pads < 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (pads < 1) out.push_back(static_cast<uint8_t>(group));
        // Bits the padding leaves unused must be zero, or two texts would decode alike.
        if ((pads == 1 && (group & 0xFF) != 0) || (pads == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        ended = pads > 0;
        group = 0;
        filled = 0;
        pads = 0;
    }
    // Text that stops inside a group is refused; empty text decodes to no bytes.
    if (filled != 0) return std::nullopt;
    return out;
}

}  // namespace engine
