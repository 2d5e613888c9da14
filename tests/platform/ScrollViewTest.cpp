/*
 * Drives a ScrollView through drags, glides and edges and reads back its normalized position,
 * where x runs from 0 at the left to 1 at the right and y from 1 at the top to 0 at the bottom.
 * SetUp loads a scene from JSON and hooks onValueChanged, so a test can see both where the content
 * is and how often a move was reported. A drag is beginDrag, dragBy, endDrag; a glide needs frames
 * stepped after that.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Device.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

using namespace engine;

namespace {

// A 400x300 view onto a 1200x900 map hung from the view's top-left corner:
// 800 pixels to scroll across and 600 down.
class ScrollViewTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        SystemInfo::current().screenWidth = 1000;
        SystemInfo::current().screenHeight = 1000;
        // The viewport's anchors span its parent with no extra size, so it takes the 400x300 of
        // "scroll". Changing a size here changes the divisors 800 and 600 behind the expected
        // positions.
        writeAsset("scenes/map.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
          "children": [{"name": "scroll", "components": [
              {"type": "RectTransform", "sizeDelta": [400, 300]},
              {"type": "ScrollView", "content": {"ref": "Canvas/scroll/view/map"}, "viewport": {"ref": "Canvas/scroll/view"}}],
            "children": [{"name": "view", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                          "sizeDelta": [0, 0]}],
              "children": [{"name": "map", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
                                                           "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [1200, 900]}]}]}]}]}]})");
        ASSERT_TRUE(SceneManager::loadSceneNow("map"));
        view = GameObject::Find("Canvas/scroll")->GetComponent<ScrollView>();
        ASSERT_NE(view, nullptr);
        view->onValueChanged.add([this](Vector2 p) { positions.push_back(p); });
    }
    void expectAt(float x, float y) {
        EXPECT_NEAR(view->normalizedPosition().x, x, 1e-4f);
        EXPECT_NEAR(view->normalizedPosition().y, y, 1e-4f);
    }
    ScrollView* view = nullptr;
    std::vector<Vector2> positions;
};

TEST_F(ScrollViewTest, StartsAtTheTopLeftAndFollowsTheFinger) {
    expectAt(0, 1);
    std::vector<const char*> calls;
    view->onBeginDrag.add([&] { calls.push_back("begin"); });
    view->onDrag.add([&](Vector2) { calls.push_back("drag"); });
    view->onEndDrag.add([&] { calls.push_back("end"); });

    ASSERT_TRUE(view->beginDrag());
    // 300 of the 800 spare pixels give x = 0.375, and 150 of the 600 take y from 1 down to 0.75.
    // The one call must raise onValueChanged once, not once per axis.
    EXPECT_TRUE(view->dragBy({-300, 150}));  // left and up: towards the right and bottom
    EXPECT_TRUE(view->endDrag());
    expectAt(0.375f, 0.75f);
    EXPECT_EQ(calls, (std::vector<const char*>{"begin", "drag", "end"}));
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions[0].x, 0.375f, 1e-4f);
    EXPECT_FALSE(view->dragBy({10, 0}));  // the finger is up
}

TEST_F(ScrollViewTest, TheContentStopsAtItsEdges) {
    ASSERT_TRUE(view->beginDrag());
    view->dragBy({-5000, 5000});
    expectAt(1, 0);
    size_t changes = positions.size();
    view->dragBy({-10, 10});  // already at the edge
    EXPECT_EQ(positions.size(), changes);
    view->dragBy({5000, -5000});
    expectAt(0, 1);
}

TEST_F(ScrollViewTest, ALockedAxisDoesNotMove) {
    view->vertical = false;
    testsupport::ScreenDriver ui(GameObject::Find("Canvas"));
    // 400 / 800 = 0.5 across; the 300 up would have brought y to 0.5 as well were the axis not
    // locked.
    EXPECT_TRUE(ui.drag("scroll", {-400, 300}));
    expectAt(0.5f, 1);
    view->setNormalizedPosition({0.25f, 0.5f});  // code places it on any axis
    expectAt(0.25f, 0.5f);
}

TEST_F(ScrollViewTest, AFlingGlidesOnInRealTimeAndSlowsToAStop) {
    Time::setTimeScale(0);  // a paused game still scrolls its menus
    ASSERT_TRUE(view->beginDrag());
    view->dragBy({-10, 0});
    // A frame has to pass before the speed is read: 10 pixels in one step of 1/60 s are 600 px/s,
    // negative because the finger went left.
    step();
    EXPECT_NEAR(view->velocity().x, -600, 1e-2f);
    view->endDrag();
    float before = view->normalizedPosition().x;
    step();
    EXPECT_GT(view->normalizedPosition().x, before);
    EXPECT_GT(view->velocity().x, -600);
    // Waits up to 1200 steps, 20 s, for a speed of exactly zero; shrinking by a factor alone would
    // still leave a tiny remainder by then.
    ASSERT_TRUE(stepUntil([&] { return view->velocity().x == 0; }, 1200));
    // 600 px/s slowing to 13.5% a second covers a little under 300 px.
    EXPECT_NEAR(view->normalizedPosition().x, (10 + 600 / 2.0f) / 800, 0.02f);
}

TEST_F(ScrollViewTest, WithoutInertiaTheContentStopsWithTheFinger) {
    view->inertia = false;
    ASSERT_TRUE(view->beginDrag());
    view->dragBy({-10, 0});
    step();
    view->endDrag();
    EXPECT_EQ(view->velocity(), (Vector2{0, 0}));
    float at = view->normalizedPosition().x;
    step(10);
    EXPECT_EQ(view->normalizedPosition().x, at);
}

TEST_F(ScrollViewTest, GlidingIntoAnEdgeStops) {
    view->setNormalizedPosition({0.99f, 1});
    ASSERT_TRUE(view->beginDrag());
    // 0.99 leaves 8 of the 800 pixels to go, and this drag 6. At about 2 px a frame, slowing
    // slightly, the glide meets the edge in some four frames, within the ten stepped below.
    view->dragBy({-2, 0});
    step();
    view->endDrag();
    step(10);
    expectAt(1, 1);
    EXPECT_EQ(view->velocity().x, 0);
}

TEST_F(ScrollViewTest, ALockedOrHiddenViewTakesNoDrag) {
    GameObject::Find("Canvas")->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    testsupport::ScreenDriver ui(GameObject::Find("Canvas"));
    EXPECT_FALSE(ui.drag("scroll", {-300, 0}));
    expectAt(0, 1);
    GameObject::Find("Canvas")->GetComponent<CanvasGroup>()->blocksRaycasts = true;

    ASSERT_TRUE(view->beginDrag());
    // Hiding the object in mid-drag ends the drag by itself, so the next dragBy is refused
    // although endDrag was never called.
    view->gameObject()->SetActive(false);
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->dragBy({-300, 0}));
}

TEST_F(ScrollViewTest, AViewWithoutContentSaysSo) {
    auto* bare = GameObject::create("bare")->AddComponent<ScrollView>();
    EXPECT_FALSE(bare->beginDrag());
    EXPECT_TRUE(Debug::contains("ScrollView 'bare' has no content or viewport to drag"));
    EXPECT_EQ(bare->normalizedPosition(), (Vector2{0, 0}));
}

}  // namespace
