/*
 * Checks ScreenDriver, which lets a test work a screen through object paths, against a small menu
 * scene loaded afresh for each test. What a finger could not do, such as tapping a hidden or
 * locked button, returns false and nothing more. A path with no object, or without the widget
 * asked for, also fails the running test with a message naming the path.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

using namespace engine;
using testsupport::ScreenDriver;

namespace {

class ScreenDriverTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        // Popup starts inactive, so a test has to activate the driver's root before a tap can
        // land. The CanvasGroup on lockPanel blocks the button below it even then.
        writeAsset("scenes/menu.json", R"({"objects": [{"name": "Menu", "children": [
            {"name": "Popup", "active": false, "children": [
              {"name": "container", "children": [
                {"name": "title", "components": [{"type": "Text", "text": "Warning"}]},
                {"name": "buttons", "children": [{"name": "0", "components": [{"type": "Button"}]}]},
                {"name": "sound", "components": [{"type": "Toggle"}]},
                {"name": "volume", "components": [{"type": "Slider"}]}]},
              {"name": "lockPanel", "components": [{"type": "CanvasGroup", "interactable": false}],
               "children": [{"name": "play", "components": [{"type": "Button"}]}]}]}]}]})");
        ASSERT_TRUE(SceneManager::loadSceneNow("menu"));
    }
};

TEST_F(ScreenDriverTest, FindsAHiddenScreenAndTapsThroughIt) {
    ScreenDriver ui = ScreenDriver::find("Menu/Popup");
    ASSERT_NE(ui.root(), nullptr);
    EXPECT_FALSE(ui.shown("container"));
    EXPECT_FALSE(ui.tap("container/buttons/0"));  // hidden: no finger reaches it

    ui.root()->SetActive(true);
    int clicks = 0;
    ui.object("container/buttons/0")->GetComponent<Button>()->onClick.add([&] { ++clicks; });
    EXPECT_TRUE(ui.shown("container"));
    EXPECT_TRUE(ui.tap("container/buttons/0"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui.tap("lockPanel/play"));
    EXPECT_EQ(ui.text("container/title"), "Warning");
}

TEST_F(ScreenDriverTest, TogglesAndSlidesLikeAFinger) {
    ScreenDriver ui = ScreenDriver::find("Menu/Popup");
    ui.root()->SetActive(true);
    Toggle* sound = ui.object("container/sound")->GetComponent<Toggle>();
    int changes = 0;
    sound->onValueChanged.add([&](bool) { ++changes; });
    // toggle names the state wanted and is not a flip, so asking twice for true makes one change;
    // the plain tap further down does flip it.
    EXPECT_TRUE(ui.toggle("container/sound", true));
    EXPECT_TRUE(ui.toggle("container/sound", true));  // already on: no second tap
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(ui.tap("container/sound"));
    EXPECT_FALSE(sound->isOn());

    EXPECT_TRUE(ui.slide("container/volume", 0.25f));
    EXPECT_FLOAT_EQ(ui.object("container/volume")->GetComponent<Slider>()->value(), 0.25f);
    sound->interactable = false;
    // The toggle is off by now, so turning it on would take a tap, which a widget that is not
    // interactable refuses.
    EXPECT_FALSE(ui.toggle("container/sound", true));
}

TEST_F(ScreenDriverTest, AMissingPathOrWidgetFailsTheTestNamingThePath) {
    ScreenDriver ui = ScreenDriver::find("Menu/Popup");
    ui.root()->SetActive(true);
    // The macro wants exactly one failure. If tap returned true, the inner EXPECT_FALSE would add
    // a second, so both the message and the return value are checked.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ui.tap("container/buttons/7")), "no object at 'container/buttons/7'");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ui.tap("container/title")), "no Button or Toggle at 'container/title'");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(ui.text("container/buttons/0"), ""), "no Text at 'container/buttons/0'");
    EXPECT_NONFATAL_FAILURE(ScreenDriver::find("Menu/Nowhere"), "no object at 'Menu/Nowhere'");
}

TEST_F(ScreenDriverTest, AScreenThatWentAwayFailsInsteadOfCrashing) {
    ScreenDriver ui = ScreenDriver::find("Menu/Popup");
    Destroy(ui.root());
    step();
    // The driver was made before its root was destroyed, so it has to notice the loss when it is
    // next used.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ui.shown("container")), "is gone");
}

}  // namespace
