/*
 * Exercises the game server from sign-in to match: a sync registers a player, a saved ride is
 * stored for a room, and a search hands the ride of another player to the caller. The fixture runs
 * a real server on a loopback port with its database in a temporary folder, so stop() followed by
 * start() is a restart on the same data. Form builders make a valid request and a test spoils one
 * field of it. Later tests skip the socket and call handle() directly, or prepare database and
 * settings files by hand. Log lines arrive from server threads, so the shared list is read under a
 * mutex.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "server/GameServer.h"
#include "server/ServerSamples.h"
#include "platform/Base64.h"
#include "platform/SqlitePreferenceStore.h"
#include "support/EngineFixture.h"

namespace {

using nlohmann::json;
using namespace servertest;

constexpr const char* kSync = "/cmd/sync";
constexpr const char* kFind = "/cmd/findgame";
constexpr const char* kSave = "/cmd/savegame";
// The form builders use this room unless told otherwise, which leaves room 1 free to serve as a
// room without rides.
constexpr int kRoom = 2;

// The default id of 0 is what a sync sends to be registered as a new player; the server's answer
// then fills in both fields.
struct Player {
    int32_t id = 0;
    std::string pass;
};

// Params is a multimap, so emplace alone would add a second value beside the first. The old one is
// erased to make this a replacement; the malformed-rides test uses a bare emplace when it wants a
// doubled field.
void set(httplib::Params& form, const std::string& name, const std::string& value) {
    form.erase(name);
    form.emplace(name, value);
}

class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    // Also called in the middle of a test after stop(). The database path stays the same, so the
    // new server finds what the old one stored, while the port may change and the client is
    // therefore built anew.
    void start() {
        GameServer::Settings settings;
        std::string error;
        ASSERT_TRUE(GameServer::loadSettings(GameServer::defaultSettingsPath(), settings, error)) << error;
        // The callback runs on server threads. It releases the mutex before notifying, so a waiter
        // that wakes up can take the lock at once.
        server = std::make_unique<GameServer>(dir.path() + "/server.db", settings, [this](const std::string& line) {
            {
                std::lock_guard lock(logMutex);
                logLines.push_back(line);
            }
            logged_.notify_all();
        });
        ASSERT_TRUE(server->ok()) << server->error();
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // server->port() tells which one it was.
        ASSERT_GT(server->bind("127.0.0.1", 0), 0);
        server->start();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    // The server must be gone before the fixture is destroyed. logMutex, logged_ and logLines are
    // declared after server and so are destroyed before it, and a late log line would otherwise
    // reach members that no longer exist.
    void stop() {
        client.reset();
        server.reset();
    }

    httplib::Result post(const std::string& path, const httplib::Params& form) { return client->Post(path, form); }

    // Looks once and does not wait, so it suits lines written before the answer was sent;
    // loggedSoon is for those that may come later.
    bool logged(const std::string& fragment) {
        std::lock_guard lock(logMutex);
        return hasLine(fragment);
    }
    // For lines the server writes after its answer has gone out.
    bool loggedSoon(const std::string& fragment) {
        std::unique_lock lock(logMutex);
        // The condition is tested before the first wait, so a line already in the list returns at
        // once; otherwise it is tested again after each wake-up, for at most ten seconds.
        return logged_.wait_for(lock, std::chrono::seconds(10), [&] { return hasLine(fragment); });
    }
    // Takes no lock, because both callers already hold logMutex and a std::mutex cannot be locked
    // twice by one thread. Any new caller has to lock it first.
    bool hasLine(const std::string& fragment) const {
        for (const auto& line : logLines)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
    void expectNeverLogged(const std::string& secret) {
        std::lock_guard lock(logMutex);
        for (const auto& line : logLines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }

    // The list of bikes is sent by repeating the cars[] field, which works because the form is a
    // multimap. The wins of 3 come back later as the opponent's wins, whereas the level of 7 does
    // not: a match shows the level sent with the ride.
    httplib::Params syncForm(const Player& p, const std::string& name, const std::string& type = "ALL") {
        return {{"user_id", std::to_string(p.id)}, {"pass", p.pass},        {"uuid", "device"},
                {"os", "android"},                 {"sync_type", type},     {"name", name},
                {"level", "7"},                    {"wins", "3"},           {"version", "46"},
                {"cars[]", "bike01"},              {"cars[]", "bike03"}};
    }
    // Registers by syncing with the default Player, whose id is 0. If no answer comes, the check
    // fails and an empty Player is returned, because an ASSERT_ cannot be used in a function that
    // returns a value.
    Player newPlayer(const std::string& name) {
        auto r = post(kSync, syncForm({}, name));
        EXPECT_TRUE(r && r->status == 200);
        if (!r) return {};
        const json answer = json::parse(r->body);
        return {answer.value("userID", 0), answer.value("pass", "")};
    }

    // A valid finished ride outside any match, which is what game_id 0 stands for. The seed of
    // -777, the speed of 1.5 and the first side are the values that the tests expect to find again
    // in the opponent's match.
    httplib::Params rideForm(const Player& p, const std::vector<uint8_t>& positions = ridePositions(samplesOfA()),
                             const MultiPlayerCarData& bike = bikeOfA()) {
        return {{"user_id", std::to_string(p.id)},
                {"user_level", "9"},
                {"version", "46"},
                {"multiplayer_version", "3"},
                {"game_id", "0"},
                {"room_id", std::to_string(kRoom)},
                {"seed", "-777"},
                {"speed", "1.5"},
                {"is_P1", "1"},
                {"did_win", "1"},
                {"did_finish", "1"},
                {"car_data", bike.toJsonText()},
                {"car_positions", engine::Base64::encode(positions)},
                {"ingame_data", engine::Base64::encode(rideEvents())},
                {"pass", p.pass}};
    }
    httplib::Params findForm(const Player& p, int room = kRoom) {
        return {{"user_id", std::to_string(p.id)},
                {"user_level", "4"},
                {"room_id", std::to_string(room)},
                {"car_data", bikeOfB().toJsonText()},
                {"multiplayer_version", "3"},
                {"pass", p.pass}};
    }
    // The opponent and the bike are copied from the match being repeated, so a test can break the
    // link between match and opponent by changing one field.
    httplib::Params rematchForm(const Player& p, const GameData& match) {
        return {{"user_id", std::to_string(p.id)},
                {"game_id", std::to_string(match.GameID)},
                {"room_id", std::to_string(match.RoomID)},
                {"car_data", bikeOfB().toJsonText()},
                {"opponent_id", std::to_string(match.Opponent->UserID)},
                {"opponent_car", match.Opponent->CarData->toJsonText()},
                {"type", "rematch"},
                {"multiplayer_version", "3"},
                {"pass", p.pass}};
    }

    // A search answer as the game reads it.
    GameData::Read read(const httplib::Result& r, std::shared_ptr<GameData>& match) {
        // Records a failure for a missing answer, a status other than 200 or an unreadable body,
        // but goes on, so the caller still gets a result. Nothing and Match both pass here, and
        // the caller says which of them it wants.
        EXPECT_TRUE(r);
        if (!r) return GameData::Read::Invalid;
        EXPECT_EQ(r->status, 200) << r->body;
        std::string error;
        const auto result = GameData::readAnswer(r->body, match, error);
        EXPECT_NE(result, GameData::Read::Invalid) << error;
        return result;
    }
    // match stays null if the search brought none, which is why callers that go on to use it check
    // the pointer first.
    std::shared_ptr<GameData> find(const Player& p, int room = kRoom) {
        std::shared_ptr<GameData> match;
        EXPECT_EQ(read(post(kFind, findForm(p, room)), match), GameData::Read::Match);
        return match;
    }

    testsupport::TempDir dir;
    std::unique_ptr<GameServer> server;
    std::unique_ptr<httplib::Client> client;
    std::mutex logMutex;
    // Belongs to logMutex and logLines: the log callback notifies it after each added line, and
    // loggedSoon waits on it.
    std::condition_variable logged_;
    std::vector<std::string> logLines;
};

TEST_F(GameServerTest, ANewPlayerGetsAnIdAPasswordAndTheShippedSettings) {
    GameServer::Settings shipped;
    std::string error;
    ASSERT_TRUE(GameServer::loadSettings(GameServer::defaultSettingsPath(), shipped, error));
    ASSERT_EQ(shipped.values.gameTypes.size(), 4u);

    auto r = post(kSync, syncForm({}, "Anka"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    SyncData answer;
    ASSERT_EQ(SyncData::fromJsonText(r->body, answer, error), SyncData::Read::Record) << error;
    EXPECT_GT(answer.userID, 0);
    ASSERT_TRUE(answer.pass);
    EXPECT_GE(answer.pass->size(), 32u);
    ASSERT_TRUE(answer.settings);
    EXPECT_EQ(answer.settings->toJson(), shipped.values.toJson());
    // This is the second entry of the list by position, not the room whose RoomID is 1.
    EXPECT_EQ(answer.settings->gameTypes.at(1).Level, LevelType::Desert);

    const Player anka{answer.userID, *answer.pass};
    const Player other = newPlayer("Bora");
    EXPECT_NE(other.id, anka.id);
    EXPECT_NE(other.pass, anka.pass);

    // A known player keeps the id and is not sent the password again; a USER sync has no settings.
    for (const char* type : {"ALL", "USER"}) {
        SCOPED_TRACE(type);
        auto again = post(kSync, syncForm(anka, "Anka", type));
        ASSERT_TRUE(again);
        ASSERT_EQ(again->status, 200);
        const json j = json::parse(again->body);
        EXPECT_EQ(j.at("userID"), anka.id);
        EXPECT_FALSE(j.contains("pass"));
        EXPECT_EQ(j.contains("settings"), std::string(type) == "ALL");
    }
    expectNeverLogged(anka.pass);
}

TEST_F(GameServerTest, ASearchFindsTheNewestRideOfAnotherPlayerInTheRoom) {
    // A name with a quote and SQL in it has to come back letter for letter, and the later searches
    // in the rides table have to work, which shows that the name is stored as plain data.
    const Player a = newPlayer("Anka'); DROP TABLE rides; --");
    const Player b = newPlayer("Bora");
    auto saved = post(kSave, rideForm(a));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;

    const auto match = find(b);
    ASSERT_NE(match, nullptr);
    EXPECT_GT(match->GameID, 0);
    EXPECT_EQ(match->RoomID, kRoom);
    EXPECT_EQ(match->Seed, -777);
    EXPECT_EQ(match->Speed, 1.5f);
    // A rode on the first side, so B starts on the other.
    EXPECT_FALSE(match->IsPlayer1);
    EXPECT_EQ(match->Opponent->UserID, a.id);
    EXPECT_EQ(match->Opponent->Name, "Anka'); DROP TABLE rides; --");
    // The 9 is the user_level of the ride form; the sync said 7 and the searcher says 4, so
    // neither of those was taken.
    EXPECT_EQ(match->Opponent->Level, 9);
    EXPECT_EQ(match->Opponent->Wins, 3);
    EXPECT_EQ(*match->Opponent->CarData, bikeOfA());
    EXPECT_EQ(match->MultiplayerData->OpponentPositions, ridePositions(samplesOfA()));
    EXPECT_EQ(match->MultiplayerData->IngameData, rideEvents());

    // A later ride of a third player is the one handed out next; a player's new ride replaces
    // their old one.
    const Player c = newPlayer("Cem");
    // A single sample, so this stream cannot be mistaken for the first ride of A. When A saves
    // again with it, the match must carry this stream and no longer the old one.
    const std::vector<CarPositionData> shorter = {{0, -1.75f, 0, 0, 0}};
    ASSERT_EQ(post(kSave, rideForm(c, ridePositions(shorter), bikeOfB()))->status, 200);
    EXPECT_EQ(find(b)->Opponent->UserID, c.id);
    ASSERT_EQ(post(kSave, rideForm(a, ridePositions(shorter)))->status, 200);
    const auto again = find(b);
    EXPECT_EQ(again->Opponent->UserID, a.id);
    EXPECT_EQ(again->MultiplayerData->OpponentPositions, ridePositions(shorter));
    // Each search opens a match of its own with a higher id, even when the opponent is the same as
    // before.
    EXPECT_GT(again->GameID, match->GameID);
}

TEST_F(GameServerTest, ASearchWithoutAnotherPlayersRideIsAnsweredNull) {
    const Player a = newPlayer("Anka");
    ASSERT_EQ(post(kSave, rideForm(a))->status, 200);
    const Player b = newPlayer("Bora");

    // Only A's own ride in room 2, and nothing at all in room 1.
    for (const auto& [who, room] : std::vector<std::pair<Player, int>>{{a, kRoom}, {b, 1}}) {
        auto r = post(kFind, findForm(who, room));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // The empty answer is the JSON word null with status 200, which the game reads as Nothing;
        // an unknown room is an error with status 400.
        EXPECT_EQ(r->body, "null");
        std::shared_ptr<GameData> match;
        EXPECT_EQ(read(r, match), GameData::Read::Nothing);
    }
    auto noRoom = post(kFind, findForm(b, 99));
    ASSERT_TRUE(noRoom);
    EXPECT_EQ(noRoom->status, 400);
    EXPECT_TRUE(logged("room_id: not a room of the settings"));
}

TEST_F(GameServerTest, ARematchHandsOutTheSameOpponentsRideOnlyForTheSearchersOwnMatch) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    const Player c = newPlayer("Cem");
    ASSERT_EQ(post(kSave, rideForm(a))->status, 200);
    const auto first = find(b);
    ASSERT_NE(first, nullptr);
    // C's ride is now the newest in the room, so a plain search by B would bring C. Getting A back
    // therefore shows that the rematch follows the old match and not the order of the rides.
    ASSERT_EQ(post(kSave, rideForm(c, ridePositions(samplesOfA()), bikeOfB()))->status, 200);

    std::shared_ptr<GameData> again;
    ASSERT_EQ(read(post(kFind, rematchForm(b, *first)), again), GameData::Read::Match);
    // The rematch is a new match with its own id, but it repeats the seed and the side, so both
    // riders meet the same conditions again.
    EXPECT_GT(again->GameID, first->GameID);
    EXPECT_EQ(again->Opponent->UserID, a.id);
    EXPECT_EQ(again->Seed, first->Seed);
    EXPECT_EQ(again->IsPlayer1, first->IsPlayer1);

    // One form comes from a player the match was not handed to, the other from its owner but with
    // an opponent who was not in it. Each breaks one half of the link between match, searcher and
    // opponent.
    httplib::Params othersMatch = rematchForm(c, *first);
    httplib::Params wrongOpponent = rematchForm(b, *first);
    set(wrongOpponent, "opponent_id", std::to_string(c.id));
    for (const auto& form : {othersMatch, wrongOpponent}) {
        auto r = post(kFind, form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << r->body;
    }
}

TEST_F(GameServerTest, ARideOfAHandedOutMatchKeepsThatMatchsTrafficAndSide) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    ASSERT_EQ(post(kSave, rideForm(a))->status, 200);
    const auto match = find(b);
    ASSERT_NE(match, nullptr);

    // The ride claims seed 1, speed 9 and the first side, all different from the match it names.
    // The server has to keep the match's own values instead: -777, 1.5 and the second side, since
    // A rode the first. When A then searches, the sides turn round once more and A gets IsPlayer1
    // true.
    httplib::Params ride = rideForm(b, ridePositions(samplesOfA()), bikeOfB());
    set(ride, "game_id", std::to_string(match->GameID));
    set(ride, "seed", "1");
    set(ride, "speed", "9");
    set(ride, "is_P1", "1");
    ASSERT_EQ(post(kSave, ride)->status, 200);
    const auto back = find(a);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Opponent->UserID, b.id);
    EXPECT_EQ(back->Seed, -777);
    EXPECT_EQ(back->Speed, 1.5f);
    EXPECT_TRUE(back->IsPlayer1);

    // Nobody uploads under a match handed to someone else, nor under their own match in another
    // room; nothing of either is kept.
    const Player c = newPlayer("Cem");
    // C names a match that was handed to B. The other form comes from B itself, but puts the match
    // of room 2 into room 1.
    httplib::Params stolen = rideForm(c);
    set(stolen, "game_id", std::to_string(match->GameID));
    httplib::Params elsewhere = rideForm(b, ridePositions(samplesOfA()), bikeOfB());
    set(elsewhere, "game_id", std::to_string(match->GameID));
    set(elsewhere, "room_id", "1");
    for (const auto& form : {stolen, elsewhere}) {
        auto r = post(kSave, form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400);
        EXPECT_EQ(r->body, "game_id: not a match of this player in this room");
    }
    // Room 1 is still empty for C, so the ride that B sent there under the match of room 2 was not
    // kept.
    EXPECT_EQ(post(kFind, findForm(c, 1))->body, "null");
    EXPECT_EQ(find(c)->Opponent->UserID, b.id);
}

// Tries three bad sign-ins against each kind of call: the password of another player, an id that
// was not given out, and id 0. That makes 3 x 3 + 2 = 11 cases, and each must end in 403.
TEST_F(GameServerTest, EveryCallRefusesAWrongOrMissingCredential) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    ASSERT_EQ(post(kSave, rideForm(a))->status, 200);
    const auto match = find(b);
    ASSERT_NE(match, nullptr);

    struct Case {
        std::string name;
        std::string path;
        httplib::Params form;
    };
    // The password is a real one, only not B's, so a server that merely looked for it among all
    // players would let this through.
    const Player wrongPass{b.id, a.pass};
    const Player unknown{b.id + 1000, b.pass};
    const Player noId{0, b.pass};
    std::vector<Case> cases;
    for (const auto& [who, label] : std::vector<std::pair<Player, std::string>>{
             {wrongPass, "wrong_pass"}, {unknown, "unknown_player"}, {noId, "no_player"}}) {
        cases.push_back({"find_" + label, kFind, findForm(who)});
        cases.push_back({"save_" + label, kSave, rideForm(who)});
        cases.push_back({"rematch_" + label, kFind, rematchForm(who, *match)});
        // A sync with id 0 is how a new player registers, so it is no wrong sign-in and is left
        // out.
        if (who.id != 0) cases.push_back({"sync_" + label, kSync, syncForm(who, "Thief")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = post(c.path, c.form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
        // The refusal must not give away A's password in its text.
        EXPECT_EQ(r->body.find(a.pass), std::string::npos);
    }
    // A missing field counts as a malformed request and gets 400, unlike a wrong password, which
    // gets 403.
    httplib::Params missing = findForm(b);
    missing.erase("pass");
    EXPECT_EQ(post(kFind, missing)->status, 400);

    // Nothing was kept or changed: B still finds A's ride and A's name stands.
    const auto still = find(b);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->Opponent->Name, "Anka");
    EXPECT_EQ(still->MultiplayerData->OpponentPositions, ridePositions(samplesOfA()));
    expectNeverLogged(a.pass);
    expectNeverLogged(b.pass);
}

TEST_F(GameServerTest, AnOversizedBodyIsRefusedUnread) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    httplib::Params big = rideForm(a);
    // Whole samples, so only the size is at fault.
    const std::vector<uint8_t> huge(GameServer::kMaxBodyBytes / 20 * 20, 0);
    set(big, "car_positions", engine::Base64::encode(huge));
    auto r = post(kSave, big);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    // The line may be written after the answer has gone out, so this has to wait for it and not
    // merely look.
    EXPECT_TRUE(loggedSoon("the body is over"));
    EXPECT_EQ(post(kFind, findForm(b))->body, "null");
}

TEST_F(GameServerTest, HostileOrMalformedRidesAreRefusedAndNothingIsKept) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    std::vector<uint8_t> nan = ridePositions(samplesOfA());
    // These four bytes are 0x7fc00000 in little-endian order, a quiet NaN, written over the second
    // float of the first sample. The length is unchanged, so only the value can be the reason for
    // the refusal.
    nan[4] = 0x00, nan[5] = 0x00, nan[6] = 0xc0, nan[7] = 0x7f;
    std::vector<uint8_t> cut = rideEvents();
    // One byte less leaves the last 11-byte record incomplete.
    cut.pop_back();

    struct Case {
        const char* name;
        const char* field;
        std::string value;
        const char* reason;
    };
    // Every value is wrong in one way only, so the expected reason names the check that has to
    // catch it. 21 bytes are one sample of 20 and one byte over; the event of type 9 is a full
    // record of 11 bytes with a plain 1.0 after its type; and 4294967296 is 2 to the power of 32,
    // one more than 32 bits can hold.
    const std::vector<Case> cases = {
        {"positions_not_base64", "car_positions", "%%%not*base64", "OpponentPositions: not Base64"},
        {"positions_not_finite", "car_positions", engine::Base64::encode(nan), "not a finite number"},
        {"positions_partial_sample", "car_positions", engine::Base64::encode(std::vector<uint8_t>(21, 1)),
         "not a whole number of 20-byte samples"},
        {"events_unknown_type", "ingame_data",
         engine::Base64::encode(std::vector<uint8_t>{9, 0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0}), "unknown record type 9"},
        {"events_cut_short", "ingame_data", engine::Base64::encode(cut), "not a whole number of 11-byte records"},
        {"bike_model_is_a_path", "car_data",
         [] {
             // Starts from a bike that other tests see accepted, so the model name is the only
             // thing wrong with it.
             auto bike = bikeOfA();
             bike.CarModel = "../../scenes/boot";
             return bike.toJsonText();
         }(),
         "not a plain model name"},
        {"bike_not_json", "car_data", "{\"CarModel\":", "car_data: not JSON"},
        {"no_bike", "car_data", "{}", "car_data: no bike model"},
        {"speed_not_a_number", "speed", "nan", "speed: not a number"},
        {"speed_out_of_range", "speed", "1e9", "speed: outside the traffic's range"},
        {"seed_too_large", "seed", "4294967296", "seed: not a whole number"},
        {"side_not_a_truth", "is_P1", "yes", "is_P1: not 0 or 1"},
        {"no_such_room", "room_id", "99", "room_id: not a room of the settings"},
        {"wrong_version", "multiplayer_version", "2", "multiplayer_version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Params form = rideForm(a);
        set(form, c.field, c.value);
        auto r = post(kSave, form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << r->body;
        EXPECT_TRUE(logged(c.reason)) << r->body;
    }
    httplib::Params twice = rideForm(a);
    // A second value for the same field, added without removing the first. Both rooms exist, so it
    // is the doubling that is refused and not a wrong room.
    twice.emplace("room_id", "1");
    EXPECT_EQ(post(kSave, twice)->status, 400);

    // B's search covers all the refused forms at once, since a single ride kept from any of them
    // in room 2 would turn up here.
    EXPECT_EQ(post(kFind, findForm(b))->body, "null");
}

TEST_F(GameServerTest, ARideOfARealRaceIsKeptAndHandedOutWhole) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    // Three minutes at ten samples a second: a form of some 50 KB, far beyond a small form.
    std::vector<CarPositionData> samples;
    // 1800 samples of 20 bytes are 36000 bytes, or 48000 characters in Base64. The last one is at
    // 179.9 s, and the remainders make the values vary from sample to sample, so a lost or swapped
    // piece changes the bytes compared below.
    for (int k = 0; k < 1800; ++k) {
        const float t = static_cast<float>(k) * 0.1f;
        samples.push_back({t, 1.75f - 0.002f * static_cast<float>(k % 500), 31.5f * t, 0.01f * static_cast<float>(k % 9),
                           static_cast<float>(k * 3)});
    }
    auto saved = post(kSave, rideForm(a, ridePositions(samples)));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    const auto match = find(b);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->MultiplayerData->OpponentPositions, ridePositions(samples));
    EXPECT_EQ(match->MultiplayerData->IngameData, rideEvents());
}

TEST_F(GameServerTest, PlayersCallingAtOnceAreEachServedWithTheirOwnRecords) {
    // This ride is there before the threads start, so even the first searcher has somebody else to
    // meet and an empty answer counts as a failure.
    const Player first = newPlayer("Anka");
    ASSERT_EQ(post(kSave, rideForm(first))->status, 200);
    constexpr int kPlayers = 16;
    // The three vectors get their full size in advance and each thread writes only at its own
    // index, so they need no lock. A vector that grew during the run would move its elements under
    // the other threads.
    std::vector<Player> players(kPlayers);
    std::vector<std::string> failures(kPlayers);
    std::vector<int32_t> opponents(kPlayers, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPlayers; ++i) {
        threads.emplace_back([&, i] {
            // Each thread uses a client of its own, so the calls travel over separate connections
            // and can really overlap at the server.
            httplib::Client own("127.0.0.1", server->port());
            auto joined = own.Post(kSync, syncForm({}, "Rider" + std::to_string(i)));
            if (!joined || joined->status != 200) {
                // Problems are written down here and checked after the join, so every rider is
                // reported under its own number.
                failures[i] = "sync";
                return;
            }
            const json answer = json::parse(joined->body);
            players[i] = {answer.value("userID", 0), answer.value("pass", "")};
            for (int round = 0; round < 5; ++round) {
                auto saved = own.Post(kSave, rideForm(players[i]));
                auto found = own.Post(kFind, findForm(players[i]));
                std::shared_ptr<GameData> match;
                std::string error;
                if (!saved || saved->status != 200 || !found || found->status != 200 ||
                    GameData::readAnswer(found->body, match, error) != GameData::Read::Match) {
                    failures[i] = "round " + std::to_string(round);
                    return;
                }
                opponents[i] = match->Opponent->UserID;
            }
        });
    }
    for (auto& t : threads) t.join();
    // The set starts with the first player's id, so the new riders must differ from it as well as
    // from one another.
    std::set<int32_t> ids{first.id};
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(failures[i], "");
        EXPECT_TRUE(ids.insert(players[i].id).second) << "every player has an id of their own";
        EXPECT_NE(opponents[i], players[i].id) << "nobody races their own ride";
        EXPECT_GT(opponents[i], 0);
    }
}

// Connections that say nothing, or a byte now and then, each hold a worker of their own; a
// player calling meanwhile is answered at once, well before any of them is let go.
TEST_F(GameServerTest, ConnectionsThatIdleOrTrickleDoNotHoldUpAnotherPlayer) {
    const Player a = newPlayer("Anka");
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Socket addresses hold port and host in network byte order, hence htons and htonl.
        to.sin_port = htons(static_cast<uint16_t>(server->port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        // Half of them begin a call and stop halfway through its first line.
        if (i % 2) ASSERT_EQ(::send(fd, "POST /cmd/sy", 12, MSG_NOSIGNAL), 12);
        // Kept open until the other player has been answered; closing them earlier would free the
        // server and leave nothing to test.
        held.push_back(fd);
    }
    httplib::Client other("127.0.0.1", server->port());
    // Shorter than the time the server gives a silent connection, so a wait for one fails here.
    other.set_read_timeout(1, 0);
    auto r = other.Post(kSync, syncForm(a, "Anka"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    for (int fd : held) ::close(fd);
}

TEST_F(GameServerTest, AnAbandonedRideIsAcceptedAndKeptAsNoOpponent) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    httplib::Params left = rideForm(a);
    // Without its two streams the ride has nothing to replay. The upload still succeeds with 200,
    // but a search in the room must not offer it.
    left.erase("car_positions");
    left.erase("ingame_data");
    EXPECT_EQ(post(kSave, left)->status, 200);
    EXPECT_EQ(post(kFind, findForm(b))->body, "null");
}

TEST_F(GameServerTest, PlayersAndRidesOutliveARestart) {
    const Player a = newPlayer("Anka");
    const Player b = newPlayer("Bora");
    ASSERT_EQ(post(kSave, rideForm(a))->status, 200);
    stop();
    start();
    const auto match = find(b);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->Opponent->UserID, a.id);
    EXPECT_EQ(match->MultiplayerData->OpponentPositions, ridePositions(samplesOfA()));
    // A player who joins after the restart gets a higher id than B, so the numbering also carries
    // on from the stored data and does not hand out an old id again.
    EXPECT_GT(newPlayer("Cem").id, b.id);
}

TEST(GameServerSettingsTest, ReadsASettingsFileOrAnObjectTemplateAndRefusesOthers) {
    testsupport::TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = dir.path() + "/" + name;
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete before its path is returned and opened for reading.
        std::ofstream(path) << text;
        return path;
    };
    GameServer::Settings settings;
    std::string error;
    ASSERT_TRUE(GameServer::loadSettings(
        write("rooms.json", R"({"gameTypes": [{"RoomID": 7, "Name": "Home", "Level": 1}], "versionCode": 2})"),
        settings, error))
        << error;
    ASSERT_EQ(settings.values.gameTypes.size(), 1u);
    EXPECT_EQ(settings.values.gameTypes[0].Level, LevelType::Desert);
    // What the file leaves out goes out as null, so the game keeps its own value.
    const json sent = json::parse(SyncedData::storedText(settings.values, settings.present));
    EXPECT_TRUE(sent.at("skus").is_null());
    EXPECT_EQ(sent.at("versionCode"), 2);

    // The order matters for the last entry only: error is declared outside the loop, and the check
    // after it reads the message that beyond_a_ride.json left behind.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"broken.json", "{"},
             {"wrong_kind.json", R"({"gameTypes": 3})"},
             {"no_settings.json", R"({"template": {"components": [{"type": "Other"}]}})"},
             {"template_not_object.json", R"({"template": 5})"},
             {"components_not_list.json", R"({"template": {"components": {"syncedData": {}}}})"},
             {"beyond_a_ride.json", R"({"gameTypes": [{"RoomID": 7, "TargetDistance": 2000000}]})"}}) {
        SCOPED_TRACE(name);
        // Emptied on each pass, because a message left from the file before would satisfy the
        // check for a reason.
        error.clear();
        EXPECT_FALSE(GameServer::loadSettings(write(name, text), settings, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(error.find("room 7: TargetDistance 2000000 km is beyond what a ride can hold"), std::string::npos)
        << error;
    EXPECT_FALSE(GameServer::loadSettings(dir.path() + "/missing.json", settings, error));
}

}  // namespace

namespace {

// The rooms of the shipped settings with their targets, by room id.
std::vector<MultiPlayerGameType> shippedRooms() {
    // EXPECT_ is used since the function returns a value. If loading fails, the failure is
    // recorded and the list holds whatever was read until then.
    GameServer::Settings shipped;
    std::string error;
    EXPECT_TRUE(GameServer::loadSettings(GameServer::defaultSettingsPath(), shipped, error)) << error;
    return shipped.values.gameTypes;
}

TEST_F(GameServerTest, AnEmptyServerHasAHouseRiderInEveryRoomWhoseRideReachesTheFinish) {
    const Player a = newPlayer("Anka");
    // Saved before the seeding, so that one room already has a ride of a real player and has to be
    // passed over.
    ASSERT_EQ(post(kSave, rideForm(a))->status, 200);
    std::string error;
    ASSERT_TRUE(server->seedHouseRides(GameServer::defaultHouseRidesPath(), error)) << error;

    const Player b = newPlayer("Bora");
    for (const MultiPlayerGameType& room : shippedRooms()) {
        SCOPED_TRACE(room.RoomID);
        const auto match = find(b, room.RoomID);
        ASSERT_NE(match, nullptr);
        if (room.RoomID == kRoom) {
            EXPECT_EQ(match->Opponent->UserID, a.id) << "a room with a ride keeps it";
            continue;
        }
        EXPECT_NE(match->Opponent->UserID, a.id);
        EXPECT_FALSE(match->Opponent->Name.empty());
        EXPECT_TRUE(MultiPlayerCarData::isPlainModel(match->Opponent->CarData->CarModel));
        EXPECT_FALSE(match->IsPlayer1) << "the house rides the first side";
        MultiplayerData& ride = *match->MultiplayerData;
        // Both start below 0, so a first sample at time 0 and distance 0 passes the comparisons.
        float lastTime = -1, lastZ = -1;
        // Reading moves the stream forward, so the loop goes through each sample once. Time must
        // rise strictly, while the distance may stand still but not fall.
        while (ride.HasPositionDataLeft()) {
            const auto sample = ride.GetNextOppponentPosition();
            EXPECT_GT(sample->Time, lastTime);
            EXPECT_GE(sample->PosZ, lastZ);
            EXPECT_FLOAT_EQ(sample->PosX, 1.75f);
            lastTime = sample->Time;
            lastZ = sample->PosZ;
        }
        // TargetDistance is in kilometres and PosZ in metres, so a target of 2 asks for a last
        // sample beyond 2000.
        EXPECT_GT(lastZ, room.TargetDistance * 1000.0f);
        ASSERT_TRUE(ride.HasIngameDataLeft());
        const auto finish = ride.GetNextIngameData();
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->DataType, IngameData::FINISH);
        // The finish is reported before the last sample, so the recorded ride goes on past the
        // line and does not break off at it.
        EXPECT_LT(finish->Time, lastTime);
        EXPECT_FALSE(ride.HasIngameDataLeft());
    }

    // The first player's ride on the house match is kept and becomes the room's newest.
    const auto house = find(b, 1);
    httplib::Params ride = rideForm(b);
    set(ride, "game_id", std::to_string(house->GameID));
    set(ride, "room_id", "1");
    ASSERT_EQ(post(kSave, ride)->status, 200);
    const Player c = newPlayer("Cem");
    EXPECT_EQ(find(c, 1)->Opponent->UserID, b.id);
    // The house rider still rides for the one who replaced it, and takes a rematch.
    EXPECT_EQ(find(b, 1)->Opponent->UserID, house->Opponent->UserID);
    std::shared_ptr<GameData> again;
    EXPECT_EQ(read(post(kFind, rematchForm(b, *house)), again), GameData::Read::Match);
    EXPECT_EQ(again->Opponent->UserID, house->Opponent->UserID);
}

TEST_F(GameServerTest, HouseRidersComeOnceAndNobodyCanSignInAsThem) {
    std::string error;
    ASSERT_TRUE(server->seedHouseRides(GameServer::defaultHouseRidesPath(), error)) << error;
    const Player b = newPlayer("Bora");
    const auto first = find(b, 1);
    // The old server is stopped before the log is cleared, so none of its lines can slip in
    // afterwards and be taken for lines of the second seeding.
    stop();
    {
        std::lock_guard lock(logMutex);
        logLines.clear();
    }
    start();
    // Seeding again on the same database must add nothing, since every room got its rider the
    // first time.
    ASSERT_TRUE(server->seedHouseRides(GameServer::defaultHouseRidesPath(), error)) << error;
    EXPECT_FALSE(logged("House rider")) << "rooms with rides get no new rider";
    EXPECT_EQ(b.id, 1) << "the players' ids start at 1 as before";
    // House riders have ids below 1, outside the range that players get, so they take no number
    // away from a player.
    EXPECT_LT(first->Opponent->UserID, 1);
    EXPECT_EQ(find(b, 1)->Opponent->UserID, first->Opponent->UserID);
    for (const char* pass : {"", "house", "0"}) {
        // The id is a real one from a match, which any opponent gets to see, so the refusal has to
        // come from the password check for each of the three values tried.
        auto r = post(kFind, findForm({first->Opponent->UserID, pass}, 1));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
    }
}

TEST_F(GameServerTest, AnUnusableHouseRidersFileIsRefusedAndKeepsNothing) {
    testsupport::TempDir files;
    const std::string bike = R"({"CarModel": "bike01", "CarPR": 100})";
    // Each text breaks one rule for a rider: readable JSON, at least one rider, a plain model
    // name, a bike, a name without control characters, and a speed above 0, without which no
    // finish is reached.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"broken", "{"},
        {"none", R"({"riders": []})"},
        {"path bike", R"({"riders": [{"Name": "X", "KmPerHour": 100, "CarData": {"CarModel": "../../x"}}]})"},
        {"no bike", R"({"riders": [{"Name": "X", "KmPerHour": 100}]})"},
        {"control name", R"({"riders": [{"Name": "X\nY", "KmPerHour": 100, "CarData": )" + bike + "}]}"},
        {"standing", R"({"riders": [{"Name": "X", "KmPerHour": 0, "CarData": )" + bike + "}]}"},
        {"missing", ""}};
    const Player b = newPlayer("Bora");
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const std::string path = files.path() + "/" + name + ".json";
        // The case with no text is not written at all, so the path leads to a file that does not
        // exist. In the raw strings the \n stays as two characters and becomes a line break only
        // when the JSON is read.
        if (!text.empty()) std::ofstream(path) << text;
        std::string error;
        EXPECT_FALSE(server->seedHouseRides(path, error));
        EXPECT_FALSE(error.empty());
        // The search runs after every file, so a rider kept from a half-accepted one is reported
        // under the case that brought it.
        EXPECT_EQ(post(kFind, findForm(b, 1))->body, "null");
    }
}

// A room as long as a ride can hold, ridden by the slowest house rider: the ride still fits in
// what the game reads; a room beyond it is refused before anything is seeded.
TEST(GameServerHouseRideTest, ARoomAtTheLongestTargetIsSeededWithARideTheGameTakesAndOneBeyondIsRefused) {
    testsupport::TempDir dir;
    const std::string riders = dir.path() + "/slow.json";
    std::ofstream(riders) << R"({"riders": [{"Name": "Slow", "KmPerHour": 30, "CarData": {"CarModel": "bike01"}}]})";
    // The first value sits exactly on the limit and the second one kilometre above it, which pins
    // the comparison; the third is far beyond.
    for (const int32_t target : {GameServer::maxTargetDistance(), GameServer::maxTargetDistance() + 1, 2000000}) {
        SCOPED_TRACE(target);
        GameServer::Settings settings;
        settings.values.gameTypes = {MultiPlayerGameType{}};
        settings.values.gameTypes[0].RoomID = 7;
        settings.values.gameTypes[0].TargetDistance = target;
        // Declared before the server, so it is destroyed after it and the callback's reference
        // stays valid for as long as the server can log.
        std::vector<std::string> lines;
        // Every target gets a database file of its own, so that a ride seeded for one cannot be
        // found in the next pass.
        GameServer server(dir.path() + "/" + std::to_string(target) + ".db", settings,
                          [&](const std::string& line) { lines.push_back(line); });
        ASSERT_TRUE(server.ok());
        std::string error;
        const bool seeded = server.seedHouseRides(riders, error);
        // handle() runs the request without a socket, so this server is neither bound nor started.
        // The new player is needed because a search asks for an id and a password.
        auto player = server.handle(kSync, {{"user_id", "0"}, {"sync_type", "USER"}});
        ASSERT_EQ(player.status, 200);
        const json answer = json::parse(player.body);
        auto found = server.handle(kFind, {{"user_id", std::to_string(answer.at("userID").get<int>())},
                                           {"pass", answer.at("pass").get<std::string>()},
                                           {"room_id", "7"},
                                           {"multiplayer_version", "3"}});
        ASSERT_EQ(found.status, 200);
        if (target > GameServer::maxTargetDistance()) {
            EXPECT_FALSE(seeded);
            EXPECT_NE(error.find("beyond what a ride can hold"), std::string::npos) << error;
            EXPECT_EQ(found.body, "null") << "nothing was kept";
            continue;
        }
        ASSERT_TRUE(seeded) << error;
        std::shared_ptr<GameData> match;
        ASSERT_EQ(GameData::readAnswer(found.body, match, error), GameData::Read::Match) << error;
        const auto& positions = match->MultiplayerData->OpponentPositions;
        EXPECT_LE(positions.size(), MultiplayerData::kMaxStreamBytes);
        std::array<uint8_t, CarPositionData::LENGTH> bytes{};
        // Copies the last LENGTH bytes of the stream, which are its final sample, and reads them
        // back as one. The ride therefore has to pass the target within the size limit checked
        // above and may not be cut off to fit.
        std::memcpy(bytes.data(), positions.data() + positions.size() - bytes.size(), bytes.size());
        EXPECT_GT(CarPositionData(bytes).PosZ, static_cast<float>(target) * 1000.0f);
    }
}

// The count of tables named `name` in the SQLite file, read without changing it.
int tablesNamed(const std::string& path, const std::string& name) {
    sqlite3* db = nullptr;
    // Stays at -1 if the file cannot be opened or read, so a failed look is not mistaken for a
    // count of 0.
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_schema WHERE name = ?", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW) count = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    // SQLite wants the handle closed even when opening failed, so this stands outside the
    // condition.
    sqlite3_close(db);
    return count;
}

TEST(GameServerStoreTest, ADatabaseThatIsNotTheServersOwnIsRefusedAndLeftAsItWas) {
    testsupport::TempDir dir;
    GameServer::Settings settings;
    std::string error;
    ASSERT_TRUE(GameServer::loadSettings(GameServer::defaultSettingsPath(), settings, error)) << error;

    // The game's own preference store, as the game leaves it.
    const std::string gameDir = dir.path() + "/game";
    {
        engine::SqlitePreferenceStore prefs(gameDir);
        prefs.setInt("coins", 1234);
    }
    // The same schema without the game's mark, as a copy made by another tool could be.
    const std::string bare = dir.path() + "/bare.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(bare.c_str(), &db), SQLITE_OK);
        // A sound SQLite file with a table of somebody else's, so the server cannot go by whether
        // the file opens but has to look at what it is.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value BLOB)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string text = dir.path() + "/notes.db";
    std::ofstream(text) << "not a database at all, but long enough to be looked at as one by SQLite\n";

    for (const std::string& path : {gameDir + "/" + engine::SqlitePreferenceStore::kDatabaseFile, bare, text}) {
        SCOPED_TRACE(path);
        GameServer server(path, settings, [](const std::string&) {});
        EXPECT_FALSE(server.ok());
        EXPECT_NE(server.error().find("cannot use " + path), std::string::npos) << server.error();
        // SQLite cannot read the text file as a database, so it gets only the general message, and
        // there are no tables in it to count.
        if (path != text) {
            EXPECT_NE(server.error().find("not a Vantoria server database"), std::string::npos) << server.error();
            EXPECT_EQ(tablesNamed(path, "users"), 0) << "nothing of the server's was added";
            EXPECT_EQ(tablesNamed(path, "prefs"), 1);
        }
    }
    // Opens the game's store once more and reads the coins back, which shows that the refused
    // server left the content alone and not just the table names.
    engine::SqlitePreferenceStore prefs(gameDir);
    EXPECT_EQ(prefs.getInt("coins"), 1234);
}

// A database kept by an earlier server, whose rides hold their streams as bytes, is taken as it
// is: its players sign in and its rides are handed out whole.
TEST(GameServerStoreTest, RidesKeptByAnEarlierServerAreHandedOutWhole) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/earlier.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // Written out by hand and not made by the server, so the test keeps describing the older
        // layout even when the server's own tables change. SQLite stores application_id in the
        // file's header, where a program can recognise its own files. The single user inserted at
        // the end gets id 1.
        const char* schema =
            "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, pass_hash BLOB NOT NULL, name TEXT NOT NULL,"
            " level INTEGER NOT NULL, wins INTEGER NOT NULL);"
            "CREATE TABLE rides (user_id INTEGER NOT NULL REFERENCES users(id), room_id INTEGER NOT NULL,"
            " seq INTEGER NOT NULL, user_level INTEGER NOT NULL, seed INTEGER NOT NULL, speed REAL NOT NULL,"
            " is_p1 INTEGER NOT NULL, did_win INTEGER NOT NULL, did_finish INTEGER NOT NULL, car_data TEXT NOT NULL,"
            " positions BLOB NOT NULL, events BLOB, PRIMARY KEY (user_id, room_id));"
            "CREATE INDEX rides_by_room ON rides (room_id, seq);"
            "CREATE TABLE games (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
            " room_id INTEGER NOT NULL, opponent_id INTEGER NOT NULL REFERENCES users(id), seed INTEGER NOT NULL,"
            " speed REAL NOT NULL, is_p1 INTEGER NOT NULL);"
            "PRAGMA application_id = 1448366934;"
            "INSERT INTO users (pass_hash, name, level, wins) VALUES (zeroblob(32), 'Anka', 9, 3);";
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_stmt* s = nullptr;
        // The fixed values are user 1, room 2, order number 1, level 9, seed -777, speed 1.5, and
        // 1 for first side, win and finish. The three open places take the bike and the two
        // streams, which are stored as raw bytes and not as Base64 text.
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO rides VALUES (1, 2, 1, 9, -777, 1.5, 1, 1, 1, ?, ?, ?)", -1, &s,
                                     nullptr),
                  SQLITE_OK);
        const std::string bike = bikeOfA().toJsonText();
        const auto positions = ridePositions(samplesOfA());
        const auto events = rideEvents();
        // SQLite counts these places from 1, and SQLITE_TRANSIENT makes it take its own copy of
        // the data.
        sqlite3_bind_text(s, 1, bike.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 2, positions.data(), static_cast<int>(positions.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s, 3, events.data(), static_cast<int>(events.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        // Statement and connection are both closed before the server opens the file, so the row is
        // on disk and no lock is left on it.
        sqlite3_close(db);
    }
    GameServer::Settings settings;
    std::string error;
    ASSERT_TRUE(GameServer::loadSettings(GameServer::defaultSettingsPath(), settings, error)) << error;
    GameServer server(path, settings, [](const std::string&) {});
    ASSERT_TRUE(server.ok()) << server.error();
    auto joined = server.handle(kSync, {{"user_id", "0"}, {"sync_type", "USER"}});
    ASSERT_EQ(joined.status, 200);
    const json b = json::parse(joined.body);
    // The old table already used id 1, so the first player to join through the new server must be
    // number 2. The search below relies on it.
    EXPECT_EQ(b.at("userID"), 2);
    auto found = server.handle(kFind, {{"user_id", "2"},
                                       {"pass", b.at("pass").get<std::string>()},
                                       {"room_id", std::to_string(kRoom)},
                                       {"multiplayer_version", "3"}});
    ASSERT_EQ(found.status, 200) << found.body;
    std::shared_ptr<GameData> match;
    ASSERT_EQ(GameData::readAnswer(found.body, match, error), GameData::Read::Match) << error;
    EXPECT_EQ(match->Opponent->Name, "Anka");
    EXPECT_EQ(match->Opponent->Wins, 3);
    // Bike, positions and events are compared with the values bound above, so any change made
    // while reading the old rows would show.
    EXPECT_EQ(*match->Opponent->CarData, bikeOfA());
    EXPECT_EQ(match->MultiplayerData->OpponentPositions, ridePositions(samplesOfA()));
    EXPECT_EQ(match->MultiplayerData->IngameData, rideEvents());
    EXPECT_EQ(match->Seed, -777);
}

}  // namespace
