/*
 * Checks the 28-day login calendar: which day can be collected, what it pays, and how the stored
 * day and date move on afterwards. The cases set the last collected day and the next bonus date,
 * open the calendar through its menu entry and tap its buttons, then compare the balances, stored
 * cases, logs and date with the values before. The mini game is created beside the calendar
 * because case rewards open on it at once. A collected day closes the calendar until midnight, and
 * a missed one sends it back to day 1.
 */
#include <string>

#include "economy/DailyLoginBonusController.h"
#include "economy/MiniGameController.h"
#include "economy/RewardsFixture.h"
#include "menus/MenuScreens.h"
#include "platform/Culture.h"

namespace {

class DailyLoginBonusTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        atLocal(0, 9);
        // The wheel is created before the calendar, so a case reward finds a mini game to open.
        wheel = engine::Instantiate("UI/Menu/MiniGame")->GetComponent<MiniGameController>();
        root = engine::Instantiate("UI/Menu/DailyLoginBonus");
        calendar = root->GetComponent<DailyLoginBonusController>();
        ASSERT_NE(calendar, nullptr);
        record();
        step();
        quiet();
    }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(root); }
    // Pads the day to two digits, unlike the daily race panel: day 3 gives "day03" and day 28
    // gives "day28".
    std::string tile(int day, const std::string& child) const {
        return "containerBonus/panel/days/day" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/" + child;
    }
    void open() {
        MenuScreens::loginCalendar.display();
        step();
        ASSERT_TRUE(DailyLoginBonusController::isOpen());
    }
    // The player collected `day` on the day before.
    static void collectedYesterday(int32_t day) {
        dc().setLastClaimedDailyLoginBonusDayNumber(day);
        // The next date is today, so the day after the given one can be collected at the current
        // clock time.
        dc().setNextLoginBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date());
    }
    static std::string nextDate() { return engine::Culture::shortDate(dc().nextLoginBonusDate()); }

    engine::GameObject* root = nullptr;
    DailyLoginBonusController* calendar = nullptr;
    MiniGameController* wheel = nullptr;
};

TEST_F(DailyLoginBonusTest, AFirstLaunchOffersDayOneAndCollectingItPaysAndWaitsForTomorrow) {
    ASSERT_TRUE(MenuScreens::canClaimLoginBonus());
    EXPECT_EQ(calendar->nextBonusDayNumber, 1);
    open();
    EXPECT_TRUE(ui().shown(tile(1, "current_day")));
    EXPECT_EQ(ui().text(tile(1, "reward")), "X1000");
    EXPECT_EQ(ui().text(tile(28, "day")), "28");
    EXPECT_TRUE(ui().shown(tile(2, "next_day")));
    EXPECT_TRUE(ui().shown("containerBonus/panel/collectDescription"));
    EXPECT_FALSE(ui().shown("containerBonus/panel/waitTimeLeft"));

    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("containerBonus/panel/collect"));
    EXPECT_EQ(dc().coins(), coins + 1000);
    EXPECT_EQ(lastCoinTransaction()["transactionType"], static_cast<int>(CoinTransactionType::DAILYBONUS));
    EXPECT_EQ(dc().lastClaimedDailyLoginBonusDayNumber(), 1);
    EXPECT_EQ(nextDate(), "01/02/2026");
    EXPECT_FALSE(DailyLoginBonusController::isOpen());
    const auto collected = analyticsRecords("DailyLoginBonus");
    ASSERT_EQ(collected.size(), 1u);
    // The analytics record counts from 0, so collecting day 1 is logged as "Day 0" while the
    // stored day is 1.
    EXPECT_EQ(collected[0]["Collected"], "Day 0");
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"login_get"});

    // Later that day: the tile is collected and the count-down runs to midnight.
    atLocal(0, 21, 30);
    EXPECT_FALSE(MenuScreens::canClaimLoginBonus());
    open();
    EXPECT_TRUE(ui().shown(tile(1, "completedIcon")));
    EXPECT_FALSE(ui().shown(tile(1, "day")));
    EXPECT_TRUE(ui().shown(tile(2, "next_day")));
    EXPECT_FALSE(ui().shown("containerBonus/panel/collect"));
    // From 21:30 to midnight is two and a half hours.
    EXPECT_EQ(ui().text("containerBonus/panel/waitTimeLeft"), "02:30:00");
    // Calls the handler directly, since the button is hidden by now. The claim itself must refuse
    // a second payment on the same day and not rely on the button being out of sight.
    calendar->buttonClaimNowClicked();
    EXPECT_EQ(dc().coins(), coins + 1000);

    atLocal(1, 0, 0);
    // Midnight passes with the calendar still open. After these frames it must offer day 2 by
    // itself, without being closed and opened again.
    step(61);
    EXPECT_TRUE(ui().shown(tile(2, "current_day")));
    EXPECT_TRUE(ui().shown("containerBonus/panel/collect"));
}

// One row of the reward table: the day to collect, whether it is doubled by a video, and the
// expected results. Coins and tickets are changes in the balance, caseOpens and premium describe
// the case on the wheel, and the stored counts are cases kept for later.
struct GrantCase {
    const char* name;
    int32_t day;
    bool doubled;
    int32_t coins;
    int32_t tickets;
    bool caseOpens;
    bool premium;
    int32_t storedGold;
    int32_t storedSilver;
};

class LoginGrants : public DailyLoginBonusTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(LoginGrants, EachDayPaysItsRewardOnceOrTwiceWithAVideo) {
    const GrantCase& c = GetParam();
    // Storing the day before makes c.day the one on offer. For day 1 this stores 0, the same value
    // a reset streak holds.
    collectedYesterday(c.day - 1);
    const int32_t coins = dc().coins();
    const int32_t tickets = dc().tickets();
    open();
    if (c.doubled) {
        // Doubling takes two taps: the first brings up the offer and the second asks for the
        // video. The reward is granted when the video is reported as watched.
        ASSERT_TRUE(ui().tap("containerBonus/panel/doubleOffer"));
        ASSERT_TRUE(ui().tap("containerBonus/panel/multiply/double"));
        watched(DailyLoginBonusController::kDoubleVideo);
        EXPECT_EQ(kitLogs(), std::vector<std::string>{"login_double_get"});
    } else {
        ASSERT_TRUE(ui().tap("containerBonus/panel/collect"));
    }
    EXPECT_EQ(dc().coins() - coins, c.coins);
    EXPECT_EQ(dc().tickets() - tickets, c.tickets);
    EXPECT_EQ(wheel->isBusy, c.caseOpens);
    EXPECT_EQ(MiniGameController::isOpen(), c.caseOpens);
    // The kind of case is compared just for days that open one; for the others the flag has no
    // meaning here.
    if (c.caseOpens) EXPECT_EQ(wheel->isPremiumCase, c.premium);
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::goldCases), c.storedGold);
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::silverCases), c.storedSilver);
    EXPECT_EQ(dc().lastClaimedDailyLoginBonusDayNumber(), c.day);
    EXPECT_FALSE(DailyLoginBonusController::isOpen());
}

// Doubling multiplies coins and tickets: day 3 pays 4000 alone and 8000 doubled. A doubled case
// day gives two cases, but the wheel can open just one, so the other is stored: silver for day 14,
// gold for day 28. Without doubling nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    Days, LoginGrants,
    ::testing::Values(GrantCase{"Day1Coins", 1, false, 1000, 0, false, false, 0, 0},
                      GrantCase{"Day3Doubled", 3, true, 8000, 0, false, false, 0, 0},
                      GrantCase{"Day4Tickets", 4, false, 0, 2, false, false, 0, 0},
                      GrantCase{"Day6Doubled", 6, true, 0, 6, false, false, 0, 0},
                      GrantCase{"Day7StandardCase", 7, false, 0, 0, true, false, 0, 0},
                      GrantCase{"Day14DoubledStoresOne", 14, true, 0, 0, true, false, 0, 1},
                      GrantCase{"Day28PremiumCase", 28, false, 0, 0, true, true, 0, 0},
                      GrantCase{"Day28DoubledStoresOne", 28, true, 0, 0, true, true, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DailyLoginBonusTest, AVideoNotWatchedGrantsNothingAndCollectStillWorks) {
    collectedYesterday(2);
    open();
    ASSERT_TRUE(ui().tap("containerBonus/panel/doubleOffer"));
    ASSERT_TRUE(ui().tap("containerBonus/panel/multiply/double"));
    // The balance is read after the video was requested, so the next check covers the end of the
    // unwatched video alone. The calendar has to stay open with the plain claim still available.
    const int32_t coins = dc().coins();
    video("0_6");
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_TRUE(DailyLoginBonusController::isOpen());
    ASSERT_TRUE(ui().tap("containerBonus/panel/collect"));
    EXPECT_EQ(dc().coins(), coins + 4000);
}

TEST_F(DailyLoginBonusTest, AfterDayTwentyEightTheCalendarStartsAgainAtDayOne) {
    // With 27 stored, the claim below collects day 28. The next day must then be 1, not 29, which
    // has no tile or reward.
    collectedYesterday(27);
    open();
    ASSERT_TRUE(ui().tap("containerBonus/panel/collect"));
    EXPECT_EQ(dc().lastClaimedDailyLoginBonusDayNumber(), 28);
    atLocal(1, 8);
    ASSERT_TRUE(MenuScreens::canClaimLoginBonus());
    EXPECT_EQ(calendar->nextBonusDayNumber, 1);
    const int32_t coins = dc().coins();
    open();
    ASSERT_TRUE(ui().tap("containerBonus/panel/collect"));
    EXPECT_EQ(dc().coins(), coins + 1000);
}

// A missed day starts the calendar at day 1, from the stored day and date alone: the same after
// a fresh menu scene as after one that stayed up across the missed day, and never on a day
// past 28 whose reward would be empty.
TEST_F(DailyLoginBonusTest, AMissedDayStartsAgainAtDayOneWhateverTheSceneRemembers) {
    struct Case {
        const char* name;
        int32_t collected;
        bool sceneKept;
    };
    for (const Case& c : {Case{"FreshScene", 12, false}, Case{"KeptScene", 12, true}, Case{"AfterDay28", 28, true},
                          Case{"AfterDay6", 6, true}}) {
        // The clock goes back to day 0 at 18:00 in each round, so the rounds don't depend on the
        // dates left by the one before.
        atLocal(0, 18);
        // One less than the wanted day is stored, because the claim two lines below then collects
        // c.collected itself.
        collectedYesterday(c.collected - 1);
        ASSERT_TRUE(MenuScreens::canClaimLoginBonus()) << c.name;
        calendar->buttonClaimNowClicked();
        // The kept scene holds on to what its controller remembers from the claim. The other
        // branch clears the remembered day to 0 to imitate a controller that has just been
        // created.
        if (c.sceneKept) EXPECT_FALSE(MenuScreens::canClaimLoginBonus()) << c.name;
        else calendar->nextBonusDayNumber = 0;
        // The claim on 01/01 made 01/02 the next date. The clock jumps to 01/03, so 01/02 was
        // missed: the stored day becomes 0, the date becomes today and day 1 is offered.
        atLocal(2, 10);
        ASSERT_TRUE(MenuScreens::canClaimLoginBonus()) << c.name;
        EXPECT_EQ(calendar->nextBonusDayNumber, 1) << c.name;
        EXPECT_EQ(dc().lastClaimedDailyLoginBonusDayNumber(), 0) << c.name;
        EXPECT_EQ(nextDate(), "01/03/2026") << c.name;
        const int32_t coins = dc().coins();
        // The reward is collected as well, since a right day number alone would not show that day
        // 1 really pays its 1000 coins.
        calendar->buttonClaimNowClicked();
        EXPECT_EQ(dc().coins(), coins + 1000) << c.name;
    }
}

}  // namespace
