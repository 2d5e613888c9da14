#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/MenuController.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "race_ui/RacingUIController.h"
#include "race_ui/TutorialController.h"
#include "app/RaceJourney.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// A newcomer's first session, from a fresh data folder to the second career race: the intro, the
// profile, the map, the first race of Village ridden to its finish line, its results, and back on
// the map with the next race open; then the garage sells the second bike for the coins won, and the
// second race starts on it. Everything happens as a player does it: taps on the screens'
// named widgets, a finger on the race's pedals, the phone tilted. Nothing is set behind the game's
// back; the test only reads what the screens show.
class FirstCareerRaceJourneyTest : public journey::RaceJourney {};

TEST_F(FirstCareerRaceJourneyTest, FromAFreshInstallToTheSecondCareerRace) {
    // 1. The game starts: one second of loader, then the intro cinematic, which the player skips.
    skipTheIntroToTheMenu();

    // 2. A player without a name meets the profile editor first, and names the rider.
    nameTheRider("Rider 4242");
    EXPECT_EQ(data().playerName(), "Rider 4242");
    const int32_t coinsAtStart = data().coins();

    // 3. The bike: the garage puts the free first bike on show and makes it the player's.
    EXPECT_EQ(data().lastSelectedCarModel(), "bike01");

    // 4. The main menu's races button: the showroom bike rides off and the map screen opens on Village.
    ScreenDriver modeButtons = ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons");
    ASSERT_TRUE(modeButtons.tap("BtnRaces"));
    ScreenDriver map = ScreenDriver::find("Map/container");
    ASSERT_TRUE(stepUntil([&] { return map.shown(""); }, 60));
    EXPECT_EQ(MenuController::menuState, MenuState::MODESELECT);
    EXPECT_EQ(map.text("title"), "Old Mill Village");

    // 5. The first race of Village: its info, then the start behind the versus screen.
    ASSERT_TRUE(map.toggle("scroll/picture/Village/0", true));
    EXPECT_EQ(map.text("panels/raceInfo/mode"), "1. Race");
    EXPECT_EQ(map.text("panels/raceInfo/prize"), "400©");
    EXPECT_FALSE(map.shown("panels/raceInfo/locked"));
    ASSERT_TRUE(map.tap("panels/raceInfo/start"));
    EXPECT_TRUE(ScreenDriver::find("Loading").shown("racingContainer")) << "the versus screen";
    ASSERT_TRUE(reach("game", 3));

    // 6. The countdown, then the controls tutorial of a first race: gas, brake, tilt right, tilt left.
    ASSERT_TRUE(stepUntil([] { return TutorialController::instance() != nullptr; }, 60 * 8));
    ScreenDriver tutorial(TutorialController::instance()->gameObject());
    ASSERT_TRUE(stepUntil([&] { return tutorial.shown("eventButton"); }, 120));
    ASSERT_TRUE(tutorial.press("eventButton"));
    seconds(1);
    ASSERT_TRUE(tutorial.release("eventButton"));
    ASSERT_TRUE(stepUntil([&] { return tutorial.shown("eventButton"); }, 120));
    ASSERT_TRUE(tutorial.press("eventButton"));
    step(10);
    ASSERT_TRUE(tutorial.release("eventButton"));
    tilt(0.5f);
    tilt(-0.5f);
    ASSERT_FALSE(RaceHooks::isTutorialOpen());
    EXPECT_FALSE(data().shouldDisplayTutorialForControls());

    // 7. The ride: a finger on the gas pedal, the phone tilted round the traffic, to the finish line.
    ScreenDriver input = ScreenDriver::find("Canvas/Input");
    ASSERT_TRUE(input.press("Gyro/gas"));
    for (int frame = 0; frame < 60 * 120 && GameController::gameStatus() != GameStatus::GAMEOVER; ++frame) {
        if (frame % 10 == 0) steerTowardsTheFreestLane();
        step();
        answerTips(tutorial);
    }
    engine::Input::setAcceleration({});
    input.release("Gyro/gas");
    ASSERT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_GE(GameController::carController->getDistance(), 2.0f) << "over Village's first 2 km";
    EXPECT_GE(tipsAnswered, 1);
    EXPECT_TRUE(RacingUIController::isWin) << "ahead of Dusty Roan";

    // 8. The standings, then the results with the prize.
    ScreenDriver standings = ScreenDriver::find("Standings/raceEndContainer");
    ASSERT_TRUE(stepUntil([&] { return standings.shown("clickArea"); }, 60 * 5));
    ASSERT_TRUE(standings.tap("clickArea"));
    ScreenDriver results = ScreenDriver::find("GameOver/container");
    ASSERT_TRUE(stepUntil([&] { return results.shown("buttons/next"); }, 60 * 15));
    EXPECT_GE(data().coins(), coinsAtStart + 400) << "the prize is credited";
    EXPECT_EQ(data().getCurrentRaceIdForLevel(LevelType::Village), 1);

    // 9. Next: back to the map at the race list, where the second race is the one to ride.
    ASSERT_TRUE(results.tap("buttons/next"));
    ASSERT_TRUE(reach("mainmenu", 3));
    map = ScreenDriver::find("Map/container");
    ASSERT_TRUE(stepUntil([&] { return map.shown("panels/raceInfo"); }, 30));
    EXPECT_EQ(MenuController::menuState, MenuState::MODESELECT);
    EXPECT_EQ(RacingController::instance()->currentMap()->currentRaceId, 1);
    EXPECT_EQ(map.text("panels/raceInfo/mode"), "2. Race");
    EXPECT_EQ(map.text("panels/raceInfo/prize"), "500©");
    EXPECT_TRUE(map.shown("panels/raceInfo/start"));
    EXPECT_FALSE(map.shown("panels/raceInfo/locked"));

    // 10. The coins of the start and the prize buy the second bike: back through the area picker to
    // the main screen, into the garage, one arrow on, buy. The bought bike is the player's at once.
    backKey();
    EXPECT_EQ(MenuController::menuState, MenuState::GANGS_MENU);
    backKey();
    ASSERT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    ASSERT_TRUE(ScreenDriver::find("Menu/MainMenu/ModeButtons").tap("garage"));
    step();
    ScreenDriver garage = ScreenDriver::find("Garage/ui/container");
    ASSERT_TRUE(stepUntil([&] { return garage.shown("next"); }, 60));
    ASSERT_TRUE(garage.tap("next"));
    ASSERT_TRUE(garage.shown("purchase/buy"));
    const int32_t coinsBeforeTheBike = data().coins();
    ASSERT_GE(coinsBeforeTheBike, 25000);
    ASSERT_TRUE(garage.tap("purchase/buy"));
    EXPECT_EQ(data().coins(), coinsBeforeTheBike - 25000);
    EXPECT_EQ(data().lastSelectedCarModel(), "bike02");
    // The coach points out the way to the races after the first purchase; the player taps where
    // it points, which closes it.
    ScreenDriver coach = ScreenDriver::find("Coach/container");
    ASSERT_TRUE(stepUntil([&] { return coach.shown("eventButton"); }, 240));
    ASSERT_TRUE(coach.tap("eventButton"));
    ASSERT_TRUE(stepUntil([&] { return !coach.shown(""); }, 30));

    // 11. Out of the garage, to the map, and the second race of Village starts on the new bike.
    backKey();
    ASSERT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    ASSERT_TRUE(ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons").tap("BtnRaces"));
    map = ScreenDriver::find("Map/container");
    ASSERT_TRUE(stepUntil([&] { return map.shown(""); }, 60));
    ASSERT_TRUE(map.toggle("scroll/picture/Village/1", true));
    EXPECT_EQ(map.text("panels/raceInfo/mode"), "2. Race");
    ASSERT_TRUE(map.tap("panels/raceInfo/start"));
    ASSERT_TRUE(reach("game", 3));
    ASSERT_TRUE(stepUntil([] { return GameController::carController.get() != nullptr; }, 60));
    EXPECT_EQ(GameController::carController->model, "bike02");
}

}  // namespace
