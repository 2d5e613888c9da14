/*
 * Turns contacts between a bike and traffic vehicles into crashes, bumps, sounds and speed
 * changes. AIColliderEnter decides what a new contact means, AIColliderStay holds the bike back
 * while it lasts, and AIColliderExit restores steering and status. They share two fields:
 * carStatus, where SMALL_HIT marks a bump in progress, and currentStrafeSpeed, which scales
 * sideways movement. The delayed parts run as routines that hold handles and look the object up
 * again after the wait, because it may be gone by then.
 */
#include <algorithm>

#include "core/ApplicationData.h"
#include "core/SoundController.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"

namespace {
constexpr float kFrontHitSeconds = 0.5f;
constexpr float kThrownVehicleSeconds = 5;

bool godMode() { return RaceHooks::isGod && RaceHooks::isGod(); }

void record(CollisionType type, AIController* ai, bool crashed) {
    if (RaceHooks::recordCrash) RaceHooks::recordCrash(type, ai, crashed);
}

engine::Routine hideThrownVehicle(engine::Handle<engine::GameObject> vehicle) {
    co_await engine::WaitForSeconds{kThrownVehicleSeconds};
    engine::Debug::LogWarning("hide");
    if (engine::GameObject* g = vehicle.get()) g->SetActive(false);
}

engine::Routine endFrontHit(engine::Handle<CarController> bike) {
    co_await engine::WaitForSeconds{kFrontHitSeconds};
    // Only SMALL_HIT is undone here, so a status set during the wait, such as CRASHED, survives.
    if (CarController* b = bike.get(); b && b->carStatus == CarStatus::SMALL_HIT) b->carStatus = CarStatus::NORMAL;
}
}  // namespace

void CarController::AIColliderEnter(CollisionType collisionType, AIController* ai) {
    if (!ai) return;
    SoundController* sound = SoundController::instance();
    engine::Transform& t = root();
    const engine::Vector3 pos = t.position();
    const engine::Vector3 aiPos = ai->transform().position();

    if (godMode()) {
        // Searching from position 0 can match only at the start of the name, so this tests a
        // prefix. These vehicles are left alone in god mode.
        if (ai->gameObject()->name.rfind("racer", 0) == 0) return;
        // The engine has no physics bodies to throw the vehicle with; it drives on until it is hidden.
        if (CarData* r = carData()) currentSpeed = r->maxSpeed + 20;
        engine::Debug::LogWarning("boom");
        startRoutine(hideThrownVehicle(engine::Handle<engine::GameObject>(ai->gameObject())));
        return;
    }

    const GameStatus status = GameController::gameStatus();
    if (carStatus != CarStatus::NORMAL || (status != GameStatus::INGAME && status != GameStatus::STARTING)) return;

    const float v = currentSpeed;
    const float vs = ai->speed;
    const float dv = v - vs;
    // The faster the bike, the smaller the speed difference that counts as a crash. At 150 the
    // limit is 50 * 0.3 = 15, so a vehicle doing 130 means a crash and one doing 140 a bump. Up to
    // 100 the limit stays at 30, and close to 200 it is 1.
    const float T = engine::Mathf::Clamp((200 - v) * 0.3f, 1.0f, 30.0f);
    GameController* gc = GameController::instance();

    if (!ai->isSameDirection || (dv >= T && !ai->isCrashed()) || ai->type == AIType::POLICE) {
        record(collisionType, ai, true);
        if (gc) gc->playerMadeCrash(collisionType);
        engine::Vector3 at = pos;
        if (collisionType == CollisionType::LEFT) at.x -= halfWidth;
        else if (collisionType == CollisionType::RIGHT) at.x += halfWidth;
        else at.z += halfLength;
        if (gc) gc->playCrashParticleAtPos(at, true);
        if (RaceHooks::displayBrokenGlass) RaceHooks::displayBrokenGlass(aiPos.x < pos.x);
        if (RaceHooks::shakeCamera) RaceHooks::shakeCamera(v);
        if (sound) sound->playFromPool(AudioType::CRASH);
        currentSpeed = ai->isSameDirection ? vs : -vs;
        if (sound) sound->fadeOutCarEngineVolume();
        return;
    }

    // A same-direction vehicle: a soft contact, or one that has already crashed.
    if (dv >= T) return;
    const bool crashed = ai->isCrashed();
    // In Racing a sport vehicle is still heard and felt, but the contact is not recorded; hit from
    // behind by one, the bike also leaves its speed and state alone.
    const bool skipSport = ApplicationData::currentGameType == GameType::Racing && ai->type == AIType::SPORT;
    auto hornHitShake = [&] {
        if (sound) {
            sound->playFromPool(ai->hornType);
            sound->playFromPool(AudioType::HIT);
        }
        if (RaceHooks::shakeCamera) RaceHooks::shakeCamera(currentSpeed);
    };
    auto behindVehicle = [&] {
        engine::Vector3 p = t.position();
        // The minimum can move the bike back but never forward. With the vehicle at z 50 and half
        // lengths of 2 and 1, the bike is held at 47 or less.
        t.setPosition({p.x, p.y, std::min(p.z, aiPos.z - ai->halfLength - halfLength)});
    };
    switch (collisionType) {
        case CollisionType::LEFT:
        case CollisionType::RIGHT:
            if (crashed) return;
            hornHitShake();
            if (skipSport) return;
            record(collisionType, ai, false);
            return;
        case CollisionType::FRONT:
            carStatus = CarStatus::SMALL_HIT;
            behindVehicle();
            if (crashed) return;
            // The bike drops below the vehicle's speed by half the difference: 100 into 80 gives
            // 80 - 10 = 70. A bike that was already slower keeps its speed.
            currentSpeed = std::max(0.0f, std::min(v, vs - 0.5f * (v - vs)));
            hornHitShake();
            if (skipSport) return;
            record(collisionType, ai, false);
            return;
        case CollisionType::BACK:
            carStatus = CarStatus::SMALL_HIT;
            if (crashed) return;
            hornHitShake();
            if (skipSport) return;
            record(collisionType, ai, false);
            ai->speed = std::max(0.0f, v - 2);
            ai->setIsCrashed(true);
            ai->switchStops(true);
            return;
        case CollisionType::NONE:
            return;
    }
}

void CarController::AIColliderStay(CollisionType collisionType, AIController* ai) {
    if (!ai) return;
    const bool ingame = GameController::gameStatus() == GameStatus::INGAME;
    switch (collisionType) {
        case CollisionType::LEFT:
            handleLeftSideHit();
            return;
        case CollisionType::RIGHT:
            handleRightSideHit();
            return;
        case CollisionType::FRONT: {
            if (!ingame || (carStatus != CarStatus::SMALL_HIT && carStatus != CarStatus::NORMAL)) return;
            handleFrontSideHit();
            // Staying at least 1 slower than the vehicle lets the gap open again; the floor of 0
            // prevents rolling backwards.
            currentSpeed = std::max(0.0f, std::min(currentSpeed, ai->speed - 1));
            engine::Transform& t = root();
            engine::Vector3 p = t.position();
            float limit = ai->transform().position().z - ai->halfLength - halfLength;
            t.setPosition({p.x, p.y, std::min(p.z, limit)});
            return;
        }
        case CollisionType::BACK:
        case CollisionType::NONE:
            return;
    }
}

void CarController::AIColliderExit() {
    // Undoes the zero strafe a side contact may have left, without which the bike could no longer
    // steer sideways.
    currentStrafeSpeed = cachedCarData().upgradedHandling;
    if (carStatus == CarStatus::SMALL_HIT) carStatus = CarStatus::NORMAL;
}

void CarController::handleLeftSideHit() {
    // Positive steering moves the bike towards larger x, away from a vehicle on its left. Any
    // other steering gets zero strafe, so the bike cannot push into the vehicle. The right side
    // mirrors this.
    currentStrafeSpeed = InputController::steeringAngle > 0 ? cachedCarData().upgradedHandling : 0.0f;
    if (GameController::gameStatus() == GameStatus::INGAME) currentSpeed -= 1.3f * engine::Time::deltaTime();
}

void CarController::handleRightSideHit() {
    currentStrafeSpeed = InputController::steeringAngle < 0 ? cachedCarData().upgradedHandling : 0.0f;
    if (GameController::gameStatus() == GameStatus::INGAME) currentSpeed -= 1.3f * engine::Time::deltaTime();
}

void CarController::handleFrontSideHit() {
    carStatus = CarStatus::SMALL_HIT;
    startRoutine(endFrontHit(engine::Handle<CarController>(this)));
}
