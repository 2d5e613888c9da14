#include <string>

#include "economy/FreeCarPopupController.h"
#include "economy/GarageCameraController.h"
#include "economy/GarageController.h"
#include "economy/ShareController.h"
#include "menus/MenuFixture.h"
#include "menus/RoadCameraController.h"
#include "platform/Messaging.h"
#include "race/CarController.h"
#include "services/KestronaTools.h"

namespace {

// The menu scene as shipped, with the garage's own entries in place: only the screens the garage
// reaches and that are not built yet are recorders.
class GarageSceneTest : public MenuFixture {
protected:
    void loadMenu() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        // After the load: the coach would cover the garage with its lessons, and the gangs screen's
        // opening is what the tests read.
        MenuScreens::displayCoach = [](int32_t, engine::GameObject*, float, bool, float) {};
        MenuScreens::gangs.display = [this] { calls.push_back("gangs.display"); };
        MenuScreens::gangs.hide = [this] { calls.push_back("gangs.hide"); };
        step(2);
    }
    // The main menu's garage button.
    bool tapGarageButton() { return testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons").tap("garage"); }
    static testsupport::ScreenDriver garageScreen() { return testsupport::ScreenDriver::find("Garage/ui/container"); }
    // The kit's answer to a video watched to the end.
    static void watched(int32_t adId) {
        EXPECT_TRUE(engine::SendMessage(AdVedioCallBack::kObjectName, "handleResult", "1"));
        EXPECT_TRUE(engine::SendMessage(AdVedioCallBack::kObjectName, "handleResult", "2_" + std::to_string(adId)));
    }
    static CarData& car(const std::string& model) { return *ApplicationData::getCarWithModel(model); }
};

TEST_F(GarageSceneTest, TheMenuSceneHoldsTheGarageScreensAndTheyFillTheirEntries) {
    loadMenu();
    ASSERT_NE(GarageController::instance(), nullptr);
    EXPECT_NE(ShareController::instance(), nullptr);
    EXPECT_NE(FreeCarPopupController::instance(), nullptr);
    for (bool set : {bool(MenuScreens::displayGarage), bool(MenuScreens::hideGarage),
                     bool(MenuScreens::garageCancelClicked), bool(MenuScreens::garageVideoOfferDisplay),
                     bool(MenuScreens::displayCarModelInGarage), bool(MenuScreens::isPhotoOpen),
                     bool(MenuScreens::photoCloseClicked)})
        EXPECT_TRUE(set);
    EXPECT_FALSE(GarageController::instance()->isOpen());
    EXPECT_EQ(GarageController::instance()->currentCar->model, "bike01");
}

TEST_F(GarageSceneTest, FromTheMainScreenToTheGarageOnToTheGangsAndBackWithTheBackKey) {
    loadMenu();
    ASSERT_TRUE(tapGarageButton());
    step();
    GarageController* garage = GarageController::instance();
    EXPECT_TRUE(garage->isOpen());
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    ASSERT_NE(GarageCameraController::instance(), nullptr);

    // The photo view closes first, and only the next press leaves the garage.
    ASSERT_TRUE(garageScreen().tap("photo"));
    EXPECT_TRUE(ShareController::isOpen);
    pressBack();
    EXPECT_FALSE(ShareController::isOpen);
    EXPECT_TRUE(garage->isOpen());
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    pressBack();
    EXPECT_FALSE(garage->isOpen());
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);

    ASSERT_TRUE(tapGarageButton());
    step();
    ASSERT_TRUE(garageScreen().tap("nextButton"));
    EXPECT_EQ(MenuController::menuState, MenuState::GANGS_MENU);
    EXPECT_EQ(MenuController::prevMenuState, MenuState::CARSELECT);
    EXPECT_FALSE(garage->isOpen());
    EXPECT_EQ(called("gangs.display"), 1u);
}

// The player asks for a video in the garage and leaves it with the back key before the video
// ends: what was asked for is still paid, once.
TEST_F(GarageSceneTest, VideosWatchedAfterTheGarageClosedPayWhatWasAskedFor) {
    KestronaTools::Platform::setAndroid(true);
    loadMenu();
    GarageController* garage = GarageController::instance();

    ASSERT_TRUE(tapGarageButton());
    step();
    ASSERT_TRUE(garageScreen().tap("tabs/upgrades/button"));
    ASSERT_TRUE(garageScreen().tap("tabs/upgrades/panel/handling/video"));
    pressBack();
    ASSERT_FALSE(garage->isOpen());
    watched(5);
    watched(5);
    EXPECT_EQ(car("bike01").handlingUpgradeLevel(), 1);

    ASSERT_TRUE(tapGarageButton());
    step();
    ASSERT_TRUE(garageScreen().tap("next"));
    ASSERT_TRUE(garageScreen().tap("purchase/freeBike"));
    pressBack();
    ASSERT_FALSE(garage->isOpen());
    EXPECT_FALSE(car("bike02").isPurchased());
    watched(12);
    EXPECT_TRUE(car("bike02").isPurchased());
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike02");
    KestronaTools::Platform::setAndroid(false);
}

// Each load of the menu shows the main screen, and its showroom bike rolls in from the start point
// to rest in front of the camera, though the garage puts the same bike up on that first frame.
TEST_F(GarageSceneTest, TheShowroomBikeRollsInOnTheFirstShowOfEveryMenuLoad) {
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        loadMenu();
        RoadCameraController* road = RoadCameraController::instance();
        ASSERT_NE(road, nullptr);
        ASSERT_NE(road->currentCar.get(), nullptr);
        EXPECT_EQ(GarageController::instance()->currentCar->model, "bike01");
        const engine::Transform& bike = road->currentCar->gameObject()->transform();
        EXPECT_TRUE(road->coming);
        EXPECT_GT(engine::Vector3::Distance(bike.localPosition(), RoadCameraController::kBikeStart), 0.01f)
            << "on its way";
        ASSERT_TRUE(stepUntil([road] { return !road->coming; }, 600));
        EXPECT_LT(engine::Vector3::Distance(bike.localPosition(), RoadCameraController::kBikeRest), 0.05f);
    }
}

}  // namespace
