/*
 * Drives the missions map inside the "mainmenu" scene and checks what the player would see: point
 * colours, the info panel, scrolling, starting a race, going back and the coach. A shared fixture
 * creates the missions manager, loads the scene and replaces two menu hooks with counters. The
 * tests then set the current mission id, display the map, act on it through the screen driver's
 * toggles and taps, and step the engine where a glide or a delay has to run. Panel texts and race
 * starts are table-driven, with one parameter set per case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/GetChild.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsController.h"
#include "race_ui/MissionsManager.h"
#include "services/KestronaTools.h"
#include "shell/ApplicationController.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

// Path of the map's points below the screen object. A point is named after its mission id, so
// appending "7" gives the point of mission 7.
const std::string kPoints = "container/scroll/map/points/";

// The menu scene as the game leaves it after start-up, with the missions manager kept from boot.
class MissionsMapTest : public testsupport::EngineFixture {
protected:
    // The order matters: data is reset before the application controller comes up, and the manager
    // exists before the scene that shows its missions is loaded. The trainer flag goes off because
    // with it on, opening the map calls the coach after a short delay; the test about the coach
    // turns it back on.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        ASSERT_NE(ApplicationController::instance(), nullptr);
        manager = engine::GameObject::create("MissionsManager")->AddComponent<MissionsManager>();
        manager->RetranslateMissions();
        dc().setShouldDisplayTrainerForMap(false);
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        // After the load: the menu shell fills these when it wakes.
        MissionsMenuHooks::showMainScreen = [this] { ++mainScreens; };
        MissionsMenuHooks::hideMenusForRace = [this] { ++menusHidden; };
        step();
        screen = MissionsController::instance();
        ASSERT_NE(screen, nullptr);
    }

    static DataController& dc() { return *DataController::instance(); }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(screen->gameObject()); }
    engine::GameObject* point(int id) const { return ui().object(kPoints + std::to_string(id)); }
    engine::Color colour(int id, const char* part) const { return GetChild::Image(point(id), part)->color; }
    engine::RectTransform* ring() const { return screen->mapRing.get(); }
    float scrollY() const { return screen->mapScroll->normalizedPosition().y; }
    // The id has to be set before display(), which colours the points and picks the selected one
    // from it. Ids 1 to 100 name a mission; 101 stands for every mission won.
    void open(int current) {
        dc().setCurrentMissionId(current);
        screen->display();
    }

    MissionsManager* manager = nullptr;
    MissionsController* screen = nullptr;
    int mainScreens = 0;
    int menusHidden = 0;
};

// A mapScrollPos of -1 means that no glide is under way, while a value from 0 to 1 is the position
// the map is gliding to. Later tests wait for it to return to -1.
TEST_F(MissionsMapTest, TheMenuSceneHoldsTheMapClosed) {
    EXPECT_FALSE(MissionsController::isOpen());
    EXPECT_EQ(screen->mapScrollPos, -1.0f);
    EXPECT_EQ(screen->mapBackgroundHeigth, 3000.0f);
    int tagged = 0;
    for (const auto& child : screen->racePoints->children()) {
        // The parent may hold other children, so only those tagged "Race" are counted. Their names
        // must begin with a number, because std::stoi throws otherwise.
        if (!child->compareTag("Race")) continue;
        ++tagged;
        ASSERT_NE(manager->GetMissionById(std::stoi(child->name)), nullptr) << child->name;
        EXPECT_NE(child->GetComponent<engine::Toggle>(), nullptr) << child->name;
        EXPECT_EQ(child->children().front()->name, "bg") << "the coach points at a point's first child";
    }
    EXPECT_EQ(tagged, 100);
}

TEST_F(MissionsMapTest, PointsAreColouredByProgressWithTheRingOnTheCurrentMission) {
    open(7);
    EXPECT_TRUE(MissionsController::isOpen());
    for (int id = 1; id <= 100; ++id) {
        SCOPED_TRACE("point " + std::to_string(id));
        // With mission 7 current, points 1 to 6 are done, 7 is current and 8 to 100 are locked.
        const engine::Color want = id < 7 ? GameColors::racePointDone : id == 7 ? GameColors::racePointCurrent
                                                                                 : GameColors::racePointLocked;
        EXPECT_EQ(colour(id, "bg"), want);
        EXPECT_EQ(colour(id, "selected"), want);
        // The line takes the done colour only for missions already won, so the current point keeps
        // the plain line although its "bg" and "selected" parts carry the current colour.
        EXPECT_EQ(colour(id, "line"), id < 7 ? GameColors::racePointDone : GameColors::racePointLine);
    }
    EXPECT_TRUE(ring()->gameObject()->activeSelf());
    EXPECT_EQ(ring()->anchoredPosition, point(7)->GetComponent<engine::RectTransform>()->anchoredPosition);

    // All won: every point is done and the ring goes; the map still lands on the last point.
    screen->hide();
    open(101);
    EXPECT_EQ(colour(100, "bg"), GameColors::racePointDone);
    EXPECT_FALSE(ring()->gameObject()->activeSelf());
    EXPECT_TRUE(point(100)->GetComponent<engine::Toggle>()->isOn());
    EXPECT_EQ(ui().text("container/info/title"), "Mission 100");
}

// One selection on the map: current is the mission the player has reached, selected is the point
// switched on. The three flags tell which parts of the panel must be visible. A won mission shows
// race and done together, a locked one shows lock alone.
struct InfoCase {
    const char* name;
    int current;
    int selected;
    const char* title;
    const char* description;
    const char* prize;
    bool race;
    bool lock;
    bool done;
};

class MissionsInfoTest : public MissionsMapTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(MissionsInfoTest, ThePanelDescribesTheSelectedPoint) {
    const InfoCase& c = GetParam();
    open(c.current);
    ASSERT_TRUE(ui().toggle(kPoints + std::to_string(c.selected), true));
    EXPECT_TRUE(ui().shown("container/info"));
    EXPECT_EQ(ui().text("container/info/title"), c.title);
    EXPECT_EQ(ui().text("container/info/description"), c.description);
    EXPECT_EQ(ui().text("container/info/map"), "Old Mill Village");
    EXPECT_EQ(ui().text("container/info/prize/value"), c.prize);
    EXPECT_EQ(ui().shown("container/info/race"), c.race);
    EXPECT_EQ(ui().shown("container/info/lock"), c.lock);
    EXPECT_EQ(ui().shown("container/info/done"), c.done);
}

// The numbers follow the mission table, which repeats eleven kinds with rising targets. Mission 9
// is in the first cycle and asks for 8000 + 2000 * 1 = 10000 points; mission 40 is in the fourth,
// (40 - 1) / 11 + 1 = 4, hence 4 police cars.
INSTANTIATE_TEST_SUITE_P(
    Points, MissionsInfoTest,
    ::testing::Values(
        InfoCase{"PastPoint", 7, 5, "Mission 5", "Ride 4 total of seconds at reverse lane", "1500", true, false, true},
        InfoCase{"CurrentPoint", 7, 7, "Mission 7", "Near miss 1 police cars at high speed", "1850", true, false, false},
        InfoCase{"LockedPoint", 7, 9, "Mission 9", "Reach 10000 score points", "2150", false, true, false},
        InfoCase{"FirstMission", 1, 1, "Mission 1", "Ride 1 km", "1000", true, false, false},
        InfoCase{"TimedMission", 61, 61, "Mission 61", "Reach 10000 score points in 1 minutes without using nitro",
                 "30890", true, false, false},
        InfoCase{"LastMission", 100, 100, "Mission 100", "Near miss 29 cars at high speed", "52000", true, false, false},
        InfoCase{"AllWon", 101, 40, "Mission 40", "Near miss 4 police cars at high speed", "20650", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissionsMapTest, TheGermanPanelUsesTheGermanTerms) {
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    // The manager was built in SetUp under the earlier language and keeps those mission texts
    // until it is told to translate again. This call therefore has to follow setCurrent() and come
    // before the map is opened.
    manager->RetranslateMissions();
    open(3);
    EXPECT_EQ(ui().text("container/info/title"), "Mission 3");
    EXPECT_EQ(ui().text("container/info/description"), "Fahre bei hohem Tempo knapp an 4 Autos vorbei");
    EXPECT_EQ(ui().text("container/info/map"), "Dorf an der alten Mühle");
}

TEST_F(MissionsMapTest, OpeningLandsOnTheCurrentMissionWithoutAnimation) {
    // No step runs between opening and checking, so the map must be placed at once and not by a
    // glide.
    open(1);
    EXPECT_EQ(scrollY(), 0.0f) << "the first point sits in the lowest view";
    EXPECT_EQ(screen->mapScrollPos, -1.0f);
    screen->hide();

    // A point in the middle of the map scrolls the map to its middle.
    point(50)->GetComponent<engine::RectTransform>()->anchoredPosition.y = 1500;
    open(50);
    // The position is the point's height less half a view, over the scrollable range: (1500 - 360)
    // / (3000 - 720) = 1140 / 2280 = 0.5.
    EXPECT_NEAR(scrollY(), 0.5f, 1e-4f);
    EXPECT_EQ(screen->mapScrollPos, -1.0f);
}

TEST_F(MissionsMapTest, SelectingAPointScrollsSmoothlyUntilItArrivesOrTheMapIsDragged) {
    open(1);
    auto* box = point(30)->GetComponent<engine::RectTransform>();
    // The same sum run backwards: 360 + 0.25 * 2280 = 930, so the glide's target must come out as
    // 0.25.
    box->anchoredPosition.y = 360 + 0.25f * (3000 - 720);
    ASSERT_TRUE(ui().toggle(kPoints + "30", true));
    EXPECT_NEAR(screen->mapScrollPos, 0.25f, 1e-5f);
    step();
    // After one step the map has moved but not arrived, which tells a glide from a jump.
    EXPECT_GT(scrollY(), 0.0f);
    EXPECT_LT(scrollY(), 0.25f);
    // The limit of 600 steps makes a glide that never settles fail the test instead of hanging it.
    ASSERT_TRUE(stepUntil([this] { return screen->mapScrollPos == -1.0f; }, 600));
    EXPECT_NEAR(scrollY(), 0.25f, 0.001f);

    // A point low on the map goes back to the bottom; a drag on the way stops the glide.
    ASSERT_TRUE(ui().toggle(kPoints + "2", true));
    EXPECT_EQ(screen->mapScrollPos, 0.0f);
    step(3);
    // The position is kept from just before the drag. After the drag ends, 30 more steps must
    // leave the map there, so the glide neither goes on during the drag nor resumes later.
    const float stopped = scrollY();
    ASSERT_TRUE(screen->mapScroll->beginDrag());
    EXPECT_EQ(screen->mapScrollPos, -1.0f);
    screen->mapScroll->endDrag();
    step(30);
    EXPECT_NEAR(scrollY(), stopped, 1e-4f);
}

TEST_F(MissionsMapTest, APointNearTheTopOfTheMapScrollsNoFurtherThanTheEnd) {
    open(1);
    // (2990 - 360) / 2280 is about 1.15, beyond the top of the scroll range, so the target has to
    // be limited to 1 for the glide to arrive and reset mapScrollPos.
    point(100)->GetComponent<engine::RectTransform>()->anchoredPosition.y = 2990;
    ASSERT_TRUE(ui().toggle(kPoints + "100", true));
    EXPECT_EQ(screen->mapScrollPos, 1.0f);
    ASSERT_TRUE(stepUntil([this] { return screen->mapScrollPos == -1.0f; }, 600)) << "the glide ends";
}

struct StartCase {
    const char* name;
    int current;
    LaneType lane;
};

class MissionsStartTest : public MissionsMapTest, public ::testing::WithParamInterface<StartCase> {};

// Point 1 is selected while another mission is current. The lane must come from the current
// mission, whereas the logged text carries the title of the selected point. Free ride and the
// desert level are set first so that the switch to missions and the village shows.
TEST_P(MissionsStartTest, StartRidesTheCurrentMissionWhateverPointIsSelected) {
    const StartCase& c = GetParam();
    KestronaTools::Platform::setAndroid(true);
    // Earlier calls are dropped so that the single expected log entry can only come from this
    // start.
    engine::PublisherKit::clearCalls();
    dc().setSelectedGameType(GameType::FreeRide);
    dc().setSelectedLevel(LevelType::Desert);
    open(c.current);
    ASSERT_TRUE(ui().toggle(kPoints + "1", true));
    ASSERT_TRUE(ui().tap("container/info/race"));

    EXPECT_EQ(menusHidden, 1);
    EXPECT_TRUE(LoadingController::isOpen());
    auto logs = engine::PublisherKit::callsTo("commonLog");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].argumentTexts(), (std::vector<std::string>{"reward_star_game", "Mission 1"}));
    EXPECT_EQ(dc().selectedGameType(), GameType::Missions);
    EXPECT_EQ(dc().selectedLevel(), LevelType::Village);
    EXPECT_EQ(dc().selectedLaneType(), c.lane);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Missions);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Village);
    EXPECT_EQ(ApplicationData::currentLaneType, c.lane);
    // The weather is compared, not fixed: whichever one the race took must also be the one stored
    // for the village.
    EXPECT_EQ(dc().getSelectedWeatherForLevel(LevelType::Village), ApplicationData::currentWeatherType);

    // The scene change waits about two seconds: after 1.9 seconds the menu is still active, and
    // 0.2 seconds later the game scene is. Seconds become whole steps, with any fraction cut off.
    step(static_cast<int>(1.9f / engine::Engine::kFixedStep));
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
    step(static_cast<int>(0.2f / engine::Engine::kFixedStep));
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "game");
    KestronaTools::Platform::setAndroid(false);
}

// Missions 5 and 93 are of the reverse-lane kind, as (5 - 1) % 11 and (93 - 1) % 11 are both 4,
// and need a two-way road. Missions 4 and 6 are of other kinds and run one-way.
INSTANTIATE_TEST_SUITE_P(Missions, MissionsStartTest,
                         ::testing::Values(StartCase{"OneWayRoad", 4, LaneType::Oneway},
                                           StartCase{"ReverseLaneMissionOnATwoWayRoad", 5, LaneType::Twoway},
                                           StartCase{"LaterReverseLaneMission", 93, LaneType::Twoway},
                                           StartCase{"TimedScoreMission", 6, LaneType::Oneway}),
                         [](const auto& info) { return std::string(info.param.name); });

// The race button stays visible at id 101 because the selected point counts as won, but a start
// needs a current mission and none is left.
TEST_F(MissionsMapTest, NothingStartsOnceEveryMissionIsWon) {
    open(101);
    ASSERT_TRUE(ui().tap("container/info/race"));
    EXPECT_EQ(menusHidden, 0);
    EXPECT_FALSE(LoadingController::isOpen());
    EXPECT_TRUE(engine::Debug::contains("there is no mission to start"));
    step(200);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
}

TEST_F(MissionsMapTest, BackClosesTheMapAndReturnsToTheMainScreen) {
    open(3);
    screen->OnButtonBackClicked();
    EXPECT_FALSE(MissionsController::isOpen());
    EXPECT_EQ(mainScreens, 1);

    // Without a menu shell the map still closes, and says once what it could not do.
    MissionsMenuHooks::showMainScreen = nullptr;
    open(3);
    screen->OnButtonBackClicked();
    // This second press meets a map that is already closed; the two presses together must leave a
    // single message.
    screen->OnButtonBackClicked();
    EXPECT_FALSE(MissionsController::isOpen());
    EXPECT_EQ(engine::Debug::count("has not set showMainScreen"), 1u);
}

TEST_F(MissionsMapTest, TheCoachPointsAtTheCurrentMissionOnceThePlayerIsBeingTrained) {
    std::vector<engine::GameObject*> targets;
    MissionsMenuHooks::displayFirstRaceCoach = [&targets](engine::GameObject* target, float radius, bool right, float arrow) {
        targets.push_back(target);
        EXPECT_EQ(radius, 60.0f);
        EXPECT_TRUE(right);
        EXPECT_EQ(arrow, 0.0f);
    };
    dc().setShouldDisplayTrainerForMap(true);
    // Cleared first, so that the check after opening proves that display with the trainer on sets
    // it.
    dc().setShouldDisplayFirstRaceFromMap(false);
    open(1);
    EXPECT_TRUE(dc().shouldDisplayFirstRaceFromMap());
    // The coach comes between 0.25 and 0.35 seconds after opening: no call by the first check,
    // exactly one by the second.
    step(static_cast<int>(0.25f / engine::Engine::kFixedStep));
    EXPECT_TRUE(targets.empty());
    step(static_cast<int>(0.1f / engine::Engine::kFixedStep));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], GetChild::Object(point(1), "bg"));

    dc().setShouldDisplayTrainerForMap(false);
    // With the trainer off, going to the current mission clears the flag again, and the next 60
    // steps must bring no second coach call.
    screen->buttonGotoCurrentMission();
    EXPECT_FALSE(dc().shouldDisplayFirstRaceFromMap());
    step(60);
    EXPECT_EQ(targets.size(), 1u);
}

}  // namespace
