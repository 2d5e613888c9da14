/*
 * Checks what the client records during an online race, how it acts on the opponent's recorded
 * events, and how a rematch is asked for. Tests hold a match, start the race and step frames; the
 * player's actions go in through RaceHooks or GameControllerOnline and come out as timed records
 * in GameController::multiplayerDataEvents. In the other direction, serialized records given to
 * holdMatch are replayed against the race clock, or one record is handed straight to actOn. Most
 * of the state is static, so the last test starts two races in a row to see that it is cleared.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Time.h"
#include "OnlineFixture.h"

class OnlineRecordingTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // The hook must be in place before startOnline: startRace saves the hooks, empties them
        // while the scene loads, then puts the saved ones back. Popups are kept as
        // "title/message", and the ok action is stored so that a test can press it later.
        RaceHooks::showPopup = [this](const std::string& title, const std::string& message, std::function<void()> ok) {
            popups.push_back(title + "/" + message);
            lastAction = std::move(ok);
        };
    }
    std::vector<std::string> popups;
    std::function<void()> lastAction;
};

TEST_F(OnlineRecordingTest, EachOperationRecordsItsKindAtTheRaceClock) {
    holdMatch();
    startOnline();
    step(30);
    ASSERT_TRUE(RaceHooks::recordLift && RaceHooks::recordNitro && RaceHooks::recordMultiplier && RaceHooks::recordCrash);
    // No frame is stepped between here and the last record, so the five records must carry this
    // same time.
    const float t = GameController::gameTime();
    GameController::selfScoreMultiplier = 4;
    RaceHooks::recordMultiplier(4);
    RaceHooks::recordNitro(true);
    RaceHooks::recordLift(false);
    // A crash with no vehicle (nullptr) is recorded with index -1, as the comparison below
    // expects.
    RaceHooks::recordCrash(CollisionType::BACK, nullptr, true);
    GameControllerOnline::recordTargetFinished();

    const auto& ev = GameController::multiplayerDataEvents;
    ASSERT_EQ(ev.size(), 5u);
    const std::vector<uint8_t> kinds{IngameData::MULTIPLIER, IngameData::NITRO, IngameData::LIFT, IngameData::CRASH, IngameData::FINISH};
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i]->DataType, kinds[i]);
        EXPECT_FLOAT_EQ(ev[i]->Time, t);
    }
    EXPECT_EQ(static_cast<IngameDataMultiplierChanged&>(*ev[0]).Multiplier, 4);
    EXPECT_TRUE(static_cast<IngameDataNitroChanged&>(*ev[1]).isOn);
    EXPECT_FALSE(static_cast<IngameDataLiftChanged&>(*ev[2]).isOn);
    EXPECT_EQ(static_cast<IngameDataCrash&>(*ev[3]), IngameDataCrash(t, -1, CollisionType::BACK, true));
    EXPECT_FLOAT_EQ(GameController::multiplayerSelfFinishTime, t);
}

TEST_F(OnlineRecordingTest, NothingIsRecordedOnceRecordingStopsOrOffline) {
    holdMatch();
    startOnline();
    step(10);
    // With recording off, a nitro change and the finish leave no records, but the finish still
    // stores its time.
    GameController::isRecording = false;
    RaceHooks::recordNitro(true);
    GameControllerOnline::recordTargetFinished();
    EXPECT_TRUE(GameController::multiplayerDataEvents.empty());
    EXPECT_GT(GameController::multiplayerSelfFinishTime, 0);  // the finish time is kept in every case

    GameController::isRecording = true;
    // Recording is on again here, so the game type alone must keep the lift from being recorded.
    ApplicationData::currentGameType = GameType::FreeRide;
    RaceHooks::recordLift(true);
    EXPECT_TRUE(GameController::multiplayerDataEvents.empty());
}

TEST_F(OnlineRecordingTest, PassingTheTargetFinishesTheRideOnce) {
    // The target is 1 km and totalDistance is in metres, so the 1001 set below is just past the
    // goal of 1000.
    holdMatch({}, {}, 1);
    startOnline();
    step(10);
    car()->totalDistance = 1001;
    // The distance is checked while a frame runs, so one step is needed before the race is over.
    step();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_TRUE(MultiplayerConnection::GameData->SelfFinished);
    ASSERT_EQ(GameController::multiplayerDataEvents.size(), 1u);
    EXPECT_EQ(GameController::multiplayerDataEvents[0]->DataType, IngameData::FINISH);
    EXPECT_FLOAT_EQ(GameController::multiplayerRealFinishTime, engine::Time::realtimeSinceStartup());
    // The bike is still past the target during these ten frames; a second FINISH record here would
    // mean the check runs again after the end.
    step(10);
    EXPECT_EQ(GameController::multiplayerDataEvents.size(), 1u);
}

TEST_F(OnlineRecordingTest, RoomWithoutADistanceGoalNeverFinishesByDistance) {
    holdMatch({}, {}, 0);
    startOnline();
    // 50 km would pass any small goal; a target of 0 must not be read as a goal already reached.
    car()->totalDistance = 50000;
    step(5);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    EXPECT_FALSE(MultiplayerConnection::GameData->SelfFinished);
}

TEST_F(OnlineRecordingTest, RecordsWithTheSameTimeAreActedOnInConsecutiveFrames) {
    // Two multipliers share the time 0.5 s and the finish lies far ahead at 100 s. One record is
    // acted on per frame, so the value 3 is visible for one frame before 5 replaces it; handling
    // both in one frame would make stepUntil miss the 3.
    holdMatch({}, eventBytes({std::make_shared<IngameDataMultiplierChanged>(0.5f, 3),
                              std::make_shared<IngameDataMultiplierChanged>(0.5f, 5),
                              std::make_shared<IngameDataFinished>(100.0f)}));
    startOnline();
    ASSERT_TRUE(stepUntil([] { return GameController::opponentScoreMultiplier == 3; }, 120));
    step();
    EXPECT_EQ(GameController::opponentScoreMultiplier, 5);
    // Acting on a multiplier record also stamps the opponent's near pass with the current time.
    EXPECT_FLOAT_EQ(GameController::lastOpponentNearPassTime, engine::Time::time());
    step(60);
    EXPECT_EQ(GameController::multiplayerOpponentFinishTime, 0);  // its time has not come
    // The finish has already been taken from the match data and waits in nextIngameData until the
    // clock reaches 100 s.
    ASSERT_NE(GameController::nextIngameData, nullptr);
    EXPECT_EQ(GameController::nextIngameData->DataType, IngameData::FINISH);
}

TEST_F(OnlineRecordingTest, ReplayedNitroLiftAndFinishReachTheOpponent) {
    holdMatch({}, eventBytes({std::make_shared<IngameDataLiftChanged>(0.1f, true), std::make_shared<IngameDataNitroChanged>(0.1f, true),
                              std::make_shared<IngameDataFinished>(0.2f)}));
    startOnline();
    // 40 frames are about 0.67 s, enough for the records at 0.1 s and 0.2 s to come due one after
    // another and for the front wheel to start rising.
    step(40);
    EXPECT_TRUE(opponent()->frontLifting || opponent()->frontLifted);
    // The lift shows: the opponent's front wheel rises as the player's would.
    EXPECT_GT(opponent()->frontLiftAngle, 0.1f);
    // The stored finish lies slightly after the recorded 0.2 s, so the check allows a range
    // instead of one exact value.
    EXPECT_GT(GameController::multiplayerOpponentFinishTime, 0.2f);
    EXPECT_LT(GameController::multiplayerOpponentFinishTime, 0.3f);
}

// One placement of the player, the opponent and a vehicle along the road, with the expected
// outcome. Distances are in z: the vehicle stands vehicleFromOpponent ahead of the opponent, who
// rides opponentBehindPlayer behind the player.
struct CloseCrashCase {
    const char* name;
    float vehicleFromOpponent;
    float opponentBehindPlayer;
    bool vehicleAlreadyCrashed;
    bool recordingStops;
    bool opponentCrashes;
};
// GoogleTest finds this by name and prints the case's name in failure messages instead of its raw
// bytes.
void PrintTo(const CloseCrashCase& c, std::ostream* os) { *os << c.name; }

class CloseCrashTest : public OnlineRecordingTest, public ::testing::WithParamInterface<CloseCrashCase> {};

TEST_P(CloseCrashTest, ReplayedCrashNearThePlayerStopsTheRecording) {
    const CloseCrashCase& c = GetParam();
    holdMatch();
    startOnline(true);
    // One frame runs before the traffic controller and its vehicles are looked up.
    step();
    MultiPlayerTrafficController* traffic = MultiPlayerTrafficController::current();
    ASSERT_NE(traffic, nullptr);
    // Index 2 is the same vehicle the crash record below names.
    AIController* ai = traffic->aiAt(2);
    ASSERT_NE(ai, nullptr);
    if (c.vehicleAlreadyCrashed) ai->setIsCrashed(true);
    car()->transform().setPosition({1.75f, 0, 1000});
    // The player is at z 1000. For "near" the opponent is at 750 and the vehicle at 759, which
    // stops the recording; at 320 behind the player, or with the vehicle 11 ahead, recording goes
    // on although the opponent still crashes.
    opponent()->transform().setPosition({-1.75f, 0, 1000 - c.opponentBehindPlayer});
    opponent()->currentSpeed = 80;
    ai->transform().setPosition({-1.45f, 0, 1000 - c.opponentBehindPlayer + c.vehicleFromOpponent});

    GameControllerOnline::actOn(IngameDataCrash(1.0f, 2, CollisionType::BACK, true));
    EXPECT_EQ(GameController::isRecording, !c.recordingStops);
    EXPECT_EQ(opponent()->carStatus == CarStatus::CRASHED, c.opponentCrashes);
    // When the crash counts for the player's own road, the vehicle is crashed here too: its
    // collider goes off and it takes the opponent's speed of 80.
    if (c.recordingStops) {
        EXPECT_TRUE(ai->isCrashed());
        EXPECT_FALSE(ai->isColliderEnabled);
        EXPECT_FLOAT_EQ(ai->speed, 80);
    }
    if (c.opponentCrashes) {
        EXPECT_TRUE(opponent()->isInvoking("makeInvulnerable"));
        // 61 frames are just over one second, by which time the pending makeInvulnerable call must
        // have brought the opponent out of the crash.
        step(61);
        EXPECT_NE(opponent()->carStatus, CarStatus::CRASHED);
    }
}

// The cases sit on both sides of two limits: the vehicle's distance from the opponent (9 stops, 11
// does not) and the opponent's distance from the player (250 stops, 320 does not). A vehicle that
// has already crashed still stops the recording but leaves the opponent riding. The lambda turns
// each name into a test name, so names must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Distances, CloseCrashTest,
    ::testing::Values(CloseCrashCase{"near", 9, 250, false, true, true}, CloseCrashCase{"opponentFar", 9, 320, false, false, true},
                      CloseCrashCase{"vehicleFar", 11, 250, false, false, true},
                      CloseCrashCase{"alreadyCrashed", 9, 250, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineRecordingTest, CrashRecordForAVehicleOutsideTheLayoutOnlyCrashesTheOpponent) {
    holdMatch();
    startOnline(true);
    step();
    // No vehicle has index 999, so there is nothing to measure distances to: the opponent crashes,
    // the recording goes on and the index is logged.
    GameControllerOnline::actOn(IngameDataCrash(1.0f, 999, CollisionType::LEFT, true));
    EXPECT_EQ(opponent()->carStatus, CarStatus::CRASHED);
    EXPECT_TRUE(GameController::isRecording);
    EXPECT_TRUE(engine::Debug::contains("Opponent crash names vehicle 999"));
}

TEST_F(OnlineRecordingTest, RematchLaterThanTenSecondsAfterTheFinishIsRejectedWithoutARequest) {
    holdMatch({}, {}, 0, 0);
    startOnline();
    // Set by hand because the player does not finish in this test; the rematch window is counted
    // from this real time.
    GameController::multiplayerRealFinishTime = engine::Time::realtimeSinceStartup();
    // 720 frames are 12 s, past the window of ten. The bet is 0, so missing coins cannot be what
    // rejects the rematch.
    step(12 * 60);
    GameControllerOnline::requestMultiplayerRematch();
    EXPECT_EQ(popups, std::vector<std::string>{"warning/opponentrejected"});
    EXPECT_FALSE(MultiplayerConnection::IsRematchRequested);
    EXPECT_FALSE(GameController::rematchEnumerator.isRunning());
}

TEST_F(OnlineRecordingTest, RematchWithoutCoinsForTheBetOffersTheStore) {
    // The bet of a million is more than the fresh profile holds, so the check for coins must stop
    // the rematch.
    holdMatch({}, {}, 0, 1000000);
    startOnline();
    const int32_t coins = dc().coins();
    GameControllerOnline::requestMultiplayerRematch();
    ASSERT_EQ(popups, std::vector<std::string>{"warning/notenoughcoinsforroom"});
    // Calling an empty std::function throws, so the test ends here if the popup came without an
    // action.
    ASSERT_TRUE(lastAction);
    lastAction();
    EXPECT_TRUE(ApplicationData::shouldForwardToStore);
    // The action only asks for the scene change; the main menu becomes active in the next frame.
    step();
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
    // Being turned down must not take any part of the bet.
    EXPECT_EQ(dc().coins(), coins);
}

TEST_F(OnlineRecordingTest, RematchWithinTheWindowWaitsAndCancelStopsIt) {
    holdMatch();
    startOnline();
    GameController::multiplayerRealFinishTime = engine::Time::realtimeSinceStartup();
    // 60 frames are one second, well inside the window, and the default bet of 0 needs no coins.
    step(60);
    GameControllerOnline::requestMultiplayerRematch();
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(MultiplayerConnection::IsRematchRequested);
    EXPECT_TRUE(GameController::rematchEnumerator.isRunning());
    // Cancelling has to undo both parts of the request: the flag on the connection and the waiting
    // coroutine.
    GameControllerOnline::rematchCancelButtonClicked();
    EXPECT_FALSE(MultiplayerConnection::IsRematchRequested);
    EXPECT_FALSE(GameController::rematchEnumerator.isRunning());
}

namespace {
// The results screen's restart asks for a rematch once the opponent is in, and asks to wait before.
TEST_F(OnlineRecordingTest, RestartAsksForARematchOnlyOnceTheOpponentFinished) {
    holdMatch();
    startOnline();
    GameController::multiplayerRealFinishTime = engine::Time::realtimeSinceStartup();
    // A finish time of 0 means the opponent is still riding, so restart shows the wait popup and
    // requests nothing.
    GameController::multiplayerOpponentFinishTime = 0;
    GameController::instance()->restartButtonClicked();
    EXPECT_EQ(popups, std::vector<std::string>{"warning/pleasewaitopponent"});
    EXPECT_FALSE(MultiplayerConnection::IsRematchRequested);
    popups.clear();
    GameController::multiplayerOpponentFinishTime = 30;
    GameController::instance()->restartButtonClicked();
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(MultiplayerConnection::IsRematchRequested);
    // Ends the waiting coroutine, which is held in a static field, before the test is over.
    GameControllerOnline::rematchCancelButtonClicked();
}
}  // namespace

// Nothing of one match reaches the next: not an opponent event still waiting for its time, not
// the opponent's multiplier, and not the clocks of the player's finish or of a system pause.
TEST_F(OnlineRecordingTest, ARaceStartsWithNothingLeftFromThePreviousMatch) {
    // After 30 frames, about 0.5 s, the multiplier has been replayed while the finish due at 1 s
    // still waits in nextIngameData. That leaves one used and one pending event to be cleared.
    holdMatch({}, eventBytes({std::make_shared<IngameDataMultiplierChanged>(0.05f, 3),
                              std::make_shared<IngameDataFinished>(1.0f)}));
    startOnline();
    step(30);
    ASSERT_EQ(GameController::opponentScoreMultiplier, 3);
    ASSERT_GT(GameController::lastOpponentNearPassTime, 0);
    ASSERT_NE(GameController::nextIngameData, nullptr);
    GameController::multiplayerRealFinishTime = engine::Time::realtimeSinceStartup();
    GameController::opponentScore = 900;
    // The pause is left without a resume, so timePaused still holds a value when the next race
    // starts.
    gc()->applicationPaused(true);
    ASSERT_GT(GameController::timePaused, 0);

    holdMatch();
    startOnline();
    EXPECT_EQ(GameController::nextIngameData, nullptr);
    EXPECT_EQ(GameController::opponentScoreMultiplier, 1);
    EXPECT_FLOAT_EQ(GameController::lastOpponentNearPassTime, 0);
    EXPECT_FLOAT_EQ(GameController::multiplayerRealFinishTime, 0);
    EXPECT_FLOAT_EQ(GameController::opponentScore, 0);
    EXPECT_FLOAT_EQ(GameController::timePaused, 0);
    // 90 frames are 1.5 s, past the 1 s at which the old match's finish would have come due had it
    // survived.
    step(90);
    EXPECT_FLOAT_EQ(GameController::multiplayerOpponentFinishTime, 0);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
}
