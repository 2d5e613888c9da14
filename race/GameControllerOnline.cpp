/*
 * Runs the online side of a race on top of the shared GameController state. On awake it fills the
 * RaceHooks seams, and race events arriving there become records with a game time, appended to
 * multiplayerDataEvents while recording is on. Each onlineStep tests the player's distance against
 * the room's target and passes the opponent's records, one at a time through nextIngameData, to
 * actOn, which applies them to the opponent's bike, score and finish time. The rematch methods
 * check coins and elapsed time, wait for the answer and charge the bet only on success.
 */
#include "race/GameControllerOnline.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/SoundController.h"
#include "online/GameData.h"
#include "online/IngameData.h"
#include "online/MultiplayerConnection.h"
#include "online/MultiplayerData.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/MultiPlayerTrafficController.h"
#include "race/OpponentReplay.h"

VANTORIA_REGISTER_COMPONENT(GameControllerOnline);

namespace {
bool online() { return ApplicationData::currentGameType == GameType::Multiplayer; }

// The controller's own traffic comes first; the current one stands in when there is no controller
// or its handle is empty.
MultiPlayerTrafficController* seededTraffic() {
    if (GameController* gc = GameController::instance())
        if (auto* t = gc->multiplayerTrafficController.get()) return t;
    return MultiPlayerTrafficController::current();
}

void popup(const std::string& title, const std::string& message, std::function<void()> ok = nullptr) {
    if (RaceHooks::showPopup) RaceHooks::showPopup(title, message, std::move(ok));
}

void showWaiting(bool shown) {
    if (GameController* gc = GameController::instance())
        if (engine::GameObject* sign = gc->waitingOpponentGO.get()) sign->SetActive(shown);
}
}  // namespace

void GameControllerOnline::awake() {
    // The latest instance to awake owns the hooks; onDestroy compares against this handle.
    installed_.reset(this);
    RaceHooks::recordLift = [](bool isOn) { recordLiftChanged(isOn); };
    RaceHooks::recordNitro = [](bool isOn) { recordNitroChanged(isOn); };
    RaceHooks::recordMultiplier = [](int32_t) { recordMultiplierChange(); };
    RaceHooks::recordCrash = [](CollisionType type, AIController* ai, bool crashed) { recordCrash(type, ai, crashed); };
    RaceHooks::onlineStep = [] { onlineStep(); };
    // The online client may offer its own view of the match; otherwise the race reads it here.
    if (!RaceHooks::onlineMatch) RaceHooks::onlineMatch = [] { return onlineMatch(); };
}

void GameControllerOnline::onDestroy() {
    // If a newer instance has already awoken, the hooks are its own, and clearing them here would
    // silence the running race.
    if (installed_.get() != this) return;
    installed_.reset();
    RaceHooks::recordLift = nullptr;
    RaceHooks::recordNitro = nullptr;
    RaceHooks::recordMultiplier = nullptr;
    RaceHooks::recordCrash = nullptr;
    RaceHooks::onlineStep = nullptr;
}

// Refreshes the one static match_ on each call and returns its address, so a pointer kept by a
// caller shows later values, not a snapshot.
OnlineMatch* GameControllerOnline::onlineMatch() {
    const std::shared_ptr<::GameData>& game = MultiplayerConnection::GameData;
    if (!game) return nullptr;
    match_.GameID = game->GameID;
    match_.IsPlayer1 = game->IsPlayer1;
    match_.SelfFinished = game->SelfFinished;
    match_.TargetDistance = MultiplayerConnection::SelectedRoomType ? MultiplayerConnection::SelectedRoomType->TargetDistance : 0;
    if (std::shared_ptr<MultiPlayerCarData> car = MultiplayerConnection::OpponentCarData()) {
        match_.CarModel = car->CarModel;
        match_.ColorID = car->ColorID;
        match_.DecalID = car->DecalID;
        match_.TireID = car->TireID;
    } else {
        // match_ outlives a match, so without this the previous opponent's bike would show until
        // the new car data arrives.
        match_.CarModel.clear();
        match_.ColorID = match_.DecalID = match_.TireID = 0;
    }
    return &match_;
}

// The pointer is borrowed from the match data; fetch it again for each use instead of keeping it.
MultiplayerData* GameControllerOnline::opponentRide() {
    const std::shared_ptr<::GameData>& game = MultiplayerConnection::GameData;
    return game ? game->MultiplayerData.get() : nullptr;
}

// isRecording goes false in the middle of a race when actOn brings an opponent's crash into the
// player's traffic; from then on no further records are added.
bool GameControllerOnline::recording() { return online() && GameController::isRecording; }

void GameControllerOnline::record(std::shared_ptr<IngameData> record) {
    GameController::multiplayerDataEvents.push_back(std::move(record));
}

void GameControllerOnline::recordCrash(CollisionType collisionType, AIController* aiController, bool carCrashed) {
    if (!recording()) return;
    // -1 stands for a crash without a vehicle. Otherwise the index is what the replaying side
    // hands to aiAt to find the same vehicle in its own traffic.
    const int32_t index = aiController ? aiController->multiplayerIndex : -1;
    record(std::make_shared<IngameDataCrash>(GameController::gameTime(), index, collisionType, carCrashed));
}

// Reads the multiplier from GameController, so it must already be raised when the hook fires, as
// playerMadeNearPass does. The fall back to 1 is not recorded here; update times it out separately
// for the opponent.
void GameControllerOnline::recordMultiplierChange() {
    if (!recording()) return;
    record(std::make_shared<IngameDataMultiplierChanged>(GameController::gameTime(), GameController::selfScoreMultiplier));
}

void GameControllerOnline::recordTargetFinished() {
    // Set before the recording check, so the finish time exists even when the ride is no longer
    // recorded.
    GameController::multiplayerSelfFinishTime = GameController::gameTime();
    if (!recording()) return;
    record(std::make_shared<IngameDataFinished>(GameController::gameTime()));
}

void GameControllerOnline::recordNitroChanged(bool isOn) {
    if (!recording()) return;
    record(std::make_shared<IngameDataNitroChanged>(GameController::gameTime(), isOn));
}

void GameControllerOnline::recordLiftChanged(bool isOn) {
    if (!recording()) return;
    record(std::make_shared<IngameDataLiftChanged>(GameController::gameTime(), isOn));
}

void GameControllerOnline::onlineStep() {
    ensureOpponentReplay();
    finishTest();
    replayOpponentEvent();
}

// Runs every step because the opponent's bike may be set after this component awakes; the
// component lookup keeps it from being added twice.
void GameControllerOnline::ensureOpponentReplay() {
    CarController* opp = GameController::opponentController.get();
    if (opp && !opp->GetComponent<OpponentReplay>()) opp->gameObject()->AddComponent<OpponentReplay>();
}

// Ends the race once: the GAMEOVER set at the end makes the status test turn later steps away.
void GameControllerOnline::finishTest() {
    const GameStatus status = GameController::gameStatus();
    if (status != GameStatus::INGAME && status != GameStatus::STARTING) return;
    const std::shared_ptr<::GameData>& game = MultiplayerConnection::GameData;
    const auto& room = MultiplayerConnection::SelectedRoomType;
    // A room without a distance goal has no online finish; the bike's distance is always above 0.
    if (!game || !room || room->TargetDistance <= 0) return;
    CarController* car = GameController::carController.get();
    // The distance must exceed the target: with a target of 5, 5.0 rides on and 5.01 finishes.
    // Written as a negated comparison, it also turns away a distance that is not a number.
    if (!car || !(car->getDistance() > static_cast<float>(room->TargetDistance))) return;

    recordTargetFinished();
    game->SelfFinished = true;
    if (RaceHooks::hideUI) RaceHooks::hideUI();
    GameController* gc = GameController::instance();
    if (gc) gc->displayFlagAnimation();
    // Real time, as requestMultiplayerRematch measures its window on the same clock, which a
    // changed time scale does not affect.
    GameController::multiplayerRealFinishTime = engine::Time::realtimeSinceStartup();
    if (gc)
        if (SoundController* s = gc->soundController.get()) s->fadeOutCarEngineVolume();
    GameController::setGameStatus(GameStatus::GAMEOVER);
}

void GameControllerOnline::replayOpponentEvent() {
    MultiplayerData* ride = opponentRide();
    if (ride && !GameController::nextIngameData) {
        // A refused record yields none and is passed over; the next one waits for the next frame.
        if (ride->HasIngameDataLeft()) GameController::nextIngameData = ride->GetNextIngameData();
    }
    std::shared_ptr<IngameData> next = GameController::nextIngameData;
    if (!next || !(next->Time <= GameController::gameTime())) return;
    // The slot is emptied so the record acts once and the next step can fetch another; the local
    // shared pointer keeps it alive during actOn.
    GameController::nextIngameData.reset();
    actOn(*next);
}

// The casts below are unchecked, so DataType must match the record's real type.
void GameControllerOnline::actOn(const IngameData& record) {
    CarController* opp = GameController::opponentController.get();
    switch (record.DataType) {
        case IngameData::CRASH: {
            const auto& crash = static_cast<const IngameDataCrash&>(record);
            MultiPlayerTrafficController* traffic = seededTraffic();
            AIController* ai = traffic ? traffic->aiAt(crash.AIIndex) : nullptr;
            if (!ai) engine::Debug::LogWarning("Opponent crash names vehicle " + std::to_string(crash.AIIndex) + ", which the seeded traffic does not hold");
            // The opponent's own crash is shown unless the named vehicle is already crashed in
            // this player's traffic. A crash without a known vehicle is still shown.
            if (crash.CarCrashed && opp && (!ai || !ai->isCrashed())) {
                opp->carStatus = CarStatus::CRASHED;
                // The callback runs a second later, when the bike may be gone; the handle then
                // yields null where a raw pointer would dangle.
                engine::Handle<CarController> bike(opp);
                opp->invoke("makeInvulnerable", 1.0f, [bike] {
                    if (CarController* b = bike.get()) b->makeInvulnerable();
                });
                // The particles go to the side that was hit: a right-hand hit on a bike at x 2
                // with half width 0.4 plays at 2.4. Types other than RIGHT and LEFT play at the
                // front.
                engine::Vector3 at = opp->getPosition();
                if (crash.CollisionType == CollisionType::RIGHT) at.x += opp->halfWidth;
                else if (crash.CollisionType == CollisionType::LEFT) at.x -= opp->halfWidth;
                else at.z += opp->halfLength;
                if (GameController* gc = GameController::instance()) gc->playCrashParticleAtPos(at, false);
            }
            CarController* player = GameController::carController.get();
            if (!ai || !opp || !player) return;
            const float oz = opp->getPosition().z;
            // Both distances are measured along z only. With the opponent at 500, a vehicle at 506
            // and the player at 250, the gaps 6 and 250 pass; a vehicle at 510 does not, since the
            // limit itself is excluded.
            if (std::fabs(ai->transform().position().z - oz) < closeCrashAlongRoad &&
                std::fabs(player->getPosition().z - oz) < closeCrashToPlayer) {
                // The player's traffic now differs from what the opponent met, so the ride is no longer comparable.
                GameController::isRecording = false;
                if (crash.CollisionType == CollisionType::BACK) ai->speed = opp->currentSpeed;
                ai->setIsCrashed(true);
                ai->isColliderEnabled = false;
                ai->switchStops(true);
            }
            return;
        }
        case IngameData::MULTIPLIER:
            // The record carries the whole multiplier, not a step, so a skipped record leaves no
            // lasting error.
            GameController::opponentScoreMultiplier = static_cast<const IngameDataMultiplierChanged&>(record).Multiplier;
            // Restarts the opponent's countdown; with an old time, the next update would drop the
            // multiplier straight back to 1.
            GameController::lastOpponentNearPassTime = engine::Time::time();
            return;
        case IngameData::FINISH:
            // This is the local time at which the record is replayed, not the record's own Time,
            // so it can be slightly later.
            GameController::multiplayerOpponentFinishTime = GameController::gameTime();
            return;
        case IngameData::NITRO:
            if (!opp) return;
            if (static_cast<const IngameDataNitroChanged&>(record).isOn) opp->turnExhaustOn();
            else opp->turnExhaustOff();
            return;
        case IngameData::LIFT:
            if (!opp) return;
            if (static_cast<const IngameDataLiftChanged&>(record).isOn) opp->frontLift();
            else opp->frontLiftDown();
            return;
        default:
            return;
    }
}

// Checks the coins first, then the time since the finish. Nothing is charged here; the bet is
// taken in rematch once the request has succeeded.
void GameControllerOnline::requestMultiplayerRematch() {
    DataController* data = DataController::instance();
    const int32_t bet = MultiplayerConnection::SelectedRoomType ? MultiplayerConnection::SelectedRoomType->Bet : 0;
    if (data->coins() < bet) {
        auto openStore = [] {
            ApplicationData::shouldForwardToStore = true;
            engine::SceneManager::LoadScene("mainmenu");
        };
        // Without a confirm popup installed, the plain popup carries the same store action as its
        // ok.
        if (RaceHooks::showConfirmPopup)
            RaceHooks::showConfirmPopup("warning", "notenoughcoinsforroom", "no", "yes", openStore);
        else
            popup("warning", "notenoughcoinsforroom", openStore);
        return;
    }
    GameController* gc = GameController::instance();
    // With a finish at 100 and a window of 10, a request at 109 goes through and one at 110 is
    // refused.
    if (gc && GameController::multiplayerRealFinishTime > engine::Time::realtimeSinceStartup() - rematchWindow) {
        showWaiting(true);
        // The handle is kept so that rematchCancelButtonClicked can stop the wait.
        GameController::rematchEnumerator = gc->startRoutine(rematch());
        return;
    }
    popup("warning", "opponentrejected");
}

engine::Routine GameControllerOnline::rematch() {
    co_await MultiplayerConnection::RematchOpponent([](bool isSuccess, std::shared_ptr<::GameData>) {
        // The sign and the handle are cleared first, so both outcomes leave no wait behind.
        showWaiting(false);
        GameController::rematchEnumerator = {};
        if (!isSuccess) {
            popup("warning", "opponentrejected");
            return;
        }
        const int32_t bet = MultiplayerConnection::SelectedRoomType ? MultiplayerConnection::SelectedRoomType->Bet : 0;
        // The bet is taken before the scene load starts the new race.
        DataController::instance()->removeCoins(bet, CoinTransactionType::MULTIPLAYERBET);
        engine::SceneManager::LoadScene("game");
    });
}

// Withdraws the request flag as well as stopping the routine, and also works when no routine is
// running.
void GameControllerOnline::rematchCancelButtonClicked() {
    showWaiting(false);
    MultiplayerConnection::IsRematchRequested = false;
    GameController* gc = GameController::instance();
    if (gc && GameController::rematchEnumerator.isRunning()) gc->stopRoutine(GameController::rematchEnumerator);
    GameController::rematchEnumerator = {};
}
