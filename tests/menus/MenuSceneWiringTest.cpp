#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RacingController.h"
#include "core/Utilities.h"
#include "menus/MainMenuController.h"
#include "menus/MenuFixture.h"
#include "menus/TrainerController.h"
#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Picture.h"

namespace {

using testsupport::ScreenDriver;

// The shipped menu scene on its own, as a rider who played before meets it: nothing stands in
// for its screens, and the test only taps what the scene places.
class MenuSceneWiringTest : public MenuFixture {
protected:
    void enter() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        step(30);
    }
    static ScreenDriver modes() { return ScreenDriver::find("Menu/MainMenu/ModeButtons"); }
    static ScreenDriver map() { return ScreenDriver::find("Map/container"); }
    // The main screen's races button, then the frames of the bike riding off.
    bool openMap() {
        if (!modes().tap("buttons/BtnRaces")) return false;
        return stepUntil([] { return map().shown(""); }, 120);
    }
    static void noModeTips() {
        dc().setShouldDisplayTrainerForFreeMode(false);
        dc().setShouldDisplayTrainerForPoliceMode(false);
        dc().setShouldDisplayTrainerForCustomizableMode(false);
    }
};

// The map's own garage button opens the garage, and the garage's back returns to the map.
TEST_F(MenuSceneWiringTest, TheMapsGarageButtonOpensTheGarageAndBackReturnsToTheMap) {
    // A rider who has had the map's and the garage's tips: none holds the back key.
    dc().setShouldDisplayTrainerForMap(false);
    dc().setShouldDisplayTrainerForUpgrade(false);
    enter();
    ASSERT_TRUE(openMap());
    ASSERT_TRUE(map().tap("scroll/picture/garage"));
    step();
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_TRUE(ScreenDriver::find("Garage/ui/container").shown(""));
    EXPECT_FALSE(map().shown(""));
    ASSERT_FALSE(TrainerController::isOpen());
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    EXPECT_EQ(MenuController::menuState, MenuState::MODESELECT);
    EXPECT_TRUE(map().shown(""));
    EXPECT_FALSE(ScreenDriver::find("Garage/ui/container").shown(""));
}

// Before Village's third race the coach points at the map's garage button; the tap it asks for
// opens the garage, and the garage's back returns to the map.
TEST_F(MenuSceneWiringTest, TheUpgradeTipLeadsThroughTheMapsGarageButton) {
    noModeTips();
    dc().setShouldDisplayTrainerForMap(false);
    dc().setShouldDisplayTrainerForPolice(false);
    dc().setShouldDisplayTrainerForUpgrade(true);
    dc().setCurrentRaceIdForLevel(LevelType::Village, 2);
    RacingController::instance()->InitRaceData();
    enter();
    ASSERT_TRUE(openMap());
    ASSERT_TRUE(map().toggle("scroll/picture/Village/2", true));
    ScreenDriver coach = ScreenDriver::find("Coach/container");
    ASSERT_TRUE(stepUntil([] { return TrainerController::isOpen(); }, 120));
    EXPECT_EQ(TrainerController::instance()->currentType, TrainingTypes::Upgrade);
    for (int tap = 0; tap < 30 && !coach.shown("eventButton"); ++tap) {
        step(60);
        if (coach.shown("box/next")) coach.tap("box/next");
    }
    ASSERT_TRUE(coach.shown("eventButton"));
    ASSERT_TRUE(coach.tap("eventButton"));
    step();
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_EQ(MenuController::prevMenuState, MenuState::MODESELECT);
}

// The main screen's garage button is the one the main screen shows; the map's is on the map.
TEST_F(MenuSceneWiringTest, EachGarageButtonReportsWhereItWasTapped) {
    enter();
    ASSERT_TRUE(openMap());
    ASSERT_TRUE(map().tap("scroll/picture/garage"));
    EXPECT_EQ(MenuController::prevMenuState, MenuState::MODESELECT);
    EXPECT_FALSE(modes().shown("mapGarage")) << "no second garage button hides under the main screen";
}

// The main screen's hint on a mode the rider's level has just opened shows on the very first
// showing of the scene, with the coach found wherever the scene file places it.
TEST_F(MenuSceneWiringTest, TheModeHintShowsAtTheFirstShowingOfTheMainScreen) {
    dc().setLevel(7);
    dc().setShouldDisplayTrainerForFreeMode(true);
    engine::Debug::clear();
    enter();
    ASSERT_TRUE(TrainerController::isOpen());
    EXPECT_EQ(TrainerController::instance()->currentType, TrainingTypes::FreeMode);
    EXPECT_FALSE(engine::Debug::contains("no coach"));
}

// Police opens at 5: its hint waits until then, and shows at once at exactly 5.
TEST_F(MenuSceneWiringTest, NoModeHintBeforeTheModeOpens) {
    for (const float level : {4.99f, 5.0f}) {
        SCOPED_TRACE(level);
        dc().setLevel(level);
        enter();
        EXPECT_EQ(TrainerController::isOpen(), level >= 5);
        if (level >= 5) EXPECT_EQ(TrainerController::instance()->currentType, TrainingTypes::PoliceMode);
    }
}

// The missions map points its first race out through the menu's coach.
TEST_F(MenuSceneWiringTest, TheMissionsMapShowsItsFirstRaceThroughTheCoach) {
    dc().setLevel(3);
    noModeTips();
    dc().setShouldDisplayTrainerForMap(true);
    engine::Debug::clear();
    enter();
    ASSERT_FALSE(TrainerController::isOpen());
    ASSERT_TRUE(modes().tap("buttons/BtnMissions"));
    ASSERT_TRUE(stepUntil([] { return TrainerController::isOpen(); }, 60));
    EXPECT_EQ(TrainerController::instance()->currentType, TrainingTypes::ShowFirstRaceFromRaceSelect);
    EXPECT_FALSE(engine::Debug::contains("displayFirstRaceCoach"));
}

// The billboard opens its app's link from the garage once the garage camera faces it.
TEST_F(MenuSceneWiringTest, TheBillboardOpensItsLinkWhenTheGarageCameraFacesIt) {
    const std::string picture = "https://pictures.example/board.png";
    engine::Picture p{4, 2, std::vector<uint8_t>(32, 90)};
    Utilities::keepPicture(picture, std::make_shared<const engine::Picture>(p));
    synced().exitApps = {{picture, "", 0, "Orbit Racers", "https://apps.example/orbit"}};
    noModeTips();
    enter();
    ScreenDriver billboard = ScreenDriver::find("Billboard");
    ASSERT_TRUE(billboard.shown("board"));
    EXPECT_EQ(engine::Camera::main(), nullptr) << "the garage camera is off outside the garage";

    ASSERT_TRUE(modes().tap("garage"));
    step();
    ASSERT_NE(engine::Camera::main(), nullptr);
    engine::GameObject* rig = ScreenDriver::find("Garage/showroom").object("rig");
    struct Turn {
        float degrees;
        bool opens;
    };
    for (const Turn& turn : {Turn{100, false}, Turn{107, false}, Turn{180, true}, Turn{247, false}}) {
        SCOPED_TRACE(turn.degrees);
        engine::Application::resetURLs();
        rig->transform().setEulerAngles({15, turn.degrees, 0});
        ASSERT_TRUE(billboard.tap("board"));
        EXPECT_EQ(engine::Application::openedURLs().size(), turn.opens ? 1u : 0u);
        if (turn.opens) EXPECT_EQ(engine::Application::openedURLs().front(), "https://apps.example/orbit");
    }
}

// The exit screen's app slots: the back key on the main screen opens it, and each shown slot
// opens its own app's link.
TEST_F(MenuSceneWiringTest, TheExitScreensAppButtonsOpenTheirApps) {
    std::vector<ExitApp> apps;
    for (const char* name : {"orbit", "dune", "comet"}) {
        const std::string icon = std::string("https://pictures.example/") + name + ".png";
        engine::Picture p{2, 2, std::vector<uint8_t>(16, 120)};
        Utilities::keepPicture(icon, std::make_shared<const engine::Picture>(p));
        apps.push_back({"", icon, 0, name, std::string("https://apps.example/") + name});
    }
    synced().exitApps = apps;
    noModeTips();
    enter();
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    ScreenDriver exit = ScreenDriver::find("Exit/container");
    ASSERT_TRUE(stepUntil([&] { return exit.shown("panel/apps/app2"); }, 60));
    for (size_t slot = 0; slot < apps.size(); ++slot) {
        SCOPED_TRACE(slot);
        engine::Application::resetURLs();
        ASSERT_TRUE(exit.tap("panel/apps/app" + std::to_string(slot) + "/button"));
        EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{apps[slot].url});
    }
}

// Daily races open at 11: shut at 10, open at 11 reached by the XP of a race, open at 12.
TEST_F(MenuSceneWiringTest, TheDailyRacesOpenAtExactlyTheirLevelReachedByRacing) {
    noModeTips();
    for (const int32_t gained : {0, 1, 2}) {
        SCOPED_TRACE(gained);
        dc().setLevel(10);
        for (int32_t i = 0; i < gained; ++i) {
            const float before = dc().level();
            dc().addXP(DataController::getMaxXpForLevel(before) - DataController::getXpForLevel(before));
        }
        ASSERT_EQ(dc().level(), 10.0f + static_cast<float>(gained));
        enter();
        const bool open = gained > 0;
        EXPECT_EQ(modes().shown("buttons/BtnDailyRaces/Lock"), !open);
        ASSERT_TRUE(modes().tap("buttons/BtnDailyRaces"));
        step();
        EXPECT_EQ(DailyRacesController::isOpen(), open);
        EXPECT_EQ(PopupController::isOpen(), !open);
    }
}

}  // namespace
