/*
 * Plays the map's online room panel through taps and reads back its labels, colours, coins and
 * popups. The fixture points the game server setting at a loopback server it owns, so a search
 * runs the real request path and each test picks the answer: a match, an empty body, or silence.
 * The room list is shared application data that tests edit in place before the step that should
 * notice the change. A search swaps the room view for the searching view, and a cancel, another
 * map or a result ends it.
 */
#include <chrono>
#include <string>

#include "core/GameColors.h"
#include "menus/MapFixture.h"
#include "online/OnlineSamples.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/ServerConfig.h"
#include "support/LoopbackServer.h"

namespace {

using MC = MultiplayerConnection;

// The map's online room against a game server on 127.0.0.1.
class MapRoomTest : public MapFixture {
protected:
    // Level 9 lies above the levels 7 and 8 that MapUnlockTest asks for the online mode and
    // Desert, so neither level lock gets in the way. Desert itself stays locked through its
    // progress of -1, which holds only because RacesCorrected is already set: the one-time repair
    // would open Desert.
    void prepare() override {
        engine::ServerConfig::reset();
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
        dc().setLevel(9);
        dc().setShouldDisplayTrainerForMap(false);
        progress(LevelType::Desert, -1);
        prefs().setBool("RacesCorrected", true);
        MC::CarData = onlinetest::someBike();
    }
    // The order matters: the engine and its HTTP client go down before the server they talk to,
    // since some tests leave a request that is never answered. The fixture's own teardown runs
    // last.
    void TearDown() override {
        engine::Engine::reset();
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        MapFixture::TearDown();
    }
    // Returns a reference to the shared list, so writing through it changes what the panel reads
    // next.
    static std::vector<MultiPlayerGameType>& rooms() { return ApplicationData::instance()->syncedData.gameTypes; }
    // A failed ASSERT in here returns from this helper only; the calling test goes on with its own
    // checks.
    void openOnline() {
        MenuScreens::displayMap(false);
        ASSERT_TRUE(ui().tap("scroll/picture/modes/Multiplayer"));
        ASSERT_TRUE(ui().shown("panels/roomInfo"));
    }
    // Frames with the network served between them, until the condition holds.
    template <typename F>
    bool settle(F done) {
        // The limit is wall time, not frames, because the answer comes over a real socket. A
        // time-out returns false instead of failing, so callers wrap the call in ASSERT_TRUE.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, 0.25f);
        }
        return true;
    }

    // GoogleTest builds a new fixture object for each test, so the request count starts from zero
    // and no prepared answer carries over.
    test::LoopbackServer server;
};

TEST_F(MapRoomTest, TheOnlineToggleShowsTheMapsRoom) {
    rooms()[0].Online = 37;
    openOnline();
    ASSERT_TRUE(MC::SelectedRoomType);
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[0].RoomID);
    EXPECT_EQ(ui().text("panels/roomInfo/title"), "<color=#5CC85C>Village Sprint</color>");
    EXPECT_EQ(ui().text("panels/roomInfo/online"), "37");
    EXPECT_EQ(ui().text("panels/roomInfo/prize"), "500");
    EXPECT_EQ(ui().text("panels/roomInfo/distance"), "2 KM");
    EXPECT_TRUE(ui().shown("panels/roomInfo/room/find"));
    EXPECT_FALSE(ui().shown("panels/roomInfo/room/lock"));
    EXPECT_EQ(dc().selectedGameType(), GameType::Multiplayer);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Multiplayer);
    EXPECT_FALSE(ui().shown("panels/online")) << "the room info closes the mode panels";
}

// Only the angle brackets are dropped, the letters of the tags stay, and the name is then cut:
// "size=200Big/size Village" is 24 characters. The colour tag around it is the panel's own. The
// distance is 5 km / 1.609344 = 3.106856 miles.
TEST_F(MapRoomTest, RoomTextsFromTheServerLoseTheirMarkUpAndMilesAreShownToo) {
    rooms()[0].Name = "<size=200>Big</size> Village Sprint and far too long a name";
    rooms()[0].TargetDistance = 5;
    dc().setSpeedUnitKMH(false);
    openOnline();
    EXPECT_EQ(ui().text("panels/roomInfo/title"), "<color=#5CC85C>size=200Big/size Village</color>");
    EXPECT_EQ(ui().text("panels/roomInfo/distance"), "3.106856 MI");
}

TEST_F(MapRoomTest, ALockedMapShowsTheLockInsteadOfTheFindButtonAndGreysItsPoint) {
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("maps/Desert"));
    // The point's fill shows the lock, while its line keeps the colour of an ordinary race point.
    EXPECT_EQ(pointColor(LevelType::Desert, "100", "bg"), GameColors::onlinePointLocked);
    EXPECT_EQ(pointColor(LevelType::Desert, "100", "line"), GameColors::racePointLine);
    ASSERT_TRUE(ui().toggle("scroll/picture/Desert/100", true));
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[1].RoomID);
    EXPECT_TRUE(ui().shown("panels/roomInfo/room/lock"));
    EXPECT_FALSE(ui().shown("panels/roomInfo/room/find"));
    // Desert's room also asks for VIP 1, yet the map's own lock is the one shown.
    EXPECT_FALSE(ui().shown("panels/roomInfo/room/vipLock"));
}

TEST_F(MapRoomTest, RoomPointsFollowTheVipLevel) {
    progress(LevelType::Desert, 0);
    MenuScreens::displayMap(false);
    ASSERT_TRUE(ui().tap("maps/Desert"));
    EXPECT_EQ(pointColor(LevelType::Desert, "100", "bg"), GameColors::onlinePointLocked) << "Desert's room asks VIP 1";
    dc().addVipPoint(10);
    // Raised by hand while the map stays open: the points must take their new colours from this
    // event, without a second showing.
    DataController::vipLevelChanged.raise();
    EXPECT_EQ(pointColor(LevelType::Desert, "100", "bg"), GameColors::onlinePointActive);
    EXPECT_EQ(pointColor(LevelType::Desert, "100", "line"), GameColors::onlinePointLine);
}

TEST_F(MapRoomTest, ARoomOutsideTheListKeepsThePanelsRoom) {
    openOnline();
    // The panel already holds room 0. Shrinking the vector leaves that element in place and puts
    // Desert's room, index 1, past the end.
    rooms().resize(1);
    ASSERT_TRUE(ui().tap("maps/Desert"));
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[0].RoomID);
    ASSERT_TRUE(ui().toggle("scroll/picture/Desert/100", true));
    EXPECT_TRUE(engine::Debug::contains("has no room 1; the room panel keeps its room"));
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[0].RoomID);
}

TEST_F(MapRoomTest, TheSearchIsRefusedWhenTheCoinsAreShortOfTheBet) {
    openOnline();
    // Leaves one coin less than the bet: with 1000 coins and a bet of 100, 901 go and 99 stay.
    dc().removeCoins(dc().coins() - (rooms()[0].Bet - 1), CoinTransactionType::UPGRADE);
    ASSERT_TRUE(ui().tap("panels/roomInfo/room/find"));
    EXPECT_FALSE(MC::isSearching);
    EXPECT_TRUE(ui().shown("panels/roomInfo/room"));
    EXPECT_FALSE(ui().shown("panels/roomInfo/searching"));
    EXPECT_EQ(openedPopup(), std::make_pair(std::string("Warning"), std::string("You do not have enough coins for this room. Visit the store?")));
    ASSERT_TRUE(popup().tap("buttons/1"));
    EXPECT_EQ(storePages, std::vector<StoreTypes>{StoreTypes::Coin});
    // Thirty frames give a request the chance to go out, so the count of 0 means that none was
    // sent.
    step(30);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(dc().coins(), rooms()[0].Bet - 1);
}

// Coins one short of the room's stake, exactly the stake and one more: the stake itself is enough.
TEST_F(MapRoomTest, ExactlyTheStakeIsEnoughToSearch) {
    // A search that gets no answer stays open, so its state can be read without racing the server.
    server.answer(MultiplayerConnection::kFindGamePath, test::Answer::neverAnswer());
    openOnline();
    const int32_t bet = rooms()[0].Bet;
    ASSERT_GT(bet, 0);
    for (const int32_t coins : {bet - 1, bet, bet + 1}) {
        SCOPED_TRACE(coins);
        dc().removeCoins(dc().coins() - coins, CoinTransactionType::UPGRADE);
        ASSERT_EQ(dc().coins(), coins);
        ASSERT_TRUE(ui().tap("panels/roomInfo/room/find"));
        const bool searches = coins >= bet;
        EXPECT_EQ(MC::isSearching, searches);
        EXPECT_EQ(ui().shown("panels/roomInfo/searching"), searches);
        EXPECT_EQ(openedPopup().first, searches ? "" : "Warning");
        // Each branch closes what its tap opened, so the next pass starts from the room view
        // again.
        if (searches) ASSERT_TRUE(ui().tap("panels/roomInfo/searching/cancel"));
        else ASSERT_TRUE(popup().tap("buttons/0"));
        EXPECT_FALSE(MC::isSearching);
        EXPECT_TRUE(ui().shown("panels/roomInfo/room"));
        // Keeps the next removal positive. After the refused pass the balance is bet - 1 + bet + 1
        // = 2 * bet, and the second pass removes bet to reach exactly the stake.
        dc().addCoins(bet + 1, CoinTransactionType::PUSH);
    }
}

// However the search ends, the room view comes back: here by the back key.
TEST_F(MapRoomTest, TheBackKeyEndsTheSearchWithTheRoomView) {
    server.answer(MultiplayerConnection::kFindGamePath, test::Answer::neverAnswer());
    openOnline();
    ASSERT_TRUE(ui().tap("panels/roomInfo/room/find"));
    step();
    ASSERT_TRUE(MC::isSearching);
    ASSERT_TRUE(ui().shown("panels/roomInfo/searching"));
    engine::Input::tapKey(engine::KeyCode::Escape);
    // The key press is handled in a frame, so nothing has changed until this step has run.
    step();
    EXPECT_FALSE(MC::isSearching);
    EXPECT_FALSE(ui().shown("panels/roomInfo/searching"));
    EXPECT_TRUE(ui().shown("panels/roomInfo/room"));
    EXPECT_TRUE(ui().shown("")) << "the key ended the search, not the map";
    EXPECT_EQ(menuState(), MenuState::MODESELECT);
}

TEST_F(MapRoomTest, AFoundGameTakesTheBetClosesTheStoreAndStartsTheOnlineRace) {
    server.answer(MultiplayerConnection::kFindGamePath, test::Answer::ok(onlinetest::matchJson().dump()));
    openOnline();
    // Read before the tap, so the later comparison covers the whole search and shows that the bet
    // was taken once.
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("panels/roomInfo/room/find"));
    EXPECT_TRUE(ui().shown("panels/roomInfo/searching"));
    EXPECT_FALSE(ui().shown("panels/roomInfo/room"));
    // The empty path is the map's own root; its hiding is the sign that the match was accepted.
    ASSERT_TRUE(settle([] { return !ui().shown(""); }));
    EXPECT_EQ(dc().coins(), coins - rooms()[0].Bet);
    EXPECT_EQ(storeHides, std::vector<bool>{true});
    EXPECT_FALSE(ui().shown("panels/roomInfo/searching"));
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Multiplayer);
    EXPECT_EQ(dc().selectedGameType(), GameType::Multiplayer);
    EXPECT_TRUE(LoadingController::isOpen());
    // The scene change is still waiting on its delayed call here, so the test can inspect the
    // state between match and race.
    EXPECT_TRUE(screen->isInvoking("loadSceneDelayed"));
}

TEST_F(MapRoomTest, NoGameFoundBringsTheRoomViewBackWithAnError) {
    // A successful reply with an empty body is how the server says that there is no opponent; it
    // is not a network failure.
    server.answer(MultiplayerConnection::kFindGamePath, test::Answer::ok(""));
    openOnline();
    ASSERT_TRUE(ui().tap("panels/roomInfo/room/find"));
    ASSERT_TRUE(settle([] { return !MC::isSearching; }));
    EXPECT_TRUE(ui().shown("panels/roomInfo/room"));
    EXPECT_FALSE(ui().shown("panels/roomInfo/searching"));
    EXPECT_EQ(openedPopup(), std::make_pair(std::string("Error"), std::string("No opponent was found. Please try again.")));
    ASSERT_TRUE(popup().tap("buttons/0"));
    EXPECT_TRUE(ui().shown("panels/roomInfo/room"));
    EXPECT_TRUE(ui().shown(""));
}

TEST_F(MapRoomTest, LeavingTheRoomCancelsTheSearch) {
    server.answer(MultiplayerConnection::kFindGamePath, test::Answer::neverAnswer());
    openOnline();
    ASSERT_TRUE(ui().tap("panels/roomInfo/room/find"));
    step();
    ASSERT_TRUE(MC::isSearching);

    // Choosing the same room again keeps it.
    screen->buttonMultiplayerClicked();
    EXPECT_TRUE(MC::isSearching);
    EXPECT_TRUE(ui().shown("panels/roomInfo/searching"));

    // Another map ends it and shows the room view again.
    ASSERT_TRUE(ui().tap("maps/Desert"));
    EXPECT_FALSE(MC::isSearching);
    // Either outcome is accepted: the room view is back, or the whole room panel is closed.
    EXPECT_TRUE(ui().shown("panels/roomInfo/room") || !ui().shown("panels/roomInfo"));
    // 360 frames leave room for a late start of the race to show itself.
    step(60 * 6);
    EXPECT_TRUE(ui().shown("")) << "the cancelled search never starts a race";
}

}  // namespace
