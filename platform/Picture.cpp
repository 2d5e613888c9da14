/*
 * Converts between PNG files in memory and plain pixel arrays through libpng. Decoding uses
 * libpng's simplified image interface, which reports failure by return value; encoding uses the
 * row interface, which reports it by jumping back to a setjmp point. The encoder hands libpng
 * pointers to two local strings, one collecting the file and one the error text, and the small
 * callbacks fill them. Both directions answer a failure with a log line and an empty optional.
 */
#include "platform/Picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/Log.h"

namespace engine {

std::optional<Picture> Picture::decodePNG(std::string_view bytes, size_t maxPixels) {
    png_image image;
    // libpng needs the struct zeroed and its version set before the read begins; it refuses one
    // with a different version or a leftover internal pointer.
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
    // Set between begin and finish, this makes libpng convert grey, palette or 16-bit files to
    // four 8-bit channels. PNG_IMAGE_SIZE depends on it, so it comes before the resize: 2x3 pixels
    // give 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    Picture out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. libpng releases its read state inside this
    // call, so the success path needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        Debug::LogWarning(std::string("Picture: a broken PNG image (") + image.message + ")");
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

namespace {

// libpng reports a failure by calling this and never returning to its caller.
[[noreturn]] void pngFailed(png_structp png, png_const_charp message) {
    // The error pointer is the encoder's `why` string, filled before the jump because the message
    // is not passed along with it.
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    if (why) *why = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Nothing is buffered here, but a null flush callback would make libpng treat the string as a
// FILE.
void pngFlush(png_structp) {}

}  // namespace

Picture Picture::filled(int width, int height, Color color) {
    Picture out;
    if (width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    // Clamping keeps the cast in range and the added half rounds to nearest: 0.5 becomes 128 and
    // 1.0 becomes 255.
    auto byte = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    const uint8_t px[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    out.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < out.rgba.size(); i += 4) std::memcpy(&out.rgba[i], px, 4);
    return out;
}

std::optional<std::string> Picture::encodePNG(PictureChannels channels) const {
    // Checked before the alpha is dropped, since rgb() ignores an incomplete last pixel: 5 bytes
    // for a 1x1 picture would come out as a valid-looking 3.
    if (width <= 0 || height <= 0 || rgba.size() != uint64_t(width) * uint64_t(height) * 4) {
        Debug::LogWarning("Picture: cannot encode " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                          std::to_string(rgba.size()) + " bytes");
        return std::nullopt;
    }
    if (channels == PictureChannels::RGBA) return encodePNG(width, height, channels, rgba);
    return encodePNG(width, height, channels, rgb());
}

std::vector<uint8_t> Picture::rgb() const {
    std::vector<uint8_t> out;
    out.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return out;
}

std::optional<std::string> Picture::encodePNG(int width, int height, PictureChannels channels,
                                              const std::vector<uint8_t>& pixels) {
    // The enum's value is the bytes per pixel, so 10 RGB pixels take 30. A negative width counts
    // as 0 rather than wrapping to a huge size.
    const size_t stride = size_t(width > 0 ? width : 0) * size_t(channels);
    if (width <= 0 || height <= 0 || width > int(PNG_USER_WIDTH_MAX) || height > int(PNG_USER_HEIGHT_MAX) ||
        pixels.size() != stride * size_t(height)) {
        Debug::LogWarning("Picture: cannot encode " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                          std::to_string(pixels.size()) + " bytes");
        return std::nullopt;
    }
    // These objects are built before setjmp, so a jump back skips no constructor or destructor and
    // the return frees them normally.
    std::string why;
    std::string out;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(pixels.data() + y * stride);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, pngFailed, pngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        Debug::LogWarning("Picture: PNG encoding failed (out of memory)");
        return std::nullopt;
    }
    // Returns 0 when first set and 1 when pngFailed jumps here. It must precede the writing calls
    // below, which may fail, and `png` and `info` stay unchanged after it so they can still be
    // destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Debug::LogWarning("Picture: PNG encoding failed (" + why + ")");
        return std::nullopt;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == PictureChannels::RGB ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pictures of the screen are large and written while the game runs: speed over size.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace engine
