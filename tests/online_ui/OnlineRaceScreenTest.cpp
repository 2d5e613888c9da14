/*
 * Runs online races against a held match by placing the two bikes along the road, then checks the
 * standings, the race-end cards, the win counters and the ride uploaded to a loopback server. A
 * race is set up in a fixed order: level, match and opponent data, scene, standings, end of the
 * countdown. After that a test moves the bikes and steps a frame so the screen can judge the
 * distances. Much of the state is static and shared between the match, the game controller and the
 * screen, so flags a race reads at its start are set before it. The rematch tests build on a
 * finished race.
 */
#include <chrono>
#include <string>
#include <vector>

#include "online/OnlineSamples.h"
#include "online_ui/MultiPlayerUIController.h"
#include "platform/Http.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"
#include "race/OnlineFixture.h"
#include "race_ui/GameOverController.h"
#include "support/LoopbackServer.h"
#include "support/ScreenDriver.h"

namespace {

using MC = MultiplayerConnection;

// Hundredths are cut, not rounded, so 83.456 ends in 45. Hours are dropped: 3725.5 seconds are 62
// minutes and 5.5 seconds, and the 62 shows as 02. Zero and negative times give dashes unless zero
// is asked for.
TEST(OnlineRaceTimeTest, MinutesSecondsAndHundredths) {
    struct Case {
        float time;
        bool showZero;
        const char* text;
    };
    for (const Case& c : {Case{83.456f, false, "01:23:45"}, Case{3725.5f, false, "02:05:50"},
                          Case{0, false, "--:--:--"}, Case{-1, false, "--:--:--"}, Case{0, true, "00:00:00"}})
        EXPECT_EQ(MultiPlayerUIController::timeToString(c.time, c.showZero), c.text) << c.time;
}

// An online race against a held match, with the online standings the race scene places and the
// game server on 127.0.0.1 taking the upload.
class OnlineRaceScreenTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        engine::ServerConfig::reset();
        // The loopback server's address is known only at run time, and it has to be set before a
        // race can send anything.
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
        MC::CarData = onlinetest::someBike();
        // The hook only counts calls, so tests can tell how often the results were asked for
        // without opening them.
        RaceHooks::displayGameOverScreen = [this](bool) { ++resultsShown; };
    }
    // The scene goes first, then the HTTP client, then the server, so nothing is left that could
    // send to a server already stopped.
    void TearDown() override {
        engine::Engine::reset();
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        OnlineFixture::TearDown();
    }

    // Brings a race to the point where the player is riding. The map is set in both places that
    // hold it, and the opponent's details are filled in after holdMatch has provided the match and
    // before the standings read them.
    void race(LevelType map = LevelType::Village, int32_t targetKm = 3) {
        ApplicationData::currentLevelType = map;
        dc().setSelectedLevel(map);
        holdMatch({}, {}, targetKm, 500);
        // The mark-up in the name is there for the tests that check how names are shown.
        MC::GameData->Opponent->Name = "<i>Kaya</i>";
        MC::GameData->Opponent->Level = 12;
        MC::GameData->Opponent->Country = "TR";
        MC::GameData->Opponent->CarData->CarPR = 530;
        startRace(GameType::Multiplayer, "bike05");
        ASSERT_NE(engine::Instantiate("UI/Online/OnlineStandings"), nullptr);
        // The standings need a frame to start before they can be found and checked.
        step();
        screen = MultiPlayerUIController::instance();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->enabled());
        endCountdown();
        step();
    }
    // Puts a bike `km` along the road. The opponent rides the player's stretch of road, so it
    // stands where it is in the world too.
    static void place(CarController* bike, float km) {
        // A bike's distance is its totalDistance plus its z position. With the player's
        // totalDistance at 1460, placing the opponent at 1.6 km puts it at z 140. Place the player
        // first where the gap in the world matters, because this reads the player's value at the
        // time of the call.
        if (bike == opponent()) {
            CarController* player = car();
            bike->totalDistance = player->totalDistance;
            engine::Vector3 at = bike->getPosition();
            at.z = km * 1000 - player->totalDistance;
            bike->transform().setPosition(at);
            return;
        }
        // The player's bike stays where it is in the world and only the offset changes: at z 40,
        // 3.01 km gives 2970.
        bike->totalDistance = km * 1000 - bike->getPosition().z;
    }
    static testsupport::ScreenDriver ui() { return testsupport::ScreenDriver::find("OnlineStandings"); }
    // Cursor 0 is the player and cursor 1 the opponent.
    static float markerAlpha() { return MultiPlayerUIController::instance()->racerCursors[1].cursorGroup->alpha; }

    test::LoopbackServer server;
    MultiPlayerUIController* screen = nullptr;
    int resultsShown = 0;
};

TEST_F(OnlineRaceScreenTest, TwoRowsWithTheirNamesAndTheOnlineTitle) {
    race();
    ASSERT_EQ(screen->racerCursors.size(), 2u);
    // Only the angle brackets are removed, so "<i>Kaya</i>" keeps its letters and its slash.
    EXPECT_EQ(screen->racerCursors[1].name, "iKaya/i");
    EXPECT_EQ(screen->titleLabel->text, "Online race");
    EXPECT_TRUE(ui().shown("racingContainer/racingProgress"));
    EXPECT_FLOAT_EQ(screen->totalRaceDistance, 3);
    EXPECT_TRUE(RaceHooks::displayOnlineRaceEnd);
    // The bet is handed over as a callable, so it is checked for being set before the next line
    // calls it.
    EXPECT_TRUE(GameOverController::onlineRoomBet);
    EXPECT_EQ(GameOverController::onlineRoomBet(), 500);
}

TEST_F(OnlineRaceScreenTest, TheProgressPointsFollowTheDistanceAndTheMarkerOnlyAShortWayAhead) {
    race();
    struct Case {
        float ahead;  // km of the opponent ahead of the player
        bool marker;
    };
    // With the player at 1.5 km, an opponent at 1.6 shows the marker, one at 1.7 is too far ahead,
    // and one at 1.45 is behind.
    for (const Case& c : {Case{0.1f, true}, Case{0.2f, false}, Case{-0.05f, false}}) {
        place(car(), 1.5f);
        place(opponent(), 1.5f + c.ahead);
        step();
        EXPECT_EQ(markerAlpha() > 0, c.marker) << c.ahead;
    }
    place(car(), 1.5f);
    step();
    // 1.5 of 3 km is half the race. The tolerance allows for the little the bike rides during the
    // step.
    EXPECT_NEAR(screen->racerCursors[0].progressPoint->transform().localPosition().x, 127, 1.5f);
}

TEST_F(OnlineRaceScreenTest, FinishingFirstWinsCountsTheSeasonWinAndUploadsTheRideOnce) {
    race(LevelType::Winter);
    const int32_t wins = dc().wins();
    // The opponent is still a kilometre short of the 3 km finish, so the player wins and the
    // opponent's card has no time to show.
    place(opponent(), 2.0f);
    place(car(), 3.01f);
    step();
    EXPECT_TRUE(MultiPlayerUIController::isWin);
    EXPECT_TRUE(MultiPlayerUIController::isOpen());
    EXPECT_EQ(screen->racerCursors[0].finalPos, 1);
    EXPECT_EQ(screen->racerCursors[1].finalPos, 2);
    EXPECT_EQ(dc().wins(), wins + 1);
    // Wins are also counted per map, and Winter's go to this third counter.
    EXPECT_EQ(dc().multiplayerMap3WonCount(), 1);
    EXPECT_TRUE(ui().shown("raceEndContainer/winnerLabel"));
    EXPECT_TRUE(ui().shown("raceEndContainer/racers/card0/youwin"));
    EXPECT_EQ(ui().text("raceEndContainer/racers/card1/name"), "iKaya/i");
    EXPECT_EQ(ui().text("raceEndContainer/racers/card1/info/level"), "Level 12");
    EXPECT_EQ(ui().text("raceEndContainer/racers/card1/pr"), "530");
    EXPECT_EQ(ui().text("raceEndContainer/racers/card1/time"), "--:--:--") << "the opponent's ride had no finish yet";
    EXPECT_TRUE(GameOverController::onlineRaceWon());

    // The upload follows the finish after a short delay, so frames have to pass before the server
    // can expect it.
    step(40);
    ASSERT_TRUE(server.waitForRequests(1));
    // Leaves room for a second upload to arrive, so that the count of one below means something.
    engine::Http::waitForActivity(200);
    step(5);
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, MC::kSaveGamePath);
    EXPECT_EQ(sent[0].formValues("did_win"), std::vector<std::string>{"1"});
    EXPECT_EQ(sent[0].formValues("did_finish"), std::vector<std::string>{"1"});
    ASSERT_EQ(sent[0].formValues("car_positions").size(), 1u);
    const auto positions = engine::Base64::decode(sent[0].formValues("car_positions")[0]);
    ASSERT_TRUE(positions);
    EXPECT_FALSE(positions->empty());
    // The stream is a run of fixed-size records with no header, so its length must divide evenly.
    EXPECT_EQ(positions->size() % CarPositionData::LENGTH, 0u);
    ASSERT_EQ(sent[0].formValues("ingame_data").size(), 1u);
    const auto events = engine::Base64::decode(sent[0].formValues("ingame_data")[0]);
    ASSERT_TRUE(events);
    // The finish is the only event of this ride, so the stream is exactly one record long, and its
    // first byte tells the kind of event.
    ASSERT_EQ(events->size(), static_cast<size_t>(IngameData::LENGTH)) << "the finish";
    EXPECT_EQ((*events)[0], IngameData::FINISH);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_FALSE(GameController::isRecording);

    step(120);
    EXPECT_EQ(server.requestCount(), 1u) << "the ride goes up once";
    EXPECT_EQ(dc().wins(), wins + 1);
}

// The race end comes twice: from the race core at the finish and again from the continue offer's
// skip, which ends a race the same way. The win counts once, the ride goes up once and continue
// opens the results once.
TEST_F(OnlineRaceScreenTest, ARaceEndRaisedTwiceCountsTheWinOnceUploadsOnceAndShowsTheResultsOnce) {
    race(LevelType::Winter);
    const int32_t wins = dc().wins();
    place(opponent(), 2.0f);
    place(car(), 3.01f);
    step();
    ASSERT_TRUE(MultiPlayerUIController::isOpen());
    ASSERT_NE(GameController::instance(), nullptr);
    GameController::instance()->displayRaceEnd(true);
    step();
    // Raises the end a third time, on the screen itself and not through the race core, so the
    // screen must ignore repeats on its own.
    screen->endRacing(RaceState::Win);
    EXPECT_EQ(dc().wins(), wins + 1);
    EXPECT_EQ(dc().multiplayerMap3WonCount(), 1);

    step(40);
    ASSERT_TRUE(server.waitForRequests(1));
    engine::Http::waitForActivity(200);
    step(120);
    EXPECT_EQ(server.requestCount(), 1u) << "the ride goes up once";
    ASSERT_TRUE(ui().tap("raceEndContainer/clickArea"));
    step();
    // The first tap has closed the cards, so the click area no longer takes one.
    EXPECT_FALSE(ui().tap("raceEndContainer/clickArea"));
    EXPECT_EQ(resultsShown, 1);
    EXPECT_EQ(dc().wins(), wins + 1);
    EXPECT_EQ(dc().multiplayerMap3WonCount(), 1);
}

TEST_F(OnlineRaceScreenTest, AnOpponentWhoFinishedFirstWinsAndALossCountsNothing) {
    race(LevelType::Winter);
    const int32_t wins = dc().wins();
    place(car(), 2.5f);
    // At 3.05 km the opponent is past the finish and its place is settled, while the player still
    // has 500 metres to ride.
    place(opponent(), 3.05f);
    step();
    EXPECT_TRUE(screen->racerCursors[1].raceEnded);
    EXPECT_FALSE(MultiPlayerUIController::isOpen()) << "the opponent's finish does not end the race";
    place(car(), 3.1f);
    step();
    EXPECT_FALSE(MultiPlayerUIController::isWin);
    // The player is further along by now, 3.1 km against 3.05, but places go by who finished
    // first.
    EXPECT_EQ(screen->racerCursors[0].finalPos, 2);
    EXPECT_EQ(dc().wins(), wins);
    EXPECT_EQ(dc().multiplayerMap3WonCount(), 0);
    EXPECT_TRUE(ui().shown("raceEndContainer/loserLabel"));
    EXPECT_TRUE(ui().shown("raceEndContainer/racers/card0/youlose"));
    EXPECT_FALSE(GameOverController::onlineRaceWon());
}

TEST_F(OnlineRaceScreenTest, FinishingLevelWithTheOpponentTakesFirstPlace) {
    race();
    place(opponent(), 3.2f);
    place(car(), 3.2f);
    // Both values are copied from the player's bike, because placing by kilometres could leave a
    // rounding difference that decides the tie.
    opponent()->transform().setPosition(car()->getPosition());
    opponent()->totalDistance = car()->totalDistance;
    step();
    ASSERT_TRUE(MultiPlayerUIController::isOpen());
    EXPECT_EQ(screen->racerCursors[0].finalPos, 1);
    EXPECT_TRUE(MultiPlayerUIController::isWin);
}

TEST_F(OnlineRaceScreenTest, ARideWhoseRecordingStoppedGoesUpWithoutStreams) {
    race();
    // Recording is stopped before the finish, so the upload must leave both streams out and still
    // report the ride as finished.
    GameController::isRecording = false;
    place(car(), 3.01f);
    step(40);
    ASSERT_TRUE(server.waitForRequests(1));
    const auto sent = server.requests();
    EXPECT_TRUE(sent[0].formValues("car_positions").empty());
    EXPECT_TRUE(sent[0].formValues("ingame_data").empty());
    EXPECT_EQ(sent[0].formValues("did_finish"), std::vector<std::string>{"1"});
}

TEST_F(OnlineRaceScreenTest, ALostConnectionAtTheStartEndsTheOnlineRace) {
    // Set before the race starts, because the check under test is made at the start.
    MC::isConnected = false;
    race();
    EXPECT_TRUE(testsupport::ScreenDriver::find("Canvas").shown("ConnectionLost"));
    // Five seconds of frames let the lost-connection notice run its course and end the race.
    step(300);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_FALSE(MultiPlayerUIController::isOpen()) << "no race-end cards for a race that was never ridden";
}

TEST_F(OnlineRaceScreenTest, ContinueOpensTheResultsOnce) {
    race();
    place(car(), 3.01f);
    step(70);
    ASSERT_TRUE(ui().tap("raceEndContainer/clickArea"));
    EXPECT_FALSE(MultiPlayerUIController::isOpen());
    EXPECT_EQ(resultsShown, 1);
    EXPECT_FALSE(ui().tap("raceEndContainer/clickArea"));
    EXPECT_EQ(resultsShown, 1);
}

}  // namespace

namespace {

class RematchSignTest : public OnlineRaceScreenTest {
protected:
    // The player finished a moment ago and the opponent's ride is over too.
    void finishedRace() {
        race();
        place(car(), 3.01f);
        step(70);
        // A rematch depends on both riders being done. The player's finish is stamped with the
        // current clock, after the steps above, so it counts as recent.
        GameController::multiplayerOpponentFinishTime = 40;
        GameController::multiplayerRealFinishTime = engine::Time::realtimeSinceStartup();
    }
    static testsupport::ScreenDriver sign() { return testsupport::ScreenDriver::find("Canvas/WaitingOpponent"); }
    template <typename F>
    bool settle(F done) {
        // The limit is in real time because the answer comes over a real socket, while each round
        // moves the game on by 0.25 seconds. It returns false on timeout so the caller can assert.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, 0.25f);
        }
        return true;
    }
};

TEST_F(RematchSignTest, TheWaitingSignsCancelWithdrawsTheRematchAndChargesNothing) {
    // A match is ready on the server, so if the coins stay untouched it is the cancel that did it
    // and not a missing answer.
    server.answer(MC::kFindGamePath, test::Answer::ok(onlinetest::matchJson().dump()));
    finishedRace();
    const int32_t coins = dc().coins();
    gc()->restartButtonClicked();
    ASSERT_TRUE(sign().shown(""));
    EXPECT_EQ(sign().text("label"), "Waiting for your opponent…");
    EXPECT_TRUE(MC::IsRematchRequested);
    ASSERT_TRUE(sign().tap("cancel"));
    EXPECT_FALSE(sign().shown(""));
    EXPECT_FALSE(MC::IsRematchRequested);
    // Ten seconds would be enough for a rematch that was not withdrawn to take the bet or change
    // the scene.
    step(600);
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "game");
}

TEST_F(RematchSignTest, AnAcceptedRematchTakesTheBetOnceAndRacesAgain) {
    // The new match has an id of its own, which tells it apart from the race just finished.
    server.answer(MC::kFindGamePath, test::Answer::ok(onlinetest::matchJson(9100).dump()));
    finishedRace();
    // Makes sure the player can pay the 500 stake again. The balance is read after this, so the
    // difference below is the bet alone.
    dc().addCoins(1000, CoinTransactionType::PUSH);
    const int32_t coins = dc().coins();
    gc()->restartButtonClicked();
    ASSERT_TRUE(settle([] { return !MC::IsRematchRequested; }));
    step();
    EXPECT_EQ(MC::GameData->GameID, 9100);
    EXPECT_EQ(dc().coins(), coins - 500);
    EXPECT_FALSE(sign().shown(""));
}

}  // namespace
