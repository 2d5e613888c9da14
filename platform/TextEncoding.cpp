/*
 * Converts text between UTF-8 and UTF-16 bytes in two functions that share no state. Encoding is
 * lenient and puts U+FFFD in place of bytes it rejects, while decoding is strict and returns
 * nothing at the first bad unit. Valid UTF-8 therefore survives a round trip unchanged, but
 * rejected bytes come back as U+FFFD.
 */
#include "platform/TextEncoding.h"

namespace engine {

std::vector<uint8_t> toUtf16LE(std::string_view text) {
    std::vector<uint8_t> out;
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2, cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3, cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4, cp = c & 0x07;
        }
        if (len > 1) {
            // The length is tested before any continuation byte is read. On failure only the lead
            // byte is dropped, so E2 41 gives U+FFFD and then 'A'.
            if (i + len > text.size()) {
                len = 1, cp = 0xFFFD;
            } else {
                for (size_t k = 1; k < len; ++k) {
                    const auto b = static_cast<uint8_t>(text[i + k]);
                    if ((b >> 6) != 0x2) {
                        len = 1, cp = 0xFFFD;
                        break;
                    }
                    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to
                    // 0x20AC.
                    cp = (cp << 6) | (b & 0x3F);
                }
            }
        }
        // Surrogates and values past U+10FFFF have no UTF-16 form of their own.
        if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

std::optional<std::string> fromUtf16LE(const std::vector<uint8_t>& bytes) {
    // An even size lets the loop below read bytes in pairs without a further bounds test.
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string text;
    auto put = [&text](uint32_t cp) {
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (cp >> 18));
            text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint32_t u = bytes[i] | (uint32_t{bytes[i + 1]} << 8);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const uint32_t lo = bytes[i + 2] | (uint32_t{bytes[i + 3]} << 8);
            if (lo < 0xDC00 || lo >= 0xE000) return std::nullopt;
            put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            // Pairs are consumed whole above, so a low surrogate met here has no high half before
            // it.
            return std::nullopt;
        } else {
            put(u);
        }
    }
    return text;
}

}  // namespace engine
