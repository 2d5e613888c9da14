/*
 * Checks a sideways pager that settles on one page per map: how it measures its pages, opens on
 * the stored map, answers drags and swipes, glides, scales pages and lights the dot of the current
 * one. The pager tests build their own canvas and then let some frames pass, because the pages
 * have no scroll positions at first. Positions are normalised, 0 at the first page and 1 at the
 * last. The chosen page and the dots change as soon as the finger lifts or a level is asked for,
 * while a glide moves the view over later frames, so many checks come before any step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "menus/ScrollSnap.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::ScrollView;
using engine::Vector2;

constexpr float kView = 1280;  // 720 units high at a 16:9 screen

class ScrollSnapTest : public testsupport::EngineFixture {
protected:
    // The screen size is fixed so that a full-screen frame is 1280 units wide, which the page
    // positions in build() rely on.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::SystemInfo::current().screenWidth = 1280;
        engine::SystemInfo::current().screenHeight = 720;
        DataController::resetInstance();
    }

    // A full-screen pager over pages of one width side by side, one map each, with a dot row.
    void build(const std::vector<LevelType>& maps, float pageWidth = kView, bool withDots = true,
               float contentWidth = -1) {
        GameObject* canvas = GameObject::create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        GameObject* scrollObject = GameObject::create("maps", canvas);
        auto* frame = scrollObject->AddComponent<RectTransform>();
        frame->anchorMin = {0, 0};
        frame->anchorMax = {1, 1};
        frame->sizeDelta = {0, 0};
        view = scrollObject->AddComponent<ScrollView>();
        view->vertical = false;
        // Off on purpose: the pager switches it on, and the first test checks that it did.
        view->inertia = false;
        snap = scrollObject->AddComponent<ScrollSnap>();
        // A sideways pager, as the map screens set theirs up.
        snap->snapInV = false;

        GameObject* contentObject = GameObject::create("content", scrollObject);
        auto* content = contentObject->AddComponent<RectTransform>();
        content->anchorMin = content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        // Half a view of margin each side, so the first and last pages can be centred.
        if (contentWidth < 0) contentWidth = pageWidth * static_cast<float>(maps.size()) + (kView - pageWidth);
        // Four full-width pages give 4 x 1280 = 5120 units, which leaves 3840 to scroll; two
        // half-width pages give 1280 + 640 = 1920. A negative argument asks for this derived
        // width.
        content->sizeDelta = {contentWidth, 720};
        view->content.reset(content);

        // Some tests build again after an engine reset, so the pointers to the previous pages are
        // dropped.
        pages.clear();
        for (size_t i = 0; i < maps.size(); ++i) {
            GameObject* page = GameObject::create("page" + std::to_string(i), contentObject);
            auto* rect = page->AddComponent<RectTransform>();
            rect->anchorMin = rect->anchorMax = {0, 0.5f};
            rect->sizeDelta = {pageWidth, 600};
            // Full-width pages have their centres at 640, 1920, 3200 and 4480, so page i is
            // centred after scrolling i x 1280 of 3840 units, that is at i/3.
            rect->anchoredPosition = {kView / 2 + pageWidth * static_cast<float>(i), 0};
            page->AddComponent<ScrollElement>()->levelType = maps[i];
            pages.push_back(page);
        }
        // One toggle per page in page order, because dotsOn() is compared by index. Without dots
        // the pointer is not set, and dotsOn() must not be called.
        if (withDots) {
            dots = GameObject::create("dots", canvas);
            for (size_t i = 0; i < maps.size(); ++i)
                GameObject::create("dot" + std::to_string(i), dots)->AddComponent<engine::Toggle>();
            snap->pagination.reset(dots);
        }
    }

    // Past the first frame and the short wait before the pages are measured.
    void settle() { step(8); }

    float x() const { return view->normalizedPosition().x; }
    std::vector<bool> dotsOn() const {
        std::vector<bool> out;
        for (const auto& d : dots->children()) out.push_back(d->GetComponent<engine::Toggle>()->isOn());
        return out;
    }
    // k must be below n, as the write does not check its range.
    static std::vector<bool> only(size_t k, size_t n) {
        std::vector<bool> out(n, false);
        out[k] = true;
        return out;
    }
    float scaleOf(size_t page) const { return pages[page]->transform().localScale().x; }

    // A finger on the view: drags by dx in small moves over one frame, then the velocity is as
    // given at release.
    void swipe(float dx, Vector2 releaseVelocity) {
        // No frame runs after the release at the end, so callers see the page already chosen and
        // the view not yet moved by the glide.
        ASSERT_TRUE(view->beginDrag());
        for (int i = 0; i < 16; ++i) view->dragBy({dx / 16, 0});
        step();
        // Set after the frame and just before the release, so that this is the speed in force when
        // the drag ends.
        view->setVelocity(releaseVelocity);
        view->endDrag();
    }
    bool glideToEnd() {
        // Gives up after 600 frames and returns false, so a glide that never ends fails its test
        // instead of hanging it.
        return stepUntil([&] { return !snap->LerpH && !snap->LerpV; }, 600);
    }

    ScrollView* view = nullptr;
    ScrollSnap* snap = nullptr;
    GameObject* dots = nullptr;
    std::vector<GameObject*> pages;
};

const std::vector<LevelType> kFourMaps{LevelType::Village, LevelType::Desert, LevelType::Winter, LevelType::City};

TEST_F(ScrollSnapTest, PagesAreMeasuredAfterAMomentAndTheViewOpensOnTheStoredMap) {
    // Stored before the pager exists, since it opens on this map; Winter is index 2 of the four.
    DataController::instance()->setSelectedLevel(LevelType::Winter);
    build(kFourMaps);

    step(3);
    // After three frames the pages are counted but not yet measured.
    EXPECT_TRUE(snap->points.empty());
    EXPECT_EQ(snap->pageCount, 4);
    EXPECT_EQ(snap->elements.size(), 4u);
    EXPECT_TRUE(view->inertia);

    settle();
    ASSERT_EQ(snap->points.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(snap->points[i], i / 3.0f, 1e-5f) << i;
    EXPECT_FLOAT_EQ(snap->screenRate, 1280.0f / 720.0f);
    EXPECT_EQ(snap->currentElement, 2);
    EXPECT_NEAR(x(), 2 / 3.0f, 1e-4f);
    EXPECT_EQ(dotsOn(), only(2, 4));
}

TEST_F(ScrollSnapTest, AMapNoPageCarriesOpensOnTheFirstPage) {
    DataController::instance()->setSelectedLevel(LevelType::Desert2);
    build(kFourMaps);
    settle();

    EXPECT_EQ(snap->currentElement, 0);
    EXPECT_NEAR(x(), 0, 1e-5f);
    EXPECT_EQ(dotsOn(), only(0, 4));
}

TEST_F(ScrollSnapTest, ASlowDragLandsOnThePageNearestToWhereItWasLetGo) {
    struct Case {
        float dragged;  // share of one page, to the left
        int page;
    };
    // The turning point is half a page: a drag of 0.4 pages, 512 units, falls back to page 0 and
    // 0.6 goes on to 1, while 1.45 settles on 1 and 1.55 on 2.
    for (const Case c : {Case{0.4f, 0}, Case{0.6f, 1}, Case{1.45f, 1}, Case{1.55f, 2}}) {
        SCOPED_TRACE(c.dragged);
        engine::Engine::reset();
        build(kFourMaps);
        settle();

        // A drag to the left is negative, and a speed of 50 is low enough that the distance alone
        // decides.
        swipe(-c.dragged * kView, {-50, 0});

        EXPECT_EQ(snap->currentElement, c.page);
        EXPECT_TRUE(snap->LerpH);
        EXPECT_FALSE(snap->LerpV);  // the view does not scroll up and down
        EXPECT_FLOAT_EQ(snap->targetH, snap->points[static_cast<size_t>(c.page)]);
        EXPECT_EQ(dotsOn(), only(static_cast<size_t>(c.page), 4));
        ASSERT_TRUE(glideToEnd());
        EXPECT_NEAR(x(), snap->points[static_cast<size_t>(c.page)], 0.001f);
    }
}

TEST_F(ScrollSnapTest, AQuickShortSwipeTurnsOnePageWithinTheFirstAndLast) {
    struct Case {
        const char* name;
        int from;
        Vector2 velocity;
        int to;
    };
    // Speed to the left turns to the next page and speed to the right to the one before, held
    // within 0 to 3. A speed of 400 up and down turns nothing, even with a trace of sideways
    // speed, and 150 sideways is too slow.
    const Case cases[] = {
        {"left from the first", 0, {-900, 0}, 1},
        {"right from the first stays", 0, {900, 0}, 0},
        {"left from the last stays", 3, {-900, 0}, 3},
        {"right from the third", 2, {900, 0}, 1},
        {"sideways speed between 0 and 1", 1, {0.5f, 400}, 1},
        {"up and down only", 1, {0, 400}, 1},
        {"below the cut-off", 1, {-150, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::reset();
        build(kFourMaps);
        settle();
        // Jumps without a glide, so the swipe starts exactly on this page.
        snap->GotoTarget(c.from);

        // 20 of 3840 units is about 0.005, far less than half a page, so a change of page can only
        // come from the speed.
        swipe(-20, c.velocity);

        EXPECT_EQ(snap->currentElement, c.to);
        EXPECT_FLOAT_EQ(snap->targetH, snap->points[static_cast<size_t>(c.to)]);
    }
}

TEST_F(ScrollSnapTest, ALongDragIsNoQuickSwipeWhateverItsSpeed) {
    build(kFourMaps);
    settle();

    // 0.8 x 1280 = 1024 units is past the half-way mark to page 1. Counting the speed as well
    // would end on page 2.
    swipe(-0.8f * kView, {-900, 0});

    // The drag began nearest page 0 and ended nearest page 1: the speed adds nothing.
    EXPECT_EQ(snap->currentElement, 1);
}

TEST_F(ScrollSnapTest, EveryDragStepStopsARunningGlide) {
    build(kFourMaps);
    settle();
    snap->GotoLevel(LevelType::City);
    ASSERT_TRUE(snap->LerpH);
    step(3);

    ASSERT_TRUE(view->beginDrag());
    view->dragBy({-5, 0});
    EXPECT_FALSE(snap->LerpH);
    // The finger is still down and does not move, so any change over the next frames would be the
    // old glide carrying on.
    const float held = x();
    step(5);
    EXPECT_FLOAT_EQ(x(), held);
    view->endDrag();
}

TEST_F(ScrollSnapTest, GotoLevelGlidesToTheMapsPageAndGrowsItAsItGoes) {
    build(kFourMaps);
    // Set before settle(), so that the opening page already stands at 1.2 and the far one at 0.8.
    snap->activeElementScale = 1.2f;
    snap->inactiveElementScale = 0.8f;
    settle();
    EXPECT_FLOAT_EQ(scaleOf(0), 1.2f);
    EXPECT_FLOAT_EQ(scaleOf(3), 0.8f);

    snap->GotoLevel(LevelType::City);

    EXPECT_EQ(snap->currentElement, 3);
    EXPECT_EQ(dotsOn(), only(3, 4));
    EXPECT_FLOAT_EQ(scaleOf(3), 0.8f);  // not at once: it grows with the glide
    step();
    const float nearer = x();
    EXPECT_GT(nearer, 0.0f);
    EXPECT_LT(nearer, 1.0f);
    EXPECT_GT(scaleOf(3), 0.8f);
    EXPECT_LT(scaleOf(0), 1.2f);
    ASSERT_TRUE(glideToEnd());
    EXPECT_NEAR(x(), 1.0f, 0.001f);
    EXPECT_NEAR(scaleOf(3), 1.2f, 0.01f);
    EXPECT_NEAR(scaleOf(0), 0.8f, 0.01f);
}

TEST_F(ScrollSnapTest, WithEqualScalesThePagesNeverChangeSize) {
    build(kFourMaps);
    settle();
    // The scales are left at their defaults here. A glide, a swipe and a jump each change the
    // page, and the sizes are compared exactly, so even a rounding error would fail.
    snap->GotoLevel(LevelType::Winter);
    glideToEnd();
    swipe(-20, {-900, 0});
    glideToEnd();
    snap->GotoTarget(0);

    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i]->transform().localScale(), engine::Vector3::one()) << i;
}

TEST_F(ScrollSnapTest, GotoLevelWithAMapNoPageCarriesChangesNothing) {
    build(kFourMaps);
    settle();
    // Starts away from page 0, so that a fallback to the first page would be noticed.
    snap->GotoTarget(1);

    snap->GotoLevel(LevelType::Desert2);

    EXPECT_EQ(snap->currentElement, 1);
    EXPECT_FALSE(snap->LerpH);
    EXPECT_NEAR(x(), 1 / 3.0f, 1e-5f);
    EXPECT_EQ(dotsOn(), only(1, 4));
}

TEST_F(ScrollSnapTest, GotoTargetRefusesAPageThatIsNotThere) {
    build(kFourMaps);
    settle();
    snap->GotoTarget(2);

    // The two numbers just outside the valid range of 0 to 3.
    for (int page : {-1, 4}) {
        engine::Debug::clear();
        snap->GotoTarget(page);
        EXPECT_EQ(snap->currentElement, 2);
        EXPECT_NEAR(x(), 2 / 3.0f, 1e-5f);
        EXPECT_TRUE(engine::Debug::contains("no page " + std::to_string(page)));
    }
}

TEST_F(ScrollSnapTest, ContentExactlyOneViewWideHasEveryPageAtTheStartAndGlidesEnd) {
    struct Case {
        const char* name;
        std::vector<LevelType> maps;
        float pageWidth;
    };
    const Case cases[] = {
        {"one page as wide as the view", {LevelType::Village}, kView},
        {"two pages sharing the view", {LevelType::Village, LevelType::Desert}, kView / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::reset();
        // The width is passed in because the derived one for two half pages would be 1920. With
        // content and view both 1280 wide nothing is left to scroll, and dividing by that zero
        // range would give targets that are not finite.
        build(c.maps, c.pageWidth, true, kView);
        settle();
        ASSERT_FLOAT_EQ(snap->totalWidth, kView);

        for (float p : snap->points) EXPECT_EQ(p, 0.0f);
        swipe(-30, {-900, 0});
        EXPECT_TRUE(std::isfinite(snap->targetH));
        EXPECT_TRUE(glideToEnd());
        snap->GotoLevel(c.maps.back());
        EXPECT_TRUE(glideToEnd());
        EXPECT_EQ(x(), 0.0f);
    }
}

TEST_F(ScrollSnapTest, WithNoPagesTheScrollerStaysIdle) {
    // No dots are built either, so the pager has to manage without pages and pagination at once.
    build({}, kView, false);
    settle();

    EXPECT_EQ(snap->pageCount, 0);
    EXPECT_TRUE(snap->points.empty());
    swipe(-30, {-900, 0});
    snap->GotoLevel(LevelType::Village);
    step(5);
    EXPECT_FALSE(snap->LerpH);
    EXPECT_EQ(snap->currentElement, 0);
}

TEST(ScrollSnapNearest, TheNearestEntryTheFirstOnATieAndZeroForNone) {
    struct Case {
        float position;
        std::vector<float> list;
        int nearest;
    };
    // 0.25 lies equally far from 0 and 0.5 and takes the lower index; of two equal entries the
    // first wins. A position outside the list takes the nearer end. An empty list also gives 0, so
    // the result is an index only when there are entries.
    const Case cases[] = {
        {0.4f, {}, 0},
        {0.7f, {0.0f, 0.5f, 1.0f}, 1},
        {0.8f, {0.0f, 0.5f, 1.0f}, 2},
        {0.25f, {0.0f, 0.5f, 1.0f}, 0},
        {-3.0f, {0.0f, 0.5f, 1.0f}, 0},
        {0.5f, {0.2f, 0.5f, 0.5f}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ScrollSnap::FindNearest(c.position, c.list), c.nearest) << c.position;
}

}  // namespace
