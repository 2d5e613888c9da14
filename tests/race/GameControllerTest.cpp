/*
 * Drives the race controller through whole races without a display and checks its public state,
 * from set-up and countdown to pause, crash, game over and restart. A test writes its settings,
 * race data and hooks first, then loads the scene with startRace, ends the countdown by hand with
 * endCountdown and advances frames with step. Much of the checked state is static on
 * GameController, so it is shared between scene loads and read without an object. RaceHooks stands
 * between the controller and the screens: tests replace its functions to see panels, offers and
 * popups or to supply an online match. Parameterised fixtures cover game types, weather, finish
 * lines and online rooms, and the last fixture rides for ten seconds and compares repeated runs.
 */
#include <string>
#include <vector>

#include "online/MultiplayerConnection.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "race/RaceFixture.h"

namespace {

// Base of the other fixtures here. It adds a countdown counter and an event log to RaceFixture, so
// a test can check the order of events as well as the final state.
class GameControllerTest : public RaceFixture {
protected:
    // Also called by hand in the ride tests, after TearDown, to get a second fresh race within one
    // test.
    void SetUp() override {
        RaceFixture::SetUp();
        // A player who has seen the tips, so no tip stops the clock.
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
        // Replaces the timer with a counter, so no countdown ends by itself: a race stays in
        // STARTING, or a resumed one in PAUSED, until the test calls endCountdown.
        RaceHooks::startTimer = [this] { ++countdowns; };
    }

    // Counts the raises of each race event while the test runs.
    void listen() {
        // The handlers append in the order the events are raised, and tests compare the whole
        // list, so an extra or repeated event fails as well as a missing one. Call listen after
        // the set-up steps whose events should stay out of the list.
        GameController::gamePaused.add([this] { events.push_back("paused"); });
        GameController::gameResumed.add([this] { events.push_back("resumed"); });
        GameController::gameStarted.add([this] { events.push_back("started"); });
        GameController::gameEnded.add([this] { events.push_back("ended"); });
        GameController::gameRestarted.add([this] { events.push_back("restarted"); });
    }

    // Reads the handle on each call. A pointer kept from an earlier call belongs to the race that
    // was loaded then, so fetch it again after another startRace.
    static CarController* car() { return GameController::carController.get(); }
    static GameController* gc() { return GameController::instance(); }

    // Creates the career controller before the race scene loads and returns its current race by
    // reference. Tests change the distance or mode in place, and must do so before startRace,
    // which builds the race from it.
    static RaceData& careerRace() {
        engine::Instantiate("Data/RacingController");
        RacingController* rc = RacingController::instance();
        EXPECT_NE(rc, nullptr);
        rc->currentRacingType = RacingType::NormalRacing;
        return *rc->currentRace();
    }

    // Both modes are set so that the up arrow counts as gas. The key is pressed and not released
    // here, so it stays down for all later frames of the test.
    void holdGasWithKeys() {
        dc().setControlMode(ControlMode::JOYSTICK);
        dc().setAccelerationMode(AccelerationMode::MANUEL);
        engine::Input::pressKey(engine::KeyCode::UpArrow);
    }

    int countdowns = 0;
    std::vector<std::string> events;
};

// Checks the state after startRace alone, with the countdown still open.
TEST_F(GameControllerTest, SetUpPutsTheBikeOnItsLaneAndWaitsForTheCountdown) {
    dc().setSelectedLevel(LevelType::Desert);
    startRace(GameType::FreeRide, "bike03", true);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::STARTING);
    EXPECT_EQ(ApplicationData::playerCar, "bike03");
    EXPECT_EQ(car()->model, "bike03");
    EXPECT_EQ(car()->carType, CarType::PLAYER);
    // The bike rolls at its base speed through the countdown.
    EXPECT_FLOAT_EQ(car()->getPosition().x, 1.45f);
    // One frame has already run, and a speed of v moves the bike v * 0.5 units a second. At a base
    // speed of 20, for example, that is 20 * 0.5 / 60, about 0.17.
    EXPECT_NEAR(car()->getPosition().z, car()->baseSpeed * 0.5f * kDt, 1e-4);
    EXPECT_FLOAT_EQ(car()->transform().localScale().x, 1.1f);
    EXPECT_EQ(countdowns, 1);
    EXPECT_EQ(DataController::playCount(), 1);
    // The tank size comes from the bike's record with its upgrades, and the race begins with the
    // tank full.
    EXPECT_FLOAT_EQ(GameController::nitroTotalTime, record("bike03").upgradedNitro());
    EXPECT_FLOAT_EQ(GameController::nitroTimeLeft, GameController::nitroTotalTime);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(gc()->trafficObject(), nullptr);
    EXPECT_TRUE(gc()->trafficObject()->activeSelf());
    EXPECT_TRUE(madeOrAsked(gc()->themeObject(), "Theme/Desert"));
    EXPECT_EQ(gc()->finishLine.get(), nullptr);
}

TEST_F(GameControllerTest, CountdownEndStartsTheRace) {
    startRace(GameType::FreeRide);
    listen();
    // Stops time by hand first, so the check below proves that the end of the countdown sets the
    // scale back to 1.
    engine::Time::setTimeScale(0);
    endCountdown();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"started"}));
}

TEST_F(GameControllerTest, PauseStaysPausedUntilTheResumeCountdownEnds) {
    startRace(GameType::FreeRide);
    endCountdown();
    listen();
    bool panel = false;
    RaceHooks::displayPause = [&] { panel = true; };
    RaceHooks::hidePause = [&] { panel = false; };
    // A recognisable score to freeze: the final score is taken at the pause, so raising the live
    // score to 2000 further down must still give 1234.
    GameController::selfScore = 1234;

    gc()->pauseButtonClicked();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_TRUE(panel);
    EXPECT_FLOAT_EQ(GameController::getFinalScore(), 1234);
    EXPECT_EQ(events, (std::vector<std::string>{"paused"}));

    GameController::selfScore = 2000;
    EXPECT_FLOAT_EQ(GameController::getFinalScore(), 1234);
    // Resuming hides the panel and starts a second countdown, the first being the one at the race
    // start. The status stays PAUSED until that countdown ends.
    gc()->resumeButtonClicked();
    EXPECT_EQ(countdowns, 2);
    EXPECT_FALSE(panel);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    // Half a second of frames shows that passing time alone does not resume the race.
    step(30);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);

    endCountdown();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    EXPECT_EQ(events, (std::vector<std::string>{"paused", "resumed"}));
}

// Takes the same path through the input events instead of direct calls. No "resumed" is expected,
// because the second countdown is left running.
TEST_F(GameControllerTest, PauseAndResumeThroughTheInputEvents) {
    startRace(GameType::FreeRide);
    endCountdown();
    listen();
    InputController::pausePressed.raise();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    InputController::resumePressed.raise();
    EXPECT_EQ(countdowns, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"paused"}));
}

TEST_F(GameControllerTest, RaceClockIsScaledTimeSinceTheStart) {
    // Moves the engine clock away from zero before the race, so a start time wrongly left at 0
    // would not pass the next check.
    step(30);
    startRace(GameType::FreeRide);
    EXPECT_FLOAT_EQ(GameController::gameStartTime, engine::Time::time());
    const float t0 = GameController::gameTime();
    step(60);
    EXPECT_NEAR(GameController::gameTime() - t0, 1.0f, 1e-4);
    // The expected sum is 60 frames at full scale for 1.0 s, then 60 at half scale for 0.5 s,
    // giving 1.5 s. At scale 0 the last 60 frames add nothing.
    engine::Time::setTimeScale(0.5f);
    step(60);
    EXPECT_NEAR(GameController::gameTime() - t0, 1.5f, 1e-4);
    engine::Time::setTimeScale(0);
    step(60);
    EXPECT_NEAR(GameController::gameTime() - t0, 1.5f, 1e-4);
}

// Restart reuses the loaded scene and the same bike object. The test first moves the run's values
// away from their defaults, so each check afterwards shows a real reset.
TEST_F(GameControllerTest, RestartResetsTheRunInPlace) {
    holdGasWithKeys();
    startRace(GameType::FreeRide);
    CarController* bike = car();
    endCountdown();
    step(240);
    // Guards the test itself: without a real ride before it, the position and speed checks after
    // the restart would prove nothing.
    ASSERT_GT(bike->getPosition().z, 20);
    const float maxSpeed = GameController::finalMaxSpeed;
    ASSERT_GT(maxSpeed, bike->baseSpeed);
    GameController::crashCount = 2;
    GameController::finalNearPassCount = 5;
    GameController::selfScoreMultiplier = 3;
    GameController::isNitroUsed = true;
    GameController::nitroTimeLeft = 0;
    GameController::ticketContinueCount = 1;
    bike->totalDistance = 2000;
    gc()->displayGameOver();
    ASSERT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);

    // Listening starts after the game over, so the list holds what the restart raises and not the
    // end of the first run.
    listen();
    InputController::restartPressed.raise();
    EXPECT_EQ(events, (std::vector<std::string>{"restarted"}));
    EXPECT_EQ(GameController::gameStatus(), GameStatus::STARTING);
    EXPECT_EQ(GameController::carController.get(), bike);
    // Exactly z = 0, since no frame runs between the restart event and this check; after startRace
    // the bike has already rolled for one frame.
    EXPECT_EQ(bike->getPosition(), (engine::Vector3{1.45f, 0, 0}));
    EXPECT_FLOAT_EQ(bike->totalDistance, 0);
    EXPECT_FLOAT_EQ(bike->currentSpeed, bike->baseSpeed);
    EXPECT_EQ(bike->currentGear, 1);
    EXPECT_EQ(bike->carStatus, CarStatus::NORMAL);
    EXPECT_EQ(GameController::crashCount, 0);
    EXPECT_EQ(GameController::finalNearPassCount, 0);
    EXPECT_EQ(GameController::selfScoreMultiplier, 1);
    EXPECT_EQ(GameController::ticketContinueCount, 0);
    EXPECT_FALSE(GameController::isNitroUsed);
    EXPECT_FLOAT_EQ(GameController::nitroTimeLeft, GameController::nitroTotalTime);
    // The top speed is the exception: it survives the restart while the other run counters go back
    // to their starting values.
    EXPECT_FLOAT_EQ(GameController::finalMaxSpeed, maxSpeed);
    // The gas flag is cleared even though the test never released the up arrow.
    EXPECT_FALSE(InputController::isGasPressed);
    EXPECT_EQ(countdowns, 2);
    EXPECT_EQ(DataController::playCount(), 2);
}

// Loads the scene a second time directly rather than through startRace. The recorded top speed is
// static, so the new scene does not reset it, although the status goes back to STARTING.
TEST_F(GameControllerTest, MaxSpeedCarriesOverToTheNextRaceOfTheProcess) {
    startRace(GameType::FreeRide);
    GameController::finalMaxSpeed = 212;
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("game"));
    step();
    EXPECT_FLOAT_EQ(GameController::finalMaxSpeed, 212);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::STARTING);
}

// One stored selection and what it should resolve to. The racing flag and police rate are the
// custom mode's settings, and custom tells whether the race counts as customised.
struct TypeCase {
    const char* name;
    GameType selected;
    bool racing;
    float policeRate;
    LaneType lane;
    GameType expectedType;
    LaneType expectedLane;
    bool custom;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class GameTypeTest : public GameControllerTest, public ::testing::WithParamInterface<TypeCase> {};

// The settings must be stored before startRace, which resolves the type and lane while it sets up
// the race.
TEST_P(GameTypeTest, IsResolvedFromTheStoredSelection) {
    const TypeCase& c = GetParam();
    dc().setCustomizableModeIsRacing(c.racing);
    dc().setCustomizableModePoliceRate(c.policeRate);
    dc().setSelectedLaneType(c.lane);
    startRace(c.selected);
    EXPECT_EQ(ApplicationData::currentGameType, c.expectedType) << c.name;
    EXPECT_EQ(ApplicationData::currentLaneType, c.expectedLane) << c.name;
    EXPECT_EQ(GameController::customizedGame, c.custom) << c.name;
}

// Each row stores two-way traffic, yet police and racing come out one-way. For a custom game the
// racing flag wins over the police rate: with a rate of 0.5 it is Police, but with the flag also
// set it is Racing. The resolved type replaces Customizable, so customizedGame is what still marks
// such a race. The name function uses the index because test names may not contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Selections, GameTypeTest,
    ::testing::Values(TypeCase{"free ride", GameType::FreeRide, false, 0, LaneType::Twoway, GameType::FreeRide, LaneType::Twoway, false},
                      TypeCase{"police", GameType::Police, false, 0, LaneType::Twoway, GameType::Police, LaneType::Oneway, false},
                      TypeCase{"missions", GameType::Missions, false, 0, LaneType::Twoway, GameType::Missions, LaneType::Twoway, false},
                      TypeCase{"custom free", GameType::Customizable, false, 0, LaneType::Twoway, GameType::FreeRide, LaneType::Twoway, true},
                      TypeCase{"custom police", GameType::Customizable, false, 0.5f, LaneType::Twoway, GameType::Police, LaneType::Oneway, true},
                      TypeCase{"custom race", GameType::Customizable, true, 0.5f, LaneType::Twoway, GameType::Racing, LaneType::Oneway, true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// One map and weather with the effect and theme they should produce. The two nullable fields carry
// meaning, so a null is a case of its own and not an omission.
struct WeatherCase {
    LevelType level;
    WeatherType weather;
    const char* customMode;  // nullptr: not a custom race
    const char* effect;      // nullptr: none
    const char* theme;
};
void PrintTo(const WeatherCase& c, std::ostream* os) {
    *os << enumName(c.level) << " " << enumName(c.weather);
    if (c.customMode) *os << " custom " << c.customMode;
}

class WeatherThemeTest : public GameControllerTest, public ::testing::WithParamInterface<WeatherCase> {};

// A non-null custom mode starts a custom race and a null one a free ride, so the same test covers
// both ways of choosing the weather.
TEST_P(WeatherThemeTest, PicksTheEffectAndTheThemeOfTheMap) {
    const WeatherCase& c = GetParam();
    dc().setSelectedLevel(c.level);
    dc().setSelectedWeatherForLevel(c.level, c.weather);
    if (c.customMode) dc().setCustomizableModeWeatherMode(c.customMode);
    startRace(c.customMode ? GameType::Customizable : GameType::FreeRide);
    EXPECT_EQ(ApplicationData::currentLevelType, c.level);
    EXPECT_EQ(ApplicationData::currentWeatherType, c.weather);
    const bool snow = madeOrAsked(gc()->weatherObject(), "Effects/Snow");
    const bool rain = madeOrAsked(gc()->weatherObject(), "Effects/Rain");
    // Both effects are checked for each row, so a wrong or additional effect fails too. The null
    // test comes first because building a std::string from a null pointer is undefined.
    EXPECT_EQ(snow, c.effect && std::string(c.effect) == "snow");
    EXPECT_EQ(rain, c.effect && std::string(c.effect) == "rain");
    EXPECT_TRUE(madeOrAsked(gc()->themeObject(), c.theme));
}

// The effect follows the exact map while the theme is shared: Winter by day has snow, but Winter2
// by day has none and still uses Theme/Winter. A custom "rain" brings rain to Village in the
// daytime.
INSTANTIATE_TEST_SUITE_P(
    Maps, WeatherThemeTest,
    ::testing::Values(WeatherCase{LevelType::Winter, WeatherType::Day, nullptr, "snow", "Theme/Winter"},
                      WeatherCase{LevelType::Winter, WeatherType::Night, nullptr, "rain", "Theme/Winter"},
                      WeatherCase{LevelType::Winter, WeatherType::Evening, nullptr, nullptr, "Theme/Winter"},
                      WeatherCase{LevelType::Winter2, WeatherType::Day, nullptr, nullptr, "Theme/Winter"},
                      WeatherCase{LevelType::City2, WeatherType::Night, nullptr, nullptr, "Theme/City"},
                      WeatherCase{LevelType::Desert2, WeatherType::Day, nullptr, nullptr, "Theme/Desert"},
                      WeatherCase{LevelType::Village, WeatherType::Day, "rain", "rain", "Theme/Village"},
                      WeatherCase{LevelType::Winter, WeatherType::Day, "", nullptr, "Theme/Winter"}));

// A race length and the z at which the finish line should stand when the race begins.
struct FinishCase {
    float distance;
    float expectedZ;
};
void PrintTo(const FinishCase& c, std::ostream* os) { *os << "distance " << c.distance; }

class CareerFinishLineTest : public GameControllerTest, public ::testing::WithParamInterface<FinishCase> {};

// The distance and mode are written into the shared race data before startRace, because the line
// is placed during set-up.
TEST_P(CareerFinishLineTest, StandsAtTheRaceLengthWhenTheRoadIsLongEnough) {
    RaceData& race = careerRace();
    race.distance = GetParam().distance;
    race.raceMode = RaceMode::Normal;
    startRace(GameType::Racing);
    ASSERT_NE(gc()->finishLine.get(), nullptr);
    EXPECT_FLOAT_EQ(gc()->finishLine->transform().position().z, GetParam().expectedZ);
    EXPECT_FLOAT_EQ(gc()->finishLine->transform().position().y, 0.02f);
}

// A race of 1500 fits on the road, so its line stands at 1500. At 2000 the length no longer fits,
// and the line waits at -3000, behind the start, until the road wraps.
INSTANTIATE_TEST_SUITE_P(Lengths, CareerFinishLineTest,
                         ::testing::Values(FinishCase{1500, 1500}, FinishCase{2500, -3000}, FinishCase{2000, -3000}));

TEST_F(GameControllerTest, FinishLineComesForwardWhenTheRoadWraps) {
    RaceData& race = careerRace();
    race.distance = 2500;
    race.raceMode = RaceMode::Normal;
    startRace(GameType::Racing);
    // Puts the bike just short of the wrap point, so the single frame below carries it over.
    car()->transform().setPosition({1.45f, 0, 2019.9f});
    step();
    EXPECT_FLOAT_EQ(car()->totalDistance, 2000);
    // The wrap adds 2000 to the distance covered, and the line leaves its waiting place for what
    // remains: 2500 - 2000 = 500.
    EXPECT_FLOAT_EQ(gc()->finishLine->transform().position().z, 500);
}

TEST_F(GameControllerTest, EliminationRaceHasNoFinishLine) {
    RaceData& race = careerRace();
    race.raceMode = RaceMode::Elimination;
    startRace(GameType::Racing);
    EXPECT_EQ(gc()->finishLine.get(), nullptr);
}

// The tank size is zero in this mode, so the near pass, worth half a second elsewhere, leaves it
// at zero and pressing the button cannot light the nitro.
TEST_F(GameControllerTest, NoNitroRaceStartsWithoutNitro) {
    RaceData& race = careerRace();
    race.raceMode = RaceMode::NoNitro;
    startRace(GameType::Racing);
    EXPECT_FLOAT_EQ(GameController::nitroTotalTime, 0);
    endCountdown();
    gc()->playerMadeNearPass(1, "car");
    EXPECT_FLOAT_EQ(GameController::nitroTimeLeft, 0);
    InputController::nitroPressed.raise();
    EXPECT_FALSE(GameController::isNitroActive);
}

// An online room's settings and the expected finish. finishZ is read only when hasFinishLine is
// true, so its value in a row without a line does not matter.
struct OnlineCase {
    int32_t targetDistance;
    bool isPlayer1;
    bool hasFinishLine;
    float finishZ;
};
void PrintTo(const OnlineCase& c, std::ostream* os) {
    *os << "target " << c.targetDistance << (c.isPlayer1 ? ", player 1" : ", player 2");
}

class OnlineSetUpTest : public GameControllerTest, public ::testing::WithParamInterface<OnlineCase> {};

// The match has to be in the hook before startRace, since set-up reads the sides, the opponent's
// model and the target from it.
TEST_P(OnlineSetUpTest, PlacesBothBikesAndTheFinish) {
    OnlineMatch match;
    match.GameID = 7;
    match.IsPlayer1 = GetParam().isPlayer1;
    match.TargetDistance = GetParam().targetDistance;
    match.CarModel = "bike02";
    RaceHooks::onlineMatch = [&] { return &match; };
    startRace(GameType::Multiplayer);
    CarController* opp = GameController::opponentController.get();
    ASSERT_NE(opp, nullptr);
    EXPECT_EQ(opp->carType, CarType::OPPONENT);
    EXPECT_EQ(opp->model, "bike02");
    // The two players start mirrored about the middle: player 1 has x = 1.75 and the opponent
    // -1.75, and the signs swap for player 2.
    const float x = GetParam().isPlayer1 ? 1.75f : -1.75f;
    EXPECT_FLOAT_EQ(car()->getPosition().x, x);
    EXPECT_FLOAT_EQ(opp->getPosition().x, -x);
    EXPECT_FLOAT_EQ(car()->baseSpeed, 20);
    EXPECT_EQ(gc()->finishLine.get() != nullptr, GetParam().hasFinishLine);
    if (GetParam().hasFinishLine) EXPECT_FLOAT_EQ(gc()->finishLine->transform().position().z, GetParam().finishZ);
    EXPECT_FALSE(GameController::willDisplayTutorialForHighSpeed);
}

// targetDistance selects a length and is not one itself: 0 gives no finish line, 1 a line at 1000,
// and 3 a race too long for the road, whose line waits at -3000 as in career races.
INSTANTIATE_TEST_SUITE_P(Rooms, OnlineSetUpTest,
                         ::testing::Values(OnlineCase{0, true, false, 0}, OnlineCase{1, false, true, 1000},
                                           OnlineCase{3, true, true, -3000}));

// The opponent's bike and items come from the other player's data: the model is looked up in
// the bike catalogue, never used as a path, and items outside the bike's lists fall back to the
// first, so the opponent is always drawn see-through.
TEST_F(GameControllerTest, TheOpponentsBikeIsTheCataloguesAndAlwaysSeeThrough) {
    // known tells whether the model is kept or replaced by the first in the catalogue; logged
    // tells whether a message about the opponent's bike is expected.
    struct Case {
        const char* name;
        std::string model;
        int32_t color, decal, tire;
        bool known;
        bool logged;
    };
    const std::string first = ApplicationData::instance()->cars.front().model;
    // The fallback must differ from the model in the listed case, or a lookup that always took the
    // first bike would pass unnoticed.
    ASSERT_NE(first, "bike02");
    for (const Case& c : {Case{"listed", "bike02", 1, 0, 1, true, false},
                          Case{"items past the lists", "bike02", 99, -1, 7, true, true},
                          Case{"unknown model", "ghostrider", 0, 0, 0, false, true},
                          Case{"a path", "../Cars/bike02", 0, 0, 0, false, true}}) {
        SCOPED_TRACE(c.name);
        OnlineMatch match;
        match.GameID = 7;
        match.CarModel = c.model;
        match.ColorID = c.color;
        match.DecalID = c.decal;
        match.TireID = c.tire;
        RaceHooks::onlineMatch = [&] { return &match; };
        // Empties the log for each case, so a message from the previous one cannot satisfy the
        // check below.
        engine::Debug::clear();
        startRace(GameType::Multiplayer);
        CarController* opp = GameController::opponentController.get();
        ASSERT_NE(opp, nullptr);
        const std::string model = c.known ? c.model : first;
        EXPECT_EQ(opp->model, model);
        EXPECT_EQ(engine::Debug::contains("Opponent bike"), c.logged);
        const CarData& bike = record(model);
        // Mirrors the expected fallback for an item index: one inside the list stands, anything
        // else becomes 0. Colour 99 therefore gives the first colour, while colour 1 stays 1.
        const auto pick = [](int32_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n ? static_cast<size_t>(i) : 0; };
        ASSERT_NE(opp->bodyColorMat.shader(), nullptr);
        // The see-through look is recognised by the shader's name, on the body here and on the
        // tyre below.
        EXPECT_NE(opp->bodyColorMat.shader()->name().find("Opponent"), std::string::npos) << opp->bodyColorMat.shader()->name();
        ASSERT_NE(opp->tireColorMat.shader(), nullptr);
        EXPECT_NE(opp->tireColorMat.shader()->name().find("Opponent"), std::string::npos);
        EXPECT_EQ(opp->bodyColorMat.color(), bike.availableColors[pick(c.color, bike.availableColors.size())].mainColor);
        EXPECT_EQ(opp->tireColorMat.color(), bike.availableTires[pick(c.tire, bike.availableTires.size())].mainColor);
    }
}

// Begins each test half a second into a running online race. The match is a member because the
// hook hands out its address long after SetUp has returned.
class OnlinePauseTest : public GameControllerTest {
protected:
    void SetUp() override {
        GameControllerTest::SetUp();
        // The lobby holds the match before the race scene loads, as in the game.
        RaceHooks::onlineMatch = [this] { return &match; };
        startRace(GameType::Multiplayer);
        endCountdown();
        step(30);
    }
    OnlineMatch match;
};

TEST_F(OnlinePauseTest, ShortPauseIsTakenOutOfTheRaceClock) {
    const float clock = GameController::gameTime();
    gc()->applicationPaused(true);
    // Set after the pause so that the frames below really advance the engine clock, whatever the
    // pause did to the scale.
    engine::Time::setTimeScale(1);
    step(120);  // two seconds away, the engine clock still running
    gc()->applicationPaused(false);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    // The two seconds away do not show on the race clock, which reads as it did before the pause.
    EXPECT_NEAR(GameController::gameTime(), clock, 1e-3);
}

TEST_F(OnlinePauseTest, LongPauseEndsTheRaceAsDisconnected) {
    std::string popup;
    // Joins the title and message into one string for a single comparison. The popup's callback is
    // ignored, so nothing acts on its button.
    RaceHooks::showPopup = [&](const std::string& title, const std::string& message, std::function<void()>) {
        popup = title + "/" + message;
    };
    gc()->applicationPaused(true);
    // At 60 frames a second this is four seconds; the two seconds of the previous test are still
    // forgiven, so the limit lies between them.
    step(240);
    gc()->applicationPaused(false);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_EQ(popup, "connectionlost/youaredisconnected");
}

// A resume call with no pause before it must not shift the start time, which would change the race
// clock.
TEST_F(OnlinePauseTest, ResumeWithoutAPauseLeavesTheClockAlone) {
    const float start = GameController::gameStartTime;
    gc()->applicationPaused(false);
    EXPECT_FLOAT_EQ(GameController::gameStartTime, start);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
}

TEST_F(GameControllerTest, OnlineRaceStartedWithoutConnectionEndsFourSecondsLaterUnlessItReturns) {
    OnlineMatch match;
    RaceHooks::onlineMatch = [&] { return &match; };
    // Set before startRace, so the race begins offline and the label is already showing when the
    // countdown ends.
    MultiplayerConnection::isConnected = false;
    startRace(GameType::Multiplayer);
    engine::GameObject* label = gc()->connectionLostLabel.get();
    ASSERT_NE(label, nullptr);
    endCountdown();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    EXPECT_TRUE(label->activeSelf());
    // Two seconds into the four-second wait the connection returns. The 240 frames that follow go
    // past the original deadline, which proves that the pending end was cancelled and not merely
    // delayed.
    step(120);
    MultiplayerConnection::isConnected = true;
    gc()->connectivityChanged(true);
    EXPECT_FALSE(label->activeSelf());
    step(240);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);

    gc()->connectivityChanged(false);
    // The wait starts anew with the second loss: 230 frames are about 3.83 s, still racing, and 20
    // more make about 4.17 s, past the limit.
    step(230);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    step(20);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_FALSE(label->activeSelf());
}

// Leaving the race scene leaves the bikes of the next scene (the menu's showroom and garage)
// standing, however fast they were set going.
TEST_F(GameControllerTest, BikesMoveOnlyWhileTheRaceSceneStands) {
    startRace(GameType::FreeRide);
    EXPECT_TRUE(GameController::inRaceScene);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("studio"));
    EXPECT_FALSE(GameController::inRaceScene);
    // Created after the race scene is gone, so the bike has its controller but no race around it.
    // Both its position and the speed given to it must stay unchanged.
    engine::GameObject* shown = engine::Instantiate("Cars/bike05");
    CarController* bike = shown ? shown->GetComponent<CarController>() : nullptr;
    ASSERT_NE(bike, nullptr);
    bike->currentSpeed = 100;
    const engine::Vector3 at = bike->transform().position();
    step(30);
    EXPECT_FLOAT_EQ(bike->transform().position().z, at.z);
    EXPECT_FLOAT_EQ(bike->currentSpeed, 100);
}

TEST_F(GameControllerTest, OfflineSystemPauseOpensThePausePanelUnlessTheOfferIsOpen) {
    startRace(GameType::FreeRide);
    // Ignored during the countdown: the status stays STARTING and no pause panel is due yet.
    gc()->applicationPaused(true);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::STARTING);
    endCountdown();
    bool offer = true;
    RaceHooks::isContinueOfferOpen = [&] { return offer; };
    // With the continue offer open a system pause leaves the race INGAME, so the pause panel does
    // not open over the offer.
    gc()->applicationPaused(true);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    offer = false;
    gc()->applicationPaused(true);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    // Coming back to the application does not resume an offline race; that takes the resume button
    // and its countdown.
    gc()->applicationPaused(false);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
}

TEST_F(GameControllerTest, EdgeCrashAtSpeedOpensTheSecondChance) {
    bool offered = false;
    // The hook's argument means skip, so the flag is set only when the second chance is really
    // offered.
    RaceHooks::displayContinueOffer = [&](bool skip) { offered = !skip; };
    startRace(GameType::FreeRide, "bike05");
    endCountdown();
    CarController* bike = car();
    bike->currentSpeed = 120;
    // Half a unit beyond the usable road width, so the next frame sees the bike over the edge
    // while still at speed.
    bike->transform().setPosition({bike->availableRoadWidth + 0.5f, 0, 10});
    step();
    EXPECT_EQ(bike->carStatus, CarStatus::CRASHED);
    EXPECT_EQ(GameController::crashCount, 1);
    EXPECT_FLOAT_EQ(bike->currentSpeed, 0);
    EXPECT_TRUE(offered);
}

TEST_F(GameControllerTest, CrashWithAnExtraLifeRealignsAfterOneAndAHalfSeconds) {
    // Changed in the bike's record before startRace, because the controller takes its extra life
    // from there at set-up.
    record("bike12").hasExtraLife = true;
    startRace(GameType::FreeRide, "bike12");
    endCountdown();
    CarController* bike = car();
    ASSERT_TRUE(bike->hasExtraLife);
    bike->currentSpeed = 120;
    bike->transform().setPosition({-(bike->availableRoadWidth + 0.5f), 0, 10});
    step();
    ASSERT_EQ(bike->carStatus, CarStatus::CRASHED);
    EXPECT_FALSE(bike->hasExtraLife);
    // One and a half seconds are 90 frames. After 88 the bike is still crashed, and three more
    // take it past the mark, back to its lane at base speed.
    step(88);
    EXPECT_EQ(bike->carStatus, CarStatus::CRASHED);
    step(3);
    EXPECT_EQ(bike->carStatus, CarStatus::BLINKING);
    EXPECT_FLOAT_EQ(bike->getPosition().x, 1.45f);
    EXPECT_FLOAT_EQ(bike->currentSpeed, bike->baseSpeed);
    // Blinking lasts about one second, so 61 frames are enough to return to NORMAL.
    step(61);
    EXPECT_EQ(bike->carStatus, CarStatus::NORMAL);
}

TEST_F(GameControllerTest, NearPassesBuildTheMultiplierAndRelightHeldNitro) {
    startRace(GameType::FreeRide, "bike05");
    endCountdown();
    // With an empty tank, pressing nitro marks the button as held but lights nothing. The next
    // near pass adds half a second, and the held button relights it without a new press.
    GameController::nitroTimeLeft = 0;
    InputController::nitroPressed.raise();
    EXPECT_TRUE(GameController::isNitroDown);
    EXPECT_FALSE(GameController::isNitroActive);

    float score = GameController::selfScore;
    gc()->playerMadeNearPass(1, "daf_xf_2");
    EXPECT_FLOAT_EQ(GameController::selfScore - score, 100);
    EXPECT_TRUE(GameController::isNitroActive);
    EXPECT_FLOAT_EQ(GameController::nitroTimeLeft, 0.5f);
    EXPECT_EQ(GameController::nearPassTruckCount, 1);
    step(60);
    // Read again after the ride, so the difference below covers the two passes alone.
    score = GameController::selfScore;
    gc()->playerMadeNearPass(-1, "vdl_bus");
    gc()->playerMadeNearPass(-1, "car");
    // A pass scores 100 times the current multiplier, which then rises by one. The first gave 100,
    // and these two give 200 + 300 = 500 and leave the multiplier at 4.
    EXPECT_FLOAT_EQ(GameController::selfScore - score, 500);
    EXPECT_EQ(GameController::selfScoreMultiplier, 4);
    EXPECT_EQ(GameController::maxScoreMultiplier, 4);
    EXPECT_EQ(GameController::finalNearPassCount, 3);
    EXPECT_EQ(GameController::nearPassBusCount, 1);
    // A little over four seconds without a pass: the multiplier falls back to 1 and the nitro
    // gained from the passes runs out.
    step(250);
    EXPECT_EQ(GameController::selfScoreMultiplier, 1);
    EXPECT_FALSE(GameController::isNitroActive);
}

// A near pass adds half a second of nitro, never more than the bike's tank holds.
TEST_F(GameControllerTest, ANearPassNeverFillsTheTankPastTheBikesNitro) {
    startRace(GameType::FreeRide, "bike05");
    endCountdown();
    const float total = GameController::nitroTotalTime;
    ASSERT_GT(total, 1);
    // A full tank gains nothing, one short by 0.2 takes only 0.2 of the 0.5, and one short by 0.5
    // fills exactly.
    for (float left : {total, total - 0.2f, total - 0.5f}) {
        SCOPED_TRACE(left);
        GameController::nitroTimeLeft = left;
        gc()->playerMadeNearPass(1, "car");
        EXPECT_FLOAT_EQ(GameController::nitroTimeLeft, total);
    }
}

// The one ticket continue of a run is its last: the next crash ends the run without an offer.
TEST_F(GameControllerTest, AfterTheTicketContinueTheNextCrashOffersNoSecondOne) {
    startRace(GameType::FreeRide, "bike05");
    endCountdown();
    CarController* bike = car();
    ASSERT_FALSE(bike->hasExtraLife);
    int offers = 0, results = 0;
    RaceHooks::displayContinueOffer = [&offers](bool) { ++offers; };
    RaceHooks::displayGameOverScreen = [&results](bool) { ++results; };
    dc().setTickets(3);
    // Keeps the bike's z and moves it over the left edge at speed, so the same crash can be
    // repeated at any point of the run.
    const auto crashAtTheEdge = [&] {
        bike->currentSpeed = 120;
        bike->transform().setPosition({-(bike->availableRoadWidth + 0.5f), 0, bike->getPosition().z});
        step();
        ASSERT_EQ(bike->carStatus, CarStatus::CRASHED);
    };

    crashAtTheEdge();
    ASSERT_EQ(offers, 1);
    // Spends one of the three tickets and puts the bike back blinking.
    gc()->playerContinuesWithTicket(false);
    EXPECT_EQ(dc().tickets(), 2);
    EXPECT_EQ(bike->carStatus, CarStatus::BLINKING);
    // The second crash has to hit a bike in NORMAL state, so the blinking must be over first.
    step(90);
    ASSERT_EQ(bike->carStatus, CarStatus::NORMAL);

    crashAtTheEdge();
    // Leaves time for the results screen, which opens some time after the crash. The offer count
    // staying at 1 shows that the run ended without asking again.
    step(70);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_EQ(dc().tickets(), 2);
}

// A button let go while the race is paused counts as let go once the race runs again; one held
// through the pause, or pressed again before the resume, stays held.
TEST_F(GameControllerTest, ButtonsLetGoDuringThePauseAreReleasedWhenTheRaceResumes) {
    // letGo releases both buttons during the pause and pressedAgain presses them once more before
    // the resume.
    struct Case {
        const char* name;
        bool letGo;
        bool pressedAgain;
    };
    for (const Case& c : {Case{"let go", true, false}, Case{"held through", false, false},
                          Case{"let go and pressed again", true, true}}) {
        SCOPED_TRACE(c.name);
        startRace(GameType::FreeRide, "bike05");
        endCountdown();
        InputController::nitroPressed.raise();
        InputController::frontLiftPressed.raise();
        ASSERT_TRUE(GameController::isNitroActive);
        ASSERT_TRUE(GameController::isfrontLiftActive);

        gc()->pauseButtonClicked();
        // The events arrive while the race is PAUSED, so the controller must remember them for the
        // resume instead of dropping them.
        if (c.letGo) {
            InputController::nitroReleased.raise();
            InputController::frontLiftReleased.raise();
        }
        if (c.pressedAgain) {
            InputController::nitroPressed.raise();
            InputController::frontLiftPressed.raise();
        }
        gc()->resumeButtonClicked();
        endCountdown();
        ASSERT_EQ(GameController::gameStatus(), GameStatus::INGAME);

        // A button counts as held if it was not let go, or was pressed again after that; this one
        // value decides all the checks below.
        const bool held = !c.letGo || c.pressedAgain;
        EXPECT_EQ(GameController::isNitroDown, held);
        EXPECT_EQ(GameController::isNitroActive, held);
        EXPECT_EQ(GameController::isfrontLiftDown, held);
        EXPECT_EQ(GameController::isfrontLiftActive, held);
        const float left = GameController::nitroTimeLeft;
        step(30);
        // Half a second of riding burns nitro only if the button is truly active, which tests the
        // effect as well as the flags.
        EXPECT_EQ(GameController::nitroTimeLeft < left, held);
    }
}

// The first end-to-end ride: the shipped race scene, the pad's up arrow held for ten seconds.
class HeadlessRideTest : public GameControllerTest {
protected:
    // The defaulted comparison checks the floats exactly, without tolerance, since a repeated ride
    // must give identical values.
    struct Result {
        float speed, distance, score;
        int32_t gear;
        bool operator==(const Result&) const = default;
    };

    // The keys are set before the race loads. The first frames of the countdown are not counted,
    // as frames covers only the time after endCountdown.
    Result ride(int frames, bool traffic) {
        holdGasWithKeys();
        startRace(GameType::FreeRide, "bike05", traffic);
        endCountdown();
        step(frames);
        CarController* bike = car();
        return {bike->currentSpeed, bike->getDistance(), GameController::selfScore, bike->currentGear};
    }
};

TEST_F(HeadlessRideTest, GasHeldForTenSecondsRidesFastAndFar) {
    Result r = ride(600, false);
    const CarData& bike = record("bike05");
    EXPECT_TRUE(InputController::isGasPressed);
    EXPECT_GT(r.speed, 140);
    EXPECT_LE(r.speed, bike.upgradedMaxSpeed());
    EXPECT_GE(r.gear, 3);
    EXPECT_GT(r.distance, 0.4f);
    // An upper bound from ten seconds at top speed, using the 0.5 units of movement per unit of
    // speed and dividing by 1000 for the unit of getDistance. A top speed of 200 would allow 10 *
    // 200 * 0.5 / 1000 = 1.0.
    EXPECT_LT(r.distance, 10 * bike.upgradedMaxSpeed() * 0.5f / 1000);
    EXPECT_GT(r.score, 0);
    EXPECT_GT(GameController::finalHighspeedDuration, 0);
    EXPECT_EQ(car()->currentLaneIndex, 2);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);

    // Rebuilds the fixture by hand so the second ride starts fresh. GoogleTest's own TearDown at
    // the end then pairs with this second SetUp.
    TearDown();
    SetUp();
    EXPECT_EQ(ride(600, false), r);
}

// With seeded traffic the same ride is the same ride, crash or not.
TEST_F(HeadlessRideTest, ARideThroughTrafficRepeatsExactly) {
    Result r = ride(600, true);
    // Kept beside the result, which has no status field, so that two runs with equal numbers but
    // different endings still fail.
    GameStatus status = GameController::gameStatus();
    TearDown();
    SetUp();
    EXPECT_EQ(ride(600, true), r);
    EXPECT_EQ(GameController::gameStatus(), status);
}

}  // namespace
