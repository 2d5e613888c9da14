/*
 * Drives one traffic or opponent vehicle. setup() caches the bike, body, sound and road curve, and
 * setProperties() then picks direction, speed limits and lights from the mode fields. In each
 * frame's update() the wheels and stop lights are refreshed and, in offline games, checkFrontCar()
 * turns the gap to the next vehicle into targetSpeed and may start a lane change. After that
 * speedStep() moves speed toward the target, laneChangeMotion() gives the sideways position and
 * moveAndTurn() writes the transform and reports the lane. The steps talk through shared fields
 * such as speed, targetSpeed, currentLaneIndex and isSwitchingLane_, so their order matters.
 */
#include "race/AIController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Audio.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/LevelController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

VANTORIA_REGISTER_COMPONENT(AIController);
VANTORIA_REGISTER_COMPONENT(BaseTrigger);

namespace {
// Compares bytes, not values: 0.0 and -0.0 count as different. For the caches below, a needless
// mismatch only costs doing the work again.
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool online() { return ApplicationData::currentGameType == GameType::Multiplayer; }
int32_t quality() { return DataController::instance()->qualityLevel(); }
}  // namespace

void AIController::readFields(engine::FieldReader& r) {
    // "type" names the component in scene data, so the kind is read as "aiType".
    r.read("aiType", type);
    r.read("hornType", hornType);
    r.read("level", level);
    r.read("minSpeed", minSpeed);
    r.read("maxSpeed", maxSpeed);
    r.read("accelerationRate", accelerationRate);
    r.read("brakeRate", brakeRate);
    r.read("skidAngle", skidAngle);
    r.read("halfLength", halfLength);
    r.read("halfWidth", halfWidth);
    r.read("shadow", shadow);
    r.read("bodyObjs", bodyObjs);
    r.read("tires", tires);
    r.read("renderers", renderers);
    r.read("blinkerLeft", blinkerLeft);
    r.read("blinkerRight", blinkerRight);
    r.read("sirenLights", sirenLights);
    r.read("stopLights", stopLights);
    r.read("farLights", farLights);
    r.read("farFlares", farFlares);
}

// The listener is held only while the component is enabled, and onDisable() must remove the same
// pair. setup() reads the current volume itself, so it does not depend on a change event.
void AIController::onEnable() { DataController::sfxVolumeChanged.add(this, &AIController::volumeChanged); }

void AIController::onDisable() { DataController::sfxVolumeChanged.remove(this, &AIController::volumeChanged); }

// The tyres may refer to this controller as their placer, so the tie is cut before the controller
// goes away. Tyres already gone are skipped.
void AIController::onDestroy() {
    for (auto& h : tires)
        if (engine::GameObject* g = h.get()) g->transform().releasePlacer(this);
}

// Pays the spin that drivingDetails() has added up for the one tyre whose transform is given. The
// size test on owedSpin_ covers tyres that have no entry there yet.
void AIController::place(engine::Transform& t) {
    for (size_t i = 0; i < tires.size() && i < owedSpin_.size(); ++i) {
        engine::GameObject* g = tires[i].get();
        if (!g || &g->transform() != &t) continue;
        const float angle = owedSpin_[i];
        // The debt is cleared as it is taken, so the same angle is not applied twice.
        owedSpin_[i] = 0;
        // Tyres usually owe equal angles, so the quaternion made for one is reused for the others
        // until the angle differs.
        if (!spin_.known || !sameBits(spin_.angle, angle)) spin_ = {Quaternion::Euler(angle, 0, 0), angle, true};
        t.setLocalRotation(t.localRotation() * spin_.turn);
        return;
    }
}

// Calls SetActive only when the state differs, which lets callers ask for the same state every
// frame at little cost. An empty handle is ignored.
void AIController::show(const engine::Handle<engine::GameObject>& h, bool shown) {
    if (engine::GameObject* g = h.get(); g && g->activeSelf() != shown) g->SetActive(shown);
}

void AIController::showRenderers(bool shown) {
    for (auto& r : renderers)
        if (engine::Renderer* m = r.get()) m->setEnabled(shown);
}

void AIController::setup() {
    carController_ = GameController::carController;
    if (CarController* car = bike()) carStartPosition_ = car->getPosition();
    startPosition_ = transform().position();
    startRotation_ = transform().rotation();

    // Cleared first, so a vehicle with neither a "body" child nor a bodyObjs entry ends up with no
    // body. The later steps test for that.
    bodyContainer_.reset();
    if (engine::Transform* body = transform().Find("body")) bodyContainer_.reset(body->gameObject());
    else if (!bodyObjs.empty()) bodyContainer_ = bodyObjs.front();

    engineSound_.reset(GetComponent<engine::AudioSource>());
    if (engine::AudioSource* s = engineSound_.get()) s->setVolume(DataController::instance()->sfxVolume());

    const WeatherType weather = ApplicationData::currentWeatherType;
    for (auto& l : farLights) show(l, weather == WeatherType::Night);
    if (blinkerLeft && blinkerRight) {
        // Must be set before the call below, because switchSignals() does nothing while canBlink_
        // is false.
        canBlink_ = true;
        switchSignals(false);
    }
    for (auto& f : farFlares) show(f, false);
    show(sirenLights, false);
    // In any weather but Day the first stop light stays lit as a running light. lightState_ has to
    // be known before applyStops(), which then leaves that light alone.
    lightState_ = weather != WeatherType::Day;
    if (!stopLights.empty()) show(stopLights.front(), lightState_);
    applyStops(false);

    if (LevelController* road = LevelController::instance()) {
        roadCurve_ = road->roadCurve;
        totalRoadLenght_ = road->levelLength;
    } else {
        // With no level controller the length comes from the hook, or is 0. A length of 0 makes
        // drivingDetails() skip the road curve and its division.
        roadCurve_ = AnimationCurve{};
        totalRoadLenght_ = RaceHooks::levelLength ? RaceHooks::levelLength() : 0.0f;
    }
    topSpeed = maxSpeed;
}

// Reads actionMode, actionDifficulty, trafficSpeed and trafficMobility, so these must be set
// before the call. An oncoming vehicle is turned by 180 degrees and its shadow is mirrored in x;
// its flares show only at night.
void AIController::setProperties(bool isSameDir) {
    isSameDirection = isSameDir;
    const bool night = ApplicationData::currentWeatherType == WeatherType::Night;
    if (isSameDirection) {
        transform().setRotation(Quaternion::Euler(0, 0, 0));
        if (engine::GameObject* s = shadow.get()) s->transform().setLocalScale({1, 1, 1});
        for (auto& f : farFlares) show(f, false);
    } else {
        transform().setRotation(Quaternion::Euler(0, 180, 0));
        if (engine::GameObject* s = shadow.get()) s->transform().setLocalScale({-1, 1, 1});
        for (auto& f : farFlares) show(f, night);
    }

    const float d = actionDifficulty;
    if (!actionMode) {
        brakeSpeed_ = brakeRate;
        accelerationSpeed_ = accelerationRate * 100;
        topSpeed = maxSpeed * trafficSpeed;
        // Sluggish traffic is capped before the starting speed is drawn: maxSpeed 250 with
        // trafficSpeed 1 gives 200 at mobility 0.3, but stays 250 at mobility 0.5.
        if (trafficMobility <= 0.4f) topSpeed = Mathf::Clamp(topSpeed, 0.0f, 200.0f);
        speed = targetSpeed = engine::Random::Range(minSpeed * trafficSpeed, topSpeed);
        if (type == AIType::POLICE) show(sirenLights, false);
    } else if (type == AIType::POLICE) {
        // Difficulty 0 gives police half of brakeRate and difficulty 1 gives one and a half times
        // it. Top speed runs from half of maxSpeed to all of it over the same range.
        brakeSpeed_ = brakeRate * (d + 0.5f);
        accelerationSpeed_ = accelerationRate * (d + 0.5f) * 100;
        speed = targetSpeed = topSpeed = maxSpeed * (0.5f * d + 0.5f);
        show(sirenLights, true);
    } else {
        brakeSpeed_ = brakeRate;
        accelerationSpeed_ = accelerationRate * (0.5f * d + 0.5f) * 100;
        // Difficulty picks a point between the two limits: minSpeed 80, maxSpeed 200 and
        // difficulty 0.5 give 140. The present speed is kept and becomes the first target.
        topSpeed = minSpeed + (maxSpeed - minSpeed) * d;
        targetSpeed = speed;
    }
    laneChangeTryTime_ = 0;
}

void AIController::resetAI() {
    // A contact still open when the vehicle leaves the road must end on the bike too.
    if (lastCollision != CollisionType::NONE) {
        // Cleared before the callback, so code run from it already finds the contact closed.
        lastCollision = CollisionType::NONE;
        if (CarController* car = bike(); car && reports.colliderExit) reports.colliderExit(*car);
    }
    totalDistance = 0;
    transform().setLocalPosition({0, 0, 0});
    speed = 0;
    currentGear_ = 1;
    engineRPM_ = 0.1f;
    applyStops(false);
    switchSignals(false);
    setActive(false);
    actionMode = false;
    // Left set, this flag would make changeLane() refuse new moves and laneChangeMotion() carry on
    // with the old one.
    isSwitchingLane_ = false;
}

float AIController::getDistance() const { return (totalDistance + transform().position().z) / 1000.0f; }

void AIController::volumeChanged(float volume) {
    if (engine::AudioSource* s = engineSound_.get()) s->setVolume(volume);
}

void AIController::update() {
    if (!isActive_) return;
    CarController* car = bike();
    TrafficController* traffic = trafficController.get();
    if (!car || !traffic) return;
    const float dt = engine::Time::deltaTime();

    drivingDetails(dt);

    if (!online()) {
        const float bz = car->getPosition().z;
        const float z = transform().position().z;
        if (!actionMode) {
            checkFrontCar();
            // Ordinary traffic lives in a window around the bike: with the bike at 1000 it is kept
            // from 900 to 1300. Once handed back, the vehicle must not be moved further this
            // frame, hence the return.
            if (z < bz - 100 || z > bz + 300) {
                traffic->makeReusable(this);
                return;
            }
        } else if (GameController::gameStatus() != GameStatus::STARTING) {
            checkFrontCar();
            // Replaces the target just chosen, so an opponent far ahead slows and lets the player
            // catch up. distanceToPlayer_ still holds the value of the last refreshPositions(),
            // which comes later in the frame.
            if (ApplicationData::currentGameType == GameType::Racing && distanceToPlayer_ > 150) targetSpeed = topSpeed * 0.5f;
            if (type == AIType::POLICE && z < bz - 150) {
                traffic->makeReusable(this);
                return;
            }
        }
    }

    // When crashedStep() returns true the frame ends here, before positions, speed and lane are
    // worked out.
    if (isCrashed_ && !actionMode && crashedStep(dt)) return;

    refreshPositions();

    if (!online()) {
        speedStep(dt);
        float roll = 0;
        float x = laneChangeMotion(roll);
        moveAndTurn(dt, x, roll);
    }

    nearPassCheck();
}

void AIController::lateUpdate() {
    if (isActive_) checkCollisions();
}

// Needs a bike; update() has checked for one. positionZ is stored before the traffic controller is
// told that it changed.
void AIController::refreshPositions() {
    CarController* car = bike();
    const float z = transform().position().z;
    const float bz = car->getPosition().z;
    positionZ = z;
    if (TrafficController* traffic = trafficController.get()) traffic->positionZChanged(this);
    playerPositionZ_ = bz;
    // With the vehicle at 110, the bike at 100 and halfLength 2, the distance is 12.
    // isPlayerFront_ is then true, meaning this vehicle is ahead of the player.
    distanceToPlayer_ = z - bz + halfLength;
    isPlayerFront_ = z > bz + halfLength;
}

void AIController::drivingDetails(float dt) {
    if (quality() >= 2) {
        engine::GameObject* firstTire = tires.empty() ? nullptr : tires.front().get();
        // Headless, a tyre counts as on screen while its object is shown.
        if (firstTire && firstTire->activeInHierarchy()) {
            // Every tyre turns by the same angle, owed until something looks at the tyre. A tyre
            // read each frame turns by each frame's angle, as one turned in the frame would.
            const float angle = speed * dt * 50;
            if (owedSpin_.size() != tires.size()) owedSpin_.resize(tires.size(), 0.0f);
            for (size_t i = 0; i < tires.size(); ++i) {
                engine::GameObject* g = tires[i].get();
                if (!g) continue;
                engine::Transform& t = g->transform();
                // A tyre claimed just now starts with no debt, so an angle left from earlier is
                // not applied to it.
                if (t.placer() != this) {
                    t.setPlacer(this);
                    owedSpin_[i] = 0;
                }
                float& owed = owedSpin_[i];
                owed += angle;
                // Whole turns of a quaternion (720 degrees) are dropped so the sum keeps its precision.
                if (owed > 720) owed -= 720;
                else if (owed < -720) owed += 720;
                t.owePlacement();
            }
        }
        if (isSameDirection && totalRoadLenght_ > 0) {
            if (engine::GameObject* body = bodyContainer_.get()) {
                // The curve is read by the share of the road covered: z 500 on a road of 2000
                // reads it at 0.25. The result becomes the height of the body alone, not of the
                // vehicle's root.
                float h = roadCurve_.Evaluate(transform().position().z / totalRoadLenght_);
                if (type == AIType::SPORT || type == AIType::POLICE) h *= 0.7f;
                Vector3 p = body->transform().localPosition();
                p.y = h;
                body->transform().setLocalPosition(p);
            }
        }
    }
    // The margin of 5 keeps small speed corrections from lighting the stop lights: at speed 64 a
    // target of 60 does not, at speed 66 it does.
    if (isSameDirection && !online()) switchStops(targetSpeed < speed - 5);
}

// Picks targetSpeed from the gap to the next vehicle, and in tight cases cuts speed directly,
// bypassing speedStep(). Looking ahead grows with speed: at 150 the factor c is 1 and the range
// 70, or 105 in action mode; at 30 c is held at 0.5 and the range is 45.
void AIController::checkFrontCar() {
    TrafficController* traffic = trafficController.get();
    CarController* car = bike();
    if (!traffic || !car) return;

    const float c = Mathf::Clamp(speed / 150, 0.5f, 2.0f);
    float range = c * 50 + 20;
    if (actionMode) range *= 1.5f;
    const float m = actionMode ? 0.5f : 1.0f;

    bool ready1 = willChangeLane(1);
    bool ready2 = willChangeLane(2);
    emergencyBrake_ = false;

    if (actionMode) {
        // After 2 seconds without finding another lane, the vehicle stops resetting its target to
        // top speed and keeps the slower one while it goes on trying. handleLaneChange() wraps the
        // timer after 4, which brings back the first case.
        if (laneChangeTryTime_ < 2) targetSpeed = topSpeed;
        else handleLaneChange(0, 0);
        ready1 = ready2 = true;
    } else {
        targetSpeed = topSpeed;
    }

    const float z = transform().position().z;
    float f = 0, s = 0;
    bool police = false;
    if (traffic->getNextCar(this, f, s, police)) {
        // Mirrored for oncoming vehicles, so the gap is positive while the other is still ahead: z
        // 100, f 130 and halfLength 2 give 28, as do z 130 and f 100 when oncoming.
        const float gap = isSameDirection ? f - z - halfLength : z - halfLength - f;
        if (gap < range) {
            // The closing speed counts as at least 1. At speed 150 behind a vehicle doing 100,
            // this gives 20 + 50 = 70 for ordinary traffic and (10 + 50) * 0.2 = 12 in action
            // mode, where vehicles follow far closer.
            const float safe = (c * 20 * m + Mathf::Clamp(speed - s, 1.0f, 200.0f)) * (actionMode ? 0.2f : 1.0f);
            if (gap <= 0) {
                if (gap > -100 && s <= speed) {
                    speed = targetSpeed = s * 0.5f;
                    emergencyBrake_ = true;
                }
            } else if (gap < 3) {
                if (s <= speed && handleLaneChange(s, gap)) {
                    speed = targetSpeed = s * 0.8f;
                    emergencyBrake_ = true;
                }
            } else if (gap < safe) {
                if ((ready2 || police) && s < topSpeed && handleLaneChange(s, gap)) {
                    targetSpeed = topSpeed;
                } else if (s * 0.9f <= speed) {
                    targetSpeed = s * 0.9f;
                    emergencyBrake_ = true;
                }
            } else if (gap <= safe + 3) {
                // A narrow band of 3 beyond the safe distance, where the vehicle settles at the
                // other's speed if it cannot go round it.
                if ((ready1 || police) && s < topSpeed && handleLaneChange(s, gap)) targetSpeed = topSpeed;
                else targetSpeed = (actionMode && laneChangeTryTime_ >= 2) ? speed * 0.8f : s;
            } else if (actionMode && (ready2 || police) && s < topSpeed) {
                handleLaneChange(s, gap);
            }
        }
    }

    // Overrides the choice above so that police ahead of the bike hold it up. For a bike at 200
    // the target is 120 in its lane, 100 when a lane change toward it begins, and otherwise 200
    // within 40 ahead or 160 farther off.
    if (type == AIType::POLICE && actionMode && isPlayerFront_) {
        const float bikeSpeed = car->currentSpeed;
        if (currentLaneIndex == car->currentLaneIndex) {
            targetSpeed = bikeSpeed * 0.6f;
        } else if (distanceToPlayer_ > 10 && forceLaneChange(car->currentLaneIndex)) {
            targetSpeed = bikeSpeed * 0.5f;
        } else {
            targetSpeed = z < car->getPosition().z + 40 ? bikeSpeed : bikeSpeed * 0.8f;
        }
    }

    // Comes last so that it also bounds the police targets: a bike at 20 would give 12 in the same
    // lane, raised here to 15.
    targetSpeed = Mathf::Clamp(targetSpeed, 15.0f, topSpeed);
}

// Both answers are drawn together and kept for a second; drawing each frame would soon turn even a
// small chance into a yes. With mobility 0.6 the first is true about 60% of the time and the
// second about 20%; at 0.5 or below the second is never true.
bool AIController::willChangeLane(int32_t index) {
    const float now = engine::Time::time();
    if (now - lastMobilityCalculation_ > 1) {
        mobilityResult1_ = trafficMobility > engine::Random::Range(0.01f, 1.0f);
        mobilityResult2_ = trafficMobility > engine::Random::Range(0.5f, 1.0f);
        lastMobilityCalculation_ = now;
    }
    return index == 1 ? mobilityResult1_ : mobilityResult2_;
}

// True means a move is under way or has just begun, so callers may act as if the lane is being
// left. Both arguments are unused. When the best lane is the one already aimed at, the failed time
// adds up for checkFrontCar().
bool AIController::handleLaneChange(float, float) {
    if (isSwitchingLane_) return true;
    if (!isSameDirection) return false;
    TrafficController* traffic = trafficController.get();
    if (!traffic) return false;
    const int32_t lane = traffic->findBestLaneForSpeed(this);
    if (lane == targetLaneIndex) {
        laneChangeTryTime_ += engine::Time::deltaTime();
        if (laneChangeTryTime_ > 4) laneChangeTryTime_ = 0;
        return false;
    }
    laneChangeTryTime_ = 0;
    return changeLane(lane);
}

std::vector<int32_t> AIController::findLaneToSwitch() const {
    switch (currentLaneIndex) {
        case 0: return {1};
        case 1: return {0, 2};
        case 2:
            if (ApplicationData::currentLaneType == LaneType::Twoway) return {3};
            return {1, 3};
        case 3: return {2};
        default: return {};
    }
}

// With -1 the first neighbouring lane that getAICarInArea() accepts is taken, the lower index
// first. Any other index is a wish that may take several moves to fulfil.
bool AIController::forceLaneChange(int32_t newLaneIndex) {
    if (isSwitchingLane_ || !isSameDirection) return false;
    TrafficController* traffic = trafficController.get();
    if (!traffic) return false;
    float s = 0, d = 0;
    int32_t chosen = -1;
    const std::vector<int32_t> candidates = findLaneToSwitch();
    if (newLaneIndex == -1) {
        for (int32_t lane : candidates) {
            if (lane != currentLaneIndex && traffic->getAICarInArea(lane, this, s, d)) {
                chosen = lane;
                break;
            }
        }
    } else if (std::find(candidates.begin(), candidates.end(), newLaneIndex) != candidates.end() &&
               traffic->getAICarInArea(newLaneIndex, this, s, d)) {
        chosen = newLaneIndex;
    }
    // The wished lane may be out of reach, so one step toward it is tried: from lane 0 with 3
    // wanted, that is lane 1.
    if (chosen < 0 && newLaneIndex >= 0 && newLaneIndex != currentLaneIndex) {
        const int32_t neighbour = currentLaneIndex + (newLaneIndex > currentLaneIndex ? 1 : -1);
        if (neighbour >= 0 && neighbour < 4 && traffic->getAICarInArea(neighbour, this, s, d)) chosen = neighbour;
    }
    return chosen >= 0 && changeLane(chosen);
}

// Only records the start, the end and the duration of the move; laneChangeMotion() carries it out.
// False means that nothing was changed.
bool AIController::changeLane(int32_t newLaneIndex) {
    if (isSwitchingLane_) return false;
    if (newLaneIndex < 0 || newLaneIndex > 3) return false;
    const float now = engine::Time::time();
    // Ordinary traffic waits between moves, longer when less mobile: mobility 0.3 means 7 seconds.
    // Action vehicles do not wait.
    if (!actionMode && !(now - lastLaneChangeTime_ > (1 - trafficMobility) * 10)) return false;

    isSwitchingLane_ = true;
    lastLaneChangeTime_ = now;
    laneChangeMovementBeginTime_ = now;
    targetLaneIndex = newLaneIndex;
    previousLanePosition = transform().position().x;
    nextLanePosition = TrafficController::lanePositions[static_cast<size_t>(newLaneIndex)];
    if (level >= 3) nextLanePosition += engine::Random::Range(-0.2f, 0.2f);

    // Takes the traffic scaling out of the speed, so that the durations below do not depend on it;
    // a zero scale is not divided by.
    const float v = trafficSpeed > 0 ? speed / trafficSpeed : speed;
    // A move that starts inside the target lane still takes one lane's time, never none.
    const float n = static_cast<float>(std::max(1, std::abs(currentLaneIndex - targetLaneIndex)));
    // At v = 80 over two lanes a racer takes 0.8 * 2 = 1.6 seconds and another action vehicle 1.5
    // * 2 = 3. Ordinary traffic takes about 2.7 however many lanes it crosses.
    if (type == AIType::RACER) laneChangeDuration_ = Mathf::Clamp(v / 100, 0.5f, 1.0f) * n;
    else if (actionMode) laneChangeDuration_ = Mathf::Clamp(v / 100, 1.5f, 3.0f) * n;
    else laneChangeDuration_ = Mathf::Clamp(3 - v / 300, 1.5f, 3.0f);
    return true;
}

// The min and max calls stop speed exactly at the target, so it does not swing around it. With dt
// 0.02 and brakeSpeed_ 1, a step takes off 2, or 4 in an emergency.
void AIController::speedStep(float dt) {
    const float brakeStep = dt * brakeSpeed_ * (emergencyBrake_ ? 200.0f : 100.0f);
    if (!actionMode) {
        if (targetSpeed > speed) speed = std::min(targetSpeed, speed + dt * accelerationSpeed_);
        else if (targetSpeed < speed) speed = std::max(targetSpeed, speed - brakeStep);
        return;
    }
    // A simple gearbox for action vehicles: engineRPM_ climbs more slowly in higher gears, and
    // reaching 1 shifts up until gear 5. It scales the acceleration below and the racer's engine
    // pitch.
    if (targetSpeed > speed) {
        if (engineRPM_ < 1) engineRPM_ += dt / currentGear_;
        if (engineRPM_ >= 1 && currentGear_ < 5) {
            currentGear_ += 1;
            engineRPM_ = currentGear_ / 10;
        }
    } else if (targetSpeed < speed) {
        if (engineRPM_ > currentGear_ / 10) engineRPM_ -= dt / currentGear_;
        if (currentGear_ > 1 && engineRPM_ <= currentGear_ / 10) {
            currentGear_ -= 1;
            engineRPM_ = currentGear_ / 10;
        }
    }
    accelerationAngle_ = targetSpeed > speed + 2 ? engineRPM_ * 2 : 0.0f;
    if (targetSpeed > speed) speed = std::min(targetSpeed, speed + dt * accelerationSpeed_ * engineRPM_);
    else if (targetSpeed < speed) speed = std::max(targetSpeed, speed - brakeStep);
    if (type == AIType::RACER)
        if (engine::AudioSource* s = engineSound_.get()) s->setPitch(engineRPM_ + 0.6f);
}

// Returns the x for this frame, easing in and out as t runs from 0 to 2. For a move from 0 to 4, t
// = 0.5 gives 0.5, t = 1 gives 2, t = 1.5 gives 3.5 and t = 2 gives 4.
float AIController::laneChangeMotion(float& roll) {
    roll = 0;
    float x = transform().position().x;
    if (!isSwitchingLane_) return x;

    const float now = engine::Time::time();
    const float D = laneChangeDuration_ > 0 ? laneChangeDuration_ : 1.0f;
    // Past the end of the move the ease would swing back toward the old lane.
    const float t = std::min(2.0f, (now - laneChangeMovementBeginTime_) / (D / 2));
    const float delta = nextLanePosition - previousLanePosition;
    if (t < 1) x = previousLanePosition + delta / 2 * t * t;
    else x = previousLanePosition - delta / 2 * ((t - 1) * (t - 3) - 1);

    if (actionMode && quality() >= 2) {
        // The lean starts at full size, passes zero halfway and ends at the opposite side: moving
        // to a lower x with D = 2, it goes from 0.5 through 0 to -0.5.
        if (nextLanePosition < previousLanePosition) roll = t < 1 ? (1 - t * t) / D : (t - 1) * (t - 3) / D;
        else roll = t < 1 ? (t * t - 1) / D : -(t - 1) * (t - 3) / D;
    }

    if (!actionMode && canBlink_) {
        // Counted from the start of the move, so the light comes on at once and then changes every
        // blinkerDuration.
        const bool on = std::fmod(now - laneChangeMovementBeginTime_, 2 * blinkerDuration) < blinkerDuration;
        show(nextLanePosition < previousLanePosition ? blinkerLeft : blinkerRight, on);
    }

    if (std::fabs(x - nextLanePosition) < 0.01f) {
        isSwitchingLane_ = false;
        switchSignals(false);
        return x;
    }

    TrafficController* traffic = trafficController.get();
    // If the target lane is taken before the vehicle counts as being in it, the move turns into a
    // one-second return from the present x. Setting the target to the current lane also keeps this
    // test from firing again during the return.
    if (traffic && targetLaneIndex != currentLaneIndex && !traffic->checkLaneAvailable(targetLaneIndex, this)) {
        targetLaneIndex = currentLaneIndex;
        float back = TrafficController::lanePositions[static_cast<size_t>(std::clamp(currentLaneIndex, 0, 3))];
        if (level >= 3) back += engine::Random::Range(-0.4f, 0.4f);
        laneChangeMovementBeginTime_ = now;
        laneChangeDuration_ = 1;
        previousLanePosition = x;
        nextLanePosition = back;
    }
    return x;
}

void AIController::moveAndTurn(float dt, float x, float roll) {
    engine::Transform& t = transform();
    const Vector3 old = t.position();
    const float step = speed * dt * speedFactor;
    const Vector3 next{x, old.y, isSameDirection ? old.z + step : old.z - step};

    Vector3 dir = next - old;
    // Standing still gives no heading to normalize or aim at, so the rotation is left alone.
    if (dir.sqrMagnitude() > 0) {
        dir = dir.normalized();
        // A long vehicle swings its nose only a fifth as far sideways while changing lanes.
        if (type == AIType::LONG) dir.x *= 0.2f;
        turnToward(dir, dt);
    }
    if (actionMode && quality() >= 2) {
        if (engine::GameObject* body = bodyContainer_.get()) {
            engine::Transform& bt = body->transform();
            Quaternion goal = Quaternion::Euler(-accelerationAngle_, bt.localEulerAngles().y, roll * skidAngle);
            bt.setLocalRotation(Quaternion::Lerp(bt.localRotation(), goal, dt * 5));
        }
    }
    t.setPosition(next);
    // Remembered before the search, so the traffic controller learns both the old and the new
    // lane. An x outside all four bands leaves the lane as it was.
    const int32_t fromLane = currentLaneIndex;
    for (int32_t i = 0; i < 4; ++i) {
        const float c = TrafficController::lanePositions[static_cast<size_t>(i)];
        if (c - TrafficController::laneHalfWidth < next.x && next.x < c + TrafficController::laneHalfWidth) {
            currentLaneIndex = i;
            break;
        }
    }
    // Called after the position and lane are written, so the controller sees this frame's state.
    if (TrafficController* traffic = trafficController.get()) traffic->vehicleMoved(this, fromLane);
}

void AIController::turnToward(Vector3 dir, float dt) {
    engine::Transform& t = transform();
    const engine::Transform* parent = t.parent();
    const Quaternion above = parent ? parent->rotation() : Quaternion::identity();
    // A turn that last left the rotation as it was, asked again with the same heading, leaves it
    // again: a vehicle holding its lane is not re-aimed every frame.
    if (turn_.settled && sameBits(turn_.rotation, t.localRotation()) && sameBits(turn_.dir, dir) && turn_.dt == dt &&
        sameBits(turn_.above, above))
        return;
    const Quaternion before = t.localRotation();
    // The share turned depends on dt: 0.02 covers 0.2 of the remaining angle. That is why dt is
    // part of the remembered inputs, along with the parent's rotation.
    t.setRotation(Quaternion::Slerp(t.rotation(), Quaternion::LookRotation(dir), dt * 10));
    turn_ = {before, dir, above, dt, sameBits(before, t.localRotation())};
}

// Once lit, the lights stay on for more than a second: lit at 10, a request at 10.4 to switch off
// is ignored. drivingDetails() asks again each frame, so a later request gets through.
void AIController::switchStops(bool isOn) {
    if (isOn == stopLightState_) return;
    const float now = engine::Time::time();
    if (!isOn && !(now - stopLightTime_ > 1)) return;
    applyStops(isOn);
    if (isOn) stopLightTime_ = now;
}

// Applies the state without the delay in switchStops(), as setup() and resetAI() need. The first
// light follows the brakes only when it is not already serving as a running light.
void AIController::applyStops(bool isOn) {
    stopLightState_ = isOn;
    for (size_t i = 1; i < stopLights.size(); ++i) show(stopLights[i], isOn);
    if (!stopLights.empty() && !lightState_) show(stopLights.front(), isOn);
    stopLightMaterialValue_ = isOn ? 1.0f : -0.4f;
    if (engine::GameObject* first = stopLights.empty() ? nullptr : stopLights.front().get())
        if (auto* r = first->GetComponent<engine::Renderer>()) r->material()->SetFloat("_StopLight", stopLightMaterialValue_);
}

// Sets both sides alike; a lane change blinks a single side in laneChangeMotion() and ends here
// with both off.
void AIController::switchSignals(bool isOn) {
    if (!canBlink_) return;
    show(blinkerLeft, isOn);
    show(blinkerRight, isOn);
}
