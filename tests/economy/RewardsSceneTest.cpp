#include <string>

#include "economy/DailyBonusController.h"
#include "economy/DailyLoginBonusController.h"
#include "economy/GarageController.h"
#include "economy/MiniGameController.h"
#include "economy/PromotionController.h"
#include "economy/StoreController.h"
#include "menus/MenuFixture.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "shell/ApplicationController.h"

namespace {

// The menu scene as shipped, with the reward screens filling their own entries.
class RewardsSceneTest : public MenuFixture {
protected:
    void loadMenu() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        // After the load: the coach would cover the reward screens with its lessons.
        MenuScreens::displayCoach = [](int32_t, engine::GameObject*, float, bool, float) {};
        step(2);
    }
    static testsupport::ScreenDriver wheelScreen() { return testsupport::ScreenDriver::find("MiniGame/container"); }
    static engine::Button* missionsButton() {
        return testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons")
            .object("buttons/BtnMissions")
            ->GetComponent<engine::Button>();
    }
    // Runs frames until the wheel shows the bike it gave.
    static MiniGamePiece* bikeShown(MiniGameController* wheel) {
        MiniGamePiece* piece = nullptr;
        for (int i = 0; i < 60 * 30 && !piece; ++i) {
            engine::Engine::run(1, engine::Engine::kFixedStep);
            MiniGamePiece* active = MiniGameController::activePiece.get();
            if (wheel->hasStartedSpinning == 0 && active && active->iconClose &&
                active->iconClose->gameObject()->activeInHierarchy())
                piece = active;
        }
        return piece;
    }
};

TEST_F(RewardsSceneTest, TheMenuSceneHoldsTheRewardScreensAndTheyFillTheirEntries) {
    loadMenu();
    EXPECT_NE(MiniGameController::instance(), nullptr);
    EXPECT_NE(DailyLoginBonusController::instance(), nullptr);
    EXPECT_NE(DailyBonusController::instance(), nullptr);
    EXPECT_NE(PromotionController::instance(), nullptr);
    using S = MenuScreens;
    for (const S::Overlay* o : {&S::caseWheel, &S::loginCalendar, &S::promotion})
        EXPECT_TRUE(o->display && o->isOpen && o->hide);
    for (bool set : {bool(S::hasPromotion), bool(S::canClaimLoginBonus), bool(S::canClaimDailyBonus),
                     bool(S::displayDailyBonus)})
        EXPECT_TRUE(set);
}

TEST_F(RewardsSceneTest, AStartWithADayToCollectOpensTheLoginCalendar) {
    dc().setLastClaimedDailyLoginBonusDayNumber(0);
    dc().setNextLoginBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date());
    loadMenu();
    ASSERT_TRUE(stepUntil([] { return DailyLoginBonusController::isOpen(); }, 20));
    const int32_t coins = dc().coins();
    ASSERT_TRUE(testsupport::ScreenDriver::find("DailyLoginBonus").tap("containerBonus/panel/collect"));
    EXPECT_EQ(dc().coins(), coins + 1000);
    EXPECT_FALSE(DailyLoginBonusController::isOpen());
}

// The case button locks the missions button; a bike won and viewed ends with the wheel closed,
// the garage showing the bike and the missions button usable again.
TEST_F(RewardsSceneTest, ABikeWonOnTheWheelIsViewedInTheGarageWithTheWheelClosed) {
    loadMenu();
    ASSERT_FALSE(DailyLoginBonusController::isOpen());
    MiniGameController* wheel = MiniGameController::instance();
    for (MiniGamePieceData& e : wheel->standartPieceDatas) e.realCount = e.type == MiniGamePieceType::CAR;
    ASSERT_TRUE(testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons").tap("caseOpen"));
    EXPECT_TRUE(MiniGameController::isOpen());
    EXPECT_FALSE(missionsButton()->interactable);
    dc().setTickets(1);
    ASSERT_TRUE(wheelScreen().tap("standardCase/open"));
    MiniGamePiece* piece = bikeShown(wheel);
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(MiniGameController::unlockedCarModel);
    const std::string model = MiniGameController::unlockedCarModel->model;

    ASSERT_TRUE(piece->button->GetComponent<engine::Button>()->click());
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_TRUE(GarageController::instance()->isOpen());
    EXPECT_EQ(GarageController::instance()->currentCarData()->model, model);
    ASSERT_TRUE(stepUntil([wheel] { return !wheel->isBusy; }, 200));
    EXPECT_FALSE(MiniGameController::isOpen());
    EXPECT_TRUE(missionsButton()->interactable);
}

TEST_F(RewardsSceneTest, TheShellsCaseHookAndTheBackKeyOpenAndCloseTheWheel) {
    loadMenu();
    ASSERT_FALSE(DailyLoginBonusController::isOpen());
    ApplicationController::menuHooks.buttonBonusGameClicked();
    EXPECT_TRUE(MiniGameController::isOpen());
    EXPECT_FALSE(missionsButton()->interactable);
    pressBack();
    EXPECT_FALSE(MiniGameController::isOpen());
    EXPECT_TRUE(missionsButton()->interactable);
}

// The wheel as a player meets it with purchases that reach the billing kit, whose answer the test
// sends as the kit would.
class CaseSceneTest : public RewardsSceneTest {
protected:
    void SetUp() override {
        RewardsSceneTest::SetUp();
        KestronaTools::Platform::setAndroid(true);
        engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        RewardsSceneTest::TearDown();
    }
    static void pay() { EXPECT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", "1")); }
    static int32_t storedPremiumCases() { return PlayerKeys::read(MiniGameController::Keys::goldCases); }
    static bool openCaseButton() {
        return testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons").tap("caseOpen");
    }
    // The menu loaded, a premium case holding only bikes bought on the wheel and paid.
    MiniGameController* buyAPremiumBikeCaseOnTheWheel() {
        loadMenu();
        MiniGameController* wheel = MiniGameController::instance();
        if (!wheel) return nullptr;
        onlyBikes(wheel);
        if (!openCaseButton() || !wheelScreen().tap("premiumCase/buy")) return nullptr;
        pay();
        return wheel;
    }
    // Only bikes on the premium strip, so the case gives one.
    static void onlyBikes(MiniGameController* wheel) {
        for (MiniGamePieceData& e : wheel->premiumPieceDatas) e.realCount = e.type == MiniGamePieceType::CAR;
    }
    // Where the piece that shows the bike won stands now, under the wheel's screen: it leaves its
    // strip for the middle of the screen while it shows.
    static std::string piecePath(const MiniGamePiece* piece) {
        std::string path = piece->gameObject()->name;
        for (engine::GameObject* up = piece->gameObject()->parent(); up && up != wheelScreen().root();
             up = up->parent())
            path = up->name + "/" + path;
        return path;
    }
};

// Bought from the store's VIP tab with no wheel on screen, the case is kept, and the wheel offers
// it the next time it opens.
TEST_F(CaseSceneTest, APremiumCaseBoughtWithTheWheelClosedIsKeptForTheWheel) {
    loadMenu();
    MiniGameController* wheel = MiniGameController::instance();
    ASSERT_TRUE(testsupport::ScreenDriver::find("Menu/TopBar/container").tap("coins"));
    testsupport::ScreenDriver store = testsupport::ScreenDriver::find("Store/container/panel");
    ASSERT_TRUE(store.tap("tabs/vip"));
    ASSERT_TRUE(store.tap("vipTab/premiumCase"));
    pay();
    EXPECT_FALSE(StoreController::isOpen());
    EXPECT_FALSE(wheel->isBusy) << "no case runs on the hidden wheel";
    EXPECT_EQ(storedPremiumCases(), 1);
    EXPECT_EQ(dc().vipPoint(), 10);

    ASSERT_TRUE(openCaseButton());
    ASSERT_TRUE(wheelScreen().shown("stored/gold"));
    EXPECT_EQ(wheelScreen().text("stored/gold/label"), "X1");
    ASSERT_TRUE(wheelScreen().tap("stored/gold"));
    EXPECT_TRUE(wheel->isBusy && wheel->isPremiumCase);
    EXPECT_EQ(storedPremiumCases(), 0);
    EXPECT_FALSE(wheelScreen().shown("stored/gold"));
}

// Bought from the wheel itself, the case opens there; the won bike's close button ends the show
// and leaves the wheel open.
TEST_F(CaseSceneTest, APremiumCaseBoughtOnTheWheelOpensThereAndItsBikeClosesWithItsButton) {
    MiniGameController* wheel = buyAPremiumBikeCaseOnTheWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(storedPremiumCases(), 0);
    EXPECT_TRUE(wheel->isBusy && wheel->isPremiumCase);
    MiniGamePiece* piece = bikeShown(wheel);
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(wheelScreen().tap(piecePath(piece) + "/close"));
    ASSERT_TRUE(stepUntil([wheel] { return !wheel->isBusy; }, 200));
    EXPECT_TRUE(MiniGameController::isOpen());
    EXPECT_FALSE(wheelScreen().shown(piecePath(piece) + "/youWin"));
    EXPECT_TRUE(wheelScreen().shown(piecePath(piece) + "/bike"));
}

// The won bike's view button closes the wheel and shows the bike in the garage.
TEST_F(CaseSceneTest, ThePremiumBikesViewButtonShowsItInTheGarage) {
    MiniGameController* wheel = buyAPremiumBikeCaseOnTheWheel();
    ASSERT_NE(wheel, nullptr);
    MiniGamePiece* piece = bikeShown(wheel);
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(MiniGameController::unlockedCarModel);
    const std::string model = MiniGameController::unlockedCarModel->model;
    ASSERT_TRUE(wheelScreen().tap(piecePath(piece) + "/view"));
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_EQ(GarageController::instance()->currentCarData()->model, model);
    ASSERT_TRUE(stepUntil([wheel] { return !wheel->isBusy; }, 200));
    EXPECT_FALSE(MiniGameController::isOpen());
}

}  // namespace
