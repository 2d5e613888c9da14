/*
 * Checks the menu's top bar: balances, level bar, badge, player name and the store pages its
 * buttons ask for. Changes are made through DataController, whose events start a count-up of one
 * second in the bar. Tests then step a number of frames at 60 per second and look at the bar
 * part-way or just after the end. The bar's oldCoins and oldLevel hold the values last counted to.
 * Sounds are counted in a shared log that SetUp clears once the scene has settled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/GameColors.h"
#include "menus/MapController.h"
#include "menus/MenuScreens.h"
#include "menus/SharedMenusController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Audio.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::AudioLog;

// The menu scene's top bar over a fresh player, its first frame done.
class TopBarTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/RacingController");
        // Level and name are set before the scene loads, so the bar's first frame already has to
        // show them. Level 1.5 means level 1 with half of the way to level 2 done.
        dc().setLevel(1.5f);
        dc().setPlayerName("<b>Rider</b> 4242 with a name far too long to show");
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        bar = SharedMenusController::instance();
        ASSERT_NE(bar, nullptr);
        step(60);  // past the sound pools' shortest repeat interval
        // Forgets the sounds of loading, so the counts in the tests start from zero.
        AudioLog::clear();
    }

    static DataController& dc() { return *DataController::instance(); }
    static testsupport::ScreenDriver ui() { return testsupport::ScreenDriver::find("Menu/TopBar/container"); }
    float fill() const { return bar->levelBar->fillAmount; }
    // Steps whole frames of 1/60 s after a change event began a count-up.
    void frames(int n) { step(n); }

    SharedMenusController* bar = nullptr;
};

TEST_F(TopBarTest, FirstFrameShowsTheStoredValuesAndTheRawProgress) {
    EXPECT_EQ(ui().text("coins/value"), "28,000");
    EXPECT_EQ(ui().text("tickets/value"), "1");
    EXPECT_EQ(ui().text("level/value"), "1");
    // The first frame shows the bare fraction 0.5. After a count-up the same fraction would be
    // drawn as 0.08 + 0.84 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(fill(), 0.5f);
    EXPECT_EQ(bar->vipLevel->sprite.path, "UI/Menu/TopBar/vip0");
    EXPECT_EQ(bar->userPicture->sprite.path, "Racers/Photos/photo00");
    // No mark-up from a typed name, and no more than a label holds.
    EXPECT_EQ(ui().text("profile/name"), "bRider/b 4242 with a nam");
    EXPECT_EQ(bar->oldCoins, 28000);
    EXPECT_FLOAT_EQ(bar->oldLevel, 1.5f);
}

// One balance change, looked at part-way through its second and after it.
struct CountCase {
    const char* name;
    bool coins;
    // Signed amount. Zero goes through addCoins and counts as a gain, with the green pulse, the
    // sound and the particles.
    int32_t change;
    int frames;
    const char* shown;
    engine::Color color;
    size_t countingSounds;
    int particles;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

engine::Color blend(engine::Color a, engine::Color b, float t) { return engine::Color::Lerp(a, b, t); }

class TopBarCountTest : public TopBarTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TopBarCountTest, CountsOverOneSecondWithAColourPulse) {
    const CountCase& c = GetParam();
    if (c.coins) {
        if (c.change >= 0) dc().addCoins(c.change, CoinTransactionType::PURCHASE);
        else dc().removeCoins(-c.change, CoinTransactionType::PURCHASE);
    } else {
        dc().setTickets(dc().tickets() + c.change);
    }
    frames(c.frames);
    const engine::Text* label = c.coins ? bar->coinsLabel.get() : bar->ticketsLabel.get();
    EXPECT_EQ(label->text, c.shown);
    EXPECT_NEAR(label->color.r, c.color.r, 2e-3);
    EXPECT_NEAR(label->color.g, c.color.g, 2e-3);
    EXPECT_NEAR(label->color.b, c.color.b, 2e-3);
    EXPECT_EQ(AudioLog::count("coin_counting"), c.countingSounds);
    EXPECT_EQ((c.coins ? bar->coinParticles : bar->ticketParticles)->playCount(), c.particles);
}

// The number moves evenly over 60 frames: after 15 a gain of 1000 shows 28,000 + 250, after 45 a
// gain of 40 tickets shows 1 + 30. The colour reaches its peak at half time, so it is half blended
// at a quarter and at three quarters, and is back to normal at the end. Coin gains play the
// counting sound, gains of both kinds emit particles, and losses do neither. 61 frames are one
// more than the full second.
INSTANTIATE_TEST_SUITE_P(
    Balances, TopBarCountTest,
    ::testing::Values(
        CountCase{"CoinGainAtAQuarter", true, 1000, 15, "28,250",
                  blend(GameColors::coinColor, GameColors::valueIncreaseColor, 0.5f), 1, 1},
        CountCase{"CoinLossAtHalf", true, -8000, 30, "24,000", GameColors::valueDecreaseColor, 0, 0},
        CountCase{"CoinGainDone", true, 1000, 61, "29,000", GameColors::coinColor, 1, 1},
        CountCase{"NoChangePulsesGreen", true, 0, 30, "28,000", GameColors::valueIncreaseColor, 1, 1},
        CountCase{"TicketGainAtThreeQuarters", false, 40, 45, "31",
                  blend(GameColors::valueIncreaseColor, GameColors::ticketColor, 0.5f), 0, 1},
        CountCase{"TicketLossDone", false, -1, 61, "0", GameColors::ticketColor, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TopBarTest, TheLastOfOverlappingCountUpsLeavesTheNewestValue) {
    dc().addCoins(1000, CoinTransactionType::PURCHASE);
    frames(30);
    dc().addCoins(1000, CoinTransactionType::PURCHASE);
    // The first count-up has now run 61 frames and finished at 29,000, while the second is 31
    // frames in. Another 30 frames end the second, so the newest balance is written last.
    frames(31);
    EXPECT_EQ(bar->oldCoins, 29000);
    frames(30);
    EXPECT_EQ(bar->coinsLabel->text, "30,000");
    EXPECT_EQ(bar->oldCoins, 30000);
}

TEST_F(TopBarTest, ATwoLevelGainStepsTheLabelTwiceAndTheBarRestartsEachTime) {
    dc().setLevel(3.25f);
    std::vector<std::string> labels{ui().text("level/value")};
    std::vector<float> fills;
    for (int i = 0; i < 61; ++i) {
        step();
        // Notes the fill in the very frame in which the label changes, when the bar should just
        // have started over.
        if (labels.back() != bar->levelLabel->text) {
            labels.push_back(bar->levelLabel->text);
            fills.push_back(fill());
        }
        if (i == 29) {
            // Half-way: 1.5 + 1.75 / 2 = 2.375, past level 2 by 0.375.
            EXPECT_EQ(bar->levelLabel->text, "2");
            EXPECT_NEAR(fill(), 0.375f * 0.84f + 0.08f, 0.02f);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3"}));
    // The level grows by 1.75 / 60, about 0.03, per frame, so the first frame of a new level lies
    // less than 0.05 above it. The bar's visible range runs from 0.08 to 0.92.
    for (float f : fills) EXPECT_LT(f, 0.08f + 0.84f * 0.05f) << "the bar starts over at each new level";
    EXPECT_NEAR(fill(), 0.25f * 0.84f + 0.08f, 1e-5);
    EXPECT_FLOAT_EQ(bar->oldLevel, 3.25f);
}

TEST_F(TopBarTest, TheGlowPulsesAndKeepsItsColour) {
    // An unusual colour, so that a pulse which wrote more than the alpha would be noticed.
    bar->levelGlow->color = {0.2f, 0.4f, 0.6f, 0};
    dc().setLevel(1.9f);
    float peak = 0;
    for (int i = 0; i < 61; ++i) {
        step();
        peak = std::max(peak, bar->levelGlow->color.a);
    }
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.6f);
    EXPECT_FLOAT_EQ(bar->levelGlow->color.r, 0.2f);
    EXPECT_FLOAT_EQ(bar->levelGlow->color.b, 0.6f);
}

TEST_F(TopBarTest, TheBadgeAndTheNameFollowTheirEvents) {
    dc().addVipPoint(60);
    // Read without stepping a frame: the badge and the name change within the event and are not
    // counted up.
    EXPECT_EQ(bar->vipLevel->sprite.path, "UI/Menu/TopBar/vip2");
    dc().setPlayerName("Rider 7");
    EXPECT_EQ(ui().text("profile/name"), "Rider 7");
}

TEST_F(TopBarTest, ADisabledBarIgnoresTheEvents) {
    bar->setEnabled(false);
    dc().addCoins(500, CoinTransactionType::PURCHASE);
    dc().setPlayerName("Nobody");
    // Long enough for a count-up to finish, had the disabled bar started one.
    step(61);
    EXPECT_EQ(ui().text("coins/value"), "28,000");
    EXPECT_NE(ui().text("profile/name"), "Nobody");
}

TEST_F(TopBarTest, BalancesAndBadgeOpenTheirStorePageAndEndASearch) {
    std::vector<StoreTypes> pages;
    // In place of the shipped store: the pages the bar asks for are what is read.
    MenuScreens::displayStore = [&](StoreTypes page) { pages.push_back(page); };
    MapController* map = MapController::instance();
    ASSERT_NE(map, nullptr);
    // Shown by hand in place of a real search. The first tap leaves it visible because isSearching
    // is still false, and the second one, with the flag set, hides it.
    map->searchingGO->SetActive(true);
    EXPECT_TRUE(ui().tap("coins"));
    EXPECT_TRUE(map->searchingGO->activeSelf());
    MultiplayerConnection::isSearching = true;
    EXPECT_TRUE(ui().tap("tickets"));
    // The flag is static, so it is put back before the last tap and for whatever runs afterwards.
    MultiplayerConnection::isSearching = false;
    EXPECT_FALSE(map->searchingGO->activeSelf()) << "the map's search was cancelled";
    EXPECT_TRUE(ui().tap("vip"));
    EXPECT_EQ(pages, (std::vector<StoreTypes>{StoreTypes::Coin, StoreTypes::Ticket, StoreTypes::Vip}));
    EXPECT_EQ(AudioLog::count("click"), 1u) << "taps closer together than the click's repeat interval play once";
}

TEST_F(TopBarTest, WithoutAStoreATapOnlyLogsOnce) {
    // The shipped scene holds a store; this is a scene that does not.
    engine::DestroyImmediate(engine::GameObject::Find("Store"));
    ASSERT_FALSE(MenuScreens::displayStore);
    EXPECT_TRUE(ui().tap("coins"));
    EXPECT_TRUE(ui().tap("tickets"));
    // Two taps give one message, so the missing store is logged the first time and then kept
    // quiet.
    EXPECT_EQ(engine::Debug::count("MenuScreens: no store in this scene"), 1u);
}

}  // namespace
