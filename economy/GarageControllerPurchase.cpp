/*
 * Sells bikes and garage items for coins, and gives a discount or a free bike in return for a
 * watched video. An activatePurchaseBar overload opens the bar for what is on show,
 * buttonBuyClicked picks the outcome, and buyBike or buyItem records the purchase, takes the coins
 * and closes the bar through disablePurchaseBar. Video answers arrive later through callbacks, so
 * these carry the model or position asked for instead of reading the selection again. preview_
 * ties item purchases together: it is set when the bar opens and must last until the item's kind
 * has been read.
 */
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "economy/GarageController.h"
#include "economy/GarageParts.h"
#include "menus/MenuSound.h"
#include "menus/SharedMenusController.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"
#include "services/OrvelSDK.h"
#include "services/VideoRewardBox.h"

using namespace garage;

namespace {

bool stored(const std::string& key) { return engine::PlayerPrefs::store().hasKey(key); }

// The presence of the key closes the offer, whatever number is stored under it.
bool freeCarOfferClosed() { return stored(PlayerKeys::keyText(adCar::Keys::CloseFreeCar.key)); }

bool discountEarned(const std::string& model) { return stored(GarageController::Keys::discount(model).key); }

// The bike and item prices: "N0" and the coin sign after it.
std::string priceText(int32_t price) { return engine::Culture::groupedInt(price) + "\u00a9"; }

}  // namespace

// Next and buy take opposite states from one flag, so opening the bar also blocks moving on with
// the next button.
void GarageController::showPurchaseBar(bool open) {
    setShown(nextButtonGO, !open);
    setShown(buyButtonGO, open);
}

// The argument is not read: price and discount come from currentCarData(), so the selection must
// be in place before the call. The tab buttons hidden here come back in disablePurchaseBar.
void GarageController::activatePurchaseBar(CarController*) {
    CarData* car = currentCarData();
    if (!car) return;
    setShown(purchasePriceContainerGO, true);
    if (discountEarned(car->model)) {
        // Once per record and run: the lowered price is what every later reading sees.
        if (!car->isDiscount) {
            // The cast drops the fraction, so a product of 7999.6 becomes 7999. The isDiscount
            // flag set next keeps a second opening of the bar from multiplying the lowered price
            // again.
            car->price = static_cast<int32_t>(static_cast<float>(car->price) * kDiscountFactor);
            car->isDiscount = true;
            // The upgrade prices follow the bike's price; the rows were written before it fell.
            updateCarUpgrades();
        }
        setShown(disCountText, true);
    } else {
        setShown(disCountText, false);
    }
    setText(purchasePrice, priceText(car->price));
    for (GarageTabView* tab : {&colorsTab, &decalsTab, &tiresTab, &upgradesTab}) setShown(tab->button, false);
    showPurchaseBar(true);
    showFreeCarOffer();
}

// An item that is neither a color nor a decal counts as a tire. The kind goes into preview_, from
// which buyItem learns what it sells and disablePurchaseBar learns which committed look to
// restore.
void GarageController::activatePurchaseBar(GarageItem* item) {
    CarData* car = currentCarData();
    if (!car || !item) return;
    const ItemKind kind = dynamic_cast<CarColor*>(item)   ? ItemKind::Color
                          : dynamic_cast<CarDecal*>(item) ? ItemKind::Decal
                                                          : ItemKind::Tire;
    preview_ = Preview{kind, item->index};
    showPurchaseBar(true);
    showFreeCarOffer();
}

// Offers the free bike at one position only: the one just above the highest owned bike within the
// scanned range. Once the offer is closed the button is left as it is.
void GarageController::showFreeCarOffer() {
    if (freeCarOfferClosed()) return;
    const int32_t n = catalogueSize();
    // Position 0 and positions above kOfferScanTop are never offered.
    if (currentCarIndex > kOfferScanTop || currentCarIndex < 1) {
        setShown(adFreeCarBtn, false);
        return;
    }
    // Scans downwards so that the first owned bike found is the highest. If that is position 3, mm
    // becomes 4 and the button shows at 4 alone. If it is kOfferScanTop itself, mm lies beyond the
    // range and no position matches.
    for (int32_t p = std::min(kOfferScanTop, n - 1); p >= 1; --p) {
        const CarData* c = carAt(p);
        if (c && isOwned(*c)) {
            mm = p + 1;
            break;
        }
    }
    setShown(adFreeCarBtn, currentCarIndex == mm);
}

// Undoes both activatePurchaseBar overloads, and also serves as the last step of a purchase.
void GarageController::disablePurchaseBar() {
    setShown(purchasePriceContainerGO, false);
    for (GarageTabView* tab : {&colorsTab, &decalsTab, &tiresTab, &upgradesTab}) setShown(tab->button, true);
    setShown(nextButtonGO, true);
    setShown(buyButtonGO, false);
    setShown(adFreeCarBtn, false);
    // Puts back the committed look of the previewed kind, so a purchase has to be committed before
    // this runs. The reset comes second because the kind is still needed here.
    if (preview_) restoreCommitted(preview_->kind);
    preview_.reset();
}

// Settles one tap in a fixed order: buy if the coins suffice, else offer the discount video for a
// bike that has not had it, else open the coin store. With 8000 coins and a bike at 10000, the
// first tap opens the discount box; if the lowered price is still above 8000, the next tap opens
// the store.
void GarageController::buttonBuyClicked() {
    CarData* car = currentCarData();
    if (!car) return;
    DataController* data = DataController::instance();
    const bool owned = isOwned(*car);
    GarageItem* item = currentGarageItem();
    if (!owned && data->coins() >= car->price) {
        buyBike(*car);
        return;
    }
    if (owned && !item) {
        // The buy button shows only while something is for sale; a stray tap buys nothing.
        engine::Debug::LogWarning("GarageController: nothing is for sale on an owned bike without a preview");
        return;
    }
    if (owned && data->coins() >= item->price) {
        buyItem(*car, *item);
        return;
    }
    // Items have no discount, so a player short of coins for an item skips this box and goes on to
    // the store.
    if (!owned && !discountEarned(car->model)) {
        setShown(disCountBox, true);
        return;
    }
    if (SharedMenusController* bar = SharedMenusController::instance()) bar->buttonCoinClicked();
    else engine::Debug::LogWarning("GarageController: no top bar in this scene; the coin store does not open");
}

// Expects the caller to have checked ownership and coins; neither is tested again here.
void GarageController::buyBike(CarData& car) {
    DataController* data = DataController::instance();
    const int32_t price = car.price;
    // True from position kOfferScanTop upwards. Buying such a bike writes the key that
    // freeCarOfferClosed looks for, which ends the free bike offer.
    if (currentCarIndex > kOfferScanTop - 1) PlayerKeys::write(adCar::Keys::CloseFreeCar, 1);
    OrvelSDK::commonLog("car_buy", "");
    car.setIsPurchased(true);
    lastSelectedUsableCarIndex = currentCarIndex;
    data->setLastSelectedCarModel(car.model);
    data->removeCoins(price, CoinTransactionType::CARPURCHASE);
    disablePurchaseBar();
    playMenuSound(AudioType::UI_PURCHASE);
    startRoutine(firstPurchaseCoachStep());
    if (!selfMotoCoachModel.empty() && car.model == selfMotoCoachModel) showCoach(kCoachSelfMoto, nullptr, 60);

    ApplicationData* app = ApplicationData::instance();
    Kestrona::Analytics::Analytics::LogEvent(
        "bikePurchased", {{"bike_id", car.model},
                          {"player_level", std::to_string(data->playerLevel())},
                          {"max_map", app ? app->GetLastUnlockedArea() : std::string()},
                          {"max_race", app ? app->GetLastUnlockedRace() : std::string()},
                          {"max_level_id", car.model}});
}

// Like buyBike, relies on buttonBuyClicked for the coin check. The item is recorded for this
// bike's model, so the same item on another model is a separate purchase.
void GarageController::buyItem(CarData& car, GarageItem& item) {
    DataController* data = DataController::instance();
    data->setGarageItemPurchased(car.model, item);
    data->removeCoins(item.price, CoinTransactionType::GARAGEITEM);
    // The cell may be gone or lack some of these children; the purchase counts all the same.
    if (engine::GameObject* cell = item.cell.get()) {
        if (engine::RectTransform* image = GetChild::RectTransform(cell, "image"))
            image->sizeDelta = {kItemImageWidth, kItemImageHeight};
        if (engine::GameObject* purchase = GetChild::Object(cell, "purchase")) purchase->SetActive(false);
        if (engine::Text* price = GetChild::Text(cell, "price")) price->text.clear();
    }
    // Has to be read before disablePurchaseBar clears preview_. Without a preview the item is
    // handled as a color.
    const ItemKind kind = preview_ ? preview_->kind : ItemKind::Color;
    const bool signedIn = KestronaTools::PGS::IsSignedIn();
    switch (kind) {
        case ItemKind::Color:
            OrvelSDK::commonLog("car_spraying", "");
            if (signedIn) KestronaTools::PGS::IncrementEvent(gameServiceIds().paintEvent, 1);
            break;
        case ItemKind::Decal:
            OrvelSDK::commonLog("car_paster", "");
            if (signedIn) KestronaTools::PGS::IncrementEvent(gameServiceIds().decalEvent, 1);
            break;
        case ItemKind::Tire:
            OrvelSDK::commonLog("car_tyre_spraying", "");
            if (signedIn) KestronaTools::PGS::IncrementEvent(gameServiceIds().paintEvent, 1);
            break;
    }
    // Commits before the bar closes: disablePurchaseBar restores the committed look, which must by
    // now be the new item.
    commitItem(kind, item);
    disablePurchaseBar();
    playMenuSound(AudioType::UI_PURCHASE);
    currentCarChanged({});
}

void GarageController::disCountAD() {
    CarData* car = currentCarData();
    if (!car) return;
    // The discount goes to the bike that was shown when the video was asked for.
    const std::string model = car->model;
    engine::Handle<GarageController> self(this);
    // The callback may run after this garage is gone. The discount key is then written directly,
    // so the reward is kept and the price falls when the bike is next shown for sale.
    if (!videos_.askVideo(kDiscountVideo, [self, model](bool watched) {
            if (GarageController* g = self.get()) g->discountAnswered(model, watched);
            else if (watched) PlayerKeys::write(Keys::discount(model), 1);
        }))
        return;
    OrvelSDK::commonLog("subsidy_video", "");
}

// Applies the answer to the bike on show now, unlike the callback in disCountAD, which keeps its
// own model.
void GarageController::CarDisCount(bool isTrue) {
    if (CarData* car = currentCarData()) discountAnswered(car->model, isTrue);
}

// The box closes whether or not the video was watched.
void GarageController::discountAnswered(const std::string& model, bool watched) {
    if (watched) {
        PlayerKeys::write(Keys::discount(model), 1);
        CarData* car = currentCarData();
        // Reopening the bar is what lowers the price and redraws it. It is skipped if the player
        // has moved to another bike, whose bar must not change, or already owns this one.
        if (car && car->model == model && !isOwned(*car)) activatePurchaseBar(currentCar.get());
    }
    closeBox();
}

void GarageController::closeBox() { setShown(disCountBox, false); }

void GarageController::FreeBtnAD() {
    // The free bike is the one that was shown when the video was asked for.
    const int32_t index = currentCarIndex;
    engine::Handle<GarageController> self(this);
    // With the garage gone, the bike is still given through giveFreeCar; the sound, coach and bar
    // updates of freeCarAnswered are left out.
    if (!videos_.askVideo(kFreeCarVideo, [self, index](bool watched) {
            if (GarageController* g = self.get()) g->freeCarAnswered(index, watched);
            else if (watched) giveFreeCar(index);
        }))
        return;
    OrvelSDK::commonLog("car_video", "");
}

void GarageController::FreeCar(bool isTrue) { freeCarAnswered(currentCarIndex, isTrue); }

// Needs no live garage, as the video callback may call it without one, so it changes only saved
// data and the catalogue record. No coins are taken. Returns null if nothing was given.
CarData* GarageController::giveFreeCar(int32_t index) {
    std::vector<CarData>* cars = ApplicationData::instance() ? &ApplicationData::instance()->cars : nullptr;
    if (!cars || index < 0 || index >= static_cast<int32_t>(cars->size())) {
        engine::Debug::LogError("GarageController: the free bike at position " + std::to_string(index) +
                                " is no longer in the catalogue; nothing is given");
        return nullptr;
    }
    CarData* car = &(*cars)[static_cast<size_t>(index)];
    PlayerKeys::write(Keys::lastADcarIndex, index);
    car->setIsPurchased(true);
    DataController::instance()->setLastSelectedCarModel(car->model);
    return car;
}

// Completes a free bike the way buyBike completes a paid one, but without charging coins.
void GarageController::freeCarAnswered(int32_t index, bool watched) {
    if (!watched) return;
    CarData* car = giveFreeCar(index);
    if (!car) return;
    lastSelectedUsableCarIndex = index;
    // If another bike is on show by now, its purchase bar has to stay open.
    if (index == currentCarIndex) disablePurchaseBar();
    playMenuSound(AudioType::UI_PURCHASE);
    startRoutine(firstPurchaseCoachStep());
    if (!selfMotoCoachModel.empty() && car->model == selfMotoCoachModel) showCoach(kCoachSelfMoto, nullptr, 60);
}

// Runs after a delay, so it reads the selection afresh: the hint appears only if the bike on show
// then is the configured first purchase. An empty configured model turns it off.
engine::Routine GarageController::firstPurchaseCoachStep() {
    co_await engine::WaitForSeconds{kFirstPurchaseCoachDelay};
    const CarData* car = currentCarData();
    if (!car || firstPurchaseCoachModel.empty() || car->model != firstPurchaseCoachModel) co_return;
    DataController* data = DataController::instance();
    data->setShouldDisplayTrainerForFirstMotoBuy(false);
    // The flag is cleared below, so this hint is shown once.
    if (!data->shouldDisplayFirstRaceFromGarage()) co_return;
    data->setShouldDisplayFirstRaceFromGarage(false);
    engine::GameObject* next = nextButtonGO.get();
    engine::GameObject* image = next && !next->children().empty() ? next->children().front().get() : nullptr;
    showCoach(kCoachFirstRaceFromGarage, image, 100);
}
