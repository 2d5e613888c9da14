/*
 * Drives the timed offer that follows a crash or a lost career race, and checks how each way out
 * of it ends or resumes the run. The bool parameter picks the mode: true is the skip in a career
 * race, false the second chance in a free ride. begin() starts a race, puts recorders in the
 * race-end hooks and creates the offer; open() then opens it through its own hook. Time passes as
 * simulated frames, and video answers arrive as messages to the receiver object made in SetUp.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GetChild.h"
#include "platform/Animation.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/RaceFixture.h"
#include "race_ui/ExtraLifeUIController.h"
#include "race_ui/ResultsFixture.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "support/ScreenDriver.h"

namespace {

using engine::PublisherKit;

// A free ride (second chance) or a career race (skip) with the shipped offer over it. The
// results screen and the race-end cards are recorders, so the test sees what the offer ends.
class ExtraLifeTest : public RaceFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForControls(false);
        KestronaTools::Platform::setAndroid(true);  // so the kit records the offer's calls
        // video() finds the receiver by its object name, so without an object of this name no
        // answer would reach the offer.
        receiver = engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        engine::Instantiate("Data/RacingController");
    }
    void TearDown() override {
        // The platform flag is static and outlives the fixture; left on, it would change the
        // platform for tests that run later.
        KestronaTools::Platform::setAndroid(false);
        RaceFixture::TearDown();
    }

    // The race with the bike crashed or the race lost, the offer not yet open.
    void begin(bool skip) {
        RaceHooks::startTimer = [] {};
        startRace(skip ? GameType::Racing : GameType::FreeRide);
        endCountdown();
        RaceHooks::displayGameOverScreen = [this](bool) { ++gameOverScreens; };
        RaceHooks::displayRacingRaceEnd = [this](bool skipped) { raceEnds.push_back(skipped); };
        RaceHooks::hideUI = [] {};
        offer = engine::Instantiate("UI/ExtraLife")->GetComponent<ExtraLifeUIController>();
        ASSERT_NE(offer, nullptr);
        step();
        // Emptying the log here means kitCalls() later returns just what was sent after the offer
        // was set up.
        PublisherKit::clearCalls();
    }
    void open(bool skip) {
        begin(skip);
        // The offer object installs this hook itself, so checking it first tells a missing offer
        // from one that fails to open.
        ASSERT_TRUE(RaceHooks::displayContinueOffer);
        RaceHooks::displayContinueOffer(skip);
    }
    // The cast cuts off the fraction, so 0.5 is added to round to the nearest frame: a quotient of
    // 173.99 gives 174 frames, not 173.
    void seconds(float s) { step(static_cast<int>(s / kDt + 0.5f)); }
    bool click(const std::string& path) {
        return testsupport::ScreenDriver(offer->gameObject()).tap(path);
    }
    static void video(const std::string& answer) { EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer)); }
    // Arguments come back as text, in call order, so the number -1 has to be compared as "-1".
    static std::vector<std::vector<std::string>> kitCalls(const std::string& method) {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : PublisherKit::callsTo(method)) out.push_back(c.argumentTexts());
        return out;
    }
    bool ticketButtonShown() const { return GetChild::Object(offer->gameObject(), "panel/ticketButton")->activeSelf(); }
    bool adButtonShown() const { return GetChild::Object(offer->gameObject(), "panel/adButton")->activeSelf(); }
    float fill() const { return GetChild::Image(offer->gameObject(), "panel/timer/fg")->fillAmount; }

    // Both pointers are borrowed from their game objects. Once its object is destroyed, offer must
    // not be used again.
    AdVedioCallBack* receiver = nullptr;
    ExtraLifeUIController* offer = nullptr;
    int gameOverScreens = 0;
    // Gets one entry per race end: true when the race was skipped, false when it was lost.
    // Comparing the whole vector therefore also catches a second end.
    std::vector<bool> raceEnds;
};

// Bool() yields false and true, so each TEST_P runs once per mode and carries the mode in its
// name, as in DeclineClosesAtOnce/Skip.
INSTANTIATE_TEST_SUITE_P(Offers, ExtraLifeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Skip" : "SecondChance"; });

TEST_P(ExtraLifeTest, OpensWithTheVideoButtonOnlyAndItsMessageWhileTheRaceGoesOn) {
    const bool skip = GetParam();
    begin(skip);
    EXPECT_FALSE(ExtraLifeUIController::isOpen());
    // Whatever showed the ticket button before, each opening hides it again.
    GetChild::Object(offer->gameObject(), "panel/ticketButton")->SetActive(true);
    GetChild::Object(offer->gameObject(), "panel/adButton")->SetActive(false);
    // A ticket purchase leaves the static duration at 8. Opening has to put it back to 6, or the
    // next offer would start with the longer countdown.
    ExtraLifeUIController::timerDuration = 8;
    RaceHooks::displayContinueOffer(skip);

    EXPECT_TRUE(ExtraLifeUIController::isOpen());
    EXPECT_TRUE(RaceHooks::isContinueOfferOpen());
    EXPECT_TRUE(adButtonShown());
    EXPECT_FALSE(ticketButtonShown());
    EXPECT_EQ(offer->isRace, skip);
    EXPECT_EQ(GetChild::Text(offer->gameObject(), "panel/message")->text, skip ? "skipraceconfirm" : "secondchance");
    EXPECT_EQ(ExtraLifeUIController::timerDuration, 6.0f);
    EXPECT_EQ(offer->timerLeft, 6.0f);
    EXPECT_TRUE(offer->GetComponent<engine::Animation>()->IsPlaying("extraLifeAppear"));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// With 6 s in total, 3 s leave the bar half full, 5.9 s leave the offer open and 6.1 s have closed
// it.
TEST_P(ExtraLifeTest, CountsDownFromSixSecondsThenEndsTheRunOrLosesTheRace) {
    const bool skip = GetParam();
    open(skip);
    seconds(3);
    EXPECT_NEAR(fill(), 0.5f, 0.02f);
    seconds(2.9f);
    EXPECT_TRUE(ExtraLifeUIController::isOpen());
    EXPECT_TRUE(raceEnds.empty());

    seconds(0.2f);
    EXPECT_FALSE(ExtraLifeUIController::isOpen());
    EXPECT_TRUE(offer->GetComponent<engine::Animation>()->IsPlaying("extraLifeDisappear"));
    // A lost career race is reported in the same frame as the closing, with false for "not
    // skipped", so this mode has no further wait to check.
    if (skip) {
        EXPECT_EQ(raceEnds, std::vector<bool>{false});
        EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
        return;
    }
    // A second chance ends the run: the results come one second later.
    seconds(0.9f);
    EXPECT_EQ(gameOverScreens, 0);
    seconds(0.2f);
    EXPECT_EQ(gameOverScreens, 1);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
}

TEST_P(ExtraLifeTest, DeclineClosesAtOnce) {
    const bool skip = GetParam();
    open(skip);
    seconds(1);
    ASSERT_TRUE(click("panel/cancelButton"));
    EXPECT_FALSE(ExtraLifeUIController::isOpen());
    // Declining has the same outcome as running out of time: the skip mode reports the loss at
    // once, the second chance shows its results only after the one-second delay.
    if (skip) EXPECT_EQ(raceEnds, std::vector<bool>{false});
    seconds(1.1f);
    EXPECT_EQ(gameOverScreens, skip ? 0 : 1);
}

TEST_P(ExtraLifeTest, TooFewTicketsOpenTheStoreAndFreezeTheCountdownUntilItCloses) {
    const bool skip = GetParam();
    open(skip);
    int storeOpened = 0;
    ExtraLifeUIController::displayTicketStore = [&storeOpened] { ++storeOpened; };
    // A skip costs 5 tickets and a second chance 1, so 4 and 0 are each one ticket short.
    dc().setTickets(skip ? 4 : 0);
    seconds(2);
    const float left = offer->timerLeft;

    // An open offer hides its ticket button, so the handler is called directly instead of through
    // a tap.
    offer->buttonContinueWithTicketClicked();
    EXPECT_EQ(storeOpened, 1);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    // About 4 s were left, so ten seconds of frames would end the offer if the countdown ignored
    // the zero time scale.
    seconds(10);
    EXPECT_TRUE(ExtraLifeUIController::isOpen());
    EXPECT_EQ(offer->timerLeft, left);
    EXPECT_EQ(dc().tickets(), skip ? 4 : 0);

    engine::Time::setTimeScale(1);  // the store closes
    seconds(1);
    EXPECT_NEAR(offer->timerLeft, left - 1, 0.02f);
    EXPECT_TRUE(ExtraLifeUIController::isOpen());
}

// After 4 of 6 s a purchase sets the countdown to a full 8 s instead of adding to the 2 s left. It
// is open after 7.9 s and closed after 8.1 s.
TEST_P(ExtraLifeTest, ATicketPurchaseGivesAFreshLongerCountdownOnlyWhileOpen) {
    const bool skip = GetParam();
    open(skip);
    seconds(4);
    ExtraLifeUIController::storeTicketPurchased.raise();
    EXPECT_EQ(ExtraLifeUIController::timerDuration, 8.0f);
    EXPECT_EQ(offer->timerLeft, 8.0f);
    seconds(7.9f);
    EXPECT_TRUE(ExtraLifeUIController::isOpen());
    seconds(0.2f);
    EXPECT_FALSE(ExtraLifeUIController::isOpen());

    // 3 is a marker value: had the closed offer reacted to the purchase, it would read 8.
    offer->timerLeft = 3;
    ExtraLifeUIController::storeTicketPurchased.raise();
    EXPECT_EQ(offer->timerLeft, 3.0f);
}

TEST_P(ExtraLifeTest, EnoughTicketsPayAndHandOverToTheRace) {
    const bool skip = GetParam();
    open(skip);
    dc().setTickets(7);
    offer->buttonContinueWithTicketClicked();

    EXPECT_FALSE(ExtraLifeUIController::isOpen());
    EXPECT_EQ(GameController::ticketContinueCount, 1);
    // From 7 tickets the skip takes 5 and leaves 2, while the second chance takes 1 and leaves 6.
    // Both modes raise ticketContinueCount when paid with tickets; a skip by video does not.
    EXPECT_EQ(dc().tickets(), skip ? 2 : 6);
    if (skip) {
        EXPECT_EQ(raceEnds, std::vector<bool>{true});
        EXPECT_EQ(analyticsRecords("levelSkip").back()["skip_type"], "Ticket");
    } else {
        EXPECT_EQ(GameController::carController->carStatus, CarStatus::BLINKING);
        EXPECT_EQ(analyticsRecords("levelContinue").back()["continue_type"], "Ticket");
    }
}

// The tickets are taken only when the continue or the skip goes ahead; the one continue of
// the run is used up all the same.
TEST_P(ExtraLifeTest, AContinueThatFailsTakesNoTickets) {
    const bool skip = GetParam();
    open(skip);
    dc().setTickets(7);
    // Each mode fails inside a hook that it calls on its way: the skip when it shows the race end,
    // the second chance when it resets the camera. The exception must not leave the button
    // handler; its text goes to the log instead.
    const auto fail = [] { throw std::runtime_error("screen gone"); };
    if (skip) RaceHooks::displayRacingRaceEnd = [fail](bool) { fail(); };
    else RaceHooks::resetCamera = fail;
    engine::Debug::clear();
    offer->buttonContinueWithTicketClicked();

    EXPECT_EQ(dc().tickets(), 7);
    EXPECT_EQ(GameController::ticketContinueCount, 1);
    EXPECT_TRUE(engine::Debug::contains("screen gone"));
    EXPECT_TRUE(analyticsRecords(skip ? "levelSkip" : "levelContinue").empty());
}

TEST_P(ExtraLifeTest, AWatchedVideoContinuesOrSkipsOnce) {
    const bool skip = GetParam();
    open(skip);
    ASSERT_TRUE(click("panel/adButton"));
    const std::string id = skip ? "1" : "2";
    EXPECT_EQ(receiver->ADid(), skip ? 1 : 2);
    EXPECT_EQ(kitCalls("newShowAd"), (std::vector<std::vector<std::string>>{{id, "-1"}}));
    EXPECT_EQ(kitCalls("commonLog"),
              (std::vector<std::vector<std::string>>{{skip ? "resurgence_video" : "skip_game", ""}}));

    // A watched video is answered by two messages: "1" for the reward, then "2_" with the id of
    // the video. The second one without the first counts as unfinished.
    video("1");
    video("2_" + id);
    EXPECT_FALSE(ExtraLifeUIController::isOpen());
    if (skip) {
        EXPECT_EQ(raceEnds, std::vector<bool>{true});
        EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
        // A skip by video ends the race without using up the continue, so the count stays 0 here,
        // whereas the second chance raises it to 1.
        EXPECT_EQ(GameController::ticketContinueCount, 0);
    } else {
        EXPECT_EQ(GameController::ticketContinueCount, 1);
        EXPECT_EQ(GameController::carController->carStatus, CarStatus::BLINKING);
        EXPECT_EQ(analyticsRecords("levelContinue").back()["continue_type"], "Ad");
    }
    // The handler went with the answer: another answer changes nothing.
    video("1");
    video("2_" + id);
    EXPECT_EQ(GameController::ticketContinueCount, skip ? 0 : 1);
    EXPECT_EQ(raceEnds.size(), skip ? 1u : 0u);
}

// A closing message without a reward keeps the offer open and its countdown running. The two early
// taps must not leave a spare handler behind, or the later reward would count twice.
TEST_P(ExtraLifeTest, AnUnfinishedVideoLeavesTheOfferRunningAndMayBeTriedAgain) {
    const bool skip = GetParam();
    open(skip);
    const std::string id = skip ? "1" : "2";
    ASSERT_TRUE(click("panel/adButton"));
    ASSERT_TRUE(click("panel/adButton"));  // a second tap before the answer
    video("2_" + id);
    EXPECT_TRUE(ExtraLifeUIController::isOpen());
    EXPECT_EQ(GameController::ticketContinueCount, 0);
    const float left = offer->timerLeft;
    seconds(1);
    EXPECT_NEAR(offer->timerLeft, left - 1, 0.02f);

    ASSERT_TRUE(click("panel/adButton"));
    video("1");
    video("2_" + id);
    EXPECT_FALSE(ExtraLifeUIController::isOpen());
    EXPECT_EQ(GameController::ticketContinueCount, skip ? 0 : 1);
    EXPECT_EQ(raceEnds.size(), skip ? 1u : 0u);
}

TEST_P(ExtraLifeTest, AVideoAnswerAfterTheTimeOutIsIgnored) {
    const bool skip = GetParam();
    open(skip);
    ASSERT_TRUE(click("panel/adButton"));
    seconds(6.2f);
    ASSERT_FALSE(ExtraLifeUIController::isOpen());
    // The time-out has already added one loss in skip mode and nothing in the other, so the late
    // answer is measured against this size.
    const size_t ends = raceEnds.size();
    video("1");
    video(skip ? "2_1" : "2_2");
    EXPECT_EQ(raceEnds.size(), ends);
    EXPECT_EQ(GameController::ticketContinueCount, 0);
}

// A plain TEST_F has no parameter, so GetParam() may not be called here and the mode is passed as
// a literal. The pause is tried both ways, by the application losing focus and by the pause
// button.
TEST_F(ExtraLifeTest, WhileOpenThePauseDoesNotOpenThePausePanel) {
    open(false);
    int pauses = 0;
    RaceHooks::displayPause = [&pauses] { ++pauses; };
    GameController::instance()->applicationPaused(true);
    InputController* input = engine::FindObjectOfType<InputController>();
    ASSERT_NE(input, nullptr);
    input->pauseClicked();
    step();
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
}

// The offer puts its functions into the race's hooks and must take them out when destroyed, or the
// race would call into a dead object. The static isOpen() has to keep working with no offer in the
// scene.
TEST_F(ExtraLifeTest, TheSceneObjectOwnsItsHooks) {
    begin(false);
    EXPECT_EQ(ExtraLifeUIController::instance(), offer);
    engine::DestroyImmediate(offer->gameObject());
    EXPECT_FALSE(RaceHooks::displayContinueOffer);
    EXPECT_FALSE(RaceHooks::isContinueOfferOpen);
    EXPECT_FALSE(ExtraLifeUIController::isOpen());
}

}  // namespace
