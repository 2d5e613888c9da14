/*
 * Runs the 28-day login calendar: it decides from the stored date and day which reward is due,
 * draws the tiles, and pays the reward once or doubled. calculateBonus sets nextBonusDayNumber and
 * canClaim, which the drawing and claiming code rely on. Both the collect button and a watched
 * video end in claim, which moves the stored day on before paying, then redraws and hides the
 * calendar. While the calendar is open, UpdateTime runs about once a second and switches from
 * countdown to collectable at local midnight. Other menus call in through the MenuScreens hooks
 * set in awake.
 */
#include "economy/DailyLoginBonusController.h"

#include "core/DataController.h"
#include "core/GetChild.h"
#include "economy/MiniGameController.h"
#include "economy/RewardParts.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "services/Analytics.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(DailyLoginBonusController);

using rewards::show;

namespace {
// Registered during static initialisation, so the reset is in place before a controller can wake.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { DailyLoginBonusController::resetStatics(); });
    return true;
}();

using T = DailyRewardType;
// The type decides what the amount counts: coins, tickets or cases.
struct Day {
    int32_t amount;
    DailyRewardType type;
};
// Four weeks that build up to a case on their seventh day; the last week ends on a premium case.
constexpr std::array<Day, DailyLoginBonusController::kDays> kCalendar{{
    {1000, T::DT_SMALLCOIN}, {2000, T::DT_SMALLCOIN}, {4000, T::DT_MEDIUMCOIN}, {2, T::DT_SMALLGOLD},
    {8000, T::DT_BIGCOIN},   {3, T::DT_SMALLGOLD},    {1, T::DT_SILVERCASE},
    {1000, T::DT_SMALLCOIN}, {2000, T::DT_SMALLCOIN}, {4000, T::DT_MEDIUMCOIN}, {2, T::DT_SMALLGOLD},
    {8000, T::DT_BIGCOIN},   {3, T::DT_MEDIUMGOLD},   {1, T::DT_SILVERCASE},
    {1000, T::DT_SMALLCOIN}, {2000, T::DT_SMALLCOIN}, {4000, T::DT_MEDIUMCOIN}, {2, T::DT_MEDIUMGOLD},
    {8000, T::DT_BIGCOIN},   {3, T::DT_MEDIUMGOLD},   {1, T::DT_SILVERCASE},
    {1000, T::DT_SMALLCOIN}, {2000, T::DT_SMALLCOIN}, {4000, T::DT_MEDIUMCOIN}, {2, T::DT_BIGGOLD},
    {8000, T::DT_BIGCOIN},   {3, T::DT_BIGGOLD},      {1, T::DT_GOLDCASE},
}};

DataController& data() { return *DataController::instance(); }
engine::DateTime today() { return engine::DateTime::fromSeconds(engine::Clock::localNow()).date(); }

// Together with paysTickets this sorts the calendar's rewards; a calendar type that neither
// accepts is a case, which is how claim treats it.
bool paysCoins(DailyRewardType t) {
    return t == T::DT_SMALLCOIN || t == T::DT_MEDIUMCOIN || t == T::DT_BIGCOIN;
}
bool paysTickets(DailyRewardType t) {
    return t == T::DT_SMALLGOLD || t == T::DT_MEDIUMGOLD || t == T::DT_BIGGOLD;
}
}  // namespace

void DailyLoginBonusController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

DailyLoginBonus DailyLoginBonusController::bonusForDay(int32_t index) {
    DailyLoginBonus bonus;
    if (index < 0 || index >= kDays) return bonus;
    bonus.rewardAmount = kCalendar[static_cast<size_t>(index)].amount;
    bonus.rewardType = kCalendar[static_cast<size_t>(index)].type;
    return bonus;
}

void DailyLoginBonusController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("containerBonus", containerBonus);
    r.read("collectButton", collectButton);
    r.read("waitTimeLeftLabel", waitTimeLeftLabel);
    r.read("collectDescription", collectDescription);
    r.read("bonusRewardSprites", bonusRewardSprites);
    r.read("containerMultiply", containerMultiply);
    r.read("backdrop", backdrop);
    r.read("doubleButton", doubleButton);
    r.read("closeButton", closeButton);
    r.read("multiplyOfferButton", multiplyOfferButton);
    // updateDays uses the reward type's numeric value as an index into this list, so the pictures
    // must be in the order of the enum as well as complete.
    if (bonusRewardSprites.size() != 8) r.fail("bonusRewardSprites", "needs one picture per reward kind, 8 in all");
}

void DailyLoginBonusController::awake() {
    _instance.set(this);
    bindButtons(true);
    hooksOwner_ = this;
    MenuScreens::loginCalendar = {[] { display(); }, [] { return isOpen(); }, [] {
                                      if (DailyLoginBonusController* c = instance()) c->hide();
                                  }};
    MenuScreens::canClaimLoginBonus = [] { return canClaimBonus(); };
}

void DailyLoginBonusController::onDestroy() {
    bindButtons(false);
    videos_.dropAll();
    if (_instance.peek() == this) _instance.clear();
    // A newer controller may have woken and installed its own hooks before this one goes; those
    // must survive.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::loginCalendar = {};
    MenuScreens::canClaimLoginBonus = nullptr;
}

// One table serves both directions, so a button added here is also released on destroy. Buttons
// the scene does not have are skipped. The collect button is held as an object because it is shown
// and hidden as a whole, so its Button component is looked up first.
void DailyLoginBonusController::bindButtons(bool bind) {
    engine::GameObject* collect = collectButton.get();
    for (auto [button, handler] : {std::pair{collect ? collect->GetComponent<engine::Button>() : nullptr,
                                             &DailyLoginBonusController::buttonClaimNowClicked},
                                   std::pair{doubleButton.get(), &DailyLoginBonusController::adButton},
                                   std::pair{closeButton.get(), &DailyLoginBonusController::buttonCloseClicked},
                                   std::pair{multiplyOfferButton.get(), &DailyLoginBonusController::showADobj}}) {
        if (!button) continue;
        if (bind) button->onClick.add(this, handler);
        else button->onClick.removeAll(this);
    }
}

// Judged by the outer panel, containerBonus; container is just the parent of the day tiles.
bool DailyLoginBonusController::isOpen() {
    DailyLoginBonusController* c = instance();
    return c && c->containerBonus && c->containerBonus->activeInHierarchy();
}

bool DailyLoginBonusController::canClaimBonus() {
    DailyLoginBonusController* c = instance();
    if (!c) return false;
    c->calculateBonus();
    return c->canClaim;
}

// Only the stored day and date count, so a restart reads the same whether the menu scene was
// just loaded or stayed up across the missed days.
void DailyLoginBonusController::calculateBonus() {
    DataController& d = data();
    const engine::DateTime now = today();
    const engine::DateTime next = d.nextLoginBonusDate().date();
    const int32_t last = d.lastClaimedDailyLoginBonusDayNumber();
    if (now == next) {
        // Wraps into 1 to 28: after day 27 comes 28, after day 28 comes 1. The second modulo keeps
        // a negative stored value in range too, so -1 gives 28.
        nextBonusDayNumber = (((last % kDays) + kDays) % kDays) + 1;
        canClaim = true;
    } else if (now < next) {
        // Deliberately not wrapped here: after day 28 is collected the number is 29, so updateDays
        // draws all 28 tiles as past until the next day begins.
        nextBonusDayNumber = last + 1;
        canClaim = false;
    } else {
        // Reports the day the player would have reached, so a streak broken after day 5 logs 6.
        // The writes below make the dates equal, so later calls today do not log it again.
        Kestrona::Analytics::Analytics::LogEvent("DailyLoginBonus", {{"Reseted", last % kDays + 1}});
        nextBonusDayNumber = 1;
        d.setNextLoginBonusDate(now);
        d.setLastClaimedDailyLoginBonusDayNumber(0);
        canClaim = true;
    }
}

void DailyLoginBonusController::display() {
    DailyLoginBonusController* c = instance();
    if (!c) {
        engine::Debug::LogWarning("DailyLoginBonusController: no login calendar in this scene");
        return;
    }
    c->startRoutine(c->displayRoutine());
}

engine::Routine DailyLoginBonusController::displayRoutine() {
    co_await engine::WaitForEndOfFrame{};
    // The panel goes on first, then updateDays sets the collect button from canClaim, which
    // matters on reopening because hide switched that button off.
    show(containerBonus, true);
    updateDays();
    UpdateTime();
    if (engine::Image* b = backdrop.get()) b->setEnabled(true);
}

void DailyLoginBonusController::hide() {
    if (engine::Image* b = backdrop.get()) b->setEnabled(false);
    show(containerBonus, false);
    show(collectButton, false);
    MenuController::executeNextStartupAction();
}

void DailyLoginBonusController::update() {
    if (!isOpen() || engine::Time::time() - lastUpdate <= 1) return;
    lastUpdate = engine::Time::time();
    UpdateTime();
}

void DailyLoginBonusController::buttonClaimNowClicked() {
    OrvelSDK::commonLog("login_get", "");
    // Stops a second tap from paying twice, since claim moves the next date to tomorrow and
    // recalculates canClaim as false.
    if (!canClaim) return;
    claim(false);
}

void DailyLoginBonusController::adButton() {
    // The answer may come after the scene is gone, so the callback holds a handle and does nothing
    // when the controller no longer exists.
    engine::Handle<DailyLoginBonusController> self(this);
    videos_.askVideo(kDoubleVideo, [self](bool watched) {
        if (DailyLoginBonusController* c = self.get()) c->DoubleClaimNowClicked(watched);
    });
    OrvelSDK::commonLog("login_double_get", "");
}

void DailyLoginBonusController::DoubleClaimNowClicked(bool watched) {
    // canClaim is tested again because the plain collect button may have been used while the video
    // was running. A video that was not watched to its reward pays nothing, and the day stays
    // open.
    if (canClaim && watched) claim(true);
}

// The day is taken from nextBonusDayNumber before calculateBonus overwrites it. For day 7: day 7
// and tomorrow's date are stored, the reward is calendar index 6, one silver case, and
// calculateBonus then gives day 8 with canClaim false.
void DailyLoginBonusController::claim(bool doubled) {
    // The day counts within the calendar, so a reward is never the empty record.
    const int32_t day = ((nextBonusDayNumber - 1) % kDays + kDays) % kDays + 1;
    // The event text counts from zero, so collecting day 7 logs "Day 6".
    const std::string collected = "Day " + std::to_string(day - 1);
    DataController& d = data();
    // Both values are stored before anything is paid, so code reached during the payout already
    // sees the day as collected.
    d.setLastClaimedDailyLoginBonusDayNumber(day);
    d.setNextLoginBonusDate(today().addDays(1));
    const DailyLoginBonus reward = bonusForDay(day - 1);
    calculateBonus();
    const int32_t times = doubled ? 2 : 1;
    if (paysCoins(reward.rewardType)) {
        // Day 5 pays 8000 coins, or 16000 when doubled.
        d.addCoins(reward.rewardAmount * times, CoinTransactionType::DAILYBONUS);
    } else if (paysTickets(reward.rewardType)) {
        d.setTickets(d.tickets() + reward.rewardAmount * times);
    } else if (MiniGameController* wheel = MiniGameController::instance()) {
        const bool premium = reward.rewardType == T::DT_GOLDCASE;
        // The wheel call below covers one case, so the second one from doubling is added to the
        // stored case count.
        if (doubled) {
            const auto& key = premium ? MiniGameController::Keys::goldCases : MiniGameController::Keys::silverCases;
            PlayerKeys::write(key, PlayerKeys::read(key) + 1);
        }
        wheel->display();
        if (premium) wheel->openPremiumCaseFromDailyLoginBonus();
        else wheel->openFremiumCaseFromDailyLoginBonus();
    } else {
        // Kept for the wheel, so the day's case is not lost with this scene.
        const auto& key = reward.rewardType == T::DT_GOLDCASE ? MiniGameController::Keys::goldCases
                                                             : MiniGameController::Keys::silverCases;
        // With no wheel to open anything, the whole reward goes into the stored count: one case,
        // or two when doubled.
        PlayerKeys::write(key, PlayerKeys::read(key) + times);
        engine::Debug::LogWarning("DailyLoginBonusController: no case wheel in this scene; the case is stored");
    }
    Kestrona::Analytics::Analytics::LogEvent("DailyLoginBonus", {{"Collected", collected}});
    // Redrawn before hiding, so the tiles already show the day as past when the calendar is next
    // opened.
    updateDays();
    hide();
}

void DailyLoginBonusController::buttonCloseClicked() {
    playMenuSound(AudioType::UI_CLICK);
    hide();
}

void DailyLoginBonusController::showADobj() { show(containerMultiply, true); }

// Tiles are matched to days by child position, the first child being day 1. Fewer than 28 children
// fill just the first days, and extra children are left untouched.
void DailyLoginBonusController::updateDays() {
    calculateBonus();
    engine::GameObject* tiles = container.get();
    const size_t count = tiles ? tiles->children().size() : 0;
    for (int32_t i = 0; i < kDays && static_cast<size_t>(i) < count; ++i) {
        engine::GameObject* tile = tiles->children()[static_cast<size_t>(i)].get();
        const int32_t day = i + 1;
        const DailyLoginBonus reward = bonusForDay(i);
        if (engine::Text* t = GetChild::Text(tile, "day")) t->text = std::to_string(day);
        if (engine::Text* t = GetChild::Text(tile, "reward")) t->text = "X" + std::to_string(reward.rewardAmount);
        if (engine::Image* icon = GetChild::Image(tile, "rewardIcon")) {
            const DailyBonusSprites& look = bonusRewardSprites[static_cast<size_t>(reward.rewardType)];
            ScreenParts::setSpriteNative(icon, look.icon);
            icon->transform().setLocalScale({look.scale, look.scale, look.scale});
        }
        // A tile is current just while it can be collected. After day 3 is collected, tiles 1 to 3
        // are past and tile 4 is drawn as a coming day until midnight.
        const bool current = day == nextBonusDayNumber && canClaim;
        const bool past = !current && day < nextBonusDayNumber;
        auto set = [tile](const char* name, bool on) {
            if (engine::GameObject* g = GetChild::Object(tile, name)) g->SetActive(on);
        };
        set("next_day", !current && !past);
        set("current_day", current);
        set("past_day", past);
        set("completedIcon", past);
        // A past tile shows its completed mark in place of its day, reward and icon. The other
        // branch must switch those back on, because a restarted calendar turns past tiles into
        // coming ones.
        if (past)
            for (const char* name : {"day", "reward", "rewardIcon"}) set(name, false);
        else
            for (const char* name : {"day", "reward", "rewardIcon"}) set(name, true);
    }
    show(collectButton, canClaim);
    rewards::showWidget(collectDescription, canClaim);
    rewards::showWidget(waitTimeLeftLabel, !canClaim);
}

// canClaimBonus recalculates first, so this is where an open calendar notices midnight: it redraws
// with the collect button instead of writing a countdown.
void DailyLoginBonusController::UpdateTime() {
    if (canClaimBonus()) {
        updateDays();
        return;
    }
    const int64_t span = data().nextLoginBonusDate().date().toSeconds() - engine::Clock::localNow();
    rewards::setText(waitTimeLeftLabel, rewards::countdown(span));
}
