/*
 * Brings up the one application object that lives through scene loads and ties it to the kit's
 * events. On waking, the first copy records itself in the instance slot and later copies destroy
 * themselves; enabling and starting both compare against that slot, so they do nothing on a copy
 * that was not recorded. The start-up work runs once per process behind a static flag, while event
 * subscriptions follow the object's enabled state. Menus and kit calls go through two static
 * tables of functions, and an engine reset puts both tables, the flag and the slot back to their
 * initial state.
 */
#include "shell/ApplicationController.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/DataController.h"
#include "core/Extensions.h"
#include "core/RaceConfig.h"
#include "core/RacingController.h"
#include "economy/FreeCarPopupController.h"
#include "menus/MenuController.h"
#include "menus/PopupController.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "services/ABTest.h"
#include "services/AdDisplay.h"
#include "services/Analytics.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(ApplicationController);

namespace {
// Evaluated for its side effect: initialising this constant registers the reset callback before
// any instance exists, so an engine reset also works when no application object was ever made.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { ApplicationController::resetStatics(); });
    return true;
}();

// Push tokens are kept per device; the Apple phone platform keeps its own and skips the kit's
// registration once one is stored.
bool isApplePhone() { return engine::SystemInfo::current().operatingSystem.rfind("iOS", 0) == 0; }
}  // namespace

ApplicationController* ApplicationController::instance() { return _instance.get(); }

void ApplicationController::resetStatics() {
    _instance.clear();
    // Clearing the flag lets the next recorded instance run the start-up again. The per-object
    // subscription flag is not touched here; it belongs to each instance and is handled by
    // onDisable.
    didInitExecute = false;
    menuHooks = defaultMenuHooks();
    kitHooks = defaultKitHooks();
}

ApplicationController::MenuHooks ApplicationController::defaultMenuHooks() {
    MenuHooks hooks;
    hooks.displayPopup = [](const std::string& title, const std::string& message) {
        PopupController::display(title, message);
    };
    hooks.addPopupButton = [](const std::string& label, std::function<void()> action, PopupButtonColor color) {
        // Two enums share this name: the unqualified one is the nested enum of this class, the one
        // with the leading colons is the popup's own. Whatever is not YELLOW becomes GRAY, so a
        // colour added to the nested enum needs its own case here.
        PopupController::addButton(label, std::move(action),
                                   color == PopupButtonColor::YELLOW ? ::PopupButtonColor::YELLOW : ::PopupButtonColor::GRAY);
    };
    hooks.displayFreeCarPopup = [](const std::string& carModel, int32_t hours) {
        FreeCarPopupController::display(carModel, hours);
    };
    // As the main menu's case button does it: the missions button locks while the wheel is open.
    hooks.buttonBonusGameClicked = [] {
        // The menu is looked up at the moment of the call, not when the hook is built, because the
        // hooks outlive scenes and a scene may have no menu.
        if (MenuController* menu = MenuController::instance()) menu->buttonBonusGameClicked();
        else engine::Debug::LogWarning("ApplicationController: no menu in this scene; the case wheel does not open");
    };
    return hooks;
}

ApplicationController::KitHooks ApplicationController::defaultKitHooks() {
    KitHooks hooks;
    hooks.pushInit = [] { KestronaTools::Push::init(); };
    hooks.scheduleNotification = [](int64_t seconds, const std::string& title, const std::string& subtitle,
                                    const std::string& ticker, const std::string& extra, const std::string& smallIcon,
                                    const std::string& largeIcon, int32_t requestCode) {
        return KestronaTools::Notification::scheduleNotification(seconds, title, subtitle, ticker, extra, smallIcon,
                                                                 largeIcon, requestCode);
    };
    hooks.cancelNotification = [](int32_t id) { KestronaTools::Notification::cancelNotification(id); };
    return hooks;
}

void ApplicationController::awake() {
    // Reads just the recorded slot. instance() may fall back to an object found in the scenes,
    // which would not tell whether another copy has already claimed the role.
    ApplicationController* kept = _instance.peek();
    if (kept && kept != this) {
        // Returning here keeps the later copy from building the analytics client, registering
        // message handlers or starting a second sync.
        engine::Destroy(gameObject());
        return;
    }
    engine::DontDestroyOnLoad(gameObject());
    // data() finds or adds the component, so from here on the catalogue data exists for the sync
    // started at the end of this method.
    data_.reset(&data());
    InitABTests();
    _instance.set(this);
    // The platform's install-referrer and notification reports come as messages to this object.
    onMessage("referrerReceived", [this](const std::string& text) { referrerReceived(text); });
    onMessage("openedFromNotification", [this](const std::string& text) { openedFromNotification(text); });
    // The sync routines run on this object, so it must be the recorded instance first.
    data().syncedData.Init();
}

void ApplicationController::InitABTests() {
    using Kestrona::Analytics::ABTest;
    Kestrona::Analytics::AnalyticsBuilder builder;
    builder.SetBundleIdentifier(engine::Application::bundleIdentifier())
        .SetBundleVersion(kAnalyticsVersion)
        .SetAbTests({ABTest(1.0f, kInterstitialIntervalTest, 4), ABTest(0.5f, kMainMenuButtonColorsTest, 1)});
    builder.Build();
}

void ApplicationController::start() {
    // The instance test comes before the flag is set, so a copy that was not recorded cannot use
    // up the single start-up.
    if (didInitExecute || _instance.peek() != this) return;
    didInitExecute = true;
    DataController& data = *DataController::instance();

    engine::QualitySettings::SetQualityLevel(data.qualityLevel());
    engine::Screen::setSleepTimeout(engine::Screen::NeverSleep);

    const int32_t launches = DataController::launchCount();
    // The count stops at the largest int32_t value instead of overflowing. As it never wraps
    // round, the test for 1 below is true just for the start that raises the count from 0.
    DataController::setLaunchCount(launches == std::numeric_limits<int32_t>::max() ? launches : launches + 1);
    if (DataController::launchCount() == 1) firstLaunch();

    engine::Screen::setTargetFrameRate(data.qualityLevel() <= 0 ? 30 : 60);
    this->data().numberCars();
    if (data.pushToken().empty() || !isApplePhone()) kitHooks.pushInit();
    scheduleLocalNotifications();
    // Sends nothing while the product list is empty; the skusChanged subscription made in onEnable
    // repeats the query when the list changes.
    queryInventory();
    AdDisplay::cacheInterstitial();
    setMediationConsent();
    RaceConfig::StartDownload();
}

void ApplicationController::firstLaunch() {
    ApplicationData::isFirstLaunch = true;
    using Keys = ApplicationData::Keys;
    PlayerKeys::write(Keys::firstLaunchVersion, std::string(ApplicationData::kFirstLaunchVersion));
    PlayerKeys::write(Keys::mapLockVersion, std::string(ApplicationData::kFirstLaunchVersion));
    engine::Debug::Log("FIRST_LAUNCH");
}

void ApplicationController::scheduleLocalNotifications() {
    DataController& data = *DataController::instance();
    // An id of 0 means nothing is scheduled. Cancelling has to come before the scheduling below,
    // which overwrites the stored ids; without it the old notifications could no longer be
    // cancelled and would fire beside the new ones.
    for (int32_t id : {data.pushID1(), data.pushID2(), data.pushID3(), data.pushID4(), data.pushID5()})
        if (id != 0) kitHooks.cancelNotification(id);
    // The fourth is the one notification that may not be scheduled again below, so its cancelled
    // id must be cleared here; the other four are always overwritten.
    data.setPushID4(0);

    // Returns the id the kit gives, which the caller stores so that the next start can cancel it.
    // The same translated text serves as subtitle and ticker.
    auto schedule = [](int64_t seconds, const char* termKey, const char* extraData) {
        const std::string text = term(termKey);
        return kitHooks.scheduleNotification(seconds, kNotificationTitle, text, text, extraData,
                                             kNotificationSmallIcon, "", -1);
    };
    constexpr int64_t kDay = 86400;
    // Delays count from this start, and each later process start cancels and renews them. A player
    // who starts the game again within a day therefore pushes "push1" back another day.
    data.setPushID1(schedule(kDay, "pushmessage1", "push1"));
    data.setPushID2(schedule(7 * kDay, "pushmessage", "push2"));
    data.setPushID3(schedule(30 * kDay, "pushmessage", "push3"));
    const engine::DateTime today = engine::DateTime::fromSeconds(engine::Clock::localNow()).date();
    const DayOfWeek weekday = Extensions::dayOfWeek(today);
    // Counted in whole days to Saturday: a Monday start gives 5 days, or 432000 seconds. Thursday
    // and Friday are left out; Saturday would be 2 days or 1 day away, the same delays "push5" and
    // "push1" already use.
    if (weekday != DayOfWeek::Thursday && weekday != DayOfWeek::Friday) {
        const int64_t days = Extensions::Next(today, DayOfWeek::Saturday).dayNumber() - today.dayNumber();
        data.setPushID4(schedule(days * kDay, "pushmessage", "push4"));
    }
    data.setPushID5(schedule(2 * kDay, "pushmessage", "push5"));
}

void ApplicationController::onEnable() {
    // The flag keeps a repeated enable from adding the handlers twice, which would apply a reward
    // or a purchase twice. The instance must have been recorded by awake before this runs.
    if (subscribed_ || _instance.peek() != this) return;
    subscribed_ = true;
    SyncedData::skusChanged.add(this, &ApplicationController::queryInventory);
    KestronaManager::queryInventorySucceededEvent.add(this, &ApplicationController::queryInventorySucceeded);
    KestronaManager::questCompletedEvent.add(this, &ApplicationController::questCompleted);
    KestronaManager::questClaimedRewardsForQuestMilestoneEvent.add(this, &ApplicationController::questClaimed);
    KestronaManager::purchaseSucceededEvent.add(this, &ApplicationController::trackSucceededPurchase);
    KestronaManager::purchaseFailedEvent.add(this, &ApplicationController::trackFailedPurchase);
    KestronaManager::pushRegistrationCompleteEvent.add(this, &ApplicationController::pushRegistrationComplete);
    KestronaManager::pushNotificationReceivedEvent.add(this, &ApplicationController::pushNotificationReceived);
}

void ApplicationController::onDisable() {
    // A copy that never subscribed leaves here. Keep the removals below matched one to one with
    // the additions in onEnable, since the handlers are bound to this object.
    if (!subscribed_) return;
    subscribed_ = false;
    SyncedData::skusChanged.remove(this, &ApplicationController::queryInventory);
    KestronaManager::queryInventorySucceededEvent.remove(this, &ApplicationController::queryInventorySucceeded);
    KestronaManager::questCompletedEvent.remove(this, &ApplicationController::questCompleted);
    KestronaManager::questClaimedRewardsForQuestMilestoneEvent.remove(this, &ApplicationController::questClaimed);
    KestronaManager::purchaseSucceededEvent.remove(this, &ApplicationController::trackSucceededPurchase);
    KestronaManager::purchaseFailedEvent.remove(this, &ApplicationController::trackFailedPurchase);
    KestronaManager::pushRegistrationCompleteEvent.remove(this, &ApplicationController::pushRegistrationComplete);
    KestronaManager::pushNotificationReceivedEvent.remove(this, &ApplicationController::pushNotificationReceived);
}

ApplicationData& ApplicationController::data() {
    // The handle caches the component; when it yields nothing, the lookup runs again and adds the
    // component if the object has none, so callers always get a usable reference.
    if (ApplicationData* kept = data_.get()) return *kept;
    ApplicationData* beside = gameObject()->GetComponent<ApplicationData>();
    if (!beside) beside = gameObject()->AddComponent<ApplicationData>();
    data_.reset(beside);
    return *beside;
}

void ApplicationController::bannerClicked(const engine::Object*, const std::string&) {
    DataController& data = *DataController::instance();
    data.setAdClicks(data.adClicks() + 1);
}

void ApplicationController::setMediationConsent() { engine::AdsPlugin::setMediationConsent(true); }
