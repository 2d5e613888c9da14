#include <string>

#include "economy/MiniGameController.h"
#include "economy/StoreController.h"
#include "platform/Messaging.h"
#include "platform/Time.h"
#include "race/RaceFixture.h"
#include "race/RaceHooks.h"
#include "race_ui/ExtraLifeUIController.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "support/ScreenDriver.h"

namespace {

// The race scene holds a store too: the continue offer opens it on the ticket tab when the player
// lacks tickets, and a ticket pack bought there gives the offer a fresh countdown.
class StoreRaceSceneTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForControls(false);
        KestronaTools::Platform::setAndroid(true);
        engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
        engine::Instantiate("Data/RacingController");
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        RaceFixture::TearDown();
    }
};

TEST_F(StoreRaceSceneTest, TheContinueOfferBuysTicketsInTheRaceScenesStore) {
    startRace(GameType::FreeRide, "bike05", false, true);
    endCountdown();
    ASSERT_NE(StoreController::instance(), nullptr);
    ExtraLifeUIController* offer = engine::FindObjectOfType<ExtraLifeUIController>(true);
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(RaceHooks::displayContinueOffer);
    RaceHooks::displayContinueOffer(false);
    step(60);
    dc().setTickets(0);

    offer->buttonContinueWithTicketClicked();
    ASSERT_TRUE(StoreController::isOpen());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    testsupport::ScreenDriver store = testsupport::ScreenDriver::find("Store/container/panel");
    EXPECT_TRUE(store.shown("ticketsTab"));
    ASSERT_TRUE(store.tap("ticketsTab/ticket_1"));
    EXPECT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", "1"));

    EXPECT_EQ(dc().tickets(), 5);
    EXPECT_FALSE(StoreController::isOpen());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f) << "the race runs again";
    EXPECT_TRUE(ExtraLifeUIController::isOpen());
    EXPECT_EQ(offer->timerLeft, ExtraLifeUIController::kAfterPurchaseSeconds);
}

// In the race scene there is no case wheel: a premium case bought in its store's VIP tab is kept
// for the menu's wheel.
TEST_F(StoreRaceSceneTest, APremiumCaseBoughtInTheRaceScenesStoreIsKeptForTheWheel) {
    startRace(GameType::FreeRide, "bike05", false, true);
    endCountdown();
    ExtraLifeUIController* offer = engine::FindObjectOfType<ExtraLifeUIController>(true);
    ASSERT_NE(offer, nullptr);
    RaceHooks::displayContinueOffer(false);
    step(60);
    dc().setTickets(0);
    offer->buttonContinueWithTicketClicked();
    ASSERT_TRUE(StoreController::isOpen());
    testsupport::ScreenDriver store = testsupport::ScreenDriver::find("Store/container/panel");
    ASSERT_TRUE(store.tap("tabs/vip"));
    ASSERT_TRUE(store.tap("vipTab/premiumCase"));
    EXPECT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", "1"));
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::goldCases), 1);
    EXPECT_EQ(dc().vipPoint(), 10);
    EXPECT_FALSE(StoreController::isOpen());
}

}  // namespace
