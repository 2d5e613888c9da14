/*
 * Covers the ways a bike changes hands: for coins, for seven tenths of the price after a discount
 * video, or free after an offer video. The tests set the coins to an exact amount, browse and tap,
 * then read the outcome from the catalogue, the saved preferences, the purchase bar and the
 * recorded calls. A video is an ask followed later by an answer, with id 10 for the discount and
 * 12 for the free bike. Several tests browse on, hide or destroy the garage between the two,
 * because the reward belongs to the bike of the ask.
 */
#include <string>
#include <vector>

#include "core/RacingController.h"
#include "economy/GarageFixture.h"

namespace {

class GaragePurchaseTest : public GarageFixture {
protected:
    // Reads the saved key and not the catalogue: the earned discount outlives a run, while the
    // lowered price is held by the catalogue entry.
    static bool discountKept(const std::string& model) {
        return engine::PlayerPrefs::store().hasKey(GarageController::Keys::discount(model).key);
    }
    static bool offerClosed() { return engine::PlayerPrefs::store().hasKey("CloseFreeCar"); }
};

TEST_F(GaragePurchaseTest, ABikeNotOwnedShowsItsPriceAndTheBuyButtonInsteadOfTheTabs) {
    open();
    ASSERT_TRUE(tap("next"));
    EXPECT_TRUE(shown("purchase/price"));
    EXPECT_EQ(text("purchase/price/value"), "25,000\u00a9");
    EXPECT_FALSE(shown("purchase/price/discount"));
    EXPECT_TRUE(shown("purchase/buy"));
    EXPECT_FALSE(shown("nextButton"));
    EXPECT_FALSE(shown("tabs/colors/button"));
    EXPECT_FALSE(shown("tabs/upgrades/button"));
    ASSERT_TRUE(tap("previous"));
    EXPECT_FALSE(shown("purchase/price"));
    EXPECT_FALSE(shown("purchase/buy"));
    EXPECT_TRUE(shown("nextButton"));
    EXPECT_TRUE(shown("tabs/colors/button"));
}

TEST_F(GaragePurchaseTest, ExactlyThePriceBuysTheBikeOnceAndMakesItThePlayers) {
    open();
    // Adds the difference and not the price, so the balance is exactly 25000 whatever the player
    // starts with.
    dc().addCoins(25000 - dc().coins(), CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("next"));
    // Leaves the kit's log empty, so that "car_buy" must be its one entry afterwards.
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_FALSE(tap("purchase/buy"));  // the bar closed with the purchase
    EXPECT_EQ(dc().coins(), 0);
    EXPECT_EQ(lastCoinTransaction()["coins"], -25000);
    EXPECT_EQ(lastCoinTransaction()["transactionType"], static_cast<int>(CoinTransactionType::CARPURCHASE));
    EXPECT_TRUE(car(1).isPurchased());
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike02");
    EXPECT_EQ(garage->lastSelectedUsableCarIndex, 1);
    EXPECT_TRUE(shown("nextButton"));
    EXPECT_TRUE(shown("tabs/colors/button"));
    EXPECT_EQ(heard("purchase"), 1u);
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"car_buy"});
    EXPECT_FALSE(offerClosed());

    const auto bought = analyticsRecords("bikePurchased");
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0]["bike_id"], "bike02");
    EXPECT_EQ(bought[0]["max_level_id"], "bike02");
    EXPECT_EQ(bought[0]["player_level"], "1");
    EXPECT_EQ(bought[0]["max_map"], RacingController::instance()->maps.at(0).name);
    EXPECT_EQ(bought[0]["max_race"], "0");

    // The scene's first bike to buy hands the coach on to the first race half a second later.
    EXPECT_TRUE(calls.empty());
    step(31);
    EXPECT_FALSE(dc().shouldDisplayTrainerForFirstMotoBuy());
    EXPECT_FALSE(dc().shouldDisplayFirstRaceFromGarage());
    EXPECT_EQ(calls, std::vector<std::string>{"coach(15, image, 100)"});
}

TEST_F(GaragePurchaseTest, OneCoinShortOffersTheDiscountFirstAndTheCoinStoreOnceItIsEarned) {
    open();
    // Bike02 costs 25000, so this is the largest balance that must still be refused.
    dc().addCoins(24999 - dc().coins(), CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_TRUE(shown("discountBox"));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(car(1).isPurchased());

    ASSERT_TRUE(tap("discountBox/close"));
    EXPECT_FALSE(shown("discountBox"));
    // Written before bike03 is shown, because showing a bike is what applies its earned discount:
    // 40000 becomes 28000.
    engine::PlayerPrefs::store().setInt(GarageController::Keys::discount("bike03").key, 1);
    ASSERT_TRUE(tap("next"));  // bike03: discounted to 28000, still short
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_FALSE(shown("discountBox"));
    // With the discount already used there is nothing more to offer, so the shortfall leads to the
    // store.
    EXPECT_EQ(calls, std::vector<std::string>{"store(Coin)"});
    EXPECT_EQ(dc().coins(), 24999);
}

TEST_F(GaragePurchaseTest, TheDiscountVideoLowersThePriceOfTheBikeOnShowOncePerRun) {
    open();
    // Seven tenths of 25000: too little for the full price, and exactly enough once the discount
    // is in, which leaves 0 at the end.
    dc().addCoins(17500 - dc().coins(), CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("purchase/buy"));
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tap("discountBox/watch"));
    ASSERT_TRUE(tap("discountBox/watch"));  // a second tap while the video is out asks nothing
    EXPECT_EQ(kitCalls("newShowAd"), (std::vector<std::vector<std::string>>{{"10", "-1"}}));
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"subsidy_video"});
    watched(10);
    EXPECT_TRUE(discountKept("bike02"));
    EXPECT_EQ(car(1).price, 17500);
    EXPECT_TRUE(car(1).isDiscount);
    EXPECT_EQ(text("purchase/price/value"), "17,500\u00a9");
    EXPECT_TRUE(shown("purchase/price/discount"));
    EXPECT_FALSE(shown("discountBox"));

    // Watching again, or showing the bike again, lowers nothing more.
    garage->disCountAD();
    // A second cut would take 17500 down to 12250.
    watched(10);
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("previous"));
    EXPECT_EQ(car(1).price, 17500);

    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_TRUE(car(1).isPurchased());
    EXPECT_EQ(dc().coins(), 0);
}

TEST_F(GaragePurchaseTest, AnUnwatchedDiscountVideoClosesTheBoxAndLowersNothing) {
    open();
    ASSERT_TRUE(tap("next"));
    // Opened directly, so the test does not depend on how many coins the player has.
    garage->disCountBox->SetActive(true);
    ASSERT_TRUE(tap("discountBox/watch"));
    // The closing message comes without the "1" that marks a watched video.
    video("2_10");
    EXPECT_FALSE(shown("discountBox"));
    EXPECT_FALSE(discountKept("bike02"));
    EXPECT_EQ(car(1).price, 25000);
}

TEST_F(GaragePurchaseTest, DiscountedPricesAreTruncatedSevenTenths) {
    struct Case {
        int32_t price;
        int32_t discounted;
    };
    open();
    // 999 gives 699.3 and 12345 gives 8641.5, and both lose the fraction. 1000 must come out as
    // 700, so a product that lands just below it must not slip to 699.
    for (const Case& c : {Case{1000, 700}, Case{999, 699}, Case{12345, 8641}, Case{25000, 17500}}) {
        SCOPED_TRACE(c.price);
        car(1).price = c.price;
        // Cleared along with the price, since a bike that already carries the discount is not
        // lowered again and the next case would keep its full price.
        car(1).isDiscount = false;
        engine::PlayerPrefs::store().setInt(GarageController::Keys::discount("bike02").key, 1);
        garage->displayCarModel("bike02");
        EXPECT_EQ(car(1).price, c.discounted);
    }
}

// The discount goes to the bike shown when the video was asked for, even if the player browsed on
// before it ended.
TEST_F(GaragePurchaseTest, TheDiscountIsForTheBikeShownWhenTheVideoWasAsked) {
    open();
    ASSERT_TRUE(tap("next"));
    // Asks for the video directly, without the failed purchase that normally opens the box.
    garage->disCountAD();
    ASSERT_TRUE(tap("next"));  // bike03 on show when the answer comes
    watched(10);
    EXPECT_TRUE(discountKept("bike02"));
    EXPECT_FALSE(discountKept("bike03"));
    // Bike03 is on show when the answer comes, yet its price and the text on the bar must not
    // move.
    EXPECT_EQ(car(2).price, 40000);
    EXPECT_EQ(text("purchase/price/value"), "40,000\u00a9");
    EXPECT_FALSE(shown("purchase/price/discount"));
    ASSERT_TRUE(tap("previous"));
    EXPECT_EQ(text("purchase/price/value"), "17,500\u00a9");
}

TEST_F(GaragePurchaseTest, AfterARestartAnEarnedDiscountAppliesOnceMoreToTheScenePrice) {
    engine::PlayerPrefs::store().setInt(GarageController::Keys::discount("bike02").key, 1);
    open();
    garage->displayCarModel("bike02");
    EXPECT_EQ(car(1).price, 17500);
    // A new run: the catalogue comes from the scene again.
    engine::DestroyImmediate(ApplicationData::instance()->gameObject());
    engine::Instantiate("Data/ApplicationController");
    ASSERT_EQ(car(1).price, 25000);
    garage->displayCarModel("bike02");
    // Shown twice on purpose: the new run lowers the price once, not each time the bike is shown.
    garage->displayCarModel("bike02");
    EXPECT_EQ(car(1).price, 17500);
}

TEST_F(GaragePurchaseTest, FiveThousandCoinsBuyASixThousandBikeOnlyWithTheDiscount) {
    open();
    car(1).price = 6000;
    // The bike costs 6000 and seven tenths of that is 4200, so 5000 coins fall short at first and
    // leave 800 in the end.
    dc().addCoins(5000 - dc().coins(), CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_TRUE(shown("discountBox"));
    ASSERT_TRUE(tap("discountBox/watch"));
    watched(10);
    EXPECT_EQ(text("purchase/price/value"), "4,200\u00a9");
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_TRUE(car(1).isPurchased());
    EXPECT_EQ(dc().coins(), 800);
}

// The free-bike offer stands on the bike after the highest owned one among positions 1 to 9.
TEST_F(GaragePurchaseTest, TheFreeBikeOfferStandsAfterTheHighestOwnedBike) {
    // `owned` lists positions owned besides the first bike, which the player has from the start.
    struct Case {
        const char* name;
        std::vector<int32_t> owned;
        bool closed;
        int32_t offerOn;  // -1: nowhere
    };
    // In FirstAndFourth the highest owned position is 3, so the offer stands on 4 although 1 and 2
    // are still for sale. With position 9 owned there is no place left for it.
    const Case cases[] = {
        {"OnlyTheFirst", {}, false, 1},
        {"FirstAndFourth", {3}, false, 4},
        {"UpToTheNinth", {1, 2, 3, 4, 5, 6, 7, 8}, false, 9},
        {"TheTenthWon", {9}, false, -1},
        {"Closed", {}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the stored data and the controller are reset before the case writes its own, or
        // bikes owned in one case would shift the offer in the next.
        engine::PlayerPrefs::store().deleteAll();
        DataController::resetInstance();
        for (int32_t p : c.owned) own(p);
        if (c.closed) engine::PlayerPrefs::store().setInt("CloseFreeCar", 1);
        open();
        std::vector<int32_t> offered;
        // Goes through the whole catalogue, so an offer on a second bike would be noticed too.
        for (size_t p = 0; p < cars().size(); ++p) {
            garage->displayCarModel(car(static_cast<int32_t>(p)).model);
            if (shown("purchase/freeBike")) offered.push_back(static_cast<int32_t>(p));
        }
        EXPECT_EQ(offered, c.offerOn < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.offerOn});
        engine::DestroyImmediate(root);
    }
}

TEST_F(GaragePurchaseTest, BuyingTheTenthBikeWithCoinsEndsTheFreeBikeOfferForGood) {
    open();
    // Enough for both bikes, so the price plays no part here.
    dc().addCoins(1000000, CoinTransactionType::CARPURCHASE);
    garage->displayCarModel("bike09");
    ASSERT_TRUE(tap("purchase/buy"));
    // Bike09 is at position 8, and buying it only moves the offer on to bike10, the last position
    // that can have it.
    EXPECT_FALSE(offerClosed());
    garage->displayCarModel("bike10");
    EXPECT_TRUE(shown("purchase/freeBike"));
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_TRUE(offerClosed());
    // Bike11 directly follows the highest owned bike, yet gets no offer.
    garage->displayCarModel("bike11");
    EXPECT_FALSE(shown("purchase/freeBike"));
}

TEST_F(GaragePurchaseTest, AWatchedFreeBikeVideoGivesTheBikeWithoutCoins) {
    open();
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(shown("purchase/freeBike"));
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tap("purchase/freeBike"));
    // The second tap falls while the first video is still out, so the kit must have been asked
    // just once.
    ASSERT_TRUE(tap("purchase/freeBike"));
    EXPECT_EQ(kitCalls("newShowAd"), (std::vector<std::vector<std::string>>{{"12", "-1"}}));
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"car_video"});
    watched(12);
    // The first answer used up the ask, so this one must not give the bike or play the purchase
    // sound again.
    watched(12);
    EXPECT_TRUE(car(1).isPurchased());
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("lastADcarIndex"), 1);
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike02");
    EXPECT_EQ(garage->lastSelectedUsableCarIndex, 1);
    EXPECT_FALSE(shown("purchase/buy"));
    EXPECT_EQ(heard("purchase"), 1u);
    EXPECT_FALSE(offerClosed());
    // Only a purchase with coins writes this record.
    EXPECT_TRUE(analyticsRecords("bikePurchased").empty());
}

// The free bike is the one shown when the video was asked for; the bike on show meanwhile stays
// for sale.
TEST_F(GaragePurchaseTest, TheFreeBikeIsTheOneShownWhenTheVideoWasAsked) {
    open();
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("purchase/freeBike"));
    ASSERT_TRUE(tap("next"));
    watched(12);
    EXPECT_TRUE(car(1).isPurchased());
    EXPECT_FALSE(car(2).isPurchased());
    // The bar belongs to bike03, now on show, so the reward for bike02 must not close it.
    EXPECT_TRUE(shown("purchase/buy"));
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike02");
}

// A video watched to the end pays its own ask though the garage closed, or is gone, meanwhile;
// an answer for another video pays nothing, and one video pays once.
TEST_F(GaragePurchaseTest, AVideoWatchedAfterTheGarageClosedStillPaysItsAsk) {
    open();
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("purchase/freeBike"));
    garage->hide();
    // The answer for the discount must also leave the waiting free-bike ask in place, as the next
    // answer still has to pay it.
    watched(10);
    EXPECT_FALSE(car(1).isPurchased()) << "no discount video was asked for";
    watched(12);
    EXPECT_TRUE(car(1).isPurchased());
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike02");
    // No callback may be left waiting after the payout, or a later answer could pay again.
    EXPECT_TRUE(AdVedioCallBack::GetinstanceCallBack()->AdTrue.empty());

    garage->display();
    ASSERT_TRUE(tap("next"));  // bike03, which the player cannot afford yet
    // Without coins the buy button opens the discount box, which is where the second ask is made.
    dc().removeCoins(dc().coins(), CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("purchase/buy"));
    ASSERT_TRUE(tap("discountBox/watch"));
    // The step lets the destruction finish before the answer arrives. From here on root and garage
    // must not be used; the discount is checked in the saved preferences.
    engine::Destroy(root);
    step();
    watched(10);
    EXPECT_TRUE(discountKept("bike03"));
    EXPECT_TRUE(AdVedioCallBack::GetinstanceCallBack()->AdTrue.empty());
}

TEST_F(GaragePurchaseTest, WithTooFewCoinsForAnItemTheCoinStoreOpens) {
    open();
    dc().removeCoins(dc().coins(), CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("tabs/colors/button"));
    // Previews a priced paint through its handler. Unlike a bike, an item has no discount to
    // offer, so the shortfall leads straight to the store.
    garage->buttonColorClicked(&car(0).availableColors[2]);
    ASSERT_TRUE(tap("purchase/buy"));
    EXPECT_EQ(calls, std::vector<std::string>{"store(Coin)"});
    EXPECT_FALSE(dc().isGarageItemPurchased("bike01", car(0).availableColors[2]));
    // An owned bike with nothing previewed has nothing to sell.
    garage->disablePurchaseBar();
    calls.clear();
    // Called directly, because the closed bar leaves no button to tap.
    garage->buttonBuyClicked();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
