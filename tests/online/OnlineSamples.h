/*
 * Supplies ready-made online data for tests: a bike, two short ride streams and a complete match
 * reply that carries those streams as Base64. Each call builds a new value, so a test can alter
 * its copy without affecting others.
 */
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "online/GameData.h"
#include "platform/Base64.h"

namespace onlinetest {

// The values are positional, so they must keep step with the order MultiPlayerCarData expects.
inline MultiPlayerCarData someBike() { return {"bike03", 412, 2, 1, 3, 212.5f, 1.1f, 0.3f, 7.25f, 100.0f}; }

inline std::vector<uint8_t> twoSamples() {
    return CarPositionData::SerializeAll({{0, 1.75f, 0, 0, 0}, {0.1f, 1.7f, 3, 0, 5}});
}
inline std::vector<uint8_t> oneFinish() {
    return IngameData::SerializeAll({std::make_shared<IngameDataFinished>(61.5f)});
}

// A match as the server sends it.
inline nlohmann::json matchJson(int gameId = 9001) {
    // The literal sets the shape; the game id and both streams are then replaced, so edits to
    // those three values here have no effect on the result.
    nlohmann::json j = nlohmann::json::parse(R"({
        "GameID": 9001, "RoomID": 3, "IsPlayer1": true,
        "Opponent": {"UserID": 77, "Name": "Kaya", "Country": "TR", "Level": 12, "Wins": 40,
                     "PictureURL": "http://127.0.0.1/p.png",
                     "CarData": {"CarModel": "bike05", "CarPR": 530, "ColorID": 4, "DecalID": 2, "TireID": 1,
                                 "MaxSpeed": 240, "Braking": 1.5, "Handling": 0.8, "Acceleration": 9, "Nitro": 120}},
        "MultiplayerData": {"OpponentPositions": "", "IngameData": ""},
        "Seed": -12345, "Speed": 1.25
    })");
    j["GameID"] = gameId;
    j["MultiplayerData"]["OpponentPositions"] = engine::Base64::encode(twoSamples());
    j["MultiplayerData"]["IngameData"] = engine::Base64::encode(oneFinish());
    return j;
}

}  // namespace onlinetest
