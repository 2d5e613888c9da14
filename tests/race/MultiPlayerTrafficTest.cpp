/*
 * Drives the online traffic controller frame by frame and checks the layout it derives from a
 * match seed and speed, plus the laps vehicles make around the player's bike. Each test places a
 * bike, then starts a controller through a helper that publishes the match data first, since the
 * layout is computed from it. Expectations rest on one model: a vehicle owns a stretch of one
 * lane, and its z is a position in that stretch plus its lap number times the layout length.
 * Moving the bike is what makes laps advance, so most tests steer vehicles by placing the bike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "online/MultiplayerConnection.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "race/MultiPlayerTrafficController.h"
#include "TrafficFixture.h"

namespace {
// The seeded values of one vehicle, copied out so a layout can be compared after its controller is
// destroyed. The defaulted comparison is exact, floats included, so the same seed must give
// bit-for-bit equal arithmetic and not merely close results.
struct Slot {
    int32_t lane;
    float min, max, phase, xOffset;
    bool operator==(const Slot&) const = default;
};

// The counts add up to 12 over 8 entries, so a layout that honoured them would fail the size
// check. The repeated hatch_pico must get a second vehicle and not be merged with the first.
const std::vector<TrafficCar> kCars = {{"hatch_pico", 4, AIType::NORMAL}, {"sedan_meridian", 1, AIType::NORMAL},
                                       {"vdl_bus", 2, AIType::LONG},     {"sport_vanta", 1, AIType::SPORT},
                                       {"taxi_city", 1, AIType::NORMAL}, {"daf_xf", 1, AIType::LONG},
                                       {"van_cargo", 1, AIType::NORMAL}, {"hatch_pico", 1, AIType::NORMAL}};
}  // namespace

class MultiPlayerTrafficTest : public TrafficFixture {
protected:
    void SetUp() override {
        TrafficFixture::SetUp();
        ApplicationData::currentGameType = GameType::Multiplayer;
    }

    // The match data and the car list are both in place before the object is activated, and one
    // step then lets the controller start. Every call replaces the shared match data. The engine
    // object owns the returned controller, so the pointer must not be used once that object is
    // destroyed.
    MultiPlayerTrafficController* startOnline(int32_t seed, float speed, std::vector<TrafficCar> cars = kCars) {
        auto match = std::make_shared<GameData>();
        match->Seed = seed;
        match->Speed = speed;
        MultiplayerConnection::GameData = match;
        engine::GameObject* go = engine::GameObject::create("MultiPlayerTrafficController");
        go->SetActive(false);
        auto* t = go->AddComponent<MultiPlayerTrafficController>();
        t->trafficCars = std::move(cars);
        go->SetActive(true);
        step();
        return t;
    }

    static std::vector<Slot> slots(const MultiPlayerTrafficController* t) {
        std::vector<Slot> out;
        for (const auto& h : t->aiControllers) {
            const AIController* ai = h.get();
            out.push_back({ai->currentLaneIndex, ai->multiplayerPositionMin, ai->multiplayerPositionMax, ai->multiplayerSinOffset,
                           ai->multiplayerXOffset});
        }
        return out;
    }
};

TEST_F(MultiPlayerTrafficTest, SameSeedLaysOutTheSameTrafficAndGivesTheGeneratorBack) {
    makeBike(1.45f, 0);
    // Seeding and then drawing once leaves the generator in mid-sequence, so the later comparison
    // catches a controller that merely reseeds instead of restoring the saved state.
    engine::Random::InitState(999);
    (void)engine::Random::value();
    const engine::RandomGenerator::State before = engine::Random::state();
    MultiPlayerTrafficController* first = startOnline(4242, 1.0f);
    EXPECT_EQ(engine::Random::state(), before);
    ASSERT_EQ(first->aiControllers.size(), kCars.size());  // one vehicle per line, counts ignored
    const std::vector<Slot> a = slots(first);
    const float length = first->totalLength;
    engine::Destroy(first->gameObject());
    step();

    engine::Random::InitState(12345);  // a different state before must not matter
    MultiPlayerTrafficController* second = startOnline(4242, 1.0f);
    EXPECT_EQ(slots(second), a);
    EXPECT_FLOAT_EQ(second->totalLength, length);
    engine::Destroy(second->gameObject());
    step();

    MultiPlayerTrafficController* other = startOnline(4243, 1.0f);
    EXPECT_NE(slots(other), a);
}

TEST_F(MultiPlayerTrafficTest, LayoutFillsTheShortestLaneAndKeepsEveryFootprintInsideItsBlock) {
    makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(7, 0.5f);
    // Running end of each lane, rebuilt in vehicle order. Each block must start exactly where the
    // previous one in its lane ended, so neither gaps nor overlaps pass.
    std::array<float, 4> laid{};
    for (const auto& h : t->aiControllers) {
        const AIController* ai = h.get();
        // The slot limits bound the vehicle's centre, so half a length is added at each end to get
        // the road it occupies. At speed 0.5 a block is the vehicle's length plus 60 to 150.
        const float block = ai->multiplayerPositionMax + ai->halfLength - (ai->multiplayerPositionMin - ai->halfLength);
        const float b = 2 * ai->halfLength + 40 + 40 * 0.5f;
        EXPECT_GE(block, b - 1e-3f);
        EXPECT_LE(block, b + 40 + 50 + 1e-3f);
        EXPECT_FLOAT_EQ(ai->multiplayerPositionMin - ai->halfLength, laid[static_cast<size_t>(ai->currentLaneIndex)]);
        if (ai->level < 3) EXPECT_EQ(ai->multiplayerXOffset, 0);
        else EXPECT_LE(std::fabs(ai->multiplayerXOffset), 0.4f);
        EXPECT_GE(ai->multiplayerSinOffset, 0);
        EXPECT_LE(ai->multiplayerSinOffset, 40);
        laid[static_cast<size_t>(ai->currentLaneIndex)] += block;
    }
    EXPECT_FLOAT_EQ(t->totalLength, *std::max_element(laid.begin(), laid.end()));
    // Global speed is 50 times the match speed, hence 25 for 0.5.
    EXPECT_FLOAT_EQ(t->globalSpeed, 25);
}

TEST_F(MultiPlayerTrafficTest, SpeedZeroOnlyDriftsInsideTheSlots) {
    CarController* bike = makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(11, 0.0f);
    EXPECT_FLOAT_EQ(t->globalSpeed, 0);
    for (const auto& h : t->aiControllers) {
        const AIController* ai = h.get();
        const float block = ai->multiplayerPositionMax - ai->multiplayerPositionMin + 2 * ai->halfLength;
        EXPECT_GE(block, 2 * ai->halfLength + 40 - 1e-3f);
        EXPECT_LE(block, 2 * ai->halfLength + 80 + 1e-3f);
    }
    for (int second = 0; second < 5; ++second) {
        step(60);
        for (const auto& h : t->aiControllers) {
            const AIController* ai = h.get();
            // Taking the lap part off z leaves the position within the slot, which must stay
            // between the limits whichever lap the vehicle is on.
            const float local = z(ai) - static_cast<float>(ai->multiplayerOffset) * t->totalLength;
            EXPECT_GE(local, ai->multiplayerPositionMin - 1e-2f);
            EXPECT_LE(local, ai->multiplayerPositionMax + 1e-2f);
            EXPECT_GE(z(ai), bike->getPosition().z - 120 - 1e-2f);
        }
    }
}

TEST_F(MultiPlayerTrafficTest, VehicleLeftBehindComesBackOneLapAheadOneLaneRight) {
    CarController* bike = makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(5, 0.0f);
    AIController* ai = t->aiAt(0);
    ASSERT_NE(ai, nullptr);
    const int32_t k0 = ai->multiplayerOffset;
    const float z0 = z(ai);
    const float x0 = x(ai);
    // Put the bike just far enough ahead that the vehicle is more than 120 behind it.
    placeBike(bike, 1.45f, z0 + 121);
    step();
    EXPECT_EQ(ai->multiplayerOffset, k0 + 1);
    EXPECT_NEAR(z(ai), z0 + t->totalLength, 0.5f);
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // modulo. With lap -1 and lane 0, -1 % 4 gives -1, which becomes lane 3.
    const int32_t lane0 = ((k0 + ai->currentLaneIndex) % 4 + 4) % 4;
    EXPECT_FLOAT_EQ(x0, TrafficController::lanePositions[static_cast<size_t>(lane0)] + ai->multiplayerXOffset);
    // The lane depends on lap plus lane index, so one more lap shifts the vehicle one lane,
    // wrapping from 3 to 0, while its sideways offset is kept.
    EXPECT_FLOAT_EQ(x(ai), TrafficController::lanePositions[static_cast<size_t>((lane0 + 1) % 4)] + ai->multiplayerXOffset);
}

TEST_F(MultiPlayerTrafficTest, VehicleCrashedInALapStaysFrozenThenComesBackRefreshed) {
    CarController* bike = makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(5, 0.0f);
    AIController* ai = t->aiAt(1);
    ASSERT_NE(ai, nullptr);
    // Move the bike so the vehicle sits in lap offset 3: half a lap of margin for its drift.
    const float p = z(ai) - static_cast<float>(ai->multiplayerOffset) * t->totalLength;
    // A vehicle takes the lowest lap that keeps it no more than 120 behind the bike. Here that
    // limit is p plus 2.5 lengths: lap 2 falls half a length short and lap 3 clears it by half.
    placeBike(bike, 1.45f, p + 120 + 2.5f * t->totalLength);
    step();
    ASSERT_EQ(ai->multiplayerOffset, 3);
    ai->setIsCrashed(true);
    // Switched off by hand so that finding it on again later proves the refresh restored it.
    ai->isColliderEnabled = false;
    EXPECT_EQ(ai->multiplayerCrashedOffsets, std::vector<int32_t>{3});
    // One unit off the slot position, so a vehicle still driven by its slot would be pulled away
    // from here and fail the check after 30 steps.
    const engine::Vector3 crashPlace{2.0f, 0, z(ai) + 1};
    ai->transform().setPosition(crashPlace);
    step(30);
    EXPECT_EQ(ai->multiplayerOffset, 3);
    EXPECT_FLOAT_EQ(z(ai), crashPlace.z);

    // The limit moves to 3.5 lengths, making lap 4 the lowest that fits. The crash was recorded
    // for lap 3 only, so the vehicle returns to its slot and the record is cleared.
    placeBike(bike, 1.45f, p + 120 + 3.5f * t->totalLength);
    step();
    EXPECT_EQ(ai->multiplayerOffset, 4);
    EXPECT_FALSE(ai->isCrashed());
    EXPECT_TRUE(ai->isColliderEnabled);
    EXPECT_TRUE(ai->multiplayerCrashedOffsets.empty());
    EXPECT_NE(z(ai), crashPlace.z);
}

TEST_F(MultiPlayerTrafficTest, WorldWrapMovesTheWholeLayoutBack) {
    makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(5, 1.0f);
    ASSERT_TRUE(RaceHooks::moveTrafficToStart);
    RaceHooks::moveTrafficToStart(levelLength);
    EXPECT_FLOAT_EQ(t->levelOffset, -levelLength);
}

TEST_F(MultiPlayerTrafficTest, LaneChoiceTakesTheLowestLaneOnATie) {
    makeBike(1.45f, 0);
    // An empty car list keeps the layout from adding vehicles, so lane lengths can be set by hand
    // and any index lookup has to return null.
    MultiPlayerTrafficController* t = startOnline(5, 1.0f, {});
    struct Case {
        std::array<float, 4> lengths;
        int32_t shortest, longest;
    };
    // In {5, 3, 3, 5} lanes 1 and 2 tie for shortest and lanes 0 and 3 for longest, giving 1 and
    // 0. Online clients must break ties alike or their layouts would differ.
    for (const Case& c : {Case{{0, 0, 0, 0}, 0, 0}, Case{{5, 3, 3, 5}, 1, 0}, Case{{1, 2, 9, 9}, 0, 2}}) {
        t->laneLengths = c.lengths;
        EXPECT_EQ(t->shortestLengthLane(), c.shortest);
        EXPECT_EQ(t->longestLengthLane(), c.longest);
    }
    EXPECT_EQ(t->aiAt(0), nullptr);
    EXPECT_EQ(t->aiAt(-1), nullptr);
}

// A match speed the layout cannot use is refused with a line and the traffic is laid out still;
// every seed is a seed.
TEST_F(MultiPlayerTrafficTest, AnUnusableMatchSpeedLaysTheTrafficOutStandingStill) {
    makeBike(1.45f, 0);
    // 3.0e38 is a finite float, but 50 times it overflows to infinity, so checking only the match
    // speed for finiteness would let it through.
    for (float speed : {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity(), 3.0e38f}) {
        SCOPED_TRACE(speed);
        // Cleared on each pass, otherwise the line logged for the previous speed would satisfy the
        // check.
        engine::Debug::clear();
        MultiPlayerTrafficController* t = startOnline(-77, speed);
        EXPECT_TRUE(engine::Debug::contains("match speed"));
        EXPECT_FLOAT_EQ(t->globalSpeed, 0);
        EXPECT_TRUE(std::isfinite(t->totalLength));
        EXPECT_GT(t->totalLength, 0);
        for (const auto& h : t->aiControllers) {
            EXPECT_TRUE(std::isfinite(z(h.get())));
            EXPECT_TRUE(std::isfinite(h->speed));
        }
        engine::Destroy(t->gameObject());
        step();
    }
    engine::Debug::clear();
    MultiPlayerTrafficController* fine = startOnline(-77, 2.5f);
    EXPECT_FALSE(engine::Debug::contains("match speed"));
    EXPECT_FLOAT_EQ(fine->globalSpeed, 125);
}

// A vehicle's speed is its motion along its slot: the jump to the next lap and the world wrap
// move it without speeding it up.
TEST_F(MultiPlayerTrafficTest, LapJumpsAndTheWorldWrapGiveNoSpeedSpike) {
    CarController* bike = makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(5, 1.0f);
    AIController* ai = t->aiAt(0);
    ASSERT_NE(ai, nullptr);
    step(5);
    const float cruising = ai->speed;
    // Wide bounds around the global speed of 50 make sure the vehicle is really moving, since the
    // later comparisons would mean little at a standstill.
    ASSERT_GT(cruising, 50);
    ASSERT_LT(cruising, 200);

    const int32_t k0 = ai->multiplayerOffset;
    placeBike(bike, 1.45f, z(ai) + 121);
    step();
    ASSERT_EQ(ai->multiplayerOffset, k0 + 1);
    EXPECT_NEAR(ai->speed, cruising, 5);

    step(5);
    const float before = z(ai);
    // The bike has to go back along with the traffic. Left in place, it would be a whole level
    // ahead and the vehicles would jump laps to catch up, hiding the wrap.
    placeBike(bike, 1.45f, bike->getPosition().z - levelLength);
    RaceHooks::moveTrafficToStart(levelLength);
    step();
    // Half a level is enough to prove the wrap happened while leaving room for the distance driven
    // in that step.
    ASSERT_LT(z(ai), before - levelLength / 2);
    EXPECT_NEAR(ai->speed, cruising, 5);
}

// The contact a vehicle has open with the bike ends when the vehicle is refreshed for its next
// lap, and a wreck that has blinked out ends it once, not again every frame.
TEST_F(MultiPlayerTrafficTest, OpenContactsEndOnceOnline) {
    CarController* bike = makeBike(1.45f, 0);
    MultiPlayerTrafficController* t = startOnline(5, 0.0f);
    AIController* ai = t->aiAt(0);
    ASSERT_NE(ai, nullptr);
    placeBike(bike, x(ai), z(ai));
    step();
    ASSERT_NE(ai->lastCollision, CollisionType::NONE);
    // The bike still overlaps the vehicle here, so the exit comes from the refresh itself and not
    // from the two moving apart.
    t->makeReusable(ai);
    EXPECT_EQ(ai->lastCollision, CollisionType::NONE);
    EXPECT_EQ(countReports("exit"), 1u);

    // Emptied so the second count starts from zero. The next step opens a new contact because the
    // bike has not moved.
    reports.clear();
    step();
    ASSERT_NE(ai->lastCollision, CollisionType::NONE);
    ai->setIsCrashed(true);
    placeBike(bike, x(ai), z(ai));
    step(120);
    EXPECT_EQ(countReports("exit"), 1u);
    // Confirms the 120 steps ran past the end of the blinking, so the single exit above also
    // covers frames after the wreck disappeared.
    EXPECT_GT(ai->totalBlinkDuration, AIController::invulnerableDuration);
}
