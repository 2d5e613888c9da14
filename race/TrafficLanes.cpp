/*
 * Keeps the driving vehicles of the four lanes sorted by z and answers what a vehicle asks about
 * them: who is next, whether a gap is free, which lane to take. The index is built on the first
 * query of an update pass; the move notifications then keep it in step for that frame and return
 * at once for any other. Lookups start from a position each vehicle remembers per lane, since
 * consecutive answers tend to lie close together. The player's bike is not in the index, so every
 * query weighs it separately. The area query walks the road list itself instead of using the
 * index.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Math.h"
#include "platform/Time.h"
#include "platform/World.h"
#include "race/TrafficController.h"

using engine::Mathf;

namespace {
// Stands for "nothing found yet", and getAICarInArea also hands it out as distance and speed when
// nothing is ahead.
constexpr float kNone = std::numeric_limits<float>::max();

// Reads the transform, which can differ from a vehicle's own `positionZ`; `positionDrift_` bounds
// that difference.
float liveZ(const engine::Component* c) { return c->transform().position().z; }

// Breaks ties by arrival so that sorting, inserting and the in-place check in moveInLane agree on
// one order: z 50 with arrival 2 comes before z 50 with arrival 7.
bool inRoadOrder(float az, size_t aArrival, float bz, size_t bArrival) {
    return az < bz || (az == bz && aArrival < bArrival);
}

// The first entry `before` is false for, as std::partition_point finds it, looked for from
// `hint` first and a few steps around it; the hint becomes the answer.
template <typename Entries, typename Before>
auto searchFrom(const Entries& lane, uint32_t& hint, Before before) {
    const size_t n = lane.size();
    // A remembered hint can lie past the end once the lane has shrunk.
    size_t i = std::min<size_t>(hint, n);
    for (int steps = 0;; ++steps) {
        // In a lane split cleanly by `before`, at most one of `back` and `on` holds; when neither
        // does, i is the split point.
        const bool back = i > 0 && !before(lane[i - 1]);
        const bool on = i < n && before(lane[i]);
        if (!back && !on) break;
        // Four single steps are allowed before the binary search takes over. From hint 5, an
        // answer at 3 takes two steps; from hint 20 it goes to the binary search.
        if (steps == 4) {
            i = static_cast<size_t>(std::partition_point(lane.begin(), lane.end(), before) - lane.begin());
            break;
        }
        i = back ? i - 1 : i + 1;
    }
    // The hint affects only the speed of the next search, not its result.
    hint = static_cast<uint32_t>(i);
    return lane.begin() + static_cast<std::ptrdiff_t>(i);
}
}  // namespace

// Returns the member itself, so the reference and its iterators hold only until the next rebuild
// or move.
const TrafficController::LaneIndex& TrafficController::laneIndex() const {
    const bool inPass = engine::World::get().updates.running();
    if (inPass && lanesFrame_ == engine::Time::frameCount()) return lanes_;
    for (auto& lane : lanes_) lane.clear();
    longestHalf_ = 0;
    shortestHalf_ = 0;
    positionDrift_ = 0;
    for (size_t i = 0; i < activeAI.size(); ++i) {
        AIController* ai = activeAI[i].get();
        // Vehicles outside lanes 0 to 3 have no entry, which is why the queries walk the road for
        // such lanes.
        if (!ai || !ai->isActive() || ai->currentLaneIndex < 0 || ai->currentLaneIndex > 3) continue;
        const float z = liveZ(ai);
        lanes_[static_cast<size_t>(ai->currentLaneIndex)].push_back({ai, i, z});
        indexed(ai, z);
        longestHalf_ = std::max(longestHalf_, ai->halfLength);
        // Starting from 0, this drops below zero only if some vehicle has a negative half length;
        // findBestLaneForSpeed tests for that.
        shortestHalf_ = std::min(shortestHalf_, ai->halfLength);
    }
    for (auto& lane : lanes_)
        std::sort(lane.begin(), lane.end(),
                  [](const LaneEntry& a, const LaneEntry& b) { return inRoadOrder(a.z, a.arrival, b.z, b.arrival); });
    // An index made outside the pass is marked -1, so moves do not maintain it and the next query
    // rebuilds it.
    lanesFrame_ = inPass ? engine::Time::frameCount() : -1;
    return lanes_;
}

// Stores the entry's z on the vehicle so positionZChanged can measure drift without a search. The
// drift only grows until the next rebuild; a bound that is too wide costs extra steps but loses no
// vehicle.
void TrafficController::indexed(AIController* ai, float z) const {
    ai->laneIndexZ_ = z;
    positionDrift_ = std::max(positionDrift_, std::fabs(ai->positionZ - z));
}

// With an entry at z 100 and a new `positionZ` of 103, the drift becomes at least 3. The entry
// itself stays where it is, because the index is ordered by the transform's z.
void TrafficController::positionZChanged(const AIController* ai) {
    if (!ai || lanesFrame_ != engine::Time::frameCount() || !ai->isActive() || ai->currentLaneIndex < 0 ||
        ai->currentLaneIndex > 3)
        return;
    positionDrift_ = std::max(positionDrift_, std::fabs(ai->positionZ - ai->laneIndexZ_));
}

// The caller must have checked that the vehicle's lane is 0 to 3 and put the new z in the entry.
void TrafficController::insertInLane(const LaneEntry& e) const {
    auto& lane = lanes_[static_cast<size_t>(e.ai->currentLaneIndex)];
    auto at = std::lower_bound(lane.begin(), lane.end(), e, [](const LaneEntry& x, const LaneEntry& y) {
        return inRoadOrder(x.z, x.arrival, y.z, y.arrival);
    });
    lane.insert(at, e);
}

// The vehicle's entry in its old lane, found by the z it last had (`positionZ` holds it while it
// drives); false when it is not there.
bool TrafficController::moveInLane(AIController* ai, int32_t fromLane) {
    const size_t from = static_cast<size_t>(std::clamp(fromLane, 0, 3));
    auto& lane = lanes_[from];
    // The search relies on `positionZ` still equalling the entry's z. If it has changed already,
    // the entry is missed and vehicleMoved falls back to scanning the lanes.
    const float at = ai->positionZ;
    // searchFrom yields a const iterator, so its offset is added to begin() to get one that can
    // write.
    auto it = lane.begin() + (searchFrom(lane, ai->laneHints_[from], [at](const LaneEntry& e) { return e.z < at; }) -
                              lane.cbegin());
    while (it != lane.end() && it->z == ai->positionZ && it->ai != ai) ++it;
    if (it == lane.end() || it->ai != ai) return false;
    // The copy keeps the arrival, so ties resolve as before, and it outlives the erase below.
    LaneEntry e = *it;
    e.z = liveZ(ai);
    const bool driving = ai->isActive() && ai->currentLaneIndex >= 0 && ai->currentLaneIndex <= 3;
    if (driving && ai->currentLaneIndex == std::clamp(fromLane, 0, 3)) {
        // Still in order where it was: only its z changes.
        const bool afterPrevious = it == lane.begin() || inRoadOrder((it - 1)->z, (it - 1)->arrival, e.z, e.arrival);
        // Between neighbours at 40 and 60, a move from 50 to 55 only rewrites z, while a move to
        // 65 needs the erase and insert.
        const bool beforeNext = it + 1 == lane.end() || inRoadOrder(e.z, e.arrival, (it + 1)->z, (it + 1)->arrival);
        if (afterPrevious && beforeNext) {
            it->z = e.z;
            indexed(ai, e.z);
            return true;
        }
    }
    lane.erase(it);
    if (driving) {
        insertInLane(e);
        indexed(ai, e.z);
    }
    return true;
}

// Call it after the transform and `currentLaneIndex` have their new values, as both are read here;
// `fromLane` is the lane before the move.
void TrafficController::vehicleMoved(AIController* ai, int32_t fromLane) {
    if (!ai || lanesFrame_ != engine::Time::frameCount()) return;
    if (moveInLane(ai, fromLane)) return;
    // For fromLane 2 the lanes are visited in the order 2, 3, 0, 1.
    for (int32_t l = 0; l < 4; ++l) {
        // Its old lane first; a vehicle the index does not hold where expected is looked for everywhere.
        auto& lane = lanes_[static_cast<size_t>(l == 0 ? std::clamp(fromLane, 0, 3) : (std::clamp(fromLane, 0, 3) + l) % 4)];
        auto it = std::find_if(lane.begin(), lane.end(), [ai](const LaneEntry& e) { return e.ai == ai; });
        if (it == lane.end()) continue;
        LaneEntry e = *it;
        e.z = liveZ(ai);
        lane.erase(it);
        if (ai->isActive() && ai->currentLaneIndex >= 0 && ai->currentLaneIndex <= 3) {
            insertInLane(e);
            indexed(ai, e.z);
        }
        return;
    }
    // No lane holds the vehicle, for instance because it was not driving when the index was built,
    // so the index is given up and the next query makes a new one.
    lanesFrame_ = -1;
}

// Looks in every lane, so it does not depend on the vehicle's current lane index. The half-length
// and drift bounds stay as they are, since they still cover the remaining entries.
void TrafficController::dropFromLanes(const AIController* ai) {
    if (lanesFrame_ != engine::Time::frameCount()) return;
    for (auto& lane : lanes_)
        std::erase_if(lane, [ai](const LaneEntry& e) { return e.ai == ai; });
}

// Picks the nearest vehicle by centre distance in the asker's direction of travel, then reports
// its near end. The outputs are zeroed first, so a false result leaves them at zero.
bool TrafficController::getNextCar(AIController* thisCar, float& positionZ, float& speed, bool& isPolice) const {
    positionZ = 0;
    speed = 0;
    isPolice = false;
    if (!thisCar) return false;
    const int32_t lane = thisCar->currentLaneIndex;
    const float z = liveZ(thisCar);
    const AIController* nearest = nullptr;
    float nearestDistance = kNone;
    if (lane >= 0 && lane <= 3) {
        // The neighbours of z in the lane, walked away from it while they are as near as the nearest
        // found; of equally near ones the first on the road wins, as in a walk over the road.
        const auto& entries = laneIndex()[static_cast<size_t>(lane)];
        // Points at the first entry strictly beyond z. An oncoming asker walks down from the entry
        // before it, which may share its z and is then skipped for having no positive distance.
        const auto ahead =
            searchFrom(entries, thisCar->laneHints_[static_cast<size_t>(lane)], [z](const LaneEntry& e) { return !(z < e.z); });
        size_t nearestArrival = 0;
        const auto consider = [&](const LaneEntry& e) {
            AIController* o = e.ai;
            // An entry's vehicle may have changed state since it was indexed, so it is checked
            // again; returning true continues the walk.
            if (o == thisCar || !o->isActive() || o->currentLaneIndex != lane) return true;
            const float oz = e.z;
            const float d = thisCar->isSameDirection ? oz - z : z - oz;
            if (!(d > 0)) return true;
            if (nearest && d > nearestDistance) return false;
            // At equal distance the earlier arrival wins: with arrivals 7 and then 3 both 20 away,
            // 3 is kept.
            if (d < nearestDistance || e.arrival < nearestArrival) {
                nearestDistance = d;
                nearest = o;
                nearestArrival = e.arrival;
            }
            return true;
        };
        if (thisCar->isSameDirection) {
            for (auto it = ahead; it != entries.end() && consider(*it);) ++it;
        } else {
            for (auto it = ahead; it != entries.begin() && consider(*(it - 1));) --it;
        }
    } else {
        forEachActive([&](AIController* o) {
            if (o == thisCar || o->currentLaneIndex != lane) return;
            const float oz = liveZ(o);
            const float d = thisCar->isSameDirection ? oz - z : z - oz;
            if (d > 0 && d < nearestDistance) {
                nearestDistance = d;
                nearest = o;
            }
        });
    }

    const CarController* car = carController.get();
    // Only same-direction askers see the bike, and it must be strictly nearer than the vehicle
    // found; `isPolice` then stays false.
    if (car && thisCar->isSameDirection && car->currentLaneIndex == lane) {
        const float bz = car->getPosition().z;
        const float d = bz - z;
        if (d > 0 && d < nearestDistance) {
            positionZ = bz - car->halfLength;
            speed = car->currentSpeed;
            return true;
        }
    }
    if (!nearest) return false;
    // The near end of the vehicle ahead: its back for a same-direction asker, its front for an oncoming one.
    positionZ = thisCar->isSameDirection ? liveZ(nearest) - nearest->halfLength : liveZ(nearest) + nearest->halfLength;
    speed = nearest->speed;
    isPolice = nearest->type == AIType::POLICE;
    return true;
}

// True means the lane has room around `aiCar`. `distance` is then the z of the nearest back ahead,
// not the length of a gap.
bool TrafficController::getAICarInArea(int32_t laneIndex, AIController* aiCar, float& speed, float& distance) const {
    speed = 0;
    distance = 0;
    if (!aiCar) return false;
    const float back = aiCar->positionZ - aiCar->halfLength;
    const float front = aiCar->positionZ + aiCar->halfLength;
    // The one-unit margin grows by the speed difference, up to 200, on the side where the two
    // close in. With `aiCar` at speed 30, a vehicle behind doing 50 blocks from up to 21 units
    // back.
    const auto inWindow = [&](float otherFront, float otherBack, float otherSpeed) {
        const float closingFromBehind = Mathf::Clamp(otherSpeed - aiCar->speed, 0.0f, 200.0f);
        const float closingAhead = Mathf::Clamp(aiCar->speed - otherSpeed, 0.0f, 200.0f);
        return otherFront >= back - 1 - closingFromBehind && otherBack <= front + 1 + closingAhead;
    };

    bool blocked = false;
    float nearestBack = kNone;
    float nearestSpeed = kNone;
    for (const auto& h : activeAI) {
        const AIController* o = h.get();
        if (!o || !o->isActive() || o == aiCar || o->currentLaneIndex != laneIndex) continue;
        const float oz = liveZ(o);
        const float oFront = oz + o->halfLength;
        const float oBack = oz - o->halfLength;
        if (inWindow(oFront, oBack, o->speed)) {
            // Stopping early leaves `nearestBack` incomplete, which does no harm because every
            // path with `blocked` set returns false.
            blocked = true;
            break;
        }
        if (oBack > front && oBack < nearestBack) {
            nearestBack = oBack;
            nearestSpeed = o->speed;
        }
    }

    const CarController* car = carController.get();
    // For a police asker the bike neither blocks the lane nor counts as the nearest back.
    if (car && car->currentLaneIndex == laneIndex && aiCar->type != AIType::POLICE) {
        const float bz = car->getPosition().z;
        const float bFront = bz + car->halfLength;
        const float bBack = bz - car->halfLength;
        if (inWindow(bFront, bBack, car->currentSpeed)) return false;
        if (bBack > front && bBack < nearestBack) {
            if (blocked) return false;
            distance = bBack;
            speed = car->currentSpeed;
            return true;
        }
    }
    if (blocked) return false;
    distance = nearestBack;
    speed = nearestSpeed;
    return true;
}

// Tests only the space beside the vehicle with a fixed margin of 1, ignoring speeds. At z 100 with
// half length 2 the window is 97 to 103, so a front at 97.5 blocks and one at 96.5 does not.
bool TrafficController::checkLaneAvailable(int32_t laneIndex, AIController* aiCar) const {
    if (!aiCar) return false;
    const float back = aiCar->positionZ - aiCar->halfLength;
    const float front = aiCar->positionZ + aiCar->halfLength;
    const auto inWindow = [&](float z, float halfLength) { return z + halfLength >= back - 1 && z - halfLength <= front + 1; };
    bool free = true;
    if (laneIndex >= 0 && laneIndex <= 3) {
        // Only vehicles whose z is within the longest half length of the window can reach into it.
        const auto& entries = this->laneIndex()[static_cast<size_t>(laneIndex)];
        // Reaches one unit further than the window needs, to absorb rounding. With a back at 98
        // and a longest half of 5 the walk starts at z 91.
        const float from = back - 2 - longestHalf_;
        const float to = front + 2 + longestHalf_;
        auto it = searchFrom(entries, aiCar->laneHints_[static_cast<size_t>(laneIndex)],
                             [from](const LaneEntry& e) { return e.z < from; });
        for (; free && it != entries.end() && it->z <= to; ++it) {
            const AIController* o = it->ai;
            if (o->isActive() && o->currentLaneIndex == laneIndex && inWindow(it->z, o->halfLength)) free = false;
        }
    } else {
        forEachActive([&](AIController* o) {
            if (free && o->currentLaneIndex == laneIndex && inWindow(liveZ(o), o->halfLength)) free = false;
        });
    }
    if (!free) return false;
    const CarController* car = carController.get();
    // Unlike in getAICarInArea, the bike blocks police here too.
    if (car && car->currentLaneIndex == laneIndex && inWindow(car->getPosition().z, car->halfLength)) return false;
    return true;
}

int32_t TrafficController::findBestLaneForSpeed(AIController* firstCarController) {
    AIController* car = firstCarController;
    if (!car) return 0;
    const int32_t myLane = std::clamp(car->currentLaneIndex, 0, 3);
    const float z = liveZ(car);
    const float carFront = z + car->halfLength;
    const float carBack = z - car->halfLength;

    // The records are a shared member overwritten by each call, so they describe only the latest
    // asker.
    for (FrontCarData& lane : nextCarDistance) lane.Reset();
    const auto consider = [&](int32_t lane, float front, float back) {
        if (lane < 0 || lane > 3) return;
        FrontCarData& rec = nextCarDistance[static_cast<size_t>(lane)];
        // Comparing with the car's back rather than its front also counts vehicles alongside it.
        if (front > carBack && front < rec.frontPosZ) {
            rec.frontPosZ = front;
            rec.backPosZ = back;
        }
    };
    const LaneIndex& lanes = laneIndex();
    // The bounded search needs each front to be at or beyond its `positionZ`; a negative half
    // length breaks that, so the whole road is walked.
    if (shortestHalf_ < 0) {
        forEachActive([&](AIController* o) {
            if (o != car) consider(o->currentLaneIndex, o->positionZ + o->halfLength, o->positionZ - o->halfLength);
        });
    } else {
        // The nearest front past the car's back in each lane, read from `positionZ`: the index holds
        // every vehicle within `positionDrift_` of it, so only the entries around the car's back can
        // hold it. Of equal fronts the first on the road wins, as in a walk over the road.
        const float slack = longestHalf_ + positionDrift_ + 1 + std::fabs(carBack) * 1e-5f;
        const float rounding = positionDrift_ + 1 + std::fabs(carBack) * 1e-5f;
        for (int32_t l = 0; l < 4; ++l) {
            const auto& entries = lanes[static_cast<size_t>(l)];
            FrontCarData& rec = nextCarDistance[static_cast<size_t>(l)];
            size_t recArrival = 0;
            bool found = false;
            // Past this z no entry can hold a nearer front than the one found; worked out as it changes.
            float stopAt = 0;
            // With the car's back at 98, a longest half of 5 and a drift of 3, this is about 89. A
            // front past 98 means a `positionZ` above 93, hence an entry above 90, so none is
            // missed.
            const float from = carBack - slack;
            auto it = searchFrom(entries, car->laneHints_[static_cast<size_t>(l)], [from](const LaneEntry& e) { return e.z < from; });
            for (; it != entries.end() && !(found && it->z > stopAt); ++it) {
                const AIController* o = it->ai;
                if (o == car || !o->isActive() || o->currentLaneIndex != l) continue;
                const float front = o->positionZ + o->halfLength;
                if (!(front > carBack)) continue;
                if (front < rec.frontPosZ || (found && front == rec.frontPosZ && it->arrival < recArrival)) {
                    rec.frontPosZ = front;
                    rec.backPosZ = o->positionZ - o->halfLength;
                    recArrival = it->arrival;
                    found = true;
                    // For a front found at 120 and a drift of 3 the walk ends just past z 124: an
                    // entry beyond that has its `positionZ`, and so its front, beyond 121.
                    stopAt = rec.frontPosZ + rounding + std::fabs(rec.frontPosZ) * 1e-5f;
                }
            }
        }
    }
    if (const CarController* bike = carController.get()) {
        const float bz = bike->getPosition().z;
        consider(bike->currentLaneIndex, bz + bike->halfLength, bz - bike->halfLength);
    }

    const auto backOf = [&](int32_t lane) { return nextCarDistance[static_cast<size_t>(lane)].backPosZ; };
    // More than 100 units between the car's front and the next back is room enough to stay.
    if (backOf(myLane) - carFront > 100) return myLane;

    int32_t best = myLane;
    float bestBack = 0;
    for (int32_t i = 0; i < 4; ++i) {
        // The strict comparison gives ties to the lower lane index, and the car's own lane stands
        // when no back lies above 0.
        if (backOf(i) > bestBack) {
            bestBack = backOf(i);
            best = i;
        }
    }

    // Grows with speed and lanes to cross: at speed 50 and two lanes away it is 10 * 2 = 20, while
    // at speed 2 the clamp makes it 1 per lane.
    const float margin = Mathf::Clamp(car->speed / 5, 1.0f, 20.0f) * static_cast<float>(std::abs(best - myLane));
    int32_t adjacent;
    int32_t twoAway;
    if (best <= myLane - 2) {
        adjacent = myLane - 1;
        twoAway = myLane - 2;
    } else if (best <= myLane + 1) {
        // The own lane or a direct neighbour is returned without the margin test.
        return best;
    } else {
        adjacent = myLane + 1;
        twoAway = myLane + 2;
    }
    // A farther lane is reached through the neighbour, so too little room there keeps the car in
    // its lane.
    if (backOf(adjacent) < carFront + margin) return myLane;
    if (backOf(twoAway) >= carFront + margin) return best;
    return backOf(myLane) > backOf(adjacent) ? adjacent : myLane;
}
