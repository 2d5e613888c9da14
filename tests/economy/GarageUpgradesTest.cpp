/*
 * Checks how upgrades of one bike are priced, paid for and shown. A level is bought with coins at
 * once, or asked for with the video button and granted when the answer to the video arrives.
 * Levels live in the store under the statistic's key and the bike's model, so tests can set them
 * directly, and the screen shows them once the garage opens or refreshes. Calls to other screens,
 * kit logs and sounds are recorded, which lets a test also prove that something did not happen.
 */
#include <array>
#include <string>
#include <vector>

#include "core/GameColors.h"
#include "economy/EconomyScreens.h"
#include "economy/GarageFixture.h"
#include "menus/PopupController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"

namespace {

// The order is shared with the price columns below, and nitro must stay last: index 4 is the row
// checked against a maximum of 3 where the others have 5.
const std::array<const char*, 5> kRows{"maxSpeed", "acceleration", "handling", "braking", "nitro"};

// bike02 owned and on show, with the upgrades tab open.
class GarageUpgradesTest : public GarageFixture {
protected:
    // The base fixture has to run first, since the lines after it change the player data. The
    // upgrade coach is switched off because its lessons would land in calls; the coach's own test
    // switches it on again.
    void SetUp() override {
        GarageFixture::SetUp();
        own(1);
        dc().setLastSelectedCarModel("bike02");
        dc().setShouldDisplayTrainerForUpgrade(false);
    }
    // ASSERT macros need a function returning void, and a failure ends only this helper and not
    // the calling test. Sounds made on the way here are dropped at the end, so that a test hears
    // only its own taps.
    void openUpgrades() {
        open();
        ASSERT_EQ(garage->currentCarIndex, 1);
        ASSERT_TRUE(tap("tabs/upgrades/button"));
        quiet();
    }
    // Writes past the garage, so a screen that is already open keeps its old rows until it is
    // refreshed.
    static void setLevel(const char* key, int32_t level) {
        engine::PlayerPrefs::store().setInt(std::string(key) + "bike02", level);
    }
    static void setLevels(int32_t level) {
        for (const char* key : {"carMaxSpeed_", "carAcceleration_", "carStrafeSpeed_", "carBrakingSpeed_", "carNitro_"})
            setLevel(key, level);
    }
    std::string row(const char* stat, const char* part) const {
        return text(std::string("tabs/upgrades/panel/") + stat + "/" + part);
    }
    bool videoShown(const char* stat) const { return shown(std::string("tabs/upgrades/panel/") + stat + "/video"); }
    bool tapRow(const char* stat, const char* button) {
        return tap(std::string("tabs/upgrades/panel/") + stat + "/" + button);
    }
};

// The next level's price is floor((P / a + L x P / b) / 100) x 100 of the record's price P.
TEST_F(GarageUpgradesTest, RowsShowLevelOfMaximumAndTheNextPrice) {
    struct Case {
        int32_t level;
        std::array<const char*, 5> prices;
    };
    // A round price makes the columns easy to follow. Top speed divides by 33 and 70: level 0
    // gives 303, cut to 300, and level 1 gives 303 + 142 = 445, cut to 400.
    car(1).price = 10000;
    openUpgrades();
    for (const Case& c : {Case{0, {"\u00a9300", "\u00a9200", "\u00a9200", "\u00a9200", "\u00a9300"}},
                          Case{1, {"\u00a9400", "\u00a9400", "\u00a9300", "\u00a9300", "\u00a9500"}}}) {
        SCOPED_TRACE(c.level);
        setLevels(c.level);
        // The garage is already open, so the stored levels reach the rows only through these two
        // calls.
        garage->updateCarUpgrades();
        garage->updateBtns();
        for (size_t i = 0; i < kRows.size(); ++i) {
            EXPECT_EQ(row(kRows[i], "level"), std::to_string(c.level) + (i == 4 ? "/3" : "/5")) << kRows[i];
            EXPECT_EQ(row(kRows[i], "buy/coins"), c.prices[i]) << kRows[i];
            EXPECT_TRUE(videoShown(kRows[i]));
        }
    }
    EXPECT_EQ(garage->upgradeNitroCoinLabel->color, GameColors::coinColor);
    EXPECT_EQ(text("stats/pr"), std::to_string(car(1).currentPR()) + "/" + std::to_string(car(1).maxPR()));
}

TEST_F(GarageUpgradesTest, AStatAtItsMaximumReadsDoneInGreyWithoutAVideoButton) {
    // Each statistic is put at its own maximum, 5 and 3, while acceleration stays below its
    // maximum to show that the video button goes away row by row.
    setLevel("carMaxSpeed_", 5);
    setLevel("carNitro_", 3);
    openUpgrades();
    EXPECT_EQ(row("maxSpeed", "level"), "5/5");
    EXPECT_EQ(row("maxSpeed", "buy/coins"), "Done");
    EXPECT_EQ(garage->upgradeMaxSpeedCoinLabel->color, GameColors::grayColor);
    EXPECT_EQ(row("nitro", "buy/coins"), "Done");
    EXPECT_FALSE(videoShown("maxSpeed"));
    EXPECT_FALSE(videoShown("nitro"));
    EXPECT_TRUE(videoShown("acceleration"));

    // Coins at the maximum: top speed still logs its tap, nitro logs nothing, neither pays.
    const int32_t coins = dc().coins();
    // Clears what opening logged, so that the list below holds only the two taps.
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tapRow("maxSpeed", "buy"));
    ASSERT_TRUE(tapRow("nitro", "buy"));
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"topspeed_gold"});
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(car(1).maxSpeedUpgradeLevel(), 5);
}

TEST_F(GarageUpgradesTest, ABikeWithoutNitroHidesTheNitroRowAndLine) {
    car(1).nitro = 0;
    openUpgrades();
    EXPECT_FALSE(shown("tabs/upgrades/panel/nitro"));
    EXPECT_FALSE(shown("stats/nitro"));
    car(1).nitro = 3;
    // The row and the line follow the bike's base nitro at each refresh, so hiding them is not
    // final.
    garage->updateCarUpgrades();
    EXPECT_TRUE(shown("tabs/upgrades/panel/nitro"));
    EXPECT_TRUE(shown("stats/nitro"));
}

TEST_F(GarageUpgradesTest, CoinsPayOneLevelAndTheRowsAndBarsFollow) {
    openUpgrades();
    // Price, coins and bar are read before the tap, because afterwards the price is already that
    // of the next level.
    const int32_t price = car(1).upgradeAccelerationPrice();
    const int32_t coins = dc().coins();
    const float before = garage->barAccelerationUpgrade->anchorMax.x;
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tapRow("acceleration", "buy"));
    EXPECT_EQ(car(1).accelerationUpgradeLevel(), 1);
    EXPECT_EQ(dc().coins(), coins - price);
    EXPECT_EQ(lastCoinTransaction()["transactionType"], static_cast<int>(CoinTransactionType::CARUPGRADE));
    EXPECT_EQ(row("acceleration", "level"), "1/5");
    EXPECT_GT(garage->barAccelerationUpgrade->anchorMax.x, before);
    EXPECT_EQ(kitLogs(), std::vector<std::string>{"speedup_gold"});
    EXPECT_EQ(heard("purchase"), 1u);
    // The figures sent to other players are refreshed with the purchase too, and hold the upgraded
    // value, not the base one.
    EXPECT_FLOAT_EQ(MultiplayerConnection::CarData.Acceleration, car(1).upgradedAcceleration());
}

TEST_F(GarageUpgradesTest, TooFewCoinsChangeNothingAndShowNoMessage) {
    openUpgrades();
    // Takes away all but 100 coins, which is less than the first braking level costs.
    dc().removeCoins(dc().coins() - 100, CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tapRow("braking", "buy"));
    EXPECT_EQ(car(1).brakingUpgradeLevel(), 0);
    EXPECT_EQ(dc().coins(), 100);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(heard("purchase"), 0u);
}

// Each ask is logged and replaces the one before it; the one video pays the last ask, once.
TEST_F(GarageUpgradesTest, AWatchedVideoPaysTheLastAskOnceHoweverOftenItWasTapped) {
    openUpgrades();
    engine::PublisherKit::clearCalls();
    ASSERT_TRUE(tapRow("braking", "video"));
    ASSERT_TRUE(tapRow("braking", "video"));
    ASSERT_TRUE(tapRow("handling", "video"));
    // Three asks start a single video. The later taps only change what it will pay for.
    EXPECT_EQ(kitCalls("newShowAd"), (std::vector<std::vector<std::string>>{{"5", "-1"}}));
    EXPECT_EQ(kitLogs(), (std::vector<std::string>{"brake_video", "brake_video", "control_video"}));
    const int32_t coins = dc().coins();
    // The first answer pays handling and uses up the ask, so the second finds nothing to pay.
    watched(5);
    watched(5);
    EXPECT_EQ(car(1).handlingUpgradeLevel(), 1);
    EXPECT_EQ(car(1).brakingUpgradeLevel(), 0);
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(row("handling", "level"), "1/5");

    video("2_5");  // asked again and not watched: nothing
    ASSERT_TRUE(tapRow("handling", "video"));
    // This answer comes without the watched part, now with an ask pending; the one before it had
    // none. Neither may raise the level from 1.
    video("2_5");
    EXPECT_EQ(car(1).handlingUpgradeLevel(), 1);
}

// The video pays the bike and statistic it was asked for, even after browsing on.
TEST_F(GarageUpgradesTest, AVideoUpgradeRaisesTheBikeItWasAskedForAfterBrowsing) {
    openUpgrades();
    ASSERT_TRUE(tapRow("maxSpeed", "video"));
    // If the grant went by the bike on show, bike01 would get the level here.
    ASSERT_TRUE(tap("previous"));  // bike01 on show
    watched(5);
    EXPECT_EQ(car(1).maxSpeedUpgradeLevel(), 1);
    EXPECT_EQ(car(0).maxSpeedUpgradeLevel(), 0);
}

// The button shows only below the maximum, but the level may have risen by coins since.
TEST_F(GarageUpgradesTest, AVideoUpgradeGrantedAtTheMaximumAddsNoLevel) {
    setLevel("carNitro_", 2);
    openUpgrades();
    ASSERT_TRUE(tapRow("nitro", "video"));
    // The ask was made at level 2 of 3, and this stands for coins paying the third level
    // meanwhile. The grant has to look at the level again, or it would store 4.
    setLevel("carNitro_", 3);
    watched(5);
    EXPECT_EQ(car(1).nitroUpgradeLevel(), 3);
    EXPECT_FALSE(videoShown("nitro"));
    EXPECT_TRUE(engine::Debug::contains("is already at its maximum; the video adds no level"));
}

TEST_F(GarageUpgradesTest, ADiscountEarnedBeforeBuyingLowersTheUpgradePricesOfThatRun) {
    // Takes back the bike SetUp gave, since the discount has to be there before the purchase.
    dc().setCarPurchased("bike02", false);
    engine::PlayerPrefs::store().setInt(GarageController::Keys::discount("bike02").key, 1);
    open();
    ASSERT_EQ(car(1).price, 17500);
    dc().addCoins(100000, CoinTransactionType::CARPURCHASE);
    ASSERT_TRUE(tap("purchase/buy"));
    ASSERT_TRUE(tap("tabs/upgrades/button"));
    // At level 0 only the first divisor counts: 17500 / 33 = 530, cut to whole hundreds, is 500.
    EXPECT_EQ(row("maxSpeed", "buy/coins"), "\u00a9" + engine::Culture::groupedInt(CarData::upgradePrice(17500, 0, 33, 70)));
    EXPECT_EQ(car(1).upgradeMaxSpeedPrice(), 500);
}

// Each step clears calls, so every comparison holds just the lesson that step brought. The
// arguments name the part pointed at: the tab's button, then a buy button for each of the two
// statistics, then the image on the way onward.
TEST_F(GarageUpgradesTest, TheFirstUpgradeCoachWalksFromTheTabToTopSpeedToAccelerationToNext) {
    dc().setShouldDisplayTrainerForUpgrade(true);
    dc().setShouldDisplayTrainerForFirstMotoBuy(false);
    open();
    EXPECT_EQ(calls, std::vector<std::string>{});
    // Opening alone brings no lesson; the coach starts with this further display().
    garage->display();
    EXPECT_EQ(calls, std::vector<std::string>{"coach(19, button, 80)"});
    calls.clear();
    ASSERT_TRUE(tap("tabs/upgrades/button"));
    EXPECT_EQ(calls, std::vector<std::string>{"coach(19, buy, 100)"});
    calls.clear();
    ASSERT_TRUE(tapRow("maxSpeed", "buy"));
    EXPECT_EQ(calls, std::vector<std::string>{"coach(19, buy, 60)"});
    EXPECT_TRUE(dc().shouldDisplayTrainerForUpgrade());
    calls.clear();
    // Asking for a video passes this step as well as paying coins does. The flag is cleared at the
    // tap, before any video has been watched.
    ASSERT_TRUE(tapRow("acceleration", "video"));
    EXPECT_EQ(calls, std::vector<std::string>{"coach(19, image, 60)"});
    EXPECT_FALSE(dc().shouldDisplayTrainerForUpgrade());
}

TEST_F(GarageUpgradesTest, TheShortfallMessageOffersTheCoinStore) {
    engine::Instantiate("UI/Popup");
    openUpgrades();
    // Called directly, because a tap on buy with too few coins shows no message. The amount does
    // not appear in the text.
    garage->displayInsufficentCreditsForUpgradeMessage(25000);
    step();
    ASSERT_TRUE(PopupController::isOpen());
    testsupport::ScreenDriver popup = testsupport::ScreenDriver::find("Popup");
    EXPECT_EQ(popup.text("container/message"), "You do not have enough coins for this upgrade. Visit the store?");
    std::vector<bool> coinTab;
    // The handler holds a reference to the local coinTab, so it is taken out again before the test
    // ends.
    EconomyScreens::storeTabCoinsClicked = [&](bool on) { coinTab.push_back(on); };
    PopupController::instance()->activeButtons.at(1).button()->click();
    EXPECT_EQ(calls, std::vector<std::string>{"store(Coin)"});
    EXPECT_EQ(coinTab, std::vector<bool>{true});
    EconomyScreens::storeTabCoinsClicked = nullptr;
}

}  // namespace
