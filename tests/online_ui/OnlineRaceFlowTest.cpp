#include <string>
#include <vector>

#include "LobbyFixture.h"
#include "online_ui/MultiPlayerUIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race_ui/GameOverController.h"

namespace {

using testsupport::ScreenDriver;

// A player who has played before opens the lobby from the main menu, picks a room, finds an
// opponent on the game server, rides the online race against the opponent's ride to the room's
// finish, sees both race-end cards, has the ride uploaded, collects the results and comes back to
// the lobby. Everything is tapped on the screens; only the ride itself is shortened by putting
// the bike at the finish.
class OnlineRaceFlowTest : public LobbyFixture {
protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
    }
    static const std::string& scene() { return engine::SceneManager::activeSceneName(); }
};

TEST_F(OnlineRaceFlowTest, FromTheLobbyThroughAnOnlineRaceAndBack) {
    server.answer(MC::kFindGamePath, test::Answer::ok(onlinetest::matchJson().dump()));
    openLobby();
    ASSERT_TRUE(ui().tap(card("Village")));
    const MultiPlayerGameType room = rooms()[0];
    const int32_t coinsBefore = dc().coins();
    ASSERT_TRUE(ui().tap("find/button"));
    ASSERT_TRUE(settle([] { return scene() == "game"; }));
    EXPECT_EQ(dc().coins(), coinsBefore - room.Bet) << "the bet is taken once, when the match is found";

    // The race sets itself up with the opponent's bike beside the player's; the countdown runs out.
    ASSERT_TRUE(stepUntil([] { return GameController::opponentController.get() != nullptr; }, 10));
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::STARTING; }, 60));
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 600));
    ScreenDriver standings = ScreenDriver::find("OnlineStandings");
    EXPECT_TRUE(standings.shown("racingContainer"));

    // Past the finish of the room.
    CarController* bike = GameController::carController.get();
    bike->totalDistance = static_cast<float>(room.TargetDistance) * 1000 + 10 - bike->getPosition().z;
    ASSERT_TRUE(stepUntil([&] { return standings.shown("raceEndContainer"); }, 10));
    EXPECT_TRUE(MultiPlayerUIController::isWin);
    EXPECT_TRUE(standings.shown("raceEndContainer/racers/card0/youwin"));
    EXPECT_EQ(standings.text("raceEndContainer/racers/card1/name"), "Kaya");

    // The ride goes up half a second later.
    auto uploads = [this] {
        std::vector<test::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == MC::kSaveGamePath) out.push_back(r);
        return out;
    };
    ASSERT_TRUE(settle([&] { return !uploads().empty(); }));
    const auto upload = uploads().front();
    EXPECT_EQ(upload.path, MC::kSaveGamePath);
    EXPECT_EQ(upload.formValues("game_id"), std::vector<std::string>{"9001"});
    EXPECT_EQ(upload.formValues("did_win"), std::vector<std::string>{"1"});
    EXPECT_EQ(upload.formValues("car_positions").size(), 1u);

    // The cards lead to the results, which pay the room's bet as the prize, once.
    step(40);
    ASSERT_TRUE(standings.tap("raceEndContainer/clickArea"));
    GameOverController* results = GameOverController::instance();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(stepUntil([] { return ScreenDriver::find("GameOver").shown("container"); }, 120));
    EXPECT_EQ(results->scoreCoins, room.Bet);
    const int32_t paid = dc().coins();
    EXPECT_EQ(paid, coinsBefore - room.Bet + results->totalCoins);
    EXPECT_GE(results->totalCoins, room.Bet);
    step(600);
    EXPECT_EQ(dc().coins(), paid);

    // Next goes back to the menu, which opens on the lobby.
    ASSERT_TRUE(ScreenDriver::find("GameOver").tap("container/buttons/next"));
    ASSERT_TRUE(stepUntil([] { return scene() == "mainmenu"; }, 120));
    ASSERT_TRUE(stepUntil([] { return OnlineRacesController::isOpen(); }, 120));
    EXPECT_EQ(MenuController::menuState, MenuState::ONLINE_RACES_MENU);
    EXPECT_EQ(dc().coins(), paid);
}

}  // namespace
