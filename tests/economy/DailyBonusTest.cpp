/*
 * Checks the daily race streak: which day is offered, how the panel shows it and when a missed day
 * resets it. The cases write the last won day and the next bonus date through the data controller,
 * move the fixture's clock, and then read both the controller and the texts and marks of the
 * panel. The day chosen is also published to the racing controller as currentBonusDay, so several
 * cases compare the two. Since the outcome depends on the stored date against the clock, the clock
 * must be set before a win is stored.
 */
#include <string>

#include "core/RacingController.h"
#include "economy/DailyBonusController.h"
#include "economy/RewardsFixture.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "platform/Culture.h"
#include "platform/Localization.h"

namespace {

class DailyBonusTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        // The clock is set before the panel is created, so its first look at the date already sees
        // day 0 at nine in the morning.
        atLocal(0, 9);
        root = engine::Instantiate("UI/Menu/DailyBonus");
        streak = root->GetComponent<DailyBonusController>();
        ASSERT_NE(streak, nullptr);
        MenuController::menuState = MenuState::PLAYNOWSCREEN;
        step();
        quiet();
    }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(root); }
    // Whether a tile's part is set to show, open panel or not.
    bool marked(const std::string& path) const { return ui().object(path)->activeSelf(); }
    // Builds the path of a part of a day's tile: day 3 and "selection" give
    // "container/panel/days/day3/selection". The number has no leading zero.
    std::string tile(int day, const std::string& child) const {
        return "container/panel/days/day" + std::to_string(day) + "/" + child;
    }
    void open() {
        MenuScreens::displayDailyBonus();
        step();
        ASSERT_TRUE(DailyBonusController::isOpen());
    }
    static RacingController& races() { return *RacingController::instance(); }
    // The player won the daily race of `day` yesterday: the results screen stored it so.
    static void wonYesterday(int32_t day) {
        dc().setLastClaimedDailyBonusDayNumber(day);
        // A win yesterday makes today the next bonus date, so the following race is open now.
        dc().setNextBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date());
    }
    // A win today moves the next bonus date to tomorrow, which keeps the following race closed
    // until midnight.
    static void wonToday(int32_t day) {
        dc().setLastClaimedDailyBonusDayNumber(day);
        dc().setNextBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date().addDays(1));
    }

    engine::GameObject* root = nullptr;
    DailyBonusController* streak = nullptr;
};

TEST_F(DailyBonusTest, AFirstLaunchOpensDayOneAndPublishesIt) {
    EXPECT_TRUE(MenuScreens::canClaimDailyBonus());
    EXPECT_EQ(races().currentBonusDay, 1);
    open();
    EXPECT_TRUE(ui().shown(tile(1, "selection")));
    EXPECT_FALSE(ui().shown(tile(2, "selection")));
    EXPECT_TRUE(ui().shown("container/panel/race"));
    EXPECT_FALSE(ui().shown("container/panel/wait"));
    EXPECT_EQ(ui().text("container/panel/title"), "Daily Race");
    // The list of races counts from 0 and the days from 1, so day 1 shows the prize of entry 0.
    EXPECT_EQ(ui().text(tile(1, "coins")), std::to_string(races().dailyRaces[0].prizeCoin));
    EXPECT_EQ(ui().text(tile(5, "tickets")), "2");
    EXPECT_EQ(ui().text(tile(6, "tickets")), "3");
    EXPECT_EQ(ui().text(tile(3, "day")), "Day 3");
}

TEST_F(DailyBonusTest, AWonDayWaitsForMidnightAndTheNextDayOffersTheNextRace) {
    atLocal(0, 20);
    wonToday(2);
    streak->updateDays();
    EXPECT_FALSE(streak->canClaim);
    open();
    EXPECT_FALSE(ui().shown("container/panel/race"));
    EXPECT_TRUE(ui().shown("container/panel/wait"));
    // From 20:00 to midnight is four hours.
    EXPECT_EQ(ui().text("container/panel/wait/timer"), "04:00:00");
    EXPECT_TRUE(ui().shown(tile(3, "selection")));
    // The count-down reaching zero on the main screen opens the next race without leaving it.
    atLocal(1, 0);
    step(61);
    EXPECT_TRUE(streak->canClaim);
    EXPECT_TRUE(ui().shown("container/panel/race"));
    EXPECT_EQ(races().currentBonusDay, 3);
}

TEST_F(DailyBonusTest, AMissedDayStartsTheStreakAgain) {
    wonYesterday(4);
    // The stored date is 01/01 and the clock is now on 01/02, so a whole day went by without a
    // win. The streak falls back to day 1, the last won day to 0, and the date moves up to the
    // current day.
    atLocal(1, 9);
    EXPECT_TRUE(MenuScreens::canClaimDailyBonus());
    EXPECT_EQ(streak->nextBonusDayNumber, 1);
    EXPECT_EQ(dc().lastClaimedDailyBonusDayNumber(), 0);
    EXPECT_EQ(engine::Culture::shortDate(dc().nextBonusDate()), "01/02/2026");
}

// Past the last daily race the streak stays on its sixth day, and on the last race there is when
// the catalogue holds fewer than six.
TEST_F(DailyBonusTest, PastTheLastDailyRaceTheDayStaysOnARaceThatExists) {
    struct Case {
        size_t races;
        int32_t won;
        int32_t offered;
    };
    const std::vector<RaceData> shipped = races().dailyRaces;
    // The offered day is the won day plus one, held to the number of races. With 6 races, 3 gives
    // 4 and 9 gives 6; with 4 races, 5 gives 4; with 8 races, 7 gives 8.
    for (const Case& c : {Case{6, 6, 6}, Case{6, 9, 6}, Case{6, 3, 4}, Case{4, 4, 4}, Case{4, 5, 4}, Case{8, 7, 8}}) {
        races().dailyRaces = shipped;
        // The shipped list is restored first and then cut or padded with copies of its last race,
        // so a round does not inherit the length of the one before.
        races().dailyRaces.resize(c.races, shipped.back());
        wonYesterday(c.won);
        streak->updateDays();
        EXPECT_EQ(streak->nextBonusDayNumber, c.offered) << c.races << " races, won " << c.won;
        EXPECT_EQ(races().currentBonusDay, c.offered);
        races().currentRacingType = RacingType::DailyRacing;
        EXPECT_NE(races().currentRace(), nullptr);
        // The marks stop at tile 6, so day 8 is shown there.
        EXPECT_TRUE(marked(tile(std::min(c.offered, 6), "selection")));
    }
}

TEST_F(DailyBonusTest, FromDaySixTheLastTileShowsTheCurrentDaysPrize) {
    races().dailyRaces.resize(8, races().dailyRaces.back());
    // Entry 7 is the race of day 8, the day offered after day 7 was won. Its prize differs from
    // the padding copies so that tile 6 can be seen to read the right entry.
    races().dailyRaces[7].prizeCoin = 7777;
    wonYesterday(7);
    streak->updateDays();
    EXPECT_EQ(ui().text(tile(6, "coins")), "7777");
    EXPECT_TRUE(marked(tile(6, "selection")));
    EXPECT_FALSE(marked(tile(1, "selection")));
}

TEST_F(DailyBonusTest, TheRaceButtonOpensTheDailyRacesAndCloseRunsTheQueue) {
    std::vector<std::string> seen;
    // The screen's display hook is replaced by a recorder, so the tap can be checked without the
    // real daily race screen.
    MenuScreens::dailyRaces.display = [&] { seen.push_back("dailyRaces"); };
    open();
    ASSERT_TRUE(ui().tap("container/panel/race"));
    EXPECT_EQ(seen, std::vector<std::string>{"dailyRaces"});
    EXPECT_FALSE(DailyBonusController::isOpen());
    open();
    ASSERT_TRUE(ui().tap("container/panel/close"));
    EXPECT_FALSE(DailyBonusController::isOpen());
}

TEST_F(DailyBonusTest, ANewLanguageRewritesTheDayLabels) {
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    EXPECT_EQ(ui().text(tile(2, "day")), "Tag 2");
}

}  // namespace
