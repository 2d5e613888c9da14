/*
 * Raises the five statistics of an owned bike, paid for with coins or with a watched video. The
 * kKinds table joins each statistic to its record members, log names and widgets, so the handlers
 * work on a row instead of repeating themselves per statistic. A coin upgrade is charged and
 * applied at once in buttonUpgradeClicked. A video upgrade is stored as a delegate by
 * buttonUpgradeAD and run when the answer arrives, through adUpgrade if the garage still exists.
 * Both paths end by refreshing the labels and video buttons.
 */
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "economy/EconomyScreens.h"
#include "economy/GarageController.h"
#include "economy/GarageParts.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "platform/Culture.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "services/OrvelSDK.h"

using namespace garage;

namespace {

// One upgradeable statistic: its level, limit, price and increase on the bike record, its logs
// and its widgets on the garage.
struct UpgradeKind {
    const char* type;
    // Pointers to members, applied to a record as (car.*kind.level)(). A new statistic needs a
    // full row, since the loops use these entries without null checks.
    int32_t (CarData::*level)() const;
    int32_t CarData::*maximum;
    int32_t (CarData::*price)() const;
    void (CarData::*increase)();
    const char* coinsLog;
    const char* videoLog;
    engine::Handle<engine::Text> GarageController::*levelLabel;
    engine::Handle<engine::Text> GarageController::*coinLabel;
    engine::Handle<engine::GameObject> GarageController::*videoButton;
};

// In the order the rows are refreshed; the last one, nitro, takes any other text.
const UpgradeKind kKinds[] = {
    {"maxSpeed", &CarData::maxSpeedUpgradeLevel, &CarData::maxSpeedMaxUpgrades, &CarData::upgradeMaxSpeedPrice,
     &CarData::increaseMaxSpeedUpgradeLevel, "topspeed_gold", "topspeed_video", &GarageController::upgradeMaxSpeedPercent,
     &GarageController::upgradeMaxSpeedCoinLabel, &GarageController::maxSpeedADGO},
    {"acceleration", &CarData::accelerationUpgradeLevel, &CarData::accelerationMaxUpgrades,
     &CarData::upgradeAccelerationPrice, &CarData::increaseAccelerationUpgradeLevel, "speedup_gold", "speedup_video",
     &GarageController::upgradeAccelerationPercent, &GarageController::upgradeAccelerationCoinLabel,
     &GarageController::accelerationADGO},
    {"handling", &CarData::handlingUpgradeLevel, &CarData::handlingMaxUpgrades, &CarData::upgradeHandlingPrice,
     &CarData::increaseHandlingUpgradeLevel, "control_gold", "control_video", &GarageController::upgradeHandlingPercent,
     &GarageController::upgradeHandlingCoinLabel, &GarageController::handlingADGO},
    {"braking", &CarData::brakingUpgradeLevel, &CarData::brakingMaxUpgrades, &CarData::upgradeBrakingPrice,
     &CarData::increaseBrakingUpgradeLevel, "brake_gold", "brake_video", &GarageController::upgradeBrakingPercent,
     &GarageController::upgradeBrakingCoinLabel, &GarageController::brakingADGO},
    {"nitro", &CarData::nitroUpgradeLevel, &CarData::nitroMaxUpgrades, &CarData::upgradeNitroPrice,
     &CarData::increaseNitroUpgradeLevel, "nitrogen_gold", "nitrogen_video", &GarageController::upgradeNitroPercent,
     &GarageController::upgradeNitroCoinLabel, &GarageController::NitroADGO},
};
// Bound by position: a row added before nitro shifts this index. upgradeCoach depends on rows 0
// and 1 in the same way.
const UpgradeKind& kNitro = kKinds[4];

// Unknown text is not rejected but treated as nitro, so a misspelt type from a button upgrades
// nitro.
const UpgradeKind& kindOf(const std::string& upgradeType) {
    for (const UpgradeKind& k : kKinds)
        if (upgradeType == k.type) return k;
    return kNitro;
}

// A level above the limit also counts as full, so a lowered limit in the data cannot reopen
// upgrades.
bool atMaximum(const CarData& car, const UpgradeKind& kind) { return (car.*kind.level)() >= car.*kind.maximum; }

// Upgrade prices: the coin sign, then "N0".
std::string upgradePriceText(int32_t price) { return "\u00a9" + engine::Culture::groupedInt(price); }

}  // namespace

// Redraws the rows from the record and changes no data, so it must be called again after a level
// or price changes. Level 3 of 5 reads "3/5".
void GarageController::updateCarUpgrades() {
    CarData* car = currentCarData();
    if (!car) return;
    for (const UpgradeKind& kind : kKinds) {
        const int32_t level = (car->*kind.level)();
        const int32_t maximum = car->*kind.maximum;
        setText(this->*kind.levelLabel, std::to_string(level) + "/" + std::to_string(maximum));
        if (engine::Text* coins = (this->*kind.coinLabel).get()) {
            // At the limit there is no next level to price, so the label turns into a gray "done".
            if (level < maximum) {
                coins->text = upgradePriceText((car->*kind.price)());
                coins->color = GameColors::coinColor;
            } else {
                coins->text = engine::Localization::translate("done");
                coins->color = GameColors::grayColor;
            }
        }
    }
    // A bike with no nitro hides its row, its property display and its video button together.
    const bool hasNitro = car->nitro > 0;
    setShown(NitroADGO, hasNitro);
    setShown(upgradeNitroGO, hasNitro);
    setShown(propertiesNitroGO, hasNitro);
    setText(carPRValue, std::to_string(car->currentPR()) + "/" + std::to_string(car->maxPR()));
}

// A two-step hint for the first upgrades. Tapping top speed points to the acceleration price;
// tapping acceleration points to the next button and ends the hints. Other statistics leave the
// hint state alone.
void GarageController::upgradeCoach(const std::string& upgradeType) {
    DataController* data = DataController::instance();
    if (!data->shouldDisplayTrainerForUpgrade()) return;
    const UpgradeKind& kind = kindOf(upgradeType);
    // Compares addresses, which works because kindOf returns a reference into kKinds and never a
    // copy.
    if (&kind == &kKinds[0]) {
        engine::Text* coins = upgradeAccelerationCoinLabel.get();
        showCoach(kCoachFirstUpgrade, coins ? coins->gameObject()->parent() : nullptr, 60);
    } else if (&kind == &kKinds[1]) {
        engine::GameObject* next = nextButtonGO.get();
        showCoach(kCoachFirstUpgrade, next && !next->children().empty() ? next->children().front().get() : nullptr, 60);
        data->setShouldDisplayTrainerForUpgrade(false);
    }
}

// Buys one level with coins. With too few coins the record stays as it was, though the log and the
// coach step have already run.
void GarageController::buttonUpgradeClicked(const std::string& upgradeType) {
    CarData* car = currentCarData();
    if (!car || !isOwned(*car)) return;
    const UpgradeKind& kind = kindOf(upgradeType);
    // The log order differs by kind: nitro is logged only below its limit, the others on each tap
    // on an owned bike.
    if (&kind != &kNitro) {
        OrvelSDK::commonLog(kind.coinsLog, "");
        if (atMaximum(*car, kind)) return;
    } else {
        if (atMaximum(*car, kind)) return;
        OrvelSDK::commonLog(kind.coinsLog, "");
    }
    // Taken before the level rises, so the charge is the price of the step being bought.
    const int32_t price = (car->*kind.price)();
    upgradeCoach(upgradeType);
    DataController* data = DataController::instance();
    if (data->coins() >= price) {
        data->removeCoins(price, CoinTransactionType::CARUPGRADE);
        (car->*kind.increase)();
        updateCarStats();
        updateCarUpgrades();
        currentCarChanged({});
        playMenuSound(AudioType::UI_PURCHASE);
    }
    // Runs after a failed purchase too; after a successful one it hides the video button of a
    // statistic that has just reached its limit.
    updateBtns();
}

// Takes no coins and raises nothing itself: it only prepares the upgrade that the video's answer
// will run.
void GarageController::buttonUpgradeAD(const std::string& upgradeType) {
    CarData* car = currentCarData();
    if (!car || !isOwned(*car)) return;
    const UpgradeKind& kind = kindOf(upgradeType);
    OrvelSDK::commonLog(kind.videoLog, "");
    // Bound to this bike and statistic, which may no longer be on show when the video ends, and
    // held to the maximum then: the button shows only below it, but the level may have risen since.
    // A second ask before the answer replaces the first: the one video pays the last ask once.
    const std::string model = car->model;
    // The pointer stays valid in the delegate because kKinds lives as long as the program.
    const UpgradeKind* chosen = &kind;
    increaseUpgradeLevelDelegate = [model, chosen] {
        CarData* record = ApplicationData::getCarWithModel(model);
        // The model is compared again so that a lookup answering with some other bike cannot
        // receive the level.
        if (!record || record->model != model) {
            engine::Debug::LogError("GarageController: bike '" + model + "' is gone; the video upgrade is lost");
            return false;
        }
        if (atMaximum(*record, *chosen)) {
            engine::Debug::LogWarning("GarageController: " + std::string(chosen->type) + " of '" + model +
                                      "' is already at its maximum; the video adds no level");
            return false;
        }
        (record->*chosen->increase)();
        return true;
    };
    *upgradeAsk_ = increaseUpgradeLevelDelegate;
    upgradeCoach(upgradeType);
    // While the video is out the kit is not asked again; its answer pays the ask above.
    if (videos_.videoPending(kUpgradeVideo)) return;
    engine::Handle<GarageController> self(this);
    // Shared with the callback, so the ask outlives the garage. Because the callback reads *ask
    // only when the video ends, a later tap that overwrites it is the one that gets paid.
    std::shared_ptr<IncreaseUpgradeLevelDelegate> ask = upgradeAsk_;
    videos_.askVideo(kUpgradeVideo, [self, ask](bool watched) {
        // With the garage alive, adUpgrade runs the delegate and refreshes the screen; without it,
        // the shared copy is run and only the record changes.
        if (GarageController* g = self.get()) {
            g->adUpgrade(watched);
        } else if (watched && *ask) {
            (*ask)();
        }
        *ask = nullptr;
    });
}

// An unwatched video changes nothing. The shared ask is emptied before the delegate runs, so the
// same ask is not left there to be paid again.
void GarageController::adUpgrade(bool isTrue) {
    if (!isTrue || !increaseUpgradeLevelDelegate) return;
    *upgradeAsk_ = nullptr;
    // False means no level was added, so there is no sound and no redraw beyond the video buttons.
    if (!increaseUpgradeLevelDelegate()) {
        updateBtns();
        return;
    }
    updateCarStats();
    updateCarUpgrades();
    currentCarChanged({});
    playMenuSound(AudioType::UI_PURCHASE);
    updateBtns();
}

// Offers a video only for statistics still below their limit on the bike on show.
void GarageController::updateBtns() {
    CarData* car = currentCarData();
    if (!car) return;
    for (const UpgradeKind& kind : kKinds) setShown(this->*kind.videoButton, !atMaximum(*car, kind));
}

// "No" has no action of its own; "yes" opens the store on coins.
void GarageController::displayInsufficentCreditsForUpgradeMessage(int32_t coinsNeeded) {
    PopupController::display(engine::Localization::translate("warning"),
                             engine::Localization::translate("notenoughcoinsforupgrade"));
    PopupController::addButton(engine::Localization::translate("no"), nullptr, PopupButtonColor::GRAY);
    PopupController::addButton(
        engine::Localization::translate("yes"),
        [coinsNeeded] {
            MenuScreens::call(MenuScreens::displayStore, "store", StoreTypes::Coin);
            // Starts at a shortfall of 20000: 19999 opens just the store, 20000 also calls the
            // coins tab. The store has to be opened first.
            if (coinsNeeded > 19999) MenuScreens::call(EconomyScreens::storeTabCoinsClicked, "store coins tab", true);
        },
        PopupButtonColor::YELLOW);
}
