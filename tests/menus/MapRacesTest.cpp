/*
 * Opens the menu's map with MenuScreens::displayMap and checks how stored progress turns into
 * point colours, reward boxes, the boss header, the race info, hints and the start of a race. Each
 * fixture writes its progress in prepare(), and a test may overwrite it before the map opens. The
 * tests then tap or toggle widgets by path and read back texts, sprites, colours and the shared
 * race data. State changed while the map is open is followed by a redraw call before the screen is
 * checked again. The last tests start a ride and step frames until the scene changes or is shown
 * to stay.
 */
#include <ostream>
#include <string>

#include "core/GameColors.h"
#include "menus/MapFixture.h"
#include "platform/Time.h"

namespace {

// Village (8 races) with races 0 to 2 won, the bonus of race 1 achieved and race 3 to ride.
class MapRacesTest : public MapFixture {
protected:
    // Race ids start at 0, so the 3 is both the number of races won and the id of the next one to
    // ride. The trainer flags are off to keep hints out of the drawing tests; a test that wants a
    // hint turns its flag on again before it opens the map.
    void prepare() override {
        progress(LevelType::Village, 3);
        dc().setRaceBonusState(LevelType::Village, 1, true);
        dc().setShouldDisplayTrainerForMap(false);
        dc().setShouldDisplayTrainerForPolice(false);
        dc().setShouldDisplayTrainerForUpgrade(false);
    }
    // Counts the boxes instead of looking for one, because a second box on the same point would go
    // unnoticed by a plain lookup.
    int boxesOn(const std::string& name) {
        return static_cast<int>(point(LevelType::Village, name)->findChildrenWithTag(MapController::kRewardBoxTag).size());
    }
    // Has to find an inactive box too: a paid box remains a child of its point and is only
    // switched off.
    engine::GameObject* boxOn(const std::string& name) {
        return point(LevelType::Village, name)->findChildWithTag(MapController::kRewardBoxTag);
    }
};

TEST_F(MapRacesTest, PointsAreDrawnByTheLastRaceWonAndTheBonus) {
    MenuScreens::displayMap(true);
    // Race 0 is won but its bonus is open, so its background differs from that of race 1, which
    // has both. Race 3 equals the progress and is the current one; 4 and 7 lie above it and are
    // locked.
    EXPECT_EQ(pointColor(LevelType::Village, "0", "bg"), GameColors::racePointActive);
    EXPECT_EQ(pointColor(LevelType::Village, "0", "line"), GameColors::racePointDone);
    EXPECT_EQ(pointColor(LevelType::Village, "1", "bg"), GameColors::racePointDone);
    EXPECT_EQ(pointColor(LevelType::Village, "1", "selected"), GameColors::racePointDone);
    EXPECT_EQ(pointColor(LevelType::Village, "3", "bg"), GameColors::racePointCurrent);
    EXPECT_EQ(pointColor(LevelType::Village, "3", "line"), GameColors::racePointLine);
    EXPECT_EQ(pointColor(LevelType::Village, "4", "bg"), GameColors::racePointLocked);
    EXPECT_EQ(pointColor(LevelType::Village, "7", "line"), GameColors::racePointLine);
    // The ring marks the race to ride by taking over the anchored position of its point.
    EXPECT_EQ(screen->mapRing->anchoredPosition, point(LevelType::Village, "3")->GetComponent<engine::RectTransform>()->anchoredPosition);

    // Only the won race with its bonus carries a box; the icons show the races' modes at their own size.
    EXPECT_EQ(boxesOn("1"), 1);
    // Counts cannot be negative, so a sum of 0 proves that each of the three points is without a
    // box.
    EXPECT_EQ(boxesOn("0") + boxesOn("2") + boxesOn("3"), 0);
    engine::Image* icon = ui().object("scroll/picture/Village/3/icon")->GetComponent<engine::Image>();
    EXPECT_EQ(icon->sprite.path, "UI/Menu/Map/modes/raceTimed");
    EXPECT_EQ(icon->GetComponent<engine::RectTransform>()->sizeDelta, engine::Vector2(48, 48));

    // The boss header of the race list: Village's boss, still to be ridden, and the share won.
    EXPECT_EQ(screen->mapBossPhoto->sprite.path, "Racers/Avatars/avatar03");
    EXPECT_EQ(screen->racesBossBg->sprite.path, "UI/Menu/Map/maps/villageBoss");
    EXPECT_EQ(ui().text("panels/races/title"), "Mill Riders");
    // 3 of 8 is 37.5 percent: the text drops the fraction and puts the sign first, while the bar
    // below keeps the exact 0.375.
    EXPECT_EQ(ui().text("panels/races/progress"), "%37");
    EXPECT_FLOAT_EQ(screen->mapRacesProgress->value(), 3.0f / 8);
}

TEST_F(MapRacesTest, AFinishedMapHasNoCurrentPointAndTheRingStaysAway) {
    // Replaces the 3 from prepare(). Eight wins on eight races make the next id 8, which no point
    // from 0 to 7 carries.
    progress(LevelType::Village, 8);
    MenuScreens::displayMap(false);
    for (int i = 0; i < 8; ++i) EXPECT_NE(pointColor(LevelType::Village, std::to_string(i), "bg"), GameColors::racePointCurrent) << i;
    // Without a current point the ring has no position to copy, and (0, 1000) is where it is
    // expected to rest.
    EXPECT_EQ(screen->mapRing->anchoredPosition, engine::Vector2(0, 1000));
    EXPECT_EQ(ui().text("panels/races/progress"), "%100");
}

TEST_F(MapRacesTest, APointCarriesOneRewardBoxHoweverOftenItIsRedrawn) {
    MenuScreens::displayMap(true);
    // If drawing added a box without looking for an existing one, the first of these extra calls
    // would already bring the count to 2.
    for (int i = 0; i < 4; ++i) screen->showCurrentMap();
    screen->vipLevelChanged();
    EXPECT_EQ(boxesOn("1"), 1);
    EXPECT_TRUE(boxOn("1")->activeSelf());

    // Once paid, the box is hidden on every redraw and none comes back.
    prefs().setInt("Village_1", 1);
    // The paid mark is stored under the level name and the race id joined by an underscore. It was
    // written while the map was open, so the redraw is what brings it to the screen.
    screen->showCurrentMap();
    EXPECT_EQ(boxesOn("1"), 1);
    EXPECT_FALSE(boxOn("1")->activeSelf());
}

TEST_F(MapRacesTest, BrokenPointsAreSkippedAndTheOthersStillDrawn) {
    // A point named by no race number, a race number the map does not have, and a boss without racer.
    point(LevelType::Village, "2")->name = "two";
    // Unlike 'two', '60' is a proper number, but it lies outside 0 to 7 and so has to be caught by
    // the range check. Both renames come before the map opens, since the points are looked up by
    // name.
    point(LevelType::Village, "6")->name = "60";
    map(LevelType::Village).races[7].racers.clear();
    MenuScreens::displayMap(true);
    EXPECT_TRUE(engine::Debug::contains("the race point 'two' on Old Mill Village is not a race number"));
    EXPECT_TRUE(engine::Debug::contains("no race 60 on Old Mill Village"));
    EXPECT_TRUE(engine::Debug::contains("the boss race 7 of Old Mill Village has no racer"));
    // Point 3 follows the one renamed 'two', and point 7 follows the one renamed '60'. Their
    // colours prove that a bad point is left out without ending the drawing.
    EXPECT_EQ(pointColor(LevelType::Village, "3", "bg"), GameColors::racePointCurrent);
    EXPECT_EQ(pointColor(LevelType::Village, "5", "bg"), GameColors::racePointLocked) << "points after a broken one are drawn";
    EXPECT_EQ(pointColor(LevelType::Village, "7", "bg"), GameColors::racePointLocked);
    EXPECT_TRUE(ui().shown("panels/raceInfo"));

    // The boss race without racer shows its info without a boss.
    ASSERT_TRUE(ui().tap("scroll/picture/Village/7"));
    // The panel still appears for race 7 with its racer list empty; what is missing is reported in
    // the log.
    EXPECT_TRUE(ui().shown("panels/raceInfo/boss"));
    EXPECT_TRUE(engine::Debug::contains("has no racer to show"));
}

// Village's last point renamed around the race count (8): the last race's number is taken, the
// count itself and past it are no race of the map and leave the chosen race as it was.
TEST_F(MapRacesTest, APointNamedAfterTheRaceCountIsNoRace) {
    const int32_t count = static_cast<int32_t>(map(LevelType::Village).races.size());
    // Fixes the numbers of the test: the loop tries the names 7, 8 and 9, and index 7 below is
    // really the last point.
    ASSERT_EQ(count, 8);
    MenuScreens::displayMap(true);
    for (const int32_t name : {count - 1, count, count + 1}) {
        SCOPED_TRACE(name);
        // The checks below search the whole log, also for messages that must be absent, so each
        // round has to start with an empty one.
        engine::Debug::clear();
        // Taken by its place among the children, because its name changes in every round.
        engine::GameObject* last = ui().object("scroll/picture/Village")->children().at(7).get();
        last->name = std::to_string(name);
        // Every round starts from race 3, so a point that is ignored shows itself by the id
        // staying 3. With the name 7 the id moves to 7; with 8 or 9 it stays.
        map(LevelType::Village).currentRaceId = 3;
        ASSERT_TRUE(ui().toggle("scroll/picture/Village/3", true));
        ASSERT_TRUE(ui().toggle("scroll/picture/Village/" + last->name, true));
        const bool isRace = name < count;
        EXPECT_EQ(map(LevelType::Village).currentRaceId, isRace ? name : 3);
        // This message comes from choosing the point, the one checked after the redraw from
        // drawing it. Both places need their own range check.
        EXPECT_EQ(engine::Debug::contains("the race point '" + last->name + "' names no race of this map"), !isRace);
        MenuScreens::displayMap(true);  // the points are drawn again with the stray one among them
        EXPECT_EQ(engine::Debug::contains("no race " + last->name + " on Old Mill Village"), !isRace);
    }
}

// The race info of a Village race, by how far the player got.
struct InfoCase {
    // Also ends the name of the generated test, so googletest needs it to be unique and made of
    // letters, digits or underscores.
    const char* name;
    // The number of races won: ids below it are won, the id equal to it can be ridden, and ids
    // above it are locked.
    int32_t lastRaceId;
    bool bonus;  // of the race shown
    // Counted from 0, whereas the mode text counts from 1: race 1 is shown as "2. Race".
    int32_t race;
    bool kmh;
    const char* distanceLabel;
    // For an elimination race this holds the interval in seconds, and the label above it changes
    // to "Time".
    const char* distance;
    const char* mode;
    const char* prize;
    const char* bonusLabel;
    const char* bonusComment;
    const char* button;  // "start", "done" or "locked"
    // Compared only when the button is "start"; the other cases leave it empty.
    const char* buttonSprite;
};
// googletest finds this overload through the argument's type and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam() to a fixture that has its own base class, which lets
// prepare() read the case before the map opens.
class MapRaceInfoTest : public MapFixture, public ::testing::WithParamInterface<InfoCase> {
protected:
    void prepare() override {
        progress(LevelType::Village, GetParam().lastRaceId);
        dc().setRaceBonusState(LevelType::Village, GetParam().race, GetParam().bonus);
        dc().setSpeedUnitKMH(GetParam().kmh);
        dc().setShouldDisplayTrainerForMap(false);
    }
};

TEST_P(MapRaceInfoTest, ShowsTheRaceItsPrizeItsBonusAndWhetherItCanBeRidden) {
    const InfoCase& c = GetParam();
    MenuScreens::displayMap(false);
    // The map was opened with false, so the race info has to come from choosing the point, as it
    // does for a player.
    ASSERT_TRUE(ui().toggle("scroll/picture/Village/" + std::to_string(c.race), true));
    const auto info = [](const std::string& p) { return ui().text("panels/raceInfo/" + p); };
    EXPECT_TRUE(ui().shown("panels/raceInfo"));
    EXPECT_FALSE(ui().shown("panels/races")) << "the race info closes the mode panels";
    EXPECT_EQ(info("distanceLabel"), c.distanceLabel);
    EXPECT_EQ(info("distance"), c.distance);
    EXPECT_EQ(info("mode"), c.mode);
    EXPECT_EQ(info("prize"), c.prize);
    EXPECT_EQ(info("bonus"), c.bonusLabel);
    EXPECT_EQ(info("bonusComment"), c.bonusComment);
    const std::string button = c.button;
    // The three checks compare with the same word, so exactly one button may be visible and the
    // other two must be hidden.
    EXPECT_EQ(ui().shown("panels/raceInfo/start"), button == "start");
    EXPECT_EQ(ui().shown("panels/raceInfo/done"), button == "done");
    EXPECT_EQ(ui().shown("panels/raceInfo/locked"), button == "locked");
    // A race not yet won has the red button; one ridden again for its open bonus has the yellow
    // one.
    if (button == "start") EXPECT_EQ(screen->raceButtonBg->sprite.path, c.buttonSprite);
    EXPECT_EQ(rc().currentMap()->currentRaceId, c.race);
    EXPECT_EQ(rc().currentRacingType, RacingType::NormalRacing);
}

// Race 1 is followed through its states. Before the win it offers 500 and +200; once won the prize
// is 0 and the bonus is written as 200 without the plus; with the bonus achieved both are 0 and
// the button becomes "done". Race 2 with one win is locked, since 2 is above 1. In miles, 2.2 km
// times about 0.621371 gives 1.367017, shown with all its decimals. Race 0 has no bonus, which
// still prints as +0.
INSTANTIATE_TEST_SUITE_P(
    Races, MapRaceInfoTest,
    ::testing::Values(
        InfoCase{"NotYetWon", 1, false, 1, true, "Distance", "2.2 KM", "2. Race", "500©", "+200©",
                 "Bonus: finish without nitro.", "start", "UI/Menu/Map/buttonRed"},
        InfoCase{"InMiles", 1, false, 1, false, "Distance", "1.367017 MI", "2. Race", "500©", "+200©",
                 "Bonus: finish without nitro.", "start", "UI/Menu/Map/buttonRed"},
        InfoCase{"WonWithoutItsBonus", 2, false, 1, true, "Distance", "2.2 KM", "2. Race", "0©", "200©",
                 "Bonus: finish without nitro.", "start", "UI/Menu/Map/buttonYellow"},
        InfoCase{"WonWithItsBonus", 2, true, 1, true, "Distance", "2.2 KM", "2. Race", "0©", "0©",
                 "Bonus: finish without nitro.", "done", ""},
        InfoCase{"NotYetOpen", 1, false, 2, true, "Distance", "2.4 KM", "3. No Traffic", "650©", "+250©",
                 "Bonus: finish within 50 seconds.", "locked", ""},
        InfoCase{"EliminationShowsItsInterval", 5, false, 5, true, "Time", "20 seconds", "6. Elimination", "950©",
                 "+350©", "Bonus: finish without a crash.", "start", "UI/Menu/Map/buttonRed"},
        InfoCase{"RaceWithoutBonus", 0, false, 0, true, "Distance", "2 KM", "1. Race", "400©", "+0©",
                 "No bonus in this race.", "start", "UI/Menu/Map/buttonRed"}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST_F(MapRacesTest, TheRacersAreaFollowsTheMode) {
    progress(LevelType::Village, 8);
    MenuScreens::displayMap(false);
    // Three racers of an elimination race.
    ASSERT_TRUE(ui().toggle("scroll/picture/Village/5", true));
    // Slots count from 0 and avatar files from 1, so slot 0 shows avatar01 and slot 2 shows
    // avatar03.
    for (int k = 0; k < 3; ++k) {
        const std::string slot = "panels/raceInfo/racers/racer" + std::to_string(k);
        EXPECT_TRUE(ui().shown(slot + "/photo")) << k;
        EXPECT_EQ(screen->racerPhoto[k]->sprite.path, "Racers/Avatars/avatar0" + std::to_string(k + 1));
    }
    EXPECT_EQ(screen->racerBg[1]->color, rc().getRacerDataFromName(RacerLabels::Racer2)->avatar.color);
    EXPECT_FALSE(ui().shown("panels/raceInfo/boss"));
    EXPECT_FALSE(ui().shown("panels/raceInfo/timed"));
    EXPECT_TRUE(ui().shown("panels/raceInfo/icons/evening"));
    EXPECT_FALSE(ui().shown("panels/raceInfo/icons/day"));
    EXPECT_TRUE(ui().shown("panels/raceInfo/icons/sunny"));
    EXPECT_TRUE(ui().shown("panels/raceInfo/icons/noPolice"));
    EXPECT_TRUE(ui().shown("panels/raceInfo/icons/traffic"));
    EXPECT_FLOAT_EQ(screen->difficultyBar->value(), 2.8f);

    // One racer: the other slots are empty.
    ASSERT_TRUE(ui().toggle("scroll/picture/Village/4", true));
    EXPECT_TRUE(ui().shown("panels/raceInfo/racers/racer0/photo"));
    EXPECT_FALSE(ui().shown("panels/raceInfo/racers/racer1/photo"));
    // An unused slot hides its photo, but its background gets a colour of its own instead of
    // keeping that of the racer shown before.
    EXPECT_EQ(screen->racerBg[2]->color, GameColors::racerBgEmpty);

    // A timed race shows its time instead; a race without traffic says so.
    ASSERT_TRUE(ui().toggle("scroll/picture/Village/3", true));
    EXPECT_TRUE(ui().shown("panels/raceInfo/timed"));
    // Here the slot as a whole is gone, not just its photo, because the timed panel takes the
    // place of the racers.
    EXPECT_FALSE(ui().shown("panels/raceInfo/racers/racer0"));
    EXPECT_EQ(ui().text("panels/raceInfo/timed/label"), "01:05");
    ASSERT_TRUE(ui().toggle("scroll/picture/Village/2", true));
    EXPECT_TRUE(ui().shown("panels/raceInfo/icons/noTraffic"));

    // The boss.
    ASSERT_TRUE(ui().toggle("scroll/picture/Village/7", true));
    EXPECT_TRUE(ui().shown("panels/raceInfo/boss"));
    EXPECT_EQ(ui().text("panels/raceInfo/boss/name"), "Hedda Vasko");
    // Compared with the racer's own data, so the test holds if the stars of Racer3 change.
    EXPECT_EQ(screen->bossStars->sprite.path, rc().getRacerDataFromName(RacerLabels::Racer3)->stars.path);
    EXPECT_EQ(screen->raceIcon->sprite.path, "UI/Menu/Map/modes/raceBoss");
    EXPECT_EQ(screen->bossPhoto->color, engine::Color::white());
}

// Desert2's boss hides behind a silhouette until it can be raced.
class HiddenBossTest : public MapFixture {
protected:
    // The map opens on the selected level, so Desert2 has to be chosen as well as given progress.
    // With 5 races won, its boss race 9 is still out of reach.
    void prepare() override {
        progress(LevelType::Desert2, 5);
        dc().setSelectedLevel(LevelType::Desert2);
        dc().setShouldDisplayTrainerForMap(false);
    }
};

TEST_F(HiddenBossTest, TheHiddenBossIsBlackUntilItCanBeRaced) {
    MenuScreens::displayMap(false);
    // The boss appears twice, in the header of the race list and in the race info, and both photos
    // have to be blackened.
    EXPECT_EQ(screen->mapBossPhoto->color, engine::Color::black());
    ASSERT_TRUE(ui().toggle("scroll/picture/Desert2/9", true));
    EXPECT_EQ(screen->bossPhoto->color, engine::Color::black());

    // Nine wins make race 9 the next to ride. It is not won yet, so the boss is revealed on being
    // reachable, not on being beaten.
    progress(LevelType::Desert2, 9);
    screen->showCurrentMap();
    EXPECT_EQ(screen->mapBossPhoto->color, engine::Color::white()) << "the boss race is the one to ride";
    // The race info was filled while the boss was still hidden, so it is set again before its
    // photo is read.
    screen->setCurrentRaceInfo();
    EXPECT_EQ(screen->bossPhoto->color, engine::Color::white());
}

// City finished: its final race counts as done, and its boss is the player.
class FinishedCityTest : public MapFixture {
protected:
    void prepare() override {
        progress(LevelType::City, 10);
        dc().setSelectedLevel(LevelType::City);
        dc().setLevel(30);
        dc().setShouldDisplayTrainerForMap(false);
    }
};

TEST_F(FinishedCityTest, TheFinalRaceOfAFinishedCityIsDoneAndThePlayerIsItsBoss) {
    MenuScreens::displayMap(true);
    // Ten wins would point at id 10; the map opens on the final race, 9, instead of on a race that
    // does not exist.
    EXPECT_EQ(rc().currentMap()->currentRaceId, 9);
    EXPECT_EQ(ui().text("panels/raceInfo/bonus"), "0©");
    EXPECT_EQ(ui().text("panels/raceInfo/prize"), "0©");
    EXPECT_TRUE(ui().shown("panels/raceInfo/done"));
    EXPECT_EQ(ui().text("panels/raceInfo/boss/name"), rc().getPlayerData()->avatar.name);
    EXPECT_EQ(screen->mapBossPhoto->sprite.path, rc().getPlayerData()->avatar.avatar);
    // back() on an empty vector is undefined, so the test has to stop here if no hint was
    // recorded.
    ASSERT_FALSE(coaches.empty());
    EXPECT_EQ(coaches.back().type, MapShell::kCoachTheEnd);
}

TEST_F(MapRacesTest, TheRaceListOpensOnTheRaceToRideWithTheFirstRaceHint) {
    // Overrides the false from prepare() and must come before the map opens, which is when the
    // hint is scheduled.
    dc().setShouldDisplayTrainerForMap(true);
    MenuScreens::displayMap(true);
    EXPECT_EQ(rc().currentMap()->currentRaceId, 3);
    EXPECT_TRUE(point(LevelType::Village, "3")->GetComponent<engine::Toggle>()->isOn());
    EXPECT_TRUE(dc().shouldDisplayFirstRaceFromMap());
    // The point's hint comes 0.3 s later.
    EXPECT_TRUE(coaches.empty());
    // At 60 frames a second 0.3 s is 18 frames. Two more cover the rounding of the cast and the
    // frame in which the delay runs out.
    step(static_cast<int>(0.3f * 60) + 2);
    ASSERT_EQ(coaches.size(), 1u);
    EXPECT_EQ(coaches.back().type, MapShell::kCoachShowFirstRaceFromRaceSelect);
    // The hint points at the first child of the race point, not at the point itself.
    EXPECT_EQ(coaches.back().target, point(LevelType::Village, "3")->transform().GetChild(0)->gameObject());
    EXPECT_FLOAT_EQ(coaches.back().radius, 60);
}

TEST_F(MapRacesTest, ACareerRaceStartsBehindTheVersusScreenTwoSecondsLater) {
    MenuScreens::displayMap(true);
    // Set to a value the race does not use, so that the Day found below can only have been written
    // by the start.
    ApplicationData::currentWeatherType = WeatherType::Night;
    ASSERT_TRUE(ui().tap("panels/raceInfo/start"));
    // Below level 5 there is no god-mode offer: the race starts at once.
    EXPECT_FALSE(ui().shown(""));
    EXPECT_TRUE(LoadingController::isOpen());
    EXPECT_TRUE(engine::GameObject::Find("Loading")->transform().Find("racingContainer")->gameObject()->activeSelf())
        << "the versus screen";
    EXPECT_EQ(rc().currentRacingType, RacingType::NormalRacing);
    EXPECT_EQ(dc().selectedGameType(), GameType::Racing);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Racing);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Village);
    EXPECT_EQ(ApplicationData::currentWeatherType, WeatherType::Day) << "race 3 of Village is ridden by day";
    EXPECT_EQ(ApplicationData::currentLaneType, LaneType::Oneway);
    EXPECT_EQ(kitLog(), std::vector<std::string>{"account_stage_Village"});
    // The logged stage counts from 1, so race 3 is reported as "4".
    EXPECT_EQ(engine::PublisherKit::callsTo("commonLog").front().argumentTexts().at(1), "4");

    // One second of frames, half the delay: the menu must still be there behind the versus screen.
    step(60);
    EXPECT_EQ(shownScene(), "mainmenu");
    ASSERT_TRUE(stepUntil([] { return shownScene() == "game"; }, 120));
    // Two seconds plus the frame that loads the scene, within about three frames. The time is
    // absolute, so a step added before the tap would shift it.
    EXPECT_NEAR(engine::Time::timeDouble(), 2.0 + 1.0 / 60, 0.05);
}

TEST_F(MapRacesTest, TheGoOfTheTimeOfDayPanelLoadsTheRaceAtOnce) {
    dc().setLevel(6);
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Police"));
    ASSERT_TRUE(ui().shown("panels/weathers/go"));
    ASSERT_TRUE(ui().tap("panels/weathers/go"));
    EXPECT_EQ(dc().selectedGameType(), GameType::Police);
    EXPECT_FALSE(dc().shouldDisplayTrainerForPoliceMode());
    EXPECT_TRUE(LoadingController::isOpen());
    EXPECT_FALSE(engine::GameObject::Find("Loading")->transform().Find("racingContainer")->gameObject()->activeSelf())
        << "the plain loading screen";
    // One frame is enough here, against the two seconds a career race spends on its versus screen.
    step();
    EXPECT_EQ(shownScene(), "game");
}

TEST_F(MapRacesTest, TheGoOfACustomRaceOpensItsPanelInstead) {
    dc().setLevel(12);
    dc().setVipPoint(1000);
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Customizable"));
    ASSERT_TRUE(ui().shown("panels/weathers"));
    ASSERT_TRUE(ui().tap("panels/weathers/go"));
    EXPECT_EQ(customRaceShown, 1);
    EXPECT_TRUE(ui().shown("")) << "the map screen stays as it was";
    EXPECT_FALSE(LoadingController::isOpen());
    // A ride started by this button would have changed the scene after one frame, as in the Police
    // test above, so a single step shows that none was started.
    step();
    EXPECT_EQ(shownScene(), "mainmenu");
}

}  // namespace
