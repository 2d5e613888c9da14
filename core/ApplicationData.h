#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/Enums.h"
#include "core/PlayerKeys.h"
#include "core/Records.h"
#include "core/StoreRecords.h"
#include "core/SyncedData.h"
#include "platform/Event.h"
#include "platform/Object.h"

namespace engine {
struct Picture;
}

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

// The application object's data: the bike catalogue, the synced settings, the store catalogue
// and the country list that come with the boot scene, and class-wide the race state every scene
// reads (the current game type, map, time of day and lane type, the player's bike and the
// hand-over flags between the race and the menu). It sits on the application object beside the
// shell's ApplicationController, which runs the start-up; every subsystem reads it from here, so
// none of them needs the shell. The first copy is kept; a later one never becomes the instance.
class ApplicationData final : public engine::Component {
public:
    // The version this build writes on a first launch; unlock levels key off it.
    static constexpr const char* kFirstLaunchVersion = "1.4.11";

    // Kept in the player's store beside the data store's own keys.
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

    // Back to Racing, Village, Day and Oneway only through the data store's reset and restore.
    static inline GameType currentGameType = GameType::Racing;
    static inline LevelType currentLevelType = LevelType::Village;
    static inline WeatherType currentWeatherType = WeatherType::Day;
    static inline LaneType currentLaneType = LaneType::Oneway;
    static inline std::string playerCar;  // bike model
    static inline AssetPath playerCarPhoto;
    // The signed-in player's game-service photo once downloaded, else none.
    static inline std::shared_ptr<const engine::Picture> playerImageTexture;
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

    // A term in the current language, through the localisation facility.
    static std::string term(const std::string& key);

    // The kept copy; when none is recorded, the one in the loaded scenes.
    static ApplicationData* instance();

    void readFields(engine::FieldReader& r) override;
    void awake() override;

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
    static void userProfileChanged();

    // Resets every class-wide field to a fresh process's values; Engine::reset calls it.
    static void resetStatics();

private:
    static inline engine::InstanceSlot<ApplicationData> _instance;
};
