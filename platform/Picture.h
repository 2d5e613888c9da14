#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A decoded image: width × height pixels, four bytes each (red, green, blue, alpha),
// rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Nothing, with a log line, for bytes that are not a PNG or an image above maxPixels.
    static std::optional<Picture> decodePNG(std::string_view bytes, size_t maxPixels);
    // The PNG file of the picture; nothing, with a log line, when its sizes and bytes disagree.
    std::optional<std::string> encodePNG() const;

    bool operator==(const Picture&) const = default;
};

}  // namespace engine
