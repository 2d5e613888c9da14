/*
 * Plays the menu scene through its own widgets: a tap in the store or the starter pack asks the
 * kit for a charge, the test sends the kit's answer to the PayCallback object, and the player data
 * and the screens are then checked. Server data and the clock are set before the scene loads, so
 * that the loaded screens start from them. The starter pack tests share a second fixture that
 * opens a one-day offer window, and they move the fixed clock through it.
 */
#include <string>
#include <vector>

#include "economy/FreeOffer.h"
#include "economy/StarterPackController.h"
#include "economy/StoreController.h"
#include "menus/MenuFixture.h"
#include "menus/SharedMenusController.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"

namespace {

using testsupport::ScreenDriver;

// The menu scene as shipped, with the store and the starter pack in it. Purchases reach the
// publisher's kit, whose answer the test sends as the kit would.
class StoreSceneTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        KestronaTools::Platform::setAndroid(true);
        // pay() finds its receiver by this object name, so the object must exist before a test
        // sends an answer.
        engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
    }
    void TearDown() override {
        // The platform flag is static and would otherwise carry over into the tests that run next.
        KestronaTools::Platform::setAndroid(false);
        MenuFixture::TearDown();
    }
    // A failed assertion in here leaves only this helper, not the test that called it. Values the
    // scene should start with have to be written before the call.
    void loadMenu() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        // After the load: the coach would cover the store with its lessons.
        MenuScreens::displayCoach = [](int32_t, engine::GameObject*, float, bool, float) {};
        step(2);
        // Calls recorded up to now are dropped, so charged() tells only what was asked for since
        // the latest load.
        engine::PublisherKit::clearCalls();
    }
    // Answers the pending purchase, with "1" for paid and "0" for failed. The message is handled
    // before the call returns, so the tests read the new balance without a step.
    static void pay(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", answer));
    }
    // Lists the item codes in the order they were charged, repeats included, so a test can tell
    // one request from two. The code is the first argument of the call.
    static std::vector<std::string> charged() {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo("doChargeForString")) out.push_back(c.argumentTexts().at(0));
        return out;
    }
    // The three screens are looked up anew on each call, so no driver is kept across a scene load.
    static ScreenDriver storeScreen() { return ScreenDriver::find("Store/container/panel"); }
    static ScreenDriver starterPack() { return ScreenDriver::find("StarterPack/container/panel"); }
    static ScreenDriver mainScreen() { return ScreenDriver::find("Menu/MainScreen/container"); }
};

TEST_F(StoreSceneTest, TheMenuSceneHoldsTheStoreAndTheStarterPackAndTheyFillTheirEntries) {
    loadMenu();
    EXPECT_NE(StoreController::instance(), nullptr);
    EXPECT_NE(StarterPackController::instance(), nullptr);
    // The entries are only tested for being set; none of them is called here.
    for (bool set : {bool(MenuScreens::displayStore), bool(MenuScreens::isStoreOpen), bool(MenuScreens::hideStore),
                     bool(MenuScreens::storeOffer), bool(MenuScreens::storeOfferClicked),
                     bool(MenuScreens::displayFacebookPage), bool(MenuScreens::starterPack.display),
                     bool(MenuScreens::starterPack.isOpen), bool(MenuScreens::starterPack.hide)})
        EXPECT_TRUE(set);
    EXPECT_FALSE(StoreController::isOpen());
    EXPECT_FALSE(StarterPackController::isOpen());
}

// A player taps the coin counter of the top bar, buys the first coin pack, and the kit says yes.
TEST_F(StoreSceneTest, TheTopBarsCoinButtonLeadsToTheStoreWhereAPackIsBought) {
    loadMenu();
    // The balance is read after the load and compared by difference, so the test does not depend
    // on what a new player starts with.
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ScreenDriver::find("Menu/TopBar/container").tap("coins"));
    ASSERT_TRUE(StoreController::isOpen());
    EXPECT_TRUE(storeScreen().shown("coinsTab"));
    EXPECT_EQ(storeScreen().text("coinsTab/coin_1/coins"), "5,000");
    EXPECT_EQ(storeScreen().text("coinsTab/coin_1/price"), "$0.99");

    ASSERT_TRUE(storeScreen().tap("coinsTab/coin_1"));
    // Comparing the whole list also proves that one tap made one charge.
    EXPECT_EQ(charged(), std::vector<std::string>{"sc002"});
    pay("1");
    EXPECT_EQ(dc().coins(), coins + 5000);
    EXPECT_FALSE(StoreController::isOpen());
    step(90);  // the top bar counts up to the new balance
    EXPECT_EQ(ScreenDriver::find("Menu/TopBar/container").text("coins/value"),
              engine::Culture::groupedInt(coins + 5000));

    // Again, and this time the back key closes the store before the kit answers: the answer
    // still pays the pack that was tapped.
    ASSERT_TRUE(ScreenDriver::find("Menu/TopBar/container").tap("tickets"));
    EXPECT_TRUE(storeScreen().shown("ticketsTab"));
    const int32_t tickets = dc().tickets();
    ASSERT_TRUE(storeScreen().tap("ticketsTab/ticket_1"));
    pressBack();
    EXPECT_FALSE(StoreController::isOpen());
    pay("1");
    EXPECT_EQ(dc().tickets(), tickets + 5);
}

// A player taps the like offer, the social app takes the game to the background, and when the game
// comes back to the front the offer pays, once.
TEST_F(StoreSceneTest, AFreeOfferPaysOnceWhenTheGameComesBackToTheFront) {
    FreeOfferData like;
    like.offerType = FreeOfferType::FBLIKE;
    like.coins = 2000;
    // The list holds this offer alone, which is why the first tile below must be the like offer.
    synced().freeOffers = {like};
    loadMenu();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ScreenDriver::find("Menu/TopBar/container").tap("coins"));
    ASSERT_TRUE(storeScreen().tap("tabs/free"));
    ASSERT_EQ(StoreController::instance()->offers().size(), 1u);
    // The tile belongs to the store. Its object name is read from it because the path of its
    // button contains that name.
    const FreeOffer* tile = StoreController::instance()->offers()[0].get();
    ASSERT_TRUE(storeScreen().tap("freeTab/list/" + tile->gameObject()->name + "/button"));
    // Neither the tap nor the time passing pays anything; the coins come with the return to the
    // front.
    step(61);
    EXPECT_EQ(dc().coins(), coins);

    engine::Engine::applicationPause(true);
    step(1, 6);
    engine::Engine::applicationPause(false);
    EXPECT_EQ(dc().coins(), coins + 2000);
    // A second trip to the background must add nothing: the balance stays at 2000 above the start,
    // not 4000.
    engine::Engine::applicationPause(true);
    step(1, 10);
    engine::Engine::applicationPause(false);
    EXPECT_EQ(dc().coins(), coins + 2000);
    EXPECT_TRUE(dc().offerFacebookCompleted());
}

struct CountdownCase {
    int64_t seconds;
    const char* text;
};

// Hours are not folded into days, so 50 * 3600 seconds read 50:00:00, and a negative count reads
// as zero. For 3723 seconds, 3600 make one hour, 120 make two minutes and 3 are left: 01:02:03.
TEST(StarterPackCountdownTest, TheCountdownIsWholeHoursMinutesAndSeconds) {
    for (const CountdownCase& c : {CountdownCase{86390, "23:59:50"}, CountdownCase{50 * 3600, "50:00:00"},
                                   CountdownCase{1, "00:00:01"}, CountdownCase{0, "00:00:00"},
                                   CountdownCase{-5, "00:00:00"}, CountdownCase{3723, "01:02:03"}})
        EXPECT_EQ(StarterPackController::countdown(c.seconds), c.text) << c.seconds;
}

// Adds a running offer: the window starts at the install time stamp and lasts 86400 seconds. Each
// test fixes the clock somewhere in it before loading the menu.
class StarterPackSceneTest : public StoreSceneTest {
protected:
    static constexpr int64_t kFirstLaunch = kFixedUtc + 12 * 3600;  // 12:00:00 UTC
    void SetUp() override {
        // The base goes first, since it prepares the player data and the server values changed
        // below.
        StoreSceneTest::SetUp();
        synced().starterPack.duration = 86400;
        dc().setInstallTimeStamp(static_cast<int32_t>(kFirstLaunch));
    }
    // The main screen's starter-pack icon, tapped.
    void openPopup() {
        ASSERT_TRUE(mainScreen().shown("starterPack"));
        ASSERT_TRUE(mainScreen().tap("starterPack"));
        step();
        ASSERT_TRUE(StarterPackController::isOpen());
    }
};

TEST_F(StarterPackSceneTest, TheWindowCountsDownOnThePopupAndTheIconAndThenCloses) {
    // Ten seconds into the window, 86400 - 10 = 86390 seconds are left, shown as 23:59:50.
    engine::Clock::fix(kFirstLaunch + 10);
    loadMenu();
    openPopup();
    EXPECT_EQ(starterPack().text("timeLeft"), "23:59:50");
    EXPECT_EQ(mainScreen().text("starterPack/timeLeft"), "23:59:50");
    EXPECT_EQ(starterPack().text("coins"), "60,000 coins");
    EXPECT_EQ(starterPack().text("tickets"), "10 tickets");
    EXPECT_EQ(starterPack().text("ribbon/label"), "60% off");
    EXPECT_EQ(starterPack().text("buy/price"), "$2.99");
    EXPECT_NE(starterPack().object("bike")->GetComponent<engine::RawImage>()->picture, nullptr);

    // The last second of the window still counts as open.
    engine::Clock::fix(kFirstLaunch + 86399);
    step(61);
    EXPECT_EQ(starterPack().text("timeLeft"), "00:00:01");
    EXPECT_TRUE(StarterPackController::isOpen());

    // At exactly the full duration nothing is left, and the popup, the timer and the icon all go.
    engine::Clock::fix(kFirstLaunch + 86400);
    step(61);
    EXPECT_FALSE(StarterPackController::isOpen());
    EXPECT_FALSE(StarterPackController::instance()->enabled());
    EXPECT_FALSE(mainScreen().shown("starterPack"));
    // The stamp moves to five days after this moment, so the next window starts six days after the
    // first one did.
    EXPECT_EQ(dc().installTimeStamp(), kFirstLaunch + 86400 + 5 * 86400) << "the window comes back later";
}

TEST_F(StarterPackSceneTest, BuyingThePackGrantsItOnceAndEndsTheOfferForGood) {
    engine::Clock::fix(kFirstLaunch + 10);
    loadMenu();
    openPopup();
    const int32_t coins = dc().coins();
    const int32_t tickets = dc().tickets();
    ASSERT_TRUE(starterPack().tap("buy"));
    // A refused purchase must change no balance and leave the offer open for another try.
    pay("0");
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_TRUE(StarterPackController::isOpen()) << "a failed purchase leaves the popup open";

    // Two taps before any answer make two charges, and both are answered as paid. Only the first
    // answer grants the pack: coins rise by 60000, not 120000.
    ASSERT_TRUE(starterPack().tap("buy"));
    ASSERT_TRUE(starterPack().tap("buy"));
    EXPECT_EQ(charged(), (std::vector<std::string>{"sc001", "sc001"}));
    pay("1");
    pay("1");
    EXPECT_EQ(dc().coins(), coins + 60000);
    EXPECT_EQ(dc().tickets(), tickets + 10);
    EXPECT_TRUE(dc().isCarPurchased("bike04"));
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike04");
    // The install time stamp also records the purchase: this value takes the place of a time, and
    // the load below finds the offer ended by it.
    EXPECT_EQ(dc().installTimeStamp(), StarterPackController::kBought);
    EXPECT_FALSE(StarterPackController::isOpen());
    EXPECT_FALSE(mainScreen().shown("starterPack"));

    // A later launch: no icon, no timer, and no way to buy it again.
    loadMenu();
    EXPECT_FALSE(StarterPackController::instance()->enabled());
    EXPECT_FALSE(mainScreen().shown("starterPack"));
    StarterPackController::display();
    step();
    EXPECT_FALSE(StarterPackController::isOpen());
    // Calls the handler directly, as the popup is not open to be tapped. The load cleared the
    // earlier charges, so an empty list means this call asked for none.
    StarterPackController::instance()->buttonBuyClicked();
    EXPECT_TRUE(charged().empty());
}

// The offer comes from the server: a bike outside the catalogue loads nothing and is not granted
// (the coins and tickets of a paid pack still are), and its texts show no mark-up.
TEST_F(StarterPackSceneTest, ABikeOutsideTheCatalogueIsNeitherLoadedNorGranted) {
    // The model name is shaped like a path to another asset; the picture staying null shows that
    // nothing was loaded through it.
    synced().starterPack.carModel = "../Data/ApplicationController";
    synced().starterPack.oldPrice = "<size=200>$9.99</size>";
    engine::Clock::fix(kFirstLaunch + 10);
    loadMenu();
    openPopup();
    EXPECT_EQ(starterPack().text("oldPrice").find('<'), std::string::npos);
    const engine::RawImage* picture =
        starterPack().object("bike")->GetComponent<engine::RawImage>();
    EXPECT_EQ(picture->picture, nullptr);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(starterPack().tap("buy"));
    pay("1");
    EXPECT_EQ(dc().coins(), coins + 60000);
    // The selection stays on bike01, whereas a granted pack bike becomes the selected one.
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike01");
    EXPECT_TRUE(engine::Debug::contains("is not in the catalogue; it is not granted"));
}

TEST_F(StarterPackSceneTest, WithoutAnOfferNothingShowsAndNothingIsSold) {
    // A default-constructed offer stands for a server that sends none. It is set after the
    // fixture's SetUp, so it also replaces the duration given there.
    synced().starterPack = StarterPackData{};
    engine::Clock::fix(kFirstLaunch + 10);
    loadMenu();
    EXPECT_FALSE(mainScreen().shown("starterPack"));
    StarterPackController::display();
    step();
    EXPECT_FALSE(StarterPackController::isOpen());
    // The label stays blank rather than showing a countdown of zero.
    EXPECT_EQ(mainScreen().text("starterPack/timeLeft"), "");
    StarterPackController::instance()->buttonBuyClicked();
    EXPECT_TRUE(charged().empty());
}

}  // namespace
