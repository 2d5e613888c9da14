/*
 * Checks the promotion popup: which offer is chosen, what it shows, how it ends and what a
 * purchase pays. Offers are written straight into the synced settings; hasPromotion() then selects
 * one into static state, and display() opens it once its picture is there. Purchase results are
 * sent as the messages the kit would send, so no store is needed. An offer is marked as shown when
 * its popup ends, not when it opens, and that mark keeps it from being chosen again. The last test
 * covers only the settings reader.
 */
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/SyncedData.h"
#include "core/Utilities.h"
#include "economy/PromotionController.h"
#include "economy/RewardsFixture.h"
#include "menus/MenuScreens.h"
#include "platform/Animation.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "race_ui/LoadingController.h"
#include "services/KestronaManager.h"
#include "support/LoopbackServer.h"

namespace {

class PromotionTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        // The loading overlay has to exist before an offer is tapped, because a purchase opens it
        // while waiting for the kit.
        engine::Instantiate("UI/Loading");
        root = engine::Instantiate("UI/Menu/Promotion");
        promo = root->GetComponent<PromotionController>();
        ASSERT_NE(promo, nullptr);
        step();
        quiet();
    }
    void TearDown() override {
        // One test makes a real request to a local server, so the network layer is stopped before
        // the fixture is torn down.
        engine::Http::shutdown();
        RewardsFixture::TearDown();
    }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(root); }
    // A purchase offer by default: without a marketURL the tap buys. The id goes into the
    // picture's address and the SKU, so offers with different ids share neither.
    static Promotion offer(const std::string& id) {
        Promotion p;
        p.id = id;
        p.imageURL = "https://offers.example/" + id + ".png";
        p.coins = 5000;
        p.tickets = 3;
        p.duration = 3700;
        p.SKU = "vtm.promo." + id;
        p.oldSKU = "vtm.promo.old";
        p.price = "$0.99";
        p.oldPrice = "$4.99";
        return p;
    }
    // The picture as the loader keeps it from an earlier download in this run.
    static void keepPicture(const Promotion& p) {
        // 4 by 3 pixels at four bytes each make the 48 bytes. Kept under the offer's address, the
        // picture is found at once and nothing is downloaded.
        engine::Picture picture{4, 3, std::vector<uint8_t>(48, 180)};
        Utilities::keepPicture(p.imageURL, std::make_shared<const engine::Picture>(picture));
    }
    // The order matters: the picture is kept before display() looks for it, and hasPromotion()
    // selects the offer that display() shows. A failed assertion here leaves only this helper; the
    // calling test goes on.
    void showOffer(const Promotion& p) {
        ApplicationData::instance()->syncedData.promotions = {p};
        keepPicture(p);
        ASSERT_TRUE(MenuScreens::hasPromotion());
        MenuScreens::promotion.display();
        ASSERT_TRUE(stepUntil([] { return PromotionController::isOpen(); }, 10));
    }
    static bool kit(const std::string& message, const std::string& text) {
        return engine::SendMessage(KestronaManager::kObjectName, message, text);
    }

    engine::GameObject* root = nullptr;
    PromotionController* promo = nullptr;
};

TEST_F(PromotionTest, TheFirstPromotionNotShownYetIsPicked) {
    SyncedData& synced = ApplicationData::instance()->syncedData;
    EXPECT_FALSE(MenuScreens::hasPromotion());
    synced.promotions = {offer("spring"), offer("summer")};
    dc().setPromotionPromoted("spring", true);
    ASSERT_TRUE(MenuScreens::hasPromotion());
    EXPECT_EQ(PromotionController::currentPromotion->id, "summer");
    // Selecting an offer also starts its countdown from the full duration.
    EXPECT_FLOAT_EQ(PromotionController::timeLeft, 3700);
    dc().setPromotionPromoted("summer", true);
    EXPECT_FALSE(MenuScreens::hasPromotion());
    // When nothing is left to offer, the last selection stays in place, so only the answer of
    // hasPromotion() tells whether there is a promotion.
    EXPECT_EQ(PromotionController::currentPromotion->id, "summer");
}

TEST_F(PromotionTest, APurchaseOfferShowsItsPicturePricesAndMinutesAndSeconds) {
    // A price known for the old SKU replaces the offer's own $4.99. The new SKU has none, so its
    // $0.99 is shown as written.
    dc().setPriceOf("vtm.promo.old", "€5,49");
    showOffer(offer("spring"));
    EXPECT_NE(promo->image->picture, nullptr);
    EXPECT_TRUE(ui().shown("container/box/bottom"));
    EXPECT_EQ(promo->box->sizeDelta, PromotionController::kPurchaseBox);
    EXPECT_EQ(ui().text("container/box/bottom/price/label"), "$0.99");
    EXPECT_EQ(ui().text("container/box/bottom/oldPrice"), "€5,49");
    // 3700 seconds are 1 hour, 1 minute and 40 seconds. The hour is not shown, and the frames
    // already passed have taken the label just below 01:40.
    EXPECT_EQ(ui().text("container/box/timeLeft"), "01:39");
    EXPECT_TRUE(promo->popupAnimation->IsPlaying("popupOpen"));
    // Slightly more than a second at 60 frames a second, so the label moves by exactly one.
    step(61);
    EXPECT_EQ(ui().text("container/box/timeLeft"), "01:38");
    EXPECT_FALSE(dc().isPromotionPromoted("spring"));
}

TEST_F(PromotionTest, ALinkOfferOpensItsPageInsteadOfBuyingAndIsMarkedShown) {
    Promotion p = offer("linked");
    // A page address turns the offer into a link: the price row is hidden, the box takes its other
    // size, and the tap opens the page and closes the popup.
    p.marketURL = "market://details?id=com.vantoria.other";
    showOffer(p);
    EXPECT_FALSE(ui().shown("container/box/bottom"));
    EXPECT_EQ(promo->box->sizeDelta, PromotionController::kLinkBox);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("container/box/picture"));
    EXPECT_FALSE(PromotionController::isOpen());
    EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{p.marketURL});
    EXPECT_TRUE(dc().isPromotionPromoted("linked"));
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_FALSE(promo->popupAnimation->enabled());
}

TEST_F(PromotionTest, ThePopupClosesItselfAtItsLastSecondAndIsNotOfferedAgain) {
    Promotion p = offer("short");
    p.duration = 3;
    showOffer(p);
    // Three seconds less the first frames reads as two whole seconds.
    EXPECT_EQ(ui().text("container/box/timeLeft"), "00:02");
    ASSERT_TRUE(stepUntil([] { return !PromotionController::isOpen(); }, 60 * 4));
    EXPECT_TRUE(dc().isPromotionPromoted("short"));
    EXPECT_FALSE(MenuScreens::hasPromotion());
}

TEST_F(PromotionTest, APictureThatDoesNotLoadSkipsThePopupAndKeepsThePromotion) {
    test::LoopbackServer server(test::LoopbackServer::Transport::SelfSignedTls);
    server.answer("/gone.png", test::Answer::withStatus(404, "gone"));
    Promotion p = offer("missing");
    // The picture is deliberately not kept beforehand, so the loader has to ask the server and
    // fails.
    p.imageURL = server.url("/gone.png");
    ApplicationData::instance()->syncedData.promotions = {p};
    ASSERT_TRUE(MenuScreens::hasPromotion());
    MenuScreens::promotion.display();
    // The answer comes over a real connection, which stepping frames alone would not wait for;
    // each round therefore also waits for network activity.
    ASSERT_TRUE(stepUntil([] {
        engine::Http::waitForActivity(5);
        return engine::Debug::contains("the promotion's picture did not load");
    }));
    EXPECT_FALSE(PromotionController::isOpen());
    // A popup that never opened must not use up the offer, so it can still be chosen later.
    EXPECT_FALSE(dc().isPromotionPromoted("missing"));
    EXPECT_TRUE(MenuScreens::hasPromotion());
}

TEST_F(PromotionTest, ABoughtPromotionGrantsItsBundleOnceAndAFailureTellsTheKitsMessage) {
    Promotion p = offer("bundle");
    p.carModel = cars().back().model;
    p.noAD = true;
    showOffer(p);
    const int32_t coins = dc().coins();
    const int32_t tickets = dc().tickets();
    ASSERT_TRUE(ui().tap("container/box/picture"));
    EXPECT_TRUE(LoadingController::isOpen());
    ASSERT_TRUE(ui().tap("container/box/picture"));  // waiting: asks nothing more

    // The kit's text reaches the popup without its angle brackets, so it cannot act as markup in
    // the label. A failure also leaves the offer open for another try.
    kit("purchaseFailed", R"({"result":"<color=red>Card declined</color>","response":1})");
    step();
    EXPECT_FALSE(LoadingController::isOpen());
    EXPECT_TRUE(PromotionController::isOpen());
    EXPECT_EQ(popup().text("container/title"), "Error");
    EXPECT_EQ(popup().text("container/message"), "color=redCard declined/color");
    EXPECT_EQ(dc().coins(), coins);
    ASSERT_TRUE(popup().tap("container/buttons/0"));

    ASSERT_TRUE(ui().tap("container/box/picture"));
    const nlohmann::json bought = {{"productId", p.SKU}, {"developerPayload", "consume"}};
    ASSERT_TRUE(kit("purchaseSucceeded", bought.dump()));
    // The payout is checked after the consume message; that message alone is enough to pay, as the
    // next test's single answer shows.
    ASSERT_TRUE(kit("consumePurchaseSucceeded", bought.dump()));
    EXPECT_EQ(dc().coins(), coins + 5000);
    EXPECT_EQ(lastCoinTransaction()["transactionType"], static_cast<int>(CoinTransactionType::PROMOTION));
    EXPECT_EQ(dc().tickets(), tickets + 3);
    EXPECT_TRUE(dc().isCarPurchased(p.carModel));
    EXPECT_TRUE(dc().adFree());
    EXPECT_FALSE(PromotionController::isOpen());
    EXPECT_TRUE(dc().isPromotionPromoted("bundle"));
    // The kit keeps its last handler: a later answer pays nothing again.
    ASSERT_TRUE(kit("consumePurchaseSucceeded", bought.dump()));
    EXPECT_EQ(dc().coins(), coins + 5000);
}

// The bundle comes from the server: only amounts above zero and a bike of the catalogue are given.
TEST_F(PromotionTest, ABoughtBundleGivesOnlyWhatTheGameKnows) {
    Promotion p = offer("odd");
    // Negative amounts must leave the balances alone; added as they are, they would take coins and
    // tickets away.
    p.coins = -500;
    p.tickets = -2;
    p.carModel = "<b>nosuchbike</b>";
    showOffer(p);
    const int32_t coins = dc().coins();
    const int32_t tickets = dc().tickets();
    ASSERT_TRUE(ui().tap("container/box/picture"));
    ASSERT_TRUE(kit("consumePurchaseSucceeded", nlohmann::json({{"productId", p.SKU}}).dump()));
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(dc().tickets(), tickets);
    EXPECT_FALSE(dc().isCarPurchased(p.carModel));
    // The unknown model is logged without its angle brackets, like the kit's message above.
    EXPECT_TRUE(engine::Debug::contains("the promotion's bike 'bnosuchbike/b' is not in the catalogue"));
    EXPECT_FALSE(dc().adFree());
    // The purchase still counts as finished and the popup closes, although nothing in the bundle
    // could be given.
    EXPECT_FALSE(PromotionController::isOpen());
}

TEST_F(PromotionTest, AnUnansweredPurchaseLetsTheLoadingOverlayGoAndALateAnswerStillPays) {
    Promotion p = offer("slow");
    p.duration = 600;
    showOffer(p);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap("container/box/picture"));
    EXPECT_TRUE(LoadingController::isOpen());
    // Two frames beyond the wait, so that rounding in the summed frame times cannot leave the
    // overlay up.
    step(static_cast<int>(PromotionController::kPurchaseWaitSeconds * 60) + 2);
    EXPECT_FALSE(LoadingController::isOpen());
    // Giving up the wait only removes the overlay. The handler stays in place, so a player who
    // paid late still gets the bundle.
    kit("consumePurchaseSucceeded", nlohmann::json({{"productId", p.SKU}}).dump());
    EXPECT_EQ(dc().coins(), coins + 5000);
}

// Addresses from the server are taken in only when they are https (or a store link for a page).
TEST_F(PromotionTest, TheSettingsReaderDropsAddressesThatAreNotHttps) {
    // In each list the first entry has only values to be refused and the second only acceptable
    // ones, which shows that one bad entry does not affect its neighbour.
    const nlohmann::json settings = {
        {"promotions",
         {{{"id", "a"}, {"imageURL", "http://offers.example/a.png"}, {"marketURL", "javascript:alert(1)"}},
          {{"id", "b"}, {"imageURL", "https://offers.example/b.png"}, {"marketURL", "market://details?id=x.y"}}}},
        {"freeOffers",
         {{{"offerType", "APP"}, {"appLink", "file:///etc/passwd"}, {"appIcon", "ftp://x/icon.png"},
           {"appPackage", "com.other; rm -rf /"}},
          {{"offerType", "APP"}, {"appLink", "https://store.example/app"}, {"appIcon", "https://x.example/i.png"},
           {"appPackage", "com.vantoria.other"}}}}};
    std::string error;
    const std::optional<SyncedData> read = SyncedData::fromJson(settings, error);
    ASSERT_TRUE(read) << error;
    // A refused address becomes an empty string while its entry stays in the list, so the indexes
    // still match the settings.
    EXPECT_EQ(read->promotions[0].imageURL, "");
    EXPECT_EQ(read->promotions[0].marketURL, "");
    EXPECT_EQ(read->promotions[1].imageURL, "https://offers.example/b.png");
    EXPECT_EQ(read->promotions[1].marketURL, "market://details?id=x.y");
    EXPECT_EQ(read->freeOffers[0].appLink, "");
    EXPECT_EQ(read->freeOffers[0].appIcon, "");
    // A package name with a semicolon and spaces is refused as a whole, not trimmed to its valid
    // beginning.
    EXPECT_EQ(read->freeOffers[0].appPackage, "");
    EXPECT_EQ(read->freeOffers[1].appLink, "https://store.example/app");
    EXPECT_EQ(read->freeOffers[1].appIcon, "https://x.example/i.png");
    EXPECT_EQ(read->freeOffers[1].appPackage, "com.vantoria.other");
    // Each refusal is logged with list, index and field, so the faulty setting can be found.
    EXPECT_TRUE(engine::Debug::contains("promotions[0].marketURL dropped"));
    EXPECT_TRUE(engine::Debug::contains("freeOffers[0].appPackage dropped"));
}

}  // namespace
