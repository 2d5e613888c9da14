#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace engine {

// The colour channels of the pixels a PNG file holds: 24-bit colour or 32-bit colour with alpha.
enum class PictureChannels : int { RGB = 3, RGBA = 4 };

// A decoded image: width × height pixels, four bytes each (red, green, blue, alpha),
// rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The pixels without their alpha, three bytes each, rows from the top.
    std::vector<uint8_t> rgb() const;
    // Every pixel the one colour; nothing for a size that is not positive.
    static Picture filled(int width, int height, Color color);

    // Nothing, with a log line, for bytes that are not a PNG or an image above maxPixels.
    static std::optional<Picture> decodePNG(std::string_view bytes, size_t maxPixels);
    // The PNG file of the picture, with or without its alpha; nothing, with a log line, when its
    // sizes and bytes disagree.
    std::optional<std::string> encodePNG(PictureChannels channels = PictureChannels::RGBA) const;
    // The PNG file of raw pixel rows, top row first, `channels` bytes a pixel: 8 bits a channel,
    // rows unfiltered, and no chunks but the header, the image data and the end.
    static std::optional<std::string> encodePNG(int width, int height, PictureChannels channels,
                                                const std::vector<uint8_t>& pixels);

    bool operator==(const Picture&) const = default;
};

}  // namespace engine
