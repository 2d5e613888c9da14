/*
 * Pins down the enum helpers: the stored number and name of chosen members, how many members an
 * enum has, and what text or numbers convert back to a member. Conversions are checked in both
 * directions, so a value written out by enumName or toInt must be readable by parseEnum or
 * enumFromInt. Two templates carry the repeated work: one takes expected pairs by hand, the other
 * walks the EnumTraits table. The tests share no state and can run in any order.
 */
#include "core/Enums.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace {

// Stored values and names are what older saves and the server hold; they must never move.
template <class E>
void expectFixed(std::initializer_list<std::pair<E, int32_t>> members) {
    // Each pair makes a full round trip: member to number, number to member, and name to member.
    // The name comes from enumName itself, so a renamed member would still pass here; the literal
    // names are checked separately below.
    for (const auto& [value, number] : members) {
        std::string name = enumName(value);
        EXPECT_EQ(toInt(value), number) << name;
        EXPECT_EQ(enumFromInt<E>(number), value) << name;
        EXPECT_EQ(parseEnum<E>(name), value) << name;
    }
}

// Only some members are listed, usually the first and last. A member inserted between them shifts
// the last number and fails, unless the numbers are assigned explicitly.
TEST(Enums, StoredValuesAreFixed) {
    expectFixed<LevelType>({{LevelType::Village, 0}, {LevelType::City, 2}, {LevelType::Winter, 3}, {LevelType::Desert2, 6}});
    expectFixed<GameType>({{GameType::Missions, 0}, {GameType::FreeRide, 5}});
    expectFixed<RacerLabels>({{RacerLabels::Player, 0}, {RacerLabels::Racer1, 1}, {RacerLabels::Racer20, 20}});
    expectFixed<ControlMode>({{ControlMode::GYRO, 0}, {ControlMode::STEERING_WHEEL, 1}, {ControlMode::JOYSTICK, 3}});
    expectFixed<AccelerationMode>({{AccelerationMode::MANUEL, 0}, {AccelerationMode::AUTO, 1}});
    expectFixed<CameraMode>({{CameraMode::TOP, 0}, {CameraMode::HOOD, 3}, {CameraMode::NONE, 4}});
    expectFixed<CoinTransactionType>({{CoinTransactionType::UPGRADE, 0}, {CoinTransactionType::SINGLEPLAYER, 7},
                                      {CoinTransactionType::PURCHASE, 16}, {CoinTransactionType::SAVELOADGAME, 19}});
    expectFixed<AudioType>({{AudioType::SMALL_HORN, 0}, {AudioType::COIN_COUNTING_LONG, 22}, {AudioType::UI_BACK, 27}});
    expectFixed<DailyRewardType>({{DailyRewardType::DT_SMALLCOIN, 0}, {DailyRewardType::DT_GOLDCASE, 7}});
    expectFixed<GarageTabType>({{GarageTabType::Color, 0}, {GarageTabType::Tires, 3}});

    EXPECT_EQ(enumName(LevelType::Winter2), "Winter2");
    EXPECT_EQ(enumName(AccelerationMode::MANUEL), "MANUEL");
    EXPECT_EQ(enumName(CoinTransactionType::MULTIPLAYERBET), "MULTIPLAYERBET");
}

// Counts catch what the sampled pairs cannot, such as a member added at the end. RacerLabels runs
// from Player at 0 to Racer20 at 20, hence 21.
TEST(Enums, MemberCounts) {
    EXPECT_EQ(enumCount<LevelType>(), 7u);
    EXPECT_EQ(enumCount<RacerLabels>(), 21u);
    EXPECT_EQ(enumCount<CoinTransactionType>(), 20u);
    EXPECT_EQ(enumCount<AudioType>(), 28u);
    EXPECT_EQ(enumCount<DailyRewardType>(), 8u);
}

TEST(Enums, ParseIgnoresCase) {
    EXPECT_EQ(parseEnum<LevelType>("village"), LevelType::Village);
    EXPECT_EQ(parseEnum<LevelType>("WINTER2"), LevelType::Winter2);
    EXPECT_EQ(parseEnum<WeatherType>("nIgHt"), WeatherType::Night);
    EXPECT_EQ(parseEnum<ControlMode>("steering_wheel"), ControlMode::STEERING_WHEEL);
    EXPECT_EQ(parseEnum<LaneType>("twoway"), LaneType::Twoway);
    EXPECT_EQ(parseEnum<GameType>("freeride"), GameType::FreeRide);
}

// Digits are accepted as well as names, but only when a member has that number.
TEST(Enums, ParseAcceptsTheNumberOfAMember) {
    EXPECT_EQ(parseEnum<CameraMode>("2"), CameraMode::FRONT);
    EXPECT_EQ(parseEnum<RacerLabels>("20"), RacerLabels::Racer20);
}

TEST(Enums, UnknownNamesAndNumbersAreRejected) {
    // Text must match whole: spaces are not trimmed and "01x" is not cut to 1. LevelType ends at
    // 6, so "7" is the first number too high, and "99999999999" does not fit in int32_t.
    for (const char* text : {"", " ", "Villag", "Village ", " Village", "Village2", "Winter 2", "-", "7", "-1", "01x",
                             "99999999999"})
        EXPECT_FALSE(parseEnum<LevelType>(text)) << '"' << text << '"';
    EXPECT_FALSE(parseEnum<RacerLabels>("Racer21"));
    EXPECT_FALSE(parseEnum<AccelerationMode>("MANUAL"));  // the stored name keeps its spelling
    EXPECT_FALSE(enumFromInt<LevelType>(7));
    EXPECT_FALSE(enumFromInt<LevelType>(-1));
    EXPECT_FALSE(enumFromInt<AudioType>(28));
    // A value without a member is printed as its number.
    EXPECT_EQ(enumName(static_cast<LevelType>(42)), "42");
}

// Since names are read with case ignored, two members differing only in case would be ambiguous.
template <class E>
void expectDistinct(const char* enumeration) {
    std::set<std::string> names;
    std::set<int32_t> values;
    // Reading the table means a new member is covered without touching this test; a new enum still
    // needs its own call below.
    for (const auto& e : EnumTraits<E>::entries) {
        std::string lower = e.name;
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // insert reports false in second when the key is already present, so the second of two
        // clashing members is the one named in the failure.
        EXPECT_TRUE(names.insert(lower).second) << enumeration << "::" << e.name;
        EXPECT_TRUE(values.insert(toInt(e.value)).second) << enumeration << "::" << e.name;
    }
}

TEST(Enums, NamesAndValuesAreDistinct) {
    expectDistinct<LevelType>("LevelType");
    expectDistinct<GameType>("GameType");
    expectDistinct<RaceMode>("RaceMode");
    expectDistinct<RacingType>("RacingType");
    expectDistinct<RaceBonusType>("RaceBonusType");
    expectDistinct<RacerLabels>("RacerLabels");
    expectDistinct<WeatherType>("WeatherType");
    expectDistinct<LaneType>("LaneType");
    expectDistinct<ControlMode>("ControlMode");
    expectDistinct<AccelerationMode>("AccelerationMode");
    expectDistinct<CameraMode>("CameraMode");
    expectDistinct<RiderType>("RiderType");
    expectDistinct<CarStatus>("CarStatus");
    expectDistinct<CollisionType>("CollisionType");
    expectDistinct<RaceState>("RaceState");
    expectDistinct<TaskAfterSignIn>("TaskAfterSignIn");
    expectDistinct<CoinTransactionType>("CoinTransactionType");
    expectDistinct<AudioType>("AudioType");
    expectDistinct<DailyRewardType>("DailyRewardType");
    expectDistinct<GarageTabType>("GarageTabType");
}

}  // namespace
