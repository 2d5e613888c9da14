/*
 * Checks where UI boxes land on a 1000 by 500 screen and where a camera projects world points. A
 * box gets its anchors, pivot, position and size, usually under the canvas built in the set-up,
 * and is read back in pixels with y growing upwards. The reparenting cases show two ways of
 * keeping place: a box holds its screen point, a plain object its world position.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

class RectTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SystemInfo::current().screenWidth = 1000;
        SystemInfo::current().screenHeight = 500;
        canvas = GameObject::create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>()->anchoredPosition = {77, 77};  // the screen, whatever it says
    }
    static RectTransform* rectUnder(GameObject* parent, const char* name) {
        return GameObject::create(name, parent)->AddComponent<RectTransform>();
    }
    GameObject* canvas = nullptr;
};

struct PlaceCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect screen;
    // GoogleTest prints a case through this operator, so a failure shows its name and not the raw
    // bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const PlaceCase& c) { return os << c.name; }
};

class RectPlacement : public RectTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RectPlacement, LandsOnTheScreenWhereTheAnchorsAndPivotSay) {
    const PlaceCase& c = GetParam();
    RectTransform* rt = rectUnder(canvas, "box");
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    expectRect(rt->screenRect(), c.screen);
}

// Size is the anchor span plus sizeDelta, and anchoredPosition moves the pivot away from the
// anchors. For TopRightCorner the pivot is at (1000 - 5, 500 - 5) = (995, 495), and a pivot of (1,
// 1) puts the 100 by 50 box left of and below it, at (895, 445). StretchedWithAMargin spans 1000
// by 500, so -20 leaves 980 by 480. The names become test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Anchors, RectPlacement,
    ::testing::Values(
        PlaceCase{"Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}},
        PlaceCase{"PivotAtTheCorner", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 20}, {100, 50}, {510, 270, 100, 50}},
        PlaceCase{"StretchedWithAMargin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 980, 480}},
        PlaceCase{"TopRightCorner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 50}, {895, 445, 100, 50}},
        PlaceCase{"BottomBarAcross", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 40}, {0, 8, 1000, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RectTest, ParentsPlaceAndScaleTheirChildren) {
    RectTransform* panel = rectUnder(canvas, "panel");
    panel->sizeDelta = {400, 200};
    panel->transform().setLocalScale({0.5f, 0.5f, 1});
    // A plain object in between passes the panel's box through.
    GameObject* group = GameObject::create("group", panel->gameObject());
    RectTransform* icon = rectUnder(group, "icon");
    icon->anchorMin = icon->anchorMax = {0, 0};
    icon->pivot = {0, 0};
    icon->sizeDelta = {100, 100};
    // The panel is centred at (500, 250) and its 400 by 200 halves to 200 by 100, hence the corner
    // at (400, 200). The icon inherits that scale through the group, while its rect() stays in
    // unscaled units.
    expectRect(panel->screenRect(), {400, 200, 200, 100});
    expectRect(icon->screenRect(), {400, 200, 50, 50});
    EXPECT_EQ(icon->screenPoint(), (Vector2{400, 200}));
    expectRect(icon->rect(), {0, 0, 100, 100});
}

TEST_F(RectTest, WithoutACanvasTheScreenIsTheBox) {
    RectTransform* rt = rectUnder(nullptr, "loose");
    rt->sizeDelta = {10, 10};
    expectRect(rt->screenRect(), {495, 245, 10, 10});
}

TEST_F(RectTest, ReparentingKeepsTheScreenPointNotThe3DPosition) {
    RectTransform* left = rectUnder(canvas, "left");
    left->anchorMin = left->anchorMax = {0, 0.5f};
    left->anchoredPosition = {100, 0};
    RectTransform* right = rectUnder(canvas, "right");
    right->anchorMin = right->anchorMax = {1, 1};
    right->anchoredPosition = {-150, -60};
    right->transform().setLocalScale({2, 2, 1});
    RectTransform* coin = rectUnder(left->gameObject(), "coin");
    coin->anchoredPosition = {12, -7};
    coin->sizeDelta = {30, 30};
    coin->transform().setLocalPosition({1, 2, 3});

    // The coin starts at (100 + 12, 250 - 7) = (112, 243). The new parent is centred at (850, 440)
    // with scale 2, so holding that point takes an anchoredPosition of (-738 / 2, -197 / 2) =
    // (-369, -98.5).
    Vector2 before = coin->screenPoint();
    coin->gameObject()->setParent(right->gameObject(), true);
    EXPECT_NEAR(coin->screenPoint().x, before.x, 1e-3f);
    EXPECT_NEAR(coin->screenPoint().y, before.y, 1e-3f);
    EXPECT_EQ(coin->transform().localPosition(), (Vector3{1, 2, 3}));

    // Not keeping its place, it keeps its numbers and lands elsewhere.
    Vector2 anchored = coin->anchoredPosition;
    coin->gameObject()->setParent(left->gameObject(), false);
    EXPECT_EQ(coin->anchoredPosition, anchored);
    EXPECT_NE(coin->screenPoint(), before);
}

TEST_F(RectTest, APlainObjectStillKeepsItsWorldPositionWhenReparented) {
    GameObject* a = GameObject::create("a");
    a->transform().setLocalPosition({5, 0, 0});
    GameObject* b = GameObject::create("b");
    b->transform().setLocalPosition({1, 1, 1});
    GameObject* child = GameObject::create("child", a);
    child->transform().setLocalPosition({1, 0, 0});
    child->setParent(b, true);
    // World x is 5 + 1 = 6; under b the local position has to become (5, -1, -1) to keep it.
    EXPECT_EQ(child->transform().position(), (Vector3{6, 0, 0}));
}

TEST_F(RectTest, ACameraMapsWorldPointsToScreenPixels) {
    GameObject* eye = GameObject::create("eye");
    auto* cam = eye->AddComponent<Camera>();
    cam->aspect = 2;
    Vector3 ahead = cam->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(ahead.x, 500, 1e-3f);
    EXPECT_NEAR(ahead.y, 250, 1e-3f);
    EXPECT_NEAR(ahead.z, 10, 1e-4f);
    // At the top edge of a 60 degree view.
    Vector3 up = cam->WorldToScreenPoint({0, 10 * std::tan(30 * Mathf::Deg2Rad), 10});
    // Half of 60 degrees at depth 10 reaches a height of about 5.77, which maps to the top of the
    // 500 pixel screen.
    EXPECT_NEAR(up.y, 500, 1e-2f);
}

}  // namespace
