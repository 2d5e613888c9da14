/*
 * Checks pictures from PNG bytes up to the screen and the UI. The shared gradient picture is
 * encoded, damaged or shrunk to three channels and decoded again, and the results are compared
 * byte by byte. Refusals are checked twice, by the empty result and by the line left in the Debug
 * log. The later tests change SystemInfo and the presented frame, which are shared state that the
 * calls to Screen read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Device.h"
#include "platform/Picture.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class PictureTest : public testsupport::EngineFixture {
protected:
    // A small picture with every pixel different, so rows or channels swapped would show.
    static Picture gradient(int w, int h) {
        // Bytes go in row by row as red, green, blue, alpha, and larger products wrap at 256: x =
        // 7 gives 280, stored as 24. Alpha is 255 - x, so pixels past the first column are not
        // opaque and a lost alpha channel shows.
        Picture p;
        p.width = w;
        p.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (uint8_t v : {uint8_t(x * 40), uint8_t(y * 60), uint8_t(x + y), uint8_t(255 - x)}) p.rgba.push_back(v);
        return p;
    }
};

TEST_F(PictureTest, EncodesAndDecodesBackToTheSamePixels) {
    Picture p = gradient(5, 3);
    auto png = p.encodePNG();
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    // The limit counts pixels, and 5 x 3 = 15 is exactly allowed; the next test refuses the same
    // picture at 14.
    auto back = Picture::decodePNG(*png, 15);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
}

TEST_F(PictureTest, AnImageAboveThePixelLimitIsRefusedBeforeDecoding) {
    auto png = gradient(5, 3).encodePNG();
    ASSERT_TRUE(png);
    EXPECT_FALSE(Picture::decodePNG(*png, 14));
    EXPECT_TRUE(Debug::contains("Picture: a PNG of 5x3 is larger than 14 pixels"));
}

TEST_F(PictureTest, BytesThatAreNoPNGAreRefusedWithALine) {
    auto png = gradient(5, 3).encodePNG();
    ASSERT_TRUE(png);
    // An empty string, a web page, a file cut at 40 bytes and one missing its last 20 bytes must
    // each fail with exactly one line.
    for (const std::string& bad : {std::string(), std::string("<html>not found</html>"), png->substr(0, 40),
                                   png->substr(0, png->size() - 20)}) {
        Debug::clear();
        EXPECT_FALSE(Picture::decodePNG(bad, 1000)) << bad.size();
        EXPECT_EQ(Debug::count("Picture: "), 1u) << bad.size();
    }
}

TEST_F(PictureTest, APictureWhoseBytesDoNotMatchItsSizeIsNotEncoded) {
    Picture p = gradient(4, 4);
    // A 4x4 picture needs 4 * 4 * 4 = 64 bytes, so dropping one leaves the 63 named in the
    // message.
    p.rgba.pop_back();
    EXPECT_FALSE(p.encodePNG());
    EXPECT_TRUE(Debug::contains("Picture: cannot encode 4x4 with 63 bytes"));
    EXPECT_FALSE(Picture{}.encodePNG());
}

TEST_F(PictureTest, WithoutAlphaTheFileHoldsThreeChannelsOfTheSamePixels) {
    Picture p = gradient(5, 3);
    auto png = p.encodePNG(PictureChannels::RGB);
    ASSERT_TRUE(png);
    EXPECT_EQ(static_cast<int>((*png)[25]), 2);  // colour type in the header: RGB
    EXPECT_EQ(static_cast<int>((*p.encodePNG())[25]), 6);
    auto back = Picture::decodePNG(*png, 15);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgb(), p.rgb());
    for (size_t i = 3; i < back->rgba.size(); i += 4) EXPECT_EQ(back->rgba[i], 255);
    // Three channels of 2x2 need 12 bytes, so 11 is one short.
    EXPECT_FALSE(Picture::encodePNG(2, 2, PictureChannels::RGB, std::vector<uint8_t>(11)));
    EXPECT_TRUE(Debug::contains("Picture: cannot encode 2x2 with 11 bytes"));
}

TEST_F(PictureTest, AFilledPictureIsOneColourAndTheScreenIsBlackUntilAFrameIsDrawn) {
    // A channel of 0.5 is 127.5 of 255 and must round up to 128.
    EXPECT_EQ(Picture::filled(2, 1, Color{1, 0.5f, 0, 0}).rgba, (std::vector<uint8_t>{255, 128, 0, 0, 255, 128, 0, 0}));
    EXPECT_TRUE(Picture::filled(0, 4, Color::white()).rgba.empty());
    SystemInfo::current().screenWidth = 4;
    SystemInfo::current().screenHeight = 2;
    EXPECT_EQ(Screen::readPixels(), Picture::filled(4, 2, Color::black()));
    Screen::presentFrame(gradient(4, 2));
    EXPECT_EQ(Screen::readPixels(), gradient(4, 2));
    SystemInfo::current().screenWidth = 8;  // a frame of another size is not the screen
    EXPECT_EQ(Screen::readPixels(), Picture::filled(8, 2, Color::black()));
}

TEST_F(PictureTest, ImagesTakeThePicturesSize) {
    GameObject* g = GameObject::create("avatar");
    auto* rt = g->AddComponent<RectTransform>();
    // Anchors start stretched over the parent, so the test can see setNativeSize bring them
    // together; sizeDelta equals the real size just when both anchors meet.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    auto* raw = g->AddComponent<RawImage>();
    raw->picture = std::make_shared<Picture>(gradient(64, 32));
    raw->setNativeSize();
    EXPECT_EQ(rt->sizeDelta, (Vector2{64, 32}));
    EXPECT_EQ(rt->anchorMax, rt->anchorMin);

    auto* image = GameObject::create("flag")->AddComponent<Image>();
    image->setNativeSize();
    EXPECT_TRUE(Debug::contains("setNativeSize on 'flag': there is no picture"));
    image->picture = raw->picture;
    image->setNativeSize();
    EXPECT_TRUE(Debug::contains("setNativeSize on 'flag': the object has no RectTransform"));
}

}  // namespace
