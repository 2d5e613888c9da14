/*
 * Holds the race rules that run on the player's side: near-pass scoring, nitro, wheelies, tips and
 * the final figures. The button handlers switch nitro and wheelie on and off, while update drains
 * the nitro, lets multipliers lapse, tracks speed and drives the mission and online hooks. Near
 * passes raise score and multiplier and refill nitro, which can restart it under a held button.
 * prepareFinalValues must run before the getters for score, distance, XP and eliminations, and the
 * coin sums built on them, are read.
 */
#include <algorithm>

#include "core/ApplicationData.h"
#include "core/RacingController.h"
#include "core/SoundController.h"
#include "platform/Culture.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"

namespace {
constexpr float kHighSpeed = 100;
constexpr float kFrontLiftTipSpeed = 120;
constexpr float kNitroPerNearPass = 0.5f;
// The product is truncated to whole points: a score of 1000 gives 3.3, stored as 3 XP.
constexpr float kXpPerScore = 0.0033f;

RaceData* currentRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}

// A race mode counts only while the game type is Racing, whatever race the controller holds.
bool isRacingMode(RaceMode mode) {
    RaceData* race = currentRace();
    return ApplicationData::currentGameType == GameType::Racing && race && race->raceMode == mode;
}

// Returns 0 without a car or its data, which the callers treat as a bike that cannot lift its
// front wheel.
float bikeNitroStat() {
    CarController* car = GameController::carController.get();
    CarData* record = car ? car->carData() : nullptr;
    return record ? record->nitro : 0.0f;
}

bool ingame() { return GameController::gameStatus() == GameStatus::INGAME; }
}  // namespace

void GameController::update() {
    const float dt = engine::Time::deltaTime();
    const float now = engine::Time::time();
    if (selfScoreMultiplier > 1 && now > lastSelfNearPassTime + nearPassMaximumDuration) selfScoreMultiplier = 1;
    if (opponentScoreMultiplier > 1 && now > lastOpponentNearPassTime + nearPassMaximumDuration) opponentScoreMultiplier = 1;

    CarController* car = carController.get();
    const float speed = car ? car->currentSpeed : 0.0f;
    // Gathered on every update, so prepareFinalValues does not need to set it.
    finalMaxSpeed = std::max(finalMaxSpeed, speed);
    if (isfrontLiftActive && InputController::isBrakePressed) endfrontLift();
    if (isNitroActive) {
        nitroTimeLeft -= dt;
        // Running empty ends the nitro but leaves isNitroDown set, so a near pass can start it
        // again without a new press.
        if (nitroTimeLeft <= 0) endNitro();
    }
    if (willDisplayTutorialForHighSpeed && speed >= kHighSpeed) {
        // Cleared first, or the tip would open again on each update while the speed stays high.
        willDisplayTutorialForHighSpeed = false;
        engine::Time::setTimeScale(0);
        if (RaceHooks::displayHighSpeedTip) RaceHooks::displayHighSpeedTip();
    }
    // Waits until the nitro tip is done with, so the two tips do not overlap.
    if (bikeNitroStat() > 0 && willDisplayTutorialForFrontLift && speed > kFrontLiftTipSpeed && !willDisplayTutorialForNitro) {
        willDisplayTutorialForFrontLift = false;
        if (RaceHooks::displayFrontLiftTip) RaceHooks::displayFrontLiftTip();
    }
    // Measures one unbroken stretch: after 3.2 seconds at 105, a single update at 99 sets it back
    // to 0. Outside INGAME the value is held.
    if (ingame()) currentHighSpeedDuration = speed >= kHighSpeed ? currentHighSpeedDuration + dt : 0.0f;

    GameStatus status = gameStatus();
    if (ApplicationData::currentGameType == GameType::Missions && status != GameStatus::GAMEOVER &&
        status != GameStatus::STARTING) {
        // Advanced before the mission is fed, so the mission sees this frame's time. It keeps
        // running in the second between completion and GAMEOVER.
        elapsedTimeFromStartGame += dt;
        if (!isMissionFinished && RaceHooks::feedMission) RaceHooks::feedMission();
    }
    // Runs after the multiplier timeouts, so a multiplier replayed here is first tested for expiry
    // on the next update.
    if (ApplicationData::currentGameType == GameType::Multiplayer && RaceHooks::onlineStep) RaceHooks::onlineStep();
}

void GameController::frontLiftPressed() {
    // Cleared even when the press is refused, so pressing again during a pause cancels the pending
    // release.
    frontLiftLetGoWhileStopped_ = false;
    if (!ingame() || bikeNitroStat() <= 0) return;
    isfrontLiftDown = true;
    isfrontLiftActive = true;
    if (CarController* car = carController.get()) car->frontLift();
    if (RaceHooks::recordLift) RaceHooks::recordLift(true);
}

void GameController::frontLiftReleased() {
    if (bikeNitroStat() <= 0) return;
    if (!ingame()) {
        // Let go during the pause or the countdown: the wheelie ends once the race runs again.
        frontLiftLetGoWhileStopped_ = isfrontLiftDown;
        return;
    }
    frontLiftLetGoWhileStopped_ = false;
    isfrontLiftDown = false;
    endfrontLift();
}

// Reached from both the brake and the release. The active flag lets only the first of them lower
// the bike and record the change.
void GameController::endfrontLift() {
    if (!isfrontLiftActive || !ingame()) return;
    isfrontLiftActive = false;
    if (CarController* car = carController.get()) car->frontLiftDown();
    if (RaceHooks::recordLift) RaceHooks::recordLift(false);
}

void GameController::nitroPressed() {
    // Set ahead of the checks: a button held with an empty tank is remembered, and
    // playerMadeNearPass starts the nitro once there is some.
    isNitroDown = true;
    nitroLetGoWhileStopped_ = false;
    if (!ingame() || isNitroActive || nitroTimeLeft <= 0) return;
    isNitroUsed = true;
    isNitroActive = true;
    if (RaceHooks::recordNitro) RaceHooks::recordNitro(true);
    if (SoundController* s = soundController.get()) s->startNitroSound();
    if (CarController* car = carController.get()) car->turnExhaustOn();
    RaceData* race = currentRace();
    // The first use forfeits the bonus for a race run without nitro.
    if (ApplicationData::currentGameType == GameType::Racing && race && race->bonusType == RaceBonusType::WhenNotUseNitro &&
        RaceHooks::setRaceBonus)
        RaceHooks::setRaceBonus(false);
}

void GameController::nitroReleased() {
    if (!ingame()) {
        // Let go during the pause or the countdown: nitro stops once the race runs again.
        nitroLetGoWhileStopped_ = isNitroDown;
        return;
    }
    nitroLetGoWhileStopped_ = false;
    isNitroDown = false;
    endNitro();
}

void GameController::endNitro() {
    // Both the empty tank and the release lead here; the guard keeps the off event from being
    // recorded twice.
    if (!isNitroActive) return;
    isNitroActive = false;
    if (RaceHooks::recordNitro) RaceHooks::recordNitro(false);
    if (SoundController* s = soundController.get()) s->stopNitroSound();
    if (CarController* car = carController.get()) car->turnExhaustOff();
}

// Stays set for later questions about the whole race; update uses the input's live brake state
// instead.
void GameController::brakePressed() { isBrakeUsed = true; }

void GameController::brakeReleased() {}

// Scores with the multiplier as it stood before this pass, then raises it: at 3 the pass earns
// three times nearPassScore and the next one earns four times.
void GameController::playerMadeNearPass(float direction, const std::string& carName) {
    lastSelfNearPassTime = engine::Time::time();
    if (RaceHooks::playNearMissAnimation)
        RaceHooks::playNearMissAnimation(direction, static_cast<int32_t>(static_cast<float>(selfScoreMultiplier) * nearPassScore));
    selfScore += static_cast<float>(selfScoreMultiplier) * nearPassScore;
    selfScoreMultiplier += 1;
    // Must follow the increase, because the online recorder reads the field and ignores the
    // argument.
    if (RaceHooks::recordMultiplier) RaceHooks::recordMultiplier(selfScoreMultiplier);
    maxScoreMultiplier = std::max(maxScoreMultiplier, selfScoreMultiplier);
    // Capped at the total: with 4.8 of 5 seconds left, a pass fills up to 5, not 5.3. A NoNitro
    // race earns none.
    if (!isRacingMode(RaceMode::NoNitro)) nitroTimeLeft = std::min(nitroTimeLeft + kNitroPerNearPass, nitroTotalTime);
    if (nitroTotalTime > 0 && willDisplayTutorialForNitro && RaceHooks::displayNitroTip) RaceHooks::displayNitroTip();
    // Comes after the refill, since nitroPressed refuses while no time is left.
    if (isNitroDown && !isNitroActive) nitroPressed();
    finalNearPassCount += 1;
    // The name is searched for a part, so variants with a prefix or suffix count too.
    if (carName.find("vdl_bus") != std::string::npos) nearPassBusCount += 1;
    if (carName.find("daf_xf") != std::string::npos) nearPassTruckCount += 1;
    if (CarController* car = carController.get(); car && car->getIfFrontLifted()) nearPassWhileWheelieCount += 1;
}

// Copies the running values once; score or distance gained afterwards does not show in the getters
// until it is called again.
void GameController::prepareFinalValues() {
    CarController* car = carController.get();
    finalDistance = car ? car->getDistance() : 0.0f;
    finalScore = selfScore;
    finalEliminatedPolice = eliminatedPolice;
    finalXP = static_cast<int32_t>(selfScore * kXpPerScore);
}

float GameController::getFinalScore() { return finalScore; }
int32_t GameController::getFinalXP() { return finalXP; }
float GameController::getFinalMaxSpeed() { return finalMaxSpeed; }
float GameController::getFinalDistance() { return finalDistance; }
int32_t GameController::getFinalNearPass() { return finalNearPassCount; }
int32_t GameController::getFinalEliminate() { return finalEliminatedPolice; }
// These three give text with one decimal for display; the coin methods work from the raw seconds.
std::string GameController::getFinalHighSpeed() { return engine::Culture::fixed(finalHighspeedDuration, 1); }
std::string GameController::getFinalFrontLift() { return engine::Culture::fixed(finalFrontliftDuration, 1); }
std::string GameController::getFinalWrongLane() { return engine::Culture::fixed(finalWrongLaneDuration, 1); }
float GameController::getFinalWrongLaneDuration() { return finalWrongLaneDuration; }
float GameController::getElapsedTimeFromStartGame() { return elapsedTimeFromStartGame; }
bool GameController::getNitroUsed() { return isNitroUsed; }
bool GameController::getIsBrakeUsed() { return isBrakeUsed; }
int32_t GameController::getNearPassBusCount() { return nearPassBusCount; }
int32_t GameController::getNearPassTruckCount() { return nearPassTruckCount; }
int32_t GameController::getNearPassWhileOnWheelieCount() { return nearPassWhileWheelieCount; }

// Falls by a quarter per second: 4 seconds left read as 1 and 1 second as 0.25. At multiplier 1
// nothing is running out, so it reads full.
float GameController::getSelfScoreMultiplierTimeLeftPercent() {
    if (selfScoreMultiplier == 1) return 1;
    return (lastSelfNearPassTime + nearPassMaximumDuration - engine::Time::time()) * 0.25f;
}

void GameController::SetWillDisplayTutorialForNitro() { willDisplayTutorialForNitro = false; }

// The coin methods cut off fractions: a score of 12345 gives 123, and 7.6 seconds in the wrong
// lane give 30.
int32_t GameController::getFinalScoreCoins() { return static_cast<int32_t>(finalScore * 0.01f); }
int32_t GameController::getFinalDistanceCoins() { return static_cast<int32_t>(finalDistance * 100); }
int32_t GameController::getFinalNearPassCoins() { return static_cast<int32_t>(static_cast<float>(finalNearPassCount) * 20.0f); }
int32_t GameController::getFinalHighSpeedCoins() { return static_cast<int32_t>(finalHighspeedDuration * 10); }
int32_t GameController::getFinalFrontLiftCoins() { return static_cast<int32_t>(finalFrontliftDuration * 10); }
int32_t GameController::getFinalWrongLaneCoins() { return static_cast<int32_t>(finalWrongLaneDuration * 4); }
int32_t GameController::getFinalEliminateCoins() { return finalEliminatedPolice * 100; }

// Adds parts that are already truncated, so two halves of a coin do not make a whole one.
// getFinalScoreCoins is not part of the sum.
int32_t GameController::getFinalTotalCoins() {
    return getFinalDistanceCoins() + getFinalNearPassCoins() + getFinalHighSpeedCoins() + getFinalFrontLiftCoins() +
           getFinalWrongLaneCoins() + getFinalEliminateCoins();
}
