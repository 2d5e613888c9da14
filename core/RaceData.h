#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/Records.h"
#include "platform/Scene.h"

// The career race catalogue's records: editor data read from the scene, except the two
// progress fields of a map, which mirror the player data store.

// One race. A new record has zero, false and empty values.
struct RaceData {
    int32_t id = 0;  // the race's position on its map; part of its stored keys
    RacingType racingType = RacingType::NormalRacing;
    RaceMode raceMode = RaceMode::Normal;
    WeatherType weatherType = WeatherType::Day;
    bool rain = false;
    bool snow = false;
    float difficulty = 0;  // racer strength; shown ratings add difficulty x 70
    float distance = 0;    // metres
    float trafficRate = 0;
    float trafficMobility = 0;
    float policeRate = 0;
    float time = 0;  // seconds: the elimination interval or the time limit
    std::vector<RacerLabels> racers;
    int32_t prizeCoin = 0;
    int32_t prizeXP = 0;
    RaceBonusType bonusType = RaceBonusType::None;
    float bonusTime = 0;  // seconds, for WhenFinishInTime
    int32_t bonusCoin = 0;
    int32_t motoRequired = 0;
    int32_t raceLock = 0;
    bool isRewardCollected = false;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("id", s.id);
        v("racingType", s.racingType);
        v("raceMode", s.raceMode);
        v("weatherType", s.weatherType);
        v("rain", s.rain);
        v("snow", s.snow);
        v("difficulty", s.difficulty);
        v("distance", s.distance);
        v("trafficRate", s.trafficRate);
        v("trafficMobility", s.trafficMobility);
        v("policeRate", s.policeRate);
        v("time", s.time);
        v("racers", s.racers);
        v("prizeCoin", s.prizeCoin);
        v("prizeXP", s.prizeXP);
        v("bonusType", s.bonusType);
        v("bonusTime", s.bonusTime);
        v("bonusCoin", s.bonusCoin);
        v("motoRequired", s.motoRequired);
        v("raceLock", s.raceLock);
        v("isRewardCollected", s.isRewardCollected);
    }
};

// One map of the unlock chain.
struct Maps {
    std::string name;
    LevelType levelType = LevelType::Village;
    std::vector<RaceData> races;  // a race's position equals its id
    int32_t currentRaceId = 0;    // the race selected on the map
    // -1: locked; k: races 0..k open, k the newest; races.size(): every race won.
    int32_t lastRaceId = -1;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("levelType", s.levelType);
        v("races", s.races);
        v("currentRaceId", s.currentRaceId);
        v("lastRaceId", s.lastRaceId);
    }
};

// One career racer, the player included.
struct RacerData {
    int32_t id = 0;
    RacerLabels label = RacerLabels::Player;
    engine::ResourcePath stars;
    AvatarData avatar;
    // The traffic vehicle the racer rides ("Traffic/" + name); in a race it is the active
    // vehicle whose object bears this name, so racers of one race need different names.
    std::string vehicleName;
    int32_t vehiclePR = 0;
    engine::ResourcePath vehiclePhoto;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("id", s.id);
        v("label", s.label);
        v("stars", s.stars);
        v("avatar", s.avatar);
        v("vehicleName", s.vehicleName);
        v("vehiclePR", s.vehiclePR);
        v("vehiclePhoto", s.vehiclePhoto);
    }
    void fieldsRead(engine::FieldCheck& check);
};
