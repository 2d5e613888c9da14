/*
 * Gives the game's enumerations fixed int32_t values and pairs each one with a compile-time table
 * of its values and their names. Code templated on an enum type can reach the table as
 * EnumTraits<T>::entries, so no enum here carries conversion code of its own. In each enum the
 * values run from 0 without gaps, and the table lists the same members in the same order. Enum and
 * table are written out separately, so a new member has to go into both, and the array's count has
 * to grow with it.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/EnumNames.h"

// Every stored or sent enumeration has a fixed value; stored names are read back with case ignored.

enum class LevelType : int32_t { Village = 0, Desert = 1, City = 2, Winter = 3, Winter2 = 4, City2 = 5, Desert2 = 6 };
// The numbered levels do not repeat the order of the plain ones, so no fixed offset links them:
// Winter2 (4) minus 3 gives Desert (1), not Winter. The specialisation must be visible before
// anything uses EnumTraits<LevelType>, so it directly follows the enum.
template <> struct EnumTraits<LevelType> {
    // The outer braces initialise std::array, the next pair its inner array, and each further pair
    // one row. The count is part of the type: an eighth row would not compile against 7, while a
    // row left out is initialised from empty braces instead of being reported as missing.
    static constexpr std::array<EnumEntry<LevelType>, 7> entries{{{LevelType::Village, "Village"}, {LevelType::Desert, "Desert"}, {LevelType::City, "City"}, {LevelType::Winter, "Winter"}, {LevelType::Winter2, "Winter2"}, {LevelType::City2, "City2"}, {LevelType::Desert2, "Desert2"}}};
};

// Zero is a real game type here, so a value-initialised GameType means Missions, not "unset".
enum class GameType : int32_t { Missions = 0, Racing = 1, Police = 2, Customizable = 3, Multiplayer = 4, FreeRide = 5 };
template <> struct EnumTraits<GameType> {
    static constexpr std::array<EnumEntry<GameType>, 6> entries{{{GameType::Missions, "Missions"}, {GameType::Racing, "Racing"}, {GameType::Police, "Police"}, {GameType::Customizable, "Customizable"}, {GameType::Multiplayer, "Multiplayer"}, {GameType::FreeRide, "FreeRide"}}};
};

// Zero is Normal, so a value-initialised RaceMode is the plain race. Append new modes after Boss
// (6), since inserting one earlier would shift the numbers already stored.
enum class RaceMode : int32_t { Normal = 0, NoTraffic = 1, NoNitro = 2, NoCrash = 3, Elimination = 4, Timed = 5, Boss = 6 };
template <> struct EnumTraits<RaceMode> {
    static constexpr std::array<EnumEntry<RaceMode>, 7> entries{{{RaceMode::Normal, "Normal"}, {RaceMode::NoTraffic, "NoTraffic"}, {RaceMode::NoNitro, "NoNitro"}, {RaceMode::NoCrash, "NoCrash"}, {RaceMode::Elimination, "Elimination"}, {RaceMode::Timed, "Timed"}, {RaceMode::Boss, "Boss"}}};
};

// Customized is a different word from GameType's Customizable, and both are 3. The two enums are
// separate types, so neither the text nor the number of one should be read as the other.
enum class RacingType : int32_t { NormalRacing = 0, DailyRacing = 1, OnlineRacing = 2, Customized = 3, RewardRacing = 4 };
template <> struct EnumTraits<RacingType> {
    static constexpr std::array<EnumEntry<RacingType>, 5> entries{{{RacingType::NormalRacing, "NormalRacing"}, {RacingType::DailyRacing, "DailyRacing"}, {RacingType::OnlineRacing, "OnlineRacing"}, {RacingType::Customized, "Customized"}, {RacingType::RewardRacing, "RewardRacing"}}};
};

// None is 0, so a value-initialised field carries no bonus.
enum class RaceBonusType : int32_t { None = 0, WhenFinishInTime = 1, WhenDoNotCrash = 2, WhenNotUseNitro = 3 };
template <> struct EnumTraits<RaceBonusType> {
    static constexpr std::array<EnumEntry<RaceBonusType>, 4> entries{{{RaceBonusType::None, "None"}, {RaceBonusType::WhenFinishInTime, "WhenFinishInTime"}, {RaceBonusType::WhenDoNotCrash, "WhenDoNotCrash"}, {RaceBonusType::WhenNotUseNitro, "WhenNotUseNitro"}}};
};

// The number in a racer's name equals its value: Racer7 is 7, and Player takes 0. Code may
// therefore turn a racer number from 1 to 20 into a label with a cast, as long as this numbering
// holds.
enum class RacerLabels : int32_t { Player = 0, Racer1 = 1, Racer2 = 2, Racer3 = 3, Racer4 = 4, Racer5 = 5, Racer6 = 6, Racer7 = 7, Racer8 = 8, Racer9 = 9, Racer10 = 10, Racer11 = 11, Racer12 = 12, Racer13 = 13, Racer14 = 14, Racer15 = 15, Racer16 = 16, Racer17 = 17, Racer18 = 18, Racer19 = 19, Racer20 = 20 };
template <> struct EnumTraits<RacerLabels> {
    // There are 21 rows, not 20, because Player comes before the twenty racers.
    static constexpr std::array<EnumEntry<RacerLabels>, 21> entries{{{RacerLabels::Player, "Player"}, {RacerLabels::Racer1, "Racer1"}, {RacerLabels::Racer2, "Racer2"}, {RacerLabels::Racer3, "Racer3"}, {RacerLabels::Racer4, "Racer4"}, {RacerLabels::Racer5, "Racer5"}, {RacerLabels::Racer6, "Racer6"}, {RacerLabels::Racer7, "Racer7"}, {RacerLabels::Racer8, "Racer8"}, {RacerLabels::Racer9, "Racer9"}, {RacerLabels::Racer10, "Racer10"}, {RacerLabels::Racer11, "Racer11"}, {RacerLabels::Racer12, "Racer12"}, {RacerLabels::Racer13, "Racer13"}, {RacerLabels::Racer14, "Racer14"}, {RacerLabels::Racer15, "Racer15"}, {RacerLabels::Racer16, "Racer16"}, {RacerLabels::Racer17, "Racer17"}, {RacerLabels::Racer18, "Racer18"}, {RacerLabels::Racer19, "Racer19"}, {RacerLabels::Racer20, "Racer20"}}};
};

// The values follow the day from light to dark, and zero is Day.
enum class WeatherType : int32_t { Day = 0, Evening = 1, Night = 2 };
template <> struct EnumTraits<WeatherType> {
    static constexpr std::array<EnumEntry<WeatherType>, 3> entries{{{WeatherType::Day, "Day"}, {WeatherType::Evening, "Evening"}, {WeatherType::Night, "Night"}}};
};

// The names are single words with one capital, and the table text copies that spelling.
enum class LaneType : int32_t { Oneway = 0, Twoway = 1 };
template <> struct EnumTraits<LaneType> {
    static constexpr std::array<EnumEntry<LaneType>, 2> entries{{{LaneType::Oneway, "Oneway"}, {LaneType::Twoway, "Twoway"}}};
};

// These names are in capitals and STEERING_WHEEL has an underscore. Ignoring case does not ignore
// the underscore, so "SteeringWheel" is a different text.
enum class ControlMode : int32_t { GYRO = 0, STEERING_WHEEL = 1, BUTTONS = 2, JOYSTICK = 3 };
template <> struct EnumTraits<ControlMode> {
    static constexpr std::array<EnumEntry<ControlMode>, 4> entries{{{ControlMode::GYRO, "GYRO"}, {ControlMode::STEERING_WHEEL, "STEERING_WHEEL"}, {ControlMode::BUTTONS, "BUTTONS"}, {ControlMode::JOYSTICK, "JOYSTICK"}}};
};

// MANUEL is spelt the same in the enum and in its table. Text saved under that name is matched
// against the row, so changing the string would stop older saved names from being found.
enum class AccelerationMode : int32_t { MANUEL = 0, AUTO = 1 };
template <> struct EnumTraits<AccelerationMode> {
    static constexpr std::array<EnumEntry<AccelerationMode>, 2> entries{{{AccelerationMode::MANUEL, "MANUEL"}, {AccelerationMode::AUTO, "AUTO"}}};
};

// NONE is the last value (4), not zero, so a value-initialised CameraMode is TOP. "No camera mode"
// has to be set explicitly.
enum class CameraMode : int32_t { TOP = 0, BACK = 1, FRONT = 2, HOOD = 3, NONE = 4 };
template <> struct EnumTraits<CameraMode> {
    static constexpr std::array<EnumEntry<CameraMode>, 5> entries{{{CameraMode::TOP, "TOP"}, {CameraMode::BACK, "BACK"}, {CameraMode::FRONT, "FRONT"}, {CameraMode::HOOD, "HOOD"}, {CameraMode::NONE, "NONE"}}};
};

// Rider (6), Rider1 (3) and Rider2 (4) are separate members whose names share a beginning, so
// names have to be compared whole and never by prefix.
enum class RiderType : int32_t { Biker = 0, Bobber = 1, Racer = 2, Rider1 = 3, Rider2 = 4, Urbanman = 5, Rider = 6 };
template <> struct EnumTraits<RiderType> {
    static constexpr std::array<EnumEntry<RiderType>, 7> entries{{{RiderType::Biker, "Biker"}, {RiderType::Bobber, "Bobber"}, {RiderType::Racer, "Racer"}, {RiderType::Rider1, "Rider1"}, {RiderType::Rider2, "Rider2"}, {RiderType::Urbanman, "Urbanman"}, {RiderType::Rider, "Rider"}}};
};

// NORMAL is 3 and BLINKING is 0, so a value-initialised status is not the normal one. A field of
// this type needs an explicit starting value.
enum class CarStatus : int32_t { BLINKING = 0, CRASHED = 1, SMALL_HIT = 2, NORMAL = 3 };
template <> struct EnumTraits<CarStatus> {
    static constexpr std::array<EnumEntry<CarStatus>, 4> entries{{{CarStatus::BLINKING, "BLINKING"}, {CarStatus::CRASHED, "CRASHED"}, {CarStatus::SMALL_HIT, "SMALL_HIT"}, {CarStatus::NORMAL, "NORMAL"}}};
};

// FRONT and NONE have the same numbers as in CameraMode, but BACK is 3 here and 1 there, so
// casting between the two enums gives wrong members. As there, NONE is 4 and zero is a real side,
// LEFT.
enum class CollisionType : int32_t { LEFT = 0, RIGHT = 1, FRONT = 2, BACK = 3, NONE = 4 };
template <> struct EnumTraits<CollisionType> {
    static constexpr std::array<EnumEntry<CollisionType>, 5> entries{{{CollisionType::LEFT, "LEFT"}, {CollisionType::RIGHT, "RIGHT"}, {CollisionType::FRONT, "FRONT"}, {CollisionType::BACK, "BACK"}, {CollisionType::NONE, "NONE"}}};
};

// None is 0, so a value-initialised state is neither a win nor a loss.
enum class RaceState : int32_t { None = 0, Win = 1, Lost = 2 };
template <> struct EnumTraits<RaceState> {
    static constexpr std::array<EnumEntry<RaceState>, 3> entries{{{RaceState::None, "None"}, {RaceState::Win, "Win"}, {RaceState::Lost, "Lost"}}};
};

// NONE is 0, so a value-initialised task asks for nothing.
enum class TaskAfterSignIn : int32_t { NONE = 0, DISPLAYQUEST = 1, DISPLAYLEADERBOARDS = 2, DISPLAYACHIEVEMENTS = 3 };
template <> struct EnumTraits<TaskAfterSignIn> {
    // The names are run together without underscores, and text read by name has to match that:
    // "DISPLAY_QUEST" is not a row.
    static constexpr std::array<EnumEntry<TaskAfterSignIn>, 4> entries{{{TaskAfterSignIn::NONE, "NONE"}, {TaskAfterSignIn::DISPLAYQUEST, "DISPLAYQUEST"}, {TaskAfterSignIn::DISPLAYLEADERBOARDS, "DISPLAYLEADERBOARDS"}, {TaskAfterSignIn::DISPLAYACHIEVEMENTS, "DISPLAYACHIEVEMENTS"}}};
};

// No member stands for "none", and zero is UPGRADE, so a forgotten assignment looks like an
// upgrade. Several names contain others: PURCHASE (16) is distinct from CARPURCHASE (1),
// ADPURCHASE (4) and LEVELPURCHASE (10), and UPGRADE (0) from CARUPGRADE (9).
enum class CoinTransactionType : int32_t { UPGRADE = 0, CARPURCHASE = 1, PUSH = 2, DAILYBONUS = 3, ADPURCHASE = 4, QUEST = 5, MULTIPLAYERBET = 6, SINGLEPLAYER = 7, GARAGEITEM = 8, CARUPGRADE = 9, LEVELPURCHASE = 10, MINIGAME = 11, MULTIPLAYERWIN = 12, PROMOTION = 13, STARTERPACK = 14, FREEOFFER = 15, PURCHASE = 16, WATCHANDEARN = 17, MISSIONCOMPLETE = 18, SAVELOADGAME = 19 };
template <> struct EnumTraits<CoinTransactionType> {
    static constexpr std::array<EnumEntry<CoinTransactionType>, 20> entries{{{CoinTransactionType::UPGRADE, "UPGRADE"}, {CoinTransactionType::CARPURCHASE, "CARPURCHASE"}, {CoinTransactionType::PUSH, "PUSH"}, {CoinTransactionType::DAILYBONUS, "DAILYBONUS"}, {CoinTransactionType::ADPURCHASE, "ADPURCHASE"}, {CoinTransactionType::QUEST, "QUEST"}, {CoinTransactionType::MULTIPLAYERBET, "MULTIPLAYERBET"}, {CoinTransactionType::SINGLEPLAYER, "SINGLEPLAYER"}, {CoinTransactionType::GARAGEITEM, "GARAGEITEM"}, {CoinTransactionType::CARUPGRADE, "CARUPGRADE"}, {CoinTransactionType::LEVELPURCHASE, "LEVELPURCHASE"}, {CoinTransactionType::MINIGAME, "MINIGAME"}, {CoinTransactionType::MULTIPLAYERWIN, "MULTIPLAYERWIN"}, {CoinTransactionType::PROMOTION, "PROMOTION"}, {CoinTransactionType::STARTERPACK, "STARTERPACK"}, {CoinTransactionType::FREEOFFER, "FREEOFFER"}, {CoinTransactionType::PURCHASE, "PURCHASE"}, {CoinTransactionType::WATCHANDEARN, "WATCHANDEARN"}, {CoinTransactionType::MISSIONCOMPLETE, "MISSIONCOMPLETE"}, {CoinTransactionType::SAVELOADGAME, "SAVELOADGAME"}}};
};

// Related sounds are not all neighbours. The UI_ names fill 6 to 21, but UI_PASSBY is 25 and
// UI_BACK is 27, and COIN_COUNTING_LONG (22) lies far from COIN_COUNTING (5). A range test on the
// value therefore cannot tell interface sounds from the rest.
enum class AudioType : int32_t { SMALL_HORN = 0, MEDIUM_HORN = 1, BIG_HORN = 2, HIT = 3, CRASH = 4, COIN_COUNTING = 5, UI_POPUP = 6, UI_PURCHASE = 7, UI_SPRAY = 8, UI_WRENCH = 9, UI_STICKER = 10, UI_SMALL_WIN = 11, UI_MEDIUM_WIN = 12, UI_BIG_WIN = 13, UI_CAR_WIN = 14, UI_TIRE_WIN = 15, UI_TICKET_SMALL = 16, UI_TICKET_BIG = 17, UI_MINIGAMETICK = 18, UI_HIGHSCORE = 19, UI_CLOCK = 20, UI_CLICK = 21, COIN_COUNTING_LONG = 22, AUDIENCE_WIN = 23, AUDIENCE_LOSE = 24, UI_PASSBY = 25, NEAR_PASS = 26, UI_BACK = 27 };
template <> struct EnumTraits<AudioType> {
    static constexpr std::array<EnumEntry<AudioType>, 28> entries{{{AudioType::SMALL_HORN, "SMALL_HORN"}, {AudioType::MEDIUM_HORN, "MEDIUM_HORN"}, {AudioType::BIG_HORN, "BIG_HORN"}, {AudioType::HIT, "HIT"}, {AudioType::CRASH, "CRASH"}, {AudioType::COIN_COUNTING, "COIN_COUNTING"}, {AudioType::UI_POPUP, "UI_POPUP"}, {AudioType::UI_PURCHASE, "UI_PURCHASE"}, {AudioType::UI_SPRAY, "UI_SPRAY"}, {AudioType::UI_WRENCH, "UI_WRENCH"}, {AudioType::UI_STICKER, "UI_STICKER"}, {AudioType::UI_SMALL_WIN, "UI_SMALL_WIN"}, {AudioType::UI_MEDIUM_WIN, "UI_MEDIUM_WIN"}, {AudioType::UI_BIG_WIN, "UI_BIG_WIN"}, {AudioType::UI_CAR_WIN, "UI_CAR_WIN"}, {AudioType::UI_TIRE_WIN, "UI_TIRE_WIN"}, {AudioType::UI_TICKET_SMALL, "UI_TICKET_SMALL"}, {AudioType::UI_TICKET_BIG, "UI_TICKET_BIG"}, {AudioType::UI_MINIGAMETICK, "UI_MINIGAMETICK"}, {AudioType::UI_HIGHSCORE, "UI_HIGHSCORE"}, {AudioType::UI_CLOCK, "UI_CLOCK"}, {AudioType::UI_CLICK, "UI_CLICK"}, {AudioType::COIN_COUNTING_LONG, "COIN_COUNTING_LONG"}, {AudioType::AUDIENCE_WIN, "AUDIENCE_WIN"}, {AudioType::AUDIENCE_LOSE, "AUDIENCE_LOSE"}, {AudioType::UI_PASSBY, "UI_PASSBY"}, {AudioType::NEAR_PASS, "NEAR_PASS"}, {AudioType::UI_BACK, "UI_BACK"}}};
};

// The first six values form two groups of three, coins then gold, each ordered small, medium, big.
// DT_MEDIUMGOLD is 4: 4 / 3 = 1 picks gold and 4 % 3 = 1 picks medium. The cases at 6 and 7 have
// only two members and break that pattern.
enum class DailyRewardType : int32_t { DT_SMALLCOIN = 0, DT_MEDIUMCOIN = 1, DT_BIGCOIN = 2, DT_SMALLGOLD = 3, DT_MEDIUMGOLD = 4, DT_BIGGOLD = 5, DT_SILVERCASE = 6, DT_GOLDCASE = 7 };
template <> struct EnumTraits<DailyRewardType> {
    // The DT_ prefix is part of the table text, so "BIGCOIN" without it matches no row.
    static constexpr std::array<EnumEntry<DailyRewardType>, 8> entries{{{DailyRewardType::DT_SMALLCOIN, "DT_SMALLCOIN"}, {DailyRewardType::DT_MEDIUMCOIN, "DT_MEDIUMCOIN"}, {DailyRewardType::DT_BIGCOIN, "DT_BIGCOIN"}, {DailyRewardType::DT_SMALLGOLD, "DT_SMALLGOLD"}, {DailyRewardType::DT_MEDIUMGOLD, "DT_MEDIUMGOLD"}, {DailyRewardType::DT_BIGGOLD, "DT_BIGGOLD"}, {DailyRewardType::DT_SILVERCASE, "DT_SILVERCASE"}, {DailyRewardType::DT_GOLDCASE, "DT_GOLDCASE"}}};
};

// The tab names are not the garage items' kind texts: the tab is "Tires" while CarTire::type()
// returns "tire", which differ even with case ignored.
enum class GarageTabType : int32_t { Color = 0, Decal = 1, Upgrades = 2, Tires = 3 };
template <> struct EnumTraits<GarageTabType> {
    static constexpr std::array<EnumEntry<GarageTabType>, 4> entries{{{GarageTabType::Color, "Color"}, {GarageTabType::Decal, "Decal"}, {GarageTabType::Upgrades, "Upgrades"}, {GarageTabType::Tires, "Tires"}}};
};
