/*
 * Makes a display label from raw text by copying whole UTF-8 characters in one pass, dropping
 * angle brackets and stopping at the limit.
 */
#include "core/ShownText.h"

std::string plainName(const std::string& text, size_t maxCharacters) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + length > text.size()) length = text.size() - i;
        if (lead == '<' || lead == '>') {
            i += 1;
            continue;
        }
        // Tested after the bracket skip, so brackets use up none of the limit.
        if (characters == maxCharacters) break;
        out.append(text, i, length);
        characters += 1;
        i += length;
    }
    return out;
}
