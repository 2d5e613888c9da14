/*
 * Checks what happens between one bike and one vehicle: contacts and their sides, the life of a
 * crashed vehicle, the speed a contact leaves the bike with, and near passes. Tests place the
 * vehicle by its transform, then either call the collision check directly or step whole frames,
 * and read the recorded reports and the vehicle's state. Tables cover the geometric limits, while
 * single tests cover sequences over several frames. The speed table is the exception to recording:
 * it restores the default callbacks so that the bike really handles the contact.
 */
#include "platform/Audio.h"
#include "race/TrafficFixture.h"

// The bike's footprint is 0.8 wide and 2 long (half width 0.4, half length 1); the vehicle's
// is 2 wide and 4 long.
class VehicleContactsTest : public TrafficFixture {
protected:
    void SetUp() override {
        TrafficFixture::SetUp();
        car = makeBike(0, 100, 0);
        // This steps one frame before the vehicle exists, so no frame has run on the vehicle when
        // a test body starts.
        traffic = startController();
        vehicle = makeVehicle(traffic, 1, 100, 0, AIType::NORMAL, 2, 1, "sedan_test");
    }
    // Puts the vehicle's centre at (x, z), leaving its lane state alone.
    void put(float x, float z) { vehicle->transform().setPosition({x, 0, z}); }

    CarController* car = nullptr;
    TrafficController* traffic = nullptr;
    AIController* vehicle = nullptr;
};

struct OverlapCase {
    const char* label;
    float x, z;  // vehicle centre; the bike stands at (0, 100)
    CollisionType side;  // NONE: no contact
};
// GoogleTest finds this overload by argument type and prints the label instead of the raw bytes of
// the case.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.label; }

class OverlapTest : public VehicleContactsTest, public ::testing::WithParamInterface<OverlapCase> {};

// A bike half width of 0.5 keeps the shared edges exact in binary.
TEST_P(OverlapTest, FootprintsTouchStrictlyAndNameTheSide) {
    const OverlapCase& c = GetParam();
    car->halfWidth = 0.5f;
    put(c.x, c.z);
    vehicle->checkCollisions();
    // Contact needs centres less than 1 + 0.5 = 1.5 apart sideways and less than 2 + 1 = 3 apart
    // along the road. At z 103 the distance is exactly 3, so nothing may be reported; at 102.9 the
    // footprints overlap by 0.1.
    if (c.side == CollisionType::NONE) {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(vehicle->lastCollision, CollisionType::NONE);
        return;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, "enter");
    EXPECT_EQ(reports[0].side, c.side);
    EXPECT_EQ(vehicle->lastCollision, c.side);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlapTest,
    ::testing::Values(OverlapCase{"SharedFrontEdge", 0, 103, CollisionType::NONE},
                      OverlapCase{"SharedBackEdge", 0, 97, CollisionType::NONE},
                      OverlapCase{"SharedRightEdge", 1.5f, 100, CollisionType::NONE},
                      OverlapCase{"SharedLeftEdge", -1.5f, 100, CollisionType::NONE},
                      OverlapCase{"JustAhead", 0, 102.9f, CollisionType::FRONT},
                      OverlapCase{"JustBehind", 0, 97.1f, CollisionType::BACK},
                      OverlapCase{"JustRight", 1.4f, 100, CollisionType::RIGHT},
                      OverlapCase{"JustLeft", -1.4f, 100, CollisionType::LEFT},
                      OverlapCase{"CornerMoreAlongTheRoad", 1.0f, 102.8f, CollisionType::FRONT},
                      OverlapCase{"CornerMoreSideways", 1.4f, 101.0f, CollisionType::RIGHT},
                      OverlapCase{"CentredTieGoesLeft", 0, 100, CollisionType::LEFT}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(VehicleContactsTest, OneEnterThenStaysWithTheFirstSideThenOneExit) {
    put(1.3f, 100);  // sideways first
    step(3);
    // A new contact here would be along the road, but the open one must keep the side it began
    // with.
    put(0.2f, 102.5f);  // now deeper along the road
    step(2);
    put(5, 100);
    step(2);
    // Three frames give one enter and two stays, the next two give two more stays, and the last
    // two give a single exit: six reports.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[0].kind, "enter");
    EXPECT_EQ(reports[0].side, CollisionType::RIGHT);
    EXPECT_EQ(reports[0].name, "sedan_test");
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(reports[i].kind, "stay");
        EXPECT_EQ(reports[i].side, CollisionType::RIGHT);
    }
    EXPECT_EQ(reports[5].kind, "exit");
    EXPECT_EQ(vehicle->lastCollision, CollisionType::NONE);
}

TEST_F(VehicleContactsTest, SwitchingDetectionOffEndsTheContact) {
    put(0, 102);
    vehicle->checkCollisions();
    vehicle->isColliderEnabled = false;
    vehicle->checkCollisions();
    // The second check after switching off must stay silent, as the exit has already been
    // reported.
    vehicle->checkCollisions();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].kind, "exit");
}

TEST_F(VehicleContactsTest, LeaningMovesTheBikesFootprint) {
    // makeBike() assigns no body, so the lean needs one made here.
    car->bodyTransform.reset(engine::GameObject::create("body", car->gameObject()));
    // Upright, the limit is 1 + 0.4 = 1.4 between the centres. The lean has to carry the bike's
    // edge about 0.3 further right, to a limit of 1.7, for a vehicle at 1.6 to touch.
    car->bodyTransform->transform().setLocalEulerAngles({0, 0, -45});  // leaning right
    put(1.6f, 100);  // clear of the upright bike by 0.2, inside the leaning one by 0.1
    vehicle->checkCollisions();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].side, CollisionType::RIGHT);
}

TEST_F(VehicleContactsTest, ContactStillOpenWhenTheVehicleGoesBackIsEnded) {
    put(0, 102);
    vehicle->checkCollisions();
    // No further check runs on a vehicle that has gone back, so makeReusable() itself has to send
    // the exit. It must also forget the side, or the next touch would be reported as a stay.
    traffic->makeReusable(vehicle);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].kind, "exit");
    // Placed again, a new touch opens a new contact.
    traffic->placeCar(vehicle, 1, 2);
    put(0, 102);
    vehicle->checkCollisions();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].kind, "enter");
}

TEST_F(VehicleContactsTest, CrashedCarSlowsWithHazardLightsThenBlinksOutAndLeaves) {
    engine::GameObject* left = engine::GameObject::create("blinker_left", vehicle->gameObject());
    engine::GameObject* right = engine::GameObject::create("blinker_right", vehicle->gameObject());
    engine::GameObject* body = engine::GameObject::create("body_mesh", vehicle->gameObject());
    vehicle->blinkerLeft.reset(left);
    vehicle->blinkerRight.reset(right);
    vehicle->renderers = {body->AddComponent<engine::MeshRenderer>()};
    // makeVehicle() ran setup() before the blinkers and renderers existed, so it runs again now;
    // the speeds are set after it.
    vehicle->setup();
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 60;
    put(1.45f, 300);
    vehicle->setIsCrashed(true);

    int hazardOn = 0, hazardOff = 0;
    bool blinked = false;
    // At 60 frames a second this allows four seconds. The limit keeps a vehicle that never leaves
    // from hanging the test; the checks below then fail instead.
    for (int i = 0; i < 240 && vehicle->isActive(); ++i) {
        step();
        // The lights are compared only while the vehicle still rolls at 5 or more. Both must agree
        // in each such frame, and over the run they must be seen both on and off.
        if (vehicle->speed >= 5) {
            EXPECT_EQ(left->activeSelf(), right->activeSelf());
            (left->activeSelf() ? hazardOn : hazardOff) += 1;
        }
        if (!vehicle->renderers[0]->enabled()) blinked = true;
    }
    EXPECT_GT(hazardOn, 0);
    EXPECT_GT(hazardOff, 0);
    EXPECT_TRUE(blinked);
    EXPECT_FALSE(vehicle->isActive());
    // Leaving the road means going back to the controller's pool, ready to be placed again.
    EXPECT_TRUE(inList(traffic->usableTrafficAI, vehicle));
}

TEST_F(VehicleContactsTest, CrashedCarOffTheRoadBlinksAtOnceEvenWhenFast) {
    engine::GameObject* body = engine::GameObject::create("body_mesh", vehicle->gameObject());
    vehicle->renderers = {body->AddComponent<engine::MeshRenderer>()};
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 150;
    put(6.5f, 300);
    vehicle->setIsCrashed(true);
    const float z0 = z(vehicle);
    traffic->currentSpawnDistance = 0;  // no respawn of the car once it is back in its pool
    step(10);
    // Ten frames of 1/60 second: the blink clock must have run from the very first frame, without
    // waiting for the speed of 150 to drop.
    EXPECT_NEAR(vehicle->totalBlinkDuration, 10.0f / 60, 1e-4f);
    EXPECT_FALSE(vehicle->renderers[0]->enabled());
    EXPECT_FLOAT_EQ(z(vehicle), z0);  // blinking, it no longer drives
    step(60);
    EXPECT_FALSE(vehicle->isActive());
}

TEST_F(VehicleContactsTest, RacersAndPoliceDriveOnWhenMarkedCrashed) {
    vehicle->actionMode = true;
    vehicle->type = AIType::RACER;
    // Slow and on the road, so an ordinary crashed vehicle would have little speed left to lose
    // before blinking.
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 3;
    put(1.45f, 300);
    vehicle->setIsCrashed(true);
    step(120);
    EXPECT_TRUE(vehicle->isActive());
    // Not even one frame of blinking may have been counted in these two seconds.
    EXPECT_FLOAT_EQ(vehicle->totalBlinkDuration, 0);
}

TEST_F(VehicleContactsTest, CrashMarksTheLapOnline) {
    // SetUp() puts the game type back to FreeRide through freshRoad(), so this does not reach the
    // next test.
    ApplicationData::currentGameType = GameType::Multiplayer;
    vehicle->multiplayerOffset = 3;
    vehicle->setIsCrashed(true);
    ASSERT_EQ(vehicle->multiplayerCrashedOffsets, std::vector<int32_t>{3});
    // No frame is stepped, so both the offset and the start time have to be recorded inside
    // setIsCrashed() itself.
    EXPECT_FLOAT_EQ(vehicle->signalsBeginTime, engine::Time::time());
}

struct ContactSpeedCase {
    const char* label;
    bool oncoming;
    float vehicleSpeed;
    float bikeSpeed;
    float after;  // the bike's speed once the contact is handled
};

class ContactSpeedTest : public VehicleContactsTest, public ::testing::WithParamInterface<ContactSpeedCase> {};

// A real contact, found by the vehicle's check and handled by the bike: a head-on hit throws the
// bike back at the oncoming speed; a soft bump into a nearly stopped vehicle stops the bike, never
// leaving it rolling backwards.
TEST_P(ContactSpeedTest, TheContactSetsTheBikesSpeed) {
    const ContactSpeedCase& c = GetParam();
    // Undoes the recorders from SetUp(). The reports list stays empty here, so the contact is read
    // from the vehicle and the bike instead.
    AIController::reports = AIController::defaultReports();
    car->currentSpeed = c.bikeSpeed;
    vehicle->isSameDirection = !c.oncoming;
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = c.vehicleSpeed;
    // The centres are 2.9 apart against a limit of 3, so the footprints already overlap by 0.1 at
    // the front.
    put(0, 102.9f);
    step();
    ASSERT_EQ(vehicle->lastCollision, CollisionType::FRONT);
    EXPECT_FLOAT_EQ(car->currentSpeed, c.after);
    if (!c.oncoming) {
        EXPECT_EQ(car->carStatus, CarStatus::SMALL_HIT);
        // Half a second of further frames, with the contact possibly still open. Head-on cases are
        // left out because a negative speed is their expected result.
        for (int i = 0; i < 30; ++i) {
            step();
            EXPECT_GE(car->currentSpeed, 0) << i;
        }
    }
}

// Head-on, the bike's own 100 does not matter: an oncoming 60 leaves -60 and a standing vehicle
// leaves 0. In the soft bumps the bike ends at 0, even when the vehicle still moves at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactSpeedTest,
    ::testing::Values(ContactSpeedCase{"HeadOnThrowsTheBikeBack", true, 60, 100, -60},
                      ContactSpeedCase{"HeadOnWithAStandingCar", true, 0, 100, 0},
                      ContactSpeedCase{"SoftBumpIntoANearlyStoppedCar", false, 1, 20, 0},
                      ContactSpeedCase{"SoftBumpIntoAStandingCar", false, 0, 5, 0}),
    [](const auto& info) { return std::string(info.param.label); });

struct NearPassCase {
    const char* label;
    float bikeSpeed;
    CarStatus status;
    float vehicleX;
    float vehicleFront;  // vehicle z + half length, relative to the bike's z
    bool used;           // the vehicle's chance is gone
    float direction;     // 0: no pass
};
void PrintTo(const NearPassCase& c, std::ostream* os) { *os << c.label; }

class NearPassTest : public VehicleContactsTest, public ::testing::WithParamInterface<NearPassCase> {};

// The side limit is 1 + 0.4 + 0.8 = 2.2 between the centres.
TEST_P(NearPassTest, BikeSlipsPastWithinTheWindow) {
    const NearPassCase& c = GetParam();
    car->currentSpeed = c.bikeSpeed;
    car->carStatus = c.status;
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 0;
    // Turns the front's offset into a centre by taking off the half length of 2. An offset of -1
    // gives 100 - 1 - 2 = 97, with the front at 99.
    put(c.vehicleX, 100 + c.vehicleFront - 2);
    step();
    // The chance and the report are checked separately, because a pass that is too wide uses up
    // the chance without reporting anything.
    EXPECT_EQ(!vehicle->canGiveScore, c.used);
    if (c.direction == 0) {
        EXPECT_EQ(countReports("nearPass"), 0u);
        return;
    }
    ASSERT_EQ(countReports("nearPass"), 1u);
    EXPECT_EQ(reports.back().direction, c.direction);
    EXPECT_EQ(reports.back().name, "sedan_test");
}

// At 1.8 the centres are inside the limit of 2.2 but clear of contact, which needs less than 1.4;
// 2.3 is too wide. A bike speed of 100 is enough and 99.9 is not. Fronts 0.2 and 3.1 behind the
// bike fall outside the window and keep the chance, as do a blinking bike and one in a small hit.
INSTANTIATE_TEST_SUITE_P(
    Table, NearPassTest,
    ::testing::Values(NearPassCase{"SlowBikeKeepsTheChance", 99.9f, CarStatus::NORMAL, 1.8f, -1, false, 0},
                      NearPassCase{"RightSide", 100, CarStatus::NORMAL, 1.8f, -1, true, 1},
                      NearPassCase{"LeftSide", 140, CarStatus::NORMAL, -2.1f, -1, true, -1},
                      NearPassCase{"TooFarSidewaysUsesTheChance", 100, CarStatus::NORMAL, 2.3f, -1, true, 0},
                      NearPassCase{"FrontNotYetBehind", 120, CarStatus::NORMAL, 1.8f, -0.2f, false, 0},
                      NearPassCase{"FrontTooFarBehind", 120, CarStatus::NORMAL, 1.8f, -3.1f, false, 0},
                      NearPassCase{"BlinkingBike", 120, CarStatus::BLINKING, 1.8f, -1, false, 0},
                      NearPassCase{"SmallHitBike", 120, CarStatus::SMALL_HIT, 1.8f, -1, false, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(VehicleContactsTest, EachPlacementGivesOneChance) {
    car->currentSpeed = 150;
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 0;
    put(1.8f, 97);
    // The first pass spends the chance, so the remaining frames may not report it again.
    step(5);
    EXPECT_EQ(countReports("nearPass"), 1u);
    traffic->makeReusable(vehicle);
    traffic->placeCar(vehicle, 1, -1);
    // Speeds and position are set again after placeCar(), so the second pass starts from the same
    // state as the first. The count runs on, hence two.
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 0;
    put(1.8f, 97);
    step();
    EXPECT_EQ(countReports("nearPass"), 2u);
}

TEST_F(VehicleContactsTest, OvertakingSportCarCountsToo) {
    car->currentSpeed = 120;
    vehicle->type = AIType::SPORT;
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 300;  // 2 units a frame
    // The front starts at 97, three units behind the bike, and comes up from there. At two units a
    // frame the vehicle must not jump over the window unnoticed.
    put(1.8f, 95);
    // Stops at the first report; 30 frames bound the wait if none comes.
    for (int i = 0; i < 30 && countReports("nearPass") == 0; ++i) step();
    EXPECT_EQ(countReports("nearPass"), 1u);
}

TEST_F(VehicleContactsTest, NearPassNeedsAVehicleAheadOfTheRoadStart) {
    car->currentSpeed = 150;
    vehicle->speed = vehicle->targetSpeed = vehicle->topSpeed = 0;
    placeBike(car, 0, 1);
    put(1.8f, -2);  // front 1 behind the bike, but the vehicle stands before z 0
    step();
    EXPECT_EQ(countReports("nearPass"), 0u);
    // Sideways offset and front distance match the RightSide row, which does report. The vehicle's
    // negative z must block the pass without using up its chance.
    EXPECT_TRUE(vehicle->canGiveScore);
}
