// Pictures fetched from outside (offer icons, player pictures), decoded as the image cache does.
#include "FuzzSupport.h"
#include "core/Utilities.h"
#include "platform/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    auto picture = engine::Picture::decodePNG(fuzz::text(data, size), Utilities::kMaxPicturePixels);
    if (!picture) return 0;
    FUZZ_CHECK(picture->width > 0 && picture->height > 0);
    FUZZ_CHECK(picture->rgba.size() == size_t(picture->width) * size_t(picture->height) * 4);
    // What the game writes of a picture it took reads back as the same pixels.
    auto encoded = picture->encodePNG();
    FUZZ_CHECK(encoded.has_value());
    auto again = engine::Picture::decodePNG(*encoded, Utilities::kMaxPicturePixels);
    FUZZ_CHECK(again && *again == *picture);
    return 0;
}
