/*
 * Turns maps, race progress, distances and times into the ids, positions and labels the map
 * screens show, keeping no state between calls. One ordered table links maps to ids in both
 * directions, and advanceCandidate steps along it to find the next map. Room lookups use the
 * LevelType value instead, so the two numberings must not be mixed. Inputs such as an unlisted
 * map, a zero race count or a zero screen height get a fallback value instead of an error.
 */
#include "menus/MapRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/RaceData.h"
#include "platform/Culture.h"

namespace MapRules {

namespace {
constexpr std::array<LevelType, kMapCount> kMapOrder{LevelType::Village, LevelType::Desert,  LevelType::Winter,
                                                     LevelType::City,    LevelType::Winter2, LevelType::City2,
                                                     LevelType::Desert2};
constexpr float kLeftEndReach = 640;
constexpr float kViewHeight = 720;
constexpr int32_t kFirstRoomPoint = 100;
constexpr int32_t kRoomsPerRow = 4;
}  // namespace

// A map missing from the table gives 0, which is also Village's id, so callers cannot tell the two
// apart.
int32_t mapIdOf(LevelType map) {
    for (int32_t i = 0; i < kMapCount; ++i)
        if (kMapOrder[static_cast<size_t>(i)] == map) return i;
    return 0;
}

// Ids outside the table are clamped: -1 gives Village and 9 gives Desert2.
LevelType mapOfId(int32_t mapId) { return kMapOrder[static_cast<size_t>(std::clamp(mapId, 0, kMapCount - 1))]; }

int32_t UnlockLevels::forMap(LevelType map) const {
    switch (map) {
        case LevelType::Village:
            return 0;
        case LevelType::Desert:
            return dessertUnlockLevel;
        case LevelType::Winter:
            return winterUnlockLevel;
        case LevelType::City:
            return cityUnlockLevel;
        case LevelType::Winter2:
            return winter2UnlockLevel;
        case LevelType::City2:
            return city2UnlockLevel;
        case LevelType::Desert2:
            return desert2UnlockLevel;
    }
    return 0;
}

void UnlockLevels::applyVersionGate(int32_t firstLaunchVersion) {
    // The zeros fill the fields by position. A field added without another zero here would keep
    // its default level and stay locked for these players.
    if (firstLaunchVersion <= kLastUngatedVersion) *this = UnlockLevels{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

std::optional<Advance> advanceCandidate(const Maps& current, const UnlockLevels& levels) {
    if (current.lastRaceId < static_cast<int32_t>(current.races.size())) return std::nullopt;
    const int32_t id = mapIdOf(current.levelType);
    // Checked here because mapOfId clamps and would offer Desert2 as its own successor.
    if (id + 1 >= kMapCount) return std::nullopt;
    const LevelType next = mapOfId(id + 1);
    return Advance{next, levels.forMap(next)};
}

float scrollTarget(float x, float w, int32_t screenWidth, int32_t screenHeight) {
    if (x < kLeftEndReach || screenHeight <= 0) return 0;
    const float v = kViewHeight * static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // A picture that fits in the view has nowhere to scroll to.
    if (w <= v) return 0;
    // On a 1280x720 screen v is 1280. With w = 2560 and x = 1600 this gives 2 * (0.625 - 0.5) +
    // 0.5 = 0.75: the view starts at 960 and its centre is 1600. Points near the right end pass 1
    // and are clamped. The check above also keeps w - v from being zero.
    const float target = w / (w - v) * (x / w - 0.5f) + 0.5f;
    return std::clamp(target, 0.0f, 1.0f);
}

// With lastRaceId 3, race 4 is locked, race 3 is current and race 2 is won; the bonus counts only
// for races already passed.
PointState pointState(int32_t raceId, int32_t lastRaceId, bool bonusAchieved) {
    if (raceId > lastRaceId) return PointState::Locked;
    if (raceId == lastRaceId) return PointState::Current;
    return bonusAchieved ? PointState::WonWithBonus : PointState::Won;
}

std::string general(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[32];
    // Seven digits hide the tail of a widened float, so 0.1f prints as 0.1. Large values turn to
    // exponent form, 1e10 becoming 1E+10.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    std::string out(buf, res.ptr);
    for (char& c : out)
        if (c == 'e') c = 'E';
    return out == "-0" ? "0" : out;
}

std::string timeToString(float seconds) {
    // Rounds to milliseconds before cutting to seconds: 59.9996 shows 01:00, but 59.9 shows 00:59.
    // Negative durations show 00:00.
    const int64_t ms = std::llround(static_cast<double>(std::max(seconds, 0.0f)) * 1000.0);
    const int64_t whole = ms / 1000;
    return engine::Culture::twoDigits((whole / 60) % 60) + ":" + engine::Culture::twoDigits(whole % 60);
}

std::string distanceText(float metres, bool kmh) {
    if (kmh) return general(static_cast<double>(metres / 1000.0f)) + " KM";
    return general(static_cast<double>(metres / 1609.344f)) + " MI";
}

std::string roomDistanceText(int32_t km, bool kmh) {
    if (kmh) return std::to_string(km) + " KM";
    return general(static_cast<double>(static_cast<float>(km) / 1.609344f)) + " MI";
}

std::string prizeLabel(int32_t prizeCoin, bool won) { return won ? "0©" : std::to_string(prizeCoin) + "©"; }

std::string bonusLabel(int32_t bonusCoin, bool won, bool bonusDone) {
    if (bonusDone) return "0©";
    return (won ? "" : "+") + std::to_string(bonusCoin) + "©";
}

std::string racesProgressLabel(int32_t lastRaceId, int32_t races) {
    if (lastRaceId < 1 || races <= 0) return "%0";
    // The cast cuts the fraction off: 2 of 3 races gives %66.
    return "%" +
           std::to_string(static_cast<int32_t>(static_cast<float>(lastRaceId) / static_cast<float>(races) * 100.0f));
}

float racesProgressValue(int32_t lastRaceId, int32_t races) {
    if (lastRaceId < 1 || races <= 0) return 0;
    return static_cast<float>(lastRaceId) / static_cast<float>(races);
}

std::string areaPercentLabel(int32_t lastRaceId, int32_t bonuses, int32_t races) {
    if (lastRaceId <= 0 || races <= 0) return "%0";
    // Each race counts twice, once for the win and once for the bonus: 10 wins and 5 bonuses in 10
    // races give 15 / 20, or %75.
    const double share = static_cast<double>(bonuses + lastRaceId) / (2.0 * races) * 100.0;
    return "%" + engine::Culture::fixed(share, 0);
}

int32_t roomIndexForMap(LevelType map) { return static_cast<int32_t>(mapHasRoomPoints(map) ? map : LevelType::City); }

std::optional<int32_t> roomIndexForPoint(const std::string& pointName, LevelType map) {
    int32_t n = 0;
    auto res = std::from_chars(pointName.data(), pointName.data() + pointName.size(), n);
    // The whole name must be a number of at least 100, so "101a" and "99" give none. "102" gives
    // the map's own index plus 8.
    if (res.ec != std::errc() || res.ptr != pointName.data() + pointName.size() || n < kFirstRoomPoint)
        return std::nullopt;
    return roomIndexForMap(map) + kRoomsPerRow * (n - kFirstRoomPoint);
}

bool mapHasRoomPoints(LevelType map) {
    // A map added here has its LevelType value used as a room index. That value has to be below
    // kRoomsPerRow, or its rooms would coincide with another map's next row.
    return map == LevelType::Village || map == LevelType::Desert || map == LevelType::Winter || map == LevelType::City;
}

std::string lowerName(std::string_view name) {
    std::string out(name);
    // Changes ASCII letters only, whatever the locale; other bytes pass through unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace MapRules
