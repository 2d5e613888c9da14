/*
 * Checks the map's rules as plain functions: values go in and the returned number, state, label or
 * index is compared, with no scene, server or stored progress. Scroll targets run as a
 * parameterised suite, so each row is reported under its own name, while the smaller tables loop
 * inside one test. Two numberings run through the cases: the map ids that give the order of the
 * chain, and the LevelType values that pick a room, and they disagree for Winter and City.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/RaceData.h"
#include "menus/MapRules.h"

namespace {

// A point's scroll target on a picture of some width, on a screen of some shape.
struct ScrollCase {
    const char* name;
    // The point's x and the picture's width are in layout units, whereas the screen size is in
    // pixels.
    float x;
    float width;
    int screenWidth;
    int screenHeight;
    // Normalised scroll position: 0 is the picture's left end, 1 its right end.
    float target;
};
// GoogleTest finds this by argument lookup and prints the name; without it a failure would show
// the struct's raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollTargetTest : public ::testing::TestWithParam<ScrollCase> {};

// The target is (x - view / 2) / (width - view), held between 0 and 1. For x 1500 on a 3000
// picture and a 1280 view that is 860 / 1720 = 0.5, and x 2950 gives 1.34, held at 1. The view is
// 720 units high, so 2400 x 1080 sees 1600 units across. A picture no wider than the view, or a
// screen height of 0, gives 0 instead of a division by zero or a negative range.
TEST_P(ScrollTargetTest, CentresThePointAndStaysWithinThePicture) {
    const ScrollCase& c = GetParam();
    // The tolerance is tight enough to catch a missing clamp: x 639 would give -1 / 1720, about
    // -0.0006.
    EXPECT_NEAR(MapRules::scrollTarget(c.x, c.width, c.screenWidth, c.screenHeight), c.target, 1e-5f);
}

// A 1280 x 720 screen is 1280 layout units wide; so is 1920 x 1080.
INSTANTIATE_TEST_SUITE_P(
    Edges, ScrollTargetTest,
    ::testing::Values(ScrollCase{"PointJustInsideTheLeftEndsReach", 639, 3000, 1280, 720, 0},
                      ScrollCase{"PointAtTheLeftEndsReach", 640, 3000, 1280, 720, 0},
                      ScrollCase{"PointInTheMiddle", 1500, 3000, 1280, 720, 0.5f},
                      ScrollCase{"FullHdScreenOfTheSameShape", 1500, 3000, 1920, 1080, 0.5f},
                      ScrollCase{"PointNearTheRightEndIsHeldThere", 2950, 3000, 1280, 720, 1},
                      ScrollCase{"PointPastThePictureIsHeldAtTheRightEnd", 3600, 3000, 1280, 720, 1},
                      ScrollCase{"PictureAsWideAsTheView", 1000, 1280, 1280, 720, 0},
                      ScrollCase{"PictureNarrowerThanTheView", 1000, 900, 1280, 720, 0},
                      ScrollCase{"WiderScreenSeesMore", 1500, 3000, 2400, 1080, (1500 - 800.0f) / (3000 - 1600.0f)},
                      ScrollCase{"NoScreenHeight", 1500, 3000, 1280, 0, 0}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// The race id is compared with lastRaceId: below it is won, equal is current, above is locked.
// With -1 each id is above, so the whole map is locked. A finished map has lastRaceId equal to its
// number of races, 7 here, which no id from 0 to 6 can match.
TEST(MapRules, PointStatesFollowTheLastRaceAndTheBonus) {
    using S = MapRules::PointState;
    // Map of 7 races with lastRaceId 3: 0 to 2 won, 3 current, 4 to 6 locked.
    EXPECT_EQ(MapRules::pointState(0, 3, false), S::Won);
    EXPECT_EQ(MapRules::pointState(2, 3, true), S::WonWithBonus);
    EXPECT_EQ(MapRules::pointState(3, 3, true), S::Current) << "the bonus of the race to ride counts for nothing yet";
    EXPECT_EQ(MapRules::pointState(4, 3, false), S::Locked);
    EXPECT_EQ(MapRules::pointState(0, -1, false), S::Locked) << "a locked map";
    EXPECT_EQ(MapRules::pointState(6, 7, false), S::Won) << "a finished map has no current race";
}

struct NumberCase {
    double value;
    const char* text;
};

// Rounding is to seven significant digits: 4000 / 1609.344 = 2.48548477 becomes 2.485485, and
// 1234567.8 loses its fraction and rounds up. Negative zero must print without its sign.
TEST(MapRules, NumbersTakeUpToSevenSignificantDigitsWithoutTrailingZeros) {
    for (const NumberCase& c : {NumberCase{5, "5"}, NumberCase{2.5, "2.5"}, NumberCase{60, "60"},
                                NumberCase{4000 / 1609.344, "2.485485"}, NumberCase{0.1, "0.1"},
                                NumberCase{1234567.8, "1234568"}, NumberCase{-0.0, "0"}})
        EXPECT_EQ(MapRules::general(c.value), c.text) << c.value;
}

// The two functions take different units: distanceText reads metres and roomDistanceText
// kilometres, so 5000 and 5 both give "5 KM". Mixing them up would be wrong by a factor of 1000.
TEST(MapRules, DistancesReadInKilometresOrMiles) {
    EXPECT_EQ(MapRules::distanceText(5000, true), "5 KM");
    EXPECT_EQ(MapRules::distanceText(4000, false), "2.485485 MI");
    EXPECT_EQ(MapRules::distanceText(2200, true), "2.2 KM");
    EXPECT_EQ(MapRules::roomDistanceText(5, true), "5 KM");
    EXPECT_EQ(MapRules::roomDistanceText(5, false), "3.106856 MI");
}

TEST(MapRules, TimesShowMinutesAndSecondsAndDropWholeHours) {
    EXPECT_EQ(MapRules::timeToString(150), "02:30");
    // 3725 seconds are 1 h 2 min 5 s, and the hour is dropped. Fractions are cut, not rounded, so
    // 59.9 stays at 59, and negative times read as zero.
    EXPECT_EQ(MapRules::timeToString(3725), "02:05");
    EXPECT_EQ(MapRules::timeToString(59.9f), "00:59");
    EXPECT_EQ(MapRules::timeToString(0), "00:00");
    EXPECT_EQ(MapRules::timeToString(-5), "00:00");
}

// A label shows what can still be earned, so it falls to 0 once the prize or bonus has been taken.
// The bonus carries a plus sign only while the race is not yet won.
TEST(MapRules, PrizeAndBonusLabelsBeforeAndAfterAWin) {
    EXPECT_EQ(MapRules::prizeLabel(2000, false), "2000©");
    EXPECT_EQ(MapRules::bonusLabel(500, false, false), "+500©");
    EXPECT_EQ(MapRules::prizeLabel(2000, true), "0©");
    EXPECT_EQ(MapRules::bonusLabel(500, true, false), "500©") << "won without the bonus: it is still to get";
    EXPECT_EQ(MapRules::bonusLabel(500, true, true), "0©");
}

// The label cuts the fraction: 3 / 7 is 42.86 % and reads "%42", while the bar's value keeps the
// exact share. A locked map's -1 counts as no races won.
TEST(MapRules, RaceListProgressIsTheShareOfRacesWon) {
    EXPECT_EQ(MapRules::racesProgressLabel(3, 7), "%42");
    EXPECT_FLOAT_EQ(MapRules::racesProgressValue(3, 7), 3.0f / 7);
    EXPECT_EQ(MapRules::racesProgressLabel(0, 7), "%0");
    EXPECT_EQ(MapRules::racesProgressLabel(-1, 7), "%0");
    EXPECT_FLOAT_EQ(MapRules::racesProgressValue(0, 7), 0);
    EXPECT_EQ(MapRules::racesProgressLabel(7, 7), "%100");
}

// The area picker's share: races won and bonuses achieved count alike.
struct PercentCase {
    int32_t lastRaceId, bonuses, races;
    const char* text;
};

// The share is (lastRaceId + bonuses) / (2 * races). Unlike the race list it rounds: (3 + 1) / 14
// = 28.57 % gives 29. An exact half, 1 / 8 = 12.5 %, gives 12 and not 13. The -1 of a locked map
// counts as 0, and an area without races gives 0 instead of dividing by zero.
TEST(MapRules, AreaPercentCountsWinsAndBonuses) {
    for (const PercentCase& c : {PercentCase{3, 1, 7, "%29"}, PercentCase{0, 0, 7, "%0"}, PercentCase{-1, 0, 7, "%0"},
                                 PercentCase{8, 8, 8, "%100"}, PercentCase{8, 0, 8, "%50"}, PercentCase{1, 0, 4, "%12"},
                                 PercentCase{1, 0, 0, "%0"}})
        EXPECT_EQ(MapRules::areaPercentLabel(c.lastRaceId, c.bonuses, c.races), c.text)
            << c.lastRaceId << " won, " << c.bonuses << " bonuses of " << c.races;
}

TEST(MapRules, MapIdsDifferFromLevelTypeForWinterAndCity) {
    EXPECT_EQ(MapRules::mapIdOf(LevelType::Winter), 2);
    EXPECT_EQ(MapRules::mapIdOf(LevelType::City), 3);
    // The two conversions must undo each other for each id from 0 to kMapCount - 1.
    for (int32_t id = 0; id < MapRules::kMapCount; ++id) EXPECT_EQ(MapRules::mapIdOf(MapRules::mapOfId(id)), id);
}

// Eight races have ids 0 to 7, so lastRaceId 7 means that the last one is still to ride and 8 that
// the map is finished. No player level is passed in: the function returns the next map with its
// unlock level, and comparing that with the player is left to the caller.
TEST(MapRules, AdvanceNeedsAFinishedMapAndAMapAfterIt) {
    Maps village;
    village.levelType = LevelType::Village;
    village.races.resize(8);
    village.lastRaceId = 7;
    const MapRules::UnlockLevels levels;
    EXPECT_FALSE(MapRules::advanceCandidate(village, levels)) << "the boss race is still to win";
    village.lastRaceId = 8;
    auto next = MapRules::advanceCandidate(village, levels);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->candidate, LevelType::Desert);
    EXPECT_EQ(next->unlockLevel, 8);

    // A copy of the finished Village, so the map type is the one thing that differs.
    Maps winter = village;
    winter.levelType = LevelType::Winter;
    next = MapRules::advanceCandidate(winter, levels);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->candidate, LevelType::City) << "the chain follows the map ids, not the LevelType values";
    EXPECT_EQ(next->unlockLevel, 17);

    Maps desert2 = village;
    desert2.levelType = LevelType::Desert2;
    EXPECT_FALSE(MapRules::advanceCandidate(desert2, levels)) << "the chain ends at Desert2";
}

TEST(MapRules, TheVersionGateOpensEveryLevelForEarlyPlayers) {
    MapRules::UnlockLevels levels;
    // Versions come as one number; 1411 and 144 match the strings "1.4.11" and "1.4.4" of
    // MapUnlockTest without their dots. With 1411 the default levels stay in force.
    levels.applyVersionGate(1411);
    EXPECT_EQ(levels.forMap(LevelType::Desert2), 25);
    EXPECT_EQ(levels.customModeUnlockLevel, 11);
    for (int32_t version : {144, 0, 100}) {
        MapRules::UnlockLevels early;
        early.applyVersionGate(version);
        for (int32_t id = 0; id < MapRules::kMapCount; ++id) EXPECT_EQ(early.forMap(MapRules::mapOfId(id)), 0) << version;
        EXPECT_EQ(early.policeModeUnlockLevel + early.dailyRaceModeUnlockLevel + early.freeModeUnlockLevel +
                      early.onlineModeUnlockLevel + early.customModeUnlockLevel,
                  0)
            << version;
    }
}

// The index is the LevelType value, so Winter gives 3 although its map id is 2. Point names count
// from "100", which is the map's own room; "101" on Desert gives 5, four past Desert's index 1.
// Names below 100, without a number or with text after it, give no index.
TEST(MapRules, RoomsOfAMapAreFoundByItsLevelTypeValue) {
    EXPECT_EQ(MapRules::roomIndexForMap(LevelType::Village), 0);
    EXPECT_EQ(MapRules::roomIndexForMap(LevelType::Winter), 3) << "as the online lobby reads the list";
    EXPECT_EQ(MapRules::roomIndexForMap(LevelType::Desert2), 2) << "later maps show City's room";
    EXPECT_EQ(MapRules::roomIndexForPoint("100", LevelType::City), 2);
    EXPECT_EQ(MapRules::roomIndexForPoint("101", LevelType::Desert), 5);
    EXPECT_FALSE(MapRules::roomIndexForPoint("99", LevelType::Desert));
    EXPECT_FALSE(MapRules::roomIndexForPoint("room", LevelType::Desert));
    EXPECT_FALSE(MapRules::roomIndexForPoint("100a", LevelType::Desert));
}

// Case does not matter, but digits are refused: "3" must not pass as the LevelType that has this
// value.
TEST(MapRules, NumbersNameNoMapTimeOrMode) {
    EXPECT_EQ(MapRules::memberNamed<LevelType>("desert2"), LevelType::Desert2);
    EXPECT_FALSE(MapRules::memberNamed<LevelType>("3"));
    EXPECT_FALSE(MapRules::memberNamed<LevelType>("Moon"));
    EXPECT_FALSE(MapRules::memberNamed<WeatherType>(""));
    EXPECT_EQ(MapRules::memberNamed<GameType>("Police"), GameType::Police);
}

}  // namespace
