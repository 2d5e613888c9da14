#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Enums.h"
#include "core/RaceData.h"
#include "core/RacerCursor.h"
#include "platform/Object.h"

// The career race catalogue: the maps of the unlock chain with their races, the daily races,
// the career racers, and which map and race are current. One per process: the first copy
// survives scene loads and a later copy removes itself when it wakes. The progress of each map
// lives in the player data store and is copied in at wake-up and whenever a map is opened.
class RacingController final : public engine::Component {
public:
    // In unlock order: Village, Desert, Winter, City, Winter2, City2, Desert2.
    std::vector<Maps> maps;
    std::vector<RaceData> rewardRaces;
    std::vector<RaceData> dailyRaces;  // one per bonus day
    std::vector<RacerData> racers;     // the player included
    int32_t currentMapId = 0;
    int32_t currentBonusDay = 1;  // 1-based; the daily bonus panel sets it
    RacingType currentRacingType = RacingType::NormalRacing;
    RaceData customizedRace;
    // The current map's lastRaceId as it was when the last race ended.
    int32_t lastPlayedRaceID = 0;

    // The catalogue; when none is recorded yet, the one found in the loaded scenes.
    static RacingController* instance();

    void awake() override;
    void readFields(engine::FieldReader& r) override;

    // Nothing when currentMapId is outside maps.
    Maps* currentMap();
    // By currentRacingType: the daily race of the bonus day, the custom race, nothing for
    // RewardRacing, else the current map's selected race. Nothing when out of range.
    RaceData* currentRace();
    Maps* getMapFromLevelType(LevelType levelType);
    // Selects a map by position and reloads its progress; an unknown position changes nothing.
    void setCurrentMap(int32_t mapId);
    // Moves the progress on after a win; true while the map has a race after the current one.
    bool setToNextRace();
    // The current map's race at that position; nothing (with a log line) outside the map.
    RaceData* getRaceData(int32_t id);
    RacerData* getRacerDataFromName(RacerLabels label);
    RacerData* getPlayerData();
    // Loads every map's progress and repairs the unlock chain.
    void InitRaceData();
    void updateRaceConfigs() {}

    // The map opened after finishing this one; nothing after Desert2.
    static std::optional<LevelType> nextMapInChain(LevelType levelType);

private:
    void loadProgress(Maps& map);
    void openMap(Maps& map);

    static engine::InstanceSlot<RacingController> _instance;
};
