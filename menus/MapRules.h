#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Enums.h"

struct Maps;

// The arithmetic of the map screen and the map pickers, apart from any widget.
namespace MapRules {

// Maps in map id order: the index into the map screen's levels, the race catalogue's maps and
// the pickers' buttons. It differs from the LevelType value for Winter and City.
constexpr int32_t kMapCount = 7;
int32_t mapIdOf(LevelType map);
LevelType mapOfId(int32_t mapId);

// Player levels that open the maps and the mode toggles. The first-launch version gate opens
// everything for players who started on an early build.
struct UnlockLevels {
    int32_t dessertUnlockLevel = 8;
    int32_t winterUnlockLevel = 13;
    int32_t cityUnlockLevel = 17;
    int32_t winter2UnlockLevel = 20;
    int32_t city2UnlockLevel = 22;
    int32_t desert2UnlockLevel = 25;
    int32_t policeModeUnlockLevel = 3;
    int32_t dailyRaceModeUnlockLevel = 9;
    int32_t freeModeUnlockLevel = 5;
    int32_t onlineModeUnlockLevel = 7;
    int32_t customModeUnlockLevel = 11;

    // The level that opens the map; 0 for Village.
    int32_t forMap(LevelType map) const;
    // Players whose first launch was on version 1.4.4 or older have nothing locked by level.
    static constexpr int32_t kLastUngatedVersion = 144;
    void applyVersionGate(int32_t firstLaunchVersion);
};

// The map that finishing `current` opens, with the level it needs; none after Desert2.
struct Advance {
    LevelType candidate;
    int32_t unlockLevel;
};
std::optional<Advance> advanceCandidate(const Maps& current, const UnlockLevels& levels);

// The horizontal scroll position (0 left end, 1 right end) that centres a point at x in a view
// of the screen's shape, on a map picture w layout units wide. Points within the left end's
// reach, and pictures no wider than the view, stay at the left end.
float scrollTarget(float x, float w, int32_t screenWidth, int32_t screenHeight);

// How a race point is drawn, from the map's lastRaceId and the race's stored bonus.
enum class PointState { Locked, Current, Won, WonWithBonus };
PointState pointState(int32_t raceId, int32_t lastRaceId, bool bonusAchieved);

// Numbers as the race info writes them: up to seven significant digits, no group separators,
// no trailing zeros (5 for 5000 m in km, 2.485485 for 4000 m in miles).
std::string general(double value);
// "{0:00}:{1:00}" of the minutes and seconds of a duration; whole hours are dropped.
std::string timeToString(float seconds);
// A race's length in km or miles, with its unit.
std::string distanceText(float metres, bool kmh);
// A room's target in whole km, or in miles.
std::string roomDistanceText(int32_t km, bool kmh);
// The prize and bonus labels of the race info. A won race pays no prize again; its bonus is
// still open until achieved, and it shows "+" only before the race is won.
std::string prizeLabel(int32_t prizeCoin, bool won);
std::string bonusLabel(int32_t bonusCoin, bool won, bool bonusDone);
// The race list's progress, "%0" before the second race, else the share of races won.
std::string racesProgressLabel(int32_t lastRaceId, int32_t races);
float racesProgressValue(int32_t lastRaceId, int32_t races);
// The area picker's completion: every race won and every bonus achieved makes %100.
std::string areaPercentLabel(int32_t lastRaceId, int32_t bonuses, int32_t races);

// The synced room list holds one room per map, at the map's LevelType value (as the online lobby
// reads it), for the four maps that have rooms; the later maps show City's room. A room point
// named 100 + k selects the map's k-th room, four entries further on per k.
int32_t roomIndexForMap(LevelType map);
std::optional<int32_t> roomIndexForPoint(const std::string& pointName, LevelType map);
bool mapHasRoomPoints(LevelType map);

// A member by its name, case ignored; numbers name nothing here, since objects named by numbers
// (race points) are never maps, times of day or modes.
template <typename E>
std::optional<E> memberNamed(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-') return std::nullopt;
    return parseEnum<E>(name);
}

// Lower-case enum names, as terms are built from them.
std::string lowerName(std::string_view name);

}  // namespace MapRules
