/*
 * Puts the bike back on its lane, either for a short blinking spell or for a fresh run, and works
 * out the road rectangle it covers. realignCar and makeInvulnerable set BLINKING; blinkStep then
 * flickers the meshes until invulnerableDuration has passed and calls makeVulnerable, which sets
 * NORMAL again. resetCar goes straight to NORMAL and clears the values of the last run.
 */
#include <cmath>
#include <cstring>

#include "core/SoundController.h"
#include "race/CarController.h"
#include "race/RiderController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"

RoadRect CarController::rect() const {
    engine::Vector3 p = getPosition();
    float shift = 0;
    if (const engine::GameObject* body = bodyTransform.get()) {
        const engine::Quaternion& q = body->transform().localRotation();
        // The tangent is worked out again only when the body's rotation differs bit for bit from
        // the last one used. A lean read as 350 instead of -10 degrees needs no unwrapping,
        // because the tangent repeats every 180 degrees: both give a shift of about -0.053.
        if (!leanKnown_ || std::memcmp(&q, &leanFrom_, sizeof q) != 0) {
            const float lean = body->transform().localEulerAngles().z;
            leanShift_ = 0.3f * std::tan(lean * engine::Mathf::Deg2Rad);
            leanFrom_ = q;
            leanKnown_ = true;
        }
        shift = leanShift_;
    }
    RoadRect r;
    r.x = p.x - halfWidth - shift;
    r.z = p.z - halfLength;
    r.width = 2 * halfWidth;
    r.height = 2 * halfLength;
    return r;
}

void CarController::realignPosition(bool resetZ) {
    engine::Transform& t = root();
    // An index outside 0 to 3 falls back to lane 2, which keeps the lookup below in range.
    int32_t lane = startLaneIndex >= 0 && startLaneIndex < 4 ? startLaneIndex : 2;
    t.setPosition({TrafficController::lanePositions[lane], 0, resetZ ? 0.0f : t.position().z});
}

// Keeps the place along the road, unlike resetCar. The blink timers are not touched here, so a
// full blinking spell relies on makeVulnerable or resetCar having zeroed them.
void CarController::realignCar() {
    carStatus = CarStatus::BLINKING;
    turnStopsOff();
    realignPosition(false);
    currentSpeed = baseSpeed;
    currentStrafeSpeed = cachedCarData().upgradedHandling;
    currentGear = 1;
    if (RaceHooks::resetAllPoliceAIs) RaceHooks::resetAllPoliceAIs();
    if (RaceHooks::resetCamera) RaceHooks::resetCamera();
    if (auto* s = SoundController::instance()) s->startCarEngineSound();
}

void CarController::resetCar() {
    stopAllRoutines();
    cancelInvoke();
    showRenderers(true);
    turnStopsOff();
    realignPosition(true);
    currentSpeed = baseSpeed;
    currentStrafeSpeed = cachedCarData().upgradedHandling;
    hasExtraLife = cachedCarData().hasExtraLife;
    currentLaneIndex = startLaneIndex;
    currentGear = 1;
    steeringAngle = 0;
    currentBlinkDuration = 0;
    totalBlinkDuration = 0;
    totalDistance = 0;
    frontLifting = false;
    frontLiftDowning = false;
    frontLifted = false;
    carStatus = CarStatus::NORMAL;
    if (RaceHooks::resetCamera) RaceHooks::resetCamera();
}

void CarController::makeInvulnerable() {
    carStatus = CarStatus::BLINKING;
    turnStopsOff();
}

void CarController::showRenderers(bool keepLights) {
    static const char* kLightMeshes[] = {"light_ground", "far_lights", "stop_left", "stop_right", "stop_middle"};
    for (auto& h : renderers) {
        engine::MeshRenderer* r = h.get();
        if (!r) continue;
        bool light = false;
        for (const char* n : kLightMeshes) light = light || r->gameObject()->name == n;
        // Light meshes are skipped, not hidden: they keep whatever state they had.
        if (keepLights && light) continue;
        r->setEnabled(true);
    }
}

void CarController::makeVulnerable() {
    // The flicker can stop on its hidden half, so all meshes, lights included, are switched back
    // on.
    showRenderers(false);
    turnStopsOn();
    currentBlinkDuration = 0;
    totalBlinkDuration = 0;
    if (RaceHooks::resetCamera) RaceHooks::resetCamera();
    carStatus = CarStatus::NORMAL;
}

void CarController::blinkStep(float dt) {
    // The timer is tested before dt is added. With a singleblinkDuration of 0.1 and steps of 0.04
    // it reaches 0.12 on the third call, and the fourth call flips the meshes.
    if (currentBlinkDuration > singleblinkDuration) {
        for (auto& h : renderers)
            if (engine::MeshRenderer* r = h.get()) r->setEnabled(!r->enabled());
        // The opponent's rider stays whole while its bike flickers.
        if (carType == CarType::PLAYER)
            if (auto* rider = riderController.get()) rider->ToggleRenderers();
        currentBlinkDuration = 0;
    }
    currentBlinkDuration += dt;
    totalBlinkDuration += dt;
    if (totalBlinkDuration >= invulnerableDuration) makeVulnerable();
}
