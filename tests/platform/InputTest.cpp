/*
 * Checks that input is seen frame by frame: presses, taps and touches are collected as they come
 * and become visible together at the next step(). The queries read that snapshot, so they give the
 * same answer throughout a frame. Down, up and movement last for one frame, held keys and fingers
 * until they are let go.
 */
#include <gtest/gtest.h>

#include "platform/Input.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class InputTest : public testsupport::EngineFixture {};

TEST_F(InputTest, KeyChangesShowInTheNextFramesSnapshotOnly) {
    Input::pressKey(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::pressKey(KeyCode::Escape);  // already held: no second down
    // Press and release fall in the same frame, but the key was already down, so only the release
    // shows.
    Input::releaseKey(KeyCode::Escape);
    step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    step();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, ATapIsDownAndUpInOneFrameAndResetForgetsHeldKeys) {
    Input::tapKey(KeyCode::Escape);
    Input::pressKey(KeyCode::Space);
    step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
    // Space was held in the last snapshot and has had no release, so only the reset can clear it.
    Engine::reset();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

TEST_F(InputTest, FingersShowInTheNextFrameWithTheirMoveSinceTheLastOne) {
    Input::touch(7, {10, 20});
    EXPECT_EQ(Input::touchCount(), 0);
    step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{0, 0}));  // just down
    Input::touch(7, {15, 20});
    Input::touch(7, {25, 10});
    Input::touch(3, {100, 100});
    step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{25, 10}));
    // Measured from the last snapshot: (10, 20) to (25, 10) is (15, -10). The stop at (15, 20) in
    // between is not seen.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{15, -10}));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 3);
    step();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{0, 0}));  // held still
    Input::liftTouch(7);
    step();
    ASSERT_EQ(Input::touchCount(), 1);
    // Finger 3 has moved from index 1 to 0, so a finger is followed by its fingerId, not its
    // index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    // An index past the end gives a touch with fingerId 0.
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
}

}  // namespace
