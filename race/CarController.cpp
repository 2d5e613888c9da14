/*
 * Runs a bike frame by frame, from input to speed, gear, lean, road position and race counters.
 * update() picks one of two paths: playerStep simulates the ride, while opponentStep animates a
 * bike and moves it along the road only when it has crashed. The player's steps depend on their
 * order, since each reads what the one before it wrote: speed feeds the gear, the acceleration and
 * the pose, and the road edges are checked after the move. buildGearTable has to run first,
 * because shifting and RPM do nothing useful without its table. The distance ridden is split
 * between totalDistance and the z position, which jumps back at the end of each level length.
 */
#include "race/CarController.h"

#include <algorithm>
#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "core/SoundController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

VANTORIA_REGISTER_COMPONENT(CarController);

namespace {
SoundController* raceSound() { return SoundController::instance(); }

bool godMode() { return RaceHooks::isGod && RaceHooks::isGod(); }
}  // namespace

// State that changes during the ride, such as currentSpeed, currentGear and totalDistance, is not
// read here and starts from the initial values in the header.
void CarController::readFields(engine::FieldReader& r) {
    r.read("carType", carType);
    r.read("model", model);
    r.read("maxRPM", maxRPM);
    r.read("baseSpeed", baseSpeed);
    r.read("startLaneIndex", startLaneIndex);
    r.read("roadWidth", roadWidth);
    r.read("originalTireHeight", originalTireHeight);
    r.read("frontLiftCurve", frontLiftCurve);
    r.read("frontLiftDownCurve", frontLiftDownCurve);
    r.read("affect", affect);
    r.read("bodyTransform", bodyTransform);
    r.read("steeringTransform", steeringTransform);
    r.read("shadowGameTransform", shadowGameTransform);
    r.read("pivotOrbit", pivotOrbit);
    r.read("tires", tires);
    r.read("bodyShader", bodyShader);
    r.read("bodyWithDecalShader", bodyWithDecalShader);
    r.read("bodyColorMat", bodyColorMat);
    r.read("tireColorMat", tireColorMat);
    r.read("headlight", headlight);
    r.read("stoplight", stoplight);
    r.read("mirrors", mirrors);
    r.read("camPivot", camPivot);
    r.read("headPivot", headPivot);
    r.read("dashboardTransform", dashboardTransform);
    r.read("muzzleContainers", muzzleContainers);
    r.read("singleblinkDuration", singleblinkDuration);
    r.read("invulnerableDuration", invulnerableDuration);
}

void CarController::awake() { carTransform.reset(gameObject()); }

// Paired with onDisable: the event is given this object's address, so the subscription must not
// outlast the time the bike is enabled.
void CarController::onEnable() { DataController::qualityChanged.add(this, &CarController::qualityChanged); }

void CarController::onDisable() { DataController::qualityChanged.remove(this, &CarController::qualityChanged); }

engine::Transform& CarController::root() {
    engine::GameObject* g = carTransform.get();
    return g ? g->transform() : transform();
}

CarData* CarController::carData() {
    // A failed lookup is not remembered, so the next call tries again.
    if (!carData_) carData_ = ApplicationData::getCarWithModel(model);
    return carData_;
}

const CachedCarData& CarController::cachedCarData() {
    if (!cachedCarData_) {
        // Without a record a default snapshot is stored, and it stays even if carData() finds the
        // record later. The model therefore has to be set before the first call.
        if (CarData* d = carData()) cachedCarData_.emplace(*d);
        else cachedCarData_.emplace();
    }
    return *cachedCarData_;
}

float CarController::getDistance() const {
    const engine::GameObject* g = carTransform.get();
    float z = g ? g->transform().position().z : transform().position().z;
    // Adding totalDistance hides the jumps made by worldWrap: 2000 already wrapped plus z 500
    // gives 2.5.
    return (totalDistance + z) / 1000.0f;
}

// At most one of the three flags is set at a time. frontLiftDuration is left alone, so a lift
// started while the front is still coming down continues from the height reached.
void CarController::frontLift() {
    frontLifting = true;
    frontLiftDowning = false;
    frontLifted = false;
}

void CarController::frontLiftDown() {
    frontLifting = false;
    frontLiftDowning = true;
    frontLifted = false;
}

void CarController::buildGearTable() {
    const CachedCarData& c = cachedCarData();
    int32_t G = c.maxEngineGear;
    float vmax = c.upgradedMaxSpeed;
    speedAtGears.clear();
    if (G < 1) {
        engine::Debug::LogError("Bike '" + model + "' has no engine gears; using one");
        G = 1;
    }
    if (G == 1) {
        speedAtGears = {0.0f, 20.0f, vmax};
    } else {
        // The table holds G + 2 evenly spaced speeds, from 0 up to the top speed. Five gears and a
        // top speed of 240 give steps of 40: 0, 40, 80 and so on to 240. Gear g covers entry g to
        // entry g + 1, which is why gears count from 1.
        float step = vmax / static_cast<float>(G + 1);
        for (int32_t i = 0; i <= G + 1; ++i) speedAtGears.push_back(static_cast<float>(i) * step);
    }
    // Outside multiplayer the lower end of first gear becomes the cruising speed, replacing the
    // value read from the data.
    if (ApplicationData::currentGameType != GameType::Multiplayer) baseSpeed = speedAtGears[1];
    currentSpeed = baseSpeed;
}

float CarController::rpmForSpeed() const {
    const auto& S = speedAtGears;
    // A const method cannot build the snapshot, so it uses the one already taken, or falls to the
    // last formula if there is none.
    float vmax = cachedCarData_ ? cachedCarData_->upgradedMaxSpeed : 0.0f;
    int32_t g = currentGear;
    float v = currentSpeed;
    if (S.size() < 3) return 0;
    if (vmax > 1) {
        if (g < 1) return 0;
        // Keeps g + 1 inside the table for the lookups below.
        if (static_cast<size_t>(g) + 1 >= S.size()) g = static_cast<int32_t>(S.size()) - 2;
        if (g == 1) {
            float span = S[2] - S[1];
            // First gear runs from about 500 to 3000, the higher ones from about 2000 to 3000.
            // With the 40-step table, 60 in first gives 21 / 40 * 2500 + 500 = 1812.5.
            return span != 0 ? (v - S[1] + 1) / span * 2500 + 500 : 500;
        }
        float span = S[g + 1] - S[g];
        return span != 0 ? (v - S[g] + 1) / span * 1000 + 2000 : 2000;
    }
    return S[2] != 0 ? (v - S[1] + 1) / S[2] * 2500 + 500 : 500;
}

void CarController::playMuzzle() {
    if (DataController::instance()->qualityLevel() <= 0) return;
    for (auto& m : muzzleParticleSystems)
        if (auto* p = m.get()) p->Play();
}

void CarController::stopCar() {
    currentSpeed = 0;
    currentStrafeSpeed = 0;
    if (auto* s = raceSound()) s->fadeOutCarEngineVolume();
}

void CarController::update() {
    // Done before the race checks, so the effect follows god mode even while the game is paused.
    if (auto* a = affect.get()) {
        bool god = godMode();
        if (a->activeSelf() != god) a->SetActive(god);
    }
    if (!GameController::inRaceScene || GameController::gameStatus() == GameStatus::PAUSED) return;
    float dt = engine::Time::deltaTime();
    if (carType == CarType::OPPONENT) opponentStep(dt);
    else playerStep(dt);
}

void CarController::playerStep(float dt) {
    // The speed before any change this frame; the acceleration and the engine load below are
    // measured against it.
    const float v0 = currentSpeed;
    OnlineMatch* match = RaceHooks::onlineMatch ? RaceHooks::onlineMatch() : nullptr;
    bool finishedOnline = ApplicationData::currentGameType == GameType::Multiplayer && match && match->SelfFinished;
    if (carStatus == CarStatus::CRASHED || finishedOnline) {
        if (auto* body = bodyTransform.get()) body->transform().setLocalEulerAngles({0, 0, 0});
        engine::Transform& t = root();
        t.setPosition(t.position() + Vector3{0, 0, currentSpeed * dt * speedFactor});
        if (currentSpeed > 0) currentSpeed = std::max(currentSpeed - 200 * dt, 0.0f);
        positionSample();
        return;
    }

    const bool ingame = GameController::gameStatus() == GameStatus::INGAME;
    bool turning = false;
    if (ingame) throttleAndSpeed(dt, v0, turning);
    // Outside the gas and brake, speed drifts back to the base speed at 5 per second. This also
    // wears off what nitro left above the top speed.
    if (currentSpeed > baseSpeed) currentSpeed -= 5 * dt;
    currentRPM = rpmForSpeed();
    shiftGears();
    // Scaled so that gaining 100 per second counts as 1: a gain of 0.5 in a frame of 0.01 s aims
    // at 0.5. The smoothing keeps the pitch from jumping, and the check on dt avoids a division by
    // zero.
    if (dt > 0) acceleration = Mathf::Lerp(acceleration, Mathf::Clamp((currentSpeed - v0) / (dt * 100), -1.0f, 1.0f), dt * 5);
    wheelieAndPitch(dt);
    pose(dt, true);
    advance(dt);
    drivingDynamics(dt);
    roadEdges();
    if (!ingame) return;

    const float vmax = cachedCarData().upgradedMaxSpeed;
    if (auto* s = raceSound()) {
        bool load = (currentSpeed > v0 && !turning) || currentSpeed >= vmax - 3;
        s->setCarEngineSoundPitch(currentRPM / maxRPM, currentGear, load);
        // Wind is silent up to a speed of 75 and reaches its loudest, 0.5, at 150.
        s->setWindSoundVolume(Mathf::Clamp(currentSpeed / 150 - 0.5f, 0.0f, 0.5f));
    }
    raceCounters(dt);
    positionSample();
}

void CarController::throttleAndSpeed(float dt, float v0, bool& turning) {
    steeringAngle = InputController::steeringAngle;
    // Steering weakens as the front rises; fully lifted, only a quarter of it is left.
    if (frontLifting || frontLifted || frontLiftDowning) steeringAngle = steeringAngle * (1 - 0.75f * frontLiftDuration);
    const CachedCarData& c = cachedCarData();
    if (InputController::isBrakePressed) {
        currentSpeed -= c.upgradedBraking * dt;
        // Braking stops at the base speed, except during a bump, when the bike may have to stay
        // slower than the vehicle ahead.
        if (carStatus != CarStatus::SMALL_HIT) currentSpeed = std::max(currentSpeed, baseSpeed);
        turnStopsOn();
        currentGasDuration = 0;
        return;
    }
    if (!InputController::isGasPressed && !GameController::isNitroDown) {
        turnStopsOff();
        currentGasDuration = 0;
        return;
    }
    turnStopsOff();
    currentGasDuration += dt;
    maxGasDuration = std::max(maxGasDuration, currentGasDuration);

    const float A = c.upgradedAcceleration;
    const float vmax = c.upgradedMaxSpeed;
    const int32_t G = c.maxEngineGear;
    const int32_t g = currentGear;
    const float b = GameController::isNitroActive ? 4.0f : 1.0f;
    float v = currentSpeed;
    turning = g >= 3 && std::fabs(steeringAngle) > 0.3f;
    if (G <= 1) {
        // A bike without acceleration gains nothing (the quotient would be 0 / 0).
        if (A != 0) v += b * dt * (A / 3.5f) * ((vmax - v + 20) / A);
    } else if (g <= 1) {
        v += b * dt * A;
    } else {
        // The integer division makes the divisors 3, 4, 6 and 7 for gears 2 to 5. An acceleration
        // of 30 therefore gives 5 per second in fourth, and half of that while turning.
        float gain = b * dt * A / static_cast<float>(g + g / 2);
        if (turning) gain *= 0.5f;
        v += gain;
    }
    // Nitro may exceed the top speed by 50. Once it ends, a bike still above the top speed gains
    // nothing from the gas, but is not cut down at once either; the drift in playerStep slows it.
    if (GameController::isNitroActive) v = std::min(v, vmax + 50);
    else if (v0 <= vmax && v > vmax) v = vmax;
    else if (v0 > vmax) v = v0;
    currentSpeed = v;
}

void CarController::shiftGears() {
    const auto& S = speedAtGears;
    const int32_t G = cachedCarData().maxEngineGear;
    if (S.size() < 3) return;
    int32_t g = std::clamp(currentGear, 1, static_cast<int32_t>(S.size()) - 2);
    // Shifting up and down use different speeds, so the gear does not flutter around one limit.
    // With steps of 40, second changes up above 120, and third changes down only below 100.
    if (currentSpeed > S[g + 1]) {
        if (g < G) currentGear = g + 1;
        playMuzzle();
    }
    g = std::clamp(currentGear, 1, static_cast<int32_t>(S.size()) - 2);
    if (currentSpeed < S[g] - 20) {
        if (g >= 2) currentGear = g - 1;
        playMuzzle();
    }
}

// frontLiftDuration is the progress of the lift, from 0 to 1. Rising takes one second and lowering
// about 0.77, with the lowering curve read backwards from 1 to 0. While the front is held up, no
// branch runs and the angle stays as it is.
void CarController::wheelieAndPitch(float dt) {
    float d = frontLiftDuration;
    if (frontLifting) {
        d += dt;
        frontLiftAngle = frontLiftCurve.Evaluate(d);
        if (d >= 1) {
            frontLifting = false;
            frontLifted = true;
            d = 1;
        }
    } else if (frontLiftDowning) {
        d -= 1.3f * dt;
        frontLiftAngle = frontLiftDownCurve.Evaluate(d);
        if (d <= 0) {
            frontLiftDowning = false;
            d = 0;
        }
    } else if (!frontLifted) {
        // Without a lift the front follows the acceleration once it passes 0.3 either way.
        // Speeding up at 0.8 aims at 0.5; braking at -0.8 aims at only -0.1, so the dive is
        // milder.
        float x = 0;
        if (acceleration > 0.3f) x = acceleration - 0.3f;
        else if (acceleration < -0.3f) x = (acceleration + 0.3f) * 0.2f;
        frontLiftAngle = Mathf::Lerp(frontLiftAngle, x, dt * 10);
    }
    frontLiftDuration = d;
}

void CarController::pose(float dt, bool movePivot) {
    if (movePivot) {
        if (auto* p = pivotOrbit.get()) {
            auto& t = p->transform();
            t.setLocalRotation(Quaternion::Lerp(t.localRotation(), Quaternion::Euler(frontLiftAngle * 25, 0, 0), dt * 30));
        }
    }
    // The handlebar turns further at low speed: a steering value of 1 gives 15 degrees at 50 or
    // less, 7.5 at 100 and 5 from 150 up. The clamp also covers a speed of zero.
    yRotationAngle = steeringAngle * Mathf::Clamp(150 / currentSpeed, 1.0f, 3.0f) * 5;
    // The lean works the other way round: half strength up to 75, full strength from 150.
    zRotationAngle = -(steeringAngle * xRotationFactor * Mathf::Clamp(currentSpeed / 150, 0.5f, 1.0f));
    targetRotation = Quaternion::Euler(frontLiftAngle * -35, 0, zRotationAngle);
    if (auto* body = bodyTransform.get()) {
        auto& t = body->transform();
        t.setLocalRotation(Quaternion::Lerp(t.localRotation(), targetRotation, dt * 10));
        Vector3 p = t.localPosition();
        t.setLocalPosition(Vector3::Lerp(p, {zRotationAngle * 0.01f, p.y, p.z}, dt * 10));
    }
    if (auto* shadow = shadowGameTransform.get()) {
        auto& t = shadow->transform();
        Vector3 p = t.localPosition();
        t.setLocalPosition(Vector3::Lerp(p, {zRotationAngle * 0.0075f, 0.01f, p.z}, dt * 10));
    }
    if (auto* bar = steeringTransform.get()) {
        auto& t = bar->transform();
        Vector3 e = t.localEulerAngles();
        t.setLocalEulerAngles({e.x, yRotationAngle, e.z});
    }
}

void CarController::advance(float dt) {
    engine::Transform& t = root();
    Vector3 old = t.position();
    Vector3 next{old.x + dt * steeringAngle * currentStrafeSpeed * 0.08f, 0, old.z + currentSpeed * speedFactor * dt};
    t.setPosition(next);
    // Adding the forward axis to the unit direction halves the angle, so the bike turns only half
    // as far as its path and still faces mostly down the road.
    Vector3 heading = (next - old).normalized() + Vector3{0, 0, 1};
    t.setRotation(Quaternion::Slerp(t.rotation(), Quaternion::LookRotation(heading), dt * 5));
}

void CarController::drivingDynamics(float dt) {
    float spin = currentSpeed * speedFactor * dt / originalTireHeight * 20;
    for (size_t i = 0; i < tires.size() && i < 2; ++i)
        if (auto* w = tires[i].get()) w->transform().Rotate({spin, 0, 0});
    if (carType == CarType::OPPONENT) return;
    if (carStatus == CarStatus::BLINKING) blinkStep(dt);

    float x = root().position().x;
    // If x lies in none of the four lanes, the last lane index is kept.
    for (int32_t i = 0; i < 4; ++i) {
        if (TrafficController::lanePositions[i] - TrafficController::laneHalfWidth < x && x < TrafficController::lanePositions[i] + TrafficController::laneHalfWidth) {
            currentLaneIndex = i;
            break;
        }
    }
    worldWrap();
}

void CarController::worldWrap() {
    const float L = RaceHooks::levelLength ? RaceHooks::levelLength() : 0.0f;
    if (L <= 0) return;
    engine::Transform& t = root();
    Vector3 p = t.position();
    // The jump back waits 20 past the level length, then moves exactly that length into
    // totalDistance, so the sum stays the same. With a length of 1000, z 1021 becomes 21.
    if (p.z < L + 20) return;
    totalDistance += L;
    t.setPosition({p.x, p.y, p.z - L});
    if (RaceHooks::moveTrafficToStart) RaceHooks::moveTrafficToStart(L);
    GameController* gc = GameController::instance();
    if (ApplicationData::currentGameType == GameType::Racing) {
        RacingController* rc = RacingController::instance();
        RaceData* race = rc ? rc->currentRace() : nullptr;
        // The finish line appears once it falls within the coming stretch. With a race distance of
        // 2500 and 2000 already wrapped, 500 is left, less than a length of 1000, so it is placed
        // at z 500.
        if (race && race->raceMode != RaceMode::Elimination && L > race->distance - totalDistance && gc)
            gc->showFinishLine(race->distance - totalDistance);
    } else if (ApplicationData::currentGameType == GameType::Multiplayer) {
        OnlineMatch* match = RaceHooks::onlineMatch ? RaceHooks::onlineMatch() : nullptr;
        if (match) {
            if (match->GameID != 0)
                if (CarController* opp = GameController::opponentController.get()) opp->totalDistance = totalDistance;
            float D = static_cast<float>(match->TargetDistance) * 1000;
            if (L > D - totalDistance && gc) gc->showFinishLine(D - totalDistance);
        }
    }
}

void CarController::roadEdges() {
    const float W = availableRoadWidth;
    engine::Transform& t = root();
    Vector3 p = t.position();
    // One touch of the edge counts as one hit. The next can count only after the bike has come
    // back 0.2 inside the limit, or riding along the edge would hit it every frame.
    if (!canHitRoadSide && -(W - 0.2f) < p.x && p.x < W - 0.2f) canHitRoadSide = true;
    bool isLeft = false;
    if (p.x > W) {
        t.setPosition({W, p.y, p.z});
    } else if (p.x < -W) {
        t.setPosition({-W, p.y, p.z});
        isLeft = true;
    } else {
        return;
    }
    t.setRotation(Quaternion::identity());
    if (canHitRoadSide) {
        canHitRoadSide = false;
        hitRoadSide(isLeft);
    }
}

void CarController::hitRoadSide(bool isLeft) {
    if (godMode()) return;
    SoundController* sound = raceSound();
    if (currentSpeed < 50) {
        if (RaceHooks::shakeCamera) RaceHooks::shakeCamera(currentSpeed);
        // A slow scrape costs 15 but does not go under the base speed: with a base of 20, 30
        // becomes 20.
        currentSpeed = std::max(baseSpeed, currentSpeed - 15);
        if (sound) sound->playFromPool(AudioType::HIT);
        return;
    }
    if (GameController* gc = GameController::instance()) gc->playerMadeCrash(CollisionType::NONE);
    if (RaceHooks::shakeCamera) RaceHooks::shakeCamera(currentSpeed);
    if (RaceHooks::displayBrokenGlass) RaceHooks::displayBrokenGlass(isLeft);
    Vector3 side = Vector3{1, 0, 0} * halfWidth;
    if (GameController* gc = GameController::instance())
        gc->playCrashParticleAtPos(isLeft ? getPosition() - side : getPosition() + side, true);
    currentSpeed = 0;
    if (sound) {
        sound->playFromPool(AudioType::CRASH);
        sound->fadeOutCarEngineVolume();
    }
}

void CarController::raceCounters(float dt) {
    if (currentSpeed >= 100) GameController::finalHighspeedDuration += dt;
    if (frontLifted) GameController::finalFrontliftDuration += dt;
    if (ApplicationData::currentGameType == GameType::Missions && ApplicationData::currentLaneType == LaneType::Twoway) {
        float x = root().position().x;
        // The middle strip, 0.5 either side of x = 0, does not count as oncoming. Leaving the
        // oncoming side clears the current stretch, while the total is kept.
        bool oncoming = DataController::instance()->trafficDirRight() ? x < -0.5f : x > 0.5f;
        if (oncoming) {
            GameController::currentOppositeLaneDuration += dt;
            GameController::finalWrongLaneDuration += dt;
        } else {
            GameController::currentOppositeLaneDuration = 0;
        }
    }
    if (currentSpeed > 60) GameController::selfScore += engine::Time::timeScale() * (currentSpeed * currentSpeed * currentSpeed) * 0.000001f;
}

void CarController::positionSample() {
    if (ApplicationData::currentGameType != GameType::Multiplayer || !GameController::isRecording) return;
    float now = engine::Time::time();
    // Limits recording to about ten samples a second. Each sample is five floats in a fixed order,
    // so anything reading the list must step through it by five.
    if (!(lastPositionSend < now - 0.1f)) return;
    lastPositionSend = now;
    Vector3 p = getPosition();
    auto& samples = GameController::multiplayerDataCar;
    samples.push_back(GameController::gameTime());
    samples.push_back(p.x);
    samples.push_back(totalDistance + p.z);
    samples.push_back(steeringAngle);
    samples.push_back(GameController::selfScore);
}

// Normal riding does not change the road position here; only a crashed opponent is moved, rolling
// to a stop.
void CarController::opponentStep(float dt) {
    if (carStatus == CarStatus::BLINKING) blinkStep(dt);
    if (carStatus == CarStatus::CRASHED) {
        engine::Transform& t = root();
        t.setPosition(t.position() + Vector3{0, 0, currentSpeed * dt * speedFactor});
        currentSpeed = std::max(currentSpeed - 100 * dt, 0.0f);
        return;
    }
    float spin = currentSpeed * speedFactor * dt / originalTireHeight * 20;
    for (size_t i = 0; i < tires.size() && i < 2; ++i)
        if (auto* w = tires[i].get()) w->transform().Rotate({spin, 0, 0});
    // The replayed lifts and steering show on the opponent as on the player.
    wheelieAndPitch(dt);
    pose(dt, false);
}
