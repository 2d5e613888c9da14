/*
 * Drives the daily-race streak panel from two stored values, the next bonus date and the last
 * claimed day. calculateBonus compares that date with today's local date and sets the day number
 * and canClaim; canClaimBonus and updateDays both go through it, so the panel and the menu hook
 * agree. updateDays then fills the tiles, and update keeps the countdown moving until the date
 * arrives and the race button replaces it. Other menus reach the panel through the MenuScreens
 * hooks that awake sets. The bonus is not paid here: the stored streak is written in this code
 * when a missed day restarts it.
 */
#include "economy/DailyBonusController.h"

#include <algorithm>

#include "core/DataController.h"
#include "core/RacingController.h"
#include "economy/RewardParts.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(DailyBonusController);

using rewards::setText;
using rewards::show;

namespace {
// The initialiser runs for its side effect during static initialisation, which registers the reset
// before any scene is loaded.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { DailyBonusController::resetStatics(); });
    return true;
}();

DataController& data() { return *DataController::instance(); }
engine::DateTime today() { return engine::DateTime::fromSeconds(engine::Clock::localNow()).date(); }

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, because an empty one matches at every position
// and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

void DailyBonusView::readFields(engine::FieldReader& r) {
    r.read("selection", selection);
    r.read("dayLabel", dayLabel);
    r.read("coinLabel", coinLabel);
    r.read("ticketLabel", ticketLabel);
}

void DailyBonusController::resetStatics() {
    dailyBonusTickets = {1, 1, 1, 1, 2, 3};
    hooksOwner_ = nullptr;
    _instance.clear();
}

void DailyBonusController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("dailyBonusLabel", dailyBonusLabel);
    r.read("raceButton", raceButton);
    r.read("waitObj", waitObj);
    r.read("timerLabel", timerLabel);
    r.read("dailyBonuses", dailyBonuses);
    r.read("closeButton", closeButton);
    // The ticket table has six entries, so a seventh tile would have no ticket amount of its own.
    if (dailyBonuses.size() > dailyBonusTickets.size()) r.fail("dailyBonuses", "at most 6 day tiles");
}

void DailyBonusController::awake() {
    if (engine::Button* b = closeButton.get()) b->onClick.add(this, &DailyBonusController::hide);
    if (engine::GameObject* g = raceButton.get())
        if (auto* b = g->GetComponent<engine::Button>()) b->onClick.add(this, &DailyBonusController::raceClicked);
    // Remembers whose hooks are installed. If a second controller wakes before this one is
    // destroyed, the hooks are the newer one's and onDestroy has to leave them alone.
    hooksOwner_ = this;
    MenuScreens::displayDailyBonus = [] { display(); };
    MenuScreens::canClaimDailyBonus = [] { return canClaimBonus(); };
}

void DailyBonusController::start() {
    _instance.set(this);
    dailyBonusTickets = {1, 1, 1, 1, 2, 3};
    updateDays();
}

void DailyBonusController::onDestroy() {
    if (engine::Button* b = closeButton.get()) b->onClick.removeAll(this);
    if (engine::GameObject* g = raceButton.get())
        if (auto* b = g->GetComponent<engine::Button>()) b->onClick.removeAll(this);
    if (_instance.peek() == this) _instance.clear();
    // Without this check, a late destroy of the old controller would unset the hooks a newer one
    // has just installed.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::displayDailyBonus = nullptr;
    MenuScreens::canClaimDailyBonus = nullptr;
}

void DailyBonusController::onEnable() {
    engine::Localization::changed().add(this, &DailyBonusController::languageChanged);
}

void DailyBonusController::onDisable() { engine::Localization::changed().removeAll(this); }

// The tile and title texts are translated at the moment they are written, so a language change has
// to write them again.
void DailyBonusController::languageChanged(const std::string&) {
    updateDays();
}

bool DailyBonusController::isOpen() {
    DailyBonusController* c = instance();
    return c && c->container && c->container->activeInHierarchy();
}

bool DailyBonusController::canClaimBonus() {
    DailyBonusController* c = instance();
    if (!c) return false;
    // Worked out afresh on each question, since midnight may have passed since the panel last
    // looked.
    c->calculateBonus();
    return c->canClaim;
}

void DailyBonusController::display() {
    DailyBonusController* c = instance();
    if (!c) {
        engine::Debug::LogWarning("DailyBonusController: no daily-race streak in this scene");
        return;
    }
    c->startRoutine(c->displayRoutine());
}

engine::Routine DailyBonusController::displayRoutine() {
    co_await engine::WaitForEndOfFrame{};
    show(container, true);
}

// Closing hands over to the next startup action. raceClicked hides the container directly instead,
// so going to the race does not advance that queue.
void DailyBonusController::hide() {
    show(container, false);
    MenuController::executeNextStartupAction();
}

// Negative numbers give the first tile. With six tiles, 2 gives the third and 9 gives the sixth.
// The pointer goes into dailyBonuses and lasts until that list changes.
const DailyBonusView* DailyBonusController::bonusForDay(int32_t daynumber) const {
    if (dailyBonuses.empty()) return nullptr;
    const size_t at = std::min<size_t>(static_cast<size_t>(std::max(daynumber, 0)), dailyBonuses.size() - 1);
    return &dailyBonuses[at];
}

// With day 3 claimed last, a next date of today gives day 4, claimable; a next date of tomorrow
// gives day 4, not yet claimable; a next date of yesterday gives day 1, claimable.
void DailyBonusController::calculateBonus() {
    DataController& d = data();
    const engine::DateTime now = today();
    const engine::DateTime next = d.nextBonusDate().date();
    if (now == next) {
        nextBonusDayNumber = d.lastClaimedDailyBonusDayNumber() + 1;
        canClaim = true;
    } else if (now < next) {
        nextBonusDayNumber = d.lastClaimedDailyBonusDayNumber() + 1;
        canClaim = false;
    } else {
        nextBonusDayNumber = 1;
        // Storing today and day 0 makes the restart stable: a second call today finds equal dates
        // and gets 0 + 1 = 1 again.
        d.setNextBonusDate(now);
        d.setLastClaimedDailyBonusDayNumber(0);
        canClaim = true;
    }
    RacingController* races = RacingController::instance();
    const int32_t raceCount = races ? static_cast<int32_t>(races->dailyRaces.size()) : 0;
    // Past the last daily race the streak stays on its sixth day, or on the last race when the
    // catalogue holds fewer.
    if (nextBonusDayNumber > raceCount) {
        // With 30 races, day 31 falls back to day 6; with four races, day 5 falls back to day 4.
        // An empty catalogue gives 0, which is logged and raised to day 1.
        const int32_t fallback = std::min<int32_t>(static_cast<int32_t>(dailyBonusTickets.size()), raceCount);
        if (fallback < 1) engine::Debug::LogWarning("DailyBonusController: the race catalogue holds no daily race");
        nextBonusDayNumber = std::max(fallback, 1);
    }
    if (nextBonusDayNumber < 1) nextBonusDayNumber = 1;
    // Shares the settled day, after the fallback, with the racing controller.
    if (races) races->currentBonusDay = nextBonusDayNumber;
}

void DailyBonusController::updateDays() {
    calculateBonus();
    RacingController* races = RacingController::instance();
    const int32_t raceCount = races ? static_cast<int32_t>(races->dailyRaces.size()) : 0;
    const int32_t tiles = static_cast<int32_t>(dailyBonuses.size());
    // Tile index, not day number: day 3 marks tile 2, and day 6 and later stay on tile 5.
    const int32_t selected = std::min(nextBonusDayNumber - 1, 5);
    for (int32_t i = 0; i < tiles; ++i) {
        const DailyBonusView& tile = dailyBonuses[static_cast<size_t>(i)];
        // The last tile stands for the long run of the streak. With six tiles, on day 9 it shows
        // the coins of race index 8, while up to day 6 it shows index 5. The other tiles show the
        // race at their own index.
        const int32_t k = i == tiles - 1 ? std::max(nextBonusDayNumber - 1, 5) : i;
        // raceCount is 0 when there is no racing controller, so races is not dereferenced then and
        // the coin label is left blank.
        setText(tile.coinLabel, k < raceCount ? std::to_string(races->dailyRaces[static_cast<size_t>(k)].prizeCoin) : "");
        setText(tile.ticketLabel, std::to_string(dailyBonusTickets[static_cast<size_t>(std::min(i, 5))]));
        show(tile.selection, i == selected);
        setText(tile.dayLabel, replaced(engine::Localization::translate("days"), "{0}", std::to_string(i + 1)));
    }
    show(raceButton, canClaim);
    show(waitObj, !canClaim);
    updateWaitTimeLeft();
}

void DailyBonusController::updateWaitTimeLeft() {
    if (canClaim) {
        setText(dailyBonusLabel, engine::Localization::translate("modedailyracetitle"));
        return;
    }
    // Seconds from now to local midnight at the start of the bonus date; at 22:30 the evening
    // before, that is 5400.
    const int64_t span = data().nextBonusDate().date().toSeconds() - engine::Clock::localNow();
    const std::string left = rewards::countdown(span);
    setText(timerLabel, left);
    setText(dailyBonusLabel, left);
    // updateDays calls back into this method, but the recursion stops there: once the date is
    // reached, calculateBonus sets canClaim and the early return above is taken.
    if (span <= 0) updateDays();
}

void DailyBonusController::update() {
    // Refreshes the countdown at most about once a second, and just while the play-now screen is
    // the current menu state.
    if (MenuController::menuState != MenuState::PLAYNOWSCREEN || engine::Time::time() - lastUpdate <= 1) return;
    lastUpdate = engine::Time::time();
    updateWaitTimeLeft();
}

void DailyBonusController::raceClicked() {
    playMenuSound(AudioType::UI_CLICK);
    show(container, false);
    MenuScreens::call(MenuScreens::dailyRaces.display, "daily races");
}
