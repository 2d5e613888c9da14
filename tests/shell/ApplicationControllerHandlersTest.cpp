/*
 * Checks how the application shell handles reports from outside, such as store answers, purchases,
 * quest rewards, push payloads and install referrers. The fixture puts recorders in the static
 * menu hooks. A test then feeds in a report, by direct call or by a message to a named object, and
 * compares the recorded texts, the balances in DataController, the preferences and the kit's call
 * log. Table tests that need a fresh player wipe the preferences first and then drop the
 * DataController instance. Syncs go to a loopback server while the test steps frames.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "economy/FreeCarPopupController.h"
#include "menus/PopupController.h"
#include "shell/ApplicationController.h"
#include "support/ScreenDriver.h"
#include "core/DataControllerFixture.h"
#include "core/RacingController.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/ServerConfig.h"
#include "services/Analytics.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"
#include "support/LoopbackServer.h"

namespace {

using Color = ApplicationController::PopupButtonColor;

class ApplicationControllerHandlersTest : public DataControllerFixture {
protected:
    // The server settings are cleared before the component is added, because waking up already
    // starts a settings sync. The bikes go in afterwards with alpha first; the reward tests rely
    // on that order and on zeta being absent.
    void SetUp() override {
        DataControllerFixture::SetUp();
        engine::ServerConfig::reset();
        app = engine::GameObject::create("ApplicationController")->AddComponent<ApplicationController>();
        for (const char* model : {"alpha", "beta", "gamma"}) {
            CarData car;
            car.model = model;
            car.price = 1000;
            app->data().cars.push_back(car);
        }
        auto& hooks = ApplicationController::menuHooks;
        hooks.displayPopup = [this](const std::string& title, const std::string& message) {
            shown.push_back("popup " + title + ": " + message);
        };
        // The text tells the colour and whether a callback came along: "button Yes yellow acts"
        // has one, "button No gray" has none. Every colour other than yellow reads as gray.
        hooks.addPopupButton = [this](const std::string& label, std::function<void()> action, Color color) {
            shown.push_back(std::string("button ") + label + (color == Color::YELLOW ? " yellow" : " gray") +
                            (action ? " acts" : ""));
            // Calling an empty std::function throws, so only callable ones are kept and a test can
            // run actions[0] directly.
            if (action) actions.push_back(action);
        };
        hooks.displayFreeCarPopup = [this](const std::string& model, int32_t hours) {
            shown.push_back("free bike " + model + " " + std::to_string(hours) + "h");
        };
        hooks.buttonBonusGameClicked = [this] { shown.push_back("case wheel"); };
    }
    // Clears the static state a test may have changed. The base fixture was set up first, so it is
    // torn down last.
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        engine::Engine::reset();
        engine::Http::shutdown();
        engine::ServerConfig::reset();
        DataControllerFixture::TearDown();
    }

    static KestronaTools::QuestMilestone milestone(const std::string& rewardData) {
        KestronaTools::QuestMilestone m;
        m.rewardData = rewardData;
        return m;
    }
    // End of the free rental in epoch seconds, or 0 when the preferences hold none for the model.
    static int32_t freeUntil(const std::string& model) { return prefs().getInt("carFree_" + model, 0); }
    static size_t kitCalls(const std::string& method) {
        size_t n = 0;
        for (const auto& c : KestronaTools::KitCallLog::calls()) n += c.method == method;
        return n;
    }
    // State a reward may change, to tell that a refused one changed nothing.
    struct Balances {
        // alphaFree is enough for the rentals, because alpha is the one known bike that the
        // refused rewards name.
        int32_t coins, tickets, alphaFree;
        std::string selected;
        bool operator==(const Balances&) const = default;
    };
    Balances balances() { return {dc().coins(), dc().tickets(), freeUntil("alpha"), dc().lastSelectedCarModel()}; }

    ApplicationController* app = nullptr;
    std::vector<std::string> shown;
    std::vector<std::function<void()>> actions;
};

TEST_F(ApplicationControllerHandlersTest, TheInventoryAnswerFillsTheStoreItemsAndPrices) {
    KestronaTools::Platform::setAndroid(true);
    int raised = 0;
    Subscription<> prices(ApplicationData::pricesChanged, [&] { ++raised; });
    KestronaTools::SkuInfo coins;
    coins.title = "5,000 Coins: Vantoria";
    coins.productId = "sc002";
    coins.price = "$0.99";
    coins.price_currency_code = "USD";
    coins.price_amount_micros = 990000;
    KestronaTools::SkuInfo tickets = coins;
    tickets.productId = "sc007";
    // The price text has a euro sign and a comma, so it is no source for the number: 12490000
    // micros divided by 1000000 give 12.49. getPriceOf still returns the text unchanged.
    tickets.price = "€12,49";
    tickets.price_amount_micros = 12490000;
    KestronaTools::Purchase owned;
    owned.productId = "sc007";

    // An old entry shows that the answer replaces the list; appending would leave three items, not
    // two.
    ApplicationData::storeItems = {{"stale", "old", 1, "EUR"}};
    app->queryInventorySucceeded({owned}, {coins, tickets});
    EXPECT_TRUE(ApplicationData::inventoryReady);
    ASSERT_EQ(ApplicationData::storeItems.size(), 2u);
    const StoreItem& first = ApplicationData::storeItems[0];
    EXPECT_EQ(first.name, "5,000 Coins: Vantoria");
    EXPECT_EQ(first.sku, "sc002");
    EXPECT_EQ(first.currencyCode, "USD");
    // 0.99f widened to double is about 0.9900000095, so a comparison with the plain double 0.99
    // would fail.
    EXPECT_EQ(first.price, static_cast<double>(0.99f)) << "computed in single precision";
    EXPECT_EQ(ApplicationData::storeItems[1].price, static_cast<double>(12.49f));
    EXPECT_EQ(dc().getPriceOf("sc007"), std::optional<std::string>("€12,49"));
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(kitCalls("consumeProducts"), 1u);
    // The owned product is consumed, and its id travels inside a JSON array even when it is the
    // only one.
    EXPECT_EQ(KestronaTools::KitCallLog::calls().back().argumentTexts().at(0), R"(["sc007"])");

    // No items at all still counts as an answer.
    app->queryInventorySucceeded({}, {});
    EXPECT_TRUE(ApplicationData::storeItems.empty());
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(app->checkIfInventoryReady());
}

TEST_F(ApplicationControllerHandlersTest, TheInventoryIsAskedForTheSyncedProductsAndAgainWhenTheyChange) {
    KestronaTools::Platform::setAndroid(true);
    app->data().syncedData.skus.clear();
    app->queryInventory();
    EXPECT_EQ(kitCalls("queryInventory"), 0u) << "no products, no question";
    // The check does more than report: while no answer has come it sends a query itself, even with
    // an empty product list, so the count goes from 0 to 1.
    EXPECT_FALSE(app->checkIfInventoryReady());
    EXPECT_EQ(kitCalls("queryInventory"), 1u);
    app->data().syncedData.skus = {"sc002"};
    SyncedData::skusChanged.raise();
    EXPECT_EQ(kitCalls("queryInventory"), 2u);
    app->gameObject()->SetActive(false);
    SyncedData::skusChanged.raise();
    EXPECT_EQ(kitCalls("queryInventory"), 2u) << "a disabled object listens to nothing";
}

struct PurchaseCase {
    const char* sku;
    bool inInventory;
    bool becomesAdFree;
};

// The last field of a pack decides about the ads: it is false for sc002 and true for sc006 and
// sc010. The fourth case buys sc006 while the store list lacks it: the id is still recorded, but
// the ads stay and no event is logged.
TEST_F(ApplicationControllerHandlersTest, APurchaseIsRecordedAndAnAdFreePackEndsTheAds) {
    app->data().storedata.coinPacks = {{"sc002", 5000, 0, 0, "$0.99", false}, {"sc006", 90000, 0, 0, "$19.99", true}};
    app->data().storedata.ticketPacks = {{"sc010", 40, 0, 0, "$9.99", true}};
    const PurchaseCase cases[] = {
        {"sc002", true, false}, {"sc006", true, true}, {"sc010", true, true}, {"sc006", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sku) + (c.inInventory ? "" : " unknown to the inventory"));
        // adFree and the bought products are stored, so each case starts from empty preferences
        // and a new DataController. Otherwise the purchase of sc006 would make the player ad-free
        // before sc010 is bought.
        prefs().deleteAll();
        DataController::resetInstance();
        ApplicationData::storeItems.clear();
        if (c.inInventory) ApplicationData::storeItems.push_back({"Pack: Deluxe", c.sku, 0.99, "USD"});
        // The event log grows from case to case, so the test compares the increase and not the
        // total.
        const size_t logged = Kestrona::Analytics::Analytics::eventLog().size();
        KestronaTools::Purchase purchase;
        purchase.productId = c.sku;
        app->trackSucceededPurchase(purchase);
        EXPECT_EQ(dc().purchasedSKUS(), c.sku);
        EXPECT_EQ(prefs().getBool("adFree", false), c.becomesAdFree);
        const auto& log = Kestrona::Analytics::Analytics::eventLog();
        ASSERT_EQ(log.size(), logged + (c.inInventory ? 1 : 0));
        if (c.inInventory) {
            // The client's purchase record carries the price and the currency to the server.
            const auto record = nlohmann::json::parse(log.back());
            EXPECT_EQ(record["type"], "purchase") << log.back();
            EXPECT_EQ(record["sku"], c.sku);
            EXPECT_EQ(record["price"], 0.99);
            EXPECT_EQ(record["currency"], "USD");
            // The colon in the item's name becomes a hyphen in the record.
            EXPECT_EQ(record["item_id"], "Pack- Deluxe");
            EXPECT_FALSE(engine::Debug::contains("PROHIBITED ANALYTICS KEY"));
        }
    }
}

// coins and tickets are gains over the starting balance; selected is the bike chosen afterwards,
// empty when the reward gives none.
struct QuestCase {
    const char* name;
    const char* rewardData;
    int32_t coins, tickets;
    const char* selected;
    std::vector<std::string> shown;
};

// The order of the checks matters: a reward with 500 coins and 3 tickets pays just the coins.
// Numbers may come as text, so "250" adds 250. The unknown bike zeta ends with alpha, the first in
// the catalogue, selected and marked as purchased. A reward without a known key changes and shows
// nothing.
TEST_F(ApplicationControllerHandlersTest, AQuestRewardAppliesTheFirstCaseItHolds) {
    // Read once before the loop, which works because each wipe brings back the same starting
    // balances.
    const Balances start = balances();
    const QuestCase cases[] = {
        {"coins", R"({"coins": 500, "ticket": 3})", 500, 0, "",
         {"popup Congratulations!: Quest complete! 500 coins have been added.", "button OK yellow"}},
        {"coins as text", R"({"coins": "250"})", 250, 0, "",
         {"popup Congratulations!: Quest complete! 250 coins have been added.", "button OK yellow"}},
        {"tickets", R"({"ticket": 4})", 0, 4, "",
         {"popup Congratulations!: Quest complete! 4 tickets have been added.", "button OK yellow"}},
        {"a bike", R"({"unlockCar": "gamma"})", 0, 0, "gamma",
         {"popup Congratulations!: Quest complete! A new bike is waiting for you in the garage.", "button OK yellow"}},
        {"an unknown bike", R"({"unlockCar": "zeta"})", 0, 0, "alpha",
         {"popup Congratulations!: Quest complete! A new bike is waiting for you in the garage.", "button OK yellow"}},
        {"nothing known", R"({"gems": 5})", 0, 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().deleteAll();
        DataController::resetInstance();
        shown.clear();
        app->questClaimed(milestone(c.rewardData));
        EXPECT_EQ(dc().coins(), start.coins + c.coins);
        EXPECT_EQ(dc().tickets(), start.tickets + c.tickets);
        EXPECT_EQ(dc().lastSelectedCarModel(), c.selected);
        if (*c.selected) EXPECT_TRUE(prefs().getBool(std::string("carPurchased_") + c.selected, false));
        EXPECT_EQ(shown, c.shown);
    }
}

// The stored end keeps the exact seconds; only the pop-up rounds. 5400 s are 1.5 h and 9000 s are
// 2.5 h, both shown as 2, while 1799 s are just under half an hour and shown as 0. The cases share
// one player, so the 3600 s rental that follows the 9000 s one also shows that a new rental
// replaces the old end and adds nothing to it.
TEST_F(ApplicationControllerHandlersTest, AFreeBikeIsRentedUntilNowPlusItsDurationInRoundedHours) {
    struct Case {
        int32_t seconds;
        int32_t hours;
    };
    // 1.5 and 2.5 hours go to the even neighbour.
    const Case cases[] = {{5400, 2}, {9000, 2}, {3600, 1}, {1799, 0}, {86400, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        shown.clear();
        app->questClaimed(milestone(R"({"freeCar": "beta", "freeDuration": )" + std::to_string(c.seconds) + "}"));
        EXPECT_EQ(freeUntil("beta"), static_cast<int32_t>(engine::Clock::utcNow()) + c.seconds);
        EXPECT_EQ(shown, std::vector<std::string>{"free bike beta " + std::to_string(c.hours) + "h"});
    }
}

// Covers input that is no JSON object, amounts that are not whole numbers of zero or more, and
// models that are not text. 99999999999 is beyond the 32-bit limit of 2147483647. The duration
// 2147483000 fits by itself but leaves room for just 647 more seconds, so adding the current time
// overflows. An unknown model is refused for freeCar, although unlockCar accepts one.
TEST_F(ApplicationControllerHandlersTest, AMalformedQuestRewardChangesNothing) {
    const char* cases[] = {
        "not json", "[1, 2]", R"("coins")", R"({"coins": "many"})", R"({"coins": -50})",
        R"({"coins": 2.5})", R"({"coins": 99999999999})", R"({"ticket": null})", R"({"unlockCar": 7})",
        R"({"freeCar": "alpha", "freeDuration": "soon"})", R"({"freeCar": "alpha", "freeDuration": 2147483000})",
        R"({"freeCar": "zeta", "freeDuration": 60})",
    };
    const Balances start = balances();
    for (const char* data : cases) {
        SCOPED_TRACE(data);
        engine::Debug::clear();
        app->questClaimed(milestone(data));
        EXPECT_EQ(balances(), start);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(engine::Debug::count("Quest reward ignored"), 1u);
    }
}

// Unlike a quest reward, a push payload pays out every grant it holds, announced in the order
// tickets, coins, bike. The tickets come as text and the coins as a number, and both forms count.
TEST_F(ApplicationControllerHandlersTest, APushPayloadMayGrantTicketsCoinsAndABikeAtOnce) {
    const Balances start = balances();
    engine::SendMessage("KestronaManager", "pushNotificationReceived",
                        R"({"freeTicket": "2", "freeCoin": 1500, "freeCar": "gamma", "freeDuration": 5400})");
    EXPECT_EQ(dc().tickets(), start.tickets + 2);
    EXPECT_EQ(dc().coins(), start.coins + 1500);
    EXPECT_EQ(freeUntil("gamma"), static_cast<int32_t>(engine::Clock::utcNow()) + 5400);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "popup Congratulations!: You got 2 free tickets! Spin the case wheel now?", "button No gray",
                         "button Yes yellow acts", "popup Congratulations!: Your free coins have been added.", "button OK yellow",
                         "free bike gamma 2h"}));
    EXPECT_TRUE(engine::Debug::contains("json: {\"freeTicket\""));
    // Of the three buttons only Yes carries a callback, and running it must lead to the case
    // wheel.
    ASSERT_EQ(actions.size(), 1u);
    actions[0]();
    EXPECT_EQ(shown.back(), "case wheel");
}

// Out of the tests' recorders, the shell's notices go to the menu's shared popup.
TEST_F(ApplicationControllerHandlersTest, WithoutRecordersTheNoticesShowInTheSharedPopup) {
    // Replaces the recorders from SetUp, so from here on the test has to read the real views
    // instead of shown.
    ApplicationController::menuHooks = ApplicationController::defaultMenuHooks();
    ASSERT_NE(engine::Instantiate("UI/Popup"), nullptr);
    engine::SendMessage("KestronaManager", "pushNotificationReceived", R"({"freeCoin": 1500})");
    step();
    EXPECT_TRUE(PopupController::isOpen());
    testsupport::ScreenDriver popup(PopupController::instance()->gameObject());
    EXPECT_EQ(popup.text("container/title"), "Congratulations!");

    // A lent bike is announced by the free-bike pop-up.
    FreeCarPopupController* freeBike =
        engine::Instantiate("UI/Garage/FreeCarPopup")->GetComponent<FreeCarPopupController>();
    ASSERT_NE(freeBike, nullptr);
    engine::SendMessage("KestronaManager", "pushNotificationReceived", R"({"freeCar": "beta", "freeDuration": 7200})");
    step();
    testsupport::ScreenDriver freeBikeView(freeBike->gameObject());
    EXPECT_TRUE(freeBikeView.shown("container"));
    EXPECT_NE(freeBikeView.text("container/panel/message").find("2"), std::string::npos);
}

// The whole payload is checked before anything is granted: when the coins are "lots", the valid
// ticket beside them is not given either, and a duration of -1 also holds back the 100 coins.
TEST_F(ApplicationControllerHandlersTest, AMalformedPushPayloadGrantsNothingAtAll) {
    const char* cases[] = {
        "{", R"(["freeCoin"])", R"({"freeTicket": 1, "freeCoin": "lots"})",
        R"({"freeCoin": 100, "freeCar": "alpha", "freeDuration": -1})", R"({"freeTicket": -3})",
        R"({"freeTicket": 2, "freeCar": "", "freeDuration": 60})",
    };
    const Balances start = balances();
    for (const char* payload : cases) {
        SCOPED_TRACE(payload);
        engine::Debug::clear();
        app->pushNotificationReceived(payload);
        EXPECT_EQ(balances(), start);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(engine::Debug::count("Push payload ignored"), 1u);
    }
    // Only some keys, or none that grant anything.
    app->pushNotificationReceived(R"({"freeCar": "alpha"})");
    app->pushNotificationReceived(R"({"campaign": "winter"})");
    EXPECT_EQ(balances(), start);
    EXPECT_TRUE(shown.empty());
}

// Disabling has to drop the subscriptions, and enabling has to add each of them once. The coins
// tell the cases apart: 10 before, nothing while disabled and 20 in total at the end, where a
// double subscription would make it 30.
TEST_F(ApplicationControllerHandlersTest, KitReportsReachTheObjectOnlyWhileItIsEnabled) {
    const int32_t coins = dc().coins();
    engine::SendMessage("KestronaManager", "pushNotificationReceived", R"({"freeCoin": 10})");
    EXPECT_EQ(dc().coins(), coins + 10);
    app->gameObject()->SetActive(false);
    engine::SendMessage("KestronaManager", "pushNotificationReceived", R"({"freeCoin": 10})");
    // rewardData is JSON text inside JSON, hence the escaped quotes. If the disabled controller
    // still listened, these 5 coins would show in the balance.
    engine::SendMessage("KestronaManager", "questListLauncherClaimedRewardsForQuestMilestone",
                        R"({"questMilestoneId":"m","questId":"q","eventId":"e","state":1,"currentCount":1,)"
                        R"("targetCount":1,"rewardData":"{\"coins\": 5}"})");
    EXPECT_EQ(dc().coins(), coins + 10);
    app->gameObject()->SetActive(true);
    engine::SendMessage("KestronaManager", "pushNotificationReceived", R"({"freeCoin": 10})");
    EXPECT_EQ(dc().coins(), coins + 20) << "subscribed once again, not twice";
}

TEST_F(ApplicationControllerHandlersTest, ACompletedQuestShowsTheGameServicesPopup) {
    KestronaTools::resetStatics();  // the sync already set up the game service off Android
    KestronaTools::Platform::setAndroid(true);
    KestronaTools::Quest quest;
    quest.questId = "quest_weekend";
    app->questCompleted(quest);
    ASSERT_EQ(kitCalls("showStateChangedPopup"), 1u);
    EXPECT_EQ(KestronaTools::KitCallLog::calls().back().argumentTexts().at(0), "quest_weekend");
}

// The token and the accepted referrer start one sync each and the two refused referrers start
// none, so exactly two requests arrive.
TEST_F(ApplicationControllerHandlersTest, APushTokenAndAReferrerAreStoredAndSentWithAUserSync) {
    test::LoopbackServer server;
    engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
    app->pushRegistrationComplete("token-123");
    engine::SendMessage("ApplicationController", "referrerReceived", "utm_source=friends");
    // A line break is refused at any length; the next text is refused for its 2000 characters.
    app->referrerReceived(std::string("bad\nline"));
    app->referrerReceived(std::string(2000, 'r'));
    EXPECT_EQ(dc().pushToken(), "token-123");
    EXPECT_EQ(dc().referrer(), "utm_source=friends");
    EXPECT_EQ(engine::Debug::count("Install referrer ignored"), 2u);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Requests move on as frames run, so the loop waits for the network and steps one frame in
    // turn. If a request never comes, the deadline ends the loop and the count check below fails.
    while (server.requestCount() < 2 && std::chrono::steady_clock::now() < deadline) {
        engine::Http::waitForActivity(20);
        step(1, 0.5f);
    }
    ASSERT_EQ(server.requestCount(), 2u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.formValues("sync_type"), std::vector<std::string>{"USER"});
        EXPECT_EQ(request.formValues("token"), std::vector<std::string>{"token-123"});
    }
    EXPECT_EQ(server.requests().back().formValues("referrer"), std::vector<std::string>{"utm_source=friends"});
    server.stop();
}

// The longest referrer kept is 1,024 characters; one more is ignored and the kept one stays.
TEST_F(ApplicationControllerHandlersTest, AReferrerOfUpTo1024CharactersIsKeptAndSentWithTheSync) {
    test::LoopbackServer server;
    engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
    struct Case {
        size_t length;
        bool kept;
    };
    const Case cases[] = {{1023, true}, {1024, true}, {1025, false}};
    std::string expected = dc().referrer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        engine::Debug::clear();
        // Each length repeats its own letter: 1023 % 26 is 9 and gives j, 1024 gives k and 1025
        // gives l. A value left over from the case before can't pass for the new one.
        const std::string referrer(c.length, static_cast<char>('a' + c.length % 26));
        const size_t before = server.requestCount();
        app->referrerReceived(referrer);
        if (c.kept) expected = referrer;
        EXPECT_EQ(dc().referrer(), expected);
        EXPECT_EQ(engine::Debug::count("Install referrer ignored"), c.kept ? 0u : 1u);
        // A refused referrer starts no sync, so waiting for one would only run into the deadline.
        if (!c.kept) continue;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.requestCount() < before + 1 && std::chrono::steady_clock::now() < deadline) {
            engine::Http::waitForActivity(20);
            step(1, 0.5f);
        }
        ASSERT_EQ(server.requestCount(), before + 1);
        EXPECT_EQ(server.requests().back().formValues("referrer"), std::vector<std::string>{referrer});
    }
    server.stop();
}

// A lastRaceId of -1 marks a closed map, while 0 already counts as open. The search does not stop
// at a gap: 3, -1 and 0 give Winter with race 0. When all maps are closed the first one is the
// answer, here Village with race -1.
TEST_F(ApplicationControllerHandlersTest, TheLastUnlockedAreaIsTheLastOpenMapInCatalogueOrder) {
    EXPECT_EQ(app->data().GetLastUnlockedArea(), "") << "no race catalogue";
    auto* races = engine::GameObject::create("RacingController")->AddComponent<RacingController>();
    struct Case {
        std::vector<int32_t> lastRaceIds;
        const char* area;
        const char* race;
    };
    const Case cases[] = {
        {{4, 0, -1}, "Desert", "0"}, {{9, 9, 2}, "Winter", "2"}, {{-1, -1, -1}, "Village", "-1"}, {{3, -1, 0}, "Winter", "0"}};
    for (const auto& c : cases) {
        races->maps.clear();
        const char* names[] = {"Village", "Desert", "Winter"};
        // Names and ids are paired by position, so a case can hold three ids at most.
        for (size_t i = 0; i < c.lastRaceIds.size(); ++i) {
            Maps map;
            map.name = names[i];
            map.lastRaceId = c.lastRaceIds[i];
            races->maps.push_back(map);
        }
        EXPECT_EQ(app->data().GetLastUnlockedArea(), c.area);
        EXPECT_EQ(app->data().GetLastUnlockedRace(), c.race);
    }
}

// The dots are dropped and the rest is read as one number, so 1.4.11 gives 1411 and 1.4.4 gives
// 144. A letter, a leading space, a value beyond 32 bits or a text without digits gives 0. A
// leading minus is accepted: -1.4 gives -14.
TEST_F(ApplicationControllerHandlersTest, TheFirstLaunchVersionReadsAsItsDigits) {
    struct Case {
        const char* stored;  // nullptr: no key
        int32_t value;
    };
    const Case cases[] = {{"1.4.11", 1411}, {"1.4.4", 144}, {"1.56.0", 1560}, {nullptr, 0}, {"", 0}, {"...", 0},
                          {"1.4.x", 0},     {"v1.4", 0},    {" 1.4", 0},     {"99999999999", 0}, {"-1.4", -14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // A null pointer removes the key and an empty text stores one; both must read as 0.
        if (c.stored)
            prefs().setString("firstlaunch_check_version", c.stored);
        else
            prefs().deleteKey("firstlaunch_check_version");
        EXPECT_EQ(ApplicationData::GetFirstLaunchBuildVersionIntValue(), c.value);
    }
}

// A click counts even with a null sender and an empty text.
TEST_F(ApplicationControllerHandlersTest, BannerClicksAndProfileChangesAreCounted) {
    app->bannerClicked(nullptr, "");
    app->bannerClicked(app, "tap");
    EXPECT_EQ(dc().adClicks(), 2);
    int raised = 0;
    Subscription<> profile(ApplicationData::profileChanged, [&] { ++raised; });
    ApplicationData::userProfileChanged();
    EXPECT_EQ(raised, 1);
}

}  // namespace
