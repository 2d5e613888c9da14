#pragma once
#include <cstddef>
#include <string>

// Names typed by the player or sent by a server, as a label shows them: without the "<" and ">"
// of rich-text mark-up and at most maxCharacters characters long (whole UTF-8 characters).
constexpr size_t kMaxShownNameCharacters = 24;
std::string plainName(const std::string& text, size_t maxCharacters = kMaxShownNameCharacters);
