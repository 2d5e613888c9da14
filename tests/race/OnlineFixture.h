/*
 * Puts a hand-made match into the static fields of MultiplayerConnection and starts a multiplayer
 * race on it. Call holdMatch before startOnline, which loads the race scene and ends the countdown
 * at once. Tests then drive frames with step and read the race through the static shortcuts to
 * GameController.
 */
#pragma once
#include <memory>
#include <vector>

#include "online/GameData.h"
#include "online/IngameData.h"
#include "online/MultiplayerConnection.h"
#include "online/MultiplayerData.h"
#include "race/GameControllerOnline.h"
#include "race/MultiPlayerTrafficController.h"
#include "RaceFixture.h"

// An online match held by the client as a found match would be: the opponent rides bike02 and
// `ride` is its recording; the room races to `targetKm` for `bet` coins.
class OnlineFixture : public RaceFixture {
protected:
    // With the defaults the opponent has no recorded ride or events, and a targetKm of 0 leaves
    // the room without a distance goal, so the race does not end by distance.
    void holdMatch(std::vector<uint8_t> positions = {}, std::vector<uint8_t> events = {}, int32_t targetKm = 0,
                   int32_t bet = 0, int32_t seed = 77, float speed = 1.0f) {
        auto match = std::make_shared<GameData>();
        match->GameID = 9;
        match->IsPlayer1 = true;
        match->Seed = seed;
        match->Speed = speed;
        match->Opponent = std::make_shared<GameUserData>();
        match->Opponent->CarData = std::make_shared<MultiPlayerCarData>();
        match->Opponent->CarData->CarModel = "bike02";
        match->MultiplayerData = std::make_shared<MultiplayerData>(std::move(positions), std::move(events));
        MultiplayerConnection::GameData = match;
        MultiPlayerGameType room;
        room.TargetDistance = targetKm;
        room.Bet = bet;
        MultiplayerConnection::SelectedRoomType = room;
    }

    // Traffic stays switched off unless asked for, so tests that address a vehicle by its index
    // must pass true.
    void startOnline(bool traffic = false) {
        startRace(GameType::Multiplayer, "bike05", traffic);
        endCountdown();
    }

    static GameController* gc() { return GameController::instance(); }
    static CarController* car() { return GameController::carController.get(); }
    static CarController* opponent() { return GameController::opponentController.get(); }

    static std::vector<uint8_t> eventBytes(const std::vector<std::shared_ptr<IngameData>>& records) {
        return IngameData::SerializeAll(records);
    }
};
