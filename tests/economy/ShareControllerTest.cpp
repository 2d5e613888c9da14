/*
 * Tests the garage's photo view, from the button that opens it to the PNG that a capture leaves in
 * the data directory. The fixture places the popup, the photo view and a top bar, then opens the
 * garage, so each test starts one tap away from the photo view. A capture runs over several
 * frames, so tests tap the picture button, step the engine and only then look at the disk. File
 * names come from the clock, which moves only when a test advances it, so captures can share a
 * name.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "economy/GarageFixture.h"
#include "economy/ShareController.h"
#include "menus/PopupController.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Picture.h"
#include "platform/Screen.h"

namespace {

namespace fs = std::filesystem;

// The garage with its photo view over a small screen.
class ShareControllerTest : public GarageFixture {
protected:
    void SetUp() override {
        GarageFixture::SetUp();
        engine::SystemInfo::current().screenWidth = 64;
        engine::SystemInfo::current().screenHeight = 36;
        engine::Instantiate("UI/Popup");
        photo = engine::Instantiate("UI/Garage/Photo")->GetComponent<ShareController>();
        ASSERT_NE(photo, nullptr);
        SharedMenusController* bar = SharedMenusController::instance();
        // The bar gets a container of its own that the test can watch; the photo view is expected
        // to hide and restore whatever containerGO points to.
        topBar = engine::GameObject::create("container", bar->gameObject());
        bar->containerGO.reset(topBar);
        open();
    }
    testsupport::ScreenDriver view() const { return testsupport::ScreenDriver(photo->gameObject()); }
    // Reads the clock on each call, so after Clock::advance it names a different file than before.
    std::string expectedFile() const {
        return dataDir() + "/" + ShareController::pictureName(engine::Clock::localNow());
    }
    // Taps the picture button and lets the capture run to its end.
    void shoot() {
        ASSERT_TRUE(view().tap("container/shoot"));
        step(3);
    }
    // Directory order is unspecified, hence the sort; as the names begin with the date, the sorted
    // order is also the order in time.
    std::vector<std::string> pictures() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dataDir()))
            if (e.path().extension() == ".png") out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    ShareController* photo = nullptr;
    engine::GameObject* topBar = nullptr;
};

TEST_F(ShareControllerTest, ThePhotoButtonSwapsTheGarageAndTheTopBarForThePhotoView) {
    ASSERT_TRUE(tap("photo"));
    EXPECT_TRUE(view().shown("container"));
    EXPECT_FALSE(garage->isOpen());
    EXPECT_FALSE(topBar->activeSelf());
    EXPECT_TRUE(ShareController::isOpen);
    EXPECT_TRUE(MenuScreens::isPhotoOpen());

    MenuScreens::photoCloseClicked();  // the back key in the garage
    EXPECT_FALSE(view().shown("container"));
    EXPECT_TRUE(garage->isOpen());
    EXPECT_TRUE(topBar->activeSelf());
    EXPECT_FALSE(MenuScreens::isPhotoOpen());

    // Opening again after the back key shows that the view can be reused, and this time it is left
    // by its own button.
    ASSERT_TRUE(tap("photo"));
    ASSERT_TRUE(view().tap("container/close"));
    EXPECT_FALSE(ShareController::isOpen);
}

TEST_F(ShareControllerTest, ThePictureIsThePngOfTheWholeScreenNamedAfterTheLocalTime) {
    EXPECT_EQ(ShareController::pictureName(engine::Clock::localNow()), "2026-01-01-030000.png");
    // Single digits are padded: day 9 becomes 09, minute 5 becomes 05 and second 7 becomes 07,
    // which keeps names sortable.
    EXPECT_EQ(ShareController::pictureName(engine::DateTime{2027, 11, 9, 23, 5, 7}.toSeconds()), "2027-11-09-230507.png");
    // A plain red frame gives the capture known pixels, and it has to be presented before the
    // picture is taken.
    engine::Screen::presentFrame(engine::Picture::filled(64, 36, engine::Color{1, 0, 0, 1}));
    ASSERT_TRUE(tap("photo"));
    ASSERT_TRUE(view().tap("container/shoot"));
    // The badges are in the picture and the controls are not, while it is taken.
    EXPECT_TRUE(photo->isProcessingScreenshot);
    EXPECT_TRUE(view().shown("container/androidBadge"));
    EXPECT_TRUE(view().shown("container/iosBadge"));
    EXPECT_FALSE(view().shown("container/shoot"));
    EXPECT_FALSE(view().shown("container/close"));
    EXPECT_FALSE(view().shown("container/caption"));  // empty: left out of the picture
    // One frame after the tap the capture is still under way; the file is there after the third.
    step();
    EXPECT_FALSE(fs::exists(expectedFile()));
    step(2);
    ASSERT_TRUE(fs::exists(expectedFile()));
    EXPECT_EQ(photo->lastPicturePath, expectedFile());
    const auto bytes = engine::readFile(expectedFile());
    ASSERT_TRUE(bytes);
    // Offset 25 follows the 8 signature bytes, the chunk's length and type (8), width and height
    // (8) and the bit depth (1).
    EXPECT_EQ(static_cast<int>((*bytes)[25]), 2);  // colour type: RGB
    const auto shot = engine::Picture::decodePNG(*bytes, 64 * 36);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 64);
    EXPECT_EQ(shot->height, 36);
    // The decoded picture has four bytes a pixel, so the opaque 255 is added on decoding; the file
    // itself stores no alpha.
    EXPECT_EQ(std::vector<uint8_t>(shot->rgba.begin(), shot->rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    EXPECT_FALSE(photo->isProcessingScreenshot);
    EXPECT_FALSE(view().shown("container/androidBadge"));
    EXPECT_FALSE(view().shown("container/iosBadge"));
    EXPECT_TRUE(view().shown("container/shoot"));
    EXPECT_TRUE(view().shown("container/caption"));
}

TEST_F(ShareControllerTest, UntilAFrontEndDrawsThePictureIsABlackScreenOfTheScreensSize) {
    ASSERT_TRUE(tap("photo"));
    shoot();
    const auto shot = engine::Picture::decodePNG(*engine::readFile(expectedFile()), 64 * 36);
    ASSERT_TRUE(shot);
    EXPECT_EQ(*shot, engine::Picture::filled(64, 36, engine::Color::black()));
}

TEST_F(ShareControllerTest, ATypedCaptionIsInThePictureAndThePromptIsNot) {
    struct Case {
        std::string typed;
        bool inPicture;
    };
    ASSERT_TRUE(tap("photo"));
    // The prompt's own words count as no caption, just like an empty text. In each case the
    // caption field comes back after the capture.
    for (const Case& c : {Case{"My best ride", true}, Case{"Add a caption", false}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        photo->text->setText(c.typed);
        ASSERT_TRUE(view().tap("container/shoot"));
        EXPECT_EQ(view().shown("container/caption"), c.inPicture);
        step(3);
        EXPECT_TRUE(view().shown("container/caption"));
    }
}

TEST_F(ShareControllerTest, PicturesWithinOneSecondShareTheFileAndAPressDuringACaptureTakesNone) {
    ASSERT_TRUE(tap("photo"));
    // A file already under that name must be replaced, not kept or avoided with a new name.
    engine::writeFileAtomic(expectedFile(), "an older picture");
    shoot();
    shoot();
    EXPECT_EQ(pictures(), std::vector<std::string>{"2026-01-01-030000.png"});
    EXPECT_NE(*engine::readFile(expectedFile()), "an older picture");

    ASSERT_TRUE(view().tap("container/shoot"));
    step();
    engine::Clock::advance(1);
    EXPECT_FALSE(view().tap("container/shoot"));  // hidden while the picture is taken
    // The direct call gets past the hidden button and reaches the controller's own check for a
    // running capture.
    photo->buttonPictureShareClicked();
    step();
    engine::Clock::advance(1);
    step(3);  // a second capture would have written a third file by now
    EXPECT_EQ(pictures(), (std::vector<std::string>{"2026-01-01-030000.png", "2026-01-01-030001.png"}));
}

TEST_F(ShareControllerTest, APictureThatCannotBeWrittenIsLoggedAndTold) {
    // A directory at that path makes the write fail, while the rest of the capture runs as usual.
    fs::create_directories(expectedFile());  // a folder where the file should go
    ASSERT_TRUE(tap("photo"));
    shoot();
    EXPECT_TRUE(engine::Debug::contains("ShareController: the picture could not be saved to " + expectedFile()));
    EXPECT_TRUE(photo->lastPicturePath.empty());
    step();
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(testsupport::ScreenDriver::find("Popup").text("container/message"), "The photo could not be saved.");
    // A failed save restores the controls just as a good one does, so the player can try again.
    EXPECT_TRUE(view().shown("container/shoot"));
    EXPECT_FALSE(photo->isProcessingScreenshot);
}

}  // namespace
