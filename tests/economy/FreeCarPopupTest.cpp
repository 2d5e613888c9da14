/*
 * Checks the notice shown when a bike is lent for free: the rounding of its hours, the delayed
 * opening, the text and the bike's picture. Each popup case calls the static display and runs a
 * frame, because the panel appears one frame after the call. The snapshot prefab supplies the
 * picture, and the last case removes its camera to show that the notice does not depend on it.
 */
#include <string>

#include "economy/FreeCarPopupController.h"
#include "economy/GarageFixture.h"
#include "platform/Picture.h"
#include "race_ui/MultiPlayerRenderCamera.h"

namespace {

class FreeCarPopupTest : public GarageFixture {
protected:
    void SetUp() override {
        GarageFixture::SetUp();
        // The snapshot object is created before the popup, so it is there when a picture is asked
        // for.
        engine::Instantiate("UI/BikeSnapshot");
        popup = engine::Instantiate("UI/Garage/FreeCarPopup")->GetComponent<FreeCarPopupController>();
        ASSERT_NE(popup, nullptr);
        quiet();
    }
    testsupport::ScreenDriver view() const { return testsupport::ScreenDriver(popup->gameObject()); }

    FreeCarPopupController* popup = nullptr;
};

TEST_F(FreeCarPopupTest, TheHoursOfARentalAreRoundedHalvesToEven) {
    struct Case {
        int64_t seconds;
        int32_t hours;
    };
    // Exact halves go to the even neighbour: 5400 seconds are 1.5 hours and give 2, 9000 are 2.5
    // and also give 2, 12600 are 3.5 and give 4, and 1800 are 0.5 and give 0. Other values go to
    // the nearest hour, so 3599 gives 1.
    for (const Case& c : {Case{86400, 24}, Case{5400, 2}, Case{9000, 2}, Case{12600, 4}, Case{1800, 0}, Case{3599, 1}})
        EXPECT_EQ(FreeCarPopupController::hoursOf(c.seconds), c.hours) << c.seconds;
}

TEST_F(FreeCarPopupTest, ThePopupShowsTheBikeAndItsHoursAFrameLater) {
    FreeCarPopupController::display("bike05", 24);
    EXPECT_FALSE(view().shown("container"));
    step();
    ASSERT_TRUE(view().shown("container"));
    EXPECT_EQ(view().text("container/panel/message"), "Ride it free for 24 hours");
    const engine::RawImage* picture = popup->carTexture.get();
    ASSERT_NE(picture->picture, nullptr);
    EXPECT_EQ(picture->picture->width, 360);
    EXPECT_EQ(picture->picture->height, 340);
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // of the path.
    EXPECT_EQ(picture->texture.path.rfind("CarSnapshot/bike05/", 0), 0u);
    EXPECT_EQ(heard("popup"), 1u);

    // A second grant while it is open replaces the text and the picture.
    FreeCarPopupController::display("bike07", 2);
    step();
    EXPECT_EQ(view().text("container/panel/message"), "Ride it free for 2 hours");
    EXPECT_EQ(picture->texture.path.rfind("CarSnapshot/bike07/", 0), 0u);

    ASSERT_TRUE(view().tap("container/panel/close"));
    EXPECT_FALSE(view().shown("container"));
}

TEST_F(FreeCarPopupTest, ABikeWithoutASnapshotStillGetsItsNotice) {
    // Immediate destruction matters: the camera has to be gone before display is called in the
    // same frame.
    engine::DestroyImmediate(MultiPlayerRenderCamera::instance()->gameObject());
    FreeCarPopupController::display("bike05", 5);
    step();
    EXPECT_TRUE(view().shown("container"));
    EXPECT_EQ(view().text("container/panel/message"), "Ride it free for 5 hours");
    EXPECT_EQ(popup->carTexture->picture, nullptr);
}

}  // namespace
