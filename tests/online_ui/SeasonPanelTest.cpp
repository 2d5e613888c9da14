/*
 * Checks the multiplayer season: wins per map fill a track with three tiers at 10, 25 and 50, and
 * each tier pays a reward once a season. The fill and countdown arithmetic is tested directly
 * through static functions. The panel tests work through the lobby screen instead: they write win
 * counts, flags and the last participation date into the stored data, open the lobby on a map,
 * then tap reward buttons and compare coins, flags and the case wheel. Stored data has to be in
 * place before the lobby opens. The last test goes through the map screen's room panel and expects
 * the same behaviour there.
 */
#include <string>
#include <vector>

#include "LobbyFixture.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "economy/MiniGameController.h"
#include "menus/MapShell.h"

namespace {

struct FillCase {
    int32_t wins;
    float fill;
};
class SeasonTrackTest : public ::testing::TestWithParam<FillCase> {};

// The fill is linear within a stretch, and the jump comes on the win after a tier, not on the tier
// itself. Ten wins give 0.107, eleven give 0.273 + 0.267 / 15 = 0.2908; 25 wins give 0.540, 26
// give 0.7101. Past the last tier the same slope goes on, so 80 wins give about 1.362: the result
// is not capped at 1.
TEST_P(SeasonTrackTest, TheTrackJumpsTheMarkerGaps) {
    EXPECT_NEAR(OnlineSeason::trackFill(GetParam().wins, 10, 25, 50), GetParam().fill, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Wins, SeasonTrackTest,
                         ::testing::Values(FillCase{0, 0}, FillCase{5, 0.0535f}, FillCase{10, 0.107f},
                                           FillCase{11, 0.273f + 0.267f / 15}, FillCase{25, 0.540f},
                                           FillCase{26, 0.698f + 0.302f / 25}, FillCase{50, 1.0f},
                                           FillCase{80, 0.698f + 55 * 0.302f / 25}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             return std::to_string(info.param.wins) + "Wins";
                         });

TEST(SeasonCountdownTest, ShowsWholeHoursMinutesAndSeconds) {
    // One day and two hours come out as 26 hours, because days are folded into the hour field. A
    // negative rest, when the end has already passed, reads as zero.
    EXPECT_EQ(OnlineSeason::countdown(((1 * 24 + 2) * 60 + 3) * 60 + 4), "26:03:04");
    EXPECT_EQ(OnlineSeason::countdown(59), "00:00:59");
    EXPECT_EQ(OnlineSeason::countdown(-5), "00:00:00");
}

class SeasonPanelTest : public LobbyFixture {
protected:
    static constexpr const char* kPanel = "season/";
    engine::Button* collect(int tier) {
        return ui().object(std::string(kPanel) + "rewardButton" + std::to_string(tier))->GetComponent<engine::Button>();
    }
    float lineFill() { return ui().object(std::string(kPanel) + "line")->GetComponent<engine::Image>()->fillAmount; }
    bool lit(int tier) { return ui().shown(std::string(kPanel) + "rewardPoint" + std::to_string(tier) + "/active"); }
    float buttonAlpha(int tier) { return collect(tier)->GetComponent<engine::Image>()->color.a; }
    // The result tells whether the button took the tap, not whether anything was paid. An
    // unreached tier gives false, but a tier already collected still gives true, so payment has to
    // be checked through coins or flags.
    bool tapCollect(int tier) { return ui().tap(std::string(kPanel) + "rewardButton" + std::to_string(tier)); }

    // The map is set before the lobby opens, and tests store their win counts before calling this,
    // so the panel comes up on that state.
    void openOn(LevelType map) {
        ApplicationData::currentLevelType = map;
        openLobby();
    }
    // Keeps the stored season current, so the panel does not start a new one.
    void currentSeason() { dc().setMultiplayerLastParticipateDate(dc().multiplayerResetDate()); }
};

TEST_F(SeasonPanelTest, TheCountdownRunsToTheNextSeasonEndAndTheTiersAreLabelled) {
    // 2026-01-01 03:00 local is day 2922 after 2018-01-01, a season boundary: three days to go.
    openOn(LevelType::Village);
    step();
    // The season ends at midnight on 2026-01-04, so from 03:00 on the first there are 72 - 3 = 69
    // hours left, shown without a day field.
    EXPECT_EQ(ui().text(std::string(kPanel) + "remainingTime"), "69:00:00");
    EXPECT_EQ(ui().text(std::string(kPanel) + "rewardPoint1/active/Text"), "10");
    EXPECT_EQ(ui().text(std::string(kPanel) + "rewardPoint2/active/Text"), "25");
    EXPECT_EQ(ui().text(std::string(kPanel) + "rewardPoint3/active/Text"), "50");
}

TEST_F(SeasonPanelTest, ReachedTiersLightAndPayEachOnce) {
    currentSeason();
    dc().setMultiplayerMap2WonCount(26);
    openOn(LevelType::Desert);
    EXPECT_NEAR(lineFill(), 0.698f + 0.302f / 25, 1e-5f);
    EXPECT_TRUE(lit(1));
    EXPECT_TRUE(lit(2));
    EXPECT_FALSE(lit(3));
    EXPECT_FALSE(tapCollect(3)) << "fifty wins are not there yet";

    const int32_t coins = dc().coins();
    ASSERT_TRUE(tapCollect(1));
    // Rewards lie in one flat list, three tiers to a map: index = tier from zero + 3 x map row.
    // Desert is row 1, so its first tier is entry 3 and its flag is "1_0".
    EXPECT_EQ(dc().coins(), coins + lobby->season.multiplayerRewards[3].count) << "entry tier + 3 x Desert";
    EXPECT_TRUE(dc().isMultiPlayerRewardCollected("1_0"));
    EXPECT_FLOAT_EQ(buttonAlpha(1), 0.5f);
    ASSERT_TRUE(tapCollect(1));
    EXPECT_EQ(dc().coins(), coins + lobby->season.multiplayerRewards[3].count) << "a tier pays once a season";
}

TEST_F(SeasonPanelTest, ACaseRewardOpensItsCaseOnTheWheelOnce) {
    currentSeason();
    dc().setMultiplayerMap3WonCount(60);
    openOn(LevelType::Winter);
    struct Tier {
        int button;
        MultiPlayerRewardTypes type;
        bool premium;
    };
    for (const Tier& t : {Tier{2, MultiPlayerRewardTypes::SILVER_CASE, false}, Tier{3, MultiPlayerRewardTypes::GOLD_CASE, true}}) {
        SCOPED_TRACE(t.button);
        // Winter reads the map 3 win count but uses reward row 3, while Desert reads map 2 and
        // uses row 1, so the number in the count's name does not give the row. Buttons 2 and 3 map
        // to entries 10 and 11, and to flags "3_1" and "3_2".
        ASSERT_EQ(lobby->season.multiplayerRewards[static_cast<size_t>(t.button - 1 + 3 * 3)].type, t.type);
        MiniGameController* wheel = MiniGameController::instance();
        ASSERT_NE(wheel, nullptr);
        ASSERT_TRUE(tapCollect(t.button));
        EXPECT_TRUE(MiniGameController::isOpen());
        EXPECT_TRUE(wheel->isBusy);
        EXPECT_EQ(wheel->isPremiumCase, t.premium);
        EXPECT_TRUE(dc().isMultiPlayerRewardCollected("3_" + std::to_string(t.button - 1)));
        // The wheel is put away as its spin would leave it; the tier does not open it again.
        wheel->stopAllRoutines();
        wheel->isBusy = false;
        wheel->hide();
        ASSERT_FALSE(MiniGameController::isOpen());
        ASSERT_TRUE(tapCollect(t.button));
        EXPECT_FALSE(MiniGameController::isOpen());
    }
}

TEST_F(SeasonPanelTest, ACaseRewardWaitsWhenTheSceneHasNoCaseWheel) {
    currentSeason();
    dc().setMultiplayerMap3WonCount(30);
    // The wheel's object is removed before the lobby opens. The tap is still accepted, but the
    // flag must stay clear, or the player would lose a case that was never opened.
    engine::DestroyImmediate(engine::GameObject::Find("MiniGame"));
    openOn(LevelType::Winter);
    ASSERT_TRUE(tapCollect(2));
    EXPECT_FALSE(dc().isMultiPlayerRewardCollected("3_1")) << "the case stays to be had";
    EXPECT_TRUE(engine::Debug::contains("the case wheel is not in this scene; reward 3_1 stays to be collected"));
}

TEST_F(SeasonPanelTest, ANewSeasonClearsEveryCountAndFlag) {
    // This date lies before the current season's end of 2026-01-04, which makes the panel start a
    // new season. Counts and flags of maps other than the opened one are set here, to show that
    // the reset is not limited to the map on screen.
    dc().setMultiplayerLastParticipateDate(engine::DateTime{2025, 12, 31, 0, 0, 0});
    dc().setMultiplayerMap1WonCount(12);
    dc().setMultiplayerMap4WonCount(60);
    dc().SetMultiPlayerRewardCollected("0_0", true);
    dc().SetMultiPlayerRewardCollected("2_2", true);
    openOn(LevelType::Desert);
    EXPECT_EQ(dc().multiplayerMap1WonCount(), 0);
    EXPECT_EQ(dc().multiplayerMap4WonCount(), 0);
    EXPECT_FALSE(dc().isMultiPlayerRewardCollected("0_0"));
    EXPECT_FALSE(dc().isMultiPlayerRewardCollected("2_2"));
    EXPECT_EQ(dc().multiplayerLastParticipateDate(), (engine::DateTime{2026, 1, 4, 0, 0, 0}));
    EXPECT_FLOAT_EQ(lineFill(), 0);
}

TEST_F(SeasonPanelTest, AMapWithoutASeasonShowsNoWinsAndPaysNothing) {
    currentSeason();
    dc().setMultiplayerMap1WonCount(40);
    // Winter2 has no win count of its own. The 40 wins stored for map 1 must not show up in its
    // place.
    openOn(LevelType::Winter2);
    EXPECT_EQ(lobby->season.currentMapWinCount, 0);
    EXPECT_FALSE(lit(1));
    EXPECT_FALSE(tapCollect(1));
}

TEST_F(SeasonPanelTest, TheMapsRoomHasTheSameSeasonPanel) {
    currentSeason();
    dc().setMultiplayerMap1WonCount(10);
    ApplicationData::currentLevelType = LevelType::Village;
    MenuScreens::displayMap(false);
    testsupport::ScreenDriver map = testsupport::ScreenDriver::find("Map/container");
    ASSERT_TRUE(map.tap("scroll/picture/modes/Multiplayer"));
    ASSERT_TRUE(map.shown("panels/roomInfo/season"));
    EXPECT_TRUE(MapShell::refreshSeasonPanel);
    step();
    EXPECT_TRUE(map.shown("panels/roomInfo/season/rewardPoint1/active"));
    EXPECT_EQ(map.text("panels/roomInfo/season/rewardPoint2/active/Text"), "25");
    EXPECT_EQ(map.text("panels/roomInfo/season/remainingTime"), "69:00:00");
    const int32_t coins = dc().coins();
    ASSERT_TRUE(map.tap("panels/roomInfo/season/rewardButton1"));
    ASSERT_TRUE(map.tap("panels/roomInfo/season/rewardButton1"));
    // Two accepted taps pay 1000 coins once. Button 2 then refuses the tap, since ten wins fall
    // short of 25.
    EXPECT_EQ(dc().coins(), coins + 1000);
    EXPECT_FALSE(map.tap("panels/roomInfo/season/rewardButton2"));
}

}  // namespace
