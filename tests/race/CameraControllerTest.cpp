/*
 * Places the race camera and the bike's cockpit prop in known situations and compares what follows
 * with worked-out numbers. Most camera cases let ride() put a disabled bike at a fixed spot and
 * spawn the rig. They then change bike fields, static input flags or the stored view, and step()
 * carries the change into position, rotation, lens and shake offset. Expected values therefore
 * depend on the frame length kDt and on how many frames a case steps. The race scene cases start a
 * whole race and look up the camera it brings, while the cockpit case builds its prop by hand
 * without a camera.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "race/CameraController.h"
#include "race/CockpitController.h"
#include "race/LevelController.h"
#include "race/RaceFixture.h"
#include "race/RiderController.h"
#include "race/WeatherOverlays.h"
#include "race_ui/InGameController.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// Slack for values that are exact apart from float rounding and the small remainder an eased
// approach leaves.
constexpr float kEps = 1e-4f;

// Holds the bike, camera and camera object for the cases. The pointers stay null until ride() or a
// scene start fills them, and the helpers below dereference them without a check, so call the
// helpers only after that setup has succeeded.
class CameraTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        // These flags are static and outlive a test, so a value raised by one case would leak into
        // the next. Clearing them here lets a case raise just the input it is about.
        InputController::isGasPressed = false;
        InputController::isBrakePressed = false;
        InputController::steeringAngle = 0;
        GameController::isNitroActive = false;
    }

    // A still player bike at (1.45, 0, z) and the race camera in the given view; the camera
    // has started and run one frame. The sideways road shake is off so placements are exact.
    CameraController* ride(CameraMode mode, float z = 100, GameType type = GameType::FreeRide) {
        // The view is stored before the rig is spawned, so the camera starts in it instead of
        // being switched to it later.
        dc().setCameraMode(mode);
        car = rideBike("bike05", type);
        if (!car) return nullptr;
        // With its own update off, the bike keeps the speed, position, steering and lift a case
        // writes into it. Otherwise drag and travel would move the point the camera is measured
        // from.
        car->setEnabled(false);
        car->currentSpeed = 0;
        car->transform().setPosition({1.45f, 0, z});
        engine::GameObject* rig = engine::Instantiate("General/RaceCamera");
        if (!rig) return nullptr;
        camObject = rig->transform().Find("MainCamera")->gameObject();
        camera = camObject->GetComponent<CameraController>();
        camera->cameraShakeCurveX = AnimationCurve{};
        step();
        return camera;
    }

    engine::Camera& lens() const { return *camera->cam.get(); }
    Vector3 camPosition() const { return camObject->transform().position(); }
    // Reads the expected lens values from the camera's own table, so a tuned field of view needs
    // no change here. A mode without an entry yields the first one, which requires the table not
    // to be empty.
    const CameraSettings& view(CameraMode mode) const {
        for (const CameraSettings& s : camera->cameraSettings)
            if (s.mode == mode) return s;
        return camera->cameraSettings.front();
    }
    // The first renderer named as a head part decides the answer. A rider without such a part
    // counts as hidden.
    bool headShown() const {
        RiderController* rider = car->riderController.get();
        for (auto& part : rider->renderers)
            if (RiderController::isHeadPart(part->name)) return part->activeSelf();
        return false;
    }
    // Comparing by the angle between two rotations avoids comparing Euler triples, where different
    // numbers can describe the same turn.
    static float angleBetween(const Quaternion& a, const Quaternion& b) { return Quaternion::Angle(a, b); }

    CarController* car = nullptr;
    CameraController* camera = nullptr;
    engine::GameObject* camObject = nullptr;
};

// One resting pose of the camera: the view, the bike's steering and wheelie lift, and the pose
// they should lead to. riderHidden also predicts the dashboard, which is shown exactly when the
// head is not.
struct PlacementCase {
    CameraMode mode;
    float steer;
    float lift;
    const char* parent;  // the locator the camera hangs under; empty for the scene root
    Vector3 position;    // world for TOP and BACK, local to the locator otherwise
    bool riderHidden;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// parameter. It has to stay in the namespace of the struct, or the case is printed as raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << enumName(c.mode) << ", steer " << c.steer << ", lift " << c.lift;
}

class CameraPlacementTest : public CameraTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(CameraPlacementTest, EachViewPlacesAndTurnsTheCameraAsItsTableSays) {
    const PlacementCase& c = GetParam();
    ASSERT_NE(ride(c.mode), nullptr);
    car->steeringAngle = c.steer;
    car->frontLiftAngle = c.lift;
    // Ten seconds of frames let the eased position and rotation settle, so the table can list
    // final values instead of points on the way.
    step(600);

    engine::GameObject* parent = camObject->parent();
    if (c.parent[0] == '\0') {
        EXPECT_EQ(parent, nullptr);
    } else {
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->name, c.parent);
    }
    const Vector3 at = parent ? camObject->transform().localPosition() : camPosition();
    EXPECT_NEAR(at.x, c.position.x, kEps);
    EXPECT_NEAR(at.y, c.position.y, kEps);
    EXPECT_NEAR(at.z, c.position.z, kEps);

    const float xRot = record("bike05").xRotationFactor;
    Vector3 euler;
    // The expected turn at speed 0. TOP and BACK roll against the steering by 3 degrees per unit,
    // so steer -1 gives +3, and BACK also loses the lift from its pitch: 10 - 0.4 = 9.6. The
    // mounted views yaw by 7 degrees per unit and roll by a share of the bike's own factor, half
    // for FRONT and 0.8 for HOOD, which takes the default branch.
    switch (c.mode) {
        case CameraMode::TOP: euler = {20, 0, -3 * c.steer}; break;
        case CameraMode::BACK: euler = {10 - c.lift, 0, -3 * c.steer}; break;
        case CameraMode::FRONT: euler = {0, c.steer * 7, c.steer * xRot * 0.5f}; break;
        default: euler = {0, c.steer * 7, c.steer * xRot * 0.8f}; break;
    }
    EXPECT_LT(angleBetween(camObject->transform().localRotation(), Quaternion::Euler(euler)), 0.05f);
    EXPECT_NEAR(lens().fieldOfView, view(c.mode).fov, 1e-3f);
    EXPECT_EQ(headShown(), !c.riderHidden);
    EXPECT_EQ(car->dashboardTransform->activeSelf(), c.riderHidden);
}

// With the bike at (1.45, 0, 100), TOP sits 3 up and 5 behind, BACK 2 up and 3 behind. Steering
// shifts TOP sideways by 0.3 per unit (1.45 + 0.3 * 0.5 = 1.6) and BACK by 0.1 (1.45 - 0.1 =
// 1.35). A lift of 0.4 pulls both back by half of it, 0.2. HOOD shifts by 0.1 per unit inside its
// locator, while FRONT stays centred even when steered.
INSTANTIATE_TEST_SUITE_P(
    Views, CameraPlacementTest,
    ::testing::Values(PlacementCase{CameraMode::TOP, 0, 0, "", {1.45f, 3, 95}, false},
                      PlacementCase{CameraMode::TOP, 0.5f, 0.4f, "", {1.6f, 3, 94.8f}, false},
                      PlacementCase{CameraMode::BACK, 0, 0, "", {1.45f, 2, 97}, false},
                      PlacementCase{CameraMode::BACK, -1, 0.4f, "", {1.35f, 2, 96.8f}, false},
                      PlacementCase{CameraMode::FRONT, 0.5f, 0, "headPivot", {0, 0, 0}, true},
                      PlacementCase{CameraMode::HOOD, 0, 0, "camPivot", {0, 0, 0}, true},
                      PlacementCase{CameraMode::HOOD, -0.5f, 0, "camPivot", {-0.05f, 0, 0}, true}));

struct TopAngleCase {
    float speed;
    float xAngle;
};
void PrintTo(const TopAngleCase& c, std::ostream* os) { *os << "speed " << c.speed; }

class TopAngleTest : public CameraTest, public ::testing::WithParamInterface<TopAngleCase> {};

// Checks the target rotation, not the transform: the target is set within one frame, while the
// camera's own rotation still eases toward it.
TEST_P(TopAngleTest, TopViewLooksDownLessAsSpeedRises) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    car->currentSpeed = GetParam().speed;
    step();
    EXPECT_LT(angleBetween(camera->targetRotation, Quaternion::Euler(GetParam().xAngle, 0, 0)), 0.01f);
}

// The rows fit a pitch of 20 - speed / 100 held between 10 and 50. Speed 500 gives 15, 2500 would
// give -5 and stops at 10, and -3500 would give 55 and stops at 50.
INSTANTIATE_TEST_SUITE_P(Speeds, TopAngleTest,
                         ::testing::Values(TopAngleCase{0, 20}, TopAngleCase{500, 15}, TopAngleCase{1000, 10},
                                           TopAngleCase{2500, 10}, TopAngleCase{-3500, 50}));

// One throttle input with the lean it settles at. A negative lean moves the camera away behind the
// bike, a positive one brings it closer.
struct LeanCase {
    const char* input;
    float lean;      // where the throttle lean settles
    float fovWider;  // degrees over the view's field of view
};
void PrintTo(const LeanCase& c, std::ostream* os) { *os << c.input; }

class ThrottleLeanTest : public CameraTest, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(ThrottleLeanTest, TopCameraMovesBackWithThrottleAndCloserWithBrake) {
    const LeanCase& c = GetParam();
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    const std::string input = c.input;
    // The row's name selects at most one of the three flags, so "none" leaves them all off and
    // proves the neutral lean.
    InputController::isGasPressed = input == "gas";
    InputController::isBrakePressed = input == "brake";
    GameController::isNitroActive = input == "nitro";
    // The lean closes in on its goal by a fraction per frame and never lands exactly. After 30
    // seconds the remainder is far below the 1e-3 tolerance.
    step(1800);
    EXPECT_NEAR(camera->acceleration, c.lean, 1e-3f);
    // 100 is the bike's z and 5 the TOP view's distance, so gas settles at 94.5 and nitro at 94.
    EXPECT_NEAR(camPosition().z, 100 - 5 + c.lean, 1e-3f);
    EXPECT_NEAR(lens().fieldOfView, view(CameraMode::TOP).fov + c.fovWider, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ThrottleLeanTest,
                         ::testing::Values(LeanCase{"none", 0, 0}, LeanCase{"gas", -0.5f, 0}, LeanCase{"brake", 0.5f, 0},
                                           LeanCase{"nitro", -1, 5}));

// Divides each lean by its own goal, -0.5 for gas and -1 for nitro, so the two rates can be
// compared. Closing a share dt of the gap per frame covers about 0.635 of it in 60 frames, and a
// share of 2 * dt covers about 0.869.
TEST_F(CameraTest, NitroLeanMovesTwiceAsFastAsTheGasLean) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    InputController::isGasPressed = true;
    step(60);
    const float gasShare = camera->acceleration / -0.5f;
    // Starting again from zero keeps the gas lean already built up out of the nitro measurement.
    camera->acceleration = 0;
    InputController::isGasPressed = false;
    GameController::isNitroActive = true;
    step(60);
    const float nitroShare = camera->acceleration / -1.0f;
    const double dt = kDt;
    EXPECT_NEAR(gasShare, 1 - std::pow(1 - dt, 60), 2e-3);
    EXPECT_NEAR(nitroShare, 1 - std::pow(1 - 2 * dt, 60), 2e-3);
}

// No frame is stepped inside the loop, so parent, lens and rider visibility must all change within
// the setCameraMode() call itself. The order passes through both mounted views and back to the
// scene root, which also proves that the camera is detached and the head shown again.
TEST_F(CameraTest, ViewSettingChangeMovesTheCameraAtOnce) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    EXPECT_TRUE(headShown());
    struct Step {
        CameraMode mode;
        const char* parent;
        bool hidden;
    };
    for (const Step& s : {Step{CameraMode::HOOD, "camPivot", true}, Step{CameraMode::FRONT, "headPivot", true},
                          Step{CameraMode::BACK, "", false}, Step{CameraMode::TOP, "", false}}) {
        dc().setCameraMode(s.mode);
        SCOPED_TRACE(enumName(s.mode));
        EXPECT_EQ(camera->currentCameraSettings.mode, s.mode);
        EXPECT_FLOAT_EQ(lens().fieldOfView, view(s.mode).fov);
        engine::GameObject* parent = camObject->parent();
        EXPECT_EQ(parent ? parent->name : std::string(), s.parent);
        // A camera that has just been mounted starts square to its locator. Steering turns are
        // added by later frames.
        if (parent) EXPECT_EQ(camObject->transform().localRotation(), Quaternion::identity());
        EXPECT_EQ(headShown(), !s.hidden);
    }
}

TEST_F(CameraTest, BlendedSwitchReachesTheNewViewWithinItsWindowAndCloses) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    dc().setCameraMode(CameraMode::BACK);  // an instant switch, as every caller makes
    // The switch above has already put the camera in place, so it is moved away and the lens
    // narrowed to give the blend some distance to cover.
    camObject->transform().setPosition({0, 10, 0});
    lens().fieldOfView = 30;
    camera->changeCamera(true);
    EXPECT_FLOAT_EQ(camera->animationEnd - camera->animationStart, CameraController::animationDuration);
    // Opening the window moves nothing by itself; the lens holds its value until a frame runs.
    EXPECT_FLOAT_EQ(lens().fieldOfView, 30);
    step();  // one frame outlasts the 0.01 s window
    EXPECT_NEAR(camPosition().y, 2, kEps);
    EXPECT_NEAR(camPosition().z, 97, kEps);
    EXPECT_NEAR(lens().fieldOfView, view(CameraMode::BACK).fov, kEps);
    // Both times return to 0 when the window closes, which marks that no blend is running.
    EXPECT_EQ(camera->animationStart, 0);
    EXPECT_EQ(camera->animationEnd, 0);
}

// A mode without an entry must leave view and parent untouched and report itself in the log, so a
// bad stored setting still leaves a usable camera.
TEST_F(CameraTest, ViewSettingWithoutAViewKeepsTheCurrentOneWithALogLine) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    dc().setCameraMode(CameraMode::NONE);
    EXPECT_EQ(camera->currentCameraSettings.mode, CameraMode::TOP);
    EXPECT_EQ(camObject->parent(), nullptr);
    EXPECT_TRUE(engine::Debug::contains("Race camera has no view for mode NONE"));
}

// Disabling cuts the camera off from setting changes, and enabling connects it again. HOOD is
// written a second time afterwards, so the last check does not depend on the missed change being
// replayed.
TEST_F(CameraTest, DisabledCameraNoLongerFollowsTheViewSetting) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    camera->setEnabled(false);
    dc().setCameraMode(CameraMode::HOOD);
    EXPECT_EQ(camera->currentCameraSettings.mode, CameraMode::TOP);
    camera->setEnabled(true);
    dc().setCameraMode(CameraMode::HOOD);
    EXPECT_EQ(camera->currentCameraSettings.mode, CameraMode::HOOD);
}

// Impact speed with the shake strength and length in seconds it should cause.
struct ContactCase {
    float speed;
    float intensity;
    float duration;
};
void PrintTo(const ContactCase& c, std::ostream* os) { *os << "speed " << c.speed; }

class ContactShakeTest : public CameraTest, public ::testing::WithParamInterface<ContactCase> {};

// Steps a full second, longer than the longest shake, and records the largest offset and the last
// moment a shake was still active. The offset is bounded by 0.2 times the intensity and must
// return to exactly zero.
TEST_P(ContactShakeTest, ShakesWithinItsIntensityForItsDurationThenRests) {
    const ContactCase& c = GetParam();
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    // Only the contact shake writes the offset while the per-frame step is off.
    camera->setEnabled(false);
    const float begin = engine::Time::time();
    // Goes through the hook and not the method, so the case also covers the camera having
    // registered itself there.
    RaceHooks::shakeCamera(c.speed);
    EXPECT_EQ(camera->activeShakes(), 1);
    float largest = 0;
    float lastShaking = begin;
    for (int i = 0; i < 60; ++i) {
        step();
        largest = std::max({largest, std::fabs(camera->shakePosition.x), std::fabs(camera->shakePosition.y)});
        EXPECT_EQ(camera->shakePosition.z, 0);
        if (camera->activeShakes() > 0) lastShaking = engine::Time::time();
    }
    EXPECT_GT(largest, 0);
    EXPECT_LE(largest, 0.2f * c.intensity + 1e-6f);
    // The end of a shake is noticed only on a frame boundary, hence the tolerance of one frame.
    EXPECT_NEAR(lastShaking - begin, c.duration, kDt + 1e-4f);
    EXPECT_EQ(camera->shakePosition, Vector3::zero());
}

INSTANTIATE_TEST_SUITE_P(Speeds, ContactShakeTest,
                         ::testing::Values(ContactCase{40, 0.25f, 0.25f}, ContactCase{16, 0.1f, 0.2f}, ContactCase{0, 0.1f, 0.2f},
                                           ContactCase{160, 1, 0.4f}, ContactCase{400, 1, 0.4f}));

// The first shake lasts 0.4 s, the second starts at 0.1 s and lasts 0.2 s. The one that ends first
// must not zero the offset while the other still runs; the offset rests once the count reaches 0,
// after 25 frames or about 0.42 s.
TEST_F(CameraTest, ContactShakesOverlapAndTheLastOneRestsTheOffset) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    camera->setEnabled(false);
    camera->shakeCamera(160);
    step(6);
    camera->shakeCamera(16);
    EXPECT_EQ(camera->activeShakes(), 2);
    step(13);  // the short one ends first, at 0.3 s
    EXPECT_EQ(camera->activeShakes(), 1);
    EXPECT_NE(camera->shakePosition, Vector3::zero());
    step(6);
    EXPECT_EQ(camera->activeShakes(), 0);
    EXPECT_EQ(camera->shakePosition, Vector3::zero());
}

TEST_F(CameraTest, ShakeOffsetDecaysWhenTheBikeStands) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    camera->shakePosition = {0.2f, -0.2f, 0};
    step();
    // One frame removes a share of 20 * dt, a third at 60 frames per second, so 0.2 becomes about
    // 0.133. The camera moves sideways by half the offset, to about 1.517.
    EXPECT_NEAR(camera->shakePosition.x, 0.2f * (1 - 20 * kDt), kEps);
    EXPECT_NEAR(camPosition().x, 1.45f + 0.5f * camera->shakePosition.x, kEps);
    step(60);
    EXPECT_LT(camera->shakePosition.magnitude(), 1e-6f);
    EXPECT_NEAR(camPosition().x, 1.45f, kEps);
}

// At intensity 0.1 the sideways offset stays within the intensity itself, the vertical one within
// three times it and the yaw within 0.3 times it. The final check rules out passing merely because
// nothing shook.
TEST_F(CameraTest, SpeedShakeStaysWithinItsIntensity) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    car->currentSpeed = 1000;  // intensity 0.1
    for (int i = 0; i < 120; ++i) {
        step();
        EXPECT_LE(std::fabs(camera->shakePosition.x), 0.1f + 1e-6f);
        EXPECT_LE(std::fabs(camera->shakePosition.y), 0.3f + 1e-6f);
        EXPECT_LE(std::fabs(camera->shakeRotation.y), 0.03f + 1e-6f);
    }
    EXPECT_GT(camera->shakePosition.magnitude(), 0);
}

// The camera derives its speed from distance over frame time, and a frozen frame has no time to
// divide by. The measured 20 units per second must survive such frames, since a crash coasts on
// from that value.
TEST_F(CameraTest, PausedFrameShakesNothingAndKeepsTheMeasuredSpeed) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    for (int i = 0; i < 30; ++i) {
        car->transform().setPosition({1.45f, 0, 100 + (i + 1) * 20 * kDt});
        step();
    }
    EXPECT_NEAR(camera->cameraSpeed, 20, 1e-2f);
    // At this speed a running frame would shake, so the zero rotation checked below comes from the
    // pause and not from a standing bike.
    car->currentSpeed = 500;
    engine::Time::setTimeScale(0);
    step(5);
    EXPECT_EQ(camera->shakeRotation, Vector3::zero());
    EXPECT_TRUE(std::isfinite(camera->cameraSpeed));
    EXPECT_NEAR(camera->cameraSpeed, 20, 1e-2f);
    engine::Time::setTimeScale(1);
}

// Half a second at 30 units per second gives the camera a speed to coast with. The crash frees it
// from the bike, it rolls to a stop within a height band of 0.3 to 3, and resetCamera() mounts it
// again once the status is back to normal.
TEST_F(CameraTest, CrashedBikeLetsTheCameraCoastToAStopThenResetReattaches) {
    ASSERT_NE(ride(CameraMode::HOOD), nullptr);
    float z = 100;
    for (int i = 0; i < 30; ++i) {
        z += 30 * kDt;
        car->transform().setPosition({1.45f, 0, z});
        step();
    }
    const float crashAt = camPosition().z;
    car->carStatus = CarStatus::CRASHED;
    step();
    EXPECT_EQ(camObject->parent(), nullptr);
    step(180);
    EXPECT_EQ(camera->cameraSpeed, 0);
    // 30 units/s braked by 30 units/s² covers about 15 units.
    EXPECT_NEAR(camPosition().z - crashAt, 15, 0.6f);
    const float height = camPosition().y;
    EXPECT_GE(height, 0.3f);
    EXPECT_LE(height, 3.0f);

    car->carStatus = CarStatus::NORMAL;
    RaceHooks::resetCamera();
    ASSERT_NE(camObject->parent(), nullptr);
    EXPECT_EQ(camObject->parent()->name, "camPivot");
    EXPECT_FALSE(headShown());
}

// The bike jumps back by one level length in a single frame. Taken as real movement, that jump
// would become a huge backward speed, and the crash that follows would send the camera coasting
// the wrong way. The starting z is read after the wrap, so both readings lie on the same side of
// it.
TEST_F(CameraTest, WorldWrapOnTheCrashFrameDoesNotThrowTheCameraBack) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    float z = 1990;
    for (int i = 0; i < 10; ++i) {
        z += 30 * kDt;
        car->transform().setPosition({1.45f, 0, z});
        step();
    }
    car->transform().setPosition({1.45f, 0, z - levelLength});
    step();
    car->carStatus = CarStatus::CRASHED;
    const float before = camPosition().z;
    step(60);
    EXPECT_GT(camPosition().z, before);
}

TEST_F(CameraTest, RaceStartDollyGlidesBackOncePerStart) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    // A straight line from 0 to 1 makes the offset predictable at any time: it runs from 10 to 0
    // in about 3 seconds, so it is near 5 after 90 frames.
    camera->starterAnimationCurve = AnimationCurve::Linear(0, 0, 1, 1);
    InGameController::screenTimerBegan.raise();
    EXPECT_TRUE(camera->cameraAnimated);
    EXPECT_FLOAT_EQ(camera->animationZOffset, 10);
    step(90);
    EXPECT_NEAR(camera->animationZOffset, 5, 0.1f);
    EXPECT_NEAR(camPosition().z, 95 + camera->animationZOffset, 0.1f);
    step(95);
    EXPECT_EQ(camera->animationZOffset, 0);
    EXPECT_FALSE(camera->cameraEnumerator.isRunning());

    // The countdown after a pause plays no dolly.
    InGameController::screenTimerBegan.raise();
    EXPECT_EQ(camera->animationZOffset, 0);

    GameController::gameRestarted.raise();
    // The flag blocks a second dolly within the same race, and a restart clears it so the next
    // countdown glides again.
    EXPECT_FALSE(camera->cameraAnimated);
    InGameController::screenTimerBegan.raise();
    EXPECT_FLOAT_EQ(camera->animationZOffset, 10);
}

// A restart stops the glide but leaves the offset where it was. Bringing it back to 0 is the job
// of resetCamera(), so a restart needs both.
TEST_F(CameraTest, RestartStopsARunningDolly) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    InGameController::screenTimerBegan.raise();
    step(30);
    GameController::gameRestarted.raise();
    EXPECT_FALSE(camera->cameraEnumerator.isRunning());
    const float held = camera->animationZOffset;
    step(30);
    EXPECT_EQ(camera->animationZOffset, held);
    RaceHooks::resetCamera();
    EXPECT_EQ(camera->animationZOffset, 0);
}

// The same countdown event arrives online, but there it must neither start the glide nor mark it
// as played.
TEST_F(CameraTest, OnlineRaceHasNoDolly) {
    ASSERT_NE(ride(CameraMode::TOP, 100, GameType::Multiplayer), nullptr);
    InGameController::screenTimerBegan.raise();
    EXPECT_FALSE(camera->cameraAnimated);
    EXPECT_EQ(camera->animationZOffset, 0);
    EXPECT_FALSE(camera->cameraEnumerator.isRunning());
}

// domeAhead is the sky dome's distance in z from the camera; a negative value puts the dome's
// origin behind it.
struct QualityCase {
    int32_t quality;
    float farClip;
    float domeAhead;
};
void PrintTo(const QualityCase& c, std::ostream* os) { *os << "quality " << c.quality; }

class CameraQualityTest : public CameraTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(CameraQualityTest, FarClipAndSkyDomeFollowTheQuality) {
    // Set before the ride, so the camera reads the quality while it starts. The change during a
    // race has its own case below.
    dc().setQualityLevel(GetParam().quality);
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    EXPECT_FLOAT_EQ(lens().farClipPlane, GetParam().farClip);
    EXPECT_FLOAT_EQ(lens().nearClipPlane, 0.25f);
    EXPECT_EQ(lens().eventMask, 0);
    engine::GameObject* dome = camera->skyboxGO.get();
    ASSERT_NE(dome, nullptr);
    EXPECT_NEAR(dome->transform().position().z, camPosition().z + GetParam().domeAhead, kEps);
    EXPECT_EQ(dome->transform().position().x, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraQualityTest,
                         ::testing::Values(QualityCase{0, 201, -47}, QualityCase{1, 400, 145}, QualityCase{3, 400, 145}));

TEST_F(CameraTest, RaisingTheQualityInTheRaceWidensTheFarClipAtOnce) {
    dc().setQualityLevel(0);
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    dc().setQualityLevel(2);
    EXPECT_FLOAT_EQ(lens().farClipPlane, 400);
    // The far clip follows the setting at once, but the dome is placed by the per-frame step, so
    // it needs one frame to reach its new distance.
    step();
    EXPECT_NEAR(camera->skyboxGO->transform().position().z, camPosition().z + 145, kEps);
    dc().setQualityLevel(0);
    EXPECT_FLOAT_EQ(lens().farClipPlane, 201);
}

TEST_F(CameraTest, WeatherEffectsSwitchTheCameraOverlays) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    // Pairs a static switch function with the camera's child object it should toggle, so one loop
    // covers the three overlays.
    struct Overlay {
        void (*show)(bool);
        engine::GameObject* object;
    };
    for (const Overlay& o : {Overlay{&WeatherOverlays::waterDrops, camera->waterDrops.get()},
                             Overlay{&WeatherOverlays::snowDrops, camera->snowDrops.get()},
                             Overlay{&WeatherOverlays::lightning, camera->lightning.get()}}) {
        ASSERT_NE(o.object, nullptr);
        EXPECT_FALSE(o.object->activeSelf());
        o.show(true);
        EXPECT_TRUE(o.object->activeSelf()) << o.object->name;
        o.show(false);
        EXPECT_FALSE(o.object->activeSelf()) << o.object->name;
    }
}

TEST_F(CameraTest, DestroyedCameraLeavesTheSeamsHarmless) {
    ASSERT_NE(ride(CameraMode::TOP), nullptr);
    engine::Destroy(camObject);
    // Destroy() takes effect at the end of a frame, so one has to run before the hooks and the
    // instance are checked.
    step();
    // The hooks must be empty after the camera is gone, since callers would otherwise run code on
    // a destroyed object.
    EXPECT_FALSE(RaceHooks::shakeCamera);
    EXPECT_FALSE(RaceHooks::resetCamera);
    WeatherOverlays::waterDrops(true);
    EXPECT_EQ(CameraController::instance(), nullptr);
}

// Runs against the camera that the race scene itself provides, so the links between game
// controller, level, bike and camera are checked as the game sets them up.
class RaceSceneCameraTest : public CameraTest {
protected:
    // Returns void because a fatal GoogleTest assertion leaves its function without a value.
    void startWithCamera(GameType type) {
        startRace(type);
        // The race scene ships its camera rig; the camera itself may already ride under the bike.
        camera = engine::FindObjectOfType<CameraController>();
        ASSERT_NE(camera, nullptr);
        camObject = camera->gameObject();
        car = GameController::carController.get();
        step();
    }
};

TEST_F(RaceSceneCameraTest, FollowsTheRaceBikeInTheStoredViewWithTheLevelsLook) {
    startWithCamera(GameType::FreeRide);
    EXPECT_EQ(CameraController::instance(), camera);
    EXPECT_EQ(GameController::instance()->cameraController.get(), camera);
    EXPECT_EQ(camera->carController.get(), car);
    // Pins the stored view this case relies on. Any other mode would make the locator and rider
    // checks below meaningless.
    ASSERT_EQ(dc().cameraMode(), CameraMode::HOOD);
    ASSERT_NE(camObject->parent(), nullptr);
    EXPECT_EQ(camObject->parent(), car->camPivot.get());
    EXPECT_FALSE(headShown());
    EXPECT_NE(camObject->GetComponent<engine::AudioListener>(), nullptr) << "the race is heard from its camera";

    LevelController* level = LevelController::instance();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->currentWeatherData, nullptr);
    const WeatherData& look = *level->currentWeatherData;
    EXPECT_EQ(lens().backgroundColor, look.fogColor);
    EXPECT_FLOAT_EQ(camera->totalRoadLenght, levelLength);
    EXPECT_EQ(camera->cameraShakeCurveY.keys.size(), level->roadCurve.keys.size());
    engine::GameObject* dome = camera->skyboxGO.get();
    // A weather without a sky texture hides the dome, and its background then comes from the fog
    // colour alone.
    EXPECT_EQ(dome->activeSelf(), !look.skyboxTexture.empty());
    if (!look.skyboxTexture.empty())
        EXPECT_EQ(dome->GetComponent<engine::Renderer>()->material()->mainTexture(), look.skyboxTexture);
    if (engine::GameObject* light = level->skyLightObject(look)) {
        EXPECT_EQ(light->parent(), dome);
        EXPECT_EQ(light->activeSelf(), look.isLightsOpen);
    }
}

TEST_F(RaceSceneCameraTest, SkyDomeTakesTheShaderOfTheWeather) {
    startWithCamera(GameType::FreeRide);
    auto* renderer = camera->skyboxGO->GetComponent<engine::Renderer>();
    RaceHooks::applyWeatherShaders(true);
    EXPECT_EQ(renderer->material()->shader()->name(), GameController::instance()->unlitTextureShader);
    RaceHooks::applyWeatherShaders(false);
    EXPECT_EQ(renderer->material()->shader()->name(), GameController::instance()->skyBoxShader);
}

// Enters through the bike and not the camera, which proves that a real edge hit reaches the shake
// hook.
TEST_F(RaceSceneCameraTest, RoadSideBumpShakesTheCamera) {
    startWithCamera(GameType::FreeRide);
    car->currentSpeed = 40;
    car->hitRoadSide(true);
    EXPECT_EQ(camera->activeShakes(), 1);
}

}  // namespace

namespace {

class CockpitTest : public RaceFixture {};

// Rolls the bike by 20 degrees and expects the cockpit to show 3 of them in world space, although
// it is the bike's child and would otherwise inherit the full lean.
TEST_F(CockpitTest, CockpitRidesTheBikeShowingFifteenPercentOfItsLeanWithWheelAndNeedles) {
    CarController* car = rideBike("bike05");
    ASSERT_NE(car, nullptr);
    car->setEnabled(false);
    engine::GameObject* cockpit = engine::GameObject::create("cockpit");
    engine::GameObject* wheel = engine::GameObject::create("wheel", cockpit);
    engine::GameObject* speedPin = engine::GameObject::create("speedPin", cockpit);
    engine::GameObject* rpmPin = engine::GameObject::create("rpmPin", cockpit);
    auto* prop = cockpit->AddComponent<CockpitController>();
    prop->driverTemplate.path = "Driver/Biker";
    // References and curves are filled in before the first step(), because the prop attaches
    // itself and spawns the driver under the wheel when it starts.
    prop->wheelTransform.reset(wheel);
    prop->_transform.reset(cockpit);
    prop->pinForSpeed.reset(speedPin);
    prop->pinForRPM.reset(rpmPin);
    prop->curveForSpeed = AnimationCurve::Linear(0, 0, 300, 240);
    prop->curveForRPM = AnimationCurve::Linear(0, 0, 3000, 200);
    step();
    EXPECT_EQ(prop->carController.get(), car);
    EXPECT_EQ(cockpit->parent(), car->gameObject());
    EXPECT_EQ(cockpit->transform().localPosition(), engine::Vector3::zero());
    ASSERT_EQ(wheel->transform().childCount(), 1);
    EXPECT_EQ(wheel->transform().GetChild(0)->gameObject()->name, "Biker");

    car->transform().setRotation(engine::Quaternion::Euler(0, 0, 20));
    car->currentSpeed = 150;
    car->currentRPM = 1500;
    InputController::steeringAngle = 0.5f;
    // Two seconds of frames let the lean settle.
    step(120);
    const auto lean = engine::Quaternion::Angle(cockpit->transform().rotation(), engine::Quaternion::identity());
    EXPECT_NEAR(lean, 3, 0.05f);
    // The wheel's 15 degrees is half a unit of steering at 30 per unit. The needles follow their
    // curves: 150 of 300 gives 120 of 240 degrees, and 1500 of 3000 gives 100 of 200. The
    // rotations are world values, so the cockpit's own lean must not add to them.
    EXPECT_LT(engine::Quaternion::Angle(wheel->transform().rotation(), engine::Quaternion::Euler(338, 180, 15)), 0.05f);
    EXPECT_LT(engine::Quaternion::Angle(speedPin->transform().rotation(), engine::Quaternion::Euler(321, 180, 120)), 0.05f);
    EXPECT_LT(engine::Quaternion::Angle(rpmPin->transform().rotation(), engine::Quaternion::Euler(321, 180, 100)), 0.05f);
}

}  // namespace
