/*
 * Checks the spotlight that darkens the screen around a widget, in three parts: the numbers handed
 * to the mask material, the note beside the circle, and the handling of taps. show() takes its
 * position from the widget, shrinks the circle over half a second and then brings up the note.
 * Most tests therefore use showAt(), which waits for that to finish, while the timing tests stop
 * partway. The expected numbers rest on the screen size set in SetUp.
 */
#include <string>

#include "menus/HighlightController.h"
#include "menus/MenuScreens.h"
#include "platform/Device.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// The shipped spotlight over a 1280 x 720 screen, with one button to point at.
class HighlightTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The size is fixed before the spotlight is built. The expected fractions and the choice
        // of side are worked out from 1280 and 720.
        engine::SystemInfo::current().screenWidth = 1280;
        engine::SystemInfo::current().screenHeight = 720;
        spot = engine::Instantiate("UI/Menu/Highlight")->GetComponent<HighlightController>();
        ASSERT_NE(spot, nullptr);
        GameObject* canvas = GameObject::create("Menu");
        canvas->AddComponent<engine::Canvas>();
        GameObject* button = GameObject::create("quests", canvas);
        rect = button->AddComponent<engine::RectTransform>();
        // Anchored to the lower left corner, the button's anchoredPosition is the same as its
        // screen point, so tests can place it in pixels.
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->sizeDelta = {90, 90};
        icon = button->AddComponent<engine::Image>();
        // Counts real clicks on the button, which shows whether a tap was passed on or swallowed.
        button->AddComponent<engine::Button>()->onClick.add([this] { ++presses; });
        step();
    }

    // Opens the spotlight on the button placed at a screen point and lets it run out.
    void showAt(Vector2 at, float radius = 50) {
        // The widget is moved first, because show() takes the target's position from it.
        rect->anchoredPosition = at;
        HighlightController::show(icon, radius, "Quests", "New quests every day");
        // Forty steps at sixty a second are about 0.67 seconds, enough for the half-second closing
        // and the note after it.
        step(40);
    }
    // The mask takes its centre as a colour: r is the horizontal part, g the vertical one, and b
    // and a stay 0.
    engine::Color centre() const { return spot->maskMaterial->GetColor("_Center"); }
    float radius() const { return spot->maskMaterial->GetFloat("_Radius"); }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(spot->gameObject()); }

    HighlightController* spot = nullptr;
    engine::RectTransform* rect = nullptr;
    engine::Image* icon = nullptr;
    int presses = 0;
};

TEST_F(HighlightTest, TheCircleSitsOnTheWidgetMeasuredInScreenWidths) {
    showAt({640, 360});
    EXPECT_FLOAT_EQ(centre().r, 0.5f);
    EXPECT_FLOAT_EQ(centre().g, 0.5f);
    EXPECT_FLOAT_EQ(centre().b, 0);
    EXPECT_FLOAT_EQ(centre().a, 0);
    EXPECT_EQ(HighlightController::targetPosition, (Vector2{640, 360}));
    EXPECT_FLOAT_EQ(HighlightController::targetRadius, 50);
    EXPECT_EQ(HighlightController::target.get(), icon);
    // The radius is a fraction of the screen height, unlike the centre, which is measured in
    // widths.
    EXPECT_FLOAT_EQ(radius(), 50.0f / 720.0f);

    // Heights are offset by half the difference of width and height, then taken in widths.
    showAt({1000, 200}, 80);
    EXPECT_FLOAT_EQ(centre().r, 1000.0f / 1280.0f);
    // Half of 1280 - 720 is 280, so a height of 200 becomes 480 / 1280 = 0.375. By the same rule
    // the middle, 360, becomes 640 / 1280 = 0.5.
    EXPECT_FLOAT_EQ(centre().g, (200.0f + 280.0f) / 1280.0f);
    EXPECT_FLOAT_EQ(radius(), 80.0f / 720.0f);
}

TEST_F(HighlightTest, TheRadiusClosesInOverHalfASecondBeforeTheNoteAppears) {
    rect->anchoredPosition = {640, 360};
    HighlightController::show(icon, 72, "Quests", "New quests every day");
    EXPECT_TRUE(HighlightController::isOpen());
    EXPECT_FALSE(ui().shown("container/box"));
    // The circle starts at 2, far larger than the screen, and is to end at 72 / 720 = 0.1.
    EXPECT_FLOAT_EQ(radius(), 2);
    step(15);
    // After 15 of about 30 steps the radius only has to lie between both ends; the exact curve is
    // left to the sinLerp test.
    const float halfway = radius();
    EXPECT_LT(halfway, 1.9f);
    EXPECT_GT(halfway, 0.1f);
    EXPECT_FALSE(ui().shown("container/box"));
    // This makes 35 steps in all, just past the half second, so the final radius and the note must
    // both be there.
    step(20);
    EXPECT_FLOAT_EQ(radius(), 0.1f);
    EXPECT_TRUE(ui().shown("container/box"));
    EXPECT_EQ(ui().text("container/box/title"), "Quests");
    EXPECT_EQ(ui().text("container/box/description"), "New quests every day");
}

// One position of the widget with the layout expected for it: the corner of the note used as
// pivot, its shift from the circle's centre, and the one arrow shown.
struct PlacementCase {
    const char* name;
    Vector2 at;
    Vector2 pivot;
    Vector2 offset;
    const char* arrow;
};

// The second base adds GetParam() to the ordinary fixture, so these cases share its setup and
// helpers.
class HighlightPlacementTest : public HighlightTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(HighlightPlacementTest, TheNoteLiesOnTheFreeSideWithTheArrowTowardsTheWidget) {
    const PlacementCase c = GetParam();
    showAt(c.at, 60);
    const engine::RectTransform* box = spot->box.get();
    EXPECT_EQ(box->pivot, c.pivot);
    EXPECT_EQ(box->anchoredPosition, c.offset);
    // Both anchors fall on one point, the mask's centre, so the offset is counted from the circle
    // and the note keeps its own size.
    EXPECT_EQ(box->anchorMin, box->anchorMax);
    EXPECT_FLOAT_EQ(box->anchorMin.x, centre().r);
    EXPECT_FLOAT_EQ(box->anchorMin.y, centre().g);
    for (const char* arrow : {"arrowTL", "arrowTR", "arrowBL", "arrowBR"})
        EXPECT_EQ(ui().shown(std::string("container/box/") + arrow), std::string(arrow) == c.arrow) << arrow;
}

// The names say where the widget is, and the note goes to the opposite side. For {1000, 100},
// right of 640 and below 360, the pivot is the note's lower right corner, moved 170 left and 103
// up, with the arrow in that corner. A widget exactly in the middle is not past either half, so it
// is treated as left and below.
INSTANTIATE_TEST_SUITE_P(Quadrants, HighlightPlacementTest,
                         ::testing::Values(PlacementCase{"RightBelow", {1000, 100}, {1, 0}, {-170, 103}, "arrowBR"},
                                           PlacementCase{"RightAbove", {1000, 600}, {1, 1}, {-170, -103}, "arrowTR"},
                                           PlacementCase{"LeftBelow", {200, 100}, {0, 0}, {170, 103}, "arrowBL"},
                                           PlacementCase{"LeftAbove", {200, 600}, {0, 1}, {170, -103}, "arrowTL"},
                                           PlacementCase{"MiddleCountsAsLeftBelow", {640, 360}, {0, 0}, {170, 103},
                                                         "arrowBL"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighlightTest, ATapInsideTheCircleClosesItAndPressesTheWidget) {
    showAt({300, 200}, 50);
    // 49.9 from the centre is just inside the radius of 50, so the tap must both close the
    // spotlight and reach the button once.
    spot->click({300 + 49.9f, 200});
    EXPECT_FALSE(HighlightController::isOpen());
    EXPECT_FALSE(ui().shown("container/box"));
    EXPECT_EQ(presses, 1);
}

TEST_F(HighlightTest, ATapOnOrOutsideTheEdgeIsSwallowed) {
    showAt({300, 200}, 50);
    // Exactly 50 away already counts as outside, so the comparison is strict; the second tap is 60
    // away.
    spot->click({350, 200});
    spot->click({300, 260});
    EXPECT_TRUE(HighlightController::isOpen());
    EXPECT_EQ(presses, 0);
    spot->hide();
    EXPECT_FALSE(HighlightController::isOpen());
}

TEST_F(HighlightTest, ClosedWhileOpeningItStaysClosedAndANewShowingStartsAfresh) {
    rect->anchoredPosition = {640, 360};
    HighlightController::show(icon, 72, "Quests", "New quests every day");
    step(10);
    spot->hide();
    // Forty more steps outlast what was left of the closing circle. Had it kept running after
    // hide(), it would have brought up the note by now.
    step(40);
    EXPECT_FALSE(HighlightController::isOpen());
    // Looks at the box's own flag, since a hidden parent would make it invisible even if it had
    // been switched on.
    EXPECT_FALSE(ui().object("container/box")->activeSelf());

    HighlightController::show(icon, 72, "First", "");
    step(10);
    // The second showing starts while the first is still shrinking. The first must not finish over
    // it, so the title is "Second" and the radius 36 / 720 = 0.05, not 0.1.
    HighlightController::show(icon, 36, "Second", "");
    step(40);
    EXPECT_EQ(ui().text("container/box/title"), "Second");
    EXPECT_FLOAT_EQ(radius(), 36.0f / 720.0f);
}

TEST_F(HighlightTest, TheMenuShellReachesItThroughItsScreenEntriesUntilItIsGone) {
    rect->anchoredPosition = {640, 360};
    ASSERT_TRUE(MenuScreens::showSpotlight);
    MenuScreens::showSpotlight(icon, 50, "Quests", "");
    EXPECT_TRUE(MenuScreens::isSpotlightOpen());
    MenuScreens::hideSpotlight();
    EXPECT_FALSE(HighlightController::isOpen());
    engine::Destroy(spot->gameObject());
    // After the step the object is gone and its three entries must be empty, so the menu can test
    // an entry before calling it.
    step();
    EXPECT_FALSE(MenuScreens::showSpotlight);
    EXPECT_FALSE(MenuScreens::isSpotlightOpen);
    EXPECT_FALSE(MenuScreens::hideSpotlight);
}

TEST_F(HighlightTest, SinLerpEasesOutAndHoldsItsEnds) {
    EXPECT_FLOAT_EQ(HighlightController::sinLerp(2, 0, 0), 2);
    // The curve follows the sine of a quarter turn: halfway is sin 45° = 0.7071, so 2 falls to
    // about 0.586, well past the middle.
    EXPECT_NEAR(HighlightController::sinLerp(2, 0, 0.5f), 2 - 2 * 0.70710678f, 1e-5f);
    EXPECT_FLOAT_EQ(HighlightController::sinLerp(2, 0, 1), 0);
    // A time below 0 is held at the start and gives 0; the bare sine would give -1.
    EXPECT_FLOAT_EQ(HighlightController::sinLerp(0, 1, -1), 0);
}

}  // namespace
