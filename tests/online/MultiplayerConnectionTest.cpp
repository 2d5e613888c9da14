/*
 * Drives the multiplayer client against a loopback HTTP server, covering search, rematch, saving a
 * ride and connectivity. The client keeps its state in statics, so the fixture sets user, coins,
 * bike, room and server address before each test, and the tests then run frames by hand until a
 * condition holds. A search goes from the request through the checked answer and a wait in game
 * time to GameReady or GameNotFound. Only a found match with a listener costs the bet. Answers
 * that are refused have to leave match, coins and flags alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "OnlineSamples.h"
#include "core/DataControllerFixture.h"
#include "online/MultiplayerConnection.h"
#include "platform/Base64.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"
#include "services/KestronaManager.h"
#include "support/LoopbackServer.h"
#include "support/RefusingPort.h"

namespace {

using nlohmann::json;
using onlinetest::matchJson;
using onlinetest::someBike;
using test::Answer;
using test::LoopbackServer;
using test::RecordedRequest;
using MC = MultiplayerConnection;
using Fields = std::vector<RecordedRequest::Pair>;

// A rematch is posted to the find path too; its type field tells the two requests apart.
constexpr const char* kFind = "/cmd/findgame";
constexpr const char* kSave = "/cmd/savegame";
// Characters that must be escaped in a form body, so a raw copy would show.
const std::string kSecret = "Pw-7!x&=z %+";
// With 5000 coins and a bet of 500, one charge leaves 4500 and a second would leave 4000, so the
// number of charges can be read from the balance.
constexpr int32_t kCoins = 5000;
constexpr int32_t kBet = 500;

// Runs rematch routines as the race controller does, on its own object.
struct RaceHost : engine::Component {};

// Id and bet are the values the tests vary: the id is sent to the server and also lengthens the
// wait for the outcome, and the bet is what a found match costs.
MultiPlayerGameType room(int32_t id, int32_t bet) {
    MultiPlayerGameType r;
    r.RoomID = id;
    r.Name = "Room " + std::to_string(id);
    r.Level = LevelType::Desert;
    r.TargetDistance = 3;
    r.Bet = bet;
    return r;
}

// Goes through the real reader, so the match has a full opponent and ride. The default id 4242
// differs from the 9001 of a sample answer, which shows whether a held match was replaced.
std::shared_ptr<GameData> heldMatch(int gameId = 4242) {
    std::shared_ptr<GameData> m;
    std::string error;
    EXPECT_EQ(GameData::readAnswer(matchJson(gameId).dump(), m, error), GameData::Read::Match) << error;
    return m;
}

// Gives each test one client, its own server and a known player. Nobody listens to the events
// until a test calls listen, because having a listener changes what a found match does.
class MultiplayerConnectionTest : public DataControllerFixture {
protected:
    // The base fixture has to come first, as prefs and dc are used right after it. The server
    // address is in place before anything can be sent.
    void SetUp() override {
        DataControllerFixture::SetUp();
        prefs().setInt("coins", kCoins);
        dc().setUser_id(501);
        dc().setPass(kSecret);
        // A fraction on purpose: the forms carry user_level 4, so the level is cut off and not
        // rounded to 5.
        dc().setLevel(4.7f);
        engine::ServerConfig::reset();
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
        MC::CarData = someBike();
        MC::SelectedRoomType = room(2, kBet);
        MC::Instance();
    }
    // Goes from user to used: the engine first, then the HTTP client, then the server it talks to,
    // and the base fixture last.
    void TearDown() override {
        engine::Engine::reset();
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        DataControllerFixture::TearDown();
    }

    // Runs frames, game time moving by dt each, until the condition holds; waits on the
    // network between frames. The bound only keeps a broken client from hanging the run.
    template <typename F>
    bool settle(F done, float dt = 0.25f) {
        // Measured in real time, apart from the game time that step moves, so the limit also works
        // for callers that pass a dt of 0.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before the first frame, so nothing runs if it already holds.
        // False means that the time ran out, which is why callers wrap the call in ASSERT_TRUE.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, dt);
        }
        return true;
    }
    // isSearching falls for a found match, for no game and for a failure alike, so a caller still
    // has to check which outcome came.
    bool searchEnds() {
        return settle([] { return !MC::isSearching; });
    }
    // Lets game time run on for a while with the network served, as a player waiting would.
    void runFor(float seconds) {
        // A runFor(10) makes 40 steps of 0.25. That is longer than the longest wait in room 2, 3 +
        // 2 = 5 seconds, so an event that must not come would have come by then.
        for (float t = 0; t < seconds; t += 0.25f) {
            engine::Http::waitForActivity(1);
            step(1, 0.25f);
        }
    }

    // Counts the events instead of setting a flag, so one raised twice shows as 2.
    void listen() {
        MC::GameReady.add([this](std::shared_ptr<GameData> g) {
            ++ready;
            readyMatch = std::move(g);
        });
        MC::GameNotFound.add([this] { ++notFound; });
    }
    // Serves searches and rematches alike, since both use this path. Body and status are set
    // separately, so an error status can carry a valid match.
    void answerFind(const std::string& body, int status = 200) {
        server.answer(kFind, Answer::withStatus(status, body));
    }

    // Starts a rematch the way the race does and records its answers.
    void startRematch() {
        // The host is made once and used again, so a second rematch runs beside the first on the
        // same component.
        if (!host) host = engine::GameObject::create("RaceHost")->AddComponent<RaceHost>();
        host->startRoutine(MC::RematchOpponent([this](bool ok, std::shared_ptr<GameData> g) {
            rematchAnswers.push_back({ok, std::move(g)});
        }));
    }

    // Takes requests off the end of a local copy until the path fits, so the newest one wins. An
    // empty list means that no request went there.
    Fields lastForm(const std::string& path) {
        for (auto requests = server.requests(); !requests.empty(); requests.pop_back())
            if (requests.back().path == path) return requests.back().form;
        return {};
    }
    static bool hasField(const Fields& form, const std::string& name) {
        for (const auto& [k, v] : form)
            if (k == name) return true;
        return false;
    }
    // Looks for the first characters of the password only. Form encoding leaves these unchanged,
    // so a logged form body would be found as well as the raw text.
    static void expectSecretNeverLogged() {
        for (const auto& line : engine::Debug::lines())
            EXPECT_EQ(line.text.find("Pw-7"), std::string::npos) << line.text;
    }

    LoopbackServer server;
    // Null until the first startRematch, and again null in each new test since the fixture is
    // built anew.
    RaceHost* host = nullptr;
    int ready = 0;
    int notFound = 0;
    // Kept to check that the listener was given the very object that MC::GameData holds.
    std::shared_ptr<GameData> readyMatch;
    // One entry for each call of a rematch callback, in order of arrival, so the size also shows a
    // missing or a repeated answer.
    std::vector<std::pair<bool, std::shared_ptr<GameData>>> rematchAnswers;
};

// The form is compared as an ordered list, so a missing, extra or moved field fails. The empty
// query shows that no field went into the URL.
TEST_F(MultiplayerConnectionTest, FindGamePostsItsFieldsInOrderWithThePasswordOnlyInTheBody) {
    answerFind("null");
    MC::FindRandomOpponent();
    EXPECT_TRUE(MC::isSearching);
    ASSERT_TRUE(searchEnds());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kFind);
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[0].form, (Fields{{"user_id", "501"},
                                        {"user_level", "4"},
                                        {"room_id", "2"},
                                        {"car_data", someBike().toJsonText()},
                                        {"multiplayer_version", "3"},
                                        {"pass", kSecret}}));
    // This line is expected in the log, so the search for the password that follows runs over real
    // output and can't pass merely because nothing was logged.
    EXPECT_TRUE(engine::Debug::contains("user_id: 501room_id:2"));
    expectSecretNeverLogged();
}

TEST_F(MultiplayerConnectionTest, AFoundMatchBecomesTheCurrentOneAndTakesTheBetOnce) {
    listen();
    answerFind(matchJson().dump());
    // Both flags start as the opposite of what a found match leaves behind, so the checks below
    // see them being set.
    MC::isConnected = false;
    MC::IsRematchRequested = true;
    MC::FindRandomOpponent();
    ASSERT_TRUE(searchEnds());

    EXPECT_EQ(ready, 1);
    EXPECT_EQ(notFound, 0);
    ASSERT_NE(MC::GameData, nullptr);
    // Listener and client hold the same object, so a change made through one is seen through the
    // other.
    EXPECT_EQ(readyMatch, MC::GameData);
    EXPECT_EQ(MC::GameData->GameID, 9001);
    EXPECT_EQ(MC::GameData->Seed, -12345);
    EXPECT_EQ(MC::GameData->Opponent->Name, "Kaya");
    EXPECT_EQ(MC::GameData->MultiplayerData->opponentPositionsIndex(), 0u);
    EXPECT_EQ(MC::GameData->MultiplayerData->ingameDataIndex(), 0u);
    EXPECT_EQ(dc().coins(), kCoins - kBet);
    EXPECT_TRUE(MC::isConnected);
    EXPECT_FALSE(MC::IsRematchRequested);
    EXPECT_FALSE(MC::isSearching);
    ASSERT_NE(MC::OpponentCarData(), nullptr);
    EXPECT_EQ(MC::OpponentCarData()->CarModel, "bike05");

    // The search is over, but later frames could still repeat its outcome; waiting on shows that
    // neither the event nor the charge comes twice.
    runFor(10);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(dc().coins(), kCoins - kBet);
}

// There is no listen here. The new match becomes current either way, but the bet is tied to
// someone hearing GameReady.
TEST_F(MultiplayerConnectionTest, AMatchNobodyListensForReplacesTheHeldOneAndTakesNoCoins) {
    MC::GameData = heldMatch();
    answerFind(matchJson().dump());
    MC::FindRandomOpponent();
    ASSERT_TRUE(searchEnds());
    ASSERT_NE(MC::GameData, nullptr);
    EXPECT_EQ(MC::GameData->GameID, 9001);
    EXPECT_EQ(dc().coins(), kCoins);
}

TEST_F(MultiplayerConnectionTest, TheOutcomeComesOneToThreeSecondsPlusTheRoomIdAfterTheAnswer) {
    listen();
    MC::SelectedRoomType = room(3, kBet);
    // A copy of the generator that decides the wait, so drawing from it foretells the next value
    // without using it up for the client.
    engine::RandomGenerator draw = MC::waitRandom();
    // The room id is added as seconds, so id 3 turns a draw between 1 and 3 into a wait of 4 to 6.
    const float expected = draw.range(1.0f, 3.0f) + 3.0f;
    ASSERT_GE(expected, 4.0f);
    ASSERT_LE(expected, 6.0f);
    answerFind("null");

    MC::FindRandomOpponent();
    // Game time stands still until the answer has been taken in.
    ASSERT_TRUE(settle([this] { return server.requestCount() == 1 && engine::Http::pending() == 0; }, 0.0f));
    ASSERT_EQ(engine::Time::time(), 0.0f);
    ASSERT_TRUE(settle([this] { return notFound == 1; }, 0.05f));
    EXPECT_GE(engine::Time::time(), expected);
    // The outcome comes in the first frame at or after the expected time, so it is late by at most
    // one step of 0.05; the extra 0.001 allows for rounding.
    EXPECT_LT(engine::Time::time(), expected + 0.051f);
}

// The held pointer itself must remain, so the client may not clear or swap the match before it
// knows the answer. ready is not reset between the bodies and therefore counts over all of them.
TEST_F(MultiplayerConnectionTest, AnAnswerOfNoGameReportsNotFoundAndKeepsTheHeldMatch) {
    listen();
    const auto held = heldMatch();
    MC::GameData = held;
    for (const char* body : {"null", "", " \n"}) {
        SCOPED_TRACE(body);
        notFound = 0;
        answerFind(body);
        MC::FindRandomOpponent();
        ASSERT_TRUE(searchEnds());
        EXPECT_EQ(notFound, 1);
        EXPECT_EQ(ready, 0);
        EXPECT_EQ(MC::GameData, held);
        EXPECT_EQ(dc().coins(), kCoins);
    }
}

// All rows end as not found and differ only in the reason that is logged. Match, coins, connection
// and rematch flag must look as if no search had been made.
TEST_F(MultiplayerConnectionTest, FailedOrRefusedSearchesLeaveEveryStateAsItWasAndSayWhy) {
    listen();
    // Dumps the sample match after a single edit, so a row's message can come only from that edit.
    auto withRide = [](std::function<void(json&)> edit) {
        json j = matchJson();
        edit(j);
        return j.dump();
    };
    auto nan = onlinetest::twoSamples();
    // Puts the bits of a NaN, 0x7fc00000 in little endian, over bytes 4 to 7. That is the x value
    // of the first sample, so the message names sample 0.
    for (size_t i = 4; i < 8; ++i) nan[i] = std::vector<uint8_t>{0x00, 0x00, 0xc0, 0x7f}[i - 4];

    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string logged;
    };
    // Has to outlive the table, since a row captures it by reference and asks for its address when
    // it runs.
    testsupport::RefusingPort refusing;
    // The first row sends a valid match with status 500, so the status has to be judged before the
    // body. The other rows cover connections that fail, text that isn't JSON and matches with one
    // unusable value.
    const std::vector<Case> cases = {
        {"server_error_with_a_match", [&] { answerFind(matchJson().dump(), 500); },
         "find game failed: ProtocolError 500"},
        {"not_found_status", [&] { answerFind("null", 404); }, "find game failed: ProtocolError 404"},
        {"refused_connection",
         [&] { engine::ServerConfig::set(engine::ServerConfig::kGameServer, refusing.baseUrl()); },
         "find game failed: ConnectionError"},
        {"silent_server",
         [&] {
             // A short limit, as this row has to wait it out in real time; the loop puts the
             // default back for the next row.
             MC::requestTimeoutSeconds = 0.3;
             server.answer(kFind, Answer::neverAnswer());
         },
         "find game failed: ConnectionError"},
        {"offline", [&] { engine::ServerConfig::set(engine::ServerConfig::kGameServer, ""); }, "find game failed"},
        {"html", [&] { answerFind("<html>502</html>"); }, "find game answer rejected: answer is not JSON"},
        {"no_ride", [&] { answerFind(withRide([](json& j) { j.erase("MultiplayerData"); })); },
         "the match has no ride"},
        {"positions_not_base64",
         [&] { answerFind(withRide([](json& j) { j["MultiplayerData"]["OpponentPositions"] = "%%%"; })); },
         "OpponentPositions: not Base64"},
        {"positions_nan",
         [&] {
             answerFind(
                 withRide([&](json& j) { j["MultiplayerData"]["OpponentPositions"] = engine::Base64::encode(nan); }));
         },
         "sample 0 holds a value that is not a finite number"},
        {"positions_oversized",
         [&] {
             answerFind(withRide([](json& j) {
                 // One sample of 20 bytes beyond the limit. The zeros are finite numbers, so the
                 // size is at fault and not the values.
                 j["MultiplayerData"]["OpponentPositions"] =
                     engine::Base64::encode(std::vector<uint8_t>(MultiplayerData::kMaxStreamBytes + 20, 0));
             }));
         },
         "over the size limit"},
        {"events_unknown_type",
         [&] {
             answerFind(withRide([](json& j) {
                 // Eleven bytes with a time of 1.0, a complete record in which only the type 7 is
                 // unknown.
                 j["MultiplayerData"]["IngameData"] =
                     engine::Base64::encode(std::vector<uint8_t>{7, 0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0});
             }));
         },
         "IngameData: record 0: unknown record type 7"},
        {"events_cut_short",
         [&] {
             answerFind(withRide([](json& j) {
                 auto bytes = onlinetest::oneFinish();
                 bytes.pop_back();
                 j["MultiplayerData"]["IngameData"] = engine::Base64::encode(bytes);
             }));
         },
         "not a whole number of 11-byte records"},
        {"unsafe_bike_model",
         [&] { answerFind(withRide([](json& j) { j["Opponent"]["CarData"]["CarModel"] = "../../scenes/boot"; })); },
         "not a plain model name"},
        {"wrong_kind", [&] { answerFind(withRide([](json& j) { j["Seed"] = "7"; })); }, "Seed: expected integer"},
    };

    const auto held = heldMatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Debug::clear();
        // Each row starts from working settings, because an earlier prepare may have changed
        // address or timeout. prepare runs after these lines so that its own changes win.
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
        MC::requestTimeoutSeconds = engine::Http::kDefaultTimeoutSeconds;
        MC::GameData = held;
        MC::isConnected = false;
        MC::IsRematchRequested = true;
        ready = notFound = 0;
        c.prepare();

        MC::FindRandomOpponent();
        ASSERT_TRUE(searchEnds());
        EXPECT_EQ(notFound, 1);
        EXPECT_EQ(ready, 0);
        EXPECT_EQ(MC::GameData, held);
        // Comparing pointers can't show an edit of the held match in place, so its id is read as
        // well.
        EXPECT_EQ(held->GameID, 4242);
        EXPECT_EQ(dc().coins(), kCoins);
        EXPECT_FALSE(MC::isConnected);
        EXPECT_TRUE(MC::IsRematchRequested);
        EXPECT_TRUE(engine::Debug::contains(c.logged))
            << (engine::Debug::lines().empty() ? "" : engine::Debug::lines().back().text);
        expectSecretNeverLogged();
    }
}

TEST_F(MultiplayerConnectionTest, ASearchWithoutARoomOrABikeIsNotSentAndEndsAsNotFound) {
    listen();
    for (int missing = 0; missing < 2; ++missing) {
        SCOPED_TRACE(missing);
        engine::Debug::clear();
        notFound = 0;
        // The first pass takes away the room and the second the bike, with the other one in place
        // each time. A default MultiPlayerCarData counts as having no bike.
        MC::SelectedRoomType = missing == 0 ? std::nullopt : std::optional(room(2, kBet));
        MC::CarData = missing == 1 ? MultiPlayerCarData{} : someBike();
        MC::FindRandomOpponent();
        // No frame has run yet: the refusal happens inside the call, so a caller must expect
        // GameNotFound before FindRandomOpponent returns.
        EXPECT_FALSE(MC::isSearching);
        EXPECT_EQ(notFound, 1);
        EXPECT_TRUE(engine::Debug::contains(missing == 0 ? "needs a selected room" : "needs the player's bike"));
    }
    // Gives a request that was started after all the time to reach the server before the count is
    // read.
    runFor(1);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(MultiplayerConnectionTest, ACancelledSearchNeverRaisesAnEventNorTakesTheBet) {
    listen();
    const auto held = heldMatch();
    MC::GameData = held;
    answerFind(matchJson().dump());
    MC::FindRandomOpponent();
    // With a dt of 0 game time stands still, so the cancel surely falls after the request was
    // received and before the outcome is due.
    ASSERT_TRUE(settle([this] { return server.requestCount() == 1; }, 0.0f));
    MC::CancelFindRandomOpponent();
    EXPECT_FALSE(MC::isSearching);

    // The server had a full match ready, so a search that lived on would raise GameReady in this
    // time and take 500 coins.
    runFor(10);
    EXPECT_EQ(ready + notFound, 0);
    EXPECT_EQ(MC::GameData, held);
    EXPECT_EQ(dc().coins(), kCoins);
    EXPECT_EQ(engine::Http::pending(), 0u);
    MC::CancelFindRandomOpponent();  // nothing to cancel any more
    EXPECT_FALSE(MC::isSearching);
}

// Starting again has to stop the running search and not merely forget it. Otherwise both would
// find the match and the balance would fall to 4000 instead of 4500.
TEST_F(MultiplayerConnectionTest, ASecondSearchStopsTheFirstSoOnlyOneCanTakeTheBetAndACancelReachesIt) {
    listen();
    answerFind(matchJson().dump());
    MC::FindRandomOpponent();
    MC::FindRandomOpponent();
    ASSERT_TRUE(searchEnds());
    runFor(10);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(dc().coins(), kCoins - kBet);

    ready = 0;
    MC::FindRandomOpponent();
    MC::FindRandomOpponent();
    // The cancel comes after two starts and must leave neither running, so the balance stays at
    // the 4500 of the first half.
    MC::CancelFindRandomOpponent();
    EXPECT_FALSE(MC::isSearching);
    runFor(10);
    EXPECT_EQ(ready + notFound, 0);
    EXPECT_EQ(dc().coins(), kCoins - kBet);
}

TEST_F(MultiplayerConnectionTest, ASearchEndsWhenItsObjectGoesAway) {
    // A server that never answers keeps the request open, so the object is destroyed in the middle
    // of a search.
    server.answer(kFind, Answer::neverAnswer());
    MC::FindRandomOpponent();
    ASSERT_TRUE(settle([this] { return server.requestCount() == 1; }, 0.0f));
    engine::Destroy(MC::Instance()->gameObject());
    // The frame lets the destruction take effect; after it, neither the searching flag nor the
    // request may remain.
    step();
    EXPECT_FALSE(MC::isSearching);
    EXPECT_EQ(engine::Http::pending(), 0u);
}

// The room id here is 3, taken from the held match, whereas the fixture's selected room is 2. A
// rematch therefore stays in the room of its match, whatever is selected now.
TEST_F(MultiplayerConnectionTest, RematchPostsItsFieldsInOrder) {
    MC::GameData = heldMatch(4242);
    answerFind("null");
    startRematch();
    ASSERT_TRUE(settle([this] { return !rematchAnswers.empty(); }));
    EXPECT_EQ(lastForm(kFind), (Fields{{"user_id", "501"},
                                       {"game_id", "4242"},
                                       {"room_id", "3"},
                                       {"car_data", someBike().toJsonText()},
                                       {"opponent_id", "77"},
                                       {"opponent_car", MC::GameData->Opponent->CarData->toJsonText()},
                                       {"type", "rematch"},
                                       {"multiplayer_version", "3"},
                                       {"pass", kSecret}}));
    EXPECT_EQ(server.requests().at(0).query, "");

    // An opponent without a bike is sent as the text null. The field isn't left out, so the form
    // keeps its nine fields and their order.
    MC::GameData->Opponent->CarData.reset();
    const Fields noBike = MC::rematchForm().fields();
    ASSERT_EQ(noBike.size(), 9u);
    EXPECT_EQ(noBike[5], (RecordedRequest::Pair{"opponent_car", "null"}));
    expectSecretNeverLogged();
}

TEST_F(MultiplayerConnectionTest, ARematchReplacesTheMatchKeepsTheOpponentsPictureAndTakesNoCoins) {
    const auto held = heldMatch(4242);
    auto picture = std::make_shared<engine::RenderTexture>(64, 64, 0);
    // Answers carry no picture, and the new match brings its own Opponent, so the client has to
    // hand over the texture of the old one. The check below compares pointers, so no second
    // texture may be made.
    held->Opponent->PictureTexture = picture;
    MC::GameData = held;
    answerFind(matchJson(9100).dump());

    const float start = engine::Time::time();
    startRematch();
    // Already true before a frame has run, so the flag is set while the routine is being started.
    EXPECT_TRUE(MC::IsRematchRequested);
    ASSERT_TRUE(settle([this] { return !rematchAnswers.empty(); }));
    const float waited = engine::Time::time() - start;
    EXPECT_GE(waited, 2.0f);
    // A loose limit of 5 + 20 * 0.25 = 10 seconds, since settle also moves game time while the
    // request is still on its way.
    EXPECT_LE(waited, 5.0f + 20 * 0.25f);

    ASSERT_EQ(rematchAnswers.size(), 1u);
    EXPECT_TRUE(rematchAnswers[0].first);
    ASSERT_NE(rematchAnswers[0].second, nullptr);
    EXPECT_EQ(rematchAnswers[0].second, MC::GameData);
    EXPECT_EQ(MC::GameData->GameID, 9100);
    EXPECT_EQ(MC::GameData->Opponent->PictureTexture, picture);
    EXPECT_FALSE(MC::IsRematchRequested);
    EXPECT_EQ(dc().coins(), kCoins);
}

TEST_F(MultiplayerConnectionTest, ASecondRematchWhileOneRunsFailsAtOnceAndTheFirstGoesOn) {
    MC::GameData = heldMatch(4242);
    answerFind(matchJson(9100).dump());
    startRematch();
    startRematch();
    // The second call is answered first, before any frame, so entry 0 belongs to it and entry 1
    // will belong to the first call.
    ASSERT_EQ(rematchAnswers.size(), 1u);
    EXPECT_FALSE(rematchAnswers[0].first);
    EXPECT_EQ(rematchAnswers[0].second, nullptr);
    // The refused call must not clear the flag, as the first rematch is still running and owns it.
    EXPECT_TRUE(MC::IsRematchRequested);

    ASSERT_TRUE(settle([this] { return rematchAnswers.size() == 2; }));
    EXPECT_TRUE(rematchAnswers[1].first);
    EXPECT_EQ(MC::GameData->GameID, 9100);
    // A single request shows that the refused call never reached the server.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(MultiplayerConnectionTest, AFailedRematchAnswersFalseAndKeepsTheMatch) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* logged;  // nothing: no line about the rematch
    };
    // An error status or an answer without a game leaves no line that mentions the rematch; an
    // answer that can't be read gives its reason.
    const std::vector<Case> cases = {
        {"server_error", matchJson(9100).dump(), 500, nullptr},
        {"no_game", "null", 200, nullptr},
        {"not_json", "oops", 200, "rematch answer rejected: answer is not JSON"},
        {"hostile_ride",
         [] {
             json j = matchJson(9100);
             // 21 bytes are one sample of 20 and one byte more, so the Base64 is valid and the
             // length is wrong.
             j["MultiplayerData"]["OpponentPositions"] = engine::Base64::encode(std::vector<uint8_t>(21, 1));
             return j.dump();
         }(),
         200, "rematch answer rejected: MultiplayerData.OpponentPositions"},
    };
    const auto held = heldMatch(4242);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Debug::clear();
        rematchAnswers.clear();
        MC::GameData = held;
        // Cleared for each row, so the true found at the end was set by this row's rematch.
        MC::IsRematchRequested = false;
        answerFind(c.body, c.status);
        startRematch();
        ASSERT_TRUE(settle([this] { return !rematchAnswers.empty(); }));
        EXPECT_FALSE(rematchAnswers[0].first);
        EXPECT_EQ(rematchAnswers[0].second, nullptr);
        EXPECT_EQ(MC::GameData, held);
        // Stays set until the race's cancel button clears it.
        EXPECT_TRUE(MC::IsRematchRequested);
        if (c.logged)
            EXPECT_TRUE(engine::Debug::contains(c.logged));
        else
            EXPECT_FALSE(engine::Debug::contains("rematch"));
    }
}

// Stopping the routine means no answer at all, not even false. A caller that stops its rematch
// therefore can't leave its own tidying up to the callback.
TEST_F(MultiplayerConnectionTest, ARematchStoppedByItsCallerNeverAnswers) {
    MC::GameData = heldMatch(4242);
    answerFind(matchJson(9100).dump());
    startRematch();
    host->stopAllRoutines();
    runFor(10);
    EXPECT_TRUE(rematchAnswers.empty());
    EXPECT_EQ(MC::GameData->GameID, 4242);
}

TEST_F(MultiplayerConnectionTest, SaveGamePostsTheRideWithEveryFieldInOrder) {
    MC::GameData = heldMatch(4242);
    const std::vector<uint8_t> positions = onlinetest::twoSamples();
    const std::vector<uint8_t> events = onlinetest::oneFinish();
    // The two flags differ on purpose: they arrive as did_win 1 and did_finish 0, so swapped
    // arguments would show.
    MC::Instance()->SaveGame(positions, events, true, false);
    // The server counts a request before the client has dealt with the answer, so the test waits
    // for the routine to end as well.
    ASSERT_TRUE(settle([this] { return server.requestCount() == 1 && engine::Routines::running() == 0; }));

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.path, kSave);
    EXPECT_EQ(request.query, "");
    // Game, room, seed, speed and side come from the held match, and the bike from MC::CarData.
    // The streams travel as Base64 text, and flags as 1 or 0.
    EXPECT_EQ(request.form, (Fields{{"user_id", "501"},
                                    {"user_level", "4"},
                                    {"version", "46"},
                                    {"multiplayer_version", "3"},
                                    {"game_id", "4242"},
                                    {"room_id", "3"},
                                    {"seed", "-12345"},
                                    {"speed", "1.25"},
                                    {"is_P1", "1"},
                                    {"did_win", "1"},
                                    {"did_finish", "0"},
                                    {"car_data", someBike().toJsonText()},
                                    {"car_positions", engine::Base64::encode(positions)},
                                    {"ingame_data", engine::Base64::encode(events)},
                                    {"pass", kSecret}}));
    expectSecretNeverLogged();
}

// Without streams the form has 15 - 2 = 13 fields, because an absent stream is left out and not
// sent empty. Both would stand after car_data, so the indexes 8 to 10 used below are the same as
// in a full form.
TEST_F(MultiplayerConnectionTest, AnAbandonedRideIsSavedWithoutStreams) {
    MC::GameData = heldMatch(4242);
    MC::GameData->IsPlayer1 = false;
    MC::Instance()->SaveGame(std::nullopt, std::nullopt, false, false);
    ASSERT_TRUE(settle([this] { return server.requestCount() == 1 && engine::Routines::running() == 0; }));
    const Fields form = lastForm(kSave);
    EXPECT_EQ(form.size(), 13u);
    EXPECT_FALSE(hasField(form, "car_positions"));
    EXPECT_FALSE(hasField(form, "ingame_data"));
    EXPECT_EQ(form[8], (RecordedRequest::Pair{"is_P1", "0"}));
    EXPECT_EQ(form[9], (RecordedRequest::Pair{"did_win", "0"}));
    EXPECT_EQ(form[10], (RecordedRequest::Pair{"did_finish", "0"}));
}

// The game id comes from the held match, so without one there is nothing to save under. The call
// has to return normally and say so in the log.
TEST_F(MultiplayerConnectionTest, ASaveWithoutAMatchSendsNothingAndSaysSo) {
    MC::Instance()->SaveGame(std::nullopt, std::nullopt, false, false);
    runFor(1);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(engine::Debug::contains("save game needs a match"));
}

// Sends positions without events, so either stream may be absent on its own. The error answer must
// not reach the match or the coins.
TEST_F(MultiplayerConnectionTest, AFailedSaveChangesNothing) {
    const auto held = heldMatch(4242);
    MC::GameData = held;
    server.answer(kSave, Answer::withStatus(500, "boom"));
    MC::Instance()->SaveGame(onlinetest::twoSamples(), std::nullopt, true, true);
    ASSERT_TRUE(settle([this] { return server.requestCount() == 1 && engine::Routines::running() == 0; }));
    EXPECT_EQ(MC::GameData, held);
    EXPECT_EQ(dc().coins(), kCoins);
}

// Walks through no match, a full match and a match without an opponent, so both links have to be
// tested before they are followed. The bike is handed out as the same object that the match holds.
TEST_F(MultiplayerConnectionTest, TheOpponentsBikeIsTheCurrentMatchsOrNothing) {
    EXPECT_EQ(MC::OpponentCarData(), nullptr);
    MC::GameData = heldMatch();
    ASSERT_NE(MC::OpponentCarData(), nullptr);
    EXPECT_EQ(MC::OpponentCarData(), MC::GameData->Opponent->CarData);
    MC::GameData->Opponent.reset();
    EXPECT_EQ(MC::OpponentCarData(), nullptr);
}

TEST_F(MultiplayerConnectionTest, OneClientSurvivesSceneLoadsAndALaterCopyRemovesItself) {
    useScratchAssets();
    writeAsset("scenes/next.json", R"({"objects": [{"name": "Thing"}]})");
    MC::CarData = someBike();
    MultiplayerConnection* first = MC::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name, "MultiplayerConnection");

    // A second client finds the first one in place and removes its whole object, not only the
    // component, which is why the name can't be found after a frame.
    auto* copyObject = engine::GameObject::create("AnotherConnection");
    copyObject->AddComponent<MultiplayerConnection>();
    step();
    EXPECT_EQ(MC::Instance(), first);
    EXPECT_EQ(engine::GameObject::Find("AnotherConnection"), nullptr);

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("next"));
    step();
    EXPECT_EQ(MC::Instance(), first);
    // Finding an object of the new scene proves that the load took place, so the client really
    // lived through it.
    EXPECT_NE(engine::GameObject::Find("Thing"), nullptr);
}

TEST_F(MultiplayerConnectionTest, ConnectivityFollowsTheKitWhileTheClientIsEnabled) {
    MultiplayerConnection* client = MC::Instance();
    EXPECT_TRUE(MC::isConnected);
    KestronaManager::connectivityChangedEvent.raise(false);
    EXPECT_FALSE(MC::isConnected);
    KestronaManager::connectivityChangedEvent.raise(true);
    EXPECT_TRUE(MC::isConnected);

    // While the client is disabled the event passes it by and the flag keeps its last value, true.
    // Enabling it must bring the listening back, so the subscription follows the enabled state and
    // not the life of the object.
    client->setEnabled(false);
    KestronaManager::connectivityChangedEvent.raise(false);
    EXPECT_TRUE(MC::isConnected);
    client->setEnabled(true);
    KestronaManager::connectivityChangedEvent.raise(false);
    EXPECT_FALSE(MC::isConnected);
}

}  // namespace
