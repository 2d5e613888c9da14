/*
 * Shows the map screen in a running menu scene and checks which map, panel, hint and popup come
 * up. Two parameterised suites write level, version and progress into the stores before the map
 * opens, one for the locks and one for the move to the next map; the remaining tests tap through
 * one screen. displayMap(true) is the showing at the race list that may move on along the chain,
 * displayMap(false) the plain one. A choice of map has to reach the screen, the player data and
 * the race catalogue alike, so the tests compare several of them.
 */
#include <ostream>
#include <string>

#include "menus/GangsController.h"
#include "menus/MapFixture.h"
#include "platform/Device.h"
#include "platform/Localization.h"

namespace {

// What opens at a player level, for players who started on one build or another.
struct UnlockCase {
    const char* name;
    // Levels have fractions, so 7.99 is still below a map that opens at 8.
    float level;
    // "1.4.11" keeps the unlock levels in force, while "1.4.4" opens the maps and modes from level
    // 1.
    const char* firstLaunchVersion;
    const char* button;  // a map button, or a mode toggle with "modes/" in front
    bool open;
    int32_t shownLevel;  // the level a locked one asks for
};
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class MapUnlockTest : public MapFixture, public ::testing::WithParamInterface<UnlockCase> {
protected:
    // Gives each map a progress of 0, because -1 would mark it as locked by itself. What remains
    // to decide a case is the level and the stored version.
    void prepare() override {
        dc().setLevel(GetParam().level);
        prefs().setString("firstlaunch_check_version", GetParam().firstLaunchVersion);
        for (int32_t id = 0; id < MapRules::kMapCount; ++id) progress(MapRules::mapOfId(id), 0);
    }
};

// Modes and maps refuse in different ways. A locked mode's toggle does not take the tap, and the
// lock drawn on it is a button of its own that opens the warning. A locked map's button does take
// the tap and answers with the warning itself.
TEST_P(MapUnlockTest, LocksMapsAndModesBelowTheirLevel) {
    const UnlockCase& c = GetParam();
    MenuScreens::displayMap(false);
    const std::string button = c.button;
    // Searching backwards from position 0 can match at the start only, which makes this a test for
    // the prefix.
    if (button.rfind("modes/", 0) == 0) {
        const std::string path = "scroll/picture/" + button;
        // tap() returns whether the toggle took it, so a locked mode is expected to return false.
        EXPECT_EQ(ui().tap(path), c.open);
        EXPECT_EQ(ui().shown(path + "/arrow"), c.open);
        if (button == "modes/Racing") return;  // it has no lock
        EXPECT_EQ(ui().shown(path + "/Lock"), !c.open);
        if (c.open) return;
        EXPECT_EQ(ui().text(path + "/Lock/Text"), std::to_string(c.shownLevel));
        ASSERT_TRUE(ui().tap(path + "/Lock"));
        EXPECT_EQ(openedPopup(), std::make_pair(std::string("Warning"),
                                                "Reach level " + std::to_string(c.shownLevel) + " to unlock this mode."));
        return;
    }
    ASSERT_TRUE(ui().tap("maps/" + button));
    const auto shown = openedPopup();
    if (c.open) {
        EXPECT_FALSE(PopupController::isOpen());
        // The screen, the player data and the application data each keep the chosen map, and the
        // three must agree.
        EXPECT_EQ(enumName(screen->currentMap), button);
        EXPECT_EQ(enumName(dc().selectedLevel()), button);
        EXPECT_EQ(enumName(ApplicationData::currentLevelType), button);
    } else {
        EXPECT_EQ(shown, std::make_pair(std::string("Warning"),
                                        "Reach level " + std::to_string(c.shownLevel) + " to open this map."));
        EXPECT_EQ(screen->currentMap, LevelType::Village) << "a locked map changes nothing";
        EXPECT_EQ(dc().selectedLevel(), LevelType::Village);
    }
}

// Most rows come in pairs around a limit: 7.99 against 8 for Desert, 2.9 against 3 for the police
// mode. Equality already opens a map or mode. The row names become test names, so they must be
// unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, MapUnlockTest,
    ::testing::Values(
        UnlockCase{"VillageAtLevelOne", 1, "1.4.11", "Village", true, 0},
        UnlockCase{"DesertJustBelowItsLevel", 7.99f, "1.4.11", "Desert", false, 8},
        UnlockCase{"DesertAtItsLevel", 8, "1.4.11", "Desert", true, 0},
        UnlockCase{"WinterBelow", 12.9f, "1.4.11", "Winter", false, 13},
        UnlockCase{"CityAtItsLevel", 17, "1.4.11", "City", true, 0},
        UnlockCase{"Winter2Below", 19.5f, "1.4.11", "Winter2", false, 20},
        UnlockCase{"City2AtItsLevel", 22, "1.4.11", "City2", true, 0},
        UnlockCase{"Desert2StaysLockedBelowItsLevel", 24.9f, "1.4.11", "Desert2", false, 25},
        UnlockCase{"Desert2AtItsLevel", 25, "1.4.11", "Desert2", true, 0},
        UnlockCase{"EveryMapOpenForAnEarlyBuild", 1, "1.4.4", "Desert2", true, 0},
        UnlockCase{"EveryMapOpenWithoutAStoredVersion", 1, "", "Winter2", true, 0},
        UnlockCase{"PoliceBelow", 2.9f, "1.4.11", "modes/Police", false, 3},
        UnlockCase{"PoliceAtItsLevel", 3, "1.4.11", "modes/Police", true, 0},
        UnlockCase{"MissionsBelowWhilePoliceIsOpen", 4.9f, "1.4.11", "modes/Missions", false, 5},
        UnlockCase{"MissionsAtItsLevel", 5, "1.4.11", "modes/Missions", true, 0},
        UnlockCase{"OnlineBelow", 6.9f, "1.4.11", "modes/Multiplayer", false, 7},
        UnlockCase{"DailyBelow", 8.9f, "1.4.11", "modes/Daily", false, 9},
        UnlockCase{"CustomBelow", 10.9f, "1.4.11", "modes/Customizable", false, 11},
        UnlockCase{"CustomAtItsLevel", 11, "1.4.11", "modes/Customizable", true, 0},
        UnlockCase{"ModesOpenForAnEarlyBuild", 1, "1.4.4", "modes/Customizable", true, 0},
        UnlockCase{"RacesNeverLocked", 1, "1.4.11", "modes/Racing", true, 0}),
    [](const ::testing::TestParamInfo<UnlockCase>& info) { return std::string(info.param.name); });

// The first showing at the race list after a race, by the catalogue's current map and the level.
struct AdvanceCase {
    const char* name;
    int32_t villageLast;  // the catalogue's current map is Village
    // Compared with the next map's unlock level, which is 8 for Desert.
    float level;
    // -1 is a map not opened yet, 0 one whose first race is waiting.
    int32_t desertLast;
    LevelType shown;
    // Whether the race list opens at once, without a further tap.
    bool jumps;
    // Whether the hint for a newly reached map appears.
    bool newMapCoach;
};
void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.name; }

class MapAdvanceTest : public MapFixture, public ::testing::WithParamInterface<AdvanceCase> {
protected:
    void prepare() override {
        // The one-time repair of the chain would open Desert by itself.
        prefs().setBool("RacesCorrected", true);
        progress(LevelType::Village, GetParam().villageLast);
        progress(LevelType::Desert, GetParam().desertLast);
        dc().setLevel(GetParam().level);
        // Turns the general map hint off, so it cannot be mistaken for the new map's hint.
        dc().setShouldDisplayTrainerForMap(false);
    }
};

// Tapping a map works from its level on, but moving on by itself needs more than that level: with
// Village finished, level 8 stays on Village and 8.01 goes to Desert. If Desert was never opened,
// the player gets the new-map hint and not the race list.
TEST_P(MapAdvanceTest, MovesOnAlongTheChainOnlyStrictlyAboveTheNextMapsLevel) {
    const AdvanceCase& c = GetParam();
    MenuScreens::displayMap(true);
    EXPECT_EQ(screen->currentMap, c.shown);
    EXPECT_EQ(dc().selectedLevel(), c.shown) << "the first showing at the race list stores the map it shows";
    EXPECT_EQ(rc().currentMap()->levelType, c.shown);
    EXPECT_EQ(ui().shown("panels/raceInfo"), c.jumps);
    EXPECT_EQ(menuState(), MenuState::MODESELECT);
    // The empty check has to come first, since back() on an empty vector is undefined.
    const bool coached = !coaches.empty() && coaches.back().type == MapShell::kCoachNewMap;
    EXPECT_EQ(coached, c.newMapCoach);
    if (coached) {
        // This hint points at no object, unlike the general map hint, which circles the boss
        // picture.
        EXPECT_EQ(coaches.back().target, nullptr);
        EXPECT_FLOAT_EQ(coaches.back().radius, 60);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chain, MapAdvanceTest,
    ::testing::Values(AdvanceCase{"VillageNotFinished", 5, 30, 0, LevelType::Village, true, false},
                      AdvanceCase{"FinishedAtDesertsLevelExactly", 8, 8, 0, LevelType::Village, false, false},
                      AdvanceCase{"FinishedAboveDesertsLevelWithDesertPlayed", 8, 8.01f, 0, LevelType::Desert, true, false},
                      AdvanceCase{"FinishedAboveDesertsLevelWithDesertNew", 8, 8.01f, -1, LevelType::Desert, false, true}),
    [](const ::testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

class MapScreenTest : public MapFixture {};

TEST_F(MapScreenTest, TheAdvanceRunsOncePerLoadOfTheMenuScene) {
    progress(LevelType::Village, 8);
    progress(LevelType::Desert, 0);
    // The progress above was written after the fixture's setup, so the catalogue is filled again
    // to take it in.
    rc().InitRaceData();
    // One above Desert's 8, because exactly 8 would not move on.
    dc().setLevel(9);
    MenuScreens::displayMap(true);
    ASSERT_EQ(screen->currentMap, LevelType::Desert);

    // Back on Village by hand; Village is still finished, but this load of the scene moved on once.
    ASSERT_TRUE(ui().tap("maps/Village"));
    MenuScreens::hideMap();
    MenuScreens::displayMap(true);
    EXPECT_EQ(screen->currentMap, LevelType::Village);
    EXPECT_TRUE(ui().shown("panels/raceInfo")) << "it jumps to the race list";

    // The next load of the menu scene may move on again.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    // The scene load brings a new map screen, and the fixture's pointer would still name the old
    // one.
    screen = MapController::instance();
    EXPECT_FALSE(GangsController::isGangSelected);
    MenuScreens::displayMap(true);
    // Village was chosen by hand and is still finished, so the same conditions lead to Desert a
    // second time.
    EXPECT_EQ(screen->currentMap, LevelType::Desert);
}

TEST_F(MapScreenTest, TheAdvanceEndsAtDesert2) {
    progress(LevelType::Desert2, 10);
    rc().InitRaceData();
    // The catalogue counts by map id, and 6 is Desert2, the last of the chain. The player data is
    // set to the same map in the next line so that the two agree.
    rc().setCurrentMap(6);
    dc().setSelectedLevel(LevelType::Desert2);
    // Well above the highest unlock level, 25, so the level cannot be what stops the move.
    dc().setLevel(40);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    screen = MapController::instance();
    MenuScreens::displayMap(true);
    EXPECT_EQ(screen->currentMap, LevelType::Desert2);
    EXPECT_TRUE(ui().shown("panels/raceInfo"));
    EXPECT_TRUE(ui().shown("scroll/picture/Desert2"));
    EXPECT_FALSE(ui().shown("scroll/picture/Village"));
}

TEST_F(MapScreenTest, ShownFromPlayNowItKeepsItsMapAndShowsTheMapCoach) {
    // Checks the starting point: the general map hint has to be due, or the checks below would
    // prove nothing.
    ASSERT_TRUE(dc().shouldDisplayTrainerForMap());
    MenuScreens::displayMap(false);
    EXPECT_TRUE(ui().shown(""));
    EXPECT_FALSE(ui().shown("panels/raceInfo"));
    // The first showing hands over from the general hint to the first-race hint, which the second
    // showing below finds pending.
    EXPECT_TRUE(dc().shouldDisplayFirstRaceFromMap());
    ASSERT_EQ(coaches.size(), 1u);
    EXPECT_EQ(coaches[0].type, MapShell::kCoachMap);
    EXPECT_EQ(coaches[0].target, screen->mapBossBg->gameObject());
    EXPECT_FLOAT_EQ(coaches[0].radius, 100);
    EXPECT_TRUE(coaches[0].right);
    EXPECT_EQ(ui().text("title"), "Old Mill Village");

    // The next showing finds the first-race hint pending and retires both map hints.
    MenuScreens::hideMap();
    MenuScreens::displayMap(false);
    EXPECT_FALSE(dc().shouldDisplayTrainerForMap());
    // Still the one hint from the first showing; the second one added none.
    EXPECT_EQ(coaches.size(), 1u);
}

TEST_F(MapScreenTest, BackGoesToTheAreaPickerAndHidingEndsTheMapsRoot) {
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("back"));
    EXPECT_FALSE(ui().shown(""));
    EXPECT_EQ(menuState(), MenuState::GANGS_MENU);
    EXPECT_TRUE(GangsController::isOpen()) << "the screen switch shows the area picker";
}

// A tap on a locked map leaves the shown map's button chosen, so each further tap explains the
// lock again.
TEST_F(MapScreenTest, ALockedMapAnswersEveryTapAndTheShownMapStaysChosen) {
    MenuScreens::displayMap(false);
    // Looks the button up afresh on each call and reads its toggle, the state that decides whether
    // a further tap counts as a change.
    auto isOn = [](const char* map) { return ui().object(std::string("maps/") + map)->GetComponent<engine::Toggle>()->isOn(); };
    ASSERT_TRUE(isOn("Village"));
    // The second pass is the real check: had the first tap left Desert chosen, tapping it again
    // would change nothing and bring no warning.
    for (int tap = 0; tap < 2; ++tap) {
        SCOPED_TRACE(tap);
        ASSERT_TRUE(ui().tap("maps/Desert"));
        EXPECT_EQ(openedPopup(), std::make_pair(std::string("Warning"), std::string("Reach level 8 to open this map.")));
        EXPECT_TRUE(isOn("Village"));
        EXPECT_FALSE(isOn("Desert"));
        EXPECT_EQ(screen->currentMap, LevelType::Village);
        EXPECT_TRUE(ui().shown("scroll/picture/Village"));
        // Closes the warning, so the next pass can see only a popup that its own tap opened.
        PopupController::hide();
        step();
    }
}

TEST_F(MapScreenTest, AMapButtonThatNamesNoMapChangesNothing) {
    MenuScreens::displayMap(false);
    engine::GameObject* desert = ui().object("maps/Desert");
    // The handler reads the map from the button's object name, so renaming the object is enough to
    // give it a name it cannot resolve. The path for the tap changes along with it.
    desert->name = "Moon";
    EXPECT_TRUE(ui().tap("maps/Moon"));
    EXPECT_EQ(screen->currentMap, LevelType::Village);
    EXPECT_TRUE(engine::Debug::contains("the map button 'Moon' names no map"));
    EXPECT_FALSE(PopupController::isOpen());

    // The other buttons still work.
    dc().setLevel(30);
    EXPECT_TRUE(ui().tap("maps/Winter"));
    EXPECT_EQ(screen->currentMap, LevelType::Winter);
}

TEST_F(MapScreenTest, ChoosingAMapShowsItsPointsAndEasesToTheModes) {
    // Above each unlock level in the table, so City can be tapped.
    dc().setLevel(30);
    progress(LevelType::City, 2);
    MenuScreens::displayMap(false);
    // Moves the picture away from its left end; otherwise the glide would have no way to go.
    screen->mapScroll->setNormalizedPosition({0.7f, 0});
    ASSERT_TRUE(ui().tap("maps/City"));
    EXPECT_TRUE(ui().shown("scroll/picture/City"));
    EXPECT_FALSE(ui().shown("scroll/picture/Village"));
    EXPECT_EQ(rc().currentMap()->levelType, LevelType::City);
    EXPECT_EQ(rc().currentMap()->lastRaceId, 2) << "the catalogue reloads the map's progress";
    EXPECT_EQ(ui().text("title"), "Harbor City");
    EXPECT_FLOAT_EQ(screen->mapImage->GetComponent<engine::RectTransform>()->sizeDelta.x, 3800);
    EXPECT_TRUE(engine::Debug::contains("Map Name : City"));
    // The second line logs the map id, 3 for City, and not its LevelType value, which is 2.
    EXPECT_TRUE(engine::Debug::contains("Map Name : 3"));
    // mapScrollPos holds the glide's target between 0 and 1, and -1 means that no glide is
    // running. A target of 0 is therefore an active glide to the left end.
    EXPECT_FLOAT_EQ(screen->mapScrollPos, 0);

    // The picture eases to its left end and the glide ends there.
    ASSERT_TRUE(stepUntil([&] { return screen->mapScrollPos == -1; }, 600));
    EXPECT_NEAR(screen->mapScroll->normalizedPosition().x, 0, 0.001f);
}

TEST_F(MapScreenTest, DraggingTheMapStopsTheGlide) {
    dc().setLevel(30);
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("scroll/picture/Village/5"));
    // Makes sure that a glide is under way; with -1 already there, the drag would prove nothing.
    ASSERT_GT(screen->mapScrollPos, 0);
    EXPECT_TRUE(ui().drag("scroll", {-50, 0}));
    EXPECT_FLOAT_EQ(screen->mapScrollPos, -1);
}

TEST_F(MapScreenTest, ARacePointScrollsToCentreItself) {
    MenuScreens::displayMap(false);
    // Fixes the view at 1280 layout units, which the expected target below relies on.
    engine::SystemInfo::current().screenWidth = 1280;
    engine::SystemInfo::current().screenHeight = 720;
    progress(LevelType::Village, 7);
    // The map was already open when the progress changed, so its points have to be drawn again.
    screen->showCurrentMap();
    engine::GameObject* p = point(LevelType::Village, "4");
    const float x = p->GetComponent<engine::RectTransform>()->anchoredPosition.x;
    ASSERT_TRUE(ui().tap("scroll/picture/Village/4"));
    // Half the view is 640 and the scroll range is 3000 - 1280 = 1720, so a point at x 1500 would
    // give 0.5. A point near either end would be held at 0 or 1 instead.
    EXPECT_NEAR(screen->mapScrollPos, (x - 640) / (3000 - 1280), 1e-5f);
    ASSERT_TRUE(stepUntil([&] { return screen->mapScrollPos == -1; }, 600));
    // Looser than the check of the target, as the glide may stop a little short of it.
    EXPECT_NEAR(screen->mapScroll->normalizedPosition().x, (x - 640) / (3000 - 1280), 0.002f);
}

// The map is not opened or redrawn in between: the label has to change with the language by
// itself.
TEST_F(MapScreenTest, TheVipLabelFollowsTheLanguage) {
    EXPECT_EQ(ui().text("panels/customizable/label"), "Custom races need VIP level 5.");
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    EXPECT_EQ(ui().text("panels/customizable/label"), "Eigene Rennen brauchen VIP-Stufe 5.");
}

}  // namespace
