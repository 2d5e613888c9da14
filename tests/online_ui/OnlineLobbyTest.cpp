/*
 * Drives the online lobby by tapping its controls and stepping frames while a scripted server
 * answers, stalls or holds the find-game request, then checks the screen, the coins and the static
 * state behind them. The usual path is to script the answer, open the lobby, pick a room card, tap
 * find, and let frames and network activity run until the search flag drops. The answer has to be
 * scripted before the tap, because the tap sends the request. Cards are addressed by map name and
 * rooms by index, and the two orders differ. Further fixtures cover leaving in mid-search, the
 * exact stake and the level locks.
 */
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "LobbyFixture.h"

namespace {

class OnlineLobbyTest : public LobbyFixture {};

// The entries are callables that are set as soon as the menu scene is up, while the lobby itself
// is still closed. After LoadScene, one step gives the change a frame to happen; an entry still
// set then would lead into a lobby that is gone.
TEST_F(OnlineLobbyTest, TheMenuSceneFillsTheLobbysEntries) {
    EXPECT_TRUE(MenuScreens::onlineLobby.display && MenuScreens::onlineLobby.hide && MenuScreens::onlineLobby.backClicked);
    EXPECT_TRUE(MenuScreens::cancelFindOpponent);
    EXPECT_FALSE(OnlineRacesController::isOpen());
    engine::SceneManager::LoadScene("game");
    step();
    EXPECT_FALSE(MenuScreens::onlineLobby.display) << "the lobby clears its entries when it goes";
    EXPECT_FALSE(MenuScreens::cancelFindOpponent);
}

TEST_F(OnlineLobbyTest, EachCardShowsItsRoomFromTheSettings) {
    // The room is changed before the lobby opens, so the cards have to take these values from the
    // settings when they are shown.
    rooms()[0].Online = 37;
    rooms()[0].Name = "<b>Village</b> Sprint and a name far longer than a card";
    openLobby();
    EXPECT_EQ(MenuController::menuState, MenuState::ONLINE_RACES_MENU);
    EXPECT_FALSE(ui().shown("searching"));
    struct Card {
        const char* map;
        size_t room;
    };
    // The pairing is by hand because card order and room order differ: Winter is room 3 and City
    // is room 2.
    for (const Card& c : {Card{"Village", 0}, Card{"Desert", 1}, Card{"Winter", 3}, Card{"City", 2}}) {
        SCOPED_TRACE(c.map);
        const MultiPlayerGameType& room = rooms()[c.room];
        const std::string at = card(c.map);
        EXPECT_EQ(ui().text(at + "/titleBack/userCount"), std::to_string(room.Online));
        EXPECT_EQ(ui().text(at + "/bottomBar/distance"), std::to_string(room.TargetDistance) + ".0 KM");
        EXPECT_EQ(ui().text(at + "/bottomBar/prize"), "<color=#f2c50f>" + std::to_string(room.Bet) + "©</color>");
        const engine::Text* title = ui().object(at + "/titleBack/title")->GetComponent<engine::Text>();
        // Room colours run from 0 to 255 and text colours from 0 to 1, so a channel of 51 must
        // come out as 0.2.
        EXPECT_FLOAT_EQ(title->color.r, room.Color.r / 255.0f);
        EXPECT_FLOAT_EQ(title->color.b, room.Color.b / 255.0f);
    }
    // Only the angle brackets go, so "<b>Village</b>" becomes "bVillage/b". The cap then keeps 24
    // characters, the last of them the space after "a".
    EXPECT_EQ(ui().text(card("Village") + "/titleBack/title"), "bVillage/b Sprint and a ") << "no mark-up, capped";
    EXPECT_EQ(ui().text(card("Desert") + "/titleBack/title"), "Desert Dash");
    // Nothing has been tapped yet: opening the lobby lights the Village card and selects its room
    // by itself. The assert below stops the test before an empty selection is read.
    EXPECT_TRUE(ui().object(card("Village"))->GetComponent<engine::Toggle>()->isOn());
    ASSERT_TRUE(MC::SelectedRoomType);
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[0].RoomID);
}

TEST_F(OnlineLobbyTest, PickingARoomSelectsItAndTheLobbyOpensOnItAgain) {
    openLobby();
    ASSERT_TRUE(ui().tap(card("City")));
    EXPECT_EQ(lobby->lastSelectedMap, LevelType::City);
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[2].RoomID);
    // Village was lit when the lobby opened, so this shows that a pick puts out the card lit
    // before it.
    EXPECT_FALSE(ui().object(card("Village"))->GetComponent<engine::Toggle>()->isOn());

    ASSERT_TRUE(ui().tap("back"));
    EXPECT_FALSE(OnlineRacesController::isOpen());
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    // The selection is shared with the map, so it is moved to room 0 while the lobby is closed.
    // Reopening must light City from the remembered map and also write room 2 back; with the card
    // alone restored, the player would see City and bet on Village.
    MC::SelectedRoomType = rooms()[0];
    openLobby();
    EXPECT_TRUE(ui().object(card("City"))->GetComponent<engine::Toggle>()->isOn());
    // The card that is lit is the room the search bets on.
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[2].RoomID);
}

// Two flags drive the two tips. The first coach clears the trainer flag and leaves the map
// tutorial flag set, which lets the first pick bring the room tip; the tap on find clears that
// second flag.
TEST_F(OnlineLobbyTest, TheFirstVisitBringsTheCoachAndTheRoomTipFollowsTheFirstPick) {
    dc().setShouldDisplayTrainerForOnlineMode(true);
    openLobby();
    // The coach does not come in the frame that opens the lobby, but within the next 30 steps.
    EXPECT_TRUE(coaches.empty());
    step(30);
    ASSERT_EQ(coaches.size(), 1u);
    EXPECT_EQ(coaches[0], std::make_pair(OnlineRacesController::kCoachFirstRaceFromMap, std::string("button")));
    EXPECT_FALSE(dc().shouldDisplayTrainerForOnlineMode());
    EXPECT_TRUE(dc().shouldDisplayTutorialForOnlineModeMap());
    ASSERT_TRUE(ui().tap(card("Desert")));
    ASSERT_EQ(coaches.size(), 2u);
    EXPECT_EQ(coaches[1].first, OnlineRacesController::kCoachOnlineRoom);
    // A request left pending keeps the search from finishing, so the flag checked below can only
    // have been cleared by the tap.
    server.answer(MC::kFindGamePath, test::Answer::neverAnswer());
    ASSERT_TRUE(ui().tap("find/button"));
    EXPECT_FALSE(dc().shouldDisplayTutorialForOnlineModeMap());
}

TEST_F(OnlineLobbyTest, AFoundMatchTakesTheBetOnceAndStartsTheRaceOnTheRoomsMap) {
    server.answer(MC::kFindGamePath, test::Answer::ok(onlinetest::matchJson().dump()));
    openLobby();
    ASSERT_TRUE(ui().tap(card("Desert")));
    // The balance is read after the pick and before the search, so the difference checked later is
    // the bet alone.
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("find/button"));
    EXPECT_TRUE(ui().shown("searching"));
    EXPECT_EQ(ui().text("find/button/label"), "Cancel");
    EXPECT_FALSE(shellButtonUsable(MenuController::instance()->garageButtonGO));
    // The search flag drops when the answer has been handled, so the checks below see the state
    // after the match was taken.
    ASSERT_TRUE(settle([] { return !MC::isSearching; }));
    EXPECT_EQ(dc().coins(), coins - rooms()[1].Bet);
    EXPECT_FALSE(OnlineRacesController::isOpen());
    EXPECT_EQ(storeHides, std::vector<bool>{true});
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Multiplayer);
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Desert);
    EXPECT_EQ(dc().selectedLevel(), LevelType::Desert);
    EXPECT_TRUE(LoadingController::isOpen());
    EXPECT_TRUE(lobby->isInvoking("loadSceneDelayed"));
    // The map and the lobby can each schedule a delayed load under the same name. Only the one
    // whose search found the match may do so.
    EXPECT_FALSE(MapController::instance()->isInvoking("loadSceneDelayed")) << "the map's room did not search";

    const std::vector<test::RecordedRequest> searches = findRequests();
    ASSERT_EQ(searches.size(), 1u);
    // The request must carry the id of the tapped room, not its index or the room selected on
    // opening.
    EXPECT_EQ(searches[0].formValues("room_id"), std::vector<std::string>{std::to_string(rooms()[1].RoomID)});
    // The delay is in seconds and a step is a sixtieth of one, so a delay of 1.5 would give 90
    // steps. The 2 extra cover the fraction lost in the cast and the frame of the scene change.
    step(static_cast<int>(OnlineRacesController::kRaceStartDelay * 60) + 2);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "game");
}

TEST_F(OnlineLobbyTest, NoOpponentShowsTheErrorOnceAndTheButtonOffersANewSearch) {
    // The server answers successfully with a JSON null, which stands for no match. This is a
    // different case from a request that fails.
    server.answer(MC::kFindGamePath, test::Answer::ok("null"));
    openLobby();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("find/button"));
    ASSERT_TRUE(settle([] { return !MC::isSearching; }));
    EXPECT_EQ(openedPopup(), std::make_pair(std::string("Error"), std::string("No opponent was found. Please try again.")));
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(ui().text("find/button/label"), "Find opponent");
    EXPECT_TRUE(shellButtonUsable(MenuController::instance()->garageButtonGO));
    EXPECT_TRUE(shellButtonUsable(MenuController::instance()->backButtonGO));
    EXPECT_FALSE(ui().shown("searching"));
    // Closing the popup must leave none open. Had the map reacted to the same failed search, a
    // second popup would still be there.
    ASSERT_TRUE(popup().tap("buttons/0"));
    EXPECT_FALSE(PopupController::isOpen()) << "one popup: the map's room kept out of the lobby's search";

    ASSERT_TRUE(ui().tap("find/button"));
    EXPECT_TRUE(MC::isSearching) << "the button searches again";
}

TEST_F(OnlineLobbyTest, FindThenCancelLeavesNoSearchAndTakesNoCoins) {
    server.answer(MC::kFindGamePath, test::Answer::neverAnswer());
    openLobby();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("find/button"));
    ASSERT_TRUE(MC::isSearching);
    // The same button starts and cancels, depending on whether a search is running.
    ASSERT_TRUE(ui().tap("find/button"));
    EXPECT_FALSE(MC::isSearching);
    EXPECT_FALSE(ui().shown("searching"));
    EXPECT_EQ(ui().text("find/button/label"), "Find opponent");
    EXPECT_TRUE(shellButtonUsable(MenuController::instance()->garageButtonGO));
    // Ten seconds of frames give a late result of the cancelled search time to show up as lost
    // coins or a closed lobby.
    step(600);
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_TRUE(OnlineRacesController::isOpen());
}

TEST_F(OnlineLobbyTest, TheBackKeyCancelsARunningSearchAndTheButtonReadsFindAgain) {
    server.answer(MC::kFindGamePath, test::Answer::neverAnswer());
    openLobby();
    ASSERT_TRUE(ui().tap("find/button"));
    engine::Input::tapKey(engine::KeyCode::Escape);
    // The key press is acted on during a frame, so nothing has been cancelled until this step has
    // run.
    step();
    EXPECT_FALSE(MC::isSearching);
    EXPECT_TRUE(OnlineRacesController::isOpen());
    EXPECT_EQ(ui().text("find/button/label"), "Find opponent");
    EXPECT_TRUE(shellButtonUsable(MenuController::instance()->backButtonGO));
}

TEST_F(OnlineLobbyTest, PickingAnotherRoomDuringASearchEndsThatSearch) {
    server.answer(MC::kFindGamePath, test::Answer::neverAnswer());
    openLobby();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("find/button"));
    // The search started in the room selected on opening. If it went on after this pick, a match
    // found for that room would be charged and raced with Desert's settings.
    ASSERT_TRUE(ui().tap(card("Desert")));
    EXPECT_FALSE(MC::isSearching) << "the bet and the race belong to the room searched in";
    EXPECT_EQ(MC::SelectedRoomType->RoomID, rooms()[1].RoomID);
    EXPECT_EQ(dc().coins(), coins);
}

TEST_F(OnlineLobbyTest, TheSearchWaitsForTheBetInCoins) {
    openLobby();
    ASSERT_TRUE(ui().tap(card("Desert")));
    // Leaves the player one coin short: with 1000 coins and a bet of 200 it removes 801 and leaves
    // 199.
    dc().removeCoins(dc().coins() - (rooms()[1].Bet - 1), CoinTransactionType::UPGRADE);
    ASSERT_TRUE(ui().tap("find/button"));
    EXPECT_FALSE(MC::isSearching);
    EXPECT_FALSE(ui().shown("searching"));
    EXPECT_EQ(openedPopup(), std::make_pair(std::string("Warning"),
                                            std::string("You do not have enough coins for this room. Visit the store?")));
    // The second button accepts the offer and must open the store on its coin page.
    ASSERT_TRUE(popup().tap("buttons/1"));
    EXPECT_EQ(storePages, std::vector<StoreTypes>{StoreTypes::Coin});
    // A request sent in spite of the warning would reach the server during these steps.
    step(30);
    EXPECT_TRUE(findRequests().empty());
    EXPECT_EQ(dc().coins(), rooms()[1].Bet - 1);
}

// Here the search starts from the map and the lobby is never opened. Both controllers exist in the
// menu scene, so the closed lobby must ignore a match that is not its own.
TEST_F(OnlineLobbyTest, TheMapsRoomSearchIsNotTakenOverByTheClosedLobby) {
    server.answer(MC::kFindGamePath, test::Answer::ok(onlinetest::matchJson().dump()));
    MenuScreens::displayMap(false);
    MC::SelectedRoomType = rooms()[0];
    MC::FindRandomOpponent();
    ASSERT_TRUE(settle([] { return !MC::isSearching; }));
    EXPECT_FALSE(lobby->isInvoking("loadSceneDelayed"));
    EXPECT_TRUE(MapController::instance()->isInvoking("loadSceneDelayed"));
}

// A search under way, with the server holding its match until the test lets it go.
class OnlineLobbyLeaveTest : public LobbyFixture {
protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        // The handler must be copyable and may run more than once, so it holds a shared future by
        // value; a plain future can only be moved.
        std::shared_future<void> held = release_.get_future().share();
        server.answer(MC::kFindGamePath, [held](const test::RecordedRequest&) {
            // The wait is bounded, so a test that stops before releasing the match cannot block
            // the server for good.
            held.wait_for(std::chrono::seconds(10));
            return test::Answer::ok(onlinetest::matchJson().dump());
        });
    }
    // Releases before the base teardown, or a handler still waiting could hold things up for as
    // long as ten seconds.
    void TearDown() override {
        releaseMatch();
        LobbyFixture::TearDown();
    }
    // Tests release the match themselves and TearDown does it again. The flag makes the second
    // call harmless, since setting a promise twice throws.
    void releaseMatch() {
        if (released_) return;
        released_ = true;
        release_.set_value();
    }
    // Starts a search in the Desert room and waits until the server holds it.
    void searchInDesert() {
        openLobby();
        ASSERT_TRUE(ui().tap(card("Desert")));
        coinsBefore = dc().coins();
        ASSERT_TRUE(ui().tap("find/button"));
        // Waits until the request has reached the server, so what the test does next meets a
        // search in flight and not one still to be sent.
        ASSERT_TRUE(settle([this] { return !findRequests().empty(); }));
        ASSERT_TRUE(MC::isSearching);
    }
    // The held match goes out; nothing may come of it.
    void expectNoBetAndNoRace() {
        releaseMatch();
        // Forty steps of 0.25 seconds cover ten seconds of game time, enough for a delayed scene
        // load to fire. Waiting for network activity in each round lets the released answer arrive
        // in between.
        for (int i = 0; i < 40; ++i) {
            engine::Http::waitForActivity(20);
            step(1, 0.25f);
        }
        EXPECT_FALSE(MC::isSearching);
        EXPECT_EQ(dc().coins(), coinsBefore) << "no bet is taken";
        EXPECT_FALSE(LoadingController::isOpen());
        EXPECT_FALSE(lobby->isInvoking("loadSceneDelayed"));
        EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
    }

    std::promise<void> release_;
    bool released_ = false;
    int32_t coinsBefore = 0;
};

// The lobby's own back button takes no tap while a search runs; once the back key has ended the
// search, it leaves the lobby, and nothing of the search comes after.
TEST_F(OnlineLobbyLeaveTest, TheLobbysBackButtonWaitsForTheSearchToEnd) {
    searchInDesert();
    // A refused tap returns false. The same tap must succeed further down, once the search has
    // ended, so it is the search that blocks it.
    EXPECT_FALSE(ui().tap("back"));
    EXPECT_TRUE(OnlineRacesController::isOpen());
    EXPECT_TRUE(MC::isSearching);
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    ASSERT_TRUE(ui().tap("back"));
    EXPECT_FALSE(OnlineRacesController::isOpen());
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    EXPECT_FALSE(MC::isSearching);
    // The match is released only now, with the lobby already closed, so the late answer finds
    // nobody waiting for it.
    expectNoBetAndNoRace();
}

// The back key ends the search and keeps the lobby open.
TEST_F(OnlineLobbyLeaveTest, TheBackKeyCancelsTheSearch) {
    searchInDesert();
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    EXPECT_FALSE(MC::isSearching);
    expectNoBetAndNoRace();
}

// The menu's own back and garage buttons take no tap while the search runs, so they cannot leave
// with it.
TEST_F(OnlineLobbyLeaveTest, TheMenusBackAndGarageButtonsWaitForTheSearch) {
    searchInDesert();
    MenuController* menu = MenuController::instance();
    // These two buttons belong to the menu around the lobby, so each gets a driver of its own
    // instead of a path under the lobby screen.
    for (engine::GameObject* button : {menu->backButtonGO.get(), menu->garageButtonGO.get()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(testsupport::ScreenDriver(button).tap("")) << button->name;
    }
    EXPECT_TRUE(OnlineRacesController::isOpen());
    EXPECT_TRUE(MC::isSearching);
    ASSERT_TRUE(ui().tap("find/button"));  // the player cancels, and then may leave
    ASSERT_TRUE(ui().tap("back"));
    EXPECT_FALSE(OnlineRacesController::isOpen());
    expectNoBetAndNoRace();
}

// A player with exactly the room's stake may search; one coin short may not.
class OnlineLobbyStakeTest : public LobbyFixture, public ::testing::WithParamInterface<int32_t> {};

// The parameter is the distance from the stake. With a stake of 200, -1 leaves 199 coins and
// brings the warning, while 0 leaves exactly 200 and the search runs.
TEST_P(OnlineLobbyStakeTest, TheSearchNeedsTheRoomsStake) {
    server.answer(MC::kFindGamePath, test::Answer::neverAnswer());
    openLobby();
    ASSERT_TRUE(ui().tap(card("Desert")));
    const int32_t stake = rooms()[1].Bet;
    const int32_t coins = stake + GetParam();
    dc().removeCoins(dc().coins() - coins, CoinTransactionType::UPGRADE);
    ASSERT_EQ(dc().coins(), coins);
    // The tap is taken even when coins are short: the button stays usable and the refusal comes as
    // a popup.
    ASSERT_TRUE(ui().tap("find/button"));
    EXPECT_EQ(MC::isSearching, GetParam() >= 0);
    EXPECT_EQ(ui().shown("searching"), GetParam() >= 0);
    EXPECT_EQ(PopupController::isOpen() || openedPopup().first == "Warning", GetParam() < 0);
}

INSTANTIATE_TEST_SUITE_P(Coins, OnlineLobbyStakeTest, ::testing::Values(-1, 0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Test names may hold only letters, digits and underscores, so -1
                             // cannot serve as one.
                             return info.param < 0 ? std::string("OneShort") : info.param == 0 ? "Exactly" : "OneOver";
                         });

// Which rooms are open at a player level, before and after the build that brought the locks.
struct LockCase {
    // Becomes part of the test's name, so it may hold no dots or spaces; 12.9 is written as 12_9.
    const char* name;
    const char* firstLaunchVersion;
    // Fractional, because a part-finished level must not round up: 12.9 does not open a room that
    // needs 13.
    float level;
    bool desert, winter, city;
};

class OnlineLobbyLockTest : public LobbyFixture, public ::testing::WithParamInterface<LockCase> {
protected:
    // Set in the constructor because it runs before SetUp, so the version and level are in place
    // before the base fixture builds the menu from them.
    OnlineLobbyLockTest() {
        firstLaunchVersion = GetParam().firstLaunchVersion;
        level = GetParam().level;
    }
};

TEST_P(OnlineLobbyLockTest, RoomsOpenByLevel) {
    const LockCase& c = GetParam();
    if (c.level < 9) {
        // The main menu's online button opens at 9; below it the rider comes back to the lobby
        // from an online race of the map's room, whose results send them there.
        ApplicationData::shouldForwardToMultiplayer = true;
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        step();
        ASSERT_TRUE(OnlineRacesController::isOpen());
    } else {
        openLobby();
    }
    struct Room {
        const char* map;
        bool open;
        int32_t level;
    };
    // Desert opens at 8, City at 13 and Winter at 17. At 12.9 only Desert of these is open, and at
    // exactly 17 all three are. The level here is read only for the title of a locked card, so
    // Village's 0 goes unused.
    for (const Room& r : {Room{"Village", true, 0}, Room{"Desert", c.desert, 8}, Room{"Winter", c.winter, 17},
                          Room{"City", c.city, 13}}) {
        SCOPED_TRACE(r.map);
        const std::string at = card(r.map);
        EXPECT_EQ(ui().shown(at + "/bottomBar/distance"), r.open);
        EXPECT_EQ(ui().shown(at + "/bottomBar/prize"), r.open);
        EXPECT_EQ(ui().shown(at + "/bottomBar/lock"), !r.open);
        EXPECT_EQ(ui().shown(at + "/bottomBar/lockTitle"), !r.open);
        if (!r.open) EXPECT_EQ(ui().text(at + "/bottomBar/lockTitle"), "Level " + std::to_string(r.level));
        // The toggle call returns whether the card took the tap, so this checks the lock itself
        // and not just how the card looks.
        EXPECT_EQ(ui().toggle(at, true), r.open) << "a locked room takes no tap";
    }
}

// The last row is at level 1, below every threshold, yet expects all rooms open, so the locks must
// depend on the first launch version as well as on the level.
INSTANTIATE_TEST_SUITE_P(Levels, OnlineLobbyLockTest,
                         ::testing::Values(LockCase{"Level12_9", ApplicationData::kFirstLaunchVersion, 12.9f, true, false, false},
                                           LockCase{"Level7_5", ApplicationData::kFirstLaunchVersion, 7.5f, false, false, false},
                                           LockCase{"Level17", ApplicationData::kFirstLaunchVersion, 17, true, true, true},
                                           LockCase{"NoFirstLaunchVersion", "", 1, true, true, true}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace
