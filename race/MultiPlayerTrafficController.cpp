/*
 * Lays out online traffic from a match seed and then computes each vehicle's place anew every
 * frame. Each vehicle gets a slot in one of four lanes, and the longest lane sets the length of a
 * lap that repeats along the road. Per frame, the race clock moves all slots forward, a sine
 * drifts each vehicle inside its slot, and the bike's position selects the lap in which the
 * vehicle appears. The order of random draws during the layout is part of the result, so changing
 * it changes the traffic.
 */
#include "race/MultiPlayerTrafficController.h"

#include <algorithm>
#include <cmath>

#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"

VANTORIA_REGISTER_COMPONENT(MultiPlayerTrafficController);

MultiPlayerTrafficController* MultiPlayerTrafficController::current() {
    if (auto* t = current_.get()) return t;
    // The search result is not stored, so each call searches again until awake has set the handle.
    return engine::FindObjectOfType<MultiPlayerTrafficController>();
}

void MultiPlayerTrafficController::awake() {
    TrafficController::awake();
    current_.reset(this);
    if (GameController* gc = GameController::instance()) gc->multiplayerTrafficController.reset(this);
}

void MultiPlayerTrafficController::onDestroy() {
    // Clears the handle only if it still points here, so a controller that woke later keeps its
    // place.
    if (current_.get() == this) current_.reset();
}

void MultiPlayerTrafficController::start() {
    _instance.set(this);
    carController = GameController::carController;
    const std::shared_ptr<::GameData>& match = MultiplayerConnection::GameData;
    if (!match) engine::Debug::LogWarning("MultiPlayerTrafficController: no online match; traffic laid out from seed 0 at speed 0");
    layout(match ? match->Seed : 0, match ? match->Speed : 0.0f);
}

void MultiPlayerTrafficController::layout(int32_t seed, float speed) {
    // Both riders get the same match values, so both fall back alike; every int is a usable seed.
    if (!std::isfinite(speed) || speed < 0) {
        engine::Debug::LogWarning("MultiPlayerTrafficController: match speed " + engine::Culture::number(speed) +
                                  " is no traffic speed; the traffic is laid out standing still");
        speed = 0;
    }
    // The generator is shared, so its state is saved here and put back after the last draw;
    // otherwise the match seed would steer every later random choice in the race.
    const engine::RandomGenerator::State before = engine::Random::state();
    engine::Random::InitState(static_cast<uint32_t>(seed));
    speedSetting_ = speed;
    // positionAICar adds to these lengths, so a repeated layout must start from zero.
    laneLengths = {0, 0, 0, 0};
    loadAICars();
    // The longest lane becomes the lap for all lanes, so every slot fits into one lap and shorter
    // lanes end in a gap.
    totalLength = laneLengths[static_cast<size_t>(longestLengthLane())];
    engine::Random::setState(before);
    globalSpeed = speed * 50;
    // A finite speed can still overflow: 1e37 times 50 exceeds the float range. The test for a
    // speed above 0 also ends the recursion, since the second call passes 0.
    if (speed > 0 && (!std::isfinite(totalLength) || !std::isfinite(globalSpeed))) {
        engine::Debug::LogWarning("MultiPlayerTrafficController: match speed " + engine::Culture::number(speed) +
                                  " is too large to lay out; the traffic is laid out standing still");
        layout(seed, 0);
    }
}

void MultiPlayerTrafficController::loadAICars() {
    for (auto& h : aiControllers)
        if (AIController* ai = h.get()) engine::Destroy(ai->gameObject());
    aiControllers.clear();
    for (const TrafficCar& entry : trafficCars) {
        engine::GameObject* obj = engine::Instantiate("Traffic/" + entry.name, gameObject());
        if (!obj) {
            // Both riders must build the same list; a missing template shifts every index after it.
            engine::Debug::LogError("MultiPlayerTrafficController: 'Traffic/" + entry.name + "' could not be made");
            continue;
        }
        obj->transform().setLocalPosition({0, 0, 0});
        AIController* ai = obj->GetComponent<AIController>();
        if (!ai) {
            engine::Debug::LogError("Traffic vehicle 'Traffic/" + entry.name + "' has no AIController");
            engine::Destroy(obj);
            continue;
        }
        ai->type = entry.type;
        aiControllers.emplace_back(ai);
    }
    // Slots are handed out only once the list is complete, so indices have no holes and the draws
    // follow list order.
    for (size_t i = 0; i < aiControllers.size(); ++i) positionAICar(aiControllers[i].get(), static_cast<int32_t>(i));
}

// Appends a slot to the shortest lane. With S = 1 and a half length of 2, b is 84 and the block
// lies between 84 and 224. A block of 100 in an empty lane gives a centre range of 2 to 98, which
// keeps the whole vehicle inside its slot while it drifts.
void MultiPlayerTrafficController::positionAICar(AIController* ai, int32_t index) {
    if (!ai) return;
    const float S = speedSetting_;
    const int32_t lane = shortestLengthLane();
    const float b = 2 * ai->halfLength + 40 + 40 * S;
    const float block = engine::Random::Range(b, b + 40 + 100 * S);
    ai->currentLaneIndex = lane;
    ai->trafficController.reset(this);
    ai->multiplayerIndex = index;
    ai->setup();
    ai->setActive(true);
    ai->multiplayerSinOffset = engine::Random::Range(0.0f, 40.0f);
    float& L = laneLengths[static_cast<size_t>(lane)];
    ai->multiplayerPositionMin = L + ai->halfLength;
    ai->multiplayerPositionMax = L + block - ai->halfLength;
    // Below level 3 nothing is drawn here, so a vehicle's level also affects which random numbers
    // the following vehicles get.
    ai->multiplayerXOffset = ai->level >= 3 ? engine::Random::Range(-0.4f, 0.4f) : 0.0f;
    L += block;
}

// A tie goes to the lowest index, so the first vehicle of a fresh layout enters lane 0.
int32_t MultiPlayerTrafficController::shortestLengthLane() const {
    int32_t best = 0;
    for (int32_t i = 1; i < 4; ++i)
        if (laneLengths[static_cast<size_t>(i)] < laneLengths[static_cast<size_t>(best)]) best = i;
    return best;
}

int32_t MultiPlayerTrafficController::longestLengthLane() const {
    int32_t best = 0;
    for (int32_t i = 1; i < 4; ++i)
        if (laneLengths[static_cast<size_t>(i)] > laneLengths[static_cast<size_t>(best)]) best = i;
    return best;
}

float MultiPlayerTrafficController::sinPosition(const AIController* ai) const {
    return sinPosition(ai, GameController::gameTime());
}

float MultiPlayerTrafficController::sinPosition(const AIController* ai, float t) const {
    const float span = ai->multiplayerPositionMax - ai->multiplayerPositionMin;
    // Maps the sine from -1..1 to 0..1 across the slot. For a range of 2 to 98, a sine of 0 gives
    // the middle, 50. One full swing takes about 63 seconds.
    return ai->multiplayerPositionMin + (std::sin((t + ai->multiplayerSinOffset) * 0.1f) + 1) / 2 * span;
}

void MultiPlayerTrafficController::update() { positions(); }

void MultiPlayerTrafficController::positions() {
    // The lap length is a divisor below; it stays 0 when no vehicle was laid out.
    if (totalLength <= 0) return;
    const float dt = engine::Time::deltaTime();
    const float t = GameController::gameTime();
    const float base = t * globalSpeed + levelOffset;
    const CarController* car = carController.get();
    // Vehicles stay in play until they are 120 units behind the bike.
    const float anchor = (car ? car->getPosition().z : 0.0f) - 120;
    for (const auto& h : aiControllers) {
        AIController* ai = h.get();
        if (!ai) continue;
        const float drift = sinPosition(ai, t);
        const float p = base + drift;
        // Picks the smallest lap that puts the vehicle at or ahead of the anchor. With an anchor
        // of 880, p = 300 and a lap of 500, 1.16 rounds up to 2 and z becomes 1300.
        const int32_t k = static_cast<int32_t>(std::ceil((anchor - p) / totalLength));
        const int32_t oldK = ai->multiplayerOffset;
        ai->multiplayerOffset = k;
        // The lane shifts by one with each lap. The remainder of a negative number can be negative
        // in C++, hence the added 4: k = -3 in lane 1 gives -2, then 2.
        const int32_t lane = ((k + ai->currentLaneIndex) % 4 + 4) % 4;
        const float x = lanePositions[static_cast<size_t>(lane)];
        const auto& crashed = ai->multiplayerCrashedOffsets;
        // A vehicle recorded as crashed in this lap is not placed, so the layout does not pull it
        // back into its slot.
        if (std::find(crashed.begin(), crashed.end(), k) != crashed.end()) continue;
        // A new lap makes the vehicle a fresh one to the rider: a wreck is restored, and an intact
        // vehicle can give score again.
        if (k != oldK) {
            if (ai->isCrashed()) makeReusable(ai);
            else ai->canGiveScore = true;
        }
        const float z = p + static_cast<float>(k) * totalLength;
        ai->transform().setPosition({x + ai->multiplayerXOffset, 0, z});
        // The speed is the motion along the slot over the frame: the jumps to another lap and the
        // world wrap move the vehicle without driving it. A frame without time keeps the last speed.
        if (dt > 0) ai->speed = (globalSpeed * dt + drift - sinPosition(ai, t - dt)) / dt / 0.52f;
    }
}

AIController* MultiPlayerTrafficController::aiAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= aiControllers.size()) return nullptr;
    return aiControllers[static_cast<size_t>(index)].get();
}

void MultiPlayerTrafficController::moveToStart() {
    // Shifts all slots back by one level length. If the bike moves back by the same length, anchor
    // minus p is unchanged and each vehicle keeps its lap.
    levelOffset -= RaceHooks::levelLength ? RaceHooks::levelLength() : 0.0f;
}

void MultiPlayerTrafficController::makeReusable(AIController* ai) {
    if (!ai) return;
    // The refreshed vehicle starts its lap without a contact; one still open ends on the bike too.
    if (ai->lastCollision != CollisionType::NONE) {
        ai->lastCollision = CollisionType::NONE;
        CarController* car = carController.get();
        if (car && AIController::reports.colliderExit) AIController::reports.colliderExit(*car);
    }
    ai->setIsCrashed(false);
    // Old entries would make positions skip the vehicle if it came back to one of those laps.
    ai->multiplayerCrashedOffsets.clear();
    ai->isColliderEnabled = true;
    ai->currentBlinkDuration = 0;
    ai->totalBlinkDuration = 0;
    ai->canGiveScore = true;
    ai->transform().setRotation(engine::Quaternion::identity());
    ai->showRenderers(true);
    ai->applyStops(false);
    ai->switchSignals(false);
}
