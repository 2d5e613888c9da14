/*
 * Checks the store's VIP tab against the player's points: the number, the five thresholds, the bar
 * and the marking of the current level. The parameterised test sets the points before it opens the
 * tab, because an open panel keeps its old values until a refresh, as the last test shows.
 */
#include <string>

#include "core/GameColors.h"
#include "economy/StoreFixture.h"

namespace {

// The bar gives each level a fifth of the track and fills evenly in between. With 75 points level
// 2 is reached (0.4), and 75 lies halfway from 50 to 100, which adds half a fifth: 0.5. Points
// beyond 500 leave it full.
struct VipCase {
    int32_t points;
    int32_t level;
    float fill;  // share of the track
};

class VipPanelTest : public StoreFixture, public ::testing::WithParamInterface<VipCase> {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        place();
    }
    engine::RectTransform* rect(const std::string& path) const {
        return ui().object(std::string(kPanel) + "/vipTab/" + path)->GetComponent<engine::RectTransform>();
    }
    engine::Color cellColor(int level) const {
        return ui().object(std::string(kPanel) + "/vipTab/cells/level" + std::to_string(level))
            ->GetComponent<engine::Image>()
            ->color;
    }
};

TEST_P(VipPanelTest, ThePanelShowsPointsThresholdsBarAndTheCurrentLevel) {
    const VipCase c = GetParam();
    dc().setVipPoint(c.points);
    open(StoreTypes::Vip);
    EXPECT_EQ(text("vipTab/pointsRow/value"), std::to_string(c.points));
    const char* thresholds[] = {"10", "50", "100", "250", "500"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(text("vipTab/cells/level" + std::to_string(i) + "/points"), thresholds[i - 1]);
        // Level 0 matches no cell, so all five must then be white.
        EXPECT_EQ(cellColor(i), i == c.level ? GameColors::vipBgColor : engine::Color::white()) << "cell " << i;
    }
    EXPECT_FLOAT_EQ(rect("bar/fill")->sizeDelta.x, rect("bar/track")->sizeDelta.x * c.fill);
    EXPECT_FLOAT_EQ(rect("bar/fill")->sizeDelta.y, rect("bar/track")->sizeDelta.y);
    EXPECT_EQ(shown("vipTab/cells/selected"), c.level > 0);
    EXPECT_EQ(shown("vipTab/bar/tick"), c.level > 0);
    // Cells are numbered from 1, so without a level there is no cell to compare positions with.
    if (c.level > 0) {
        const engine::Vector2 cell = rect("cells/level" + std::to_string(c.level))->anchoredPosition;
        EXPECT_EQ(rect("cells/selected")->anchoredPosition, cell);
        EXPECT_EQ(rect("bar/tick")->anchoredPosition, cell);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, VipPanelTest,
                         ::testing::Values(VipCase{0, 0, 0.0f}, VipCase{10, 1, 0.2f}, VipCase{75, 2, 0.5f},
                                           VipCase{600, 5, 1.0f}),
                         [](const auto& info) { return "Points" + std::to_string(info.param.points); });

TEST_F(StoreFixture, PointsGainedWhileTheStoreIsOpenShowOnlyAtTheNextRefresh) {
    place();
    open(StoreTypes::Vip);
    // Sixty points pass the threshold of 50, so the refresh must also bring up the level marker
    // that was hidden at zero.
    dc().addVipPoint(60);
    EXPECT_EQ(text("vipTab/pointsRow/value"), "0");
    ApplicationData::pricesChanged();
    EXPECT_EQ(text("vipTab/pointsRow/value"), "60");
    EXPECT_TRUE(shown("vipTab/cells/selected"));
}

}  // namespace
