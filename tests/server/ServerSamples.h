/*
 * Two fixed bikes, three position samples and three ride events, with functions that serialise
 * samples and events through the game's own classes, so that tests can share known data.
 */
#pragma once
#include <memory>
#include <vector>

#include "online/GameData.h"
#include "online/IngameData.h"

namespace servertest {

inline MultiPlayerCarData bikeOfA() { return {"bike03", 412, 2, 1, 3, 212.5f, 1.1f, 0.3f, 7.25f, 100.0f}; }
inline MultiPlayerCarData bikeOfB() { return {"bike05", 530, 4, 2, 1, 240.0f, 1.5f, 0.8f, 9.0f, 120.0f}; }

inline std::vector<CarPositionData> samplesOfA() {
    return {{0, 1.75f, 0, 0, 0}, {0.1f, 1.7f, 3, -0.25f, 5}, {0.2f, 1.6f, 6.5f, 0.125f, 12}};
}
inline std::vector<uint8_t> ridePositions(const std::vector<CarPositionData>& samples) {
    return CarPositionData::SerializeAll(samples);
}
inline std::vector<uint8_t> rideEvents() {
    // The first numbers rise from 0.05 to 0.2, and the last equals that of the final sample in
    // samplesOfA.
    return IngameData::SerializeAll({std::make_shared<IngameDataNitroChanged>(0.05f, true),
                                     std::make_shared<IngameDataCrash>(0.15f, 7, CollisionType::FRONT, false),
                                     std::make_shared<IngameDataFinished>(0.2f)});
}

}  // namespace servertest
