/*
 * Checks the shipped map data against the race catalogue and the map rules, then the entries that
 * the menu scene registers. Levels, catalogue maps and map ids share one index, so the tests walk
 * the ids and compare the three side by side. The data is ready because MapFixture wakes the
 * catalogue before it opens the menu scene.
 */
#include <string>

#include "menus/DailyRacesController.h"
#include "menus/FreeRideController.h"
#include "menus/GangsController.h"
#include "menus/MapFixture.h"
#include "menus/PoliceController.h"

namespace {

class MapContentTest : public MapFixture {};

TEST_F(MapContentTest, EveryMapHasAPointPerRaceItsRoomsAndAPictureWideEnough) {
    // Fatal, because the loop below indexes the levels by map id and would run past the end of a
    // shorter list.
    ASSERT_EQ(screen->levels.size(), static_cast<size_t>(MapRules::kMapCount));
    for (int32_t id = 0; id < MapRules::kMapCount; ++id) {
        const LevelData& level = screen->levels[static_cast<size_t>(id)];
        const LevelType type = MapRules::mapOfId(id);
        const std::string name(enumName(type));
        SCOPED_TRACE(name);
        EXPECT_EQ(level.type, type) << "levels follow the map ids";
        ASSERT_NE(level.racePoints.get(), nullptr);
        EXPECT_EQ(level.racePoints->name, name);
        EXPECT_FALSE(level.mapSprite.empty());
        EXPECT_FALSE(level.mapBossBgSprite.empty());

        const Maps& races = rc().maps[static_cast<size_t>(id)];
        EXPECT_EQ(races.levelType, type) << "the catalogue follows the map ids too";
        int32_t racePoints = 0, roomPoints = 0;
        for (const auto& child : level.racePoints->children()) {
            engine::GameObject* p = child.get();
            ASSERT_NE(p->GetComponent<engine::Toggle>(), nullptr) << p->name;
            for (const char* part : {"bg", "selected", "line", "icon"}) EXPECT_NE(p->transform().Find(part), nullptr) << p->name << "/" << part;
            const float x = p->GetComponent<engine::RectTransform>()->anchoredPosition.x;
            // The point's x plus a margin of 100 has to stay within the picture's length, so a new
            // point near the right edge needs a longer picture.
            EXPECT_LE(x + 100, static_cast<float>(level.mapBackgroundLength)) << p->name << " lies on the picture";
            if (p->compareTag("Race")) {
                // A race point's name is its race id. It serves as an index into the catalogue and
                // has to equal the count of race points met so far, so the children must stand in
                // the order 0, 1, 2.
                const size_t raceId = static_cast<size_t>(std::stoi(p->name));
                ASSERT_LT(raceId, races.races.size()) << p->name;
                EXPECT_EQ(p->name, std::to_string(racePoints)) << "points in race order";
                // The avatar goes with boss races and with no others; a mismatch either way fails.
                EXPECT_EQ(p->transform().Find("mask/avatar") != nullptr, races.races[raceId].raceMode == RaceMode::Boss) << p->name;
                ++racePoints;
            } else {
                // A point without the Race tag is taken for the room point, and its name has to be
                // 100.
                EXPECT_EQ(p->name, "100");
                ++roomPoints;
            }
        }
        EXPECT_EQ(racePoints, static_cast<int32_t>(races.races.size()));
        EXPECT_EQ(roomPoints, MapRules::mapHasRoomPoints(type) ? 1 : 0);
        EXPECT_EQ(races.races.back().raceMode, RaceMode::Boss) << "every map ends with its boss";
    }
}

TEST_F(MapContentTest, TimesOfDayRiseInPriceAlongTheChainAndAMapsPrizesPayForThem) {
    const WeatherType order[] = {WeatherType::Day, WeatherType::Evening, WeatherType::Night};
    ASSERT_EQ(screen->weathers.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(screen->weathers[k].type, order[k]);
        EXPECT_EQ(screen->weathers[k].containerGO->name, enumName(order[k]));
    }
    // One last price per time of day, so Evening is compared with Evening on the map before.
    // Starting from -1 lets Village's free Day, at price 0, pass the rising check.
    int32_t previous[3] = {-1, -1, -1};
    for (int32_t id = 0; id < MapRules::kMapCount; ++id) {
        const LevelData& level = screen->levels[static_cast<size_t>(id)];
        SCOPED_TRACE(enumName(level.type));
        ASSERT_EQ(level.weathers.size(), 3u);
        int32_t toBuy = 0;
        for (size_t k = 0; k < 3; ++k) {
            const LevelWeatherData& w = level.weathers[k];
            EXPECT_EQ(w.type, order[k]) << "the panel and the map list the times in one order";
            EXPECT_FALSE(w.sprite.empty());
            // Village by day is the one free choice: a zero price elsewhere fails, and so does a
            // price here.
            const bool free = level.type == LevelType::Village && w.type == WeatherType::Day;
            EXPECT_EQ(w.price == 0, free);
            EXPECT_GT(w.price, previous[k]) << enumName(w.type) << " costs more on each later map";
            previous[k] = w.price;
            if (!free) toBuy += w.price;
        }
        // Each race's prize counts once, so the sum is what a rider earns by winning the whole map
        // a single time.
        int32_t prizes = 0;
        for (const RaceData& race : rc().maps[static_cast<size_t>(id)].races) prizes += race.prizeCoin;
        EXPECT_LE(toBuy, prizes) << "winning the map's races pays for all its times of day";
    }
}

TEST_F(MapContentTest, TheMenuSceneHoldsTheMapScreenThePickersAndTheDailyRacesAndTheirEntries) {
    EXPECT_NE(PoliceController::instance(), nullptr);
    EXPECT_NE(FreeRideController::instance(), nullptr);
    EXPECT_NE(GangsController::instance(), nullptr);
    EXPECT_NE(DailyRacesController::instance(), nullptr);
    // Loading the scene fills the entries but leaves the screens closed.
    EXPECT_FALSE(screen->isOpen());
    EXPECT_FALSE(PoliceController::isOpen() || FreeRideController::isOpen() || GangsController::isOpen() ||
                 DailyRacesController::isOpen());
    EXPECT_TRUE(MenuScreens::displayMap && MenuScreens::hideMap && MenuScreens::mapBackClicked &&
                MenuScreens::mapCancelSearchClicked);
    for (const MenuScreens::Screen* s : {&MenuScreens::police, &MenuScreens::freeRide, &MenuScreens::gangs})
        EXPECT_TRUE(s->display && s->hide && s->backClicked);
    EXPECT_TRUE(MenuScreens::dailyRaces.display && MenuScreens::dailyRaces.isOpen && MenuScreens::dailyRaces.hide);

    // The race scene holds none of them, and the entries go with the menu scene.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("game"));
    // The step lets the old scene's objects go before their entries are looked at.
    step();
    EXPECT_FALSE(MenuScreens::displayMap || MenuScreens::police.display || MenuScreens::gangs.display ||
                 MenuScreens::freeRide.display || MenuScreens::dailyRaces.display);
}

}  // namespace
