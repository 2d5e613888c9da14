#include <gtest/gtest.h>

#include <string>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "economy/GarageController.h"
#include "economy/MiniGameCell.h"
#include "economy/MiniGameController.h"
#include "economy/StoreController.h"
#include "menus/MenuController.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Messaging.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "platform/ServerConfig.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "app/RaceJourney.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// A rider's money and videos, from the boot to the main menu and on: a premium case bought in
// the store's VIP tab while the case wheel is closed is kept and opened on the wheel
// later; a garage video upgrade watched after the player left the garage still pays. The billing
// and video kits answer as they would on a phone; everything else is taps on the screens.
class EconomyJourneyTest : public journey::RaceJourney {
protected:
    void SetUp() override {
        RaceJourney::SetUp();
        KestronaTools::Platform::setAndroid(true);  // so purchases and videos reach the kits
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        RaceJourney::TearDown();
    }
    static void paid() { EXPECT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", "1")); }
    static void watched(int32_t adId) {
        EXPECT_TRUE(engine::SendMessage(AdVedioCallBack::kObjectName, "handleResult", "1"));
        EXPECT_TRUE(engine::SendMessage(AdVedioCallBack::kObjectName, "handleResult", "2_" + std::to_string(adId)));
    }
    static int32_t storedPremiumCases() { return PlayerKeys::read(MiniGameController::Keys::goldCases); }

    // A rider who played before: named, on the first bike, past the intro and the coach's first
    // steps, today's login reward collected. The game boots to the main menu.
    void toTheMainMenu() {
        DataController::setShouldDisplayScenarioVideo(false);
        DataController& d = data();
        d.setPlayerName("Rider 4242");
        d.setLastSelectedCarModel("bike01");
        d.setShouldDisplayTrainerForScenario(false);
        d.setShouldDisplayTrainerForFirstMotoBuy(false);
        d.setShouldDisplayTrainerForUpgrade(false);
        d.setShouldDisplayTrainerForCaseOpen(false);
        d.setLastClaimedDailyLoginBonusDayNumber(1);
        d.setNextLoginBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date().addDays(1));
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
        ASSERT_TRUE(reach("mainmenu", 3));
        step(30);
    }
};

TEST_F(EconomyJourneyTest, APaidCaseAndAWatchedVideoAlwaysReachThePlayer) {
    toTheMainMenu();
    ScreenDriver topBar = ScreenDriver::find("Menu/TopBar/container");
    ScreenDriver modes = ScreenDriver::find("Menu/MainMenu/ModeButtons");

    // 1. The coin counter opens the store; the VIP tab sells the premium case, and the kit says
    //    yes while the case wheel is closed: the case is kept, with its VIP points.
    ASSERT_TRUE(topBar.tap("coins"));
    ASSERT_TRUE(StoreController::isOpen());
    ScreenDriver store = ScreenDriver::find("Store/container/panel");
    ASSERT_TRUE(store.tap("tabs/vip"));
    ASSERT_TRUE(store.tap("vipTab/premiumCase"));
    paid();
    EXPECT_FALSE(StoreController::isOpen());
    EXPECT_EQ(storedPremiumCases(), 1);
    EXPECT_EQ(data().vipPoint(), 10);
    MiniGameController* wheel = MiniGameController::instance();
    ASSERT_NE(wheel, nullptr);
    EXPECT_FALSE(wheel->isBusy);

    // 2. The case button opens the wheel, which offers the kept case; it opens and pays a piece.
    ASSERT_TRUE(modes.tap("caseOpen"));
    ScreenDriver wheelScreen = ScreenDriver::find("MiniGame/container");
    ASSERT_TRUE(wheelScreen.shown("stored/gold"));
    EXPECT_EQ(wheelScreen.text("stored/gold/label"), "X1");
    const int32_t coins = data().coins();
    const int32_t tickets = data().tickets();
    ASSERT_TRUE(wheelScreen.tap("stored/gold"));
    EXPECT_TRUE(wheel->isBusy && wheel->isPremiumCase);
    EXPECT_EQ(storedPremiumCases(), 0);
    bool bikeClosed = false;
    ASSERT_TRUE(stepUntil([&] {
        // A bike won waits for the player: its close button ends the show.
        MiniGamePiece* piece = MiniGameController::activePiece.get();
        if (!bikeClosed && wheel->hasStartedSpinning == 0 && piece && piece->iconClose &&
            piece->iconClose->gameObject()->activeInHierarchy()) {
            bikeClosed = true;
            EXPECT_TRUE(ScreenDriver(piece->iconClose->gameObject()).tap(""));
        }
        return !wheel->isBusy;
    }, 60 * 40));
    EXPECT_TRUE(bikeClosed || data().coins() > coins || data().tickets() > tickets) << "the case paid a piece";
    ASSERT_TRUE(wheelScreen.tap("back"));
    EXPECT_FALSE(MiniGameController::isOpen());

    // 3. The garage: a video upgrade is asked for, and the player leaves before the video ends.
    ASSERT_TRUE(modes.tap("garage"));
    step();
    ScreenDriver garage = ScreenDriver::find("Garage/ui/container");
    ASSERT_TRUE(GarageController::instance()->isOpen());
    const std::string bike = GarageController::instance()->currentCarData()->model;
    ASSERT_TRUE(garage.tap("tabs/upgrades/button"));
    const int32_t level = ApplicationData::getCarWithModel(bike)->handlingUpgradeLevel();
    ASSERT_TRUE(garage.tap("tabs/upgrades/panel/handling/video"));
    backKey();
    EXPECT_FALSE(GarageController::instance()->isOpen());
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);

    // 4. The video ends, watched: the upgrade is paid, once.
    watched(5);
    watched(5);
    EXPECT_EQ(ApplicationData::getCarWithModel(bike)->handlingUpgradeLevel(), level + 1);
}

}  // namespace
