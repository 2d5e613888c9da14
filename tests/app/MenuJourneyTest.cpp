#include <gtest/gtest.h>

#include <string>

#include "app/RaceJourney.h"
#include "menus/MenuController.h"
#include "menus/PopupController.h"
#include "menus/TrainerController.h"
#include "platform/Log.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// A newcomer finds the way round the menu: through the intro and the profile, the coach's greeting
// and the garage it points at, then a mode still locked at level 1, the map, the map's own garage
// button and back to the map. Only taps, keys and frames; the test reads what the screens show.
class MenuJourneyTest : public journey::RaceJourney {
protected:
    // The coach types its lines; the player taps on through them, then on what it points at.
    void answerCoach(ScreenDriver& coach) {
        seconds(1);
        for (int tap = 0; tap < 30 && coach.shown(""); ++tap) {
            if (coach.shown("eventButton")) coach.tap("eventButton");
            else if (coach.shown("box/next")) coach.tap("box/next");
            seconds(1);
        }
        ASSERT_FALSE(coach.shown(""));
    }
};

TEST_F(MenuJourneyTest, FromAFreshInstallRoundTheMenuToTheMapsGarageAndBack) {
    // 1. The boot flow and the intro, skipped.
    skipTheIntroToTheMenu();

    // 2. The profile editor names the rider; the coach greets them line by line and points at the garage.
    nameTheRider("Rider 4242");
    ScreenDriver coach = ScreenDriver::find("Coach/container");
    ASSERT_TRUE(stepUntil([&] { return coach.shown("box"); }, 120));
    answerCoach(coach);
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT) << "the coach pointed at the garage";
    backKey();
    ASSERT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    EXPECT_EQ(data().lastSelectedCarModel(), "bike01");

    // 3. Police opens at level 5: at level 1 its lock answers and nothing opens.
    ScreenDriver modes = ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons");
    ASSERT_TRUE(modes.shown("BtnPolice/Lock"));
    EXPECT_EQ(modes.text("BtnPolice/Lock/Text"), "5");
    ASSERT_TRUE(modes.tap("BtnPolice"));
    step();
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    ScreenDriver popup = ScreenDriver::find("Popup/container");
    ASSERT_TRUE(popup.shown(""));
    EXPECT_EQ(popup.text("message"), "Reach level 5 to unlock this mode.");
    ASSERT_TRUE(popup.tap("buttons/0"));
    EXPECT_FALSE(popup.shown(""));

    // 4. The races button: the bike rides off and the map opens.
    ASSERT_TRUE(modes.tap("BtnRaces"));
    ScreenDriver map = ScreenDriver::find("Map/container");
    ASSERT_TRUE(stepUntil([&] { return map.shown(""); }, 120));
    EXPECT_EQ(MenuController::menuState, MenuState::MODESELECT);

    // 5. The map's garage button, then back: the map again, where the player left it.
    ASSERT_TRUE(map.tap("scroll/picture/garage"));
    step();
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_TRUE(ScreenDriver::find("Garage/ui/container").shown(""));
    EXPECT_FALSE(map.shown(""));
    answerCoach(coach);  // the garage's tip on upgrades
    backKey();
    EXPECT_EQ(MenuController::menuState, MenuState::MODESELECT);
    EXPECT_TRUE(map.shown(""));
    EXPECT_FALSE(ScreenDriver::find("Garage/ui/container").shown(""));
    EXPECT_EQ(map.text("title"), "Old Mill Village");
    // Every screen the menu asked for was there when it asked, whatever its place in the scene.
    EXPECT_FALSE(engine::Debug::contains("MenuScreens: no "));
    EXPECT_FALSE(engine::Debug::contains("MapShell: no "));
    EXPECT_FALSE(engine::Debug::contains("the menu shell has not set"));
}

}  // namespace
