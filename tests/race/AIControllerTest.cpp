/*
 * Runs AI vehicles on a test road with a bike on it and checks how they choose a speed, change
 * lanes, leave the road and show gears, tyres and lights. A test places vehicles by lane and
 * distance, sets their fields by hand, then either calls one decision directly or lets step() run
 * whole frames. Table cases sit just on either side of a limit, so a moved threshold shows up.
 * Game type, road, weather and status are static state that the vehicles read, so a test sets them
 * before the frames or calls that depend on them.
 */
#include <cmath>

#include "platform/Audio.h"
#include "platform/Random.h"
#include "race/LevelController.h"
#include "race/TrafficFixture.h"

class AIControllerTest : public TrafficFixture {
protected:
    void SetUp() override {
        TrafficFixture::SetUp();
        // The bike's x of 1.45 is the middle of lane 2; lane 1 lies at -1.45.
        car = makeBike(1.45f, 0, 0);
        traffic = startController();
    }

    // A vehicle with its driving rates set as on placement, speed fixed at `speed`.
    AIController* driving(int lane, float z, float speed, float top, AIType type = AIType::NORMAL, bool action = false) {
        AIController* ai = makeVehicle(traffic, lane, z, speed, type);
        ai->minSpeed = ai->maxSpeed = top;
        ai->actionMode = action;
        ai->trafficSpeed = 1;
        ai->setProperties(true);
        ai->speed = speed;
        ai->targetSpeed = top;
        return ai;
    }

    CarController* car = nullptr;
    TrafficController* traffic = nullptr;
};

struct FrontCase {
    const char* label;
    float speed;       // the rear car's; its top speed is 100
    float gap;         // from its front to the reported back of the car ahead
    float frontSpeed;
    bool switching;    // a lane change is under way
    // Differs from the starting speed only in the cases where the vehicle is slowed at once
    // instead of braking over the following frames.
    float wantSpeed;   // after the decision
    float wantTarget;
    bool emergency;
    bool oncoming = false;  // both drive toward the bike; "ahead" is then the smaller z
};
// GoogleTest finds PrintTo through the argument's namespace, so it has to be declared in the same
// namespace as the case type.
void PrintTo(const FrontCase& c, std::ostream* os) { *os << c.label; }

class FrontCarTest : public AIControllerTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(FrontCarTest, TargetSpeedFollowsTheCarAhead) {
    const FrontCase& c = GetParam();
    AIController* rear = makeVehicle(traffic, 1, 100, c.speed);
    rear->topSpeed = 100;
    rear->isSameDirection = !c.oncoming;
    // The two 2s are the distances from each vehicle's centre to its near end. With a gap of 10
    // the other car stands at 114: the rear car's front is at 102 and the back ahead is at 112.
    const float ahead = 2 + c.gap + 2;
    // An oncoming pair is mirrored: the car ahead is placed at the smaller z, and both are marked
    // as driving against the bike.
    makeVehicle(traffic, 1, c.oncoming ? 100 - ahead : 100 + ahead, c.frontSpeed)->isSameDirection = !c.oncoming;
    if (c.switching) {
        // Full mobility lets the lane change start at once, without the waiting time that less
        // mobile cars have.
        rear->trafficMobility = 1;
        ASSERT_TRUE(rear->changeLane(2));
    }
    // One direct call and no frames, so the speeds compared below are the decision itself, before
    // any acceleration or braking.
    rear->checkFrontCar();
    EXPECT_FLOAT_EQ(rear->speed, c.wantSpeed);
    EXPECT_FLOAT_EQ(rear->targetSpeed, c.wantTarget);
    EXPECT_EQ(rear->emergencyBrake(), c.emergency);
}

// Range and safe distance at speed 20: 45 and 10 + (20 - s); at speed 60: 45 and 10 + (60 - s).
INSTANTIATE_TEST_SUITE_P(
    Table, FrontCarTest,
    ::testing::Values(FrontCase{"ComputedEightBecomesFifteen", 20, 5, 8.9f, false, 20, 15, true},
                      FrontCase{"OverlapFasterRearHalvesAtOnce", 60, -1, 40, false, 20, 20, true},
                      FrontCase{"OverlapSlowerRearKeepsGoing", 30, -1, 40, false, 30, 100, false},
                      FrontCase{"CloseWhileSwitching", 60, 2, 40, true, 32, 32, true},
                      FrontCase{"CloseWithoutRoomStaysPut", 60, 2, 40, false, 60, 100, false},
                      FrontCase{"InsideSafeDistanceBrakes", 60, 10, 40, false, 60, 36, true},
                      FrontCase{"AtSafeDistanceFollows", 60, 31, 40, false, 60, 40, false},
                      FrontCase{"BeyondRangeFree", 60, 46, 40, false, 60, 100, false},
                      // An oncoming vehicle measures to the near end of the one ahead of it.
                      FrontCase{"OncomingOverlapHalvesAtOnce", 60, -1, 40, false, 20, 20, true, true},
                      FrontCase{"OncomingAtSafeDistanceFollows", 60, 31, 40, false, 60, 40, false, true},
                      FrontCase{"OncomingBeyondRangeFree", 60, 46, 40, false, 60, 100, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(AIControllerTest, OncomingVehiclesNeverChangeLanes) {
    AIController* ai = makeVehicle(traffic, 1, 100, 50);
    ai->isSameDirection = false;
    // Full mobility rules out the waiting time as the cause of a refusal, leaving the direction.
    ai->trafficMobility = 1;
    EXPECT_FALSE(ai->handleLaneChange(0, 0));
    EXPECT_FALSE(ai->forceLaneChange(0));
    EXPECT_FALSE(ai->forceLaneChange(-1));
    EXPECT_FALSE(ai->isSwitchingLane());
}

struct IntervalCase {
    float mobility;
    // Seconds from one start to the next. Both rows fit 10 * (1 - mobility): 0.6 gives 4 and 0.3
    // gives 7.
    float interval;
};
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << "mobility " << c.mobility; }

class LaneChangeIntervalTest : public AIControllerTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(LaneChangeIntervalTest, OrdinaryCarsWaitBetweenLaneChanges) {
    AIController* ai = makeVehicle(traffic, 1, 100, 0);
    ai->trafficMobility = GetParam().mobility;
    float first = -1;
    // changeLane() is asked again and again until it agrees, so the time read afterwards is when
    // the change began. The same wait applies before the very first change, counted from time 0.
    ASSERT_TRUE(stepUntil([&] { return ai->changeLane(2); }, 1000));
    first = engine::Time::time();
    EXPECT_NEAR(first, GetParam().interval, 1.5f / 60);
    ASSERT_TRUE(stepUntil([&] { return !ai->isSwitchingLane(); }, 400));
    ASSERT_TRUE(stepUntil([&] { return ai->changeLane(1); }, 1000));
    // The interval runs from the start of the first change and not from its end, so time spent
    // moving over counts toward the wait. The tolerance is one and a half frames.
    EXPECT_NEAR(engine::Time::time() - first, GetParam().interval, 1.5f / 60);
}

INSTANTIATE_TEST_SUITE_P(Mobility, LaneChangeIntervalTest, ::testing::Values(IntervalCase{0.6f, 4}, IntervalCase{0.3f, 7}));

TEST_F(AIControllerTest, LaneChangeEasesIntoTheNewLaneAndFlashesTheSignal) {
    engine::GameObject* left = engine::GameObject::create("blinker_left", traffic->gameObject());
    engine::GameObject* right = engine::GameObject::create("blinker_right", traffic->gameObject());
    AIController* ai = makeVehicle(traffic, 1, 100, 0);
    ai->blinkerLeft.reset(left);
    ai->blinkerRight.reset(right);
    ai->setup();
    ai->trafficMobility = 1;
    ASSERT_TRUE(ai->changeLane(2));
    // Three seconds are 180 frames. The loop below covers the first 90, where easing has reached
    // the middle between -1.45 and 1.45, and the later 92 go just past the end.
    EXPECT_FLOAT_EQ(ai->laneChangeDuration(), 3);  // standing still: the slowest change
    int rightOn = 0;
    for (int i = 0; i < 90; ++i) {
        step();
        rightOn += right->activeSelf() ? 1 : 0;
        EXPECT_FALSE(left->activeSelf());
    }
    EXPECT_NEAR(x(ai), 0, 0.05f);  // halfway at half the duration
    // A steady light would count 90 and a dead one 0; the wide bounds in between accept a flashing
    // signal without fixing its rhythm.
    EXPECT_GT(rightOn, 20);
    EXPECT_LT(rightOn, 70);
    step(92);
    EXPECT_FALSE(ai->isSwitchingLane());
    EXPECT_NEAR(x(ai), 1.45f, 0.01f);
    EXPECT_EQ(ai->currentLaneIndex, 2);
    EXPECT_FALSE(right->activeSelf());
}

TEST_F(AIControllerTest, LaneChangeTurnsBackWhenTheTargetLaneFills) {
    AIController* ai = makeVehicle(traffic, 1, 100, 0);
    ai->trafficMobility = 1;
    ASSERT_TRUE(ai->changeLane(2));
    step(30);
    // After half a second of a three-second change the vehicle is still on its old side, which the
    // way back relies on.
    ASSERT_LT(x(ai), 0);
    // One unit ahead in the target lane is practically alongside, so the move can no longer be
    // completed.
    makeVehicle(traffic, 2, 101, 0);
    step();
    EXPECT_EQ(ai->targetLaneIndex, 1);
    EXPECT_TRUE(ai->isSwitchingLane());
    // Turning back is a new, shorter move of one second; the 65 frames below cover its 60 with a
    // little to spare.
    EXPECT_FLOAT_EQ(ai->laneChangeDuration(), 1);
    step(65);
    EXPECT_FALSE(ai->isSwitchingLane());
    EXPECT_NEAR(x(ai), -1.45f, 0.01f);
}

TEST_F(AIControllerTest, ALongMoveStillEndsInTheTargetLaneOnCoarseFrames) {
    AIController* ai = makeVehicle(traffic, 0, 100, 0);
    ai->trafficMobility = 1;
    ASSERT_TRUE(ai->changeLane(1));
    // Eight frames of 0.45 seconds make 3.6 seconds. A three-second change ends between the sixth
    // frame (2.7) and the seventh (3.15), so the last step overshoots and has to land on the lane
    // all the same.
    for (int i = 0; i < 8; ++i) step(1, 0.45f);
    EXPECT_FALSE(ai->isSwitchingLane());
    EXPECT_NEAR(x(ai), -1.45f, 0.01f);
}

struct FindLaneCase {
    int lane;
    LaneType road;
    // Compared as a whole vector, so the order counts too: the lower lane comes first.
    std::vector<int32_t> lanes;
};
void PrintTo(const FindLaneCase& c, std::ostream* os) { *os << "lane " << c.lane << " on " << enumName(c.road); }

class FindLaneTest : public AIControllerTest, public ::testing::WithParamInterface<FindLaneCase> {};

TEST_P(FindLaneTest, CandidateLanesForAMove) {
    ApplicationData::currentLaneType = GetParam().road;
    AIController* ai = makeVehicle(traffic, GetParam().lane, 100, 0);
    EXPECT_EQ(ai->findLaneToSwitch(), GetParam().lanes);
}

// Edge lanes have a single neighbour. On the two-way road lane 2 offers just lane 3 and never the
// move across to lane 1.
INSTANTIATE_TEST_SUITE_P(Lanes, FindLaneTest,
                         ::testing::Values(FindLaneCase{0, LaneType::Oneway, {1}}, FindLaneCase{1, LaneType::Oneway, {0, 2}},
                                           FindLaneCase{2, LaneType::Oneway, {1, 3}}, FindLaneCase{3, LaneType::Oneway, {2}},
                                           FindLaneCase{1, LaneType::Twoway, {0, 2}}, FindLaneCase{2, LaneType::Twoway, {3}}));

// Local to this file: another race test has a BandCase of its own.
namespace {
struct BandCase {
    GameType type;
    // The vehicle's centre is placed 2 units further back, since the distance is measured from its
    // front.
    float ahead;  // the racer's front ahead of the bike
    float target;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << enumName(c.type) << ", " << c.ahead << " ahead"; }
}  // namespace

class RubberBandTest : public AIControllerTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(RubberBandTest, RacerFarAheadWaitsForTheBike) {
    ApplicationData::currentGameType = GetParam().type;
    AIController* racer = driving(0, GetParam().ahead - 2, 100, 200, AIType::RACER, true);
    // Set again after driving(), because setProperties() can scale the top speed of a vehicle in
    // action mode by its difficulty.
    racer->topSpeed = 200;
    step(2);
    EXPECT_FLOAT_EQ(racer->targetSpeed, GetParam().target);
}

// The limit lies between 149 and 151 units, and it holds in a race only: in free ride the racer
// keeps its 200 at the same distance.
INSTANTIATE_TEST_SUITE_P(Distances, RubberBandTest,
                         ::testing::Values(BandCase{GameType::Racing, 151, 100}, BandCase{GameType::Racing, 149, 200},
                                           BandCase{GameType::FreeRide, 151, 200}));

TEST_F(AIControllerTest, RacersWaitOutTheCountdown) {
    ApplicationData::currentGameType = GameType::Racing;
    GameController::setGameStatus(GameStatus::STARTING);
    AIController* racer = driving(0, 50, 0, 200, AIType::RACER, true);
    // driving() has already stored 200 as the target, so it is cleared here; otherwise the check
    // after ten frames could not show that the countdown holds the racer back.
    racer->targetSpeed = 0;
    step(10);
    EXPECT_FLOAT_EQ(racer->targetSpeed, 0);
    GameController::setGameStatus(GameStatus::INGAME);
    step();
    EXPECT_FLOAT_EQ(racer->targetSpeed, 200);
}

struct LeftBehindCase {
    GameType type;
    float behind;
    bool removed;
    // The expected count of eliminated police. It rises only in the police game; in free ride the
    // same distance removes the cop without counting it.
    int eliminated;
};
void PrintTo(const LeftBehindCase& c, std::ostream* os) { *os << enumName(c.type) << ", " << c.behind << " behind"; }

class PoliceLeftBehindTest : public AIControllerTest, public ::testing::WithParamInterface<LeftBehindCase> {};

TEST_P(PoliceLeftBehindTest, PoliceFarBehindLeavesTheRoad) {
    const LeftBehindCase& c = GetParam();
    ApplicationData::currentGameType = c.type;
    placeBike(car, 1.45f, 500);
    // The cop stands still, so its distance to the bike is still the one from the table when the
    // single frame decides: 160 is out and 140 stays.
    AIController* cop = driving(0, 500 - c.behind, 0, 150, AIType::POLICE, true);
    traffic->activePoliceCount = 1;
    step();
    EXPECT_EQ(!cop->isActive(), c.removed);
    EXPECT_EQ(GameController::eliminatedPolice, c.eliminated);
}

INSTANTIATE_TEST_SUITE_P(Chases, PoliceLeftBehindTest,
                         ::testing::Values(LeftBehindCase{GameType::Police, 160, true, 1}, LeftBehindCase{GameType::Police, 140, false, 0},
                                           LeftBehindCase{GameType::FreeRide, 160, true, 0}));

TEST_F(AIControllerTest, OrdinaryTrafficOutOfRangeGoesBackToItsPool) {
    placeBike(car, 1.45f, 1000);
    // With the bike at 1000 this one is 101 behind and the next is 301 ahead, both out of range,
    // while the third is 100 ahead and stays. Leaving the road means both joining the usable list
    // and dropping out of the active one.
    AIController* behind = driving(0, 899, 0, 50);
    AIController* ahead = driving(3, 1301, 0, 50);
    AIController* inside = driving(1, 1100, 0, 50);
    step();
    EXPECT_FALSE(behind->isActive());
    EXPECT_FALSE(ahead->isActive());
    EXPECT_TRUE(inside->isActive());
    EXPECT_TRUE(inList(traffic->usableTrafficAI, behind));
    EXPECT_FALSE(inList(traffic->activeAI, ahead));
}

TEST_F(AIControllerTest, PoliceBlocksTheBikeFromAhead) {
    placeBike(car, 1.45f, 100);
    car->currentSpeed = 120;
    AIController* sameLane = driving(2, 130, 100, 300, AIType::POLICE, true);
    step(2);  // the first frame finds out that the bike is behind
    // Three fifths of the bike's 120, so a cop in the same lane slows well below the bike to hold
    // it up.
    EXPECT_FLOAT_EQ(sameLane->targetSpeed, 72);

    AIController* beside = driving(3, 160, 100, 300, AIType::POLICE, true);
    // The first cop is taken off the road so that lane 2 is free for the one in lane 3 to move in
    // front of the bike.
    sameLane->setActive(false);
    step(2);
    EXPECT_TRUE(beside->isSwitchingLane());
    EXPECT_EQ(beside->targetLaneIndex, 2);
}

TEST_F(AIControllerTest, SpeedMovesTowardTheTargetByTheRates) {
    AIController* up = driving(0, 100, 50, 100);      // accelerationRate 0.5: 50 a second
    AIController* down = driving(1, 100, 150, 100);   // brakeRate 1: 100 a second
    AIController* hard = driving(3, 100, 100, 100);   // emergency behind a slow car: 200 a second
    // The gap is 114 - 100 - 4 = 10, while the safe distance at 100 behind a car doing 50 is 10 +
    // 50 = 60. That sets the emergency brake, which works at twice the ordinary rate.
    makeVehicle(traffic, 3, 114, 50);
    step();
    EXPECT_NEAR(up->speed, 50 + 50.0f / 60, 1e-3f);
    EXPECT_NEAR(down->speed, 150 - 100.0f / 60, 1e-3f);
    EXPECT_NEAR(hard->speed, 100 - 200.0f / 60, 1e-3f);
    EXPECT_TRUE(hard->emergencyBrake());
    // The position uses the speed after this frame's change, so speed is updated before the
    // vehicle moves. A speed of 50 covers about 50 * 0.4 / 60 = 0.33 units a frame.
    EXPECT_NEAR(z(up), 100 + up->speed * 0.4f / 60, 1e-3f);
}

TEST_F(AIControllerTest, RacersShiftThroughFiveGears) {
    AIController* racer = makeVehicle(traffic, 0, 100, 50, AIType::RACER);
    racer->gameObject()->AddComponent<engine::AudioSource>();
    racer->setup();
    racer->minSpeed = 50;
    racer->maxSpeed = 400;
    racer->actionMode = true;
    // Full difficulty leaves the top speed at the whole maxSpeed, so the racer has room to run
    // through the gears.
    racer->actionDifficulty = 1;
    racer->setProperties(true);
    EXPECT_FLOAT_EQ(racer->topSpeed, 400);
    step(56);
    EXPECT_FLOAT_EQ(racer->currentGear(), 2);
    EXPECT_NEAR(racer->engineSound()->pitch(), racer->engineRPM() + 0.6f, 1e-5f);
    EXPECT_GT(racer->accelerationAngle(), 0);
    step(60 * 20);
    EXPECT_FLOAT_EQ(racer->currentGear(), 5);
    // Lowering the top speed under a racer in fifth gear forces it to slow down, which checks that
    // the gears come down again as well as up.
    racer->topSpeed = 15;
    step(60 * 20);
    EXPECT_FLOAT_EQ(racer->currentGear(), 1);
}

struct QualityCase {
    int32_t quality;
    bool details;
};
void PrintTo(const QualityCase& c, std::ostream* os) { *os << "quality " << c.quality; }

class DrivingDetailsTest : public AIControllerTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(DrivingDetailsTest, LowQualitySkipsTyresBodyRollAndRoadHeight) {
    dc().setQualityLevel(GetParam().quality);
    engine::GameObject* levelObject = engine::GameObject::create("Level");
    LevelController* level = levelObject->AddComponent<LevelController>();
    // A flat curve gives the same height of 0.5 everywhere, so the result does not depend on how
    // far the racer gets in the frames below.
    level->roadCurve = AnimationCurve::Linear(0, 0.5f, 1, 0.5f);
    level->levelLength = 5000;

    AIController* racer = makeVehicle(traffic, 1, 100, 100, AIType::RACER);
    engine::GameObject* body = engine::GameObject::create("body", racer->gameObject());
    engine::GameObject* tire = engine::GameObject::create("tire", racer->gameObject());
    racer->tires = {engine::Handle<engine::GameObject>(tire)};
    racer->skidAngle = 25;
    racer->setup();
    racer->actionMode = true;
    racer->speed = 100;
    racer->topSpeed = 300;
    racer->trafficMobility = 1;
    // The body leans only while the racer moves sideways, so a lane change has to be under way
    // during the 20 frames.
    ASSERT_TRUE(racer->changeLane(2));
    step(20);

    // Small thresholds instead of exact angles: the test asks whether the tyre and the body turned
    // at all, not by how much.
    const bool turned = engine::Quaternion::Angle(tire->transform().localRotation(), engine::Quaternion::identity()) > 1;
    const bool rolled = engine::Quaternion::Angle(body->transform().localRotation(), engine::Quaternion::identity()) > 0.1f;
    EXPECT_EQ(turned, GetParam().details);
    EXPECT_EQ(rolled, GetParam().details);
    EXPECT_FLOAT_EQ(body->transform().localPosition().y, GetParam().details ? 0.5f : 0.0f);
}

// Details start at quality 2; levels 0 and 1 leave the tyre, body angle and body height untouched.
INSTANTIATE_TEST_SUITE_P(Quality, DrivingDetailsTest,
                         ::testing::Values(QualityCase{0, false}, QualityCase{1, false}, QualityCase{2, true}, QualityCase{3, true}));

// Each frame every tyre turns on by the frame's speed: one held for frames, then another.
TEST_F(AIControllerTest, TyresTurnEachFrameByTheSpeedOfThatFrame) {
    dc().setQualityLevel(3);
    AIController* ai = driving(1, 100, 80, 80);
    engine::GameObject* front = engine::GameObject::create("front", ai->gameObject());
    engine::GameObject* rear = engine::GameObject::create("rear", ai->gameObject());
    ai->tires = {engine::Handle<engine::GameObject>(front), engine::Handle<engine::GameObject>(rear)};
    for (float speed : {80.0f, 80.0f, 80.0f, 120.0f, 120.0f, 80.0f}) {
        // With speed, target and top speed equal the frame cannot change the speed, so the turn
        // expected below is exact.
        ai->speed = ai->targetSpeed = ai->topSpeed = speed;
        const engine::Quaternion before = front->transform().localRotation();
        step();
        // At 80 a frame turns the tyre by 80 / 60 * 50, about 66.7 degrees, and at 120 by 100. The
        // spin is multiplied on the right because it is about the tyre's own axis.
        const engine::Quaternion spin = engine::Quaternion::Euler(speed * engine::Time::deltaTime() * 50, 0, 0);
        EXPECT_EQ(front->transform().localRotation(), before * spin) << speed;
        EXPECT_EQ(rear->transform().localRotation(), before * spin) << speed;
    }
}

// A tyre nobody looked at for some frames has turned by all of them at the first look, and one
// left behind by its vehicle's controller keeps what it was owed.
TEST_F(AIControllerTest, ATyreLookedAtAfterUnseenFramesHasTurnedByAllOfThem) {
    dc().setQualityLevel(3);
    AIController* ai = driving(1, 100, 80, 80);
    engine::GameObject* tyre = engine::GameObject::create("tyre", ai->gameObject());
    ai->tires = {engine::Handle<engine::GameObject>(tyre)};
    // A low speed keeps the sum readable: 20 / 60 * 50 is about 16.7 degrees a frame, or 50 over
    // three. Angle() reports at most 180 degrees, so at 80 three frames of 66.7 would come back as
    // 160.
    ai->speed = ai->targetSpeed = ai->topSpeed = 20;
    step();
    const engine::Quaternion before = tyre->transform().localRotation();
    step(3);
    const float perFrame = 20 * engine::Time::deltaTime() * 50;
    EXPECT_NEAR(engine::Quaternion::Angle(before, tyre->transform().localRotation()), 3 * perFrame, 0.01f);

    const engine::Quaternion seen = tyre->transform().localRotation();
    step(2);
    // Destroy() below removes the controller component and not the tyre's object, and the handle
    // lets the test prove that the tyre is still there.
    engine::Handle<engine::GameObject> kept(tyre);
    engine::Destroy(ai);
    step();
    ASSERT_NE(kept.get(), nullptr);
    // Two frames are owed, not three: the frame after Destroy() adds no turn, but the turn
    // collected before it must not be lost.
    EXPECT_NEAR(engine::Quaternion::Angle(seen, kept->transform().localRotation()), 2 * perFrame, 0.01f);
}

TEST_F(AIControllerTest, WillingnessIsDrawnAtMostOncePerSecond) {
    AIController* ai = makeVehicle(traffic, 1, 100, 0);
    ai->trafficMobility = 0.5f;
    ai->setActive(false);  // only the calls below draw
    // Just over a second, so that the first call below is due a fresh draw. Comparing the
    // generator's state shows whether a draw took place without knowing its value.
    step(61);
    const auto before = engine::Random::state();
    ai->willChangeLane(1);
    const auto drawn = engine::Random::state();
    EXPECT_NE(drawn, before);
    ai->willChangeLane(2);
    ai->willChangeLane(1);
    EXPECT_EQ(engine::Random::state(), drawn);
    EXPECT_FALSE(ai->willChangeLane(2));  // mobility 0.5 never beats a draw in [0.5, 1]
}

TEST_F(AIControllerTest, BrakeLightsHoldForASecond) {
    engine::GameObject* rear = engine::GameObject::create("stop_middle", traffic->gameObject());
    engine::GameObject* side = engine::GameObject::create("stop_left", traffic->gameObject());
    rear->AddComponent<engine::MeshRenderer>();
    AIController* ai = makeVehicle(traffic, 1, 100, 0);
    ai->stopLights = {engine::Handle<engine::GameObject>(rear), engine::Handle<engine::GameObject>(side)};
    ai->setActive(false);  // no driving decisions of its own
    ai->setup();
    EXPECT_FALSE(rear->activeSelf());
    EXPECT_FALSE(side->activeSelf());
    ai->switchStops(true);
    EXPECT_TRUE(rear->activeSelf());
    EXPECT_TRUE(side->activeSelf());
    EXPECT_FLOAT_EQ(rear->GetComponent<engine::MeshRenderer>()->material()->GetFloat("_StopLight"), 1);
    // Asking for the lights to go off straight after they came on must change nothing until a
    // second has passed; 61 frames later the same call takes effect.
    ai->switchStops(false);
    EXPECT_TRUE(side->activeSelf());
    step(61);
    ai->switchStops(false);
    EXPECT_FALSE(side->activeSelf());
    EXPECT_FLOAT_EQ(ai->stopLightMaterialValue(), -0.4f);

    // After dark the first light stays on as the rear light.
    ApplicationData::currentWeatherType = WeatherType::Night;
    ai->setup();
    EXPECT_TRUE(rear->activeSelf());
    ai->switchStops(true);
    step(61);
    // By night the held second ends differently for the two lights: the first in the list stays
    // lit and the other goes dark.
    ai->switchStops(false);
    EXPECT_TRUE(rear->activeSelf());
    EXPECT_FALSE(side->activeSelf());
}

TEST_F(AIControllerTest, PlacementPropertiesByKindAndDirection) {
    ApplicationData::currentWeatherType = WeatherType::Night;
    engine::GameObject* siren = engine::GameObject::create("siren", traffic->gameObject());
    engine::GameObject* flare = engine::GameObject::create("flare", traffic->gameObject());
    engine::GameObject* shade = engine::GameObject::create("shadow", traffic->gameObject());
    AIController* cop = makeVehicle(traffic, 1, 100, 0, AIType::POLICE);
    cop->sirenLights.reset(siren);
    cop->farFlares = {engine::Handle<engine::GameObject>(flare)};
    cop->shadow.reset(shade);
    cop->maxSpeed = 300;
    cop->brakeRate = 1;
    cop->accelerationRate = 0.5f;
    cop->setup();
    EXPECT_FALSE(siren->activeSelf());
    cop->actionMode = true;
    cop->actionDifficulty = 0.6f;
    cop->setProperties(false);
    // At difficulty 0.6 the top speed is 0.8 of 300. The rates come out a tenth higher: braking 1
    // becomes 1.1, and acceleration 0.5, which is 50 a second, becomes 55.
    EXPECT_FLOAT_EQ(cop->topSpeed, 240);
    EXPECT_FLOAT_EQ(cop->speed, 240);
    EXPECT_FLOAT_EQ(cop->brakeSpeed(), 1.1f);
    EXPECT_FLOAT_EQ(cop->accelerationSpeed(), 55);
    // setup() left the siren dark; it is setProperties() in action mode that lights it.
    EXPECT_TRUE(siren->activeSelf());
    EXPECT_TRUE(flare->activeSelf());
    // The false passed above means oncoming: the vehicle faces toward smaller z, and its shadow is
    // mirrored along x.
    EXPECT_FLOAT_EQ(shade->transform().localScale().x, -1);
    EXPECT_NEAR(cop->transform().forward().z, -1, 1e-4f);

    AIController* slow = makeVehicle(traffic, 2, 100, 0);
    slow->minSpeed = 300;
    slow->maxSpeed = 400;
    slow->trafficSpeed = 1;
    slow->trafficMobility = 0.4f;
    slow->setProperties(true);
    // Both ends of the speed range lie above 200, so whatever is drawn, this ordinary vehicle ends
    // at 200. It also starts at its target speed, with no run-up after placement.
    EXPECT_FLOAT_EQ(slow->topSpeed, 200);
    EXPECT_FLOAT_EQ(slow->speed, slow->targetSpeed);
}
