#include <string>

#include "economy/FreeCarPopupController.h"
#include "economy/GarageCameraController.h"
#include "economy/GarageController.h"
#include "economy/ShareController.h"
#include "menus/MenuFixture.h"
#include "race/CarController.h"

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

}  // namespace
