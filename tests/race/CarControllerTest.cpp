/*
 * Checks how the player's bike turns gas, brake, steering and race state into speed, gear, lane,
 * distance and score. bike() writes the wanted stats into the bike's record and then spawns it,
 * after which a case sets speed, gear or position directly and steps a few frames. Expected values
 * are built from per-second rates times kDt, and drag() appears in many of them because coasting
 * takes its share in the same frame. The game status matters too: several cases use STARTING so
 * that the bike moves without the scoring of a running race.
 */
#include <cmath>
#include <vector>

#include "race/RaceFixture.h"

namespace {

// The stats a case cares about. Acceleration and braking have round defaults, so a case on gears
// or lanes can leave them out.
struct BikeStats {
    int32_t gears;
    float maxSpeed;
    float acceleration = 60;
    float braking = 100;
};

class CarControllerTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        // Input is static and survives from one test to the next, so each case begins with no
        // pedal pressed and the bars straight.
        InputController::isGasPressed = false;
        InputController::isBrakePressed = false;
        InputController::steeringAngle = 0;
    }

    // The record has to be filled before the bike is spawned, because the gear table and base
    // speed are worked out from it at that point.
    CarController* bike(const BikeStats& s, GameType type = GameType::FreeRide) {
        CarData& r = record("bike05");
        r.maxEngineGear = s.gears;
        r.maxSpeed = s.maxSpeed;
        r.acceleration = s.acceleration;
        r.braking = s.braking;
        return rideBike("bike05", type);
    }

    static void placeAt(CarController* car, float x, float z = 0) { car->transform().setPosition({x, 0, z}); }
    // Speed lost to coasting in one frame: 5 per second, about 0.083 at 60 frames per second. It
    // applies above the base speed.
    static float drag() { return 5 * kDt; }
};

// Number of gears and top speed with the full table they should produce, including the leading 0.
struct GearTableCase {
    int32_t gears;
    float maxSpeed;
    std::vector<float> table;
};
void PrintTo(const GearTableCase& c, std::ostream* os) { *os << c.gears << " gears, top speed " << c.maxSpeed; }

class GearTableTest : public CarControllerTest, public ::testing::WithParamInterface<GearTableCase> {};

// The table has two entries more than the bike has gears, spaced by top speed / (gears + 1): 300
// with 5 gears gives steps of 50. A single gear is the exception, with 20 as its first entry
// instead of 90. Entry 1 is the base speed, at which the bike also starts.
TEST_P(GearTableTest, IsEvenUpToTheTopSpeedAndSetsTheBaseSpeed) {
    const GearTableCase& c = GetParam();
    CarController* car = bike({c.gears, c.maxSpeed});
    ASSERT_EQ(car->speedAtGears.size(), c.table.size());
    for (size_t i = 0; i < c.table.size(); ++i) EXPECT_FLOAT_EQ(car->speedAtGears[i], c.table[i]) << "entry " << i;
    EXPECT_FLOAT_EQ(car->baseSpeed, c.table[1]);
    EXPECT_FLOAT_EQ(car->currentSpeed, c.table[1]);
    EXPECT_EQ(car->currentGear, 1);
}

INSTANTIATE_TEST_SUITE_P(Bikes, GearTableTest,
                         ::testing::Values(GearTableCase{5, 300, {0, 50, 100, 150, 200, 250, 300}},
                                           GearTableCase{2, 90, {0, 30, 60, 90}},
                                           GearTableCase{1, 180, {0, 20, 180}},
                                           GearTableCase{4, 150, {0, 30, 60, 90, 120, 150}}));

// The table is built as usual, but an online race ignores entry 1 and starts at 20.
TEST_F(CarControllerTest, OnlineBikeKeepsTheBaseSpeedOfTwenty) {
    CarController* car = bike({5, 300}, GameType::Multiplayer);
    EXPECT_FLOAT_EQ(car->speedAtGears[1], 50);
    EXPECT_FLOAT_EQ(car->baseSpeed, 20);
    EXPECT_FLOAT_EQ(car->currentSpeed, 20);
}

struct ShiftCase {
    int32_t gear;
    float speed;
    int32_t expectedGear;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << "gear " << c.gear << " at " << c.speed; }

class GearShiftTest : public CarControllerTest, public ::testing::WithParamInterface<ShiftCase> {};

// Gear g shifts up above table entry g + 1 and down once the speed is 20 below entry g. Gear 2
// therefore moves up past 150 but drops back only under 80, and the gap keeps it from flipping
// between gears around one speed.
TEST_P(GearShiftTest, ShiftsAtTheTableAndTwentyBelowIt) {
    CarController* car = bike({5, 300});
    GameController::setGameStatus(GameStatus::STARTING);
    car->currentGear = GetParam().gear;
    car->currentSpeed = GetParam().speed;
    step();
    EXPECT_EQ(car->currentGear, GetParam().expectedGear);
}

// The rows near a threshold sit one unit to either side of it, so a frame's drag of 0.083 cannot
// carry them across. Gear 5 at 320 and gear 1 at 10 show that the ends of the range hold.
INSTANTIATE_TEST_SUITE_P(FiveGears, GearShiftTest,
                         ::testing::Values(ShiftCase{1, 101, 2}, ShiftCase{1, 99, 1}, ShiftCase{2, 151, 3}, ShiftCase{3, 201, 4},
                                           ShiftCase{4, 251, 5}, ShiftCase{5, 320, 5}, ShiftCase{2, 79, 1},
                                           ShiftCase{2, 81, 2}, ShiftCase{3, 129, 2}, ShiftCase{4, 179, 3},
                                           ShiftCase{5, 229, 4}, ShiftCase{5, 231, 5}, ShiftCase{1, 10, 1}));

struct GainCase {
    const char* name;
    int32_t gear;
    float speed;
    float steering;
    bool nitro;
    float gainPerSecond;  // for A = 60
};
void PrintTo(const GainCase& c, std::ostream* os) { *os << c.name; }

class GasGainTest : public CarControllerTest, public ::testing::WithParamInterface<GainCase> {};

// One frame of gas adds the gear's rate times kDt, and drag comes off afterwards. In gear 4 that
// is 220 + 10 / 60 - 5 / 60, about 220.083.
TEST_P(GasGainTest, FallsWithEveryGearAndHalvesWhileTurning) {
    const GainCase& c = GetParam();
    CarController* car = bike({5, 300, 60});
    GameController::isNitroActive = c.nitro;
    InputController::isGasPressed = true;
    InputController::steeringAngle = c.steering;
    car->currentGear = c.gear;
    car->currentSpeed = c.speed;
    step();
    EXPECT_NEAR(car->currentSpeed, c.speed + c.gainPerSecond * kDt - drag(), 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    FiveGears, GasGainTest,
    ::testing::Values(GainCase{"gear 1", 1, 60, 0, false, 60}, GainCase{"gear 2", 2, 120, 0, false, 60.0f / 3},
                      GainCase{"gear 3", 3, 160, 0, false, 60.0f / 4}, GainCase{"gear 4", 4, 220, 0, false, 60.0f / 6},
                      GainCase{"gear 5", 5, 260, 0, false, 60.0f / 7},
                      GainCase{"gear 4 turning", 4, 220, 0.5f, false, 60.0f / 12},
                      GainCase{"gear 2 steering is not turning", 2, 120, 0.5f, false, 60.0f / 3},
                      GainCase{"gear 4 light steering", 4, 220, 0.3f, false, 60.0f / 6},
                      GainCase{"gear 4 nitro", 4, 220, 0, true, 4 * 60.0f / 6}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A single gear has no steps, so its gain shrinks as the speed rises: (180 - v + 20) / 3.5 per
// second, about 48.6 from 30 and 8.6 from 170. The 20 keeps some pull left at the top speed, and
// the record's acceleration of 40 does not enter.
TEST_F(CarControllerTest, SingleGearBikeGainsTowardTwentyAboveItsTopSpeed) {
    CarController* car = bike({1, 180, 40});
    InputController::isGasPressed = true;
    for (float v : {30.0f, 100.0f, 170.0f}) {
        car->currentSpeed = v;
        step();
        EXPECT_NEAR(car->currentSpeed, v + kDt * (180 - v + 20) / 3.5f - drag(), 1e-3) << "from " << v;
        EXPECT_EQ(car->currentGear, 1);
    }
}

TEST_F(CarControllerTest, TopSpeedCapsGasAndNitroAllowsFiftyMore) {
    CarController* car = bike({5, 300, 60});
    InputController::isGasPressed = true;
    car->currentGear = 5;

    // One frame of gas would reach about 300.09. The cap cuts that to 300 first and drag is taken
    // afterwards, so the bike ends slightly below its top speed.
    car->currentSpeed = 299.95f;
    step();
    EXPECT_NEAR(car->currentSpeed, 300 - drag(), 1e-4);

    GameController::isNitroActive = true;
    car->currentSpeed = 349.9f;
    step();
    EXPECT_NEAR(car->currentSpeed, 350 - drag(), 1e-4);

    // Nitro over: throttle no longer raises the speed; drag takes it back at 5 per second.
    GameController::isNitroActive = false;
    car->currentSpeed = 320;
    step(60);
    EXPECT_NEAR(car->currentSpeed, 315, 1e-2);
}

// The upgrade levels live in the record and survive bike() writing the plain top speed of 300
// again. Both the last table entry and the cap must use the upgraded value.
TEST_F(CarControllerTest, TopSpeedFollowsTheUpgrades) {
    CarData& r = record("bike05");
    r.maxSpeed = 300;
    // Two levels are bought before the bike is spawned, as the table is not expected to follow
    // later changes here.
    r.increaseMaxSpeedUpgradeLevel();
    r.increaseMaxSpeedUpgradeLevel();
    const float upgraded = r.upgradedMaxSpeed();
    ASSERT_GT(upgraded, 300);
    CarController* car = bike({5, 300, 60});
    EXPECT_FLOAT_EQ(car->speedAtGears.back(), upgraded);
    InputController::isGasPressed = true;
    car->currentGear = 5;
    car->currentSpeed = upgraded - 0.05f;
    step();
    EXPECT_NEAR(car->currentSpeed, upgraded - drag(), 1e-3);
}

struct BrakeCase {
    float speed;
    CarStatus status;
    float expected;  // before drag
};
void PrintTo(const BrakeCase& c, std::ostream* os) { *os << "speed " << c.speed << ", " << enumName(c.status); }

class BrakeTest : public CarControllerTest, public ::testing::WithParamInterface<BrakeCase> {};

// Braking stops at the base speed of 50, so 50.5 lands on 50, and a bike already slower is lifted
// back to it, as the 30 row shows. A small hit removes that floor for as long as it lasts.
TEST_P(BrakeTest, StopsAtTheBaseSpeedUnlessSmallHit) {
    CarController* car = bike({5, 300, 60, 100});
    InputController::isBrakePressed = true;
    car->carStatus = GetParam().status;
    car->currentSpeed = GetParam().speed;
    step();
    float expected = GetParam().expected;
    // A bike held at or under the base speed gets no drag, so drag is taken off only for results
    // above it.
    if (expected > car->baseSpeed) expected -= drag();
    EXPECT_NEAR(car->currentSpeed, expected, 1e-3);
}

// Braking uses the engine's fixed step and not the frame time kDt, so the rows are written with
// that constant.
INSTANTIATE_TEST_SUITE_P(Braking, BrakeTest,
                         ::testing::Values(BrakeCase{100, CarStatus::NORMAL, 100 - 100 * engine::Engine::kFixedStep},
                                           BrakeCase{50.5f, CarStatus::NORMAL, 50},
                                           BrakeCase{50.5f, CarStatus::SMALL_HIT, 50.5f - 100 * engine::Engine::kFixedStep},
                                           BrakeCase{30, CarStatus::BLINKING, 50}));

struct LaneCase {
    float x;
    int32_t before;
    int32_t expected;
};
void PrintTo(const LaneCase& c, std::ostream* os) { *os << "x " << c.x << " from lane " << c.before; }

class LaneIndexTest : public CarControllerTest, public ::testing::WithParamInterface<LaneCase> {};

// The starting index differs from the expected one in each row that lies on a lane, so an index
// that never updates would fail.
TEST_P(LaneIndexTest, FollowsTheLaneUnderTheBike) {
    CarController* car = bike({5, 300});
    GameController::setGameStatus(GameStatus::STARTING);
    placeAt(car, GetParam().x);
    car->currentLaneIndex = GetParam().before;
    step();
    EXPECT_EQ(car->currentLaneIndex, GetParam().expected) << "x = " << GetParam().x;
}

// Lanes 0 to 3 run from left to right, centred near -4.5, -1.45, 1.45 and 4.5. Positions outside
// the outer lanes still count as those lanes.
INSTANTIATE_TEST_SUITE_P(Road, LaneIndexTest,
                         ::testing::Values(LaneCase{-4.5f, 2, 0}, LaneCase{-1.45f, 2, 1}, LaneCase{1.45f, 0, 2},
                                           LaneCase{4.5f, 2, 3}, LaneCase{-5.5f, 2, 0}, LaneCase{5.5f, 0, 3},
                                           LaneCase{0.5f, 0, 2}, LaneCase{-0.5f, 3, 1},
                                           // between lanes the index stays
                                           LaneCase{0, 3, 3}, LaneCase{2.95f, 0, 0}, LaneCase{-3.0f, 2, 2}));

// The centre of the bike can go as far as the road's half width less its own, so that its side and
// not its middle meets the edge.
TEST_F(CarControllerTest, RideableHalfWidthIsSixLessTheBikesHalfWidth) {
    CarController* car = bike({5, 300});
    EXPECT_FLOAT_EQ(car->roadWidth, 6);
    EXPECT_FLOAT_EQ(car->halfWidth, record("bike05").size.x * 0.5f);
    EXPECT_FLOAT_EQ(car->availableRoadWidth, 6 - car->halfWidth);
    EXPECT_EQ(car->currentLaneIndex, 2);
    EXPECT_FLOAT_EQ(car->getPosition().x, 1.45f);
}

TEST_F(CarControllerTest, SlowEdgeHitBumpsOnceUntilTheBikeIsBackInside) {
    int bumps = 0;
    // Replaces the camera's shake with a counter, so each edge hit can be counted without a
    // camera.
    RaceHooks::shakeCamera = [&](float) { ++bumps; };
    CarController* car = bike({1, 180});  // base speed 20
    const float W = car->availableRoadWidth;
    GameController::setGameStatus(GameStatus::STARTING);
    placeAt(car, W + 0.3f);
    car->currentSpeed = 40;
    step();
    EXPECT_EQ(bumps, 1);
    // The hit costs 15 on top of drag, giving about 24.9, and the bike is put back on the limit in
    // the same frame.
    EXPECT_NEAR(car->currentSpeed, 40 - drag() - 15, 1e-4);
    EXPECT_FLOAT_EQ(car->getPosition().x, W);
    EXPECT_FALSE(car->canHitRoadSide);

    // Pressing on along the edge: no second bump.
    GameController::setGameStatus(GameStatus::INGAME);
    InputController::steeringAngle = 1;
    step(30);
    EXPECT_EQ(bumps, 1);
    EXPECT_FLOAT_EQ(car->getPosition().x, W);

    // Back inside by 0.2 re-arms it.
    InputController::steeringAngle = 0;
    // Moves 0.25 inward, just over the 0.2 needed to arm the edge again.
    placeAt(car, W - 0.25f, car->getPosition().z);
    step();
    EXPECT_TRUE(car->canHitRoadSide);
    InputController::steeringAngle = 1;
    step(30);
    EXPECT_EQ(bumps, 2);
    // The second hit would take the speed below 20, but the loss stops at the base speed.
    EXPECT_FLOAT_EQ(car->currentSpeed, car->baseSpeed);
}

// On the left edge this time: the bike is still held on the road, but loses no speed beyond drag
// and keeps its normal status.
TEST_F(CarControllerTest, EdgeHitInGodModeDoesNothing) {
    RaceHooks::isGod = [] { return true; };
    CarController* car = bike({1, 180});
    GameController::setGameStatus(GameStatus::STARTING);
    placeAt(car, -(car->availableRoadWidth + 0.3f));
    car->currentSpeed = 120;
    step();
    EXPECT_NEAR(car->currentSpeed, 120 - drag(), 1e-4);
    EXPECT_EQ(car->carStatus, CarStatus::NORMAL);
    EXPECT_FLOAT_EQ(car->getPosition().x, -car->availableRoadWidth);
}

TEST_F(CarControllerTest, WorldWrapMovesBackByTheLevelLengthKeepingTheDistance) {
    CarController* car = bike({5, 300});
    GameController::setGameStatus(GameStatus::STARTING);
    car->currentSpeed = 100;
    // A speed of 100 moves the bike 50 units per second, about 0.83 per frame. It therefore
    // reaches 2019.83 after one frame, short of 2020, and passes that mark on the second.
    placeAt(car, 1.45f, 2019.0f);
    step();
    float z1 = car->getPosition().z;
    float before = car->getDistance();
    ASSERT_LT(z1, 2020);
    EXPECT_FLOAT_EQ(car->totalDistance, 0);
    step();
    // The 2000 taken off z goes into totalDistance, so getDistance(), counted in thousands, runs
    // on without a jump. Traffic is moved by the same amount to stay around the bike.
    EXPECT_FLOAT_EQ(car->totalDistance, 2000);
    EXPECT_NEAR(car->getPosition().z, z1 + car->currentSpeed * 0.5f * kDt - 2000, 1e-2);
    EXPECT_NEAR(car->getDistance(), before + car->currentSpeed * 0.5f * kDt / 1000, 1e-4);
    EXPECT_FLOAT_EQ(trafficMoved, 2000);
}

struct ScoreCase {
    float speed;
    float perFrame;
};
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << "speed " << c.speed; }

class ScoreOverTimeTest : public CarControllerTest, public ::testing::WithParamInterface<ScoreCase> {};

// A frame adds (speed / 100) cubed, which is 0.9975 for the 99.917 left after drag. Around 60 the
// score starts: the row at 60 drops just under it and earns nothing, while 61 still counts.
TEST_P(ScoreOverTimeTest, AddsTheCubeOfTheSpeedEachFrame) {
    CarController* car = bike({5, 300});
    car->currentSpeed = GetParam().speed;
    step();
    EXPECT_NEAR(GameController::selfScore, GetParam().perFrame, 1e-3);
}

// Drag has taken 5/60 off the speed by the time the score is added.
INSTANTIATE_TEST_SUITE_P(Speeds, ScoreOverTimeTest,
                         ::testing::Values(ScoreCase{100, 0.99750f}, ScoreCase{60, 0}, ScoreCase{61, 0.22605f},
                                           ScoreCase{200, 7.99000f}));

TEST_F(CarControllerTest, NoScoreOrCountersOutsideTheRace) {
    CarController* car = bike({5, 300});
    GameController::setGameStatus(GameStatus::STARTING);
    car->currentSpeed = 150;
    step(10);
    EXPECT_FLOAT_EQ(GameController::selfScore, 0);
    EXPECT_FLOAT_EQ(GameController::finalHighspeedDuration, 0);
    GameController::setGameStatus(GameStatus::INGAME);
    step(60);
    // Ten frames before the race add nothing, and the 60 that follow add one second. Drag takes
    // less than 6 off the 150 in that time.
    EXPECT_NEAR(GameController::finalHighspeedDuration, 1.0f, 1e-4);
}

// Tests the two conditions one at a time: first a paused race, then a running status outside the
// race scene. Neither may move the bike, and the speed does not even lose its drag.
TEST_F(CarControllerTest, PausedOrOutsideTheRaceSceneTheBikeStands) {
    CarController* car = bike({5, 300});
    car->currentSpeed = 100;
    GameController::setGameStatus(GameStatus::PAUSED);
    step(10);
    EXPECT_FLOAT_EQ(car->getPosition().z, 0);
    GameController::setGameStatus(GameStatus::INGAME);
    GameController::inRaceScene = false;
    step(10);
    EXPECT_FLOAT_EQ(car->getPosition().z, 0);
    EXPECT_FLOAT_EQ(car->currentSpeed, 100);
}

TEST_F(CarControllerTest, FrameWithoutTimeMovesAndAddsNothing) {
    CarController* car = bike({5, 300});
    InputController::isGasPressed = true;
    // Half a second of gas gives speed, acceleration and score values other than their starting
    // ones, so keeping them can be told apart from resetting them.
    step(30);
    const float speed = car->currentSpeed, accel = car->acceleration, score = GameController::selfScore;
    const engine::Vector3 pos = car->getPosition();
    engine::Time::setTimeScale(0);
    step(5);
    EXPECT_FLOAT_EQ(car->currentSpeed, speed);
    EXPECT_FLOAT_EQ(car->acceleration, accel);
    // Dividing a speed change by a frame time of zero would give NaN, which would then spread into
    // later frames.
    EXPECT_FALSE(std::isnan(car->acceleration));
    EXPECT_FLOAT_EQ(GameController::selfScore, score);
    EXPECT_EQ(car->getPosition(), pos);
}

TEST_F(CarControllerTest, WheelieTakesOneSecondUpAndDampsSteeringToAQuarter) {
    CarController* car = bike({5, 300});
    car->currentStrafeSpeed = 0;
    InputController::steeringAngle = 1;
    car->frontLift();
    // The lift takes 60 frames, so it is checked one frame before and one after that point to
    // leave room for rounding.
    step(59);
    EXPECT_TRUE(car->frontLifting);
    step(2);
    EXPECT_FALSE(car->frontLifting);
    EXPECT_TRUE(car->frontLifted);
    EXPECT_TRUE(car->getIfFrontLifted());
    EXPECT_FLOAT_EQ(car->frontLiftDuration, 1);
    // One more frame lets the steering pick up the finished lift: full input of 1 arrives as 0.25.
    step();
    EXPECT_FLOAT_EQ(car->steeringAngle, 0.25f);
    EXPECT_FLOAT_EQ(car->frontLiftAngle, car->frontLiftCurve.Evaluate(1));

    // Down at 1.3 per second: 1 / 1.3 s, about 46 frames.
    car->frontLiftDown();
    step(45);
    EXPECT_TRUE(car->frontLiftDowning);
    step(2);
    EXPECT_FALSE(car->frontLiftDowning);
    EXPECT_FLOAT_EQ(car->frontLiftDuration, 0);
    step();
    EXPECT_FLOAT_EQ(car->steeringAngle, 1);
}

// A crash ignores the base speed as a floor: 100 at 200 per second is gone in 30 frames. A
// negative speed is not braked, so -40 carries the bike back 20 units in a second.
TEST_F(CarControllerTest, CrashedBikeSlowsByTwoHundredAndDriftsBackAfterAHeadOn) {
    CarController* car = bike({5, 300});
    car->carStatus = CarStatus::CRASHED;
    car->currentSpeed = 100;
    step(30);
    EXPECT_NEAR(car->currentSpeed, 0, 1e-3);
    car->currentSpeed = -40;
    const float z = car->getPosition().z;
    step(60);
    EXPECT_FLOAT_EQ(car->currentSpeed, -40);
    EXPECT_NEAR(car->getPosition().z, z - 20, 1e-2);
}

TEST_F(CarControllerTest, OnlineSamplesComeEveryTenthOfASecondOnlyWhileRacing) {
    CarController* car = bike({5, 300}, GameType::Multiplayer);
    GameController::setGameStatus(GameStatus::STARTING);
    step(30);
    EXPECT_TRUE(GameController::multiplayerDataCar.empty());

    GameController::setGameStatus(GameStatus::INGAME);
    // Sample times count from the race start, so it is set to now before the measured second
    // begins.
    GameController::gameStartTime = engine::Time::time();
    step(60);
    const auto& d = GameController::multiplayerDataCar;
    // A sample takes five floats in a flat list: the time first, then x, then the distance
    // travelled including wrapped levels.
    ASSERT_EQ(d.size() % 5, 0u);
    size_t samples = d.size() / 5;
    // A sample is due at least 0.1 s after the last one, which means every 6 or 7 frames depending
    // on rounding, so one second holds 8 to 10.
    EXPECT_GE(samples, 8u);
    EXPECT_LE(samples, 10u);
    for (size_t i = 1; i < samples; ++i) EXPECT_GE(d[i * 5] - d[(i - 1) * 5], 0.1f);
    const size_t last = (samples - 1) * 5;
    EXPECT_FLOAT_EQ(d[last + 1], car->getPosition().x);
    // The last sample may be up to a tenth of a second old. At the online base speed of 20 the
    // bike covers about one unit in that time.
    EXPECT_NEAR(d[last + 2], car->totalDistance + car->getPosition().z, 1.0f);

    // Crashed, the samples go on.
    car->carStatus = CarStatus::CRASHED;
    step(30);
    EXPECT_GE(GameController::multiplayerDataCar.size() / 5, samples + 3);
}

// Takes effect within the call, so no frame is stepped.
TEST_F(CarControllerTest, StopCarHaltsSpeedAndSteering) {
    CarController* car = bike({5, 300});
    car->currentSpeed = 120;
    car->stopCar();
    EXPECT_FLOAT_EQ(car->currentSpeed, 0);
    EXPECT_FLOAT_EQ(car->currentStrafeSpeed, 0);
}

TEST_F(CarControllerTest, PaintAndDecalSetTheBodyMaterial) {
    CarController* car = bike({5, 300});
    CarColor paint;
    paint.mainColor = {0.5f, 0.1f, 0.1f, 1};
    paint.reflection = 1;
    car->setColor(paint);
    EXPECT_EQ(car->bodyColorMat.color(), paint.mainColor);
    // Reflection 1 gives full gloss and 0 gives half, so a matte paint still keeps some shine.
    EXPECT_FLOAT_EQ(car->bodyColorMat.GetFloat("_Gloss"), 1);
    paint.reflection = 0;
    car->setColor(paint);
    EXPECT_FLOAT_EQ(car->bodyColorMat.GetFloat("_Gloss"), 0.5f);

    CarDecal decal;
    decal.folder = "flame";
    car->setDecal(decal);
    EXPECT_EQ(car->bodyColorMat.shader()->name(), car->bodyWithDecalShader);
    EXPECT_EQ(car->bodyColorMat.GetTexture("_DecalTex"), "Decals/flame/decal");
    // The folder name "0" stands for no decal and brings back the plain body shader.
    decal.folder = "0";
    car->setDecal(decal);
    EXPECT_EQ(car->bodyColorMat.shader()->name(), car->bodyShader);
}

// The traffic side is stored before the bike is spawned, since the start lane is picked then. Lane
// 1 mirrors the usual lane 2, hence the negative x.
TEST_F(CarControllerTest, MissionsOnTheLeftStartInLaneOne) {
    dc().setTrafficDirRight(false);
    CarController* car = bike({5, 300}, GameType::Missions);
    EXPECT_EQ(car->startLaneIndex, 1);
    EXPECT_FLOAT_EQ(car->getPosition().x, -1.45f);
}

}  // namespace
