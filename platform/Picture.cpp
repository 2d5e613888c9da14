#include "platform/Picture.h"

#include <png.h>

#include <cstring>

#include "platform/Log.h"

namespace engine {

std::optional<Picture> Picture::decodePNG(std::string_view bytes, size_t maxPixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        Debug::LogWarning(std::string("Picture: not a PNG image (") + image.message + ")");
        png_image_free(&image);
        return std::nullopt;
    }
    // Checked before any pixel memory is taken, so a hostile header cannot ask for gigabytes.
    uint64_t pixels = uint64_t(image.width) * image.height;
    if (pixels == 0 || pixels > maxPixels) {
        Debug::LogWarning("Picture: a PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                          " is larger than " + std::to_string(maxPixels) + " pixels");
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Picture out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        Debug::LogWarning(std::string("Picture: a broken PNG image (") + image.message + ")");
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> Picture::encodePNG() const {
    if (width <= 0 || height <= 0 || rgba.size() != uint64_t(width) * uint64_t(height) * 4) {
        Debug::LogWarning("Picture: cannot encode " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                          std::to_string(rgba.size()) + " bytes");
        return std::nullopt;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        Debug::LogWarning(std::string("Picture: PNG encoding failed (") + image.message + ")");
        return std::nullopt;
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        Debug::LogWarning(std::string("Picture: PNG encoding failed (") + image.message + ")");
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

}  // namespace engine
