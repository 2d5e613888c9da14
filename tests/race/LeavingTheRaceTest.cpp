/*
 * Presses the after-race buttons and checks what they leave for the next scene. A table takes each
 * button through a started and finished race in its game mode, then compares the loaded scene and
 * four forward flags in ApplicationData. Two single tests follow the next button in mission mode,
 * where RaceHooks::currentMissionPlace decides: a place means another ride there, an empty
 * optional means the menu.
 */
#include <ostream>
#include <string>

#include "platform/Time.h"
#include "race/RaceFixture.h"

namespace {

// Which after-race button, in which mode, and where it must lead.
struct LeaveCase {
    const char* name;
    GameType type;
    RacingType racing;
    // A pointer to a member function, so that one test body can press a different button for each
    // row.
    void (GameController::*button)();
    const char* scene;
    // Rows fill these by position, and those left out stay false. Changing the order would
    // silently change the meaning of the rows.
    bool garage = false, races = false, rooms = false, multiplayer = false;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingTheRaceTest : public RaceFixture, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheRaceTest, EachButtonLoadsItsSceneWithTheForwardFlagsAtFullSpeed) {
    const LeaveCase& c = GetParam();
    // Has to exist before the race type can be set. That type tells two rows apart: the same next
    // button raises the races flag after NormalRacing but not after DailyRacing.
    engine::Instantiate("Data/RacingController");
    ASSERT_NE(RacingController::instance(), nullptr);
    RacingController::instance()->currentRacingType = c.racing;
    startRace(c.type);
    endCountdown();
    step();
    GameController::instance()->displayGameOver();
    // Time is stopped here so that the check after the press shows the button itself restored the
    // scale.
    engine::Time::setTimeScale(0);
    // Gives the mission row a mission to ride, so its next button loads "game" again instead of
    // the menu.
    RaceHooks::currentMissionPlace = [] { return std::optional<RaceHooks::MissionPlace>({LevelType::Village, false}); };

    (GameController::instance()->*c.button)();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    // The scene is compared after a step, while the time scale has to be right straight after the
    // press.
    step();
    EXPECT_EQ(engine::SceneManager::activeSceneName(), c.scene);
    EXPECT_EQ(ApplicationData::shouldForwardToGarage, c.garage);
    EXPECT_EQ(ApplicationData::shouldForwardToRaces, c.races);
    EXPECT_EQ(ApplicationData::shouldForwardToRooms, c.rooms);
    EXPECT_EQ(ApplicationData::shouldForwardToMultiplayer, c.multiplayer);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, LeavingTheRaceTest,
    testing::Values(
        LeaveCase{"HomeFromACareerRace", GameType::Racing, RacingType::NormalRacing, &GameController::homeButtonClicked, "mainmenu"},
        LeaveCase{"GarageFromAFreeRide", GameType::FreeRide, RacingType::NormalRacing, &GameController::garageClicked, "mainmenu", true},
        LeaveCase{"NextCareerRaceReturnsToTheRaceList", GameType::Racing, RacingType::NormalRacing, &GameController::nextButtonClicked, "mainmenu", false, true},
        LeaveCase{"NextAfterADailyRaceReturnsToTheMainScreen", GameType::Racing, RacingType::DailyRacing, &GameController::nextButtonClicked, "mainmenu"},
        LeaveCase{"HomeFromAnOnlineRaceForwardsToTheRooms", GameType::Multiplayer, RacingType::NormalRacing, &GameController::homeButtonClicked, "mainmenu", false, false, true},
        LeaveCase{"NextOnlineRaceForwardsToTheLobby", GameType::Multiplayer, RacingType::NormalRacing, &GameController::nextButtonClicked, "mainmenu", false, false, false, true},
        LeaveCase{"NextMissionRidesTheRaceSceneAgain", GameType::Missions, RacingType::NormalRacing, &GameController::nextButtonClicked, "game"}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(RaceFixture, TheNextMissionIsRiddenOnItsMapWithItsLane) {
    startRace(GameType::Missions);
    endCountdown();
    // The second value asks for two-way traffic: true must arrive as LaneType::Twoway, both in
    // ApplicationData and in the stored selection.
    RaceHooks::currentMissionPlace = [] { return std::optional<RaceHooks::MissionPlace>({LevelType::Winter, true}); };
    GameController::instance()->nextButtonClicked();
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Missions);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Winter);
    EXPECT_EQ(ApplicationData::currentLaneType, LaneType::Twoway);
    EXPECT_EQ(dc().selectedLevel(), LevelType::Winter);
    EXPECT_EQ(dc().selectedLaneType(), LaneType::Twoway);
    // The place names no weather, so the test asks only that the choice stored for the map and the
    // current weather agree.
    EXPECT_EQ(dc().getSelectedWeatherForLevel(LevelType::Winter), ApplicationData::currentWeatherType);
}

TEST_F(RaceFixture, WithEveryMissionWonTheNextButtonGoesBackToTheMenu) {
    startRace(GameType::Missions);
    endCountdown();
    // An empty optional means that no mission is left to ride.
    RaceHooks::currentMissionPlace = [] { return std::optional<RaceHooks::MissionPlace>(); };
    GameController::instance()->nextButtonClicked();
    step();
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
}

}  // namespace
