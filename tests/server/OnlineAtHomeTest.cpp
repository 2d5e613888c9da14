#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataControllerFixture.h"
#include "online/MultiplayerConnection.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "server/GameServer.h"
#include "server/ServerSamples.h"

namespace {

using namespace servertest;
using MC = MultiplayerConnection;

// Runs rematch routines as the race controller does, on its own object.
struct RaceHost : engine::Component {};

struct Identity {
    int32_t id = 0;
    std::string pass;
};

// The game's own client (the settings sync and MultiplayerConnection) against the game server,
// both on 127.0.0.1 in this process. Each player is a device of its own: an empty store and a
// fresh game.
class OnlineAtHomeTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        GameServer::Settings settings;
        std::string error;
        ASSERT_TRUE(GameServer::loadSettings(GameServer::defaultSettingsPath(), settings, error)) << error;
        server = std::make_unique<GameServer>(dir.path() + "/server.db", settings, [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            serverLog.push_back(line);
        });
        ASSERT_TRUE(server->ok()) << server->error();
        ASSERT_GT(server->bind("127.0.0.1", 0), 0);
        server->start();
        baseUrl = "http://127.0.0.1:" + std::to_string(server->port());
    }
    void TearDown() override {
        engine::Engine::reset();
        engine::Http::shutdown();
        server.reset();
        engine::ServerConfig::reset();
        DataControllerFixture::TearDown();
    }

    // A device that has never run the game: nothing stored, the game pointed at the server.
    void newDevice(const std::string& name) {
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        DataController::resetInstance();
        engine::ServerConfig::reset();
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, baseUrl);
        dc().setPlayerName(name);
        ready = notFound = 0;
        readyMatch.reset();
    }

    // The application object wakes with the scene's settings (no rooms yet) and syncs.
    ApplicationData* boot() {
        auto* go = engine::GameObject::create("ApplicationController");
        go->SetActive(false);
        auto* app = go->AddComponent<ApplicationData>();
        app->syncedData = SyncedData{};
        app->syncedData.versionCode = 1;
        go->SetActive(true);
        app->syncedData.Init();
        EXPECT_TRUE(settle([app] { return !app->syncedData.isSyncing() && engine::Routines::running() == 0; }));
        return app;
    }

    // Frames with game time moving by dt, waiting on the network between them, until done. The
    // bound only keeps a broken exchange from hanging the run.
    template <typename F>
    bool settle(F done, float dt = 0.25f) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, dt);
        }
        return true;
    }

    void listen() {
        MC::GameReady.add([this](std::shared_ptr<GameData> g) {
            ++ready;
            readyMatch = std::move(g);
        });
        MC::GameNotFound.add([this] { ++notFound; });
    }
    // Picks the room from the settings the server sent and searches as the lobby does.
    void search(ApplicationData* app, const MultiPlayerCarData& bike) {
        ASSERT_GE(app->syncedData.gameTypes.size(), 2u);
        MC::SelectedRoomType = app->syncedData.gameTypes[1];
        MC::CarData = bike;
        listen();
        MC::FindRandomOpponent();
        ASSERT_TRUE(settle([] { return !MC::isSearching; }));
    }
    void upload(const std::vector<uint8_t>& positions, const std::vector<uint8_t>& events) {
        MC::Instance()->SaveGame(positions, events, true, true);
        ASSERT_TRUE(settle([] { return engine::Routines::running() == 0 && engine::Http::pending() == 0; }));
    }
    Identity identity() { return {dc().user_id(), dc().pass()}; }

    void expectWholeRide(MultiplayerData& ride, const std::vector<CarPositionData>& samples) {
        ride.ResetIndexes();
        std::vector<CarPositionData> read;
        while (ride.HasPositionDataLeft()) read.push_back(*ride.GetNextOppponentPosition());
        EXPECT_EQ(read, samples);
        std::vector<uint8_t> events;
        while (ride.HasIngameDataLeft()) {
            auto record = ride.GetNextIngameData();
            ASSERT_NE(record, nullptr);
            const auto bytes = record->Serialize();
            events.insert(events.end(), bytes.begin(), bytes.end());
        }
        EXPECT_EQ(events, rideEvents());
    }

    testsupport::TempDir dir;
    std::unique_ptr<GameServer> server;
    std::string baseUrl;
    std::mutex logMutex;
    std::vector<std::string> serverLog;
    int ready = 0;
    int notFound = 0;
    std::shared_ptr<GameData> readyMatch;
};

TEST_F(OnlineAtHomeTest, TwoPlayersRaceEachOthersRidesThroughTheServer) {
    const std::vector<CarPositionData> rideOfB = {{0, -1.75f, 0, 0, 0}, {0.1f, -1.7f, 2.5f, 0.5f, 4}};

    // A syncs (a new id and password, the server's rooms) and finds nobody to race yet.
    newDevice("Anka");
    ApplicationData* app = boot();
    const Identity a = identity();
    ASSERT_GT(a.id, 0);
    ASSERT_FALSE(a.pass.empty());
    ASSERT_EQ(app->syncedData.gameTypes.size(), 4u);
    const MultiPlayerGameType room = app->syncedData.gameTypes[1];
    search(app, bikeOfA());
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(ready, 0);

    // A's ride of a race held on a match of its own, then uploaded.
    auto own = std::make_shared<GameData>();
    own->RoomID = room.RoomID;
    own->Seed = 4711;
    own->Speed = 1.25f;
    own->IsPlayer1 = true;
    MC::GameData = own;
    upload(ridePositions(samplesOfA()), rideEvents());

    // B, on another device, syncs to an id of its own, finds A's ride and gets it back whole.
    newDevice("Bora");
    app = boot();
    const Identity b = identity();
    ASSERT_GT(b.id, 0);
    EXPECT_NE(b.id, a.id);
    const int32_t coins = dc().coins();
    search(app, bikeOfB());
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(notFound, 0);
    const std::shared_ptr<GameData> match = MC::GameData;
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(readyMatch, match);
    EXPECT_EQ(match->RoomID, room.RoomID);
    EXPECT_EQ(match->Seed, 4711);
    EXPECT_EQ(match->Speed, 1.25f);
    EXPECT_FALSE(match->IsPlayer1);
    EXPECT_EQ(match->Opponent->UserID, a.id);
    EXPECT_EQ(match->Opponent->Name, "Anka");
    EXPECT_EQ(*MC::OpponentCarData(), bikeOfA());
    EXPECT_EQ(dc().coins(), coins - room.Bet);
    expectWholeRide(*match->MultiplayerData, samplesOfA());

    // B asks for a rematch as the race does: the same ride on a new match.
    auto* host = engine::GameObject::create("RaceHost")->AddComponent<RaceHost>();
    std::vector<bool> answers;
    host->startRoutine(MC::RematchOpponent([&](bool ok, std::shared_ptr<GameData>) { answers.push_back(ok); }));
    ASSERT_TRUE(settle([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_GT(MC::GameData->GameID, match->GameID);
    EXPECT_EQ(MC::GameData->Opponent->UserID, a.id);
    EXPECT_EQ(MC::GameData->MultiplayerData->OpponentPositions, ridePositions(samplesOfA()));

    // B's ride goes up on that match and comes back to A on A's traffic and A's side.
    upload(ridePositions(rideOfB), rideEvents());
    newDevice("Anka");
    dc().setUser_id(a.id);
    dc().setPass(a.pass);
    app = boot();
    EXPECT_EQ(dc().user_id(), a.id);
    EXPECT_EQ(dc().pass(), a.pass);
    search(app, bikeOfA());
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(MC::GameData->Opponent->UserID, b.id);
    EXPECT_EQ(MC::GameData->Opponent->Name, "Bora");
    EXPECT_EQ(*MC::OpponentCarData(), bikeOfB());
    EXPECT_EQ(MC::GameData->Seed, 4711);
    EXPECT_TRUE(MC::GameData->IsPlayer1);
    expectWholeRide(*MC::GameData->MultiplayerData, rideOfB);

    std::lock_guard lock(logMutex);
    for (const auto& line : serverLog) {
        EXPECT_EQ(line.find(a.pass), std::string::npos) << line;
        EXPECT_EQ(line.find(b.pass), std::string::npos) << line;
    }
}

TEST_F(OnlineAtHomeTest, AWrongPasswordEndsTheSearchAsNotFoundAndChangesNothing) {
    newDevice("Anka");
    boot();
    const Identity a = identity();
    newDevice("Bora");
    dc().setUser_id(a.id);
    dc().setPass("not-the-password");
    ApplicationData* app = boot();
    // The refused sync leaves the stored identity and the scene's settings alone.
    EXPECT_EQ(dc().user_id(), a.id);
    EXPECT_TRUE(app->syncedData.gameTypes.empty());

    app->syncedData.gameTypes = {MultiPlayerGameType{}, MultiPlayerGameType{}};
    app->syncedData.gameTypes[1].RoomID = 2;
    const int32_t coins = dc().coins();
    search(app, bikeOfB());
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(MC::GameData, nullptr);
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_TRUE(engine::Debug::contains("find game failed: ProtocolError 403"));
}

}  // namespace

namespace {

TEST_F(OnlineAtHomeTest, TheFirstPlayerOfAnEmptyServerRacesAHouseRiderAndBecomesTheNextOnesOpponent) {
    std::string error;
    ASSERT_TRUE(server->seedHouseRides(GameServer::defaultHouseRidesPath(), error)) << error;

    newDevice("Anka");
    ApplicationData* app = boot();
    const Identity a = identity();
    search(app, bikeOfA());
    ASSERT_EQ(ready, 1) << "a house rider waits in every room";
    EXPECT_EQ(notFound, 0);
    const std::shared_ptr<GameData> house = MC::GameData;
    EXPECT_LT(house->Opponent->UserID, 1);
    EXPECT_FALSE(house->Opponent->Name.empty());
    EXPECT_FALSE(house->IsPlayer1);

    // A's ride goes up on the house match, as the race screen sends it.
    upload(ridePositions(samplesOfA()), rideEvents());

    newDevice("Bora");
    app = boot();
    search(app, bikeOfB());
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(MC::GameData->Opponent->UserID, a.id);
    EXPECT_EQ(MC::GameData->Seed, house->Seed) << "A rode the house rider's traffic";
    expectWholeRide(*MC::GameData->MultiplayerData, samplesOfA());
}

}  // namespace
