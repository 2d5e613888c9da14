#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/Enums.h"
#include "core/GarageItem.h"
#include "core/PlayerKeys.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "services/PendingRequests.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class ScrollView;
class Text;
}  // namespace engine
class CarController;

// One tab of the garage's bottom bar, as the scene wires it: the core record GarageTab with its
// objects as references, so that a renamed child fails the asset check. For the item tabs the
// container's first child holds the list cells.
struct GarageTabView {
    GarageTabType type = GarageTabType::Color;
    engine::Handle<engine::GameObject> highlight;
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Image> icon;
    engine::Handle<engine::GameObject> button;
    void readFields(engine::FieldReader& r);
};

// A button of an upgrade row: it pays the named upgrade with coins, or with a video.
struct UpgradeButton {
    engine::Handle<engine::Button> button;
    std::string upgradeType;
    bool video = false;
    void readFields(engine::FieldReader& r);
};

// The garage: one bike of the catalogue at a time in the showroom with its statistics, browsed
// with two arrows. An owned bike on show becomes the player's bike at once; one that is not
// owned shows its price on the purchase bar, with the discount and free-bike video offers. The
// tabs upgrade an owned bike and dress it with paints, decals and tyres; a priced item is
// previewed on the bike until it is bought or the purchase bar closes.
class GarageController final : public engine::Component {
public:
    // Adds the level chosen for a video upgrade; false when it added none (the bike is at its
    // maximum by then).
    using IncreaseUpgradeLevelDelegate = std::function<bool()>;
    using bottomMenuExpandedHandler = std::function<void(bool isExpanded)>;

    static constexpr int32_t kDiscountVideo = 10;
    static constexpr int32_t kFreeCarVideo = 12;
    static constexpr int32_t kUpgradeVideo = 5;
    static constexpr float kDiscountFactor = 0.7f;
    // The free-bike offer and the garage's free-bike entry scan the first ten bikes.
    static constexpr int32_t kOfferScanTop = 9;
    static constexpr float kItemImageWidth = 146;
    static constexpr float kItemImageHeight = 92;
    static constexpr float kPricedItemImageHeight = 56;
    static constexpr engine::Vector2 kListStart{1500, -51};
    // The coach's occasions used here (TrainingTypes).
    static constexpr int32_t kCoachSelfMoto = 9;
    static constexpr int32_t kCoachFirstMotoBuy = 14;
    static constexpr int32_t kCoachFirstRaceFromGarage = 15;
    static constexpr int32_t kCoachFirstUpgrade = 19;
    static constexpr float kFirstPurchaseCoachDelay = 0.5f;

    struct Keys {
        static constexpr PlayerKeys::PrefKey<int32_t> lastADcarIndex{"lastADcarIndex", 0};
        // Earned by the discount video for that bike model.
        static PlayerKeys::Built<int32_t> discount(std::string_view model) {
            return {PlayerKeys::cat({"carDiscount_", model}), 0};
        }
    };
    // Game-service events of the dressed bikes (configuration): paints and tyres share one.
    struct GameServiceIds {
        std::string paintEvent;
        std::string decalEvent;
    };
    static GameServiceIds& gameServiceIds();

    static inline bool isScrollerDragging = false;
    static inline engine::Event<bool> bottomMenuExpanded;

    int32_t currentCarIndex = 0;
    engine::Handle<engine::GameObject> currentCarGO;
    engine::Handle<CarController> currentCar;
    int32_t lastSelectedUsableCarIndex = 0;
    std::optional<CarColor> lastSelectedUsableColor;
    std::optional<CarDecal> lastSelectedUsableDecal;
    std::optional<CarTire> lastSelectedUsableTires;
    int32_t mm = 1;
    int32_t dd = -1;
    IncreaseUpgradeLevelDelegate increaseUpgradeLevelDelegate;

    // Screen and showroom.
    engine::Handle<engine::GameObject> containerGO;
    engine::Handle<engine::GameObject> showroomCamera;
    engine::ResourcePath showroomReflection;
    engine::Handle<engine::GameObject> nextCarGO;
    engine::Handle<engine::GameObject> previousCarGO;
    engine::Handle<engine::GameObject> carContainer;
    engine::Handle<engine::GameObject> nextButtonGO;
    engine::Handle<engine::GameObject> upgradesButtonGO;
    engine::Handle<engine::GameObject> carProperties;
    // Statistic bars: the base values and, behind them, the upgraded ones.
    engine::Handle<engine::RectTransform> barMaxSpeed;
    engine::Handle<engine::RectTransform> barAcceleration;
    engine::Handle<engine::RectTransform> barHandling;
    engine::Handle<engine::RectTransform> barBraking;
    engine::Handle<engine::RectTransform> barNitro;
    engine::Handle<engine::RectTransform> barMaxSpeedUpgrade;
    engine::Handle<engine::RectTransform> barAccelerationUpgrade;
    engine::Handle<engine::RectTransform> barHandlingUpgrade;
    engine::Handle<engine::RectTransform> barBrakingUpgrade;
    engine::Handle<engine::RectTransform> barNitroUpgrade;
    engine::Handle<engine::Text> barMaxSpeedValue;
    engine::Handle<engine::Text> barAccelerationValue;
    engine::Handle<engine::Text> barHandlingValue;
    engine::Handle<engine::Text> barBrakingValue;
    engine::Handle<engine::Text> barNitroValue;
    engine::Handle<engine::Text> carPRValue;
    engine::Handle<engine::Image> extraLifeSprite;
    engine::Handle<engine::GameObject> testDriveGO;
    engine::Handle<engine::Text> testDriveText;
    engine::Handle<engine::GameObject> shareIconGO;
    engine::Handle<engine::Image> shareIcon;
    GarageTabView colorsTab;
    GarageTabView decalsTab;
    GarageTabView tiresTab;
    GarageTabView upgradesTab;
    engine::Color selectedTabColor = engine::Color::white();
    engine::Color normalTabColor = engine::Color::gray();
    engine::Handle<engine::ScrollView> colorDragScrollView;
    engine::Handle<engine::ScrollView> decalDragScrollView;
    engine::Handle<engine::ScrollView> tireDragScrollView;

    // Purchase bar and the video offers.
    engine::Handle<engine::GameObject> purchasePriceContainerGO;
    engine::Handle<engine::Text> purchasePrice;
    engine::Handle<engine::GameObject> buyButtonGO;
    engine::Handle<engine::GameObject> disCountBox;
    engine::Handle<engine::Button> disCountADButton;
    engine::Handle<engine::Button> disCountCloseButton;
    engine::Handle<engine::GameObject> disCountText;
    engine::Handle<engine::GameObject> adFreeCarBtn;
    // The bike whose purchase moves the coach on to the first race, and the one the coach
    // introduces when it is bought (catalogue models).
    std::string firstPurchaseCoachModel;
    std::string selfMotoCoachModel;

    // Upgrade rows.
    engine::Handle<engine::Text> upgradeMaxSpeedPercent;
    engine::Handle<engine::Text> upgradeAccelerationPercent;
    engine::Handle<engine::Text> upgradeHandlingPercent;
    engine::Handle<engine::Text> upgradeBrakingPercent;
    engine::Handle<engine::Text> upgradeNitroPercent;
    engine::Handle<engine::Text> upgradeMaxSpeedCoinLabel;
    engine::Handle<engine::Text> upgradeAccelerationCoinLabel;
    engine::Handle<engine::Text> upgradeHandlingCoinLabel;
    engine::Handle<engine::Text> upgradeBrakingCoinLabel;
    engine::Handle<engine::Text> upgradeNitroCoinLabel;
    engine::Handle<engine::GameObject> maxSpeedADGO;
    engine::Handle<engine::GameObject> accelerationADGO;
    engine::Handle<engine::GameObject> handlingADGO;
    engine::Handle<engine::GameObject> brakingADGO;
    engine::Handle<engine::GameObject> NitroADGO;
    engine::Handle<engine::GameObject> upgradeNitroGO;
    engine::Handle<engine::GameObject> propertiesNitroGO;
    std::vector<UpgradeButton> upgradeButtons;

    // Item cells, one template per kind.
    engine::Handle<engine::GameObject> colorCellTemplate;
    engine::Handle<engine::GameObject> decalCellTemplate;
    engine::Handle<engine::GameObject> tireCellTemplate;

    // Stored when the garage wakes, else the one of the loaded scenes.
    static GarageController* instance() { return _instance.get(); }
    static void resetStatics();

    // Screen and browsing.
    void display();
    void ADdisplay();
    void hide();
    bool isOpen() const;
    void displayCarModel(const std::string& model);
    void displaySelectedCar();
    void buttonNextCarClicked();
    void buttonPreviousCarClicked();
    void buttonNextClicked();
    void buttonCancelClicked();
    void tabClicked(engine::GameObject* tabButton);
    GarageTabView* getTabByGameobject(const engine::GameObject* tabButton);
    void deactivateAllTabs();
    engine::Routine openTab(GarageTabView* tab);
    void closeTab(GarageTabView& tab);
    void setCarColor(CarController* car, const CarColor& color);
    void setCarDecal(CarController* car, const CarDecal& decal);
    void setCarTire(CarController* car, const CarTire& tire);
    void currentCarChanged(const std::string& carModel);
    void updateCarStats();
    void scrollerDragStarted();
    void scrollerDragFinished();
    void tireDragStarted();
    void tireDragFinished();
    void checkHighlights() {}

    // Buying bikes and items, discount and free bike by video. The bar opens for the bike on
    // show, or for an item previewed on it.
    void activatePurchaseBar(CarController* bike);
    void activatePurchaseBar(GarageItem* item);
    void disablePurchaseBar();
    void buttonBuyClicked();
    void disCountAD();
    void CarDisCount(bool isTrue);
    void closeBox();
    void FreeBtnAD();
    void FreeCar(bool isTrue);
    engine::Routine firstPurchaseCoachStep();

    // Upgrades.
    void updateCarUpgrades();
    void buttonUpgradeClicked(const std::string& upgradeType);
    void buttonUpgradeAD(const std::string& upgradeType);
    void adUpgrade(bool isTrue);
    void updateBtns();
    void displayInsufficentCreditsForUpgradeMessage(int32_t coinsNeeded);

    // Paints, decals and tyres.
    void updateCarColors();
    void updateCarDecals();
    void updateCarTires();
    void buttonColorClicked(CarColor* color);
    void buttonDecalClicked(CarDecal* decal);
    void buttonTireClicked(CarTire* tire);
    CarColor* getColorWithGameObject(const engine::GameObject* cell);
    CarDecal* getDecalWithGameObject(const engine::GameObject* cell);
    CarTire* getTireWithGameObject(const engine::GameObject* cell);

    // The record of the bike on show; none without a catalogue.
    CarData* currentCarData() const;
    // The item being previewed for purchase, or none.
    GarageItem* currentGarageItem() const;
    bool isOwned(const CarData& car) const;
    bool isOwned(const CarData& car, const GarageItem& item) const;

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    enum class ItemKind { Color, Decal, Tire };
    struct Preview {
        ItemKind kind;
        int32_t index;
    };

    void bindButtons(bool bind);
    void showScreen();
    void setStatsTakeTouches(bool take);
    void moveListToStart(const engine::Handle<engine::ScrollView>& list);
    int32_t catalogueSize() const;
    int32_t positionOfModel(const std::string& model) const;
    // The stored bike on show, as on the first frame.
    void showStoredBike();
    void fillHooks();
    void clearHooks();
    void emptyItemLists();
    void restoreCommitted(ItemKind kind);
    const GarageItem* committedItem(ItemKind kind) const;
    template <typename Item>
    void buildList(GarageTabView& tab, std::vector<Item>& items, const engine::Handle<engine::GameObject>& cellTemplate,
                   ItemKind kind);
    template <typename Item>
    void itemClicked(Item* item, ItemKind kind);
    void commitItem(ItemKind kind, const GarageItem& item);
    void putOnBike(ItemKind kind, const GarageItem& item);
    void buyBike(CarData& car);
    void buyItem(CarData& car, GarageItem& item);
    void showPurchaseBar(bool shown);
    void showFreeCarOffer();
    void discountAnswered(const std::string& model, bool watched);
    void freeCarAnswered(int32_t index, bool watched);
    // What a watched free-bike video gives, with or without the garage: the bike, owned and the
    // player's. None when the position is no bike of the catalogue.
    static CarData* giveFreeCar(int32_t index);
    void showCoach(int32_t occasion, engine::GameObject* target, float radius);
    void upgradeCoach(const std::string& upgradeType);
    std::vector<CarData>* catalogue() const;
    CarData* carAt(int32_t index) const;

    std::optional<Preview> preview_;
    std::vector<std::pair<engine::Handle<engine::Button>, engine::Event<>::Id>> boundClicks_;
    bool buttonsBound_ = false;
    // False while the stored bike is put on show as it already is.
    bool storingShownBike_ = true;
    // The level increase the pending upgrade video pays, shared with its answer so that the
    // answer pays the last ask even when the garage is gone.
    std::shared_ptr<IncreaseUpgradeLevelDelegate> upgradeAsk_ = std::make_shared<IncreaseUpgradeLevelDelegate>();
    PendingRequests videos_{"GarageController", "the garage's"};
    static inline const GarageController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<GarageController> _instance;
};
