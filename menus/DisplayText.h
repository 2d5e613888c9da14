#pragma once
#include <cstddef>
#include <string>

// Texts that come from a player or a server and are shown in the interface.
class DisplayText {
public:
    // The text without "<" and ">", so it cannot carry rich-text mark-up, cut to at most
    // maxCharacters characters (never inside one).
    static std::string plain(const std::string& text, size_t maxCharacters);
    // The first maxCharacters characters of a UTF-8 text.
    static std::string firstCharacters(const std::string& text, size_t maxCharacters);
};
