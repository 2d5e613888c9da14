/*
 * Runs the menu's start-up popup queue and the main screen's offer icons and buttons. At an
 * ordinary start several checks push closures into startupActions; each executeNextStartupAction
 * call runs a single one a few frames later, so whatever an action opens has to call it again for
 * the queue to go on. Screens of other classes are reached through MenuScreens hooks, which do
 * nothing when unset. Callbacks that need the menu later capture a Handle and test it, because the
 * menu may be gone by then. Reminder and offer times live in DataController and are compared with
 * the current time.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Utilities.h"
#include "menus/HighlightController.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/UI.h"
#include "services/Analytics.h"
#include "services/OrvelSDK.h"

namespace {
using Screens = MenuScreens;

constexpr int32_t kVersionReminderSeconds = 3600;
constexpr int32_t kQuestsReminderSeconds = 864000;
constexpr int32_t kQuestsSpotlightRadius = 50;
// Counted in offer durations from the moment the expiry is noticed, not from the expiry itself.
constexpr int32_t kStarterPackPauseWindows = 5;
// The first frames of the menu scene are busy loading; each queued popup waits this many.
constexpr int kStartupRunnerFrames = 3;

std::string term(const std::string& key) { return engine::Localization::translate(key); }

// An empty or dead handle is skipped, so a scene may leave out any of these objects.
void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

// Precondition: a DataController instance exists, since the pointer is dereferenced unchecked.
DataController& data() { return *DataController::instance(); }

// Null when no ApplicationData exists; callers must test the result before reading it.
const SyncedData* synced() {
    ApplicationData* app = ApplicationData::instance();
    return app ? &app->syncedData : nullptr;
}

// Null both when the store has no offer of this kind and when no store has filled the hook.
const FreeOfferData* storeOffer(FreeOfferType type) { return Screens::call(Screens::storeOffer, "store", type); }
}  // namespace

// ---- Start-up queue

void MenuController::executeNextStartupAction() {
    // Static, so popup callbacks can advance the queue without holding a menu pointer.
    MenuController* menu = instance();
    if (!menu) {
        engine::Debug::LogWarning("MenuController.executeNextStartupAction: no menu in this scene");
        return;
    }
    menu->startRoutine(menu->startupRunner());
}

// Takes one action per run and ends quietly on an empty queue. The queue is read only after the
// waiting, so actions pushed in the frame that started the routine are still seen.
engine::Routine MenuController::startupRunner() {
    for (int i = 0; i < kStartupRunnerFrames; ++i) co_await engine::WaitForEndOfFrame{};
    if (startupActions.empty()) co_return;
    StartupActions action = std::move(startupActions.front());
    // Popped before it runs, so an action that asks for the next one cannot get itself again.
    startupActions.pop_front();
    if (action) action();
}

// The push order is the popup order: promotion, quests spotlight, review, login calendar. The
// version popup bypasses the queue and opens at once.
void MenuController::ordinaryStart() {
    menuState = MenuState::PLAYNOWSCREEN;
    displayActiveScreen();
    checkNewVersion();
    if (Screens::call(Screens::hasPromotion, "promotion"))
        startupActions.push_back([] { Screens::call(Screens::promotion.display, "promotion"); });
    if (DataController::launchCount() > 15) checkHighlights();
    // The last two checks may push after this call because the runner first waits several frames.
    // If that wait were removed, they would have to move above it.
    executeNextStartupAction();
    checkIfReviewShouldBeAsked();
    checkIfDailyLoginBonusShouldBeDisplayed();
}

void MenuController::checkNewVersion() {
    const SyncedData* s = synced();
    const int32_t now = Utilities::currentTimestamp();
    if (!s || !s->newVersion) return;
    DataController& d = data();
    // Widened to 64 bits so the subtraction cannot overflow. The test is strict: after a reminder
    // at 10000 the next is due at 13601, not yet at 13600.
    if (!(static_cast<int64_t>(d.lastVersionRemindTime()) < static_cast<int64_t>(now) - kVersionReminderSeconds))
        return;
    d.setLastVersionRemindTime(now);
    PopupController::display(term("newversiontitle"), term("newversiondescription"));
    PopupController::addButton(term("cancel"), nullptr, PopupButtonColor::GRAY);
    engine::Handle<MenuController> self(this);
    PopupController::addButton(term("ok"), [self] {
        if (MenuController* menu = self.get()) menu->openStorePage();
    }, PopupButtonColor::YELLOW);
}

// Queues the quests spotlight when the stored time is more than ten days (864000 seconds) old.
void MenuController::checkHighlights() {
    const int32_t now = Utilities::currentTimestamp();
    if (!(static_cast<int64_t>(data().featureUsageQuests()) < static_cast<int64_t>(now) - kQuestsReminderSeconds))
        return;
    engine::Handle<engine::Image> target = questsIcon;
    startupActions.push_back([target] {
        // Stamped when the spotlight is shown, not when it is queued, so a queue that never gets
        // this far leaves it due for the next start.
        data().setFeatureUsageQuests(Utilities::currentTimestamp());
        HighlightController::show(target.get(), kQuestsSpotlightRadius, term("featureQuestsTitle"),
                                  term("featureQuestsDescription"));
    });
}

// Asks at exactly the 5th, 10th and 30th launch, at most once per run, and not after the rating is
// marked complete. The result tells whether a popup was queued.
bool MenuController::checkIfReviewShouldBeAsked() {
    const int32_t launches = DataController::launchCount();
    if (didAskForReview || data().offerRateCompleted()) return false;
    if (launches != 5 && launches != 10 && launches != 30) return false;
    engine::Handle<MenuController> self(this);
    startupActions.push_back([self] {
        if (MenuController* menu = self.get()) menu->askForReview();
    });
    return true;
}

// An unset hook answers false, so without a calendar nothing is queued. Hiding the calendar runs
// the next action, which keeps the queue moving.
bool MenuController::checkIfDailyLoginBonusShouldBeDisplayed() {
    if (!Screens::call(Screens::canClaimLoginBonus, "login calendar")) return false;
    startupActions.push_back([] { Screens::call(Screens::loginCalendar.display, "login calendar"); });
    return true;
}

bool MenuController::checkIfDailyBonusShouldBeDisplayed() {
    if (!Screens::call(Screens::canClaimDailyBonus, "daily-race streak")) return false;
    startupActions.push_back([] { Screens::call(Screens::displayDailyBonus, "daily-race streak"); });
    return true;
}

// Both buttons advance the queue. "No" leaves the rating open, so a refusal at launch 5 can be
// followed by another request at launch 10; "yes" ends the requests.
void MenuController::askForReview() {
    didAskForReview = true;
    PopupController::display(term("askforreviewtitle"), term("askforreview"));
    PopupController::addButton(term("no"), [] { executeNextStartupAction(); }, PopupButtonColor::GRAY);
    engine::Handle<MenuController> self(this);
    PopupController::addButton(term("yes"), [self] {
        data().setOfferRateCompleted(true);
        executeNextStartupAction();
        if (MenuController* menu = self.get()) menu->openStorePage();
    }, PopupButtonColor::YELLOW);
}

void MenuController::openStorePage() {
    if (storePageLink.empty()) {
        engine::Debug::LogWarning("MenuController: no store page link is configured");
        return;
    }
    engine::Application::openURL(storePageLink);
}

// ---- Offer icons

void MenuController::displayNextOfferIcon() {
    // Everything is hidden first, so when no app offer is left the early return leaves no stale
    // icon or coin label.
    setShown(likeIconGO, false);
    setShown(rateIconGO, false);
    setShown(gameOfferIconGO, false);
    if (engine::Text* label = gameOfferCoinsLabel.get())
        if (engine::GameObject* parent = label->gameObject()->parent()) parent->SetActive(false);
    const FreeOfferData* offer = storeOffer(FreeOfferType::APP);
    if (!offer) return;
    if (!offer->appIcon.empty()) {
        // The loader refuses an address that is not https, with its own log line.
        engine::Handle<engine::RawImage> picture = gameOfferImageGO;
        // The picture may arrive after the widget is gone, hence the handle; a failed load keeps
        // the picture already there. The icon is shown below without waiting for it.
        Utilities::loadImageWithCache(offer->appIcon, this, [picture](std::shared_ptr<const engine::Picture> loaded) {
            if (engine::RawImage* widget = picture.get(); widget && loaded) widget->picture = std::move(loaded);
        });
    }
    setShown(gameOfferIconGO, true);
}

void MenuController::offersChanged() { displayNextOfferIcon(); }

void MenuController::buttonGameOfferClicked() {
    const FreeOfferData* offer = storeOffer(FreeOfferType::APP);
    if (!offer) return;
    // Copied because the pointer belongs to the store, whose handler may change its offers while
    // it still uses the argument.
    const FreeOfferData tapped = *offer;
    Screens::call(Screens::storeOfferClicked, "store", tapped);
    displayNextOfferIcon();
}

void MenuController::buttonRateUsClicked() {
    if (const FreeOfferData* offer = storeOffer(FreeOfferType::RATE)) {
        const FreeOfferData tapped = *offer;
        Screens::call(Screens::storeOfferClicked, "store", tapped);
        return;
    }
    // Without a rate offer the tap goes straight to the store page. Marking the rating complete
    // also stops checkIfReviewShouldBeAsked from queueing its popup.
    openStorePage();
    data().setOfferRateCompleted(true);
}

void MenuController::buttonLikeClicked() {
    if (const FreeOfferData* offer = storeOffer(FreeOfferType::FBLIKE)) {
        const FreeOfferData tapped = *offer;
        Screens::call(Screens::storeOfferClicked, "store", tapped);
        return;
    }
    data().setOfferFacebookCompleted(true);
    Screens::call(Screens::displayFacebookPage, "store");
}

// The offer runs for D seconds from T; once it has run out it pauses for four windows and comes
// back. T below 2 marks a bought pack, which never comes back.
void MenuController::displayStarterPackIcon() {
    const SyncedData* s = synced();
    if (!s || s->starterPack.duration <= 0) {
        setShown(starterPackIconGO, false);
        return;
    }
    const int64_t now = engine::Clock::utcNow();
    DataController& d = data();
    const int64_t start = d.installTimeStamp();
    const int64_t duration = s->starterPack.duration;
    // Both ends are exclusive: with start 1000 and duration 100 the icon shows from 1001 to 1099.
    if (start < now && now < start + duration) {
        setShown(starterPackIconGO, true);
        return;
    }
    setShown(starterPackIconGO, false);
    // The second test catches a start that is still ahead, so repeated calls during a pause do not
    // push it further away.
    if (start < 2 || now < start + duration) return;
    // With duration 100 and a call at 1100, the new start is 1100 + 5 * 100 = 1600 and the icon
    // returns at 1601. The cap keeps the sum within the 32-bit value that is stored.
    const int64_t next =
        std::min<int64_t>(now + kStarterPackPauseWindows * duration, std::numeric_limits<int32_t>::max());
    d.setInstallTimeStamp(static_cast<int32_t>(next));
}

void MenuController::displayFreeTicketBadge() { setShown(freeTicketGO, true); }

// ---- Main-screen offers

void MenuController::EnableWatchAndEarndButton(bool) { setShown(watchAndEarnGO, true); }

void MenuController::buttonWatchAndEarnClicked() {
    // The amount paid is the one on the button when the player asked; a second tap while the
    // video is out asks for nothing more.
    const int32_t shown = shownWatchAndEarnReward_;
    engine::Handle<MenuController> self(this);
    // The reward is captured at the tap, so a change of the button's amount during the video does
    // not alter the payment. The event below is logged only when the request was accepted.
    if (!videos_.askVideo(kWatchAndEarnVideo, [self, shown](bool watched) {
            if (MenuController* menu = self.get()) {
                menu->videoReward_ = shown;
                menu->RwardCoin(watched);
            }
        }))
        return;
    OrvelSDK::commonLog("gold_video", "");
}

// Pays videoReward_, which the video callback sets just before calling this; an unwatched video
// pays nothing.
void MenuController::RwardCoin(bool isTrue) {
    if (isTrue) data().addCoins(videoReward_, CoinTransactionType::PURCHASE);
}

void MenuController::buttonDailyLoginRewardsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    Screens::call(Screens::loginCalendar.display, "login calendar");
}

void MenuController::buttonBonusGameClicked() {
    // Without a wheel to close, the missions button would stay locked for good.
    if (!Screens::caseWheel.display) {
        engine::Debug::LogWarning("MenuController: no case wheel in this scene; the case button does nothing");
        return;
    }
    // Locked before the wheel opens, so the unlock in caseWheelClosed cannot come first.
    Screens::call(Screens::setMissionsButtonInteractable, "main menu's missions button", false);
    playMenuSound(AudioType::UI_CLICK);
    Screens::caseWheel.display();
    Kestrona::Analytics::Analytics::LogEvent("caseButtonClicked");
}

void MenuController::caseWheelClosed() {
    Screens::call(Screens::setMissionsButtonInteractable, "main menu's missions button", true);
}

void MenuController::adCarBtn() {
    playMenuSound(AudioType::UI_CLICK);
    setShown(starterPackIconGO, false);
    // Must run before menuState changes, because the state names the screen to hide. The garage
    // then opens through its video-offer hook instead of the ordinary display.
    hideActiveScreen();
    prevMenuState = menuState;
    menuState = MenuState::CARSELECT;
    Screens::call(Screens::garageVideoOfferDisplay, "garage");
    setShown(containerGO, false);
}
