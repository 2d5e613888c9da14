#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/Enums.h"
#include "core/PlayerKeys.h"
#include "core/Records.h"
#include "core/StoreRecords.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "services/KestronaRecords.h"
#include "services/SyncedData.h"

// One store product from the store's inventory answer.
struct StoreItem {
    std::string name;  // the product title
    std::string sku;   // the product id
    double price = 0;
    std::string currencyCode;
};

// Why a rewarded video is asked for; passed to the ad display and logged.
enum class AdRequestMenu : int32_t { BonusCoin = 0, ExtraLife = 1, Skip = 2, MultiplyCoin = 3, BonusCoinStore = 4 };
template <> struct EnumTraits<AdRequestMenu> {
    static constexpr std::array<EnumEntry<AdRequestMenu>, 5> entries{{{AdRequestMenu::BonusCoin, "BonusCoin"}, {AdRequestMenu::ExtraLife, "ExtraLife"}, {AdRequestMenu::Skip, "Skip"}, {AdRequestMenu::MultiplyCoin, "MultiplyCoin"}, {AdRequestMenu::BonusCoinStore, "BonusCoinStore"}}};
};

// The application object: it holds the bike catalogue, the synced settings, the store catalogue
// and the country list, and class-wide the race state every scene reads (the current game type,
// map, time of day and lane type, the player's bike and the hand-over flags between the race
// and the menu). It runs the once-per-process start-up, applies the maker's kit reports to the
// player data store and offers the ad display rules. One per process: the first copy survives
// scene loads and a later copy removes itself when it wakes.
class ApplicationController final : public engine::Component {
public:
    // The version this build writes on a first launch; unlock levels key off it.
    static constexpr const char* kFirstLaunchVersion = "1.4.11";
    // The analytics client's version text and the A/B tests it is built with.
    static constexpr const char* kAnalyticsVersion = "v1.56.0";
    static constexpr const char* kInterstitialIntervalTest = "interstitialInterval";
    static constexpr const char* kMainMenuButtonColorsTest = "mainMenuButtonColors";
    static constexpr const char* kNotificationTitle = "Vantoria";
    static constexpr const char* kNotificationSmallIcon = "small_notification";

    // Kept by this object in the player's store, beside the data store's own keys.
    struct Keys {
        static constexpr PlayerKeys::PrefKey<PlayerKeys::Text> firstLaunchVersion{"firstlaunch_check_version", {""}};
        static constexpr PlayerKeys::PrefKey<PlayerKeys::Text> mapLockVersion{"maplock_check_version", {""}};
        // Written by the results screen; no interstitial shows before it is set.
        static constexpr PlayerKeys::PrefKey<int32_t> interstitialTimeStamp{"interstitialTimeStamp", 0};
    };

    // Editor data, set in the scene.
    std::vector<CarData> cars;  // in showroom order; position 0 is the fallback bike
    SyncedData syncedData;
    StoreData storedata;
    std::vector<CountryData> countries;

    using profileChangedDelegate = std::function<void()>;
    using pricesChangedDelegate = std::function<void()>;
    static inline engine::Event<> profileChanged;
    static inline engine::Event<> pricesChanged;

    static inline bool didInitExecute = false;
    // Back to Racing, Village, Day and Oneway only through the data store's reset and restore.
    static inline GameType currentGameType = GameType::Racing;
    static inline LevelType currentLevelType = LevelType::Village;
    static inline WeatherType currentWeatherType = WeatherType::Day;
    static inline LaneType currentLaneType = LaneType::Oneway;
    static inline std::string playerCar;  // bike model
    static inline AssetPath playerCarPhoto;
    static inline AssetPath playerImageTexture;
    static inline bool isLoggedIn = false;
    static inline bool inventoryReady = false;
    static inline std::vector<StoreItem> storeItems;
    static inline bool isFirstLaunch = false;
    // Set by the race screens before they load the menu; the menu's first frame clears them.
    static inline bool shouldForwardToRooms = false;
    static inline bool shouldForwardToGarage = false;
    static inline bool shouldForwardToRaces = false;
    static inline bool shouldForwardToMultiplayer = false;
    static inline bool shouldForwardToStore = false;
    static inline bool shouldForwardToMap = false;

    // The menus' shared popup, free-bike popup and case wheel are reached through these until
    // the menu scene's screens exist; an empty hook writes what would show to the debug log.
    enum class PopupButtonColor : int32_t { GRAY = 0, YELLOW = 1 };
    struct MenuHooks {
        std::function<void(const std::string& title, const std::string& message)> displayPopup;
        std::function<void(const std::string& label, std::function<void()> action, PopupButtonColor color)>
            addPopupButton;
        std::function<void(const std::string& carModel, int32_t hours)> displayFreeCarPopup;
        std::function<void()> buttonBonusGameClicked;
    };
    static inline MenuHooks menuHooks;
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
    // Localisation term to text; the term itself until the localisation facility exists.
    static inline std::function<std::string(const std::string& term)> translate;

    // The kept application object; when none is recorded, the one in the loaded scenes.
    static ApplicationController* instance();

    void readFields(engine::FieldReader& r) override;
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

    // Start-up numbering: each bike's catalogue position and its items' positions.
    void numberCars();

    // The first bike with the model, else the catalogue's first bike; nothing (with a log
    // line) only when there is no application object or its catalogue is empty.
    static CarData* getCarWithModel(const std::string& model);
    // The model of the last owned bike in catalogue order, else the first bike's model.
    std::string GetLastPurchasedCar() const;
    // The name of the last map with lastRaceId 0 or more, else the first map's; empty without
    // a race catalogue.
    std::string GetLastUnlockedArea() const;
    // That map's lastRaceId as decimal text.
    std::string GetLastUnlockedRace() const;
    // The first country with the code, or nothing.
    const CountryData* getCountryFromCode(const std::string& code) const;
    // The stored first-launch version without its dots ("1.4.11" gives 1411); 0 when absent or
    // not a number.
    static int32_t GetFirstLaunchBuildVersionIntValue();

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
    static void userProfileChanged();

    // Ads. Nothing happens for an ad-free player, and nothing reports failure.
    static void displayBanner();
    static void hideBanner();
    void bannerClicked(const engine::Object* sender, const std::string& eventData);
    static void cacheInterstitial();
    static void displayInterstitial();
    static void displayRewarded(AdRequestMenu menu);

    // Resets every class-wide field to a fresh process's values; Engine::reset calls it.
    static void resetStatics();

private:
    // Popups through the hooks, or a log line without them.
    static void showPopup(const std::string& titleTerm, const std::string& message);
    static void addPopupButton(const std::string& labelTerm, std::function<void()> action, PopupButtonColor color);
    static std::string term(const std::string& key);
    // The advertising plug-in's consent flag for mediated networks.
    static void setMediationConsent();
    // Frees the bike for the seconds from now (UTC) and opens the free-bike popup.
    static void grantFreeCar(const std::string& model, int32_t seconds);

    bool subscribed_ = false;
    static inline engine::InstanceSlot<ApplicationController> _instance;
};
