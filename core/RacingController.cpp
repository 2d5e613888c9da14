/*
 * Holds the race catalogue in memory and keeps each map's unlock progress in step with the
 * player's store. At wake-up one copy stays and InitRaceData loads the progress of all maps,
 * opening next maps that should already be open. After that setCurrentMap and currentRace settle
 * what is played, and setToNextRace records a win and opens the following map. Progress rests on
 * lastRaceId, which is saved whenever a win or an opened map changes it, so the player data store
 * must be reachable before awake runs.
 */
#include "core/RacingController.h"

#include <algorithm>
#include <string>

#include "core/DataController.h"
#include "core/PlayerKeys.h"
#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(RacingController);

engine::InstanceSlot<RacingController> RacingController::_instance;

namespace {
// Kept by the catalogue in the player's store: the one-time repair of the unlock chain ran.
const PlayerKeys::PrefKey<bool> racesCorrected{"RacesCorrected", false};

// Signed on purpose: compared with an unsigned size, a lastRaceId of -1 would turn into a huge
// number and a locked map would look finished.
int32_t raceCount(const Maps& map) { return static_cast<int32_t>(map.races.size()); }

// With 5 races, 4 means the last race is open but not won, and 5 means finished.
bool isFinished(const Maps& map) { return map.lastRaceId >= raceCount(map); }

// The newest open race, or race 0 on a locked or finished map.
int32_t selectableRace(const Maps& map) { return std::max(0, std::min(map.lastRaceId, raceCount(map) - 1)); }
}  // namespace

RacingController* RacingController::instance() { return _instance.get(); }

void RacingController::awake() {
    RacingController* recorded = _instance.peek();
    // A copy already recorded as the instance passes this test and goes on to load its progress.
    if (recorded && recorded != this) {
        engine::Destroy(gameObject());
        return;
    }
    _instance.set(this);
    engine::DontDestroyOnLoad(gameObject());
    InitRaceData();
}

void RacingController::readFields(engine::FieldReader& r) {
    r.read("maps", maps);
    r.read("rewardRaces", rewardRaces);
    r.read("dailyRaces", dailyRaces);
    r.read("racers", racers);
    r.read("currentMapId", currentMapId);
    r.read("currentBonusDay", currentBonusDay);
    r.read("currentRacingType", currentRacingType);
    r.read("customizedRace", customizedRace);
    r.read("lastPlayedRaceID", lastPlayedRaceID);
}

Maps* RacingController::currentMap() {
    if (currentMapId < 0 || currentMapId >= static_cast<int32_t>(maps.size())) {
        engine::Debug::LogWarning("RacingController: no map at position " + std::to_string(currentMapId));
        return nullptr;
    }
    return &maps[static_cast<size_t>(currentMapId)];
}

RaceData* RacingController::currentRace() {
    switch (currentRacingType) {
        case RacingType::DailyRacing:
            // Days count from 1: with 7 daily races, day 1 takes index 0 and day 7 index 6, while
            // days 0 and 8 are refused.
            if (currentBonusDay < 1 || currentBonusDay > static_cast<int32_t>(dailyRaces.size())) {
                engine::Debug::LogWarning("RacingController: no daily race for bonus day " +
                                          std::to_string(currentBonusDay) + " of " +
                                          std::to_string(dailyRaces.size()));
                return nullptr;
            }
            return &dailyRaces[static_cast<size_t>(currentBonusDay - 1)];
        case RacingType::Customized: return &customizedRace;
        case RacingType::RewardRacing: return nullptr;
        default: {
            Maps* map = currentMap();
            return map ? getRaceData(map->currentRaceId) : nullptr;
        }
    }
}

Maps* RacingController::getMapFromLevelType(LevelType levelType) {
    auto it = std::find_if(maps.begin(), maps.end(), [levelType](const Maps& m) { return m.levelType == levelType; });
    return it == maps.end() ? nullptr : &*it;
}

void RacingController::setCurrentMap(int32_t mapId) {
    if (mapId < 0 || mapId >= static_cast<int32_t>(maps.size())) {
        engine::Debug::LogWarning("RacingController: no map at position " + std::to_string(mapId) +
                                  ", the current map stays " + std::to_string(currentMapId));
        return;
    }
    currentMapId = mapId;
    // Reloading also moves the map's selected race back to the one loadProgress picks, so a race
    // is to be selected after this call, not before.
    loadProgress(maps[static_cast<size_t>(mapId)]);
}

bool RacingController::setToNextRace() {
    Maps* map = currentMap();
    if (!map || map->races.empty()) {
        engine::Debug::LogWarning("RacingController: the current map has no races, its progress stays");
        return false;
    }
    DataController* data = DataController::instance();
    const int32_t c = map->currentRaceId;
    const int32_t n = raceCount(*map);
    if (c < n - 1) {
        // Only a win in the newest open race unlocks another. With 5 races, winning race 2 while
        // lastRaceId is 2 raises it to 3; replaying race 1 leaves it at 3. currentRaceId is not
        // moved here, so selecting the next race is left to the caller.
        if (c == map->lastRaceId) ++map->lastRaceId;
        data->setCurrentRaceIdForLevel(map->levelType, map->lastRaceId);
        return true;
    }
    // A first win in the last race raises lastRaceId to the race count, the finished state; a
    // replay finds it already there and changes nothing.
    if (c == map->lastRaceId) {
        ++map->lastRaceId;
        data->setCurrentRaceIdForLevel(map->levelType, map->lastRaceId);
    }
    if (auto next = nextMapInChain(map->levelType)) {
        Maps* nextMap = getMapFromLevelType(*next);
        // openMap resets progress to race 0, so it may run only on a locked map; without the -1
        // test, replaying the last race would wipe the next map's progress.
        if (nextMap && nextMap->lastRaceId == -1) openMap(*nextMap);
    }
    return false;
}

RaceData* RacingController::getRaceData(int32_t id) {
    Maps* map = currentMap();
    if (!map) return nullptr;
    if (id < 0 || id >= raceCount(*map)) {
        engine::Debug::LogWarning("RacingController: no race " + std::to_string(id) + " on " + map->name + " (" +
                                  std::to_string(map->races.size()) + " races)");
        return nullptr;
    }
    return &map->races[static_cast<size_t>(id)];
}

RacerData* RacingController::getRacerDataFromName(RacerLabels label) {
    auto it = std::find_if(racers.begin(), racers.end(), [label](const RacerData& r) { return r.label == label; });
    return it == racers.end() ? nullptr : &*it;
}

RacerData* RacingController::getPlayerData() { return getRacerDataFromName(RacerLabels::Player); }

void RacingController::InitRaceData() {
    for (Maps& map : maps) loadProgress(map);

    // Players who finished a map before the chain opened the next one would be stuck there.
    if (!PlayerKeys::read(racesCorrected)) {
        // Neighbours in maps are taken as neighbours in the chain, so the vector must be in unlock
        // order. Writing the bound as i + 1 keeps an empty vector from wrapping below zero.
        for (size_t i = 0; i + 1 < maps.size(); ++i)
            if (isFinished(maps[i]) && maps[i + 1].lastRaceId == -1) openMap(maps[i + 1]);
        PlayerKeys::write(racesCorrected, true);
    }

    // Outside the one-time repair, so this pair is checked on every call, also for players whose
    // repair flag is already set.
    Maps* city2 = getMapFromLevelType(LevelType::City2);
    Maps* desert2 = getMapFromLevelType(LevelType::Desert2);
    if (city2 && desert2 && isFinished(*city2) && desert2->lastRaceId == -1) openMap(*desert2);
}

std::optional<LevelType> RacingController::nextMapInChain(LevelType levelType) {
    switch (levelType) {
        case LevelType::Village: return LevelType::Desert;
        case LevelType::Desert: return LevelType::Winter;
        case LevelType::Winter: return LevelType::City;
        case LevelType::City: return LevelType::Winter2;
        case LevelType::Winter2: return LevelType::City2;
        case LevelType::City2: return LevelType::Desert2;
        case LevelType::Desert2: return std::nullopt;
    }
    // Reached only by a value that matches none of the cases, since each of them returns.
    return std::nullopt;
}

void RacingController::loadProgress(Maps& map) {
    map.lastRaceId = DataController::instance()->getCurrentRaceIdForLevel(map.levelType);
    // With 5 races, a stored -1 selects race 0, 2 selects race 2, and 5 is capped to race 4, the
    // last one.
    map.currentRaceId = selectableRace(map);
}

void RacingController::openMap(Maps& map) {
    map.lastRaceId = 0;
    map.currentRaceId = 0;
    // Saved at once, because the next loadProgress overwrites the fields from the store and would
    // lock the map again.
    DataController::instance()->setCurrentRaceIdForLevel(map.levelType, 0);
}
