/*
 * Loads the real menu scene and checks that its overlays and panels exist, start closed where that
 * is tested, and have filled their entries in MenuScreens. It builds on the plain engine fixture,
 * so those entries are the screens' own and not recorders.
 */
#include "core/DataController.h"
#include "menus/BillboardController.h"
#include "menus/ExitController.h"
#include "menus/FlyBox.h"
#include "menus/HighlightController.h"
#include "menus/MainMenuController.h"
#include "menus/MenuScreens.h"
#include "menus/PlayCenterController.h"
#include "menus/ProfileEditorController.h"
#include "menus/TrainerController.h"
#include "menus/World.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

namespace {

// The menu scene holds the overlays and panels of the menu, each found through its instance.
class MenuScenePanelsTest : public testsupport::EngineFixture {};

TEST_F(MenuScenePanelsTest, TheMenuSceneHoldsEveryPanel) {
    // No first-launch version is stored, so every mode is open: a rider who has had their tips.
    DataController& data = *DataController::instance();
    // These three tips are turned off before the load, so that none of them can open the coach and
    // upset the check that it starts closed.
    data.setShouldDisplayTrainerForFreeMode(false);
    data.setShouldDisplayTrainerForCustomizableMode(false);
    data.setShouldDisplayTrainerForPoliceMode(false);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    // One frame lets the newly loaded components start before they are looked up.
    step();
    // Stops here if the panel is absent, before anything is asked of it.
    ASSERT_NE(HighlightController::instance(), nullptr);
    EXPECT_FALSE(HighlightController::isOpen());
    // The entries are callables that test false while empty, so this proves they were filled
    // without calling them.
    EXPECT_TRUE(MenuScreens::showSpotlight && MenuScreens::isSpotlightOpen && MenuScreens::hideSpotlight);
    ASSERT_NE(TrainerController::instance(), nullptr);
    EXPECT_FALSE(TrainerController::isOpen());
    EXPECT_TRUE(MenuScreens::displayCoach && MenuScreens::isCoachOpen && MenuScreens::coachNextClicked);
    // Checks that the reference in the scene points at the intended button, not just that it is
    // set.
    EXPECT_EQ(TrainerController::instance()->garageButton->gameObject()->name, "garage");
    EXPECT_NE(engine::FindObjectOfType<FlyBox>(), nullptr);
    ASSERT_NE(ExitController::instance(), nullptr);
    EXPECT_FALSE(ExitController::isOpen());
    EXPECT_TRUE(MenuScreens::exitScreen.display && MenuScreens::exitScreen.isOpen && MenuScreens::exitScreen.hide);
    EXPECT_NE(MainMenuController::instance(), nullptr);
    EXPECT_TRUE(MenuScreens::setMissionsButtonInteractable);
    ASSERT_NE(ProfileEditorController::instance(), nullptr);
    EXPECT_TRUE(MenuScreens::profileEditor.display && MenuScreens::profileEditor.isOpen && MenuScreens::profileEditor.hide);
    ASSERT_NE(PlayCenterController::instance(), nullptr);
    EXPECT_TRUE(MenuScreens::playCenter.display && MenuScreens::playCenter.isOpen && MenuScreens::playCenter.hide);
    EXPECT_NE(engine::FindObjectOfType<BillboardController>(), nullptr);
    World* globe = engine::FindObjectOfType<World>();
    // Must be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(globe, nullptr);
    EXPECT_EQ(globe->points.size(), 4u);
}

}  // namespace
