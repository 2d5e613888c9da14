/*
 * Drives the case-opening mini game through its real screen prefab: weighted picks, where the spin
 * stops, what each reward pays, stored and free cases, and the ways out. Tests open a case by
 * tapping a button or calling the controller, then step frames until the controller is no longer
 * busy and compare balances with those read before. Weight tables are edited in place to force a
 * reward. The spinning flag, active piece and unlocked bike are static on the controller, so they
 * outlive a single spin and are read right after it.
 */
#include <map>
#include <string>

#include "economy/MiniGameController.h"
#include "economy/RewardsFixture.h"
#include "platform/Animation.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"

namespace {

class MiniGameTest : public RewardsFixture {
protected:
    // The recorders go in before the screen is first displayed, so its calls land in `calls` and
    // not in real menus. quiet() comes last: whatever opening the screen sounded or called must
    // not count in a test's expectations.
    void SetUp() override {
        RewardsFixture::SetUp();
        root = engine::Instantiate("UI/Menu/MiniGame");
        ASSERT_NE(root, nullptr);
        wheel = root->GetComponent<MiniGameController>();
        ASSERT_NE(wheel, nullptr);
        record();
        step();
        wheel->display();
        quiet();
    }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(root); }
    bool tap(const std::string& path) { return ui().tap("container/" + path); }
    bool shown(const std::string& path) const { return ui().shown("container/" + path); }
    std::string text(const std::string& path) const { return ui().text("container/" + path); }
    // Runs the case from its opening to the end of its closing routine; answers the piece paid.
    MiniGamePiece* spinToTheEnd() {
        // The caller must have opened a case already; this only waits for it. A bike not yet owned
        // never gets here by itself, because it stays busy until its close button is clicked.
        EXPECT_TRUE(wheel->isBusy);
        MiniGamePiece* paid = nullptr;
        // The limit is 2400 frames, 40 seconds at 60 frames a second, enough for opening, spin,
        // payout and closing.
        EXPECT_TRUE(stepUntil([&] {
            // The piece is readable only between the strip's stop, when the start time is back to
            // 0, and the end of the case, when the spinning flag drops. The first one seen is
            // kept; if no frame falls in that window the answer stays null, which callers check.
            if (!paid && wheel->hasStartedSpinning == 0 && MiniGameController::isSpining)
                paid = MiniGameController::activePiece.get();
            return !wheel->isBusy;
        }, 60 * 40));
        EXPECT_FALSE(MiniGameController::isSpining);
        return paid;
    }
    // Only the rewards of that type and amount keep a weight.
    static void onlyReward(std::vector<MiniGamePieceData>& table, MiniGamePieceType type, int32_t amount) {
        // Entries that share type and amount all get weight 1. If none matches, the whole table
        // weighs nothing and pickEntry() answers null.
        for (MiniGamePieceData& e : table) e.realCount = e.type == type && e.amount == amount ? 1 : 0;
    }

    engine::GameObject* root = nullptr;
    MiniGameController* wheel = nullptr;
};

TEST_F(MiniGameTest, APickFollowsTheWeightsOfItsTable) {
    std::vector<MiniGamePieceData> table(3);
    table[0].realCount = 3;
    table[1].realCount = 1;
    table[2].realCount = 0;
    // Keys are addresses inside the table, since pickEntry() answers a pointer to the entry
    // itself. The table must therefore not grow or move while picks are counted.
    std::map<const MiniGamePieceData*, int> seen;
    for (int i = 0; i < 8000; ++i) ++seen[MiniGameController::pickEntry(table)];
    EXPECT_EQ(seen[&table[2]], 0);
    // Weights 3, 1 and 0 total 4, so the shares are 3/4, 1/4 and none. Over 8000 picks the
    // standard deviation is about 0.005, which makes the 0.02 margin roughly four of them.
    EXPECT_NEAR(seen[&table[0]] / 8000.0, 0.75, 0.02);
    EXPECT_NEAR(seen[&table[1]] / 8000.0, 0.25, 0.02);
    // Two entries without weight leave nothing to pick, and the answer is null, not the first
    // entry.
    EXPECT_EQ(MiniGameController::pickEntry(std::vector<MiniGamePieceData>(2)), nullptr);
}

TEST_F(MiniGameTest, TheShippedTablesPayTheirRewardsInProportionToTheirWeights) {
    for (const std::vector<MiniGamePieceData>* table : {&wheel->standartPieceDatas, &wheel->premiumPieceDatas}) {
        double total = 0;
        for (const MiniGamePieceData& e : *table) total += e.realCount;
        // Guards the division below: a table without any weight would have no shares to compare.
        ASSERT_GT(total, 0);
        std::map<const MiniGamePieceData*, int> seen;
        // More picks than in the test above because the margin is halved to 0.01. For a reward
        // with a share of one half the standard deviation is about 0.0035.
        constexpr int kSpins = 20000;
        for (int i = 0; i < kSpins; ++i) ++seen[MiniGameController::pickEntry(*table)];
        for (const MiniGamePieceData& e : *table)
            EXPECT_NEAR(seen[&e] / double(kSpins), e.realCount / total, 0.01)
                << enumName(e.type) << " " << e.amount;
    }
}

TEST_F(MiniGameTest, EveryRewardOfBothTablesHasAPieceOnItsStrip) {
    for (auto [table, strip] : {std::pair{&wheel->standartPieceDatas, wheel->standartPieces.get()},
                                std::pair{&wheel->premiumPieceDatas, wheel->premiumPieces.get()}}) {
        std::vector<MiniGamePiece*> pieces;
        strip->gameObject()->GetComponentsInChildren(pieces, true);
        // The trigger widths have to add up to totalLength, the one length both strips share.
        // Adding, removing or resizing a piece in the prefab breaks this sum.
        float covered = 0;
        for (MiniGamePiece* p : pieces) covered += p->triggerWidth();
        EXPECT_FLOAT_EQ(covered, wheel->totalLength);
        for (const MiniGamePieceData& e : *table) {
            bool found = false;
            // A reward is matched to its piece by type and amount alone, so changing an amount in
            // a table needs the same change on the strip.
            for (MiniGamePiece* p : pieces) found |= p->data.type == e.type && p->data.amount == e.amount;
            EXPECT_TRUE(found) << enumName(e.type) << " " << e.amount;
        }
    }
}

// Whatever the spin's length and stop offset, the pin rests on the piece the pick chose, and
// that piece is what the player gets.
TEST_F(MiniGameTest, EverySpinStopsOnThePiecePickedAndPaysIt) {
    // With every bike owned, a bike reward pays coins and the case closes by itself. Otherwise a
    // seed that lands on a bike would wait for a click and run into the frame limit.
    ownEveryBike();
    for (uint32_t seed : {1u, 7u, 42u, 99u, 1234u, 2026u}) {
        // A fixed seed makes each spin repeatable, and the seed is printed with a failure so that
        // one spin can be run again.
        engine::Random::InitState(seed);
        // One ticket is spent on opening, leaving 0, so after a ticket reward the balance equals
        // exactly the amount won.
        dc().setTickets(1);
        const int32_t coins = dc().coins();
        ASSERT_TRUE(tap("standardCase/open"));
        EXPECT_EQ(dc().tickets(), 0);
        MiniGamePiece* paid = spinToTheEnd();
        ASSERT_NE(paid, nullptr) << seed;
        // Two separate paths must agree here: the piece under the pin when the strip stopped, and
        // the piece chosen from the table before.
        EXPECT_EQ(paid, wheel->winningPiece.get()) << seed;
        const MiniGamePieceData& won = paid->data;
        if (won.type == MiniGamePieceType::COIN) EXPECT_EQ(dc().coins(), coins + won.amount) << seed;
        if (won.type == MiniGamePieceType::TICKET) EXPECT_EQ(dc().tickets(), won.amount) << seed;
        // The strip is back at its origin and the paid piece is its child again, so the next seed
        // starts from the same layout.
        EXPECT_FLOAT_EQ(wheel->standartPieces->anchoredPosition.x, 0) << seed;
        EXPECT_EQ(paid->gameObject()->parent(), wheel->standartPieces->gameObject()) << seed;
    }
    EXPECT_EQ(dc().miniGameSpinCount(), 6);
}

TEST_F(MiniGameTest, TheLastTicketOpensACaseAndTheNextTapOffersTheTicketStore) {
    dc().setTickets(1);
    // A coin reward keeps the ticket balance at 0 after the spin, which the second half of the
    // test needs.
    onlyReward(wheel->standartPieceDatas, MiniGamePieceType::COIN, 1000);
    ASSERT_TRUE(tap("standardCase/open"));
    EXPECT_TRUE(wheel->isBusy);
    EXPECT_TRUE(wheel->wheelAnimator->IsPlaying("standartCaseOpen"));
    // A running case refuses a second one, but the tap is still logged to the kit.
    ASSERT_TRUE(tap("standardCase/open"));
    EXPECT_EQ(kitLogs(), (std::vector<std::string>{"normal_box", "normal_box"}));
    // hide() is refused while a case runs, so the screen is still open below.
    wheel->hide();
    EXPECT_TRUE(MiniGameController::isOpen());
    spinToTheEnd();
    EXPECT_EQ(dc().tickets(), 0);

    ASSERT_TRUE(tap("standardCase/open"));
    // Without a ticket the tap starts no case; the warning popup is up after one more frame.
    EXPECT_FALSE(wheel->isBusy);
    step();
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(popup().text("container/title"), "Warning");
    EXPECT_EQ(popup().text("container/message"), "You have no tickets left.");
    // The second button of the warning leads to the store's ticket page, noted by the recorder.
    ASSERT_TRUE(popup().tap("container/buttons/1"));
    EXPECT_EQ(calls, (std::vector<std::string>{"store(Ticket)"}));
}

TEST_F(MiniGameTest, StoredCasesShowTheirCountAndOpenForNothing) {
    PlayerKeys::write(MiniGameController::Keys::silverCases, 2);
    PlayerKeys::write(MiniGameController::Keys::goldCases, 1);
    // The counts were written behind the screen's back, so it is displayed again to read them.
    wheel->display();
    EXPECT_EQ(text("stored/silver/label"), "X2");
    EXPECT_EQ(text("stored/gold/label"), "X1");
    ASSERT_TRUE(tap("stored/gold"));
    EXPECT_TRUE(wheel->isPremiumCase);
    // The only gold case was spent, and a count of zero hides its entry. Gold opens the premium
    // strip, so the standard one is hidden too.
    EXPECT_FALSE(shown("stored/gold"));
    EXPECT_TRUE(shown("wheel/premium"));
    EXPECT_FALSE(shown("wheel/standard"));
    // Busy: the other stored case spends nothing.
    ASSERT_TRUE(tap("stored/silver"));
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::silverCases), 2);
    spinToTheEnd();
    EXPECT_EQ(wheel->wheelAnimator->currentClip(), "premiumCaseClose");
    EXPECT_EQ(PlayerKeys::read(MiniGameController::Keys::goldCases), 0);
}

TEST_F(MiniGameTest, AVipFreeCaseComesBackAfterItsPeriodAndReadsFreeWhenDue) {
    dc().setVipPoint(50);  // VIP 2
    ASSERT_EQ(dc().playerVipLevel(), 2);
    // The clock stands at 10:00 on the fixed day. Opening the free case then moves the next one to
    // 22:00, twelve hours later.
    atLocal(0, 10);
    // A first VIP reads the stored default as now: the case is free at once.
    wheel->display();
    EXPECT_TRUE(wheel->freePremiumCaseReady);
    EXPECT_EQ(text("premiumCase/timer/label"), "Free");
    EXPECT_TRUE(shown("premiumCase/free"));
    ASSERT_TRUE(tap("premiumCase/free"));
    EXPECT_EQ(engine::Culture::dateTime(dc().nextFreePremiumCaseDate()), "01/01/2026 22:00:00");
    spinToTheEnd();
    EXPECT_TRUE(shown("premiumCase/buy"));
    // The free case must not pass through the purchase, which would have left an entry here.
    EXPECT_TRUE(calls.empty());

    atLocal(0, 20, 30);
    wheel->display();
    // From 20:30 to 22:00 one and a half hours remain.
    EXPECT_EQ(text("premiumCase/timer/label"), "01:30:00");
    ASSERT_TRUE(tap("premiumCase/buy"));
    EXPECT_EQ(calls, (std::vector<std::string>{"buyPremiumCase"}));
    // The tap only asks for the purchase. The case opens once premiumCasePurchased is raised, so
    // an unfinished purchase opens nothing.
    EXPECT_FALSE(wheel->isBusy);
    MenuScreens::premiumCasePurchased.raise();
    EXPECT_TRUE(wheel->isPremiumCase && wheel->isBusy);
    spinToTheEnd();

    // Opened days after the date: never a negative time.
    atLocal(3, 9);
    // display() is not called again: the screen already open has to refresh its timer by itself as
    // frames pass.
    step(90);
    EXPECT_EQ(text("premiumCase/timer/label"), "Free");
    EXPECT_TRUE(wheel->freePremiumCaseReady);
}

TEST_F(MiniGameTest, ABikePieceWhenEveryBikeIsOwnedPaysCoins) {
    ownEveryBike();
    const std::string selected = dc().lastSelectedCarModel();
    // Bike entries carry amount 0; the bike itself is chosen when the reward is paid.
    onlyReward(wheel->standartPieceDatas, MiniGamePieceType::CAR, 0);
    dc().setTickets(1);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tap("standardCase/open"));
    MiniGamePiece* paid = spinToTheEnd();
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->data.type, MiniGamePieceType::CAR);
    EXPECT_EQ(dc().coins(), coins + wheel->allCarsOwnedCoins);
    // No bike was unlocked, so the player's selected bike must stay as it was.
    EXPECT_FALSE(MiniGameController::unlockedCarModel);
    EXPECT_EQ(dc().lastSelectedCarModel(), selected);
    // It went back on the strip by itself and reads as a bike piece again.
    EXPECT_EQ(paid->text->text, "Free bike");
    EXPECT_TRUE(MiniGameController::isOpen());
}

TEST_F(MiniGameTest, ABikePieceGivesTheFirstBikeNotOwnedAndClosesWithItsButton) {
    onlyReward(wheel->premiumPieceDatas, MiniGamePieceType::CAR, 0);
    // Asked before the spin, because once the bike is paid the same call would answer the one
    // after it.
    const CarData* next = MiniGameController::getNextLockedCar();
    ASSERT_NE(next, nullptr);
    const std::string model = next->model;
    wheel->openPremiumCaseFromDailyLoginBonus();
    // spinToTheEnd() does not fit here: the case stays busy until the button is clicked. The
    // unlocked bike marks the moment of payout instead.
    ASSERT_TRUE(stepUntil([&] { return MiniGameController::unlockedCarModel.has_value(); }, 60 * 20));
    EXPECT_EQ(MiniGameController::unlockedCarModel->model, model);
    EXPECT_TRUE(dc().isCarPurchased(model));
    EXPECT_EQ(dc().lastSelectedCarModel(), model);
    MiniGamePiece* piece = MiniGameController::activePiece.get();
    ASSERT_NE(piece, nullptr);
    // The close icon appears only some time after the payout, so the test waits for it before
    // clicking.
    ASSERT_TRUE(stepUntil([&] { return piece->iconClose && piece->iconClose->gameObject()->activeInHierarchy(); }, 600));
    EXPECT_TRUE(piece->youwinLabel->gameObject()->activeInHierarchy());
    EXPECT_TRUE(wheel->isBusy);
    step(600);
    EXPECT_TRUE(wheel->isBusy);  // a bike waits for the player
    ASSERT_TRUE(piece->iconClose->GetComponent<engine::Button>()->click());
    ASSERT_TRUE(stepUntil([&] { return !wheel->isBusy; }, 600));
    // After closing, the piece must look like a strip piece again, with its bike icon back and the
    // win label gone, or the next spin would show the old result.
    EXPECT_FALSE(piece->youwinLabel->gameObject()->activeInHierarchy());
    EXPECT_TRUE(piece->iconCar->gameObject()->activeInHierarchy());
}

// A strip whose pieces no pin can enter, or a table whose reward has no piece: the case still
// pays a piece of its strip and closes.
TEST_F(MiniGameTest, AMissingActiveOrWinningPiecePaysAPieceOfTheStrip) {
    std::vector<MiniGamePiece*> pieces;
    wheel->standartPieces->gameObject()->GetComponentsInChildren(pieces);
    // A piece of zero width gives the pin nothing to enter, so no active piece is set and the
    // payout has to fall back on the winning piece.
    for (MiniGamePiece* p : pieces) p->GetComponent<engine::RectTransform>()->sizeDelta.x = 0;
    onlyReward(wheel->standartPieceDatas, MiniGamePieceType::TICKET, 1);
    wheel->openFremiumCaseFromDailyLoginBonus();
    MiniGamePiece* paid = spinToTheEnd();
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid, wheel->winningPiece.get());
    // A new player starts with one ticket, and a case from the daily bonus costs none, so winning
    // one makes two.
    EXPECT_EQ(dc().tickets(), 1 + 1);

    for (MiniGamePieceData& e : wheel->standartPieceDatas) e.realCount = 0;
    // With all other weights at 0 this entry is sure to be picked, yet no piece on the strip
    // carries 777 coins.
    wheel->standartPieceDatas.push_back({MiniGamePieceType::COIN, 777, 4, AudioType::UI_SMALL_WIN, {}, 0, 1});
    const int32_t coins = dc().coins();
    const int32_t tickets = dc().tickets();
    wheel->openFremiumCase();
    paid = spinToTheEnd();
    ASSERT_NE(paid, nullptr);
    EXPECT_TRUE(engine::Debug::contains("no piece on the standard strip for the reward picked"));
    // The substitute may be any piece of the strip, so the expected balance is built from what was
    // really paid, not from 777.
    const int32_t amount = paid->data.amount;
    if (paid->data.type == MiniGamePieceType::COIN) EXPECT_EQ(dc().coins(), coins + amount);
    else EXPECT_EQ(dc().tickets(), tickets + amount);
}

TEST_F(MiniGameTest, PiecesTakeTheirShowFromTheirSound) {
    struct Case {
        MiniGamePieceType type;
        AudioType sound;
        AudioType heard;
        float wait;
        engine::GameObject* particles;
    };
    // Every piece starts with this object as its particles, so a null in the table means the piece
    // cleared it, not that it was never set.
    engine::GameObject* own = engine::GameObject::create("own");
    // The big and medium sounds bring the shared rain and their own wait, small ones a short wait
    // and no particles. UI_CLICK is no win sound, so that piece keeps its own particles. A bike
    // always switches to its own sound.
    const Case cases[] = {
        {MiniGamePieceType::COIN, AudioType::UI_BIG_WIN, AudioType::UI_BIG_WIN, 6, wheel->coinRain7Seconds.get()},
        {MiniGamePieceType::COIN, AudioType::UI_MEDIUM_WIN, AudioType::UI_MEDIUM_WIN, 3, wheel->coinRain3Seconds.get()},
        {MiniGamePieceType::COIN, AudioType::UI_SMALL_WIN, AudioType::UI_SMALL_WIN, 1.5f, nullptr},
        {MiniGamePieceType::COIN, AudioType::UI_CLICK, AudioType::UI_CLICK, 4, own},
        {MiniGamePieceType::TICKET, AudioType::UI_BIG_WIN, AudioType::UI_BIG_WIN, 3, wheel->confettiRain2Seconds.get()},
        {MiniGamePieceType::TICKET, AudioType::UI_TICKET_SMALL, AudioType::UI_TICKET_SMALL, 1.5f, nullptr},
        {MiniGamePieceType::CAR, AudioType::UI_SMALL_WIN, AudioType::UI_CAR_WIN, 2.5f, nullptr},
    };
    for (const Case& c : cases) {
        auto* piece = engine::GameObject::create("piece", root)->AddComponent<MiniGamePiece>();
        piece->data.type = c.type;
        piece->data.audioType = c.sound;
        piece->data.particleGO.reset(own);
        // The piece adjusts its data on its first frame, so the data has to be set before this
        // step.
        step();
        EXPECT_EQ(piece->data.audioType, c.heard) << enumName(c.type) << " " << enumName(c.sound);
        EXPECT_FLOAT_EQ(piece->data.waitDuration, c.wait) << enumName(c.type) << " " << enumName(c.sound);
        EXPECT_EQ(piece->data.particleGO.get(), c.particles) << enumName(c.type) << " " << enumName(c.sound);
    }
}

TEST_F(MiniGameTest, APieceTakesTheIconOfItsAmount) {
    // Any three different sprites would do; they only show which icon was chosen. 20000 still
    // takes the third icon and 20001 the fourth, so that limit is inclusive.
    wheel->coinIcon1 = {"UI/AdBox/coin"};
    wheel->coinIcon3 = {"UI/AdBox/ticket"};
    wheel->coinIcon4 = {"UI/Popup/close"};
    struct Case {
        int32_t amount;
        const char* icon;
        const char* text;
    };
    for (const Case& c : {Case{5000, "UI/AdBox/coin", "5,000"}, Case{20000, "UI/AdBox/ticket", "20,000"},
                          Case{20001, "UI/Popup/close", "20,001"}}) {
        engine::GameObject* g = engine::GameObject::create("piece", root);
        auto* piece = g->AddComponent<MiniGamePiece>();
        piece->iconImage.reset(engine::GameObject::create("icon", g)->AddComponent<engine::Image>());
        piece->text.reset(engine::GameObject::create("amount", g)->AddComponent<engine::Text>());
        piece->data.amount = c.amount;
        piece->prepare();
        EXPECT_EQ(piece->iconImage->sprite.path, c.icon) << c.amount;
        EXPECT_EQ(piece->text->text, c.text);
    }
}

// A fast strip ticks once per 234.3 units travelled; a slow one ticks as each piece's edge lets
// the pin spring back.
TEST_F(MiniGameTest, TheTickFollowsTheStripsSpeedOrThePin) {
    struct Case {
        const char* name;
        float travel;  // units over the 100 seconds of the spin
        float seconds;
        float frame;
        size_t ticks;
    };
    // A millisecond frame shows the spacing itself: 2 / 0.2343 seconds give 9 ticks from the first.
    for (const Case& c : {Case{"Fast", 100000, 2, 0.001f, 9}, Case{"Slow", 30000, 9.5f, 1 / 60.0f, 11}}) {
        // A straight curve keeps the speed constant: 100000 units in 100 seconds is 1000 a second,
        // or a tick every 0.2343 seconds. The slow case moves 300 a second, 2850 units in its 9.5
        // seconds.
        wheel->wheelAnimation = AnimationCurve::Linear(0, 0, 1, 1);
        wheel->currentPieces->anchoredPosition.x = 0;
        // The spin's state is set by hand, without opening a case. Its 100 seconds far outlast the
        // measured time, so neither the stop nor the payout interferes.
        wheel->isBusy = true;
        MiniGameController::isSpining = true;
        wheel->hasStartedSpinning = engine::Time::time();
        wheel->totalSpinDuration = 100;
        wheel->spinEndTime = wheel->hasStartedSpinning + 100;
        wheel->startPos = 0;
        wheel->finalPos = c.travel;
        // Zero makes the first tick due at once; a value left from the fast case would delay the
        // slow one.
        wheel->nextPinSoundTime = 0;
        engine::AudioLog::clear();
        step(static_cast<int>(c.seconds / c.frame), c.frame);
        EXPECT_EQ(heard("minigame_tick"), c.ticks) << c.name;
        // The flag is static, so left set it would carry over into the next case and later tests.
        MiniGameController::isSpining = false;
        wheel->hasStartedSpinning = 0;
        wheel->isBusy = false;
    }
}

TEST_F(MiniGameTest, TheCloseButtonGivesTheMissionsButtonBackAndTheBackKeyWaitsForTheCase) {
    wheel->openFremiumCase();
    // While a case runs, the back button does nothing at all, whereas the close button already
    // gives the missions button back but leaves the screen open.
    ASSERT_TRUE(tap("back"));
    EXPECT_TRUE(MiniGameController::isOpen());
    ASSERT_TRUE(tap("close"));
    EXPECT_EQ(calls, (std::vector<std::string>{"missions.on"}));
    EXPECT_TRUE(MiniGameController::isOpen());
    spinToTheEnd();
    ASSERT_TRUE(tap("close"));
    EXPECT_FALSE(MiniGameController::isOpen());
    EXPECT_EQ(heard("back"), 2u);  // the refused close still sounds

    // Leaving by the back button gives the missions button back as well.
    wheel->display();
    // Displaying the screen may call the recorders too; only the tap on back is to be counted.
    calls.clear();
    ASSERT_TRUE(tap("back"));
    EXPECT_FALSE(MiniGameController::isOpen());
    EXPECT_EQ(calls, (std::vector<std::string>{"missions.on"}));
}

}  // namespace
