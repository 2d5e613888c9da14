#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/JsonFields.h"

namespace engine {

// Bytes past a text's end that parseJsonFast may read when the text is read in place: a buffer
// with this much room after the text spares a copy of it.
size_t jsonFastPadding();

// The text parsed by a vectorised parser into the value Json::parse gives for it, kind for kind
// (a non-negative integer unsigned, a negative one signed, one with a fraction or an exponent a
// double; of two equal keys the last). Nothing when that parser refuses the text or when it might
// read it otherwise than Json::parse: the caller then asks Json::parse, for its answer and its
// error text. `padded` says that jsonFastPadding() readable bytes follow the text.
std::optional<Json> parseJsonFast(std::string_view text, bool padded = false);

// What Json::parse(text, nullptr, false) gives, a discarded value for a text that is not JSON,
// by the fast parser where it can.
Json parseJsonOrDiscarded(std::string_view text);

// Whether parseJsonOrDiscarded(text) would give an object, told without making the value.
bool holdsJsonObject(std::string_view text);

// The file's bytes with jsonFastPadding() bytes of room after them; nothing when it cannot be read.
std::optional<std::string> readFileForJson(const std::string& path);

}  // namespace engine
