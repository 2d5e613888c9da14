/*
 * Drives the store from opening a tab to the goods a paid purchase grants. A tap on a row sends a
 * charge to the publisher kit and leaves the purchase pending until pay() delivers the answer,
 * where a leading "1" means paid and "0" means failed. The tests then compare the player's coins,
 * tickets and VIP points, the stored purchases and the sounds with what they were before. open()
 * has to come before a tap, and it also clears the sound log, so sounds are counted from that
 * point. Parameterised suites cover the tab types, the VIP gains and the receipts.
 */
#include <string>
#include <vector>

#include "core/GameColors.h"
#include "economy/EconomyScreens.h"
#include "economy/MiniGameController.h"
#include "economy/StoreFixture.h"
#include "platform/Time.h"

namespace {

class StoreControllerTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        place();
    }
    // Gives the whole log in playing order, so comparing it with a list also proves that no other
    // sound was played; heard() counts just one clip.
    std::vector<std::string> soundsHeard() const {
        std::vector<std::string> out;
        for (const auto& s : engine::AudioLog::entries()) out.push_back(s.clip);
        return out;
    }
};

// The type is a plain integer, as display() takes it, so that values without a tab of their own
// can be passed too.
struct TabCase {
    int32_t type;
    const char* tab;
};

class StoreTabsTest : public StoreControllerTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(StoreTabsTest, DisplayOpensOnTheTabOfItsType) {
    store->display(GetParam().type);
    EXPECT_TRUE(StoreController::isOpen());
    EXPECT_EQ(shownTabs(), std::vector<std::string>{GetParam().tab});
}

// Types 0 to 3 open their own tab, while 7 and -1 fall back to the free tab.
INSTANTIATE_TEST_SUITE_P(Types, StoreTabsTest,
                         ::testing::Values(TabCase{0, "coinsTab"}, TabCase{1, "ticketsTab"}, TabCase{2, "freeTab"},
                                           TabCase{3, "vipTab"}, TabCase{7, "freeTab"}, TabCase{-1, "freeTab"}),
                         [](const auto& info) {
                             // Test names may not hold a minus sign, so -1 becomes "Minus1" and 7
                             // becomes "Type7".
                             const int32_t t = info.param.type;
                             return std::string(t < 0 ? "Minus" : "Type") + std::to_string(t < 0 ? -t : t);
                         });

TEST_F(StoreControllerTest, TheTabTogglesSwitchPagesAndColourTheirLabel) {
    open(StoreTypes::Coin);
    EXPECT_EQ(ui().object("container/panel/tabs/coins/label")->GetComponent<engine::Text>()->color,
              GameColors::coinColor);
    ASSERT_TRUE(tap("tabs/tickets"));
    EXPECT_EQ(shownTabs(), std::vector<std::string>{"ticketsTab"});
    EXPECT_EQ(ui().object("container/panel/tabs/coins/label")->GetComponent<engine::Text>()->color,
              engine::Color::white());
    ASSERT_TRUE(tap("tabs/vip"));
    EXPECT_EQ(shownTabs(), std::vector<std::string>{"vipTab"});
    // The VIP comment is hidden on the VIP page, and the page's own coins button, which switches
    // tabs like a toggle, brings it back.
    EXPECT_FALSE(shown("vipComment"));
    ASSERT_TRUE(tap("vipTab/getCoins"));
    EXPECT_EQ(shownTabs(), std::vector<std::string>{"coinsTab"});
    EXPECT_TRUE(shown("vipComment"));
}

TEST_F(StoreControllerTest, TheFreeTabNotesTheVisit) {
    // With the zone one hour ahead, the stored value shows that the visit is noted in local
    // seconds rather than UTC.
    engine::Clock::fix(kFixedUtc, 3600);
    open(StoreTypes::Free);
    EXPECT_EQ(PlayerKeys::read(StoreController::Keys::lastFreeStoreVisitTime), kFixedUtc + 3600);
}

TEST_F(StoreControllerTest, ASpinningCaseWheelKeepsTheStoreClosedUntilItCanBeLeft) {
    MiniGameController* wheel = engine::Instantiate("UI/Menu/MiniGame")->GetComponent<MiniGameController>();
    ASSERT_NE(wheel, nullptr);
    step();
    wheel->display();
    step();
    ASSERT_TRUE(MiniGameController::isOpen());
    MiniGameController::isSpining = true;
    // Between the two display() calls only isBusy changes and isSpining stays true, so isBusy is
    // what holds the store back.
    wheel->isBusy = true;
    store->display(0);
    EXPECT_FALSE(StoreController::isOpen());
    EXPECT_TRUE(MiniGameController::isOpen());
    wheel->isBusy = false;
    store->display(0);
    EXPECT_TRUE(StoreController::isOpen());
    EXPECT_FALSE(MiniGameController::isOpen()) << "the wheel was left by its back button";
}

TEST_F(StoreControllerTest, ClosingAlwaysLetsTheGameClockRunAgain) {
    // A forced close is silent and a normal one plays "back", but both must set a stopped clock to
    // 1, or the game would stay frozen behind the closed store.
    for (bool force : {false, true}) {
        open(StoreTypes::Ticket);
        engine::Time::setTimeScale(0);
        store->hide(force);
        EXPECT_FALSE(StoreController::isOpen());
        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_EQ(heard("back"), force ? 0u : 1u);
        engine::AudioLog::clear();
    }
}

TEST_F(StoreControllerTest, RowsShowTheCatalogueAndTheStorePriceOnceKnown) {
    open(StoreTypes::Coin);
    EXPECT_EQ(text("coinsTab/coin_2/coins"), "30,000");
    EXPECT_EQ(text("coinsTab/coin_2/vipPoint"), "+5");
    EXPECT_EQ(text("coinsTab/coin_2/price"), "$4.99") << "the catalogue's text until the store reports one";
    // The ticket rows are read while the coins tab shows, so rows are filled whether or not their
    // tab is visible.
    EXPECT_EQ(text("ticketsTab/ticket_1/tickets"), "5");
    EXPECT_EQ(text("ticketsTab/ticket_1/discount"), "") << "no discount keeps the scene's text";
    EXPECT_EQ(text("ticketsTab/ticket_2/discount"), "20% off");

    dc().setPriceOf("sc003", "4,79 €");
    dc().setPriceOf("sc008", "4,59 €");
    // Setting a price doesn't announce it; this call is what tells the open store to refresh its
    // rows. coin_1 has no reported price and keeps the catalogue's text.
    ApplicationData::pricesChanged();
    EXPECT_EQ(text("coinsTab/coin_2/price"), "4,79 €");
    EXPECT_EQ(text("ticketsTab/ticket_2/price"), "4,59 €");
    EXPECT_EQ(text("coinsTab/coin_1/price"), "$0.99");

    EXPECT_EQ(text("vipTab/premiumCase/price"), "$1.99");
    dc().setPriceOf("sc011", "1,89 €");
    ApplicationData::pricesChanged();
    EXPECT_EQ(text("vipTab/premiumCase/price"), "1,89 €");
}

TEST_F(StoreControllerTest, BuyingACoinPackGrantsItOnceThenCloses) {
    open(StoreTypes::Coin);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("coinsTab/coin_2"));
    ASSERT_TRUE(tap("coinsTab/coin_2"));  // a second tap before the answer asks nothing more
    EXPECT_EQ(charged(), std::vector<std::string>{"sc003"});
    // The tapped coin row is remembered in obj1 while the answer is pending and is released once
    // it has arrived.
    EXPECT_EQ(store->obj1.get(), ui().object("container/panel/coinsTab/coin_2"));
    pay("1");
    EXPECT_EQ(dc().coins(), coins + 30000);
    EXPECT_EQ(dc().vipPoint(), 5) << "the row's +5 VIP points are granted";
    EXPECT_EQ(lastCoinTransaction().value("transactionType", -1), static_cast<int>(CoinTransactionType::PURCHASE));
    // The order matters: the purchase sound comes first, then the "back" of the store closing.
    EXPECT_EQ(soundsHeard(), (std::vector<std::string>{"purchase", "back"}));
    EXPECT_FALSE(StoreController::isOpen());
    EXPECT_EQ(store->obj1.get(), nullptr);

    pay("1");  // a stale answer finds nobody waiting
    EXPECT_EQ(dc().coins(), coins + 30000);
    EXPECT_EQ(dc().vipPoint(), 5);
}

TEST_F(StoreControllerTest, AFailedPurchaseGrantsNothingAndTheRowCanBeBoughtAgain) {
    open(StoreTypes::Ticket);
    const int32_t tickets = dc().tickets();
    ASSERT_TRUE(tap("ticketsTab/ticket_1"));
    pay("0");
    EXPECT_EQ(dc().tickets(), tickets);
    EXPECT_TRUE(StoreController::isOpen());
    EXPECT_EQ(shownTabs(), std::vector<std::string>{"ticketsTab"});
    // Ticket rows are remembered in obj, coin rows in obj1. Unless a failure cleared it, the row
    // would still count as pending and the next tap would charge nothing.
    EXPECT_EQ(store->obj.get(), nullptr);
    ASSERT_TRUE(tap("ticketsTab/ticket_1"));
    // Two charges for the same product show that the second tap reached the kit again.
    EXPECT_EQ(charged(), (std::vector<std::string>{"sc007", "sc007"}));
    pay("1");
    EXPECT_EQ(dc().tickets(), tickets + 5);
    EXPECT_EQ(heard("back"), 0u) << "a ticket purchase closes the store without a sound";
    EXPECT_FALSE(StoreController::isOpen());
}

TEST_F(StoreControllerTest, AnAnswerForAnotherProductGrantsNothingOfThePack) {
    open(StoreTypes::Coin);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("coinsTab/coin_1"));
    // Another screen asks for its own product after the tap; the kit's answer is about that one.
    bool otherPaid = false;
    // The answer "1" names no product, so the latest request decides whose it is: the callback for
    // sc001 runs and the coin pack's does not.
    PayCallback::GetinstancePayCallBack()->PayTrue.add("sc001", [&otherPaid](bool paid) { otherPaid = paid; });
    pay("1");
    EXPECT_TRUE(otherPaid);
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_TRUE(StoreController::isOpen());
}

TEST_F(StoreControllerTest, APackMissingFromTheCatalogueIsNotSold) {
    auto& packs = app().storedata.coinPacks;
    // Taking out sc004 before the store opens leaves the coin_3 row without a pack. The row can
    // still be tapped, but no charge is sent, so the later answer finds nobody waiting.
    std::erase_if(packs, [](const CoinPackData& p) { return p.sku == "sc004"; });
    open(StoreTypes::Coin);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("coinsTab/coin_3"));
    EXPECT_TRUE(charged().empty());
    EXPECT_TRUE(engine::Debug::contains("'coin_3' has no pack in the catalogue"));
    pay("1");
    EXPECT_EQ(dc().coins(), coins);
}

TEST_F(StoreControllerTest, APackThatLeavesTheCatalogueBeforeTheAnswerGrantsNothing) {
    open(StoreTypes::Coin);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("coinsTab/coin_1"));
    // The charge is already out when the catalogue is emptied, so the pack has to be looked up
    // again when the answer comes. The VIP point of coin_1 is withheld along with its coins.
    app().storedata.coinPacks.clear();
    pay("1");
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(dc().vipPoint(), 0);
    EXPECT_TRUE(engine::Debug::contains("is gone from the catalogue; nothing is granted"));
}

// One VIP level with its comment and the full amounts paid, base pack included.
struct GainCase {
    int32_t vipPoints;
    int32_t level;
    const char* coinComment;
    int32_t coinsGranted;   // for coin_1, 5,000 in the catalogue
    int32_t ticketsGranted;  // for ticket_2, 30 in the catalogue
};

class StoreVipGainTest : public StoreControllerTest, public ::testing::WithParamInterface<GainCase> {};

// The comment tells the gain of the player's VIP level, and a pack bought pays it on top.
TEST_P(StoreVipGainTest, TheGainShownIsTheGainPaid) {
    const GainCase c = GetParam();
    dc().setVipPoint(c.vipPoints);
    // Makes sure the points really give the level in question, so a changed threshold fails here
    // and not as a puzzling amount further down.
    ASSERT_EQ(dc().playerVipLevel(), c.level);
    open(StoreTypes::Coin);
    EXPECT_EQ(text("vipComment"), c.coinComment);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("coinsTab/coin_1"));
    pay("1");
    EXPECT_EQ(dc().coins(), coins + c.coinsGranted);

    // The coin purchase closed the store and added 1 VIP point, for example 10 to 11. That stays
    // within the same level, so the ticket pack is paid with the same percentage.
    open(StoreTypes::Ticket);
    const int32_t tickets = dc().tickets();
    ASSERT_TRUE(tap("ticketsTab/ticket_2"));
    pay("1");
    EXPECT_EQ(dc().tickets(), tickets + c.ticketsGranted);
}

// Fractions are dropped: at 5%, 5,000 coins become 5,250, but 30 tickets come to 31.5 and pay 31.
// At 40% they become 7,000 and 42.
INSTANTIATE_TEST_SUITE_P(
    Levels, StoreVipGainTest,
    ::testing::Values(GainCase{0, 0, "Become VIP and get more from every pack.", 5000, 30},
                      GainCase{10, 1, "VIP bonus: 5% more coins with every pack.", 5250, 31},
                      GainCase{50, 2, "VIP bonus: 10% more coins with every pack.", 5500, 33},
                      GainCase{600, 5, "VIP bonus: 40% more coins with every pack.", 7000, 42}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST_F(StoreControllerTest, TheTicketTabHasItsOwnGainTextAndTheCommentFollowsANewLevel) {
    open(StoreTypes::Ticket);
    EXPECT_EQ(text("vipComment"), "Become VIP and get more from every pack.");
    store->hide(true);
    // The level rises while the store is closed, so display() itself has to refresh the comment.
    dc().setVipPoint(100);
    open(StoreTypes::Ticket);  // the tab is still selected, so its handler does not run again
    EXPECT_EQ(text("vipComment"), "VIP bonus: 20% more tickets with every pack.");
}

// With no case wheel to open it, the paid case is kept for the wheel rather than announced to
// nobody.
TEST_F(StoreControllerTest, APremiumCaseGrantsItsVipPointsAndIsKeptWithNoWheelToOpenIt) {
    // Counts how often the purchase is announced; it must stay at 0, as the case goes into the
    // stored count instead.
    int opened = 0;
    StoreController::premiumCasePurchased.add([&opened] { ++opened; });
    open(StoreTypes::Vip);
    ASSERT_TRUE(tap("vipTab/premiumCase"));
    EXPECT_EQ(charged(), std::vector<std::string>{"sc011"});
    // The kit's log entry is written on the tap, before any answer arrives.
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"senior_box"});
    pay("1");
    EXPECT_EQ(dc().vipPoint(), 10);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::goldCases), 1);
    EXPECT_EQ(soundsHeard(), std::vector<std::string>{"purchase"});
    EXPECT_FALSE(StoreController::isOpen());
    // A repeated answer must not add a second case.
    pay("1");
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::goldCases), 1);
}

// The store's answer comes after the store is gone: the pack is still granted.
TEST_F(StoreControllerTest, APackPaidAfterTheStoreIsGoneIsStillGranted) {
    open(StoreTypes::Coin);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("coinsTab/coin_1"));
    // Destroy takes effect with the next frame, hence the step before the answer. The grant and
    // its record must not depend on the store object.
    engine::Destroy(root);
    step();
    pay("1");
    EXPECT_EQ(dc().coins(), coins + 5000);
    ASSERT_EQ(StorePurchases::read().size(), 1u);
}

// The answer is the whole text the kit sends. What follows its leading "1" is the receipt, kept
// only if it is acceptable.
struct ReceiptCase {
    const char* name;
    std::string answer;
    std::string receipt;
};

class StoreReceiptTest : public StoreControllerTest, public ::testing::WithParamInterface<ReceiptCase> {};

TEST_P(StoreReceiptTest, APaidAnswerKeepsItsReceiptWithThePurchase) {
    open(StoreTypes::Coin);
    ASSERT_TRUE(tap("coinsTab/coin_1"));
    pay(GetParam().answer);
    const std::vector<StorePurchase> kept = StorePurchases::read();
    // A bad receipt drops only the receipt: the purchase itself is still recorded once, with its
    // coins and VIP point.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].productId, "sc002");
    EXPECT_EQ(kept[0].coins, 5000);
    EXPECT_EQ(kept[0].vipPoint, 1);
    EXPECT_EQ(kept[0].receipt, GetParam().receipt);
    EXPECT_EQ(kept[0].date.toSeconds(), kFixedUtc);
    EXPECT_FALSE(engine::Debug::contains("order-77")) << "a receipt is kept, never logged";
}

// The receipt keeps its first separator, so "1|order-77|tok3n" gives "|order-77|tok3n". One with
// control characters, or one character over the limit, is stored as empty rather than cut short.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoreReceiptTest,
    ::testing::Values(ReceiptCase{"None", "1", ""}, ReceiptCase{"Carried", "1|order-77|tok3n", "|order-77|tok3n"},
                      ReceiptCase{"NotText", std::string("1order-77\n\x01", 11), ""},
                      ReceiptCase{"TooLong", "1" + std::string(StorePurchases::kMaxReceiptLength + 1, 'r'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreControllerTest, ThePurchaseListKeepsTheLatestAndSurvivesABadStoredCopy) {
    // A stored copy that doesn't parse reads as an empty list, and recording can go on from there.
    PlayerKeys::write(StorePurchases::key, "{not json");
    EXPECT_TRUE(StorePurchases::read().empty());
    // Each purchase carries its index as its coins. With three more than fit, entries 0, 1 and 2
    // are dropped, so the list starts at 3 and ends at kMaxStored + 2.
    for (int i = 0; i < static_cast<int>(StorePurchases::kMaxStored) + 3; ++i)
        StorePurchases::record({"sc00" + std::to_string(i % 10), {}, i, 0, 0, ""});
    const std::vector<StorePurchase> kept = StorePurchases::read();
    ASSERT_EQ(kept.size(), StorePurchases::kMaxStored);
    EXPECT_EQ(kept.front().coins, 3);
    EXPECT_EQ(kept.back().coins, static_cast<int>(StorePurchases::kMaxStored) + 2);
}

TEST_F(StoreControllerTest, TheStoreFillsItsMenuEntriesAndClearsThemWhenGone) {
    ASSERT_TRUE(MenuScreens::displayStore && MenuScreens::isStoreOpen && MenuScreens::hideStore &&
                MenuScreens::storeOffer && MenuScreens::storeOfferClicked && MenuScreens::displayFacebookPage &&
                EconomyScreens::storeTabCoinsClicked && MenuScreens::buyPremiumCase);
    MenuScreens::displayStore(StoreTypes::Ticket);
    EXPECT_TRUE(MenuScreens::isStoreOpen());
    MenuScreens::hideStore(true);
    EXPECT_FALSE(MenuScreens::isStoreOpen());
    // Destroys at once, without a frame in between. The entries must be empty by then, or a menu
    // would call into a store that no longer exists.
    engine::DestroyImmediate(root);
    EXPECT_FALSE(MenuScreens::displayStore);
    EXPECT_FALSE(MenuScreens::buyPremiumCase);
}

}  // namespace
