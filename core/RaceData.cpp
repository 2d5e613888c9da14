#include "core/RaceData.h"

void RaceData::readFields(engine::FieldReader& r) {
    r.read("id", id);
    r.read("racingType", racingType);
    r.read("raceMode", raceMode);
    r.read("weatherType", weatherType);
    r.read("rain", rain);
    r.read("snow", snow);
    r.read("difficulty", difficulty);
    r.read("distance", distance);
    r.read("trafficRate", trafficRate);
    r.read("trafficMobility", trafficMobility);
    r.read("policeRate", policeRate);
    r.read("time", time);
    r.read("racers", racers);
    r.read("prizeCoin", prizeCoin);
    r.read("prizeXP", prizeXP);
    r.read("bonusType", bonusType);
    r.read("bonusTime", bonusTime);
    r.read("bonusCoin", bonusCoin);
    r.read("motoRequired", motoRequired);
    r.read("raceLock", raceLock);
    r.read("isRewardCollected", isRewardCollected);
}

void Maps::readFields(engine::FieldReader& r) {
    r.read("name", name);
    r.read("levelType", levelType);
    r.read("races", races);
    r.read("currentRaceId", currentRaceId);
    r.read("lastRaceId", lastRaceId);
}

void RacerData::readFields(engine::FieldReader& r) {
    r.read("id", id);
    r.read("label", label);
    r.read("stars", stars);
    if (r.read("avatar", avatar)) {
        // The avatar record keeps its pictures as plain text, so check them here like any picture field.
        for (const std::string* picture : {&avatar.avatar, &avatar.photo, &avatar.flag})
            if (!picture->empty() && !engine::Resources::exists(*picture))
                r.fail("avatar", "resource '" + *picture + "' does not exist");
    }
    r.read("vehicleName", vehicleName);
    r.read("vehiclePR", vehiclePR);
    r.read("vehiclePhoto", vehiclePhoto);
}
