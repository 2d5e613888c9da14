/*
 * Runs the garage screen, where the player browses the bike catalogue, tries items and buys or
 * upgrades. currentCarIndex names the bike on show: the handlers set it and then call
 * displaySelectedCar, which swaps the model and refreshes stats, item lists and the purchase bar.
 * Other screens come in through the MenuScreens hooks, filled in awake and cleared in onDestroy.
 * An owned bike becomes the stored selection, and currentCarChanged copies its data to the race
 * and multiplayer side.
 */
#include "economy/GarageController.h"

#include <algorithm>
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "economy/EconomyScreens.h"
#include "economy/GarageParts.h"
#include "economy/ShareController.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "online/GameData.h"
#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "race/CarController.h"

VANTORIA_REGISTER_COMPONENT(GarageController);

using namespace garage;

namespace {
// Hooked during static initialization, so an engine reset puts back the statics of the garage and
// of EconomyScreens together.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] {
        GarageController::resetStatics();
        EconomyScreens::reset();
    });
    return true;
}();

// The values at which a bar is full: a top speed of 225 fills half of its bar. Nitro has a factor
// instead of a divisor, so 0.125 gives a full bar at a nitro of 8.
constexpr float kTopSpeedScale = 450;
constexpr float kAccelerationScale = 100;
constexpr float kHandlingScale = 250;
constexpr float kBrakingScale = 250;
constexpr float kNitroScale = 0.125f;
constexpr float kNoExtraLifeAlpha = 0.2f;

// A bar filled from the left to the fraction f of its parent's width, full height. Not held to
// 0..1: a value beyond the scale overfills its bar.
void fillBar(const engine::Handle<engine::RectTransform>& bar, float f) {
    if (engine::RectTransform* r = bar.get()) {
        r->anchorMin = {0, 0};
        r->anchorMax = {f, 1};
    }
}

// "%" and the share of the scale, in single precision, to the nearest whole number.
std::string percentOf(float value, float scale) {
    // A value of 125 on a scale of 250 gives "%50". Ties go to the even number, so a share of 62.5
    // reads "%62", and a value beyond the scale reads more than 100.
    const float share = value / scale * 100.0f;
    return "%" + std::to_string(static_cast<int64_t>(engine::roundHalfEven(share)));
}

// A missing item counts as index 0, so the receiver cannot tell it from an item that really has
// index 0.
int32_t indexOf(const GarageItem* item) { return item ? item->index : 0; }
}  // namespace

void GarageTabView::readFields(engine::FieldReader& r) {
    r.require("type", type);
    r.read("highlight", highlight);
    r.require("container", container);
    r.read("icon", icon);
    r.require("button", button);
}

// The video flag decides in bindButtons which handler the button gets: buttonUpgradeAD when set,
// buttonUpgradeClicked otherwise. Both receive upgradeType.
void UpgradeButton::readFields(engine::FieldReader& r) {
    r.require("button", button);
    r.require("upgradeType", upgradeType);
    r.read("video", video);
}

// Returned by reference, so callers can replace the ids. resetStatics assigns the same two
// literals again; change them in both places, or a reset will bring back different ids than the
// first start had.
GarageController::GameServiceIds& GarageController::gameServiceIds() {
    static GameServiceIds ids{"event_bike_paint", "event_bike_decal"};
    return ids;
}

// With hooksOwner_ null, a controller destroyed after the reset finds it is not the owner and
// leaves the MenuScreens hooks alone.
void GarageController::resetStatics() {
    isScrollerDragging = false;
    bottomMenuExpanded.clear();
    gameServiceIds() = GameServiceIds{"event_bike_paint", "event_bike_decal"};
    hooksOwner_ = nullptr;
    _instance.clear();
}

void GarageController::readFields(engine::FieldReader& r) {
    r.read("containerGO", containerGO);
    r.read("showroomCamera", showroomCamera);
    r.read("showroomReflection", showroomReflection);
    r.read("nextCarGO", nextCarGO);
    r.read("previousCarGO", previousCarGO);
    r.read("carContainer", carContainer);
    r.read("nextButtonGO", nextButtonGO);
    r.read("upgradesButtonGO", upgradesButtonGO);
    r.read("carProperties", carProperties);
    r.read("barMaxSpeed", barMaxSpeed);
    r.read("barAcceleration", barAcceleration);
    r.read("barHandling", barHandling);
    r.read("barBraking", barBraking);
    r.read("barNitro", barNitro);
    r.read("barMaxSpeedUpgrade", barMaxSpeedUpgrade);
    r.read("barAccelerationUpgrade", barAccelerationUpgrade);
    r.read("barHandlingUpgrade", barHandlingUpgrade);
    r.read("barBrakingUpgrade", barBrakingUpgrade);
    r.read("barNitroUpgrade", barNitroUpgrade);
    r.read("barMaxSpeedValue", barMaxSpeedValue);
    r.read("barAccelerationValue", barAccelerationValue);
    r.read("barHandlingValue", barHandlingValue);
    r.read("barBrakingValue", barBrakingValue);
    r.read("barNitroValue", barNitroValue);
    r.read("carPRValue", carPRValue);
    r.read("extraLifeSprite", extraLifeSprite);
    r.read("testDriveGO", testDriveGO);
    r.read("testDriveText", testDriveText);
    r.read("shareIconGO", shareIconGO);
    r.read("shareIcon", shareIcon);
    r.read("colorsTab", colorsTab);
    r.read("decalsTab", decalsTab);
    r.read("tiresTab", tiresTab);
    r.read("upgradesTab", upgradesTab);
    r.read("selectedTabColor", selectedTabColor);
    r.read("normalTabColor", normalTabColor);
    r.read("colorDragScrollView", colorDragScrollView);
    r.read("decalDragScrollView", decalDragScrollView);
    r.read("tireDragScrollView", tireDragScrollView);

    r.read("purchasePriceContainerGO", purchasePriceContainerGO);
    r.read("purchasePrice", purchasePrice);
    r.read("buyButtonGO", buyButtonGO);
    r.read("disCountBox", disCountBox);
    r.read("disCountADButton", disCountADButton);
    r.read("disCountCloseButton", disCountCloseButton);
    r.read("disCountText", disCountText);
    r.read("adFreeCarBtn", adFreeCarBtn);
    r.read("firstPurchaseCoachModel", firstPurchaseCoachModel);
    r.read("selfMotoCoachModel", selfMotoCoachModel);

    r.read("upgradeMaxSpeedPercent", upgradeMaxSpeedPercent);
    r.read("upgradeAccelerationPercent", upgradeAccelerationPercent);
    r.read("upgradeHandlingPercent", upgradeHandlingPercent);
    r.read("upgradeBrakingPercent", upgradeBrakingPercent);
    r.read("upgradeNitroPercent", upgradeNitroPercent);
    r.read("upgradeMaxSpeedCoinLabel", upgradeMaxSpeedCoinLabel);
    r.read("upgradeAccelerationCoinLabel", upgradeAccelerationCoinLabel);
    r.read("upgradeHandlingCoinLabel", upgradeHandlingCoinLabel);
    r.read("upgradeBrakingCoinLabel", upgradeBrakingCoinLabel);
    r.read("upgradeNitroCoinLabel", upgradeNitroCoinLabel);
    r.read("maxSpeedADGO", maxSpeedADGO);
    r.read("accelerationADGO", accelerationADGO);
    r.read("handlingADGO", handlingADGO);
    r.read("brakingADGO", brakingADGO);
    r.read("NitroADGO", NitroADGO);
    r.read("upgradeNitroGO", upgradeNitroGO);
    r.read("propertiesNitroGO", propertiesNitroGO);
    r.read("upgradeButtons", upgradeButtons);

    r.read("colorCellTemplate", colorCellTemplate);
    r.read("decalCellTemplate", decalCellTemplate);
    r.read("tireCellTemplate", tireCellTemplate);
}

// Needs the handles from readFields, because bindButtons looks up the buttons through them. Clicks
// and hooks are bound here for the whole life of the component, while the carChanged event is
// followed only between onEnable and onDisable.
void GarageController::awake() {
    _instance.set(this);
    bindButtons(true);
    fillHooks();
}

// The click listeners capture a plain this, so they have to be removed before the object goes
// away.
void GarageController::onDestroy() {
    bindButtons(false);
    clearHooks();
    // A newer garage may already have taken the slot; only the controller that still holds it
    // clears it.
    if (_instance.peek() == this) _instance.clear();
}

// A change announced while the component is disabled does not reach currentCarChanged by this
// route; displaySelectedCar calls it directly in the one case where it stores nothing.
void GarageController::onEnable() { DataController::carChanged.add(this, &GarageController::currentCarChanged); }

void GarageController::onDisable() { DataController::carChanged.removeAll(this); }

// The last controller to run this owns the hooks. They capture a handle instead of this and test
// it on each call, so a hook whose garage is gone does nothing.
void GarageController::fillHooks() {
    hooksOwner_ = this;
    engine::Handle<GarageController> self(this);
    MenuScreens::displayGarage = [self] {
        if (GarageController* g = self.get()) g->display();
    };
    MenuScreens::hideGarage = [self] {
        if (GarageController* g = self.get()) g->hide();
    };
    MenuScreens::garageCancelClicked = [self] {
        if (GarageController* g = self.get()) g->buttonCancelClicked();
    };
    MenuScreens::garageVideoOfferDisplay = [self] {
        if (GarageController* g = self.get()) g->ADdisplay();
    };
    MenuScreens::displayCarModelInGarage = [self](const std::string& model) {
        if (GarageController* g = self.get()) g->displayCarModel(model);
    };
}

void GarageController::clearHooks() {
    // When a new garage wakes before the old one is destroyed, the hooks already belong to the new
    // one. Without this test the old one would wipe them on its way out.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::displayGarage = nullptr;
    MenuScreens::hideGarage = nullptr;
    MenuScreens::garageCancelClicked = nullptr;
    MenuScreens::garageVideoOfferDisplay = nullptr;
    MenuScreens::displayCarModelInGarage = nullptr;
}

void GarageController::bindButtons(bool bind) {
    // Binding twice would add each listener a second time and one tap would run its action twice.
    if (bind == buttonsBound_) return;
    buttonsBound_ = bind;
    if (!bind) {
        // Clicks are removed by the id kept from binding, list events by their owner. A button
        // that no longer resolves is skipped.
        for (auto& [button, id] : boundClicks_)
            if (engine::Button* b = button.get()) b->onClick.remove(id);
        boundClicks_.clear();
        for (engine::ScrollView* list : {colorDragScrollView.get(), decalDragScrollView.get(), tireDragScrollView.get()})
            if (list) {
                list->onBeginDrag.removeAll(this);
                list->onEndDrag.removeAll(this);
            }
        return;
    }
    // A null button adds nothing, so a scene may go without any of these buttons. The id is stored
    // beside the handle because the unbinding above needs both.
    auto on = [this](engine::Button* b, std::function<void()> action) {
        if (b) boundClicks_.emplace_back(engine::Handle<engine::Button>(b), b->onClick.add(std::move(action)));
    };
    on(buttonOf(nextCarGO), [this] { buttonNextCarClicked(); });
    on(buttonOf(previousCarGO), [this] { buttonPreviousCarClicked(); });
    on(buttonOf(nextButtonGO), [this] { buttonNextClicked(); });
    on(buttonOf(buyButtonGO), [this] { buttonBuyClicked(); });
    on(buttonOf(adFreeCarBtn), [this] { FreeBtnAD(); });
    on(disCountADButton.get(), [this] { disCountAD(); });
    on(disCountCloseButton.get(), [this] { closeBox(); });
    on(buttonOf(shareIconGO), [] {
        if (ShareController* photo = ShareController::instance()) photo->buttonPictureClicked();
        else engine::Debug::LogWarning("GarageController: no photo view in this scene");
    });
    for (GarageTabView* tab : {&colorsTab, &decalsTab, &upgradesTab, &tiresTab}) {
        // The click passes on the tapped object, and tabClicked finds the tab from it again
        // through getTabByGameobject.
        engine::Handle<engine::GameObject> button = tab->button;
        on(buttonOf(tab->button), [this, button] { tabClicked(button.get()); });
    }
    for (const UpgradeButton& u : upgradeButtons) {
        // Copied so that each lambda owns its string and does not depend on the element of
        // upgradeButtons.
        const std::string type = u.upgradeType;
        if (u.video) on(u.button.get(), [this, type] { buttonUpgradeAD(type); });
        else on(u.button.get(), [this, type] { buttonUpgradeClicked(type); });
    }
    if (engine::ScrollView* list = colorDragScrollView.get()) {
        list->onBeginDrag.add(this, &GarageController::scrollerDragStarted);
        list->onEndDrag.add(this, &GarageController::scrollerDragFinished);
    }
    if (engine::ScrollView* list = decalDragScrollView.get()) {
        list->onBeginDrag.add(this, &GarageController::scrollerDragStarted);
        list->onEndDrag.add(this, &GarageController::scrollerDragFinished);
    }
    if (engine::ScrollView* list = tireDragScrollView.get()) {
        list->onBeginDrag.add(this, &GarageController::tireDragStarted);
        list->onEndDrag.add(this, &GarageController::tireDragFinished);
    }
}

// Hands out the application's own vector, not a copy. Pointers to its records, such as those from
// carAt, go stale if the vector reallocates.
std::vector<CarData>* GarageController::catalogue() const {
    ApplicationData* app = ApplicationData::instance();
    return app ? &app->cars : nullptr;
}

// Gives null for a missing catalogue and for any position outside it, so callers test the pointer
// instead of checking the range themselves.
CarData* GarageController::carAt(int32_t index) const {
    std::vector<CarData>* cars = catalogue();
    if (!cars || index < 0 || static_cast<size_t>(index) >= cars->size()) return nullptr;
    return &(*cars)[static_cast<size_t>(index)];
}

CarData* GarageController::currentCarData() const { return carAt(currentCarIndex); }

bool GarageController::isOwned(const CarData& car) const { return car.isPurchased(); }

int32_t GarageController::catalogueSize() const {
    std::vector<CarData>* cars = catalogue();
    return cars ? static_cast<int32_t>(cars->size()) : 0;
}

// The first match wins. An unknown model and a missing catalogue both give 0, which callers cannot
// tell from the first bike.
int32_t GarageController::positionOfModel(const std::string& model) const {
    std::vector<CarData>* cars = catalogue();
    if (!cars) return 0;
    for (size_t p = 0; p < cars->size(); ++p)
        if ((*cars)[p].model == model) return static_cast<int32_t>(p);
    return 0;
}

void GarageController::start() {
    // A screen opened before this first frame has already put its bike on show.
    if (!currentCarGO) showStoredBike();
}

void GarageController::showStoredBike() {
    currentCarIndex = positionOfModel(DataController::instance()->lastSelectedCarModel());
    // Putting the stored bike up again is no change of bike: announcing one would restart the
    // showroom's bike at its start point and cancel the roll-in of the main screen.
    storingShownBike_ = false;
    displaySelectedCar();
    storingShownBike_ = true;
}

bool GarageController::isOpen() const {
    engine::GameObject* root = containerGO.get();
    return root && root->activeSelf();
}

// The part of opening that display and ADdisplay share. It reads currentCarIndex, so that has to
// be set before the call.
void GarageController::showScreen() {
    MenuController::menuState = MenuState::CARSELECT;
    setShown(containerGO, true);
    setShown(showroomCamera, true);
    setShown(nextCarGO, true);
    setShown(previousCarGO, true);
    engine::Shader::SetGlobalTexture("_ReflectionTex", showroomReflection.path);
    CarData* car = currentCarData();
    // hide takes the purchase bar down but leaves the bike standing, so a bike that is not owned
    // needs its bar back when the screen opens again.
    if (car && !isOwned(*car)) activatePurchaseBar(currentCar.get());
    setShown(shareIconGO, true);
}

// The bike goes up before the screen, since showScreen decides on the purchase bar from the
// current record. At most one coach appears, and the one for the first purchase goes before the
// one for the first upgrade.
void GarageController::display() {
    if (!currentCarGO) showStoredBike();
    showScreen();

    CarData* car = currentCarData();
    if (!car) return;
    DataController* data = DataController::instance();
    if (data->shouldDisplayTrainerForFirstMotoBuy() && !isOwned(*car)) {
        showCoach(kCoachFirstMotoBuy, buyButtonGO.get(), 100);
    } else if (data->shouldDisplayTrainerForUpgrade() && car->maxSpeedUpgradeLevel() <= 0) {
        showCoach(kCoachFirstUpgrade, upgradesButtonGO.get(), 80);
    }
}

void GarageController::ADdisplay() {
    const int32_t n = catalogueSize();
    if (n == 0) {
        engine::Debug::LogError("GarageController: there is no bike catalogue to open the garage on");
        return;
    }
    // The bike after the highest owned one among the first ten; a catalogue that ends there
    // opens on that owned bike, and with none owned the garage opens on the first bike.
    for (int32_t p = std::min(kOfferScanTop, n - 1); p >= 0; --p) {
        const CarData* car = carAt(p);
        if (car && isOwned(*car)) {
            dd = std::min(p + 1, n - 1);
            break;
        }
    }
    if (dd < 0 || dd >= n) dd = 0;
    currentCarIndex = dd;
    showScreen();
    // Comes after showScreen, which may have set up the purchase bar while the previous model was
    // still standing; this call settles the bar for the new bike.
    displaySelectedCar();
}

// The root goes off first on purpose: closeTab then finds isOpen false and does not raise
// bottomMenuExpanded for a garage that is already closing.
void GarageController::hide() {
    setShown(containerGO, false);
    setShown(showroomCamera, false);
    deactivateAllTabs();
    disablePurchaseBar();
    setShown(nextCarGO, false);
    setShown(previousCarGO, false);
}

// An unknown model shows the first bike. The loop has no break, so of two records with the same
// model the last is shown, whereas positionOfModel returns the first.
void GarageController::displayCarModel(const std::string& model) {
    currentCarIndex = 0;
    if (std::vector<CarData>* cars = catalogue())
        for (size_t p = 0; p < cars->size(); ++p)
            if ((*cars)[p].model == model) currentCarIndex = static_cast<int32_t>(p);
    displaySelectedCar();
}

// Rebuilds the showroom for currentCarIndex. The record is checked before anything is torn down,
// so a bad index leaves the old bike standing. The new model comes next, then its items and stats,
// and last the ownership branch, which either stores the bike as selected or offers it for sale.
void GarageController::displaySelectedCar() {
    CarData* record = currentCarData();
    if (!record) {
        engine::Debug::LogError("GarageController: the catalogue has no bike at position " +
                                std::to_string(currentCarIndex) + "; the showroom stays as it is");
        return;
    }
    if (engine::GameObject* old = currentCarGO.get()) engine::Destroy(old);
    // Both handles are emptied at once, so if the new model fails to load, the rest of the class
    // sees no bike instead of the one being destroyed.
    currentCarGO.reset();
    currentCar.reset();
    // A preview belonged to the bike that is leaving.
    preview_.reset();

    engine::GameObject* bike = engine::Instantiate("Cars/" + record->model, carContainer.get());
    CarController* car = bike ? bike->GetComponent<CarController>() : nullptr;
    // A missing model does not end the method. The record is still good, so stats, badge and
    // purchase bar follow it, with car passed on as null.
    if (!car) {
        engine::Debug::LogError("GarageController: bike '" + record->model + "' has no model to show");
        if (bike) engine::Destroy(bike);
    } else {
        currentCarGO.reset(bike);
        currentCar.reset(car);
        car->SetLights(false);
        car->SetMirrors(false);
        bike->transform().setLocalPosition(engine::Vector3::zero());
        bike->transform().setLocalRotation(engine::Quaternion::identity());
    }

    // The items stored on the record are noted here and put on the fresh model further down,
    // because a newly instantiated bike does not carry the player's choices yet.
    lastSelectedUsableColor = copyOf(record->lastSelectedColor());
    lastSelectedUsableDecal = copyOf(record->lastSelectedDecal());
    lastSelectedUsableTires = copyOf(record->lastSelectedTire());
    if (car) car->turnStopsOn();

    updateCarStats();
    emptyItemLists();
    updateCarUpgrades();

    if (lastSelectedUsableDecal) setCarDecal(car, *lastSelectedUsableDecal);
    if (lastSelectedUsableTires) setCarTire(car, *lastSelectedUsableTires);
    if (lastSelectedUsableColor) setCarColor(car, *lastSelectedUsableColor);

    if (engine::Image* badge = extraLifeSprite.get())
        badge->color = record->hasExtraLife ? engine::Color::white() : engine::Color{1, 1, 1, kNoExtraLifeAlpha};

    const bool owned = isOwned(*record);
    if (engine::Image* icon = shareIcon.get()) icon->gameObject()->SetActive(owned);

    // The model can be on loan for some hours. With 5 hours left the "%1" of the translated text
    // becomes "5"; at 0 or less the notice is hidden.
    const int32_t hours = DataController::instance()->hoursLeftForFreeCar(record->model);
    if (hours > 0) {
        setShown(testDriveGO, true);
        setText(testDriveText, replaceAll(engine::Localization::translate("freecardescription"), "%1",
                                          std::to_string(hours)));
    } else {
        setShown(testDriveGO, false);
    }

    if (owned) {
        // Remembers the last owned bike shown, which buttonCancelClicked returns to from one that
        // is not owned.
        lastSelectedUsableCarIndex = currentCarIndex;
        DataController* data = DataController::instance();
        // When showStoredBike puts up the bike that is already stored, the race and multiplayer
        // data are filled directly and nothing is announced. If it had to fall back to another
        // owned bike, the models differ and the new one is stored after all.
        if (!storingShownBike_ && data->lastSelectedCarModel() == record->model) currentCarChanged(record->model);
        else data->setLastSelectedCarModel(record->model);
        disablePurchaseBar();
    } else {
        // The item tabs are for owned bikes only, as tabClicked also demands, so an open one must
        // not stay up beside the purchase bar.
        deactivateAllTabs();
        activatePurchaseBar(car);
    }
    engine::Shader::SetGlobalFloat("_Lights", 1);
    engine::Shader::SetGlobalFloat("_TrafficLights", 1);
}

void GarageController::updateCarStats() {
    const CarData* car = currentCarData();
    if (!car) return;
    const float topSpeed = car->upgradedMaxSpeed();
    const float acceleration = car->upgradedAcceleration();
    const float handling = car->upgradedHandling();
    const float braking = car->upgradedBraking();
    const float nitro = car->upgradedNitro();

    fillBar(barMaxSpeed, car->maxSpeed / kTopSpeedScale);
    fillBar(barAcceleration, car->acceleration / kAccelerationScale);
    fillBar(barHandling, car->handling / kHandlingScale);
    fillBar(barBraking, car->braking / kBrakingScale);
    fillBar(barNitro, car->nitro * kNitroScale);
    fillBar(barMaxSpeedUpgrade, topSpeed / kTopSpeedScale);
    fillBar(barAccelerationUpgrade, acceleration / kAccelerationScale);
    fillBar(barHandlingUpgrade, handling / kHandlingScale);
    fillBar(barBrakingUpgrade, braking / kBrakingScale);
    fillBar(barNitroUpgrade, nitro * kNitroScale);

    setText(barMaxSpeedValue, std::to_string(static_cast<int64_t>(engine::roundHalfEven(topSpeed))));
    setText(barAccelerationValue, percentOf(acceleration, kAccelerationScale));
    setText(barHandlingValue, percentOf(handling, kHandlingScale));
    setText(barBrakingValue, percentOf(braking, kBrakingScale));
    setText(barNitroValue, engine::Culture::number(nitro));
}

void GarageController::buttonNextCarClicked() {
    const int32_t n = catalogueSize();
    if (n == 0) return;
    deactivateAllTabs();
    playMenuSound(AudioType::UI_CLICK);
    // Wraps at the end: with twelve bikes position 11 is followed by 0. The zero test above also
    // keeps this from dividing by zero.
    currentCarIndex = (currentCarIndex + 1) % n;
    displaySelectedCar();
}

void GarageController::buttonPreviousCarClicked() {
    const int32_t n = catalogueSize();
    if (n == 0) return;
    deactivateAllTabs();
    playMenuSound(AudioType::UI_CLICK);
    // Adding n before subtracting keeps the remainder from going negative: with twelve bikes 0
    // becomes 11 % 12 = 11, while -1 % 12 would be -1, a position carAt rejects.
    currentCarIndex = (currentCarIndex + n - 1) % n;
    displaySelectedCar();
}

void GarageController::buttonNextClicked() {
    playMenuSound(AudioType::UI_CLICK);
    MenuController* menu = MenuController::instance();
    if (!menu) {
        engine::Debug::LogWarning("GarageController: no menu shell in this scene; the garage stays");
        return;
    }
    // The order matters: the old screen is hidden while menuState still names it, prevMenuState
    // saves that state before it is overwritten, and the new screen is shown once menuState names
    // it.
    menu->hideActiveScreen();
    MenuController::prevMenuState = MenuController::menuState;
    MenuController::menuState = MenuState::GANGS_MENU;
    menu->displayActiveScreen();
}

// On an owned bike this takes back a previewed item by restoring the committed one of the same
// kind. On a bike that is not owned it returns to the last owned one shown. The purchase bar goes
// away in both cases.
void GarageController::buttonCancelClicked() {
    CarData* car = currentCarData();
    if (!car) return;
    if (isOwned(*car)) {
        if (preview_) restoreCommitted(preview_->kind);
    } else {
        currentCarIndex = lastSelectedUsableCarIndex;
        displaySelectedCar();
    }
    disablePurchaseBar();
}

GarageTabView* GarageController::getTabByGameobject(const engine::GameObject* tabButton) {
    // A tab whose button is missing also yields null, so without this test a null argument would
    // match it.
    if (!tabButton) return nullptr;
    for (GarageTabView* tab : {&colorsTab, &decalsTab, &upgradesTab, &tiresTab})
        if (tab->button.get() == tabButton) return tab;
    return nullptr;
}

// A tap on the tab that is already open closes it; any other tab closes the rest first, so at most
// one panel is open. Bikes that are not owned ignore the tap without a sound.
void GarageController::tabClicked(engine::GameObject* tabButton) {
    CarData* car = currentCarData();
    if (!car || !isOwned(*car)) return;
    playMenuSound(AudioType::UI_CLICK);
    GarageTabView* tab = getTabByGameobject(tabButton);
    if (!tab) {
        engine::Debug::LogWarning("GarageController: the tapped object is no tab button");
        return;
    }
    engine::GameObject* panel = tab->container.get();
    if (panel && panel->activeSelf()) {
        closeTab(*tab);
        return;
    }
    // Closing an open tab raises bottomMenuExpanded with false, so it has to come before openTab
    // raises it with true.
    deactivateAllTabs();
    startRoutine(openTab(tab));
}

void GarageController::deactivateAllTabs() {
    for (GarageTabView* tab : {&colorsTab, &decalsTab, &upgradesTab, &tiresTab}) closeTab(*tab);
}

// Refreshes the tab's list and moves it to its start before the panel is shown, so the player does
// not see old entries or an old scroll position. The tab pointer refers to a member of this
// controller and is valid only as long as the controller is.
engine::Routine GarageController::openTab(GarageTabView* tab) {
    bottomMenuExpanded.raise(true);
    switch (tab->type) {
        case GarageTabType::Tires:
            updateCarTires();
            disablePurchaseBar();
            moveListToStart(tireDragScrollView);
            break;
        case GarageTabType::Decal:
            updateCarDecals();
            disablePurchaseBar();
            moveListToStart(decalDragScrollView);
            break;
        case GarageTabType::Color:
            updateCarColors();
            disablePurchaseBar();
            moveListToStart(colorDragScrollView);
            break;
        case GarageTabType::Upgrades:
            break;
    }
    // Upgrades keeps the stats panel in view, so the bars can be watched while upgrading, but it
    // takes no touches. The item tabs hide that panel instead.
    if (tab->type == GarageTabType::Upgrades) {
        setShown(carProperties, true);
        disablePurchaseBar();
        setStatsTakeTouches(false);
        if (DataController::instance()->shouldDisplayTrainerForUpgrade()) {
            engine::Text* coins = upgradeMaxSpeedCoinLabel.get();
            // The coach points at the object that holds the price label, or gets null when the
            // label is missing.
            showCoach(kCoachFirstUpgrade, coins ? coins->gameObject()->parent() : nullptr, 100);
        }
        updateBtns();
    } else {
        setShown(carProperties, false);
    }
    setShown(tab->container, true);
    setShown(tab->highlight, true);
    if (engine::Image* icon = tab->icon.get()) icon->color = selectedTabColor;
    // The wait comes after all the work, so nothing here depends on the next frame. It is the only
    // thing that makes this function a coroutine, so removing it would mean returning a Routine
    // some other way.
    co_await engine::NextFrame{};
}

// Undoes what openTab set up and brings the stats panel back. A tab that is already closed is left
// alone, so deactivateAllTabs can go through all four without raising bottomMenuExpanded for those
// that were not open.
void GarageController::closeTab(GarageTabView& tab) {
    engine::GameObject* panel = tab.container.get();
    if (!panel || !panel->activeSelf()) return;
    panel->SetActive(false);
    setShown(tab.highlight, false);
    if (engine::Image* icon = tab.icon.get()) icon->color = normalTabColor;
    setShown(carProperties, true);
    setStatsTakeTouches(true);
    if (isOpen()) bottomMenuExpanded.raise(false);
}

// Both flags change together: interactable governs the controls on the panel, and blocksRaycasts
// decides whether the panel catches touches or lets them through to what lies behind it.
void GarageController::setStatsTakeTouches(bool take) {
    engine::GameObject* panel = carProperties.get();
    engine::CanvasGroup* group = panel ? panel->GetComponent<engine::CanvasGroup>() : nullptr;
    if (!group) return;
    group->interactable = take;
    group->blocksRaycasts = take;
}

// A missing list or a list without content is skipped. Only the position of the content is set; a
// glide of the list still under way is not stopped here.
void GarageController::moveListToStart(const engine::Handle<engine::ScrollView>& list) {
    engine::ScrollView* view = list.get();
    if (engine::RectTransform* content = view ? view->content.get() : nullptr) content->anchoredPosition = kListStart;
}

// The model passed in is ignored. The data comes from currentCarIndex, so the index must already
// point at the new bike when the event is raised, as it does in displaySelectedCar.
void GarageController::currentCarChanged(const std::string&) {
    CarData* car = currentCarData();
    if (!car) return;
    ApplicationData::playerCar = car->model;
    // The stats go in as top speed, braking, handling, acceleration and nitro, which is not the
    // order updateCarStats uses. They are all plain numbers, so a swapped pair would still
    // compile.
    MultiplayerConnection::CarData =
        MultiPlayerCarData(car->model, car->currentPR(), indexOf(car->lastSelectedColor()),
                           indexOf(car->lastSelectedDecal()), indexOf(car->lastSelectedTire()), car->upgradedMaxSpeed(),
                           car->upgradedBraking(), car->upgradedHandling(), car->upgradedAcceleration(),
                           car->upgradedNitro());
}

// The flag is static and is read by the camera's lateUpdate, so a finger scrolling a list does not
// also turn the bike. It must be cleared when the drag ends, or the camera would stay deaf to
// touches.
void GarageController::scrollerDragStarted() { isScrollerDragging = true; }
void GarageController::scrollerDragFinished() { isScrollerDragging = false; }
// The tire list has its own pair of handlers, with the same effect on the same flag.
void GarageController::tireDragStarted() { isScrollerDragging = true; }
void GarageController::tireDragFinished() { isScrollerDragging = false; }

// Goes through a MenuScreens hook, so the garage does not need to know the coach screen itself.
// The last two arguments are the same for each coach the garage shows.
void GarageController::showCoach(int32_t occasion, engine::GameObject* target, float radius) {
    MenuScreens::call(MenuScreens::displayCoach, "coach", occasion, target, radius, true, 0.0f);
}
