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
    Engine::reset();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

}  // namespace
