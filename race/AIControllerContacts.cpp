/*
 * Handles what happens when a traffic vehicle and the bike meet: overlap contacts, the roll-out of
 * a crashed vehicle, and close passes. The contact state is lastCollision: checkCollisions opens
 * it with an enter report, repeats stay reports while the footprints overlap and closes it with
 * one exit, while crashedStep may close it for an online wreck. Everything goes out through the
 * replaceable reports handlers, each tested before it is called.
 */
#include <algorithm>
#include <cmath>

#include "core/ApplicationData.h"
#include "core/SoundController.h"
#include "platform/Time.h"
#include "race/AIController.h"
#include "race/GameController.h"
#include "race/TrafficController.h"

namespace {
bool online() { return ApplicationData::currentGameType == GameType::Multiplayer; }
}  // namespace

// The handlers are built during static initialization, so the near-pass one looks up the game
// controller on each call and drops the report when there is none.
AIController::RaceReports AIController::defaultReports() {
    RaceReports r;
    r.colliderEnter = [](CarController& bike, CollisionType side, AIController& vehicle) { bike.AIColliderEnter(side, &vehicle); };
    r.colliderStay = [](CarController& bike, CollisionType side, AIController& vehicle) { bike.AIColliderStay(side, &vehicle); };
    r.colliderExit = [](CarController& bike) { bike.AIColliderExit(); };
    r.nearPass = [](float direction, const std::string& carName) {
        if (GameController* gc = GameController::instance()) gc->playerMadeNearPass(direction, carName);
    };
    return r;
}

// False clears only the flag; the recorded offsets and the light start time stay as they were.
void AIController::setIsCrashed(bool value) {
    isCrashed_ = value;
    if (!value) return;
    signalsBeginTime = engine::Time::time();
    if (online()) multiplayerCrashedOffsets.push_back(multiplayerOffset);
}

void AIController::checkCollisions() {
    CarController* car = bike();
    if (!car) return;
    const engine::Vector3 p = transform().position();
    const RoadRect v{p.x - halfWidth, p.z - halfLength, 2 * halfWidth, 2 * halfLength};
    // The bike's lean moves its rectangle only sideways, so a vehicle apart from it along the road
    // is clear without it.
    const float bz = car->getPosition().z;
    const float bBack = bz - car->halfLength;
    const bool alongside = v.z < bBack + 2 * car->halfLength && bBack < v.z + v.height;

    if (isColliderEnabled && alongside && v.Overlaps(car->rect())) {
        const RoadRect b = car->rect();
        // While a contact is open the side found on entry is repeated, even if the vehicles have
        // since slid round each other.
        if (lastCollision != CollisionType::NONE) {
            if (reports.colliderStay) reports.colliderStay(*car, lastCollision, *this);
            return;
        }
        // The axis with the smaller overlap decides the side. A vehicle over z 10 to 14 and a bike
        // over 8.5 to 10.5 overlap by 0.5 along the road; with 0.7 across it, the vehicle's centre
        // at 12 against 9.5 gives FRONT. A tie counts as a side contact.
        const float depthZ = std::min(v.z + v.height - b.z, b.z + b.height - v.z);
        const float depthX = std::min(v.x + v.width - b.x, b.x + b.width - v.x);
        CollisionType side;
        if (depthZ < depthX) side = v.z + v.height / 2 > b.z + b.height / 2 ? CollisionType::FRONT : CollisionType::BACK;
        else side = v.x + v.width / 2 > b.x + b.width / 2 ? CollisionType::RIGHT : CollisionType::LEFT;
        lastCollision = side;
        if (reports.colliderEnter) reports.colliderEnter(*car, side, *this);
        return;
    }
    if (lastCollision != CollisionType::NONE) {
        lastCollision = CollisionType::NONE;
        if (reports.colliderExit) reports.colliderExit(*car);
    }
}

bool AIController::crashedStep(float dt) {
    if (speed > 0) speed = std::max(0.0f, speed - 20 * dt);
    const float x = transform().position().x;
    // Offline, a wreck on the road rolls until it drops below speed 5: from 25, losing 20 a
    // second, that takes about one second. Blinking then runs for invulnerableDuration before the
    // pool takes it back.
    if (online() || speed < 5 || x > 6 || x < -6) {
        if (currentBlinkDuration > singleblinkDuration) {
            for (auto& r : renderers)
                if (engine::Renderer* m = r.get()) m->setEnabled(!m->enabled());
            currentBlinkDuration = 0;
        }
        currentBlinkDuration += dt;
        // True only in the frame that crosses the limit, as from 0.99 to 1.01, because the total
        // keeps growing online.
        const bool blinkEnds = totalBlinkDuration < invulnerableDuration && totalBlinkDuration + dt >= invulnerableDuration;
        totalBlinkDuration += dt;
        if (totalBlinkDuration >= invulnerableDuration) {
            CarController* car = bike();
            if (!online()) {
                if (TrafficController* traffic = trafficController.get()) traffic->makeReusable(this);
                // The pool reset above already ended an open contact.
            } else if (blinkEnds && lastCollision != CollisionType::NONE) {
                // Online the wreck stays on the road; its open contact ends once, when the blinking is over.
                lastCollision = CollisionType::NONE;
                if (car && reports.colliderExit) reports.colliderExit(*car);
            }
        }
        return true;
    }
    if (canBlink_) {
        const bool on = std::fmod(engine::Time::time() - signalsBeginTime, 2 * blinkerDuration) < blinkerDuration;
        show(blinkerLeft, on);
        show(blinkerRight, on);
    }
    return false;
}

void AIController::nearPassCheck() {
    CarController* car = bike();
    if (!car) return;
    if (!(car->currentSpeed >= 100 && car->carStatus == CarStatus::NORMAL && canGiveScore && positionZ > 0 &&
          -3 < distanceToPlayer_ && distanceToPlayer_ < -0.3f))
        return;
    // Cleared before the sideways gap is tested, so a pass that is too wide also uses up this
    // vehicle's chance.
    canGiveScore = false;
    const float x = transform().position().x;
    const float bikeX = car->getPosition().x;
    // With half widths of 0.9 and 0.3, the centres must be less than 2.0 apart.
    if (std::fabs(x - bikeX) < halfWidth + car->halfWidth + 0.8f) {
        if (reports.nearPass) reports.nearPass(x > bikeX ? 1.0f : -1.0f, gameObject()->name);
        if (SoundController* s = SoundController::instance()) s->playFromPool(AudioType::NEAR_PASS);
    }
}
