/*
 * Plays touches into the showroom camera frame by frame and reads back the rig's angles, the glide
 * velocity and the distances. SetUp opens a garage and takes the controller from its static
 * instance, so each test begins with a newly opened garage. The gesture helpers press, move and
 * lift with a step after each, and the tests check the result at once or after further steps.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "economy/GarageCameraController.h"
#include "economy/GarageFixture.h"
#include "platform/Input.h"

namespace {

using engine::Input;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// The shipped showroom camera: turn 0.6, tilt 0.4 and pinch 1.5 per pixel, 3 to 7 m away.
class GarageCameraTest : public GarageFixture {
protected:
    void SetUp() override {
        GarageFixture::SetUp();
        open();
        cam = GarageCameraController::instance();
        ASSERT_NE(cam, nullptr);
        ASSERT_EQ(cam->gameObject(), garage->showroomCamera.get());
    }
    void TearDown() override {
        // Static, so a test that sets it or stops in mid-drag would otherwise leave the next
        // test's touches ignored.
        GarageController::isScrollerDragging = false;
        GarageFixture::TearDown();
    }
    engine::Transform& rig() const { return cam->_transform->transform(); }
    float yaw() const { return rig().eulerAngles().y; }
    float pitch() const { return rig().eulerAngles().x; }
    // One finger down, moved by `move` over one frame, then lifted.
    void swipe(Vector2 move) {
        // The press gets a frame of its own, so the move in the next frame is measured from a
        // known position.
        Input::touch(0, {500, 500});
        step();
        Input::touch(0, Vector2{500, 500} + move);
        step();
        Input::liftTouch(0);
        step();
    }
    void pinch(float from, float to) {
        Input::touch(0, {500, 500});
        Input::touch(1, {500 + from, 500});
        step();
        Input::touch(1, {500 + to, 500});
        step();
        Input::liftTouch(0);
        Input::liftTouch(1);
        step();
    }
    float distanceFromBike() const {
        return Vector3::Distance(rig().position(), cam->target->transform().position());
    }

    GarageCameraController* cam = nullptr;
};

TEST_F(GarageCameraTest, AOneFingerSwipeKeepsTurningAfterTheFingerLiftsAndSlowsDown) {
    const float start = yaw();
    swipe({60, 0});
    EXPECT_GT(cam->cursorVelocity.x, 0);
    std::vector<float> steps;
    float last = yaw();
    for (int i = 0; i < 30; ++i) {
        step();
        // Adding 360 keeps the step positive across the wrap: from 359 to 1 the difference is
        // -358, which becomes 2.
        steps.push_back(std::fmod(yaw() - last + 360.0f, 360.0f));
        last = yaw();
    }
    EXPECT_NE(yaw(), start);
    // A turn backwards would come out near 360 and break the falling order.
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i], 0);
        EXPECT_LT(steps[i], steps[i - 1]);
    }
}

TEST_F(GarageCameraTest, TheTiltStaysBetweenLevelAndSixtyDegrees) {
    ASSERT_NEAR(pitch(), 15, 0.01f);
    for (float push : {-2000.0f, 2000.0f}) {
        SCOPED_TRACE(push);
        swipe({0, push});
        float extreme = pitch();
        for (int i = 0; i < 120; ++i) {
            step();
            EXPECT_GT(pitch(), 0);
            EXPECT_LT(pitch(), 60);
            // The negative push raises the pitch, so its extreme is the largest value seen; for
            // the positive push it is the smallest.
            extreme = push < 0 ? std::max(extreme, pitch()) : std::min(extreme, pitch());
        }
        // It went as far as it could.
        EXPECT_NEAR(extreme, push < 0 ? 60 : 0, 5);
    }
}

TEST_F(GarageCameraTest, SpreadingTwoFingersComesCloserAndPinchingGoesBackWithinTheLimits) {
    ASSERT_FLOAT_EQ(cam->targetDistance, 4.5f);
    pinch(100, 160);  // 1.5 x (100 - 160) x 0.01 closer
    EXPECT_FLOAT_EQ(cam->targetDistance, 3.6f);
    // 1.5 x (100 - 300) x 0.01 is -3, which would give 0.6, so the near limit of 3 holds.
    pinch(100, 300);
    EXPECT_FLOAT_EQ(cam->targetDistance, 3);
    pinch(300, 100);
    EXPECT_FLOAT_EQ(cam->targetDistance, 6);
    // Adds 5.85 to 6, which the far limit cuts to 7.
    pinch(400, 10);
    EXPECT_FLOAT_EQ(cam->targetDistance, 7);
    EXPECT_EQ(cam->_pinchDist, 0);
    step(120);
    EXPECT_NEAR(cam->distance, 7, 0.01f);
    // The extra distance follows the view direction: 0 when forward.x is 0, and 0.4 when it is 1
    // or -1.
    EXPECT_NEAR(distanceFromBike(), 7 + 0.2f * (1 - std::cos(std::fabs(cam->transform().forward().x) * 3.14159265f)),
                0.02f);
}

TEST_F(GarageCameraTest, WhileAnItemListIsDraggedTouchesDoNotMoveTheCameraButItStillSlows) {
    swipe({60, 0});
    const float gliding = cam->cursorVelocity.x;
    GarageController::isScrollerDragging = true;
    swipe({300, 0});
    EXPECT_LT(cam->cursorVelocity.x, gliding);
    EXPECT_GT(cam->cursorVelocity.x, 0);
    pinch(100, 300);
    EXPECT_FLOAT_EQ(cam->targetDistance, 4.5f);
}

TEST_F(GarageCameraTest, FromTheSideTheCameraStandsFourTenthsFurtherBack) {
    // Skips the easing towards the target, which would otherwise blur the measured distance.
    cam->distance = cam->targetDistance;
    for (float turn : {0.0f, 90.0f}) {
        SCOPED_TRACE(turn);
        rig().setRotation(Quaternion::Euler(0, turn, 0));
        step();
        EXPECT_NEAR(distanceFromBike(), 4.5f + (turn == 90 ? 0.4f : 0), 1e-3f);
    }
}

TEST_F(GarageCameraTest, TheItemListsTellTheCameraWhileTheyAreDragged) {
    ASSERT_TRUE(tap("tabs/tires/button"));
    engine::ScrollView* tires = garage->tireDragScrollView.get();
    // Starts the drag on the list itself instead of setting the flag, so the link between the two
    // is what gets tested.
    ASSERT_TRUE(tires->beginDrag());
    EXPECT_TRUE(GarageController::isScrollerDragging);
    tires->endDrag();
    EXPECT_FALSE(GarageController::isScrollerDragging);
}

}  // namespace
