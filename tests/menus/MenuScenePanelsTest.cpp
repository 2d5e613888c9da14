#include "menus/FlyBox.h"
#include "menus/HighlightController.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

namespace {

// The menu scene holds the overlays and panels of the menu, each found through its instance.
class MenuScenePanelsTest : public testsupport::EngineFixture {};

TEST_F(MenuScenePanelsTest, TheMenuSceneHoldsEveryPanel) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    ASSERT_NE(HighlightController::instance(), nullptr);
    EXPECT_FALSE(HighlightController::isOpen());
    EXPECT_NE(engine::FindObjectOfType<FlyBox>(), nullptr);
}

}  // namespace
