/*
 * Drives the race standings through whole races without real riding and checks rows, clocks, race
 * ends, cards and rewards. A test first shapes the current race with configure(), then calls
 * begin() to load it and swap in parked racers, and from there moves racers with setKm() and time
 * with step(). Rank comes from the distances, while endings come from crossing the line, running
 * out of time, elimination or a direct endRacing() call. The outcome is read from static flags,
 * the shared player data and the cards. Race data and hooks are shared state, so their order
 * relative to begin() matters.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "core/GameColors.h"
#include "core/GetChild.h"
#include "platform/Localization.h"
#include "platform/Animation.h"
#include "platform/Camera.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "race/AIController.h"
#include "race/RaceFixture.h"
#include "race_ui/GameOverController.h"
#include "race_ui/RacingUIController.h"
#include "race_ui/ResultsFixture.h"

namespace {

// A career race in the race scene with the standings and the results screen. The AI racers are
// parked vehicles whose distances the test sets; the player's bike is held where the test puts it.
class StandingsTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
        // An empty function keeps the hook callable while nothing happens behind it.
        RaceHooks::startTimer = [] {};
        engine::Instantiate("Data/RacingController");
        ASSERT_NE(RacingController::instance(), nullptr);
        rc().currentRacingType = RacingType::NormalRacing;
        // Makes the ridden race also the map's newest one, so a win moves lastRaceId from 2 to 3
        // and a loss leaves it at 2.
        village().lastRaceId = 2;
        village().currentRaceId = 2;
    }

    static RacingController& rc() { return *RacingController::instance(); }
    static Maps& village() { return *rc().currentMap(); }
    static RaceData& race() { return *rc().currentRace(); }
    static CarController* car() { return GameController::carController.get(); }

    // The current race with `ai` racers (Racer1, Racer2, ...).
    static void configure(RaceMode mode, int ai, float distance = 4000, float time = 0,
                          RaceBonusType bonus = RaceBonusType::None, float bonusTime = 0) {
        RaceData& r = race();
        r.raceMode = mode;
        r.racers.clear();
        // Relies on the racer labels being numbered from 1 in order, with the player not among
        // them.
        for (int i = 1; i <= ai; ++i) r.racers.push_back(static_cast<RacerLabels>(i));
        r.distance = distance;
        r.time = time;
        r.bonusType = bonus;
        r.bonusTime = bonusTime;
        r.bonusCoin = bonus == RaceBonusType::None ? 0 : 300;
    }

    // Loads the race, lets the standings set up, parks the racers and starts the race.
    void begin() {
        startRace(GameType::Racing);
        auto* cam = engine::GameObject::create("MainCamera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<engine::Camera>();
        // The standings and the results screen are added only where the loaded scene has not
        // brought its own, so there is never a second instance.
        if (!RacingUIController::instance()) engine::Instantiate("UI/Standings");
        if (!GameOverController::instance()) engine::Instantiate("UI/GameOver");
        // Lets the new components set themselves up; the cursors checked below do not exist before
        // this.
        step();
        ui = RacingUIController::instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(ui->enabled());
        ui->mainCamera.reset(camera);  // the test's fixed view rather than the race camera
        root = ui->gameObject();
        // One cursor more than the race has racers, because index 0 is the player.
        ASSERT_EQ(ui->racerCursors.size(), race().racers.size() + 1);
        // With the controller off the bike no longer moves itself, so its z can be kept as the
        // fixed origin for all distances.
        car()->setEnabled(false);
        base = car()->getPosition().z;
        for (size_t i = 1; i < ui->racerCursors.size(); ++i) {
            auto* ai = engine::GameObject::create("parked racer " + std::to_string(i))->AddComponent<AIController>();
            // The driving logic is off but the racer still counts as active, which lets the
            // elimination test see it being deactivated.
            ai->setEnabled(false);
            ai->setActive(true);
            ai->topSpeed = 180;
            ui->racerCursors[i].aiController.reset(ai);
            bikes.push_back(ai);
        }
        // The player goes first because the others are placed relative to playerKm. The countdown
        // ends last, so the race clocks start with everybody level at zero.
        setKm(0, 0);
        for (size_t i = 1; i < ui->racerCursors.size(); ++i) setKm(static_cast<int>(i), 0);
        endCountdown();
    }

    // Puts racer i (0: the player) at a distance; AI bikes stand that far ahead of the player's bike.
    void setKm(int i, float km) {
        if (i == 0) {
            // Only the distance counter changes here; the bike stays at base, and the camera is
            // put back 6 behind it.
            car()->totalDistance = km * 1000 - base;
            playerKm = km;
            camera->transform().setPosition({0, 3, base - 6});
            return;
        }
        // The bikes list has no entry for the player, so racer 1 is at index 0.
        AIController* ai = bikes[static_cast<size_t>(i - 1)];
        const float z = base + (km - playerKm) * 1000;
        ai->transform().setPosition({0, 0, z});
        ai->totalDistance = km * 1000 - z;
    }

    RacerCursor& racer(int i) { return ui->racerCursors[static_cast<size_t>(i)]; }
    engine::GameObject* card(int j) { return ui->raceResults[static_cast<size_t>(j)].get(); }
    // A missing parent or child reads as not shown, the same as a hidden one.
    static bool shownIn(engine::GameObject* parent, const std::string& path) {
        engine::Transform* t = parent ? parent->transform().Find(path) : nullptr;
        return t && t->gameObject()->activeSelf();
    }
    static std::string textIn(engine::GameObject* parent, const std::string& path) {
        engine::Text* t = GetChild::Text(parent, path);
        // The marker keeps a missing label apart from one that is present but empty, which the
        // cards use for the level of an AI racer.
        return t ? t->text : std::string("<missing>");
    }
    std::string numberOn(int j) { return GetChild::Image(card(j), "number")->sprite.path; }
    static std::string numberSprite(int pos) { return "UI/Results/number" + std::to_string(pos); }
    int lossesOfThisRace() { return dc().getLoseRaceCountForRace(LevelType::Village, race().id); }

    engine::Camera* camera = nullptr;
    RacingUIController* ui = nullptr;
    engine::GameObject* root = nullptr;
    std::vector<AIController*> bikes;
    float base = 0;
    float playerKm = 0;
};

TEST_F(StandingsTest, SetUpMakesOneRowPerRacerAndLogsTheStart) {
    configure(RaceMode::Elimination, 3, 0, 30);
    // Set before begin(), because the start record written during set-up includes the control
    // mode.
    dc().setControlMode(ControlMode::BUTTONS);
    begin();
    // The title counts races from one, so the race with id 2 is headed 3, while the record below
    // keeps the raw id.
    EXPECT_EQ(GetChild::Text(root, "racingContainer/title")->text, "3. Elimination");
    EXPECT_TRUE(root->transform().Find("racingContainer")->gameObject()->activeSelf());
    EXPECT_FALSE(ui->listItem->activeSelf());
    EXPECT_FALSE(ui->racerCursor->activeSelf());
    EXPECT_FALSE(ui->progressPoint->activeSelf());
    EXPECT_FALSE(ui->bonusContainer->activeSelf());
    EXPECT_FALSE(ui->progressEnd->activeSelf());  // no length in an elimination race
    EXPECT_TRUE(ui->timerContainer->activeSelf());
    // The groups are minutes, seconds and hundredths, so this reads thirty seconds.
    EXPECT_EQ(ui->timerLabel->text, "00:30:00");
    EXPECT_EQ(racer(0).label, RacerLabels::Player);
    EXPECT_EQ(racer(2).label, RacerLabels::Racer2);
    EXPECT_EQ(racer(1).name, rc().getRacerDataFromName(RacerLabels::Racer1)->avatar.name);
    engine::GameObject* playerRow = racer(0).listRect->gameObject();
    EXPECT_EQ(GetChild::Text(playerRow, "name")->color, GameColors::racePlayerColor);
    EXPECT_EQ(GetChild::Image(playerRow, "left_bg")->color, GameColors::racePlayerColor);
    EXPECT_FLOAT_EQ(playerRow->GetComponent<engine::LayoutElement>()->preferredWidth, 350);
    EXPECT_EQ(GetChild::Text(racer(3).listRect->gameObject(), "name")->color, engine::Color::white());
    EXPECT_EQ(GetChild::Image(racer(3).listRect->gameObject(), "photo")->sprite.path,
              rc().getRacerDataFromName(RacerLabels::Racer3)->avatar.photo);
    EXPECT_EQ(racer(0).progressPoint->GetComponent<engine::Image>()->sprite, ui->playerPointer);

    const auto started = analyticsRecords("levelStarted");
    // Exactly one record: set-up must not log the start twice.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["mode"], "Elimination");
    EXPECT_EQ(started[0]["race_type"], "Racing");
    EXPECT_EQ(started[0]["level_id"], "2");
    EXPECT_EQ(started[0]["map"], "Village");
    EXPECT_EQ(started[0]["bike_id"], "bike05");
    EXPECT_EQ(started[0]["control_type"], "BUTTONS");
}

TEST_F(StandingsTest, BeforeTheStartTheListReadsTopToBottomWithThePlayerLast) {
    configure(RaceMode::Normal, 3);
    // Sets the scene up by hand instead of through begin(), which would end the countdown and
    // replace the opening order with real ranks.
    startRace(GameType::Racing);
    engine::Instantiate("UI/Standings");
    step();
    ui = RacingUIController::instance();
    ASSERT_NE(ui, nullptr);
    // Four rows count down from the player: index 0 reads 4 and index 3 reads 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ui->racerCursors[static_cast<size_t>(i)].listPos->text, std::to_string(4 - i));
    // The marker on the road has its own number: the first AI racer reads 3 in the list but 1
    // here.
    EXPECT_EQ(ui->racerCursors[1].racerPos->text, "1");
}

TEST_F(StandingsTest, OtherGameTypesSwitchTheStandingsOff) {
    startRace(GameType::FreeRide);
    engine::Instantiate("UI/Standings");
    step();
    ASSERT_NE(RacingUIController::instance(), nullptr);
    EXPECT_FALSE(RacingUIController::instance()->enabled());
    // The hooks stay empty when the standings are off, so code that tests them can tell that no
    // standings will handle the race end or a restart.
    EXPECT_FALSE(RaceHooks::displayRacingRaceEnd);
    EXPECT_FALSE(RaceHooks::resetModeScreen);
}

TEST_F(StandingsTest, ClockTextShowsMinutesSecondsAndHundredths) {
    // Hundredths are cut, so 83.456 ends in 45, but a value a hair below a whole second is lifted
    // first: 59.9996 becomes one full minute instead of 59 seconds and 99 hundredths. Hours are
    // dropped, so 3600 starts again at zero.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{600, "10:00:00"}, {83.456f, "01:23:45"}, {59.9996f, "01:00:00"}, {0, "00:00:00"},
                 {3599.99f, "59:59:99"}, {3600, "00:00:00"}, {0.019f, "00:00:01"}};
    for (const auto& c : cases) EXPECT_EQ(RacingUIController::timeToString(c.seconds), c.text) << c.seconds;
}

// Both lists share one index, so entry i of positions is the expected place of the racer at entry
// i of km.
struct PositionCase {
    const char* name;
    std::vector<float> km;  // player first
    std::vector<int> positions;
};
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class RacePositionTable : public StandingsTest, public ::testing::WithParamInterface<PositionCase> {};

// A place is one more than the number of racers strictly ahead. For 3, 2, 2 and 1 km that gives 1,
// 2, 2 and 4: the tie shares second place and third is left out.
TEST_P(RacePositionTable, RanksByDistanceAndSharesEqualPlaces) {
    const PositionCase& c = GetParam();
    // The player is in the list too, hence one racer fewer. Ten kilometres is beyond every
    // distance in the table, so nobody finishes and freezes a place.
    configure(RaceMode::Normal, static_cast<int>(c.km.size()) - 1, 10000);
    begin();
    for (size_t i = 0; i < c.km.size(); ++i) setKm(static_cast<int>(i), c.km[i]);
    for (size_t i = 1; i < c.km.size(); ++i) setKm(static_cast<int>(i), c.km[i]);  // after the player moved
    step();
    for (size_t i = 0; i < c.km.size(); ++i) {
        EXPECT_EQ(ui->getRacePosition(static_cast<int>(i)), c.positions[i]) << "racer " << i;
        EXPECT_EQ(racer(static_cast<int>(i)).listPos->text, std::to_string(c.positions[i])) << "racer " << i;
    }
    EXPECT_EQ(ui->playerPosition->text, std::to_string(c.positions[0]));
}

INSTANTIATE_TEST_SUITE_P(Distances, RacePositionTable,
                         ::testing::Values(PositionCase{"player_leads", {2, 1.5f, 1}, {1, 2, 3}},
                                           PositionCase{"player_last", {1, 1.5f, 2}, {3, 2, 1}},
                                           PositionCase{"tie_for_second", {3, 2, 2, 1}, {1, 2, 2, 4}},
                                           PositionCase{"all_level", {1, 1, 1}, {1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandingsTest, TheListIsSortedByPosition) {
    configure(RaceMode::Normal, 2, 10000);
    begin();
    setKm(0, 1.0f);
    setKm(1, 3.0f);
    setKm(2, 2.0f);
    step();
    // The hidden row template shares the list; the layout shows the active rows in order.
    engine::Transform* list = racer(0).listRect->transform().parent();
    std::vector<engine::GameObject*> rows;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->GetChild(i)->gameObject()->activeSelf()) rows.push_back(list->GetChild(i)->gameObject());
    // Compares the order of the row objects themselves, 3 km, 2 km and then the player at 1 km,
    // since that order is what the layout draws.
    EXPECT_EQ(rows, (std::vector<engine::GameObject*>{racer(1).listRect->gameObject(), racer(2).listRect->gameObject(),
                                                      racer(0).listRect->gameObject()}));
}

TEST_F(StandingsTest, AFinisherTakesItsPlaceAndTheTiedRacerMovesOn) {
    configure(RaceMode::Normal, 2, 3000);
    begin();
    setKm(0, 2.0f);
    setKm(1, 2.0f);
    setKm(2, 1.0f);
    step();
    EXPECT_EQ(ui->getRacePosition(0), 1);
    EXPECT_EQ(ui->getRacePosition(1), 1);
    // Called directly while both leaders stand at 2 of 3 km, so the shared first place is broken
    // by the finish alone and not by distance.
    ui->racerReachedFinish(racer(1));
    EXPECT_EQ(racer(1).finalPos, 1);
    EXPECT_TRUE(racer(1).raceEnded);
    EXPECT_TRUE(racer(1).listFlag->activeSelf());
    EXPECT_FALSE(racer(1).cursorRect->gameObject()->activeSelf());
    // The finisher now holds place 1, so the player, still at the same distance, counts one racer
    // ahead.
    EXPECT_EQ(ui->getRacePosition(0), 2);
    // Compares addresses: the lookup has to return the live cursor, not a copy.
    EXPECT_EQ(ui->getRacerCursorForFinalPosition(1), &racer(1));
    // The player and racer 2 are left; a finisher no longer counts as active.
    EXPECT_EQ(ui->getActiveRacerCount(), 2);
}

TEST_F(StandingsTest, SecondBehindAWinningRacerLosesAndShowsTheCards) {
    configure(RaceMode::Normal, 1, 3000, 0, RaceBonusType::WhenDoNotCrash);
    begin();
    const int winsBefore = dc().wins();
    setKm(0, 2.5f);
    setKm(1, 3.0f);  // the AI racer crosses the line first
    step();
    EXPECT_EQ(racer(1).finalPos, 1);
    // An AI racer crossing the line does not end the race; the cards wait for the player.
    EXPECT_FALSE(RacingUIController::isOpen());
    setKm(0, 3.0f);
    // Set after the player because its place on the road is measured from the player's distance.
    // It keeps final place 1 from the earlier step.
    setKm(1, 3.1f);
    step();
    EXPECT_EQ(racer(0).finalPos, 2);
    EXPECT_FALSE(RacingUIController::isWin);
    // No crash was made, yet the bonus is not won, because it depends on winning the race as well.
    EXPECT_FALSE(RacingUIController::isBonusWin);
    EXPECT_EQ(lossesOfThisRace(), 1);
    EXPECT_EQ(dc().wins(), winsBefore);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    ASSERT_TRUE(RacingUIController::isOpen());
    ASSERT_TRUE(RaceHooks::isStandingsOpen());

    // The cards: the AI racer won, the player's card shows its lost place.
    EXPECT_TRUE(card(0)->activeSelf());
    EXPECT_TRUE(card(1)->activeSelf());
    EXPECT_FALSE(card(2)->activeSelf());
    // Cards are in cursor order, not in finishing order: card 0 is the player's with number 2,
    // card 1 the winner's with number 1.
    EXPECT_EQ(numberOn(0), numberSprite(2));
    EXPECT_EQ(numberOn(1), numberSprite(1));
    EXPECT_TRUE(shownIn(card(0), "youlose"));
    EXPECT_FALSE(shownIn(card(0), "youwin"));
    EXPECT_TRUE(shownIn(card(0), "frame"));
    EXPECT_FALSE(shownIn(card(0), "glow"));
    EXPECT_FLOAT_EQ(card(0)->transform().localScale().x, 1.0f);
    EXPECT_EQ(GetChild::Image(card(0), "frame")->color, GameColors::racerLoserColors);
    EXPECT_TRUE(shownIn(card(1), "glow"));
    EXPECT_TRUE(shownIn(card(1), "frame"));
    // The winner's card is enlarged by a tenth, while the loser's stays at its normal size.
    EXPECT_FLOAT_EQ(card(1)->transform().localScale().x, 1.1f);
    EXPECT_EQ(GetChild::Image(card(1), "numberbg")->color, GameColors::racerWinnerColors);
    EXPECT_TRUE(ui->vsGO->activeSelf());
    EXPECT_TRUE(ui->loserLabel->activeSelf());
    EXPECT_FALSE(ui->winnerLabel->activeSelf());
    EXPECT_FALSE(ui->particles->activeSelf());
    const RacerData& ai = *rc().getRacerDataFromName(RacerLabels::Racer1);
    EXPECT_EQ(textIn(card(1), "name"), ai.avatar.name);
    // The rating shown for an AI racer grows with the race: 100 at difficulty 0.5 would read 100 +
    // 35 = 135. Exact halves go to the even neighbour, so 134.5 would become 134.
    EXPECT_EQ(textIn(card(1), "pr"),
              std::to_string(static_cast<int>(engine::roundHalfEven(static_cast<float>(ai.vehiclePR) + race().difficulty * 70))));
    EXPECT_EQ(textIn(card(1), "info/level"), "");
    EXPECT_EQ(GetChild::Image(card(1), "car")->sprite.path, ai.vehiclePhoto.path);
    EXPECT_EQ(textIn(card(0), "info/level"), "Level " + std::to_string(dc().playerLevel()));
    EXPECT_EQ(textIn(card(0), "pr"), std::to_string(record("bike05").currentPR()));
    EXPECT_EQ(GetChild::Image(card(0), "info/stars")->sprite, ui->starSprite);
    EXPECT_EQ(textIn(card(0), "time"), RacingUIController::timeToString(racer(0).finalTime));
    EXPECT_EQ(rc().lastPlayedRaceID, 2);
    EXPECT_EQ(village().lastRaceId, 2);  // a loss moves nothing on
}

TEST_F(StandingsTest, TheRevealPlaysHalfASecondAfterTheCardsOpen) {
    configure(RaceMode::Normal, 1, 3000);
    begin();
    // Gives the bike a speed to lose, so the zero checked after the reveal shows that the race end
    // stopped it.
    car()->currentSpeed = 120;
    ui->endRacing(RaceState::Win);
    ASSERT_TRUE(RacingUIController::isOpen());
    auto* anim = ui->raceEndContainer->GetComponent<engine::Animation>();
    EXPECT_FALSE(anim->IsPlaying("raceEnd"));
    // 32 steps at 60 a second are about 0.53 s, just past the half second.
    step(32);
    EXPECT_TRUE(anim->IsPlaying("raceEnd"));
    EXPECT_FLOAT_EQ(car()->currentSpeed, 0);
    // A win as the map's newest race moves the map on; the results still read the race ridden.
    EXPECT_EQ(rc().lastPlayedRaceID, 2);
    EXPECT_EQ(village().lastRaceId, 3);
    EXPECT_EQ(rc().currentRace()->id, 2);
    EXPECT_TRUE(ui->winnerLabel->activeSelf());
    EXPECT_TRUE(shownIn(card(0), "youwin"));
}

TEST_F(StandingsTest, TheContinueTapOpensTheResultsOnce) {
    configure(RaceMode::Normal, 1, 3000);
    begin();
    ui->endRacing(RaceState::Win);
    ASSERT_TRUE(RacingUIController::isOpen());
    // Read after the race has ended and before the tap, so the difference is only what opening the
    // results pays.
    const int32_t coins = dc().coins();
    engine::Button* tap = GetChild::Button(ui->raceEndContainer.get(), "clickArea");
    ASSERT_TRUE(tap->click());
    EXPECT_FALSE(RacingUIController::isOpen());
    EXPECT_TRUE(GameOverController::isOpen());
    // The cards are faded out and not only marked closed, and the click area goes too, so no
    // second tap can reach it.
    EXPECT_FLOAT_EQ(GetChild::Object(ui->raceEndContainer.get(), "racers")->GetComponent<engine::CanvasGroup>()->alpha, 0);
    EXPECT_FALSE(tap->gameObject()->activeSelf());
    const int32_t paid = dc().coins() - coins;
    EXPECT_EQ(paid, GameOverController::instance()->totalCoins);
    // The back key in the same frame finds the cards closed.
    RaceHooks::standingsContinue();
    ui->buttonContinueClicked();
    EXPECT_EQ(dc().coins() - coins, paid);
}

TEST_F(StandingsTest, ASecondLossOfANormalRaceOffersTheSkipAndASkipCountsAsAWin) {
    configure(RaceMode::Normal, 1, 3000, 0, RaceBonusType::WhenNotUseNitro);
    // One loss is already on record, so the loss below is the second and brings the offer.
    dc().addLoseRaceForRace(LevelType::Village, race().id);
    begin();
    std::vector<bool> offers;
    // Takes the place of the offer screen and notes its argument, true when a skip is offered.
    RaceHooks::displayContinueOffer = [&offers](bool skip) { offers.push_back(skip); };
    ui->endRacing(RaceState::Lost);
    EXPECT_EQ(offers, std::vector<bool>{true});
    EXPECT_EQ(lossesOfThisRace(), 2);
    EXPECT_FALSE(RacingUIController::isOpen());
    // The race is held open while the player decides, so the game must not be over yet.
    EXPECT_NE(GameController::gameStatus(), GameStatus::GAMEOVER);

    // While the offer is open a scheduled end finds nothing to do.
    RaceHooks::isContinueOfferOpen = [] { return true; };
    ui->endRacing(RaceState::Lost);
    EXPECT_EQ(lossesOfThisRace(), 2);
    // The offer has to count as closed before the race end is handed back.
    RaceHooks::isContinueOfferOpen = nullptr;

    // The skip bought with a video hands the race end to the standings.
    ui->displayRaceEnd(true);
    EXPECT_TRUE(RacingUIController::isWin);
    EXPECT_FALSE(RacingUIController::isBonusWin);
    EXPECT_TRUE(RacingUIController::isOpen());
    EXPECT_TRUE(shownIn(card(0), "youwin"));
    EXPECT_EQ(village().lastRaceId, 3);
}

struct NoSkipCase {
    const char* name;
    RaceMode mode;
    bool daily;
};
void PrintTo(const NoSkipCase& c, std::ostream* os) { *os << c.name; }

class NoSkipOfferTable : public StandingsTest, public ::testing::WithParamInterface<NoSkipCase> {};

TEST_P(NoSkipOfferTable, LostAnyNumberOfTimesShowsTheCards) {
    // The type and day are set before configure(), which writes to the race they select.
    if (GetParam().daily) {
        rc().currentRacingType = RacingType::DailyRacing;
        rc().currentBonusDay = 1;
    }
    configure(GetParam().mode, 1, 3000);
    // Three earlier losses are more than the one that brings the offer in a normal race, so a
    // missing offer is due to the kind of race.
    for (int i = 0; i < 3; ++i) dc().addLoseRaceForRace(LevelType::Village, race().id);
    begin();
    bool offered = false;
    RaceHooks::displayContinueOffer = [&offered](bool) { offered = true; };
    ui->endRacing(RaceState::Lost);
    EXPECT_FALSE(offered);
    EXPECT_TRUE(RacingUIController::isOpen());
}

INSTANTIATE_TEST_SUITE_P(Races, NoSkipOfferTable,
                         ::testing::Values(NoSkipCase{"boss", RaceMode::Boss, false}, NoSkipCase{"daily", RaceMode::Normal, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandingsTest, EliminationRaceOfFourEndsWonAfterTheThirdElimination) {
    // Uses another language so that the message check below covers the translated text and the
    // name put into it.
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    configure(RaceMode::Elimination, 3, 0, 30);
    begin();
    setKm(0, 3.0f);
    setKm(1, 2.5f);
    setKm(2, 2.0f);
    setKm(3, 1.5f);
    // Half a second adds up exactly in binary, so sixty steps hit 30 s with no rounding error and
    // the checks can stand one step either side of it.
    const float dt = 0.5f;
    step(59, dt);
    EXPECT_FALSE(racer(3).eliminated);
    step(1, dt);  // 30 s
    EXPECT_TRUE(racer(3).eliminated);
    // An eliminated racer takes the last place still open: 4 of four here, then 3 and 2.
    EXPECT_EQ(racer(3).finalPos, 4);
    // Index 2 is racer 3. Being deactivated takes the bike out of the race, not only its row.
    EXPECT_FALSE(bikes[2]->isActive());
    EXPECT_TRUE(racer(3).listCross->activeSelf());
    EXPECT_FALSE(racer(3).progressPoint->gameObject()->activeSelf());
    EXPECT_EQ(GetChild::Text(racer(3).listRect->gameObject(), "position")->color, GameColors::raceEliminatedColor);
    EXPECT_EQ(ui->messageLabel->text, racer(3).name + " ausgeschieden");
    step(2, dt);
    EXPECT_EQ(ui->messageLabel->text, "");  // cleared a second later

    step(58, dt);  // 60 s
    EXPECT_TRUE(racer(2).eliminated);
    EXPECT_EQ(racer(2).finalPos, 3);
    step(60, dt);  // 90 s
    EXPECT_TRUE(racer(1).eliminated);
    EXPECT_EQ(racer(1).finalPos, 2);
    EXPECT_FALSE(RacingUIController::isOpen());
    // The last elimination does not open the cards at once: at 90.5 s they are still closed, and
    // at 91 s the player, who alone is left, has won.
    step(1, dt);
    EXPECT_FALSE(RacingUIController::isOpen());
    step(1, dt);  // 91 s
    ASSERT_TRUE(RacingUIController::isOpen());
    EXPECT_TRUE(RacingUIController::isWin);
    EXPECT_EQ(racer(0).finalPos, 1);
    EXPECT_FLOAT_EQ(racer(0).finalTime, GameController::gameTime());
    EXPECT_EQ(numberOn(0), numberSprite(1));
}

TEST_F(StandingsTest, ThePlayerEliminatedFirstLosesASecondLater) {
    configure(RaceMode::Elimination, 2, 0, 30);
    begin();
    setKm(0, 1.0f);
    setKm(1, 2.0f);
    setKm(2, 3.0f);
    const float dt = 0.5f;
    // At 30 s the player has the shortest distance and is out of three racers, so place 3 is fixed
    // right away while the loss itself is still pending.
    step(60, dt);
    EXPECT_TRUE(racer(0).eliminated);
    EXPECT_EQ(racer(0).finalPos, 3);
    EXPECT_FALSE(RacingUIController::isOpen());
    step(2, dt);
    ASSERT_TRUE(RacingUIController::isOpen());
    EXPECT_FALSE(RacingUIController::isWin);
    EXPECT_EQ(racer(0).finalPos, 3);
    // The race ends with two racers still riding; they get the remaining places by distance, and
    // the current game time as their final time.
    EXPECT_EQ(racer(2).finalPos, 1);
    EXPECT_EQ(racer(1).finalPos, 2);
    EXPECT_FLOAT_EQ(racer(1).finalTime, GameController::gameTime());
    EXPECT_EQ(lossesOfThisRace(), 1);
}

TEST_F(StandingsTest, TimedRaceWithoutRacersIsWonByFinishingInTime) {
    configure(RaceMode::Timed, 0, 2000, 65);
    begin();
    // With nobody to race against there is no place worth showing.
    EXPECT_FALSE(ui->position->activeSelf());
    EXPECT_EQ(ui->timerLabel->text, "01:05:00");
    // Sixty steps of the default length make one second, so 65 s becomes 64.
    step(60);
    EXPECT_EQ(ui->timerLabel->text, "01:04:00");
    setKm(0, 2.0f);
    step();
    ASSERT_TRUE(RacingUIController::isOpen());
    EXPECT_TRUE(RacingUIController::isWin);
    EXPECT_EQ(racer(0).finalPos, 1);
}

TEST_F(StandingsTest, TimedRaceRunOutLosesHalfASecondLaterAsNumberOne) {
    configure(RaceMode::Timed, 0, 2000, 65);
    begin();
    setKm(0, 1.0f);
    const float dt = 0.5f;
    // 130 half seconds use up the 65 s exactly, and the race is still on. Only the next step ends
    // it, at 65.5 s, and the loss follows one step later.
    step(130, dt);
    EXPECT_FALSE(racer(0).raceEnded);
    step(1, dt);
    EXPECT_TRUE(racer(0).raceEnded);
    EXPECT_EQ(ui->timerLabel->text, "00:00:00");
    EXPECT_FALSE(RacingUIController::isOpen());
    step(1, dt);
    ASSERT_TRUE(RacingUIController::isOpen());
    EXPECT_FALSE(RacingUIController::isWin);
    // A lone racer is still placed first in a lost race, so the number alone does not tell a win
    // from a loss.
    EXPECT_EQ(numberOn(0), numberSprite(1));
    EXPECT_TRUE(shownIn(card(0), "youlose"));
    // A lone racer's lost card is the first place without its glow.
    EXPECT_FALSE(shownIn(card(0), "glow"));
    EXPECT_FALSE(shownIn(card(0), "frame"));
    EXPECT_FALSE(ui->vsGO->activeSelf());
    EXPECT_EQ(lossesOfThisRace(), 1);
}

// Once the time is up the race is over: while the skip offer is open the clocks stand, the
// player's time and place stay as the run-out left them, and the loss is scheduled once.
TEST_F(StandingsTest, TimedRaceRunOutStopsTheClocksWhileTheSkipOfferIsOpen) {
    // The bonus limit of 100 s is longer than the race time, so the bonus clock still has time
    // left when the race runs out and would visibly go on if it were not stopped.
    configure(RaceMode::Timed, 0, 2000, 65, RaceBonusType::WhenFinishInTime, 100);
    dc().addLoseRaceForRace(LevelType::Village, race().id);
    begin();
    std::vector<bool> offers;
    RaceHooks::displayContinueOffer = [&offers](bool skip) { offers.push_back(skip); };
    // The offer counts as open from the moment it has been shown, which links the two hooks as a
    // real screen would.
    RaceHooks::isContinueOfferOpen = [&offers] { return !offers.empty(); };
    setKm(0, 1.0f);
    // 131 half seconds reach 65.5 s, where the time has run out and the loss is scheduled but has
    // not run.
    step(131, 0.5f);
    ASSERT_TRUE(racer(0).raceEnded);
    const float finalTime = racer(0).finalTime;
    EXPECT_TRUE(ui->isInvoking("lostRacingDelayed"));
    step(1, 0.5f);
    ASSERT_EQ(offers, std::vector<bool>{true});
    ASSERT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    const float bonusTimer = ui->bonusTimer;

    // Thirty more seconds with the offer open give a repeated loss ample time to show up as a
    // second offer, a third recorded loss or a changed time.
    step(60, 0.5f);
    EXPECT_FALSE(ui->isInvoking("lostRacingDelayed"));
    EXPECT_FLOAT_EQ(racer(0).finalTime, finalTime);
    EXPECT_EQ(racer(0).finalPos, 1);
    EXPECT_FLOAT_EQ(ui->raceTimer, 0);
    EXPECT_FLOAT_EQ(ui->bonusTimer, bonusTimer);
    EXPECT_EQ(ui->timerLabel->text, "00:00:00");
    EXPECT_EQ(offers.size(), 1u);
    EXPECT_EQ(lossesOfThisRace(), 2);
}

struct FinishInTimeCase {
    const char* name;
    float finishAt;
    bool bonus;
};
void PrintTo(const FinishInTimeCase& c, std::ostream* os) { *os << c.name; }

class FinishInTimeTable : public StandingsTest, public ::testing::WithParamInterface<FinishInTimeCase> {};

TEST_P(FinishInTimeTable, TheBonusIsMetByFinishingFirstWithinTheLimit) {
    configure(RaceMode::Normal, 1, 5000, 0, RaceBonusType::WhenFinishInTime, 60);
    begin();
    EXPECT_TRUE(ui->bonusContainer->activeSelf());
    // The label drops the fraction, so the first tenth of a second already turns 60 into 59, and
    // after 1.1 s the remaining 58.9 reads 58.
    EXPECT_EQ(ui->bonusTimeLabel->text, "60");
    EXPECT_FALSE(ui->bonusStateIcon->gameObject()->activeSelf());
    setKm(0, 1.0f);
    setKm(1, 0.5f);
    const float dt = 0.1f;
    step(1, dt);
    EXPECT_EQ(ui->bonusTimeLabel->text, "59");
    step(10, dt);
    EXPECT_EQ(ui->bonusTimeLabel->text, "58");
    // Stops just short of the wanted time so that the following step finishes the race near it.
    // The tolerance of 0.06 is smaller than the 0.1 between each case and the limit, so neither
    // can slip to the other side of 60 s.
    ASSERT_TRUE(stepUntil([&] { return GameController::gameTime() >= GetParam().finishAt - 0.05f; }, 5000));
    setKm(0, 5.0f);
    // The rival is put a kilometre short of the line, so the player finishes first and only the
    // time decides the bonus.
    setKm(1, 4.0f);
    step();
    ASSERT_TRUE(RacingUIController::isOpen());
    EXPECT_TRUE(RacingUIController::isWin);
    EXPECT_NEAR(racer(0).finalTime, GetParam().finishAt, 0.06f);
    EXPECT_EQ(RacingUIController::isBonusWin, GetParam().bonus);
}

INSTANTIATE_TEST_SUITE_P(Limits, FinishInTimeTable,
                         ::testing::Values(FinishInTimeCase{"at_59_9s", 59.9f, true}, FinishInTimeCase{"at_60_1s", 60.1f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandingsTest, TheBonusCounterFailsTheBonusWhenItRunsOut) {
    // At 50 km nobody can finish while the two seconds run, so the failure comes from the counter
    // alone.
    configure(RaceMode::Normal, 1, 50000, 0, RaceBonusType::WhenFinishInTime, 2);
    begin();
    step(1, 1.0f);
    EXPECT_EQ(ui->bonusTimeLabel->text, "1");
    step(1, 1.0f);
    EXPECT_EQ(ui->bonusTimeLabel->text, "");
    EXPECT_TRUE(ui->bonusStateIcon->gameObject()->activeSelf());
    EXPECT_EQ(ui->bonusStateIcon->sprite, ui->bonusFailedSprite);
    EXPECT_FALSE(RacingUIController::isBonusWin);
}

class IconBonusTable : public StandingsTest, public ::testing::WithParamInterface<RaceBonusType> {};

// These bonuses have no countdown, so their icon shows from the start and the time label stays
// empty.
TEST_P(IconBonusTable, ShowsItsIconAndTakesTheRaceControllersVerdict) {
    const RaceBonusType type = GetParam();
    configure(RaceMode::Normal, 1, 5000, 0, type);
    begin();
    engine::Image* icon = ui->bonusStateIcon.get();
    EXPECT_TRUE(icon->gameObject()->activeSelf());
    EXPECT_EQ(icon->sprite, type == RaceBonusType::WhenDoNotCrash ? ui->bonusNoCrashSprite : ui->bonusNoNitroSprite);
    EXPECT_EQ(ui->bonusTimeLabel->text, "");
    RaceHooks::setRaceBonus(false);
    EXPECT_EQ(icon->sprite, ui->bonusFailedSprite);
    EXPECT_FALSE(RacingUIController::isBonusWin);
    // The last verdict counts: a success after a failure replaces the failed icon.
    RaceHooks::setRaceBonus(true);
    EXPECT_EQ(icon->sprite, ui->bonusSuccessfulSprite);
}

INSTANTIATE_TEST_SUITE_P(Bonuses, IconBonusTable,
                         ::testing::Values(RaceBonusType::WhenDoNotCrash, RaceBonusType::WhenNotUseNitro),
                         [](const auto& info) { return std::string(enumName(info.param)); });

TEST_F(StandingsTest, TheFinalBonusVerdictIsMadeAtTheRaceEnd) {
    // Each bonus looks only at its own condition: three crashes do not spoil the no-nitro bonus,
    // and nitro does not spoil the no-crash one.
    const struct {
        RaceBonusType type;
        bool nitroUsed;
        int32_t crashes;
        bool bonus;
    } cases[] = {{RaceBonusType::WhenNotUseNitro, false, 3, true},
                 {RaceBonusType::WhenNotUseNitro, true, 0, false},
                 {RaceBonusType::WhenDoNotCrash, true, 0, true},
                 {RaceBonusType::WhenDoNotCrash, false, 1, false}};
    configure(RaceMode::Normal, 1, 5000, 0, RaceBonusType::WhenNotUseNitro);
    begin();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.type)) + (c.nitroUsed ? " nitro" : "") + " crashes " + std::to_string(c.crashes));
        // The standings work from their own currentRace, so the type is changed there and not in
        // the shared race data.
        ui->currentRace.bonusType = c.type;
        GameController::isNitroUsed = c.nitroUsed;
        GameController::crashCount = c.crashes;
        // A finished race ignores further ends, so the state goes back to in-game before each
        // case.
        GameController::setGameStatus(GameStatus::INGAME);
        ui->endRacing(RaceState::Win);
        EXPECT_EQ(RacingUIController::isBonusWin, c.bonus);
    }
}

TEST_F(StandingsTest, ARaceWithoutABonusIgnoresTheBonusCalls) {
    configure(RaceMode::Normal, 1, 5000);
    begin();
    // Starts from true so that a call that wrongly got through would change it.
    RacingUIController::isBonusWin = true;
    RaceHooks::setRaceBonus(false);
    EXPECT_TRUE(RacingUIController::isBonusWin);
    EXPECT_FALSE(ui->bonusContainer->activeSelf());
}

TEST_F(StandingsTest, ACrashInANoCrashRaceEndsItLostASecondLater) {
    configure(RaceMode::NoCrash, 1, 5000, 0, RaceBonusType::WhenDoNotCrash);
    begin();
    // An extra life could absorb the crash, so it is taken away first.
    car()->hasExtraLife = false;
    GameController::instance()->playerMadeCrash(CollisionType::FRONT);
    EXPECT_EQ(ui->bonusStateIcon->sprite, ui->bonusFailedSprite);
    // 50 steps are about 0.83 s, before the delayed end; twelve more make about 1.03 s, just after
    // it.
    step(50);
    EXPECT_FALSE(RacingUIController::isOpen());
    step(12);
    ASSERT_TRUE(RacingUIController::isOpen());
    EXPECT_FALSE(RacingUIController::isWin);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_EQ(lossesOfThisRace(), 1);
}

TEST_F(StandingsTest, ARaceEndsOnlyOnce) {
    configure(RaceMode::Normal, 1, 5000);
    begin();
    const int wins = dc().wins();
    ui->endRacing(RaceState::Win);
    ui->endRacing(RaceState::Lost);
    // Runs what a scheduled loss would run, to show that one arriving late cannot overturn the
    // win.
    ui->lostRacingDelayed();
    EXPECT_TRUE(RacingUIController::isWin);
    EXPECT_EQ(dc().wins(), wins + 1);
    EXPECT_EQ(lossesOfThisRace(), 0);
}

struct DailyCase {
    int day;
    int tickets;
};
void PrintTo(const DailyCase& c, std::ostream* os) { *os << "day " << c.day; }

class DailyTicketTable : public StandingsTest, public ::testing::WithParamInterface<DailyCase> {};

TEST_P(DailyTicketTable, AWonDailyRacePaysTheStreakDaysTickets) {
    rc().currentRacingType = RacingType::DailyRacing;
    rc().currentBonusDay = 1;
    configure(RaceMode::Normal, 1, 5000);
    begin();
    // The race is set up as day 1 for every case, and the tested day is put in only before the
    // end, where the payment reads it.
    rc().currentBonusDay = GetParam().day;
    const int32_t tickets = dc().tickets();
    const int wins = dc().wins();
    ui->endRacing(RaceState::Win);
    EXPECT_EQ(dc().tickets() - tickets, GetParam().tickets);
    EXPECT_EQ(dc().lastClaimedDailyBonusDayNumber(), GetParam().day);
    EXPECT_EQ(engine::Culture::shortDate(dc().nextBonusDate()), "01/02/2026");
    EXPECT_EQ(dc().wins(), wins + 1);
}

// Up to day 4 a win pays one ticket, day 5 pays two and day 6 three; day 9 shows that it does not
// grow further.
INSTANTIATE_TEST_SUITE_P(Days, DailyTicketTable,
                         ::testing::Values(DailyCase{1, 1}, DailyCase{4, 1}, DailyCase{5, 2}, DailyCase{6, 3}, DailyCase{9, 3}));

TEST_F(StandingsTest, ALostDailyRacePaysNothing) {
    rc().currentRacingType = RacingType::DailyRacing;
    rc().currentBonusDay = 3;
    configure(RaceMode::Normal, 1, 5000);
    begin();
    const int32_t tickets = dc().tickets();
    ui->endRacing(RaceState::Lost);
    EXPECT_EQ(dc().tickets(), tickets);
    // The day stays unclaimed, so a loss does not use up the reward.
    EXPECT_EQ(dc().lastClaimedDailyBonusDayNumber(), 0);
    EXPECT_EQ(lossesOfThisRace(), 0);  // only normal races count their losses
}

TEST_F(StandingsTest, OnlyAnAIBikeJustAheadGetsAMarker) {
    configure(RaceMode::Normal, 1, 10000);
    begin();
    setKm(0, 1.0f);
    // Visibility depends on the signed gap: 10 and 100 m ahead show a marker, 200 m is too far,
    // and a bike behind has none at any distance.
    const struct {
        float aheadKm;
        bool visible;
    } cases[] = {{0.1f, true}, {0.01f, true}, {0.2f, false}, {-0.05f, false}, {-1.0f, false}};
    for (const auto& c : cases) {
        setKm(1, 1.0f + c.aheadKm);
        step();
        const float alpha = racer(1).cursorGroup->alpha;
        EXPECT_EQ(alpha > 0, c.visible) << c.aheadKm << " km ahead, fade " << alpha;
        if (c.visible) {
            EXPECT_LE(racer(1).cursorRect->transform().localScale().x, 0.9f);
            // The marker shrinks as it fades but is capped: a fade of 0.5 gives size 0.5, a fade
            // of 1 only 0.9.
            EXPECT_FLOAT_EQ(racer(1).cursorRect->transform().localScale().x, std::min(alpha, 0.9f));
            // Bike and camera share the same x, so the marker belongs in the middle of the view.
            EXPECT_NEAR(racer(1).cursorRect->anchorMin.x, 0.5f, 1e-3);
        }
    }
    EXPECT_FLOAT_EQ(racer(0).cursorGroup->alpha, 0);
}

TEST_F(StandingsTest, ProgressPointsFollowTheRaceLength) {
    configure(RaceMode::Normal, 1, 4000);
    begin();
    setKm(0, 2.0f);
    setKm(1, 1.0f);
    step();
    // Halfway through 4 km is 127, so the full bar is 254 long, and a quarter of the race gives
    // 63.5.
    EXPECT_NEAR(racer(0).progressPoint->transform().localPosition().x, 127, 1e-3);
    EXPECT_NEAR(racer(1).progressPoint->transform().localPosition().x, 63.5f, 1e-3);
}

TEST_F(StandingsTest, EliminationBarShowsOnlyRacersWithinHalfAKilometre) {
    configure(RaceMode::Elimination, 1, 0, 300);
    begin();
    setKm(0, 1.0f);
    setKm(1, 1.6f);
    step();
    // With no race length to measure against, the player stays fixed at the middle, 127, and the
    // others are placed by their gap.
    EXPECT_FLOAT_EQ(racer(0).progressPoint->transform().localPosition().x, 127);
    EXPECT_FALSE(racer(1).progressPoint->gameObject()->activeSelf());
    setKm(1, 1.4f);
    step();
    EXPECT_TRUE(racer(1).progressPoint->gameObject()->activeSelf());
    // 0.4 km of the half kilometre shown on each side is 0.8 of 127, or 101.6, added to the
    // middle.
    EXPECT_NEAR(racer(1).progressPoint->transform().localPosition().x, 228.6f, 1e-2);
}

TEST_F(StandingsTest, RestartPutsTheStandingsBackAndDropsPendingEnds) {
    configure(RaceMode::Elimination, 2, 0, 10);
    begin();
    setKm(0, 1.0f);
    setKm(1, 2.0f);
    setKm(2, 3.0f);
    step(20, 0.5f);  // the player is out at 10 s; the loss is a second away
    ASSERT_TRUE(racer(0).eliminated);
    ASSERT_TRUE(RaceHooks::resetModeScreen);
    // Called through the hook, as a restart does, while the loss is still waiting.
    RaceHooks::resetModeScreen();
    for (const RacerCursor& r : ui->racerCursors) {
        EXPECT_FALSE(r.eliminated);
        EXPECT_FALSE(r.raceEnded);
        EXPECT_EQ(r.finalPos, 0);
        EXPECT_FALSE(r.listCross->activeSelf());
        EXPECT_FALSE(r.listFlag->activeSelf());
        EXPECT_TRUE(r.progressPoint->gameObject()->activeSelf());
        // Far below the screen, so no marker is seen until a racer is placed again.
        EXPECT_FLOAT_EQ(r.cursorRect->anchoredPosition.y, -5000);
    }
    EXPECT_EQ(GetChild::Text(racer(0).listRect->gameObject(), "name")->color, GameColors::racePlayerColor);
    EXPECT_EQ(ui->playerPosition->text, "0");
    EXPECT_FLOAT_EQ(ui->raceTimer, 10);
    // 1.5 s is longer than the one-second delay, so a loss that had not been dropped would have
    // opened the cards by now.
    step(3, 0.5f);
    EXPECT_FALSE(RacingUIController::isOpen());
    EXPECT_EQ(lossesOfThisRace(), 0);
}

TEST_F(StandingsTest, EachMessageClearRunsAtItsOwnTime) {
    configure(RaceMode::Normal, 1, 50000);
    begin();
    ui->showMessage("first", 1.0f);
    step(2, 0.25f);
    // Shown at 0.5 s, but the first message's clear is still due at 1 s. A newer message neither
    // cancels nor delays it, so this text goes after half a second instead of a full one.
    ui->showMessage("second", 1.0f);
    EXPECT_EQ(ui->messageLabel->text, "second");
    step(2, 0.25f);
    EXPECT_EQ(ui->messageLabel->text, "");
}

}  // namespace
