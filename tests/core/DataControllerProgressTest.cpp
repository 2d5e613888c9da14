/*
 * Checks how DataController derives player progress from stored preferences: XP and VIP levels,
 * interstitial pacing, the online season's reset day, rentals, game-service reports and the device
 * identifier. A typical test writes a starting state through a setter or straight into the store,
 * calls one method, then looks at the result, the store, the debug log or a recorded call list.
 * Time comes from an engine clock that the tests fix and advance, so one-second differences can be
 * asserted exactly. The bike catalogue and the ad settings exist only after a test has created an
 * application object.
 */
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "core/Utilities.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Object.h"
#include "services/Achievements.h"
#include "services/Analytics.h"

namespace {

using Kestrona::Analytics::ABTest;
using Kestrona::Analytics::Analytics;

// Keeps DataController's static game-service state from leaking between tests. The fakes capture
// this, so DataController must let go of them before the test object is destroyed, which is why
// TearDown puts the saved service and ids back.
class DataControllerProgressTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        // Taken after the base SetUp and restored before the base TearDown, so the base fixture
        // sees the same state at both ends.
        savedService_ = DataController::gameService();
        savedIds_ = DataController::gameServiceIds;
    }
    void TearDown() override {
        DataController::setGameService(savedService_);
        DataController::gameServiceIds = savedIds_;
        DataControllerFixture::TearDown();
    }

    // The component lives on an engine object and comes back as a plain pointer that the tests
    // never delete. Until this has run, the bike count is 0 and interstitials are refused.
    static ApplicationController* makeApp() {
        return engine::GameObject::create("ApplicationController")->AddComponent<ApplicationController>();
    }
    static void addBike(ApplicationController* app, const std::string& model, int32_t price) {
        CarData car;
        car.model = model;
        car.price = price;
        app->data().cars.push_back(car);
    }

    // Both game-service fakes write into `calls`, so the order across them shows.
    void fakeGameService(bool signedIn) {
        signedIn_ = signedIn;
        Achievements::setGameService({[this] { return signedIn_; },
                                      [this](const std::string& id, bool notify) {
                                          calls.push_back("unlock " + id + (notify ? " notified" : ""));
                                      }});
        DataController::setGameService({[this] { return signedIn_; },
                                        [this](const std::string& id, int32_t steps) {
                                            calls.push_back("event " + id + " +" + std::to_string(steps));
                                        }});
    }
    // A null queue reads as an empty list, so a table row can say {} for nothing queued. A test
    // that cares about the difference asks Achievements directly.
    static std::vector<std::string> pending() {
        const auto* p = Achievements::pendingAchievements();
        return p ? *p : std::vector<std::string>{};
    }

    std::vector<std::string> calls;

private:
    bool signedIn_ = false;
    DataController::GameService savedService_;
    DataController::GameServiceIds savedIds_;
};

// ---- XP level

TEST_F(DataControllerProgressTest, LevelSpansGrowWithTheSquareOfTheWholeLevel) {
    // The expected spans follow 100 * (n * n + 1), where n is the level rounded toward minus
    // infinity: 4.5 gives n = 4 and 1700, 0.5 gives n = 0 and 100, -0.5 gives n = -1 and 200. At
    // 5000 the formula yields 2500000100, more than int32_t holds, so the expected span stops at
    // the largest int32_t.
    const std::pair<float, int32_t> spans[] = {{1.0f, 200},  {1.99f, 200},         {2.0f, 500},    {3.0f, 1000},
                                               {4.5f, 1700}, {5.0f, 2600},         {10.0f, 10100}, {0.5f, 100},
                                               {-0.5f, 200}, {5000.0f, 2147483647}};
    for (const auto& [lvl, span] : spans) EXPECT_EQ(DataController::getMaxXpForLevel(lvl), span) << lvl;

    // Points held are the level's fraction times its span, cut to a whole number: 3.25 holds 0.25
    // * 1000 = 250. As a float, 2.1 lies slightly below 2.1, so its share of 500 falls just short
    // of 50 and gives 49.
    const std::pair<float, int32_t> earned[] = {{1.0f, 0}, {1.5f, 100}, {2.5f, 250}, {3.25f, 250}, {2.1f, 49}};
    for (const auto& [lvl, xp] : earned) EXPECT_EQ(DataController::getXpForLevel(lvl), xp) << lvl;
}

TEST_F(DataControllerProgressTest, PlayerXpIsWhatTheCurrentLevelHoldsAlready) {
    dc().setLevel(3.25f);
    EXPECT_EQ(dc().playerLevel(), 3);
    EXPECT_EQ(dc().playerXP(), 250);
}

struct XpCase {
    float start;
    int32_t xp;
    float end;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of XpCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const XpCase& c, std::ostream* os) { *os << "level " << c.start << " + " << c.xp << " XP"; }

// The base already derives from testing::Test, so only WithParamInterface is added; TestWithParam
// would bring in a second Test base.
class AddXpTest : public DataControllerProgressTest, public ::testing::WithParamInterface<XpCase> {};

TEST_P(AddXpTest, CarriesTheRestIntoTheNextLevels) {
    const XpCase c = GetParam();
    dc().setLevel(c.start);
    dc().addXP(c.xp);
    // Fractions such as 1/1700 have no exact float form, hence the comparison with a small
    // tolerance. The stored level is checked as well as the one in memory.
    EXPECT_FLOAT_EQ(dc().level(), c.end);
    EXPECT_FLOAT_EQ(prefs().getFloat("playerLevel"), c.end);
}

// Whole levels from 1.0 span 200, 500, 1000, 1700 points.
const XpCase kXpCases[] = {
    {1.0f, 250, 2.1f},                    // the worked example
    {1.5f, 100, 2.0f},                    // fills the level exactly
    {1.0f, 200, 2.0f},                    // a whole level, no more
    {1.0f, 201, 2.002f},                  // one point into level 2
    {1.0f, 700, 3.0f},                    // two whole levels
    {1.0f, 701, 3.001f},                  // one point into level 3
    {1.0f, 1700, 4.0f},                   // three whole levels
    {1.0f, 1701, 4.0f + 1.0f / 1700.0f},  // one point into level 4
    {3.5f, 10000, 7.3f},                  // four level-ups in one gain
    {1.3f, 140, 2.0f},                    // in float, 1.3 holds 59 points, not 60
    {1.3f, 141, 2.005f},                  // so 141 reach past level 2's start
    {2.1f, 0, 2.1f},                      // nothing gained
    {1.5f, -50, 1.5f},                    // a loss adds nothing
};
// Each row runs as its own test with a fresh fixture. Traced for 3.5 + 10000: 500 points finish
// level 3, then levels 4, 5 and 6 take 1700, 2600 and 3700, and the remaining 1500 of level 7's
// 5000 give 7.3.
INSTANTIATE_TEST_SUITE_P(Spans, AddXpTest, ::testing::ValuesIn(kXpCases));

TEST_F(DataControllerProgressTest, EveryGainRaisesLevelChangedAfterTheLevelIsStored) {
    struct Case {
        float start;
        int32_t xp;
        int raised;
    };
    // A gain of zero raises the event at 2.1 but not at the whole level 2.0, and a loss at 1.5
    // raises it although the level stays put.
    const Case cases[] = {{2.1f, 0, 1}, {2.0f, 0, 0}, {1.0f, 250, 1}, {2.0f, 10, 1}, {1.5f, -50, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " +" + std::to_string(c.xp));
        dc().setLevel(c.start);
        int raised = 0;
        // Subscribing after setLevel leaves only addXP's own events in the count. The subscription
        // is declared after raised, so it is destroyed first and its callback cannot outlive the
        // counter.
        Subscription<> s(DataController::levelChanged, [&] {
            ++raised;
            EXPECT_EQ(prefs().getFloat("playerLevel"), dc().level());
        });
        dc().addXP(c.xp);
        EXPECT_EQ(raised, c.raised);
    }
}

TEST_F(DataControllerProgressTest, AnUnreadableStoredLevelTakesNoXp) {
    // The NaN goes straight into the store, and the instance is reset so that a level it already
    // holds cannot hide the stored one.
    prefs().setFloat("playerLevel", std::numeric_limits<float>::quiet_NaN());
    DataController::resetInstance();
    dc().addXP(100);
    EXPECT_TRUE(engine::Debug::contains("XP not added"));
}

// ---- VIP

TEST_F(DataControllerProgressTest, VipBarFillsOneFifthPerThresholdStep) {
    // The expected values fit thresholds of 10, 50, 100, 250 and 500, each worth 0.2, with a
    // linear fill in between: 30 points are halfway from 10 to 50, so 0.2 + 0.5 * 0.2 = 0.3.
    // Negative points clamp to an empty bar and points past 500 to a full one.
    const std::pair<int32_t, float> cases[] = {{0, 0.0f},      {5, 0.1f},   {10, 0.2f},  {30, 0.3f},  {50, 0.4f},
                                               {75, 0.5f},     {100, 0.6f}, {175, 0.7f}, {250, 0.8f}, {375, 0.9f},
                                               {499, 0.9992f}, {500, 1.0f}, {501, 1.0f}, {700, 1.0f}, {-5, 0.0f}};
    for (const auto& [points, bar] : cases) {
        dc().setVipPoint(points);
        EXPECT_FLOAT_EQ(dc().getVipProgress(), bar) << points;
    }
}

TEST_F(DataControllerProgressTest, VipBarFollowsTheScenesThresholds) {
    // With these thresholds 3 points reach the third step, 3 * 0.2 = 0.6, where the default ones
    // would give 0.06.
    dc().vipLevelPoints = {1, 2, 3, 4, 5};
    dc().setVipPoint(3);
    EXPECT_FLOAT_EQ(dc().getVipProgress(), 0.6f);
    dc().setVipPoint(6);
    EXPECT_FLOAT_EQ(dc().getVipProgress(), 1.0f);
}

TEST_F(DataControllerProgressTest, AddVipPointRaisesOnlyWhenTheVipLevelRises) {
    struct Case {
        int32_t start;
        int32_t add;
        int raised;
        int32_t vipLevel;
    };
    // Going from 0 to 500 passes five thresholds yet raises the event once. Dropping from 60 to 40
    // lowers the VIP level from 2 to 1 without raising it.
    const Case cases[] = {{0, 10, 1, 1}, {10, 5, 0, 1}, {0, 500, 1, 5}, {49, 1, 1, 2}, {60, -20, 0, 1}, {0, 9, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " +" + std::to_string(c.add));
        dc().setVipPoint(c.start);
        int raised = 0;
        Subscription<> s(DataController::vipLevelChanged, [&] {
            ++raised;
            EXPECT_EQ(prefs().getInt("playerVipPoint"), c.start + c.add);
        });
        dc().addVipPoint(c.add);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(dc().vipPoint(), c.start + c.add);
        EXPECT_EQ(dc().playerVipLevel(), c.vipLevel);
    }
}

// ---- Interstitial pacing

class InterstitialTest : public DataControllerProgressTest {
protected:
    void SetUp() override {
        DataControllerProgressTest::SetUp();
        SyncedData& s = makeApp()->data().syncedData;
        // The application object registers its own A/B tests when it wakes; each case draws its own.
        Analytics::abTests().clear();
        // The four group intervals and the default all differ, so the logged interval tells which
        // one was picked.
        s.ABinterstitialsMinInterval_1 = 30;
        s.ABinterstitialsMinInterval_2 = 60;
        s.ABinterstitialsMinInterval_3 = 90;
        s.ABinterstitialsMinInterval_4 = 150;
        s.interstitialsMinInterval = 120;
        s.interstitialsMinPlay = 2;
    }
    // r decides the group of "interstitialInterval": (0, .25] is 1, ..., (.75, 1) is 4.
    static void inGroupDrawn(float r) {
        // The draw is stored before the A/B test object exists, so it is in place whenever the
        // test reads it.
        prefs().setFloat("abr_interstitialInterval", r);
        Analytics::abTests().emplace_back(1.0f, "interstitialInterval", 4);
    }
    static int32_t now() { return Utilities::currentTimestamp(); }
};

TEST_F(InterstitialTest, TheGroupPicksTheIntervalAndTheDefaultServesTheRest) {
    struct Case {
        float drawn;  // negative: no such A/B test
        int32_t interval;
    };
    // A draw of 0 registers the test but lies outside group 1, whose range excludes 0, so it gets
    // the default 120 just as a missing test does.
    const Case cases[] = {{-1, 120}, {0.1f, 30}, {0.3f, 60}, {0.6f, 90}, {0.9f, 150}, {0.0f, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        Analytics::abTests().clear();
        if (c.drawn >= 0) inGroupDrawn(c.drawn);
        DataController::setPlayCount(3);
        // Log lines left by the previous case would otherwise satisfy the contains check below.
        engine::Debug::clear();
        // The wait must be longer than the interval: exactly 30 seconds in group 1 is still
        // refused, and 31 is accepted. Three plays exceed the minimum of 2, so only the interval
        // decides.
        dc().setLastInterstitialDisplayTime(now() - c.interval);
        EXPECT_FALSE(dc().shouldDisplayInterstitials());
        EXPECT_TRUE(engine::Debug::contains("interstitialTime : " + std::to_string(c.interval)));
        dc().setLastInterstitialDisplayTime(now() - c.interval - 1);
        EXPECT_TRUE(dc().shouldDisplayInterstitials());
    }
}

TEST_F(InterstitialTest, PacingAroundTheIntervalThePlaysAndAClockSetBack) {
    struct Case {
        const char* name;
        int32_t sinceLast;  // now - last; negative: the last display lies ahead
        int32_t plays;
        bool show;
    };
    // Plays must exceed the minimum too, so 2 are refused and 3 pass. A last display in the future
    // skips both limits: the clock-set-back rows expect a yes with 0 plays, so a changed clock
    // cannot block ads until it catches up.
    const Case cases[] = {
        {"just shown", 0, 10, false},        {"inside the interval", 119, 10, false},
        {"at the interval", 120, 10, false}, {"past the interval", 121, 10, true},
        {"too few plays", 121, 2, false},    {"enough plays", 121, 3, true},
        {"clock set back", -1, 0, true},     {"clock set back far", -86400, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataController::setPlayCount(c.plays);
        dc().setLastInterstitialDisplayTime(now() - c.sinceLast);
        engine::Debug::clear();
        EXPECT_EQ(dc().shouldDisplayInterstitials(), c.show);
        // The minimums are logged before every yes and only then.
        EXPECT_EQ(engine::Debug::contains("min play : 2"), c.show);
        EXPECT_EQ(engine::Debug::contains("min interval : 120"), c.show);
    }
}

TEST_F(InterstitialTest, ARecordedDisplayStartsTheIntervalOnTheLocalClock) {
    DataController::setPlayCount(5);
    dc().setAdImpressions(4);
    dc().recordInterstitialDisplay();
    EXPECT_EQ(dc().adImpressions(), 5);
    // The stored time is local, UTC plus three hours, the same clock shouldDisplayInterstitials
    // measures against. A UTC value here would look three hours old and end the interval at once.
    EXPECT_EQ(prefs().getInt("lastInterstitialDisplayTime"), kFixedUtc + 3 * 3600);
    EXPECT_FALSE(dc().shouldDisplayInterstitials());
    engine::Clock::advance(121);
    EXPECT_TRUE(dc().shouldDisplayInterstitials());
}

TEST_F(DataControllerProgressTest, NoSyncedSettingsMeansNoInterstitial) {
    DataController::setPlayCount(10);
    // The play count is high enough, so the refusal comes from the absent application object, as
    // the log line confirms.
    EXPECT_FALSE(dc().shouldDisplayInterstitials());
    EXPECT_TRUE(engine::Debug::contains("no application object"));
}

// ---- Online season

TEST_F(DataControllerProgressTest, SeasonResetDayAcrossMonthAndYearEnds) {
    // The reset days lie on one grid of three-day steps that month and year ends do not restart.
    // On a reset day the next one is named: 12/29/2018 gives 12/30, while 12/30 itself gives
    // 01/02/2019.
    const std::pair<engine::DateTime, const char*> cases[] = {
        {{2018, 1, 31, 10, 0, 0}, "02/03/2018"},  {{2018, 2, 28, 10, 0, 0}, "03/02/2018"},
        {{2018, 3, 1, 10, 0, 0}, "03/02/2018"},   {{2018, 12, 29, 10, 0, 0}, "12/30/2018"},
        {{2018, 12, 30, 10, 0, 0}, "01/02/2019"}, {{2018, 12, 31, 10, 0, 0}, "01/02/2019"},
        {{2019, 1, 2, 0, 0, 0}, "01/05/2019"},    {{2020, 2, 29, 23, 59, 59}, "03/03/2020"},
        {{2025, 12, 31, 10, 0, 0}, "01/01/2026"}, {{2026, 3, 31, 10, 0, 0}, "04/01/2026"},
        {{2026, 4, 29, 10, 0, 0}, "05/01/2026"},
    };
    for (const auto& [local, reset] : cases) {
        SCOPED_TRACE(reset);
        // The table holds local times, so the three-hour offset is taken off to get the UTC value
        // the clock wants.
        engine::Clock::fix(local.toSeconds() - 3 * 3600, 3 * 3600);
        EXPECT_EQ(dc().GetMultiplayerStartDay(), reset);
        EXPECT_EQ(dc().multiplayerResetDate(), engine::Culture::parseShortDate(reset));
    }
}

TEST_F(DataControllerProgressTest, TheSeasonCountsLocalDaysNotUtcOnes) {
    // 22:00 UTC on 2025-12-31 is already 2026-01-01 at +03:00, a season's first day.
    engine::Clock::fix(engine::DateTime{2025, 12, 31, 22, 0, 0}.toSeconds(), 3 * 3600);
    // Counting in UTC would still see 12/31, which the table above maps to 01/01/2026.
    EXPECT_EQ(dc().GetMultiplayerStartDay(), "01/04/2026");
}

// ---- Rentals and owned bikes

TEST_F(DataControllerProgressTest, RentalHoursRoundUpAndAnEndedRentalIsDeleted) {
    struct Case {
        int32_t secondsLeft;
        int32_t hours;
        bool keyKept;
    };
    // Any started hour counts in full: 3600 seconds are 1 hour, 3601 are 2. At exactly 0 seconds
    // the rental reads 0 but its key stays; one second later the key is deleted.
    const Case cases[] = {{0, 0, true},    {1, 1, true},           {3600, 1, true}, {3601, 2, true},
                          {5400, 2, true}, {7 * 86400, 168, true}, {-1, 0, false},  {-86400, 0, false}};
    const int64_t now = engine::Clock::utcNow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLeft);
        dc().setCarFreeUntil("Kestrel", static_cast<int32_t>(now + c.secondsLeft));
        EXPECT_EQ(dc().hoursLeftForFreeCar("Kestrel"), c.hours);
        EXPECT_EQ(prefs().hasKey("carFree_Kestrel"), c.keyKept);
        // Set again because hoursLeftForFreeCar may just have deleted the key, and isCarPurchased
        // should meet the same rental on its own.
        dc().setCarFreeUntil("Kestrel", static_cast<int32_t>(now + c.secondsLeft));
        EXPECT_EQ(dc().isCarPurchased("Kestrel"), c.hours > 0);
    }
}

TEST_F(DataControllerProgressTest, NoRentalReadsZeroAndStoresNothing) {
    EXPECT_EQ(dc().hoursLeftForFreeCar("Talon"), 0);
    // An end time of 0 means no rental, not one that ended long ago, so reading it leaves the key
    // in place.
    dc().setCarFreeUntil("Talon", 0);
    EXPECT_EQ(dc().hoursLeftForFreeCar("Talon"), 0);
    EXPECT_TRUE(prefs().hasKey("carFree_Talon"));
}

TEST_F(DataControllerProgressTest, ARentalEndsOnTheUtcClockAsTimePasses) {
    dc().setCarFreeUntil("Kestrel", static_cast<int32_t>(engine::Clock::utcNow() + 5400));
    EXPECT_EQ(dc().hoursLeftForFreeCar("Kestrel"), 2);
    // From 5400 seconds the steps leave 3600, then 0, then -1, and only the last one removes the
    // key.
    engine::Clock::advance(1800);
    EXPECT_EQ(dc().hoursLeftForFreeCar("Kestrel"), 1);
    engine::Clock::advance(3600);
    EXPECT_EQ(dc().hoursLeftForFreeCar("Kestrel"), 0);
    EXPECT_TRUE(prefs().hasKey("carFree_Kestrel"));
    engine::Clock::advance(1);
    EXPECT_EQ(dc().hoursLeftForFreeCar("Kestrel"), 0);
    EXPECT_FALSE(prefs().hasKey("carFree_Kestrel"));
}

TEST_F(DataControllerProgressTest, OwnedBikesAreFreeBoughtOrRented) {
    EXPECT_EQ(dc().getPurchasedCarCount(), 0);  // no catalogue
    ApplicationController* app = makeApp();
    addBike(app, "starter", 0);
    addBike(app, "bought", 20000);
    addBike(app, "rented", 40000);
    addBike(app, "wanted", 60000);
    dc().setCarPurchased("bought", true);
    dc().setCarFreeUntil("rented", static_cast<int32_t>(engine::Clock::utcNow() + 60));
    EXPECT_EQ(dc().getPurchasedCarCount(), 3);
    // One second past the 60-second rental, so only the free and the bought bike still count.
    engine::Clock::advance(61);
    EXPECT_EQ(dc().getPurchasedCarCount(), 2);
}

// ---- Game-service achievements and events

TEST_F(DataControllerProgressTest, WinsQueueTheirAchievementsSendThemThenCountTheEvent) {
    struct Case {
        int32_t wins;
        std::vector<std::string> queued;
    };
    // Every threshold reached is queued, not only the highest: 30 wins bring the ids for 3, 10 and
    // 30. The event still counts a single win, whatever the total.
    const Case cases[] = {
        {2, {}},
        {3, {"achievement_three_wins"}},
        {9, {"achievement_three_wins"}},
        {10, {"achievement_three_wins", "achievement_ten_wins"}},
        {30, {"achievement_three_wins", "achievement_ten_wins", "achievement_thirty_wins"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wins);
        engine::Engine::reset();  // a fresh queue
        fakeGameService(true);
        calls.clear();
        dc().setWins(c.wins);
        EXPECT_EQ(prefs().getInt("wins"), c.wins);
        // Sending does not empty the queue; the ids are still pending after the unlock calls have
        // been recorded.
        EXPECT_EQ(pending(), c.queued);
        std::vector<std::string> expected;
        for (const auto& id : c.queued) expected.push_back("unlock " + id + " notified");
        expected.push_back("event event_wins +1");
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(DataControllerProgressTest, WinsAreCountedSignedInOrNot) {
    fakeGameService(false);
    // Signed out, the achievements wait in the queue with no unlock call, but the win event goes
    // out all the same.
    dc().setWins(12);
    EXPECT_EQ(pending(), (std::vector<std::string>{"achievement_three_wins", "achievement_ten_wins"}));
    EXPECT_EQ(calls, std::vector<std::string>{"event event_wins +1"});
}

TEST_F(DataControllerProgressTest, APurchaseWhileSignedInCountsTheEventThenSendsTheBikeAchievements) {
    struct Case {
        int owned;  // bikes owned once the purchase is stored
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {2, {}},
        {3, {"achievement_three_bikes"}},
        {5, {"achievement_three_bikes", "achievement_five_bikes"}},
        {8, {"achievement_three_bikes", "achievement_five_bikes", "achievement_eight_bikes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owned);
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        DataController::resetInstance();
        fakeGameService(true);
        calls.clear();
        ApplicationController* app = makeApp();
        for (int i = 0; i < 10; ++i) addBike(app, "bike" + std::to_string(i), 1000);
        // The other bikes are written straight into the store so that they record no events. The
        // purchase of bike0 then brings the total to c.owned, and the price of 1000 keeps the
        // remaining bikes from counting as free.
        for (int i = 1; i < c.owned; ++i) prefs().setBool("carPurchased_bike" + std::to_string(i), true);
        dc().setCarPurchased("bike0", true);
        EXPECT_EQ(pending(), c.queued);
        // Here the event comes before the unlocks, the reverse of the order for wins.
        std::vector<std::string> expected{"event event_bike_purchase +1"};
        for (const auto& id : c.queued) expected.push_back("unlock " + id + " notified");
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(DataControllerProgressTest, APurchaseWhileSignedOutOrAnUnpurchaseOnlyStoresTheFlag) {
    ApplicationController* app = makeApp();
    // At price 0 all four bikes count as owned, enough for the three-bike achievement, so an empty
    // queue shows that the count was never acted on.
    for (int i = 0; i < 4; ++i) addBike(app, "bike" + std::to_string(i), 0);
    fakeGameService(false);
    dc().setCarPurchased("bike0", true);
    fakeGameService(true);
    dc().setCarPurchased("bike1", false);
    EXPECT_TRUE(prefs().getBool("carPurchased_bike0"));
    // The default of true would come back if the key were missing, so this proves that false was
    // stored.
    EXPECT_FALSE(prefs().getBool("carPurchased_bike1", true));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Achievements::pendingAchievements(), nullptr);
}

TEST_F(DataControllerProgressTest, TheIdsAreConfiguration) {
    // The ids are static and read when the win is recorded; TearDown restores them for later
    // tests.
    DataController::gameServiceIds.winsEvent = "CgkIwins";
    DataController::gameServiceIds.threeWinsAchievement = "CgkI3wins";
    fakeGameService(true);
    dc().setWins(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"unlock CgkI3wins notified", "event CgkIwins +1"}));
}

// ---- Device identifier

TEST_F(DataControllerProgressTest, DeviceIdentifierIsThirtyTwoHexDigitsMadeOnceAndStored) {
    const std::string id = DataController::deviceUniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_EQ(prefs().getString("deviceUniqueIdentifier"), id);
    EXPECT_EQ(DataController::deviceUniqueIdentifier(), id);
    // A new instance must return the same identifier, which shows that it comes from the store.
    DataController::resetInstance();
    EXPECT_EQ(DataController::deviceUniqueIdentifier(), id);
}

TEST_F(DataControllerProgressTest, AFreshInstallationDrawsANewIdentifier) {
    const std::string first = DataController::deviceUniqueIdentifier();
    // Only the store is cleared, not the instance, so an identifier cached outside the preferences
    // would make the two equal and fail the test.
    prefs().deleteAll();
    const std::string second = DataController::deviceUniqueIdentifier();
    EXPECT_TRUE(std::regex_match(second, std::regex("[0-9a-f]{32}"))) << second;
    EXPECT_NE(first, second);
}

TEST_F(DataControllerProgressTest, AStoredIdentifierIsKeptWhateverItsNumber) {
    // Stored before the first request, so the getter has to return it unchanged instead of drawing
    // a new one.
    const std::string old = Utilities::md5("DUID4242");
    prefs().setString("deviceUniqueIdentifier", old);
    EXPECT_EQ(DataController::deviceUniqueIdentifier(), old);
}

}  // namespace
