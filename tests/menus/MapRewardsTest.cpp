/*
 * Checks the two rewards tied to map races: the god mode offered before a ride and the box on a
 * race won with its bonus. Both can be paid for with a video, whose answer arrives later through
 * AdVedioCallBack, so a test taps the button, sends the answer with video() and then reads the
 * outcome. That outcome lies in the coins, in the stored keys for the god mode and the paid box,
 * and in which panels remain open. A repeated tap or a late answer must not pay twice.
 */
#include <ostream>
#include <string>

#include "menus/MapFixture.h"

namespace {

// Village with race 3 to ride and race 1 won with its bonus (prize 500, bonus 200).
class MapRewardsTest : public MapFixture {
protected:
    void prepare() override {
        progress(LevelType::Village, 3);
        dc().setRaceBonusState(LevelType::Village, 1, true);
        dc().setShouldDisplayTrainerForMap(false);
    }
    // Looked up anew at each call, so a test that has redrawn the map does not go on with an old
    // pointer.
    engine::GameObject* box() { return point(LevelType::Village, "1")->findChildWithTag(MapController::kRewardBoxTag); }
    // The ASSERT macros need a function returning void, and a failure leaves only this helper, not
    // the test that called it.
    void openBox() {
        MenuScreens::displayMap(true);
        ASSERT_NE(box(), nullptr);
        ASSERT_TRUE(box()->GetComponent<engine::Button>()->click());
        ASSERT_TRUE(ui().shown("rewardBox"));
    }
    static int32_t godMod() { return prefs().getInt("godMod", 0); }
};

// The god-mode offer before a career race, by the player's level and whether the free use is spent.
struct GodModeCase {
    const char* name;
    // A fraction is allowed, which lets a case sit just under the limit at 4.99.
    float level;
    bool freeUsed;
    bool offered;
};
void PrintTo(const GodModeCase& c, std::ostream* os) { *os << c.name; }

class GodModeOfferTest : public MapRewardsTest, public ::testing::WithParamInterface<GodModeCase> {};

TEST_P(GodModeOfferTest, IsOfferedFromLevelFiveWithTheFreeUseFirst) {
    const GodModeCase& c = GetParam();
    dc().setLevel(c.level);
    // A 0 under this key marks the free use as spent and turns the offer to the video button.
    if (c.freeUsed) prefs().setInt("fristGodMod", 0);
    // Neither 0 nor 1, so the two outcomes can be told apart: without an offer the 7 stays, while
    // opening the offer resets it to 0.
    prefs().setInt("godMod", 7);
    MenuScreens::displayMap(true);
    ASSERT_TRUE(ui().tap("panels/raceInfo/start"));
    EXPECT_EQ(ui().shown("godMode"), c.offered);
    if (!c.offered) {
        EXPECT_EQ(godMod(), 7) << "the flag keeps its last value";
        EXPECT_TRUE(LoadingController::isOpen()) << "the race starts at once";
        return;
    }
    EXPECT_EQ(godMod(), 0);
    EXPECT_FALSE(LoadingController::isOpen());
    EXPECT_EQ(ui().shown("godMode/free"), !c.freeUsed);
    EXPECT_EQ(ui().shown("godMode/video"), c.freeUsed);
}

// 4.99 gets no offer and 5 does, so the limit itself is included.
INSTANTIATE_TEST_SUITE_P(Levels, GodModeOfferTest,
                         ::testing::Values(GodModeCase{"BelowLevelFive", 4.99f, false, false},
                                           GodModeCase{"AtLevelFive", 5, false, true},
                                           GodModeCase{"AfterTheFreeUse", 6.5f, true, true}),
                         [](const ::testing::TestParamInfo<GodModeCase>& info) { return std::string(info.param.name); });

TEST_F(MapRewardsTest, TheFreeUseIsSpentOnceAndTheRaceStarts) {
    dc().setLevel(5);
    MenuScreens::displayMap(true);
    ASSERT_TRUE(ui().tap("panels/raceInfo/start"));
    ASSERT_TRUE(ui().tap("godMode/free"));
    EXPECT_TRUE(prefs().hasKey("fristGodMod"));
    EXPECT_EQ(godMod(), 1);
    EXPECT_FALSE(ui().shown("godMode"));
    EXPECT_TRUE(LoadingController::isOpen());
    // The scene has not changed yet: the load waits as a delayed call behind the loading screen.
    EXPECT_TRUE(screen->isInvoking("loadSceneDelayed"));
}

TEST_F(MapRewardsTest, AWatchedVideoGivesTheGodModeAndAnUnwatchedOneLeavesTheOffer) {
    dc().setLevel(7);
    prefs().setInt("fristGodMod", 0);
    MenuScreens::displayMap(true);
    ASSERT_TRUE(ui().tap("panels/raceInfo/start"));
    ASSERT_TRUE(ui().tap("godMode/video"));
    ASSERT_TRUE(ui().tap("godMode/video"));  // pressed twice before the answer
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack()->ADid(), MapController::kGodModeVideo);
    // A second callback here would grant the reward twice for a single answer.
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack()->AdTrue.size(), 1u);
    EXPECT_EQ(kitLog(), (std::vector<std::string>{"count_down_video"})) << "one ask while the answer is out";
    video("0_9");
    EXPECT_EQ(godMod(), 0);
    EXPECT_TRUE(ui().shown("godMode")) << "the player may still ride without it";
    // The callback has to go after a refusal too; otherwise the next tap would add to it or be
    // taken for a repeated press.
    EXPECT_TRUE(AdVedioCallBack::GetinstanceCallBack()->AdTrue.empty());

    ASSERT_TRUE(ui().tap("godMode/video"));
    // A watched video answers in two messages, "1" and then "2_9"; a refused one sends only "0_9".
    video("1");
    video("2_9");
    EXPECT_EQ(godMod(), 1);
    EXPECT_TRUE(LoadingController::isOpen());
    EXPECT_TRUE(AdVedioCallBack::GetinstanceCallBack()->AdTrue.empty());
}

TEST_F(MapRewardsTest, ThePlainButtonRidesWithoutTheGodMode) {
    dc().setLevel(7);
    MenuScreens::displayMap(true);
    ASSERT_TRUE(ui().tap("panels/raceInfo/start"));
    ASSERT_TRUE(ui().tap("godMode/plain"));
    EXPECT_EQ(godMod(), 0);
    EXPECT_FALSE(ui().shown("godMode"));
    EXPECT_TRUE(LoadingController::isOpen());
}

TEST_F(MapRewardsTest, TheRewardBoxShowsThePrizeAndBonusAndPaysThemOnceForAVideo) {
    openBox();
    // The box adds both rewards of race 1: 500 + 200 = 700.
    EXPECT_EQ(ui().text("rewardBox/amount"), "700");
    // The open box leaves its key in the screen's name, and the same key is marked as paid below.
    EXPECT_EQ(screen->name, "Village_1");
    const int32_t coins = dc().coins();

    // Two presses before the answer ask for one payment.
    ASSERT_TRUE(ui().tap("rewardBox/video"));
    ASSERT_TRUE(ui().tap("rewardBox/video"));
    EXPECT_EQ(AdVedioCallBack::GetinstanceCallBack()->ADid(), MapController::kRewardBoxVideo);
    EXPECT_EQ(kitLog(), (std::vector<std::string>{"pass_box_video"})) << "one ask while the answer is out";
    video("1");
    video("2_11");
    // Two payments would show as 1400 more, so the exact sum also covers the double press.
    EXPECT_EQ(dc().coins(), coins + 700);
    EXPECT_NE(dc().latestCointransactions().find("\"transactionType\":18"), std::string::npos);
    EXPECT_EQ(prefs().getInt("Village_1", 0), 1);
    EXPECT_FALSE(ui().shown("rewardBox"));
    EXPECT_FALSE(box()->activeSelf()) << "the map is redrawn without the paid box";

    // A later video of another screen with the same id pays nothing here.
    AdVedioCallBack::GetinstanceCallBack()->setADid(MapController::kRewardBoxVideo);
    // The id matches and the answer is a full one, but the callback went with the first payment,
    // so nobody is left to pay.
    video("1");
    video("2_11");
    EXPECT_EQ(dc().coins(), coins + 700);
}

TEST_F(MapRewardsTest, AnOpenedBoxOfAPaidRacePaysNothingMore) {
    openBox();
    // Written after the box was opened, so hiding paid boxes on the map cannot help here; the mark
    // has to be read again when the video is answered.
    prefs().setInt("Village_1", 1);  // paid meanwhile
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("rewardBox/video"));
    video("1");
    video("2_11");
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_FALSE(ui().shown("rewardBox"));
    EXPECT_TRUE(engine::Debug::contains("the reward box 'Village_1' was paid already"));
}

TEST_F(MapRewardsTest, ClosingTheBoxOrASkippedVideoPaysNothingAndKeepsTheBox) {
    openBox();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("rewardBox/video"));
    video("0_11");
    EXPECT_EQ(dc().coins(), coins);
    // A skipped video leaves the panel open, so the player can try again or close it.
    EXPECT_TRUE(ui().shown("rewardBox"));
    ASSERT_TRUE(ui().tap("rewardBox/close"));
    EXPECT_FALSE(ui().shown("rewardBox"));
    // No key may be written without a payment, as the next redraw would then hide a box that is
    // still owed.
    EXPECT_FALSE(prefs().hasKey("Village_1"));
    screen->showCurrentMap();
    EXPECT_TRUE(box()->activeSelf());
}

}  // namespace
