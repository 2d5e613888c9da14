#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/Enums.h"
#include "core/PlayerKeys.h"
#include "core/Records.h"
#include "core/StoreRecords.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "services/KestronaRecords.h"

// The application object's behaviour: the once-per-process start-up, the maker's kit reports
// applied to the player data store, the store inventory and the local notifications. Its data
// (catalogues and the class-wide race state) is the ApplicationData beside it on the same
// object, which every subsystem reads. One per process: the first copy survives scene loads and
// a later copy removes its whole object when it wakes.
class ApplicationController final : public engine::Component {
public:
    // The analytics client's version text and the A/B tests it is built with.
    static constexpr const char* kAnalyticsVersion = "v1.56.0";
    static constexpr const char* kInterstitialIntervalTest = "interstitialInterval";
    static constexpr const char* kMainMenuButtonColorsTest = "mainMenuButtonColors";
    static constexpr const char* kNotificationTitle = "Vantoria";
    static constexpr const char* kNotificationSmallIcon = "small_notification";

    static inline bool didInitExecute = false;
    // The menus' shared popup, free-bike popup and case wheel; an empty hook writes what would
    // show to the debug log.
    enum class PopupButtonColor : int32_t { GRAY = 0, YELLOW = 1 };
    struct MenuHooks {
        std::function<void(const std::string& title, const std::string& message)> displayPopup;
        std::function<void(const std::string& label, std::function<void()> action, PopupButtonColor color)>
            addPopupButton;
        std::function<void(const std::string& carModel, int32_t hours)> displayFreeCarPopup;
        std::function<void()> buttonBonusGameClicked;
    };
    // The shared popup, the free-bike popup and the menu's case button by default. Tests swap in
    // recorders.
    static MenuHooks defaultMenuHooks();
    static inline MenuHooks menuHooks = defaultMenuHooks();
    // The maker's kit calls of the first start that answer nothing in this edition; tests swap in
    // recorders. Defaults: KestronaTools::Push::init and KestronaTools::Notification.
    struct KitHooks {
        std::function<void()> pushInit;
        std::function<int32_t(int64_t secondsFromNow, const std::string& title, const std::string& subtitle,
                              const std::string& tickerText, const std::string& extraData,
                              const std::string& smallIcon, const std::string& largeIcon, int32_t requestCode)>
            scheduleNotification;
        std::function<void(int32_t notificationId)> cancelNotification;
    };
    static KitHooks defaultKitHooks();
    static inline KitHooks kitHooks = defaultKitHooks();
    // The kept application object; when none is recorded, the one in the loaded scenes.
    static ApplicationController* instance();

    // The data beside this object; added when the scene gave none.
    ApplicationData& data();
    // Wake-up: the single-object rule, the A/B tests, then the settings sync.
    void awake() override;
    // The first start, once per process.
    void start() override;
    void onEnable() override;
    void onDisable() override;

    // Builds and starts the maker's analytics client with its two A/B tests.
    static void InitABTests();
    void firstLaunch();
    // Cancels the scheduled local notifications and schedules "push1" to "push5" anew.
    void scheduleLocalNotifications();


    // Store inventory and purchases.
    void queryInventory();
    bool checkIfInventoryReady();
    void queryInventorySucceeded(const std::vector<KestronaTools::Purchase>& purchases,
                                 const std::vector<KestronaTools::SkuInfo>& skuInfos);
    void trackSucceededPurchase(const KestronaTools::Purchase& purchase);
    void trackFailedPurchase(const std::string& error, int32_t errorCode);

    // Kit reports.
    void questCompleted(const KestronaTools::Quest& quest);
    void questClaimed(const KestronaTools::QuestMilestone& milestone);
    void pushRegistrationComplete(const std::string& token);
    void pushNotificationReceived(const std::string& json);
    void referrerReceived(const std::string& referrer);
    void settingsReady() {}
    void openedFromNotification(const std::string&) {}

    void bannerClicked(const engine::Object* sender, const std::string& eventData);

    // Resets every class-wide field to a fresh process's values; Engine::reset calls it.
    static void resetStatics();

private:
    // Popups through the hooks, or a log line without them.
    static void showPopup(const std::string& titleTerm, const std::string& message);
    static void addPopupButton(const std::string& labelTerm, std::function<void()> action, PopupButtonColor color);
    static std::string term(const std::string& key) { return ApplicationData::term(key); }
    // The advertising plug-in's consent flag for mediated networks.
    static void setMediationConsent();
    // Frees the bike for the seconds from now (UTC) and opens the free-bike popup.
    static void grantFreeCar(const std::string& model, int32_t seconds);

    bool subscribed_ = false;
    engine::Handle<ApplicationData> data_;
    static inline engine::InstanceSlot<ApplicationController> _instance;
};
