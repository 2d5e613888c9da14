/*
 * Exercises the police, free ride and area pickers and the daily races popup, from opening through
 * MenuScreens to a tap and the state it leaves. What a picker shows depends on the stored level
 * and records, so a test changes those first and then calls display(). A tap on an open map stores
 * the chosen level; police and free ride go on to a delayed load of the race scene, while the area
 * picker hands over to the map screen. Daily races are started both from the popup and from the
 * map's own panel.
 */
#include <ostream>
#include <set>
#include <string>

#include "menus/DailyRacesController.h"
#include "menus/FreeRideController.h"
#include "menus/GangsController.h"
#include "menus/MapFixture.h"
#include "menus/PoliceController.h"
#include "menus/ScrollSnap.h"
#include "menus/UIDesaturate.h"
#include "platform/Device.h"
#include "platform/UI.h"

namespace {

class MapPickersTest : public MapFixture {
protected:
    // 12.9 lies just under Winter's 13, so Village and Desert are open while Winter and City are
    // locked.
    void prepare() override { dc().setLevel(12.9f); }
    static testsupport::ScreenDriver police() { return testsupport::ScreenDriver::find("PolicePicker/container"); }
    static testsupport::ScreenDriver freeRide() { return testsupport::ScreenDriver::find("FreeRidePicker/container"); }
    static testsupport::ScreenDriver gangs() { return testsupport::ScreenDriver::find("GangsPicker/container"); }
    // Greyness is judged by identity with the shared desaturated material, so an image with no
    // material set counts as coloured. The path has to name an object that carries an Image.
    static bool grey(testsupport::ScreenDriver ui, const std::string& path) {
        engine::Image* image = ui.object(path)->GetComponent<engine::Image>();
        return image->material && image->material == UIDesaturate::desaturatedMaterial();
    }
};

TEST_F(MapPickersTest, PoliceAndFreeRideOpenTheMapsOfThePlayersLevel) {
    // Distances are shown with one decimal, rounded and not cut: 12.345 reads 12.3 KM and 3.26
    // reads 3.3 KM.
    dc().setPoliceRaceMaxDistance(LevelType::Desert, 12.345f);
    dc().setPoliceRaceMaxEliminated(LevelType::Desert, 4);
    dc().setCustomRaceMaxDistance(LevelType::Village, 3.26f);
    MenuScreens::police.display();
    EXPECT_EQ(menuState(), MenuState::POLICE_MODE_MENU);
    EXPECT_TRUE(PoliceController::isOpen());
    EXPECT_EQ(police().text("buttons/Desert/bottomBar/distance"), "12.3 KM");
    EXPECT_EQ(police().text("buttons/Desert/bottomBar/police"), "4");
    EXPECT_TRUE(police().shown("buttons/Desert/bottomBar/distance"));
    EXPECT_FALSE(police().shown("buttons/Desert/bottomBar/lock"));
    EXPECT_FALSE(grey(police(), "buttons/Desert"));
    // On a locked map the lock title takes the place of the record, the button and its title back
    // turn grey, and tap() reports false. Winter also shows that 12.9 is not rounded up to 13.
    for (const char* locked : {"Winter", "City"}) {
        const std::string b = std::string("buttons/") + locked;
        EXPECT_TRUE(police().shown(b + "/bottomBar/lockTitle")) << locked;
        EXPECT_FALSE(police().shown(b + "/bottomBar/police")) << locked;
        EXPECT_TRUE(grey(police(), b)) << locked;
        EXPECT_TRUE(grey(police(), b + "/titleBack")) << locked;
        EXPECT_FALSE(police().tap(b)) << locked << " takes no tap";
    }
    EXPECT_EQ(police().text("buttons/Winter/bottomBar/lockTitle"), "Level 13");
    EXPECT_EQ(police().text("buttons/City/bottomBar/lockTitle"), "Level 17");

    // Free ride opens straight after the police picker, with no step back between them, and the
    // menu state follows the screen opened last.
    MenuScreens::freeRide.display();
    EXPECT_EQ(menuState(), MenuState::FREERIDE_MENU);
    EXPECT_EQ(freeRide().text("buttons/Village/titleBack/title"), "3.3 KM");
    EXPECT_TRUE(freeRide().shown("buttons/Winter/titleBack/lock"));
    EXPECT_FALSE(freeRide().shown("buttons/Winter/titleBack/title"));
    EXPECT_EQ(freeRide().text("buttons/Winter/titleBack/lockTitle"), "Level 13");
    EXPECT_FALSE(freeRide().tap("buttons/City"));
    EXPECT_TRUE(freeRide().shown("buttons/Desert/titleBack/title"));
}

TEST_F(MapPickersTest, EveryPickerShowsItsCoachHintOnce) {
    MenuScreens::police.display();
    MenuScreens::freeRide.display();
    MenuScreens::gangs.display();
    // The hints come with a delay: 0.3f * 60 is 18 frames, and two more are spare. One wait serves
    // all three pickers, and the hints arrive in the order of opening.
    step(static_cast<int>(0.3f * 60) + 2);
    ASSERT_EQ(coaches.size(), 3u);
    EXPECT_EQ(coaches[0].type, MapShell::kCoachFirstRaceFromMap);
    EXPECT_EQ(coaches[0].target, police().object("buttons/Village"));
    EXPECT_FLOAT_EQ(coaches[0].arrow, 150);
    EXPECT_EQ(coaches[2].type, MapShell::kCoachShowFirstRaceFromRaceSelect);
    // Once a hint is given its stored flag is cleared, so the second display, even with 30 more
    // frames, leaves the count at 3.
    EXPECT_FALSE(dc().shouldDisplayTrainerForPoliceMode());
    EXPECT_FALSE(dc().shouldDisplayTrainerForFreeMode());
    EXPECT_FALSE(dc().shouldDisplayTutorialForGangSelect());
    MenuScreens::police.display();
    step(30);
    EXPECT_EQ(coaches.size(), 3u);
}

// A police or free ride started from a picker, on a map of the picker.
struct ModeStartCase {
    const char* name;
    GameType type;
    const char* map;
};
// GoogleTest finds this by argument type and prints the case's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ModeStartCase& c, std::ostream* os) { *os << c.name; }

class ModeRaceStartTest : public MapPickersTest, public ::testing::WithParamInterface<ModeStartCase> {};

TEST_P(ModeRaceStartTest, StartsOnTheMapAtARandomTimeOfDayBehindThePlainLoadingScreen) {
    const ModeStartCase& c = GetParam();
    const bool isPolice = c.type == GameType::Police;
    (isPolice ? MenuScreens::police : MenuScreens::freeRide).display();
    // Open as well, so that the start can be seen to close it.
    DailyRacesController::display();
    ASSERT_TRUE((isPolice ? police() : freeRide()).tap(std::string("buttons/") + c.map));
    // The same text serves as button name and enum name, so a case's map has to be a valid
    // LevelType name.
    const LevelType map = *parseEnum<LevelType>(c.map);
    EXPECT_EQ(ApplicationData::currentGameType, c.type);
    EXPECT_EQ(dc().selectedGameType(), c.type);
    EXPECT_EQ(dc().selectedLevel(), map);
    EXPECT_EQ(ApplicationData::currentLevelType, map);
    // The time of day is drawn at random, so no fixed value can be expected; the stored choice is
    // compared with the one in use instead.
    EXPECT_EQ(dc().getSelectedWeatherForLevel(map), ApplicationData::currentWeatherType);
    EXPECT_EQ(ApplicationData::currentLaneType, LaneType::Oneway);
    EXPECT_FALSE(DailyRacesController::isOpen());
    EXPECT_FALSE(isPolice ? PoliceController::isOpen() : FreeRideController::isOpen()) << "the screen switch hid the picker";
    EXPECT_FALSE(mainScreenShown());
    EXPECT_TRUE(LoadingController::isOpen());
    // These two modes load without the versus part, which a daily race does turn on.
    EXPECT_FALSE(engine::GameObject::Find("Loading")->transform().Find("racingContainer")->gameObject()->activeSelf());
    // The load is delayed: after 60 frames the menu scene still stands, and the game scene has to
    // follow within 90 more.
    step(60);
    EXPECT_EQ(shownScene(), "mainmenu");
    ASSERT_TRUE(stepUntil([] { return shownScene() == "game"; }, 90));
}

INSTANTIATE_TEST_SUITE_P(Pickers, ModeRaceStartTest,
                         ::testing::Values(ModeStartCase{"PoliceOnVillage", GameType::Police, "Village"},
                                           ModeStartCase{"FreeRideOnDesert", GameType::FreeRide, "Desert"}),
                         [](const ::testing::TestParamInfo<ModeStartCase>& info) { return std::string(info.param.name); });

TEST_F(MapPickersTest, EachTimeOfDayComesUpWhetherBoughtOrNot) {
    std::set<WeatherType> drawn;
    // Up to 40 draws, ending early once all three times have come up. If the three are equally
    // likely, 40 draws miss one about three times in ten million, so a failure points to a time
    // that is left out.
    for (int i = 0; i < 40 && drawn.size() < 3; ++i) {
        MenuScreens::police.display();
        ASSERT_TRUE(police().tap("buttons/Desert"));
        drawn.insert(dc().getSelectedWeatherForLevel(LevelType::Desert));
        // A tap leaves a delayed load pending. Cancelling the calls on both the map screen and the
        // police picker keeps the menu scene in place for the next round.
        screen->cancelInvoke();
        engine::FindObjectOfType<PoliceController>()->cancelInvoke();
    }
    EXPECT_EQ(drawn.size(), 3u);
    // Night was among the draws and is still not bought: a draw ignores ownership and unlocks
    // nothing.
    EXPECT_FALSE(dc().isWeatherUnlockedForLevel(LevelType::Desert, WeatherType::Night));
}

TEST_F(MapPickersTest, BackFromAPickerReturnsToTheMainScreen) {
    MenuScreens::police.display();
    ASSERT_TRUE(police().tap("back"));
    EXPECT_FALSE(PoliceController::isOpen());
    EXPECT_EQ(menuState(), MenuState::PLAYNOWSCREEN);
    EXPECT_TRUE(mainScreenShown());
    MenuScreens::gangs.display();
    // The second way back is the entry itself instead of a tap on the button; both have to end on
    // the main screen in the same state.
    MenuScreens::gangs.backClicked();
    EXPECT_FALSE(GangsController::isOpen());
    EXPECT_EQ(menuState(), MenuState::PLAYNOWSCREEN);
    EXPECT_TRUE(mainScreenShown());
}

// The area picker, with Village part done.
class AreaPickerTest : public MapPickersTest {
protected:
    // Replaces the base level of 12.9 with 30, which opens every area used here. Village gets one
    // bonus and three races for its share, and Desert2 stops at race 4, short of its boss.
    void prepare() override {
        dc().setLevel(30);
        progress(LevelType::Village, 3);
        dc().setRaceBonusState(LevelType::Village, 0, true);
        progress(LevelType::Desert2, 4);
        prefs().setBool("RacesCorrected", true);
    }
};

TEST_F(AreaPickerTest, ShowsEachMapsShareAndBossAndLocksByLevel) {
    MenuScreens::gangs.display();
    EXPECT_EQ(menuState(), MenuState::GANGS_MENU);
    EXPECT_TRUE(testsupport::ScreenDriver::find("GangsPicker").shown("mask"));
    // The 1 is the bonus of race 0 and the 3 the stored race: 4 of 16 is a quarter. The sign
    // stands before the number.
    EXPECT_EQ(gangs().text("buttons/Village/percentBack/percent"), "%25") << "(1 + 3) / 16";
    EXPECT_EQ(gangs().text("buttons/Winter/percentBack/percent"), "%0");
    engine::Image* leader = gangs().object("buttons/Desert2/leader")->GetComponent<engine::Image>();
    EXPECT_EQ(leader->sprite.path, "Racers/Avatars/avatar20");
    EXPECT_EQ(leader->color, engine::Color::black()) << "the hidden boss until the boss race";
    EXPECT_EQ(gangs().object("buttons/Village/leader")->GetComponent<engine::Image>()->color, engine::Color::white());
    for (const char* map : {"Desert", "Winter", "City", "Winter2", "City2", "Desert2"})
        EXPECT_TRUE(gangs().shown(std::string("buttons/") + map + "/percentBack")) << map;
}

TEST_F(AreaPickerTest, ALockedCityKeepsItsLeaderInColour) {
    // Lowered after the scene has loaded but before display(), so the picker has to take the level
    // as it is when it opens.
    dc().setLevel(12.9f);
    MenuScreens::gangs.display();
    EXPECT_TRUE(grey(gangs(), "buttons/City"));
    EXPECT_TRUE(grey(gangs(), "buttons/City/bottomBar"));
    // City's leader is the exception: Winter is locked as well, and its leader is grey. City also
    // swaps half_transparent for the _bw overlay.
    EXPECT_FALSE(grey(gangs(), "buttons/City/leader"));
    EXPECT_TRUE(grey(gangs(), "buttons/Winter/leader"));
    EXPECT_TRUE(gangs().shown("buttons/City/half_transparent_bw"));
    EXPECT_FALSE(gangs().shown("buttons/City/half_transparent"));
    EXPECT_EQ(gangs().text("buttons/Desert2/bottomBar/lockTitle"), "Level 25");
    EXPECT_FALSE(gangs().tap("buttons/Desert2"));
    EXPECT_TRUE(gangs().shown("buttons/Desert/percentBack"));
}

// City opens at 17: one level below, exactly there as the XP of a race lifts the rider to it, and
// one past it.
TEST_F(AreaPickerTest, AMapOpensAtExactlyItsLevelReachedByRacing) {
    struct Case {
        float from;
        int32_t levelsGained;
        bool open;
    };
    // Starting at 16 and gaining 0, 1 or 2 levels gives 16, 17 and 18: closed, open exactly at the
    // limit, open past it.
    for (const Case c : {Case{16, 0, false}, Case{16, 1, true}, Case{16, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.from << " + " << c.levelsGained);
        dc().setLevel(c.from);
        for (int32_t i = 0; i < c.levelsGained; ++i) {
            const float before = dc().level();
            // Adds exactly what is left to the next level, worked out afresh on each pass from the
            // level just reached.
            dc().addXP(DataController::getMaxXpForLevel(before) - DataController::getXpForLevel(before));
        }
        // Exact equality is meant: small whole numbers are exact in a float, and a level a hair
        // under 17 would leave City locked.
        if (c.levelsGained > 0) ASSERT_EQ(dc().level(), c.from + static_cast<float>(c.levelsGained));
        MenuScreens::gangs.display();
        EXPECT_EQ(gangs().shown("buttons/City/bottomBar/lockTitle"), !c.open);
        EXPECT_EQ(gangs().tap("buttons/City"), c.open);
        EXPECT_EQ(dc().selectedLevel() == LevelType::City, c.open);
        if (c.open) {
            // Leaves the map screen and puts the selection back to Village; otherwise a later case
            // would find City selected without having tapped it.
            ASSERT_TRUE(ui().tap("back"));
            dc().setSelectedLevel(LevelType::Village);
        }
    }
}

TEST_F(AreaPickerTest, AChosenMapOpensTheMapScreenThereAtItsRaceList) {
    MenuScreens::gangs.display();
    ASSERT_TRUE(gangs().tap("buttons/Desert2"));
    EXPECT_FALSE(GangsController::isOpen());
    EXPECT_EQ(dc().selectedLevel(), LevelType::Desert2);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Desert2);
    EXPECT_EQ(screen->currentMap, LevelType::Desert2);
    EXPECT_EQ(screen->mapImage->sprite.path, "UI/Menu/Map/maps/desert2");
    EXPECT_TRUE(ui().shown("scroll/picture/Desert2"));
    EXPECT_TRUE(ui().shown("panels/raceInfo")) << "at the race list, without moving along the chain";
    // The 4 is the progress stored by prepare(), so the map opens where the rider left it.
    EXPECT_EQ(rc().currentMap()->currentRaceId, 4);
    EXPECT_TRUE(GangsController::isGangSelected);
    EXPECT_EQ(menuState(), MenuState::MODESELECT);
}

// On a screen narrower than the row of maps the row scrolls: it opens at the stored map, a slow
// drag lands on the nearest map, and the map there still opens with a tap. Wider screens hold the
// whole row, which then stays put.
TEST_F(AreaPickerTest, OnANarrowScreenTheRowOpensAtTheStoredMapAndSnapsToAMap) {
    // The size is set before display(), so that the row opens on a 960 by 720 screen.
    engine::SystemInfo::current().screenWidth = 960;
    engine::SystemInfo::current().screenHeight = 720;
    dc().setSelectedLevel(LevelType::Desert2);
    MenuScreens::gangs.display();
    step(10);
    // The scroll view and its snapping sit on the container itself, hence the empty path.
    engine::ScrollView* row = gangs().object("")->GetComponent<engine::ScrollView>();
    ScrollSnap* snap = gangs().object("")->GetComponent<ScrollSnap>();
    ASSERT_NE(row, nullptr);
    ASSERT_NE(snap, nullptr);
    // Pages count from 0, so the seven maps run from 0 to 6, with City at 3, Winter2 at 4 and
    // Desert2 at 6.
    EXPECT_EQ(snap->pageCount, 7);
    EXPECT_EQ(snap->currentElement, 6) << "Desert2";
    EXPECT_NEAR(row->normalizedPosition().x, 1, 1e-4) << "scrolled to its end";

    // A drag to the right moves the row back towards its start. City, the middle one of seven, is
    // centred at position 0.5.
    ASSERT_TRUE(gangs().drag("", {150, 0}));
    step(120);
    EXPECT_EQ(snap->currentElement, 3) << "City is the nearest";
    EXPECT_NEAR(row->normalizedPosition().x, 0.5f, 1e-3);
    EXPECT_FALSE(snap->LerpH) << "the glide ended";
    EXPECT_NEAR(row->normalizedPosition().y, 0, 1e-4) << "nothing moves up or down";

    // Winter2 sits too near the end to be centred: the glide to it stops at the end.
    ASSERT_TRUE(gangs().drag("", {-80, 0}));
    step(120);
    // The row also stood at position 1 for Desert2, so currentElement is what tells the two maps
    // apart.
    EXPECT_EQ(snap->currentElement, 4) << "Winter2";
    EXPECT_NEAR(row->normalizedPosition().x, 1, 1e-3);
    EXPECT_FALSE(snap->LerpH) << "the glide ended at the end of the row";
    // Returns to City, so that the tap below falls on the map the row has snapped to.
    ASSERT_TRUE(gangs().drag("", {150, 0}));
    step(120);

    ASSERT_TRUE(gangs().tap("buttons/City"));
    EXPECT_EQ(screen->currentMap, LevelType::City);
    EXPECT_EQ(menuState(), MenuState::MODESELECT);
}

TEST_F(AreaPickerTest, AButtonThatNamesNoMapIsSkipped) {
    // A button's object name decides its map, so the rename takes Winter out of the picker. It has
    // to come before display(), which fills the buttons.
    gangs().object("buttons/Winter")->name = "Moon";
    MenuScreens::gangs.display();
    EXPECT_TRUE(engine::Debug::contains("GangsController: the map button 'Moon' names no map"));
    EXPECT_EQ(gangs().text("buttons/City/percentBack/percent"), "%0") << "the buttons after it are filled";
    EXPECT_EQ(gangs().text("buttons/City2/bottomBar/lockTitle"), "") << "and open at level 30";
    gangs().tap("buttons/Moon");
    EXPECT_TRUE(GangsController::isOpen()) << "a tap on it changes nothing";
}

// The daily races popup of the main screen.
class DailyRacesTest : public MapPickersTest {
protected:
    static testsupport::ScreenDriver daily() { return testsupport::ScreenDriver::find("DailyRaces/container"); }
};

TEST_F(DailyRacesTest, TheDailyRaceOfTheStreakDayStartsOnTheCataloguesMap) {
    // Map 3 is City. The bonus day counts from 1 and the list from 0, so day 4 means
    // dailyRaces[3]: the race comes from the streak, the map from the catalogue's current one.
    rc().setCurrentMap(3);
    rc().currentBonusDay = 4;
    ApplicationData::currentWeatherType = WeatherType::Day;
    MenuScreens::dailyRaces.display();
    EXPECT_TRUE(MenuScreens::dailyRaces.isOpen());
    ASSERT_TRUE(daily().tap("start"));
    EXPECT_FALSE(DailyRacesController::isOpen());
    EXPECT_EQ(kitLog(), std::vector<std::string>{"competition_button"});
    EXPECT_EQ(rc().currentRacingType, RacingType::DailyRacing);
    EXPECT_EQ(rc().currentRace(), &rc().dailyRaces[3]);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Racing);
    EXPECT_EQ(dc().selectedGameType(), GameType::Racing);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::City);
    EXPECT_EQ(ApplicationData::currentWeatherType, rc().dailyRaces[3].weatherType);
    EXPECT_EQ(ApplicationData::currentLaneType, LaneType::Oneway);
    // The versus screen shows the daily race, not the map's race.
    EXPECT_TRUE(LoadingController::isOpen());
    engine::Transform* versus = engine::GameObject::Find("Loading")->transform().Find("racingContainer");
    EXPECT_TRUE(versus->gameObject()->activeSelf());
    EXPECT_EQ(versus->Find("prize")->gameObject()->GetComponent<engine::Text>()->text, "2,500");
    ASSERT_TRUE(stepUntil([] { return shownScene() == "game"; }, 130));
}

// Whether the daily race may start, by the streak and its day.
struct DailyCase {
    const char* name;
    bool claimable;
    int32_t day;
    bool starts;
};
void PrintTo(const DailyCase& c, std::ostream* os) { *os << c.name; }

class DailyRaceGateTest : public DailyRacesTest, public ::testing::WithParamInterface<DailyCase> {};

TEST_P(DailyRaceGateTest, StartsOnlyWhenTheStreakIsOpenOnADayOfTheList) {
    const DailyCase& c = GetParam();
    // The gate needs both an open streak, which the fixture answers from dailyOpen, and a day that
    // has a race in the list.
    dailyOpen = c.claimable;
    rc().currentBonusDay = c.day;
    const RacingType before = rc().currentRacingType;

    // From the main screen's popup.
    MenuScreens::dailyRaces.display();
    ASSERT_TRUE(daily().tap("start"));
    EXPECT_EQ(LoadingController::isOpen(), c.starts);
    EXPECT_EQ(DailyRacesController::isOpen(), !c.starts);
    // A refused start leaves the racing type as it was and logs nothing to the kit.
    if (!c.starts) {
        EXPECT_EQ(rc().currentRacingType, before);
        EXPECT_TRUE(kitLog().empty());
    }

    // From the map's daily panel.
    if (c.starts) return;
    dc().setLevel(10);
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Daily"));
    ASSERT_TRUE(ui().tap("panels/daily/start"));
    EXPECT_FALSE(LoadingController::isOpen());
    // The empty path stands for the map's container, which has to stay on show after the refusal.
    EXPECT_TRUE(ui().shown(""));
    EXPECT_EQ(rc().currentRacingType, before);
}

// Days 1 and 6 are the edges that start, 0 and 7 the first values outside them. AlreadyWonToday
// uses a valid day, 2, so the closed streak is the one reason to refuse.
INSTANTIATE_TEST_SUITE_P(Streak, DailyRaceGateTest,
                         ::testing::Values(DailyCase{"OpenOnTheFirstDay", true, 1, true},
                                           DailyCase{"OpenOnTheLastDay", true, 6, true},
                                           DailyCase{"AlreadyWonToday", false, 2, false},
                                           DailyCase{"DayZero", true, 0, false},
                                           DailyCase{"DayPastTheList", true, 7, false}),
                         [](const ::testing::TestParamInfo<DailyCase>& info) { return std::string(info.param.name); });

TEST_F(DailyRacesTest, TheMapsDailyPanelStartsTheDailyRaceOfTheShownMap) {
    dc().setLevel(10);
    // Day 2 picks the second race of the list, an evening race with a prize of 1,500, while the
    // map stays the one shown, Village.
    rc().currentBonusDay = 2;
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Daily"));
    EXPECT_TRUE(ui().shown("panels/daily"));
    EXPECT_EQ(dc().selectedGameType(), GameType::Racing) << "the daily toggle leaves the stored game type";
    ASSERT_TRUE(ui().tap("panels/daily/start"));
    EXPECT_EQ(rc().currentRacingType, RacingType::DailyRacing);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Village);
    EXPECT_EQ(ApplicationData::currentWeatherType, WeatherType::Evening);
    EXPECT_EQ(engine::GameObject::Find("Loading")->transform().Find("racingContainer/prize")->gameObject()->GetComponent<engine::Text>()->text,
              "1,500");
    // The load waits as a delayed call on the map screen, where this start was made.
    EXPECT_TRUE(screen->isInvoking("loadSceneDelayed"));
}

TEST_F(DailyRacesTest, ClosingThePopupChangesNothingElse) {
    MenuScreens::dailyRaces.display();
    ASSERT_TRUE(daily().tap("close"));
    EXPECT_FALSE(DailyRacesController::isOpen());
    // The second round closes through the entry instead of the button. Neither way may start a
    // race or change the racing type.
    MenuScreens::dailyRaces.display();
    MenuScreens::dailyRaces.hide();
    EXPECT_FALSE(MenuScreens::dailyRaces.isOpen());
    EXPECT_EQ(rc().currentRacingType, RacingType::NormalRacing);
    EXPECT_FALSE(LoadingController::isOpen());
}

}  // namespace
