/*
 * Cleans and shortens outside text for display, counting UTF-8 characters rather than bytes.
 */
#include "menus/DisplayText.h"

std::string DisplayText::firstCharacters(const std::string& text, size_t maxCharacters) {
    size_t i = 0;
    for (size_t n = 0; n < maxCharacters && i < text.size(); ++n) {
        // Steps over a lead byte, then its continuation bytes (10xxxxxx): "aéb" cut to 2 ends
        // after byte 3, giving "aé".
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

std::string DisplayText::plain(const std::string& text, size_t maxCharacters) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '<' && c != '>') out += c;
    // Cutting comes after the stripping, so removed brackets do not use up the limit.
    return firstCharacters(out, maxCharacters);
}
