/*
 * Drives the main menu through its start-up and checks what a player then sees: the queue of first
 * screens, the new-version notice, the starter-pack icon, the paid video, the store offers, the
 * case wheel and the spotlight. Tests put the player's data in place, call load(), and step frames
 * until the menu has acted. The fixture records requests to other screens in calls, so most checks
 * compare that list or ask which elements are shown. Several tests clear calls after loading, so
 * that only the tap under test is counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Utilities.h"
#include "menus/HighlightController.h"
#include "menus/MenuFixture.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Picture.h"
#include "platform/PublisherKit.h"
#include "platform/UI.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"

namespace {

using engine::AudioLog;

testsupport::ScreenDriver modes() { return testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons"); }

// What of the start-up queue has shown: recorded screens, the review popup, the spotlight.
std::vector<std::string> shownNow(const MenuFixture& f) {
    // The result has a fixed order, not the order of opening: recorded screens first, then the
    // review, then the spotlight. Expected lists must be written the same way.
    std::vector<std::string> out;
    for (const std::string& c : f.calls)
        if (c == "promotion.display" || c == "loginCalendar.display") out.push_back(c);
    PopupController* popup = PopupController::instance();
    // The review is recognised by its shape, two active buttons with "Yes" as the second. The size
    // test comes first because it guards the index 1.
    if (popup && popup->activeButtons.size() == 2 && popup->activeButtons[1].buttonLabel->text == "Yes")
        out.push_back("review");
    if (HighlightController::isOpen()) out.push_back("spotlight");
    return out;
}

// ---- Start-up queue

struct QueueCase {
    const char* name;
    int32_t launch;
    bool promotion;
    // True stores 0 as the time the quests were last used, and false stores the current time, so
    // the spotlight has no reason to appear.
    bool questsDue;
    bool calendar;
    bool rated;
    // Listed in the order shownNow() builds, since the vectors are compared element by element.
    std::vector<std::string> together;   // what opens three frames after the start
    // Read only when together contains "review"; other cases leave the test before that step.
    std::vector<std::string> afterNo;    // what the review's "no" opens three frames later
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QueueCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class StartupQueueTest : public MenuFixture, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(StartupQueueTest, OpensTheFirstTwoTogetherThreeFramesInAndOneMorePerClosingPopup) {
    const QueueCase& c = GetParam();
    DataController::setLaunchCount(c.launch);
    hasPromotion = c.promotion;
    canClaimLoginBonus = c.calendar;
    dc().setOfferRateCompleted(c.rated);
    dc().setFeatureUsageQuests(c.questsDue ? 0 : Utilities::currentTimestamp());
    // Two frames are run here and the third by the step() below, which pins the delay to exactly
    // three frames.
    load(2);
    EXPECT_TRUE(shownNow(*this).empty()) << "nothing shows before the third frame";
    step();
    EXPECT_EQ(shownNow(*this), c.together);
    step(10);
    EXPECT_EQ(shownNow(*this), c.together) << "the queue waits for a closing popup";

    PopupController* popup = PopupController::instance();
    // Without a review there is no popup whose button could move the queue on, so these cases are
    // finished.
    if (std::find(c.together.begin(), c.together.end(), "review") == c.together.end()) return;
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(testsupport::ScreenDriver::find("Popup/container").text("title"), "Rate Vantoria");
    // Clearing the record and hiding the spotlight removes what opened earlier. Otherwise
    // shownNow() would report the old screens again beside the new one.
    calls.clear();
    HighlightController::instance()->hide();
    // Button 0 is the "no"; button 1 is the "Yes" that shownNow() looks for.
    EXPECT_TRUE(popup->activeButtons[0].button()->click());
    // The next entry waits three frames as well: still nothing after two, then shown on the third.
    step(2);
    EXPECT_TRUE(shownNow(*this).empty());
    step();
    EXPECT_EQ(shownNow(*this), c.afterNo);
}

// In "Fifth" the promotion and the review open together on the third frame, the calendar is still
// waiting after ten more, and the "no" brings it up three frames later. In "Tenth" only two
// entries are due, so the "no" opens nothing. "ThirtiethWithEverything" shows the promotion and
// the spotlight while the calendar, though claimable, stays back.
INSTANTIATE_TEST_SUITE_P(
    Launches, StartupQueueTest,
    ::testing::Values(
        QueueCase{"Fifth", 5, true, false, true, false, {"promotion.display", "review"}, {"loginCalendar.display"}},
        QueueCase{"Tenth", 10, false, false, true, false, {"loginCalendar.display", "review"}, {}},
        QueueCase{"ThirtiethWithQuestsDue", 30, false, true, false, false, {"review", "spotlight"}, {}},
        QueueCase{"ThirtiethWithEverything", 30, true, true, true, false, {"promotion.display", "spotlight"}, {}},
        QueueCase{"Sixth", 6, false, false, true, false, {"loginCalendar.display"}, {}},
        QueueCase{"TenthRatedBefore", 10, false, false, false, true, {}, {}},
        QueueCase{"SixteenthQuestsRecentlyUsed", 16, false, false, false, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// didAskForReview outlives the menu object, so a second load at the same launch count neither asks
// again nor queues anything. The popup is hidden in between so that the last check can only see a
// new one.
TEST_F(MenuFixture, TheReviewIsAskedOncePerRun) {
    DataController::setLaunchCount(5);
    load(4);
    EXPECT_TRUE(MenuController::didAskForReview);
    PopupController::hide();
    load(4);
    EXPECT_FALSE(PopupController::isOpen());
    EXPECT_TRUE(menu()->startupActions.empty());
}

// The promotion and the review take the first two places, which leaves the calendar as the single
// queued action. The back key closes the popup without running a button's action, and it is that
// action which advances the queue.
TEST_F(MenuFixture, ClosingTheReviewWithoutAButtonLeavesTheQueueWaiting) {
    DataController::setLaunchCount(5);
    hasPromotion = true;
    canClaimLoginBonus = true;
    load(4);
    ASSERT_TRUE(PopupController::isOpen());
    pressBack();
    EXPECT_FALSE(PopupController::isOpen());
    step(10);
    EXPECT_EQ(called("loginCalendar.display"), 0u);
    ASSERT_EQ(menu()->startupActions.size(), 1u);
    // The next showing of the main screen runs it.
    menu()->displayActiveScreen();
    step(3);
    EXPECT_EQ(called("loginCalendar.display"), 1u);
}

// With no promotion or calendar set up, launch 10 brings the review. Its "Yes" sets the same flag
// that keeps the review away in the "TenthRatedBefore" case.
TEST_F(MenuFixture, ReviewYesMarksTheRatingAndOpensTheStorePage) {
    DataController::setLaunchCount(10);
    load(5);
    PopupController* popup = PopupController::instance();
    ASSERT_EQ(popup->activeButtons.size(), 2u);
    EXPECT_TRUE(popup->activeButtons[1].button()->click());
    EXPECT_TRUE(dc().offerRateCompleted());
    EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{"market://details?id=com.vantoria.game"});
}

TEST_F(MenuFixture, TheNewVersionNoticeShowsAtMostOnceAnHour) {
    synced().newVersion = true;
    load(2);
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(testsupport::ScreenDriver::find("Popup/container").text("title"), "New version");
    EXPECT_EQ(dc().lastVersionRemindTime(), Utilities::currentTimestamp());
    PopupController* popup = PopupController::instance();
    EXPECT_TRUE(popup->activeButtons[1].button()->click());
    EXPECT_EQ(engine::Application::openedURLs().size(), 1u);

    // The notice stored its time when it showed. 3599 seconds later it stays away; two more make
    // 3601, and it returns.
    engine::Clock::advance(3599);
    load(2);
    EXPECT_FALSE(PopupController::isOpen());
    engine::Clock::advance(2);
    load(2);
    EXPECT_TRUE(PopupController::isOpen());

    // Two hours clear the hourly limit, so only the missing new version can keep the notice away.
    // The open popup is hidden first, or it would be mistaken for a new one.
    synced().newVersion = false;
    PopupController::hide();
    engine::Clock::advance(7200);
    load(2);
    EXPECT_FALSE(PopupController::isOpen());
}

// ---- Starter-pack window

struct WindowCase {
    const char* name;
    int32_t duration;
    int64_t startFromNow;  // T - now; a start below 2 is given as is
    // True means both start values are stored stamps, used as they stand instead of being added to
    // the current time.
    bool absolute;
    bool shown;
    int64_t expectedStartFromNow;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class StarterPackWindowTest : public MenuFixture, public ::testing::WithParamInterface<WindowCase> {};

// The icon shows while start < now < start + duration. Once the window has ended, the start moves
// to 18000 seconds from now, and the icon stays hidden until then.
TEST_P(StarterPackWindowTest, ShowsInsideTheWindowAndMovesItOnlyOnceItEnded) {
    const WindowCase& c = GetParam();
    load();
    // Set after load(), so the direct call to displayStarterPackIcon() below works on exactly
    // these values.
    synced().starterPack.duration = c.duration;
    const int64_t now = engine::Clock::utcNow();
    dc().setInstallTimeStamp(static_cast<int32_t>(c.absolute ? c.startFromNow : now + c.startFromNow));
    menu()->displayStarterPackIcon();
    EXPECT_EQ(main().shown("starterPack"), c.shown);
    const int64_t expected = c.absolute ? c.expectedStartFromNow : now + c.expectedStartFromNow;
    EXPECT_EQ(dc().installTimeStamp(), expected);
}

// With a duration of 3600, "LastSecond" began 3599 seconds ago and has one second left, so it
// shows. "JustEnded" began 3600 seconds ago, so it hides and its start moves ahead. "Bought" keeps
// its stamp of 1, and "NoPack" has a duration of 0; neither is ever moved.
INSTANTIATE_TEST_SUITE_P(
    Edges, StarterPackWindowTest,
    ::testing::Values(WindowCase{"Inside", 3600, -10, false, true, -10},
                      WindowCase{"LastSecond", 3600, -3599, false, true, -3599},
                      WindowCase{"StartsNow", 3600, 0, false, false, 0},
                      WindowCase{"StartsLater", 3600, 100, false, false, 100},
                      WindowCase{"JustEnded", 3600, -3600, false, false, 18000},
                      WindowCase{"LongAgo", 3600, -100000, false, false, 18000},
                      WindowCase{"Bought", 3600, 1, true, false, 1},
                      WindowCase{"NoPack", 0, -3700, false, false, -3700}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Watch and earn

class WatchAndEarnTest : public MenuFixture {
public:
    void SetUp() override {
        MenuFixture::SetUp();
        KestronaTools::Platform::setAndroid(true);  // so the kit records the calls
        // The amount is set before load(), and the kit's record is cleared after it, so tests
        // count only the videos they ask for themselves.
        synced().watchAndEarnReward = 750;
        load();
        engine::PublisherKit::clearCalls();
    }
    void TearDown() override {
        // The platform flag is static and would carry over into later tests if it stayed on.
        KestronaTools::Platform::setAndroid(false);
        MenuFixture::TearDown();
    }
    // Passes an answer to the receiver by object and method name, as the kit would. A watched
    // video is "1" followed by a "2_" answer; the "2_" answer alone means it was not watched.
    static void video(const std::string& answer) { EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer)); }
    static AdVedioCallBack& receiver() { return *AdVedioCallBack::GetinstanceCallBack(); }
};

TEST_F(WatchAndEarnTest, AWatchedVideoPaysTheAmountTheButtonShowsOnce) {
    ASSERT_TRUE(main().shown("watchAndEarn"));
    EXPECT_EQ(main().text("watchAndEarn/amount"), "750");
    const int32_t coins = dc().coins();
    EXPECT_TRUE(main().tap("watchAndEarn"));
    EXPECT_TRUE(main().tap("watchAndEarn"));
    EXPECT_EQ(engine::PublisherKit::callsTo("newShowAd").size(), 1u) << "a second tap asks for no second video";
    EXPECT_EQ(receiver().ADid(), MenuController::kWatchAndEarnVideo);
    // The payout's handler removes itself once answered, which is why repeating both messages
    // below adds no further coins.
    video("1");
    video("2_4");
    EXPECT_EQ(dc().coins(), coins + 750);
    const auto log = nlohmann::json::parse(dc().latestCointransactions());
    ASSERT_TRUE(log.is_array() && !log.empty());
    EXPECT_EQ(log.back()["coins"], 750);
    EXPECT_EQ(log.back()["transactionType"], static_cast<int>(CoinTransactionType::PURCHASE));
    EXPECT_TRUE(receiver().AdTrue.empty());
    video("1");
    video("2_4");
    EXPECT_EQ(dc().coins(), coins + 750);
}

// The handler is removed even when nothing is paid. If it stayed, the button would still count its
// request as open and the second tap would ask for no video.
TEST_F(WatchAndEarnTest, AnUnwatchedVideoPaysNothingAndTheButtonAsksAgain) {
    const int32_t coins = dc().coins();
    EXPECT_TRUE(main().tap("watchAndEarn"));
    video("2_4");
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_TRUE(receiver().AdTrue.empty());
    EXPECT_TRUE(main().tap("watchAndEarn"));
    EXPECT_EQ(engine::PublisherKit::callsTo("newShowAd").size(), 2u);
}

TEST_F(WatchAndEarnTest, AnotherScreensVideoPaysNothingHere) {
    const int32_t coins = dc().coins();
    EXPECT_TRUE(main().tap("watchAndEarn"));
    // Another screen asks for its own video before ours answered.
    int othersPaid = 0;
    // The receiver is shared and holds one video id at a time, so this replaces ours. Both
    // handlers hear the answer; ours sees a foreign id, pays nothing and drops out, leaving only
    // the other.
    receiver().setADid(2);
    receiver().AdTrue.add([&](bool watched) { othersPaid += watched; });
    video("1");
    video("2_2");
    EXPECT_EQ(othersPaid, 1);
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(receiver().AdTrue.size(), 1u) << "ours removed itself";
}

TEST_F(WatchAndEarnTest, LeavingTheMenuDropsTheRequest) {
    EXPECT_TRUE(main().tap("watchAndEarn"));
    ASSERT_EQ(receiver().AdTrue.size(), 1u);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    EXPECT_TRUE(receiver().AdTrue.empty());
    // These late answers must find no handler left from the menu that was replaced.
    video("1");
    video("2_4");
}

TEST_F(MenuFixture, AnAdFreePlayerSeesNoWatchAndEarn) {
    dc().setAdFree(true);
    load();
    EXPECT_FALSE(main().shown("watchAndEarn"));
}

// ---- Offers and the case wheel

TEST_F(MenuFixture, TheAppOfferIconShowsOnlyWhileTheStoreHoldsOne) {
    load();
    EXPECT_FALSE(main().shown("gameOffer"));
    FreeOfferData app;
    app.offerType = FreeOfferType::APP;
    app.appIcon = "https://offers.example/icon.png";
    const engine::Picture icon{3, 2, std::vector<uint8_t>(3 * 2 * 4, 120)};
    // The picture is kept under the icon's address, so it can appear without a download. Its 24
    // bytes are 3 by 2 pixels of 4 bytes.
    Utilities::keepPicture(app.appIcon, std::make_shared<const engine::Picture>(icon));
    offers[FreeOfferType::APP] = app;
    // Changing the offers map tells the menu nothing; the icon is refreshed by this event.
    MenuScreens::storeOffersChanged.raise();
    EXPECT_TRUE(main().shown("gameOffer"));
    stepUntil([] { return menu()->gameOfferImageGO->picture != nullptr; }, 30);
    ASSERT_NE(menu()->gameOfferImageGO->picture, nullptr);
    EXPECT_EQ(*menu()->gameOfferImageGO->picture, icon);
    EXPECT_FALSE(main().shown("gameOffer/coins"));
    EXPECT_FALSE(main().shown("rateUs"));
    calls.clear();
    EXPECT_TRUE(main().tap("gameOffer"));
    EXPECT_EQ(calls, std::vector<std::string>{"store.offer(APP)"});
    offers.clear();
    MenuScreens::storeOffersChanged.raise();
    EXPECT_FALSE(main().shown("gameOffer"));
}

// Only the picture is refused: the offer's icon still shows, with no image on it.
TEST_F(MenuFixture, AnAppOfferPictureThatIsNotHttpsIsNotFetched) {
    load();
    FreeOfferData app;
    app.offerType = FreeOfferType::APP;
    app.appIcon = "http://offers.example/icon.png";
    offers[FreeOfferType::APP] = app;
    MenuScreens::storeOffersChanged.raise();
    step(5);
    EXPECT_TRUE(main().shown("gameOffer"));
    EXPECT_EQ(menu()->gameOfferImageGO->picture, nullptr);
    EXPECT_TRUE(engine::Debug::contains("only https pictures are loaded"));
}

// The first rate click finds no offer, so it opens the page and leaves no store call. After a RATE
// offer is added, the same button goes to the store, which gives the two recorded calls in that
// order.
TEST_F(MenuFixture, RateAndLikeFallBackToThePagesWithoutAnOffer) {
    load();
    calls.clear();
    menu()->buttonRateUsClicked();
    EXPECT_TRUE(dc().offerRateCompleted());
    EXPECT_EQ(engine::Application::openedURLs().size(), 1u);
    menu()->buttonLikeClicked();
    EXPECT_TRUE(dc().offerFacebookCompleted());
    FreeOfferData rate;
    rate.offerType = FreeOfferType::RATE;
    offers[FreeOfferType::RATE] = rate;
    menu()->buttonRateUsClicked();
    EXPECT_EQ(calls, (std::vector<std::string>{"store.facebook", "store.offer(RATE)"}));
}

TEST_F(MenuFixture, TheFreeTicketBadgeComesOnWithTheMainScreen) {
    load();
    EXPECT_TRUE(main().shown("freeTicket"));
}

// Opening the wheel locks the missions button, so both the back key and caseWheelClosed() have to
// release it, or it would stay locked.
TEST_F(MenuFixture, EveryWayOutOfTheCaseWheelFreesTheMissionsButton) {
    load();
    EXPECT_TRUE(modes().tap("caseOpen"));
    EXPECT_FALSE(missionsButtonOn);
    EXPECT_TRUE(open.count("caseWheel"));
    bool logged = false;
    for (const std::string& r : Kestrona::Analytics::Analytics::eventLog()) logged |= r.find("caseButtonClicked") != std::string::npos;
    EXPECT_TRUE(logged);
    pressBack();
    EXPECT_TRUE(missionsButtonOn);
    EXPECT_FALSE(open.count("caseWheel"));

    EXPECT_TRUE(modes().tap("caseOpen"));
    EXPECT_FALSE(missionsButtonOn);
    menu()->caseWheelClosed();
    EXPECT_TRUE(missionsButtonOn);
}

// Locking the missions button here would be permanent, because no wheel would ever close to
// release it.
TEST_F(MenuFixture, WithoutACaseWheelTheCaseButtonLocksNothing) {
    load();
    MenuScreens::caseWheel = {};  // a scene without the wheel, after the shipped one woke
    calls.clear();
    EXPECT_TRUE(modes().tap("caseOpen"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(missionsButtonOn);
}

TEST_F(MenuFixture, TheFreeBikeButtonOpensTheGarageOnItsVideoOffer) {
    load();
    step(30);
    calls.clear();
    EXPECT_TRUE(main().tap("freeBike"));
    EXPECT_EQ(calls, std::vector<std::string>{"garage.videoOffer"});
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    // The garage's back key relies on this to return to the main screen.
    EXPECT_EQ(MenuController::prevMenuState, MenuState::PLAYNOWSCREEN);
    EXPECT_FALSE(main().shown(""));
}

}  // namespace

namespace {

// Showing the spotlight stamps the quests as used now, so they are no longer due at the next
// start. A click on the target position closes it and also reaches the button underneath.
TEST_F(MenuFixture, TheQuestsSpotlightPassesItsTapToTheGameServiceButton) {
    DataController::setLaunchCount(20);
    load(3);
    ASSERT_TRUE(HighlightController::isOpen());
    EXPECT_EQ(dc().featureUsageQuests(), Utilities::currentTimestamp());
    step(40);
    calls.clear();
    HighlightController::instance()->click(HighlightController::targetPosition);
    EXPECT_FALSE(HighlightController::isOpen());
    EXPECT_EQ(calls, std::vector<std::string>{"playCenter.display"});
}

}  // namespace
