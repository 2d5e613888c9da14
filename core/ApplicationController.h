#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/Enums.h"
#include "core/Records.h"
#include "core/StoreRecords.h"
#include "platform/Event.h"
#include "platform/Object.h"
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
// and the menu).
class ApplicationController final : public engine::Component {
public:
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

    // The kept application object; when none is recorded, the one in the loaded scenes.
    static ApplicationController* instance();

    void readFields(engine::FieldReader& r) override;

    // Start-up numbering: each bike's catalogue position and its items' positions.
    void numberCars();

    // The first bike with the model, else the catalogue's first bike; nothing (with a log
    // line) only when there is no application object or its catalogue is empty.
    static CarData* getCarWithModel(const std::string& model);
    // The model of the last owned bike in catalogue order, else the first bike's model.
    std::string GetLastPurchasedCar() const;
    // The first country with the code, or nothing.
    const CountryData* getCountryFromCode(const std::string& code) const;

private:
    static inline engine::InstanceSlot<ApplicationController> _instance;
};
