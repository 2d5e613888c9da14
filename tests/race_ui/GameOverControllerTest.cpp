/*
 * Checks what the results screen pays, records and reports when a ride ends. A test describes a
 * ride with ride(), sets the stored records or the race it needs, opens the screen and then reads
 * back the saved data, the queued achievements, the analytics or the recorded service calls.
 * Displaying the screen does the crediting and recording, so everything the ride depends on must
 * be set first, and loops hide the screen before they show it again. Coins are measured as the
 * amount credited while a given function runs.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/PublisherKit.h"
#include "race/CarController.h"
#include "race/RaceHooks.h"
#include "race_ui/ResultsFixture.h"
#include "services/Achievements.h"

namespace {

// Adds to the shared results fixture a neutral default ride, a game service that records its
// calls, and readers for the achievement queue and the kit log.
class GameOverControllerTest : public ResultsFixture {
protected:
    void SetUp() override {
        ResultsFixture::SetUp();
        ride(Ride{});
        // Race 1 pays no prize by default. A test that needs prize values writes them into the
        // race itself, as the levelCompleted test does.
        village().races[1].prizeCoin = 0;
        village().races[1].prizeXP = 0;
    }

    // A signed-in game service that records what the results send it.
    void signIn() {
        // The callbacks run in the order of the service's fields: the signed-in query, the event
        // steps, the score with its tag. Two of them write into this fixture, so the service must
        // not be called once the test object is gone.
        GameOverController::setGameService(
            {[] { return true; },
             [this](const std::string& id, int32_t steps) { events.emplace_back(id, steps); },
             [this](const std::string& id, int64_t score, const std::string& tag) {
                 scores.emplace_back(id, score);
                 tags.push_back(tag);
             }});
    }
    static std::vector<std::string> queued() {
        // The queue pointer can be null, which is read as an empty queue.
        const std::vector<std::string>* q = Achievements::pendingAchievements();
        return q ? *q : std::vector<std::string>{};
    }
    // Tests number achievements from 1 while the array starts at 0, so achievement(7) is
    // achievements[6]. Passing 0 would index before the array.
    static const std::string& achievement(int n) { return GameOverController::gameServiceIds.achievements[n - 1]; }
    static std::vector<std::string> kitCallsTo(const std::string& method) {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo(method)) out.push_back(c.describe());
        return out;
    }

    std::vector<std::pair<std::string, int32_t>> events;
    std::vector<std::pair<std::string, int64_t>> scores;
    std::vector<std::string> tags;
};

// ---- Double coins by video

TEST_F(GameOverControllerTest, AWatchedVideoPaysTheCoinsOnceMore) {
    // The offer labels print plain digits ("1734C"), while the total groups its thousands
    // ("1,734C"). The multiplied label shows 2 x 1734 = 3468.
    ride(Ride{.score = 0, .km = 12.34f, .xp = 0});  // 1734 category coins, no level-up
    const int32_t first = coinsCredited([&] { screen->displayGameOverScreen(false); });
    EXPECT_EQ(first, 1734);
    ASSERT_TRUE(shown("container/watchAndMultiply"));
    EXPECT_EQ(text("container/watchAndMultiply/initial"), "1734C");
    EXPECT_EQ(text("container/watchAndMultiply/multiplied"), "3468C");
    EXPECT_EQ(text("container/total"), "1,734C");

    ASSERT_TRUE(click("container/watchAndMultiply"));
    EXPECT_EQ(receiver->ADid(), 3);
    EXPECT_EQ(kitCallsTo("newShowAd"), std::vector<std::string>{"newShowAd(3, -1)"});
    EXPECT_EQ(kitLog(), std::vector<std::string>{"double_gold_video"});
    // The tap registers one handler with the receiver, which waits there for the answer.
    EXPECT_EQ(receiver->AdTrue.size(), 1u);

    const int32_t second = coinsCredited([] {
        video("1");
        video("2_3");
    });
    // The video pays the first amount again, 1734, and not the doubled 3468; only the two payments
    // together make the total of 3,468.
    EXPECT_EQ(second, 1734);
    EXPECT_FALSE(shown("container/watchAndMultiply"));
    EXPECT_EQ(text("container/total"), "3,468C");
    EXPECT_TRUE(receiver->AdTrue.empty());
    const auto done = analyticsRecords("Rewarded_Ad_Completed");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["menu"], "MultiplyCoin");

    // A repeated answer finds no handler and pays nothing.
    EXPECT_EQ(coinsCredited([] {
                  video("1");
                  video("2_3");
              }),
              0);
}

// Neither ending is preceded by the reward message "1", so no coins are due. Unlike the continue
// offer, which stays open for another try, this one closes after a failed video.
TEST_F(GameOverControllerTest, AVideoNotWatchedToTheEndPaysNothingAndClosesTheOffer) {
    const char* endings[][2] = {{"2_3", ""}, {"0_3", ""}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending[0]);
        screen->displayGameOverScreen(false);
        ASSERT_TRUE(click("container/watchAndMultiply"));
        // Analytics records pile up over the passes of the loop, so the check is for one more than
        // before instead of a fixed number.
        const size_t closedBefore = analyticsRecords("Rewarded_Ad_Closed").size();
        EXPECT_EQ(coinsCredited([&] { video(ending[0]); }), 0);
        EXPECT_FALSE(shown("container/watchAndMultiply"));
        EXPECT_TRUE(receiver->AdTrue.empty());
        const auto closed = analyticsRecords("Rewarded_Ad_Closed");
        ASSERT_EQ(closed.size(), closedBefore + 1);
        EXPECT_EQ(closed.back()["menu"], "MultiplyCoin");
        EXPECT_TRUE(analyticsRecords("Rewarded_Ad_Completed").empty());
        screen->hideGameOverScreen();
    }
}

// The second tap must not add a second handler, since each handler left on the receiver would pay
// the coins again.
TEST_F(GameOverControllerTest, TwoTapsBeforeTheAnswerStillPayOnce) {
    screen->displayGameOverScreen(false);
    ASSERT_TRUE(click("container/watchAndMultiply"));
    ASSERT_TRUE(click("container/watchAndMultiply"));
    EXPECT_EQ(receiver->AdTrue.size(), 1u);
    EXPECT_EQ(coinsCredited([] {
                  video("1");
                  video("2_3");
              }),
              screen->totalCoins);
}

// The receiver holds a single video id, which the setter changes from 3 to 1 here. The results
// handler compares that id with its own, pays nothing on a mismatch, logs it and is gone
// afterwards.
TEST_F(GameOverControllerTest, AnAnswerToAnotherOffersVideoPaysNoDouble) {
    screen->displayGameOverScreen(false);
    ASSERT_TRUE(click("container/watchAndMultiply"));
    // The continue offer asks for its own video before ours was answered.
    receiver->setADid(1);
    EXPECT_EQ(coinsCredited([] {
                  video("1");
                  video("2_1");
              }),
              0);
    EXPECT_TRUE(receiver->AdTrue.empty());
    EXPECT_TRUE(engine::Debug::contains("GameOverController: the answer is for video 1, not the results'"));
}

TEST_F(GameOverControllerTest, LeavingTheSceneTakesTheHandlerOffTheReceiver) {
    screen->displayGameOverScreen(false);
    ASSERT_TRUE(click("container/watchAndMultiply"));
    // Destroy is given a frame to take effect before the check. The receiver outlives the screen,
    // so a handler left on it would run against a destroyed object when the late answer below
    // arrives.
    engine::Destroy(root);
    step();
    EXPECT_TRUE(receiver->AdTrue.empty());
    video("1");
    video("2_3");
}

TEST_F(GameOverControllerTest, ClosingTheOfferArmsInterstitialsOnce) {
    screen->displayGameOverScreen(false);
    ASSERT_TRUE(click("container/watchAndMultiply/close"));
    EXPECT_FALSE(shown("container/watchAndMultiply"));
    // The default of -1 tells a missing key from a stored 0. The clock does not move between the
    // tap and the check, so the stamp must equal the current time.
    const int32_t stamp = engine::PlayerPrefs::store().getInt("interstitialTimeStamp", -1);
    EXPECT_EQ(stamp, DataController::currentTimestamp());
    EXPECT_NE(stamp, 0);

    // An hour later a second closing would write a visibly different stamp; the unchanged value
    // shows that only the first closing writes it.
    engine::Clock::advance(3600);
    screen->hideGameOverScreen();
    screen->displayGameOverScreen(false);
    ASSERT_TRUE(click("container/watchAndMultiply/close"));
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("interstitialTimeStamp", -1), stamp);
}

TEST_F(GameOverControllerTest, TheOfferShowsOnlyWhenSyncedOnAndNotAdFree) {
    // All four combinations of the two switches are listed; the offer appears in just one,
    // switched on and not ad-free.
    const struct {
        bool enabled, adFree, shown;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + " ad-free " + std::to_string(c.adFree));
        ApplicationController::instance()->data().syncedData.isWatchAndMultiplyEnable = c.enabled;
        dc().setAdFree(c.adFree);
        screen->displayGameOverScreen(false);
        EXPECT_EQ(shown("container/watchAndMultiply"), c.shown);
        screen->hideGameOverScreen();
    }
}

// ---- Records

struct DistanceRecordCase {
    const char* name;
    GameType type;
    float best, ridden, stored;
};
// GoogleTest looks this function up in the namespace of the type and prints the case name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const DistanceRecordCase& c, std::ostream* os) { *os << c.name; }

class RideRecordTable : public GameOverControllerTest, public ::testing::WithParamInterface<DistanceRecordCase> {};

// Free rides and police chases keep separate distance records, and each map has its own.
TEST_P(RideRecordTable, KeepsTheLongerRideOfTheMap) {
    const DistanceRecordCase& c = GetParam();
    ApplicationData::currentGameType = c.type;
    ApplicationData::currentLevelType = LevelType::Desert;
    // Both records start at the same best, so a ride written to the wrong one shows up as a change
    // in the record that should have stayed.
    dc().setCustomRaceMaxDistance(LevelType::Desert, c.best);
    dc().setPoliceRaceMaxDistance(LevelType::Desert, c.best);
    ride(Ride{.km = c.ridden});
    screen->displayGameOverScreen(false);
    const float other = c.best;
    if (c.type == GameType::FreeRide) {
        EXPECT_FLOAT_EQ(dc().getCustomRaceMaxDistance(LevelType::Desert), c.stored);
        EXPECT_FLOAT_EQ(dc().getPoliceRaceMaxDistance(LevelType::Desert), other);
    } else if (c.type == GameType::Police) {
        EXPECT_FLOAT_EQ(dc().getPoliceRaceMaxDistance(LevelType::Desert), c.stored);
        EXPECT_FLOAT_EQ(dc().getCustomRaceMaxDistance(LevelType::Desert), other);
    } else {
        EXPECT_FLOAT_EQ(dc().getCustomRaceMaxDistance(LevelType::Desert), other);
        EXPECT_FLOAT_EQ(dc().getPoliceRaceMaxDistance(LevelType::Desert), other);
    }
    // The ride took place in the desert, so the village record must remain at 0.
    EXPECT_FLOAT_EQ(dc().getCustomRaceMaxDistance(LevelType::Village), 0);
}

INSTANTIATE_TEST_SUITE_P(Rides, RideRecordTable,
                         ::testing::Values(DistanceRecordCase{"free_ride_beats_best", GameType::FreeRide, 2.5f, 3.2f, 3.2f},
                                           DistanceRecordCase{"free_ride_below_best", GameType::FreeRide, 3.2f, 3.0f, 3.2f},
                                           DistanceRecordCase{"police_beats_best", GameType::Police, 2.5f, 3.2f, 3.2f},
                                           DistanceRecordCase{"police_equals_best", GameType::Police, 3.2f, 3.2f, 3.2f},
                                           DistanceRecordCase{"customizable_keeps_none", GameType::Customizable, 2.5f, 9.0f, 2.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameOverControllerTest, PoliceKeepsTheMostEliminationsOfTheMap) {
    ApplicationData::currentGameType = GameType::Police;
    dc().setPoliceRaceMaxEliminated(LevelType::Village, 4);
    const struct {
        int32_t eliminated, stored;
    } cases[] = {{4, 4}, {3, 4}, {5, 5}};
    // The record carries over from case to case, so the order counts: 4 and 3 leave the stored 4
    // alone, and 5 comes last because it raises it.
    for (const auto& c : cases) {
        ride(Ride{.eliminated = c.eliminated});
        screen->displayGameOverScreen(false);
        EXPECT_EQ(dc().getPoliceRaceMaxEliminated(LevelType::Village), c.stored) << c.eliminated;
        screen->hideGameOverScreen();
    }
}

// The longer ride comes first, so simply storing the latest distance would leave 4 and fail.
TEST_F(GameOverControllerTest, BestDistanceOfAnyRideKeepsTheLarger) {
    ride(Ride{.km = 7.5f});
    screen->displayGameOverScreen(false);
    screen->hideGameOverScreen();
    ride(Ride{.km = 4.0f});
    screen->displayGameOverScreen(false);
    EXPECT_FLOAT_EQ(dc().highscoreForMaxDistance(), 7.5f);
}

TEST_F(GameOverControllerTest, CareerAndOnlineRacesNeverSetTheHighScore) {
    const struct {
        GameType type;
        bool stored;
    } cases[] = {{GameType::Racing, false}, {GameType::Multiplayer, false}, {GameType::FreeRide, true},
                 {GameType::Police, true},  {GameType::Missions, true},     {GameType::Customizable, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.type)));
        // Every pass starts again from 15000, otherwise the first type that stores 20000 would
        // decide the result for the types after it.
        engine::PlayerPrefs::store().setInt("highscore", 15000);
        ApplicationData::currentGameType = c.type;
        // The score loses its fraction when it is stored: 20000.9 becomes 20000, not 20001.
        ride(Ride{.score = 20000.9f});
        screen->displayGameOverScreen(false);
        EXPECT_EQ(dc().highscore(), c.stored ? 20000 : 15000);
        step(45);  // the stamp lands 0.5 s after the display and settles within 0.15 s
        EXPECT_EQ(shown("container/newHighScore"), c.stored);
        if (c.stored) EXPECT_FLOAT_EQ(part("container/newHighScore")->transform().localScale().x, 1);
        screen->hideGameOverScreen();
    }
}

// Only a score above the high score is a new one; an equal score, a first run of 0 points
// included, is not.
TEST_F(GameOverControllerTest, AScoreEqualToTheHighScoreIsNoNewHighScore) {
    const struct {
        const char* name;
        int32_t stored;  // -1: nothing stored yet
        float score;
        bool isNew;
    } cases[] = {{"equal", 15000, 15000.9f, false}, {"first run of 0 points", -1, 0, false},
                 {"one point more", 15000, 15001, true}};
    ApplicationData::currentGameType = GameType::FreeRide;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored < 0) engine::PlayerPrefs::store().deleteKey("highscore");
        else engine::PlayerPrefs::store().setInt("highscore", c.stored);
        ride(Ride{.score = c.score});
        screen->displayGameOverScreen(false);
        step(45);
        EXPECT_EQ(shown("container/newHighScore"), c.isNew);
        // For the -1 marker, max(-1, 0) gives the 0 that a missing key reads as.
        EXPECT_EQ(dc().highscore(), c.isNew ? static_cast<int32_t>(c.score) : std::max(c.stored, 0));
        screen->hideGameOverScreen();
    }
}

TEST_F(GameOverControllerTest, TheHighScoreStampLandsFromFourTimesItsSize) {
    ride(Ride{.score = 1000});
    screen->displayGameOverScreen(false);
    // The stamp appears between frame 29 and frame 31. By then it is already shrinking from four
    // times its size and turning back towards 30 degrees, which is why the first checks are ranges
    // and the last ones exact values.
    step(29);  // just before 0.5 s
    EXPECT_FALSE(shown("container/newHighScore"));
    step(2);
    ASSERT_TRUE(shown("container/newHighScore"));
    const engine::Transform& t = part("container/newHighScore")->transform();
    EXPECT_GT(t.localScale().x, 1);
    EXPECT_LE(t.localScale().x, 4);
    EXPECT_GT(t.localEulerAngles().z, 30);
    step(12);
    EXPECT_FLOAT_EQ(t.localScale().x, 1);
    EXPECT_NEAR(t.localEulerAngles().z, 30, 1e-3);
}

TEST_F(GameOverControllerTest, TopSpeedIsKeptWhenItsWholePartIsHigher) {
    // Only the whole part is compared with the stored 251: 251.9 counts as 251 and changes
    // nothing, 252 replaces it. The highest speed stands last because the stored value carries
    // over.
    const struct {
        float ridden;
        int32_t stored;
    } cases[] = {{251.9f, 251}, {250.0f, 251}, {252.0f, 252}};
    engine::PlayerPrefs::store().setInt("highscoreForSpeed", 251);
    for (const auto& c : cases) {
        ride(Ride{.maxSpeed = c.ridden});
        screen->displayGameOverScreen(false);
        EXPECT_EQ(dc().highscoreForSpeed(), c.stored) << c.ridden;
        screen->hideGameOverScreen();
    }
}

// ---- Achievements

struct AchievementCase {
    const char* name;
    float gas, km, score;
    int32_t multiplier, nearPasses;
    bool timedRace;
    float raceTime;
    std::vector<int> queued;
};
void PrintTo(const AchievementCase& c, std::ostream* os) { *os << c.name; }

class AchievementTable : public GameOverControllerTest, public ::testing::WithParamInterface<AchievementCase> {};

TEST_P(AchievementTable, QueuesWhatTheRideEarned) {
    const AchievementCase& c = GetParam();
    // The throttle time is read from the player's bike, so the race needs a real one. The
    // controller pointer takes it over through reset().
    CarController* bike = CarController::InstantiatePlayer("bike05");
    ASSERT_NE(bike, nullptr);
    GameController::carController.reset(bike);
    bike->maxGasDuration = c.gas;
    GameController::maxScoreMultiplier = c.multiplier;
    village().races[village().currentRaceId].raceMode = c.timedRace ? RaceMode::Timed : RaceMode::Normal;
    // Moving the start back by raceTime makes the race look that old without stepping through its
    // frames: 80.5 gives a start 80.5 s before now.
    GameController::gameStartTime = engine::Time::time() - c.raceTime;
    ride(Ride{.score = c.score, .km = c.km, .nearPasses = c.nearPasses});
    screen->displayGameOverScreen(false);
    std::vector<std::string> expected;
    for (int n : c.queued) expected.push_back(achievement(n));
    EXPECT_EQ(queued(), expected);
}

// The cases sit on and beside the limits. The throttle limit must be passed (20 s earns nothing,
// 20.01 s earns 1), while distance, score and near passes count when just reached (5 km earns 4).
// A high value also queues the lower steps, so 20 km gives 4, 5 and 6. Race time counts only in
// timed races: 150.5 s in another mode queues nothing.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, AchievementTable,
    ::testing::Values(AchievementCase{"nothing", 0, 0, 0, 1, 0, false, 0, {}},
                      AchievementCase{"throttle_exactly_20s", 20, 0, 0, 1, 0, false, 0, {}},
                      AchievementCase{"throttle_20_01s", 20.01f, 0, 0, 1, 0, false, 0, {1}},
                      AchievementCase{"throttle_90_5s", 90.5f, 0, 0, 1, 0, false, 0, {1, 2, 3}},
                      AchievementCase{"exactly_5km", 0, 5, 0, 1, 0, false, 0, {4}},
                      AchievementCase{"just_under_5km", 0, 4.999f, 0, 1, 0, false, 0, {}},
                      AchievementCase{"exactly_20km", 0, 20, 0, 1, 0, false, 0, {4, 5, 6}},
                      AchievementCase{"score_exactly_10000", 0, 0, 10000, 1, 0, false, 0, {7}},
                      AchievementCase{"score_100000", 0, 0, 100000, 1, 0, false, 0, {7, 8, 9}},
                      AchievementCase{"multiplier_30", 0, 0, 0, 30, 0, false, 0, {10, 11}},
                      AchievementCase{"multiplier_49", 0, 0, 0, 49, 0, false, 0, {10, 11}},
                      AchievementCase{"exactly_30_near_passes", 0, 0, 0, 1, 30, false, 0, {13}},
                      AchievementCase{"80_near_passes", 0, 0, 0, 1, 80, false, 0, {13, 14, 15}},
                      AchievementCase{"timed_race_just_under_80s", 0, 0, 0, 1, 0, true, 79.5f, {}},
                      AchievementCase{"timed_race_past_80s", 0, 0, 0, 1, 0, true, 80.5f, {16}},
                      AchievementCase{"timed_race_past_150s", 0, 0, 0, 1, 0, true, 150.5f, {16, 17, 18}},
                      AchievementCase{"other_race_past_150s", 0, 0, 0, 1, 0, false, 150.5f, {}},
                      AchievementCase{"everything_in_order", 95, 21, 150000, 60, 90, true, 200,
                                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first ride's 60000 points queue achievements 7 and 8. The second ride's 12000 points reach 7
// again, which must not be queued a second time.
TEST_F(GameOverControllerTest, AnAchievementIsQueuedOnceAcrossRides) {
    ride(Ride{.score = 60000, .km = 1});
    screen->displayGameOverScreen(false);
    screen->hideGameOverScreen();
    ride(Ride{.score = 12000, .km = 1});
    screen->displayGameOverScreen(false);
    EXPECT_EQ(queued(), (std::vector<std::string>{achievement(7), achievement(8)}));
}

// ---- Game-service events and leaderboards

TEST_F(GameOverControllerTest, SignedOutSendsNoEventsOrScores) {
    // The callbacks would record any call, so empty lists show that the sign-in query is asked
    // before anything is sent.
    GameOverController::setGameService({[] { return false; },
                                        [this](const std::string& id, int32_t s) { events.emplace_back(id, s); },
                                        [this](const std::string& id, int64_t v, const std::string&) { scores.emplace_back(id, v); }});
    screen->displayGameOverScreen(false);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(scores.empty());
}

// Halves go to the even neighbour: 2.5 km is sent as 2 steps and 3.5 s as 4. A front lift of 0.4 s
// becomes 0 and is still sent as an event.
TEST_F(GameOverControllerTest, SignedInFeedsEventsRoundedHalfToEven) {
    signIn();
    const auto& ids = GameOverController::gameServiceIds.events;
    ApplicationData::currentGameType = GameType::Police;
    ride(Ride{.score = 0, .km = 2.5f, .nearPasses = 7, .highSpeed = 3.5f, .frontLift = 0.4f, .eliminated = 6});
    screen->displayGameOverScreen(false);
    const std::vector<std::pair<std::string, int32_t>> expected{
        {ids[0], screen->totalCoins}, {ids[1], 7}, {ids[2], 2}, {ids[3], 4}, {ids[4], 0}, {ids[5], 6}};
    EXPECT_EQ(events, expected);

    // Police eliminations are counted in police chases only.
    events.clear();
    screen->hideGameOverScreen();
    ApplicationData::currentGameType = GameType::FreeRide;
    screen->displayGameOverScreen(false);
    // The same ride outside a police chase sends five events instead of six; the list then ends
    // with the front-lift event.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back().first, ids[4]);
}

TEST_F(GameOverControllerTest, SignedInSubmitsTheThreeLeaderboardScores) {
    signIn();
    const auto& ids = GameOverController::gameServiceIds.leaderboards;
    ride(Ride{.score = 45678.9f, .km = 12.99f, .maxSpeed = 251.9f});
    screen->displayGameOverScreen(false);
    // Fractions are cut, not rounded: 45678.9 is sent as 45678 and 251.9 as 251. The distance
    // loses its fraction before it is multiplied by 100, so 12.99 km gives 1200 and not 1299.
    const std::vector<std::pair<std::string, int64_t>> expected{{ids[0], 45678}, {ids[1], 251}, {ids[2], 1200}};
    EXPECT_EQ(scores, expected);
    EXPECT_EQ(tags, (std::vector<std::string>{"", "", ""}));
}

// ---- Analytics

TEST_F(GameOverControllerTest, LevelCompletedDescribesTheCareerRaceWhateverWasRidden) {
    ApplicationData::currentGameType = GameType::Police;
    ApplicationData::currentLevelType = LevelType::Village;
    RacingUIController::isWin = true;
    RaceData& race = village().races[village().currentRaceId];
    // These values are set on the current village race and must come back in the record although
    // the ride is a police chase. The distance, for example, is the race's 2400 and not the
    // kilometres ridden.
    race.raceMode = RaceMode::NoNitro;
    race.bonusCoin = 150;
    race.prizeCoin = 900;
    race.prizeXP = 120;
    race.distance = 2400;
    GameController::crashCount = 2;
    dc().setControlMode(ControlMode::BUTTONS);
    ride(Ride{.nearPasses = 12, .highSpeed = 4.25f, .frontLift = 2});
    screen->displayGameOverScreen(false);
    const auto records = analyticsRecords("levelCompleted");
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_EQ(r["mode"], "NoNitro");
    EXPECT_EQ(r["race_type"], "Police");
    EXPECT_EQ(r["level_id"], std::to_string(race.id));
    EXPECT_EQ(r["map"], "Village");
    EXPECT_EQ(r["result"], "Won");
    EXPECT_EQ(r["crash_count"], "2");
    EXPECT_EQ(r["race_bonus"], "150");
    EXPECT_EQ(r["race_price"], "900");
    EXPECT_EQ(r["xp"], "120");
    EXPECT_EQ(r["near_miss"], "12");
    EXPECT_EQ(r["distance"], "2400");
    // The expected text comes from the same function that the game uses for its final figure, with
    // "s" added for seconds; front_lift below is fixed text with one decimal.
    EXPECT_EQ(r["high_speed"], GameController::getFinalHighSpeed() + "s");
    EXPECT_EQ(r["front_lift"], "2.0s");
    EXPECT_EQ(r["total_coins"], std::to_string(GameController::getFinalTotalCoins()));
    EXPECT_EQ(r["control_type"], "BUTTONS");
    EXPECT_TRUE(r.contains("bike_id"));

    RacingUIController::isWin = false;
    screen->hideGameOverScreen();
    // The record is made at display time, so the result has to be changed before the screen is
    // shown again. The second record is the last in the list.
    screen->displayGameOverScreen(false);
    EXPECT_EQ(analyticsRecords("levelCompleted").back()["result"], "Lost");
}

// ---- Hooks

TEST_F(GameOverControllerTest, TheRaceOpensAndClosesTheScreenThroughItsHooks) {
    ASSERT_TRUE(RaceHooks::displayGameOverScreen);
    ASSERT_TRUE(RaceHooks::isResultsOpen);
    EXPECT_FALSE(RaceHooks::isResultsOpen());
    RaceHooks::displayGameOverScreen(false);
    EXPECT_TRUE(RaceHooks::isResultsOpen());
    RaceHooks::hideGameOverScreen();
    EXPECT_FALSE(RaceHooks::isResultsOpen());
    engine::Destroy(root);
    step();
    EXPECT_FALSE(RaceHooks::displayGameOverScreen);
    EXPECT_FALSE(RaceHooks::isResultsOpen);
}

TEST_F(GameOverControllerTest, EachDisplayCreditsXPAndCoinsOnce) {
    ride(Ride{.xp = 40});
    const float before = dc().level();
    const int32_t paid = coinsCredited([&] {
        screen->displayGameOverScreen(false);
        // The frames run inside the measured function, so a second payment during the screen's
        // animations would be counted as well.
        step(200);
    });
    const float after = dc().level();
    EXPECT_EQ(paid, screen->totalCoins);
    EXPECT_EQ(screen->earnedXP, 40);
    // The level is put back and the 40 XP are added by hand; the same level as after the display
    // shows that the screen added them exactly once.
    dc().setLevel(before);
    dc().addXP(40);
    EXPECT_FLOAT_EQ(after, dc().level());
    const std::string log = dc().latestCointransactions();
    // The first entry with this total must also be the last coins entry in the log. Two credits of
    // the same amount would put the two positions apart.
    EXPECT_EQ(log.find("\"coins\":" + std::to_string(screen->totalCoins)), log.rfind("\"coins\":")) << log;
}

}  // namespace
