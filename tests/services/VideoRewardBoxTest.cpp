/*
 * Plays through the video reward box and the free-bike button as a player would, by tapping the
 * loaded screen and moving the clock or the frames. Tapping the box stores the opening time,
 * starts a five-minute cooldown and shows a panel with two freshly dealt cards. Turning a card
 * reveals two ways to take them: the left one at once, or both for a watched video. The second way
 * leaves a handler with the video receiver and asks the publisher kit for a video, and the tests
 * then send the answers by engine message. The free-bike fixture is separate and checks a decision
 * made when its host object is switched on.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Preferences.h"
#include "platform/PublisherKit.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "services/VideoRewardBox.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

using engine::Debug;
using engine::PublisherKit;

namespace {

// The opening time is stored under this key as decimal text. Tests plant, read and delete it
// directly, so it has to equal the key the box itself uses.
constexpr const char* kBoxKey = "ADboxBegainTime";
constexpr const char* kCoinIcon = "UI/AdBox/coin";
constexpr const char* kTicketIcon = "UI/AdBox/ticket";

// Holds one live box screen, one video receiver and the helpers to drive them. Each test starts
// with the box ready and no kit calls on record.
class VideoRewardBoxTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);  // so the kit records what the box asks of it
        // The object needs this exact name because answers are sent to it by name, as the video
        // helper does.
        receiver = engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        root = engine::Instantiate("UI/VideoRewardBox");
        ASSERT_NE(root, nullptr);
        step();  // the box button's first frame
        box = GetChild::Object(root, "boxButton")->GetComponent<ADBoxcontroller>();
        panel = GetChild::Object(root, "adBoxPanel")->GetComponent<AdboxPanle>();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(panel, nullptr);
        // Tests compare the complete list of calls to a method, so anything recorded while the
        // screen was being built must not be in it.
        PublisherKit::clearCalls();
    }
    void TearDown() override {
        // The platform switch is static and would otherwise carry over into tests of other
        // fixtures.
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    static DataController& data() { return *DataController::instance(); }
    // False means the tap did not get through, for example on a button that is not interactable.
    // Callers that ignore the result rely on their later checks.
    bool click(const std::string& path) {
        return testsupport::ScreenDriver(root).tap(path);
    }
    engine::Button* boxButton() { return GetChild::Button(root, "boxButton"); }
    engine::GameObject* countdown() { return GetChild::Object(root, "boxButton/cd"); }
    std::string countdownText() { return GetChild::Text(root, "boxButton/cd")->text; }
    bool panelShown() { return panel->gameObject()->activeSelf(); }
    bool takeButtonsShown() { return GetChild::Object(root, "adBoxPanel/buttons")->activeSelf(); }
    // The box button's object switched off and on: its cooldown check runs again.
    void reenableBox() {
        box->gameObject()->SetActive(false);
        box->gameObject()->SetActive(true);
    }
    // A negative argument lies in the past: -210 stores an opening three and a half minutes ago. A
    // positive one imitates a clock that was set back after the box was opened.
    static void storeBegin(int64_t secondsFromNow) {
        ADBoxcontroller::setADboxBegainTime(ADBoxcontroller::localNowTicks() + std::chrono::seconds(secondsFromNow));
    }
    // Delivers one answer of the video kit. "1" says the reward point was reached, and a later
    // "2_8" or "0_8" ends the video for request 8 as closed or failed. The expectation also proves
    // that a receiver took the message.
    static void video(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer));
    }
    // Arguments are compared as texts, so the number 8 appears as "8".
    static std::vector<std::vector<std::string>> kitCalls(const std::string& method) {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : PublisherKit::callsTo(method)) out.push_back(c.argumentTexts());
        return out;
    }
    // Deals cards the test chooses, as if the panel had drawn them.
    void dealt(int32_t left, int32_t right, bool tickets) {
        panel->leftNum = left;
        panel->rightNum = right;
        panel->isTickt = tickets;
    }

    // These pointers are not owned here. The scene owns the objects, and a test that destroys root
    // or the receiver must not use the matching pointers afterwards.
    AdVedioCallBack* receiver = nullptr;
    engine::GameObject* root = nullptr;
    ADBoxcontroller* box = nullptr;
    AdboxPanle* panel = nullptr;
};

TEST_F(VideoRewardBoxTest, OnFirstRunTheBoxIsReady) {
    EXPECT_FALSE(engine::PlayerPrefs::store().hasKey(kBoxKey));
    // A missing key reads as 0 ticks, which lies so far back that the cooldown is long over.
    EXPECT_EQ(ADBoxcontroller::ADboxBegainTime().count(), 0);
    EXPECT_EQ(ADBoxcontroller::GetinstanceCallBack(), box);
    EXPECT_TRUE(boxButton()->interactable);
    EXPECT_FALSE(countdown()->activeSelf());
    EXPECT_FALSE(panelShown());
}

// The expected text can be worked out by hand: 739616 days lie between 0001-01-01 and 2026-01-01,
// which is 63902822400 seconds, plus 10800 for three in the morning gives 63902833200, and each
// second has ten million ticks.
TEST_F(VideoRewardBoxTest, OpeningStoresTheLocalTimeInTicksAndStartsTheCooldown) {
    ASSERT_TRUE(click("boxButton"));
    // 2026-01-01 03:00:00 local, in 100-ns ticks since 0001-01-01.
    EXPECT_EQ(engine::PlayerPrefs::store().getString(kBoxKey), "639028332000000000");
    EXPECT_TRUE(panelShown());
    EXPECT_FALSE(boxButton()->interactable);
    EXPECT_TRUE(countdown()->activeSelf());
    EXPECT_EQ(countdownText(), "00:05:00");
    // The second tap is refused because the button went out of action with the first.
    EXPECT_FALSE(click("boxButton"));
}

struct CooldownCase {
    const char* name;
    std::string stored;  // "@N": opened N seconds from now on the local clock; else the stored text
    bool cooling;
    // Compared only when the case is cooling, so the other rows leave it empty.
    const char* shown;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CooldownCase& c, std::ostream* os) { *os << c.name; }

class Cooldowns : public VideoRewardBoxTest, public ::testing::WithParamInterface<CooldownCase> {};

// Plants a stored opening time, makes the box check again and compares the button with the
// countdown: exactly one of "tappable" and "counting" holds.
TEST_P(Cooldowns, TheCheckSetsTheButtonAndTheCountdown) {
    const CooldownCase& c = GetParam();
    if (c.stored[0] == '@') storeBegin(std::stoll(c.stored.substr(1)));
    else engine::PlayerPrefs::store().setString(kBoxKey, c.stored);
    reenableBox();
    EXPECT_EQ(boxButton()->interactable, !c.cooling);
    EXPECT_EQ(countdown()->activeSelf(), c.cooling);
    if (c.cooling) EXPECT_EQ(countdownText(), c.shown);
    else EXPECT_EQ(box->t, 0.0f);
}

// The remaining time is 300 seconds minus the time since opening. For -210 that is 90 seconds, and
// for 3600 it is 3900, shown as 01:05:00. For 90000 it is one day, one hour and five minutes, of
// which the day is not shown. At exactly 300 seconds the box is ready. Text that is no valid tick
// count frees the box instead of locking it.
INSTANTIATE_TEST_SUITE_P(
    Box, Cooldowns,
    ::testing::Values(CooldownCase{"NeverOpened", "0", false, ""},
                      CooldownCase{"ThreeAndAHalfMinutesAgo", "@-210", true, "00:01:30"},
                      CooldownCase{"OneSecondLeft", "@-299", true, "00:00:01"},
                      CooldownCase{"JustNow", "@0", true, "00:05:00"},
                      CooldownCase{"FiveMinutesAgo", "@-300", false, ""},
                      CooldownCase{"ClockSetBackAnHour", "@3600", true, "01:05:00"},
                      CooldownCase{"WholeDaysAreNotCounted", "@90000", true, "01:05:00"},
                      CooldownCase{"NotANumber", "soon", false, ""},
                      CooldownCase{"Negative", "-5", false, ""},
                      CooldownCase{"TrailingJunk", "639028332000000000x", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoRewardBoxTest, TextThatIsNoTickCountIsLoggedAndCountsAsNeverOpened) {
    engine::PlayerPrefs::store().setString(kBoxKey, "12:00");
    Debug::clear();
    reenableBox();
    // The log entry is what separates a refused text from one read in part: taking the leading 12
    // as a tick count would also leave the box ready, but silently.
    EXPECT_TRUE(Debug::contains("not a tick count"));
    EXPECT_TRUE(boxButton()->interactable);
}

TEST_F(VideoRewardBoxTest, OpenedAtNoonAndCheckedThreeAndAHalfMinutesLater) {
    // The fixture's clock stands at 03:00 local time, so nine hours more make it noon, with local
    // time three hours ahead of UTC.
    engine::Clock::fix(kFixedUtc + 9 * 3600, 3 * 3600);  // 12:00:00 local
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/close");
    // Moves the clock without running frames. The countdown that follows is therefore worked out
    // from the stored opening time: 300 - 210 = 90 seconds.
    engine::Clock::advance(210);
    reenableBox();
    EXPECT_EQ(countdownText(), "00:01:30");
    EXPECT_FALSE(boxButton()->interactable);
}

// Here the countdown runs by frame time instead of by a fresh check. The steps add up to 1 + 60 +
// 239 = 300 seconds.
TEST_F(VideoRewardBoxTest, ClosingWithoutTakingLeavesTheCooldownRunningUntilItEnds) {
    const int32_t coins = data().coins();
    ASSERT_TRUE(click("boxButton"));
    ASSERT_TRUE(click("adBoxPanel/close"));
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(data().coins(), coins);

    step(1, 1.0f);
    EXPECT_EQ(countdownText(), "00:04:59");
    step(60, 1.0f);
    EXPECT_EQ(countdownText(), "00:03:59");
    EXPECT_FALSE(boxButton()->interactable);
    step(239, 1.0f);  // five minutes of frames
    EXPECT_EQ(countdownText(), "00:00:00");
    // Reaching zero does not free the button in the same frame. Zero is shown first, and the next
    // frame makes the box ready.
    EXPECT_FALSE(boxButton()->interactable);
    step(1, 1.0f);
    EXPECT_TRUE(boxButton()->interactable);
    EXPECT_FALSE(countdown()->activeSelf());
    EXPECT_TRUE(click("boxButton"));
}

// One second is left and the frame lasts 2.5, which would give -1.5. The text has to stop at zero.
TEST_F(VideoRewardBoxTest, ALongFrameNeverShowsANegativeCountdown) {
    storeBegin(-299);
    reenableBox();
    step(1, 2.5f);
    EXPECT_EQ(countdownText(), "00:00:00");
    step();
    EXPECT_TRUE(boxButton()->interactable);
}

// Replays the expected draws on a second generator with the same seed. This pins not only the
// amounts but the number and order of draws, so dealing the left card first would fail.
TEST_F(VideoRewardBoxTest, OpeningDealsTheRightCardThenTheLeftOneFromTheSharedGenerator) {
    for (uint32_t seed : {1u, 7u, 99u, 2024u, 31337u}) {
        SCOPED_TRACE(seed);
        engine::RandomGenerator expected(seed);
        // The upper bound is exclusive. Values 0 to 7, eight of ten, make the right card coins,
        // and 8 or 9 make it tickets.
        const int r = expected.range(0, 10);
        int32_t right = 0;
        if (r <= 7) {
            right = expected.range(10, 30) * 100;
        } else {
            const int s = expected.range(0, 10);
            // One value in ten gives 3 tickets, three in ten give 2, and the other six give 1.
            right = s == 0 ? 3 : s <= 3 ? 2 : 1;
        }
        const int32_t left = expected.range(10, 30) * 10;

        // Lifts the cooldown left by the previous seed, since the box could not be opened again
        // otherwise.
        engine::PlayerPrefs::store().deleteKey(kBoxKey);
        reenableBox();
        // Seeded directly before the tap, so that the deal starts from the first number of the
        // sequence.
        engine::Random::InitState(seed);
        ASSERT_TRUE(click("boxButton"));
        EXPECT_EQ(panel->leftNum, left);
        EXPECT_EQ(panel->rightNum, right);
        EXPECT_EQ(panel->isTickt, r > 7);
        EXPECT_EQ(GetChild::Text(root, "adBoxPanel/left/amount")->text, std::to_string(left));
        EXPECT_EQ(GetChild::Text(root, "adBoxPanel/right/amount")->text, std::to_string(right));
        EXPECT_EQ(GetChild::Image(root, "adBoxPanel/right/icon")->sprite.path, r > 7 ? kTicketIcon : kCoinIcon);
        click("adBoxPanel/close");
    }
}

// Checks hard limits on each deal and the odds over many. Out of 4000 deals about 3200 should be
// coin cards and 800 ticket cards, the latter split into about 80 threes, 240 twos and 480 ones.
TEST_F(VideoRewardBoxTest, CardsFollowTheirRangesAndOdds) {
    constexpr int kDeals = 4000;
    std::map<int32_t, int> tickets;
    int coinCards = 0;
    engine::GameObject* panelObject = panel->gameObject();
    for (int n = 0; n < kDeals; ++n) {
        // Showing the panel is what deals the cards. Switching the object directly goes past the
        // box and its cooldown.
        panelObject->SetActive(true);
        ASSERT_GE(panel->leftNum, 100);
        ASSERT_LE(panel->leftNum, 290);
        ASSERT_EQ(panel->leftNum % 10, 0);
        if (panel->isTickt) {
            ++tickets[panel->rightNum];
            ASSERT_GE(panel->rightNum, 1);
            ASSERT_LE(panel->rightNum, 3);
        } else {
            ++coinCards;
            ASSERT_GE(panel->rightNum, 1000);
            ASSERT_LE(panel->rightNum, 2900);
            ASSERT_EQ(panel->rightNum % 100, 0);
        }
        panelObject->SetActive(false);
    }
    // The shares of 1, 2 and 3 tickets are taken from the ticket cards alone, not from all deals.
    const int ticketCards = kDeals - coinCards;
    EXPECT_NEAR(coinCards / double(kDeals), 0.8, 0.03);
    EXPECT_NEAR(tickets[3] / double(ticketCards), 0.1, 0.04);
    EXPECT_NEAR(tickets[2] / double(ticketCards), 0.3, 0.05);
    EXPECT_NEAR(tickets[1] / double(ticketCards), 0.6, 0.05);
}

// Going round once per card also proves that the turn made in one showing does not carry over into
// the next.
TEST_F(VideoRewardBoxTest, EachShowingStartsFaceDownAndTurningACardShowsTheTakeButtons) {
    auto* animator = panel->gameObject()->GetComponent<CardAnimator>();
    for (const char* card : {"left", "right"}) {
        SCOPED_TRACE(card);
        engine::PlayerPrefs::store().deleteKey(kBoxKey);
        reenableBox();
        ASSERT_TRUE(click("boxButton"));
        EXPECT_FALSE(animator->GetBool("left"));
        EXPECT_FALSE(animator->GetBool("right"));
        EXPECT_FALSE(takeButtonsShown());
        ASSERT_TRUE(click(std::string("adBoxPanel/") + card));
        EXPECT_TRUE(animator->GetBool(card));
        // Exactly one of the two flags may be set after a turn.
        EXPECT_NE(animator->GetBool("left"), animator->GetBool("right"));
        EXPECT_TRUE(takeButtonsShown());
        click("adBoxPanel/close");
    }
}

TEST_F(VideoRewardBoxTest, TakingTheFreeCardPaysTheLeftCoinsAndClosesThePanel) {
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    // Set after the panel opened, with a right card worth far more than the left, so paying the
    // wrong card would show.
    dealt(150, 2200, false);
    const int32_t coins = data().coins();
    const int32_t tickets = data().tickets();
    ASSERT_TRUE(click("adBoxPanel/buttons/get"));
    EXPECT_EQ(data().coins(), coins + 150);
    EXPECT_EQ(data().tickets(), tickets);
    // The transaction log is JSON text with the newest entry last.
    const auto log = nlohmann::json::parse(data().latestCointransactions());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["coins"], 150);
    EXPECT_EQ(log.back()["transactionType"], static_cast<int>(CoinTransactionType::MISSIONCOMPLETE));
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(kitCalls("commonLog"), (std::vector<std::vector<std::string>>{{"video_box_get", ""}}));
    EXPECT_TRUE(kitCalls("newShowAd").empty());
}

// One course of a video: the answers in the order they arrive, and what the player has gained once
// the last one is in.
struct VideoCase {
    const char* name;
    std::vector<std::string> answers;
    bool tickets;
    int32_t coinsGained;
    int32_t ticketsGained;
    bool panelOpen;
};
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoAnswers : public VideoRewardBoxTest, public ::testing::WithParamInterface<VideoCase> {};

// Nothing is paid on asking. The handler waits in AdTrue until the video ends, and it has to be
// gone then, whether or not it paid.
TEST_P(VideoAnswers, BothCardsArePaidOnlyForAWatchedVideo) {
    const VideoCase& c = GetParam();
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/right");
    dealt(120, c.tickets ? 2 : 1800, c.tickets);
    const int32_t coins = data().coins();
    const int32_t tickets = data().tickets();

    ASSERT_TRUE(click("adBoxPanel/buttons/allGet"));
    // The box asks under number 8, which returns at the end of the closing answers.
    EXPECT_EQ(receiver->ADid(), 8);
    EXPECT_EQ(receiver->AdTrue.size(), 1u);
    EXPECT_EQ(kitCalls("newShowAd"), (std::vector<std::vector<std::string>>{{"8", "-1"}}));
    EXPECT_EQ(kitCalls("commonLog"), (std::vector<std::vector<std::string>>{{"video_box_allget", ""}}));

    for (const auto& a : c.answers) video(a);
    EXPECT_EQ(data().coins(), coins + c.coinsGained);
    EXPECT_EQ(data().tickets(), tickets + c.ticketsGained);
    EXPECT_EQ(panelShown(), c.panelOpen);
    EXPECT_EQ(receiver->AdTrue.size(), 0u);
    if (c.panelOpen) EXPECT_TRUE(takeButtonsShown());
}

// Payment hangs on the "1" and not on how the video ends, so a failure after the reward point
// still pays 120 + 1800 = 1920 coins. Without it the panel stays open for another try.
INSTANTIATE_TEST_SUITE_P(
    Box, VideoAnswers,
    ::testing::Values(VideoCase{"WatchedCoins", {"1", "2_8"}, false, 120 + 1800, 0, false},
                      VideoCase{"WatchedTickets", {"1", "2_8"}, true, 120, 2, false},
                      VideoCase{"Skipped", {"2_8"}, false, 0, 0, true},
                      VideoCase{"Failed", {"0_8"}, true, 0, 0, true},
                      VideoCase{"FailedAfterTheRewardPoint", {"1", "0_8"}, false, 120 + 1800, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The skip uses up the first handler, so a second tap has to register a new one. The repeated
// ending finds none waiting, and the gain stays at 200 + 1000 = 1200.
TEST_F(VideoRewardBoxTest, ASkippedVideoCanBeAskedAgainAndPaysOnce) {
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    dealt(200, 1000, false);
    const int32_t coins = data().coins();
    click("adBoxPanel/buttons/allGet");
    video("2_8");
    ASSERT_TRUE(click("adBoxPanel/buttons/allGet"));
    video("1");
    video("2_8");
    video("2_8");
    EXPECT_EQ(data().coins(), coins + 1200);
}

// The second tap must not add a handler, because two would pay 2200 instead of 1100.
TEST_F(VideoRewardBoxTest, TappingTakeBothTwiceStillPaysOneVideoOnce) {
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    dealt(100, 1000, false);
    const int32_t coins = data().coins();
    click("adBoxPanel/buttons/allGet");
    click("adBoxPanel/buttons/allGet");
    EXPECT_EQ(receiver->AdTrue.size(), 1u);
    video("1");
    video("2_8");
    EXPECT_EQ(data().coins(), coins + 1100);
}

// The "1" carries no request number, so the box has to compare the receiver's current number with
// its own before paying. The handler is still used up, and the mismatch is logged.
TEST_F(VideoRewardBoxTest, AnAnswerForAnotherScreensVideoPaysNothing) {
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    const int32_t coins = data().coins();
    click("adBoxPanel/buttons/allGet");
    receiver->setADid(4);  // another screen asked for its video meanwhile
    video("1");
    video("2_4");
    EXPECT_EQ(data().coins(), coins);
    EXPECT_EQ(receiver->AdTrue.size(), 0u);
    EXPECT_TRUE(Debug::contains("not the box's"));
}

// Taking the left card withdraws the waiting handler at once. If it stayed, the late answers would
// pay another 1100 coins on top of the 100.
TEST_F(VideoRewardBoxTest, TakingTheFreeCardWhileTheVideoIsOutEndsTheVideoOffer) {
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    dealt(100, 1000, false);
    const int32_t coins = data().coins();
    click("adBoxPanel/buttons/allGet");
    click("adBoxPanel/buttons/get");
    EXPECT_EQ(receiver->AdTrue.size(), 0u);
    video("1");
    video("2_8");
    EXPECT_EQ(data().coins(), coins + 100);
}

TEST_F(VideoRewardBoxTest, APanelDestroyedWhileTheVideoPlaysLeavesNoHandlerBehind) {
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    const int32_t coins = data().coins();
    click("adBoxPanel/buttons/allGet");
    engine::Destroy(root);
    // Destroy takes effect with the next frame, and only then does the panel go and take its
    // handler back. A handler left behind would reach into a destroyed panel.
    step();
    EXPECT_EQ(receiver->AdTrue.size(), 0u);
    video("1");
    video("2_8");
    EXPECT_EQ(data().coins(), coins);
}

TEST_F(VideoRewardBoxTest, WithoutAVideoReceiverTakeBothAsksForNothing) {
    // Removed at once rather than at the end of the frame, so the lookup on the next line already
    // finds nothing.
    engine::DestroyImmediate(receiver->gameObject());
    ASSERT_EQ(AdVedioCallBack::GetinstanceCallBack(), nullptr);
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    Debug::clear();
    click("adBoxPanel/buttons/allGet");
    EXPECT_TRUE(Debug::contains("no video receiver"));
    EXPECT_TRUE(kitCalls("newShowAd").empty());
    EXPECT_TRUE(panelShown());
}

// The bridge keeps a kit failure to itself: the box keeps one handler waiting and a second tap
// asks again without a second registration.
TEST_F(VideoRewardBoxTest, AKitFailureWhenAskingIsLoggedAndTheBoxMayAskAgain) {
    PublisherKit::setFailure("newShowAd", "activity gone");
    ASSERT_TRUE(click("boxButton"));
    click("adBoxPanel/left");
    click("adBoxPanel/buttons/allGet");
    click("adBoxPanel/buttons/allGet");
    EXPECT_EQ(receiver->AdTrue.size(), 1u);
    EXPECT_TRUE(Debug::contains("activity gone"));
    EXPECT_TRUE(panelShown());
}

// The free-bike button of the main screen.
class FreeCarButtonTest : public testsupport::EngineFixture {
protected:
    // The host is switched off before adCar is added, so its check does not run until a test has
    // set the preferences and ownership and switches the host on.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        ASSERT_NE(ApplicationController::instance(), nullptr);
        ASSERT_GT(ApplicationController::instance()->data().cars.size(), adCar::kOfferCarPosition);
        host = engine::GameObject::create("freeCarHost");
        host->SetActive(false);
        button = engine::GameObject::create("freeCarButton", host);
        host->AddComponent<adCar>()->btn.reset(button);
    }
    // Reads the catalogue at the offer position, so it may not be called once a test has shortened
    // the catalogue.
    const std::string& offerModel() const {
        return ApplicationController::instance()->data().cars[adCar::kOfferCarPosition].model;
    }

    engine::GameObject* host = nullptr;
    engine::GameObject* button = nullptr;
};

// While CloseFreeCar is set, the button keeps whatever state it had. Otherwise its state follows
// ownership alone: shown when the bike is not owned, hidden when it is, regardless of the state
// before.
TEST_F(FreeCarButtonTest, ShowsTheButtonExactlyWhileTheOfferBikeIsNotOwned) {
    struct Case {
        bool closed;
        bool owned;
        bool shownBefore;
        bool shownAfter;
    };
    const Case cases[] = {
        {false, false, false, true}, {false, false, true, true},  {false, true, true, false},
        {false, true, false, false}, {true, false, false, false}, {true, false, true, true},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << " owned " << c.owned << " shown " << c.shownBefore);
        auto& prefs = engine::PlayerPrefs::store();
        if (c.closed) prefs.setInt("CloseFreeCar", 1);
        else prefs.deleteKey("CloseFreeCar");
        DataController::instance()->setCarPurchased(offerModel(), c.owned);
        button->SetActive(c.shownBefore);
        host->SetActive(true);
        EXPECT_EQ(button->activeSelf(), c.shownAfter);
        // Switched off again so that the next case triggers a new check by switching it on.
        host->SetActive(false);
    }
}

TEST_F(FreeCarButtonTest, TheTemporaryBikeIsGoneAtOnce) {
    host->SetActive(true);
    // No frame runs in between, so an ordinary end-of-frame removal would be too late here.
    EXPECT_EQ(engine::GameObject::Find(offerModel()), nullptr);
}

TEST_F(FreeCarButtonTest, AShortCatalogueLeavesTheButtonAsItIs) {
    // Leaves positions 0 to 8, one short of the offer at position 9.
    ApplicationController::instance()->data().cars.resize(adCar::kOfferCarPosition);
    button->SetActive(true);
    Debug::clear();
    host->SetActive(true);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_TRUE(Debug::contains("no bike at position 9"));
}

}  // namespace
