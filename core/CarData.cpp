/*
 * Turns a bike's catalogue values and the player's stored upgrade levels into statistics, ratings
 * and upgrade prices. Levels, ownership and chosen looks are read from the data store by `model`
 * at each call, so a result changes as soon as the store does. Current, next and full statistics
 * share one formula and differ in the level and multiplier they pass. CachedCarData freezes the
 * results for a race.
 */
#include "core/CarData.h"

#include <cmath>

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace {
// Top speed gains 0.031 per step at the stored level but 0.03 in the next and full values.
constexpr float kMaxSpeedMultiplier = 0.031f;
constexpr float kMultiplier = 0.03f;

// Fetched at each call and not kept, because a later store object may replace the earlier one.
DataController& store() { return *DataController::instance(); }

// Turns a stored index into a pointer into `items`, valid only while that vector is unchanged.
// With three items, a stored 3 or -1 gives the first one and logs a warning at each call; the
// stored index itself is not corrected.
template <typename Item>
const Item* selectedItem(const std::vector<Item>& items, int32_t stored, const std::string& model, const char* kind) {
    if (items.empty()) return nullptr;
    if (stored < 0 || static_cast<size_t>(stored) >= items.size()) {
        engine::Debug::LogWarning("Bike '" + model + "' has no " + kind + " " + std::to_string(stored) +
                                  ", using its first " + kind);
        return &items.front();
    }
    return &items[static_cast<size_t>(stored)];
}
}  // namespace

// The item indexes set here are what the setLastSelected methods store and the lastSelected
// methods later use as array positions. Numbering must therefore be repeated if an array is
// reordered.
void CarData::number(int32_t position) {
    index = position;
    for (size_t i = 0; i < availableTires.size(); ++i) availableTires[i].index = static_cast<int32_t>(i);
    for (size_t i = 0; i < availableColors.size(); ++i) availableColors[i].index = static_cast<int32_t>(i);
    for (size_t i = 0; i < availableDecals.size(); ++i) availableDecals[i].index = static_cast<int32_t>(i);
}

// Levels are not kept in the bike: each call asks the store by `model`, so two bikes with the same
// model text would share their upgrades.
int32_t CarData::maxSpeedUpgradeLevel() const { return store().getMaxSpeedUpgradeLevelForCar(model); }
int32_t CarData::brakingUpgradeLevel() const { return store().getBrakingUpgradeLevelForCar(model); }
int32_t CarData::handlingUpgradeLevel() const { return store().getHandlingUpgradeLevelForCar(model); }
int32_t CarData::accelerationUpgradeLevel() const { return store().getAccelerationUpgradeLevelForCar(model); }
int32_t CarData::nitroUpgradeLevel() const { return store().getNitroUpgradeLevelForCar(model); }
void CarData::increaseMaxSpeedUpgradeLevel() { store().increaseMaxSpeedUpgradeLevel(model); }
void CarData::increaseBrakingUpgradeLevel() { store().increaseBrakingSpeedUpgradeLevel(model); }
// The store names differ from the ones here: handling goes up through its strafe speed operation,
// and braking through its braking speed operation.
void CarData::increaseHandlingUpgradeLevel() { store().increaseStrafeSpeedUpgradeLevel(model); }
void CarData::increaseAccelerationUpgradeLevel() { store().increaseAccelerationUpgradeLevel(model); }
void CarData::increaseNitroUpgradeLevel() { store().increaseNitroUpgradeLevel(model); }

// Shared by every statistic except nitro. For example, braking at level 2 gains 2 x 250 x 0.03 =
// 15 over its base, and acceleration at level 2 gains 2 x 100 x 0.03 = 6. Level 0 gives the base
// unchanged.
float CarData::upgradedStat(float base, int32_t level, float factor, float multiplier) {
    // Single precision in the written order: level as float, times factor, times multiplier, plus base.
    float gain = static_cast<float>(level) * factor;
    gain = gain * multiplier;
    return base + gain;
}

float CarData::upgradedMaxSpeed() const {
    return upgradedStat(maxSpeed, maxSpeedUpgradeLevel(), maxSpeedUpgradeFactor, kMaxSpeedMultiplier);
}
float CarData::upgradedBraking() const {
    return upgradedStat(braking, brakingUpgradeLevel(), brakingUpgradeFactor, kMultiplier);
}
float CarData::upgradedHandling() const {
    return upgradedStat(handling, handlingUpgradeLevel(), handlingUpgradeFactor, kMultiplier);
}
float CarData::upgradedAcceleration() const {
    return upgradedStat(acceleration, accelerationUpgradeLevel(), accelerationUpgradeFactor, kMultiplier);
}
// Nitro has no factor or multiplier: each level adds exactly 1.
float CarData::upgradedNitro() const { return nitro + static_cast<float>(nitroUpgradeLevel()); }

// The next values use the stored level plus one and do not cap it at the maximum, so a caller has
// to check for a fully upgraded statistic first.
float CarData::nextUpgradedMaxSpeed() const {
    return upgradedStat(maxSpeed, maxSpeedUpgradeLevel() + 1, maxSpeedUpgradeFactor, kMultiplier);
}
float CarData::nextUpgradedBraking() const {
    return upgradedStat(braking, brakingUpgradeLevel() + 1, brakingUpgradeFactor, kMultiplier);
}
float CarData::nextUpgradedHandling() const {
    return upgradedStat(handling, handlingUpgradeLevel() + 1, handlingUpgradeFactor, kMultiplier);
}
float CarData::nextUpgradedAcceleration() const {
    return upgradedStat(acceleration, accelerationUpgradeLevel() + 1, accelerationUpgradeFactor, kMultiplier);
}
float CarData::nextUpgradedNitro() const { return nitro + static_cast<float>(nitroUpgradeLevel() + 1); }

// The full values take their level from the catalogue maximum and do not read the store, so they
// are the same for every player.
float CarData::maxUpgradedMaxSpeed() const {
    return upgradedStat(maxSpeed, maxSpeedMaxUpgrades, maxSpeedUpgradeFactor, kMultiplier);
}
float CarData::maxUpgradedBraking() const {
    return upgradedStat(braking, brakingMaxUpgrades, brakingUpgradeFactor, kMultiplier);
}
float CarData::maxUpgradedHandling() const {
    return upgradedStat(handling, handlingMaxUpgrades, handlingUpgradeFactor, kMultiplier);
}
float CarData::maxUpgradedAcceleration() const {
    return upgradedStat(acceleration, accelerationMaxUpgrades, accelerationUpgradeFactor, kMultiplier);
}
float CarData::maxUpgradedNitro() const { return nitro + static_cast<float>(nitroMaxUpgrades); }

// The fraction is cut once, after all five statistics are added, so 250.9 gives 250. Cutting each
// statistic first could lose several points.
int32_t CarData::currentPR() const {
    float sum = upgradedAcceleration();
    sum = sum + upgradedBraking();
    sum = sum + upgradedHandling();
    sum = sum + upgradedMaxSpeed();
    sum = sum + upgradedNitro();
    return static_cast<int32_t>(sum);
}

// Adds in the same order as currentPR(), since the order of single precision additions can change
// the last digits.
int32_t CarData::maxPR() const {
    float sum = maxUpgradedAcceleration();
    sum = sum + maxUpgradedBraking();
    sum = sum + maxUpgradedHandling();
    sum = sum + maxUpgradedMaxSpeed();
    sum = sum + maxUpgradedNitro();
    return static_cast<int32_t>(sum);
}

// A fixed share of the bike price plus a share that grows with the level, rounded down to a
// hundred. Price 10000 at level 2 with divisors 33 and 70 gives 303.03 + 285.71 = 588.74, so 500.
// A sum below 100 gives 0.
int32_t CarData::upgradePrice(int32_t price, int32_t level, float firstDivisor, float levelDivisor) {
    // The level product is taken in 64 bits so a large catalogue price cannot overflow it.
    float first = static_cast<float>(price) / firstDivisor;
    float perLevel = static_cast<float>(static_cast<int64_t>(level) * price) / levelDivisor;
    float sum = first + perLevel;
    float hundreds = sum / 100.0f;
    return static_cast<int32_t>(std::floor(hundreds)) * 100;
}

// The first divisor sets the price at level 0 and the second how fast it climbs; smaller divisors
// make dearer upgrades. Nitro has the smallest pair and braking the largest.
int32_t CarData::upgradeMaxSpeedPrice() const { return upgradePrice(price, maxSpeedUpgradeLevel(), 33, 70); }
int32_t CarData::upgradeAccelerationPrice() const { return upgradePrice(price, accelerationUpgradeLevel(), 35, 75); }
int32_t CarData::upgradeHandlingPrice() const { return upgradePrice(price, handlingUpgradeLevel(), 50, 90); }
int32_t CarData::upgradeBrakingPrice() const { return upgradePrice(price, brakingUpgradeLevel(), 50, 100); }
int32_t CarData::upgradeNitroPrice() const { return upgradePrice(price, nitroUpgradeLevel(), 30, 50); }

// A free bike is owned without asking the store, so storing false for it with setIsPurchased()
// does not take it away.
bool CarData::isPurchased() const { return price <= 0 || store().isCarPurchased(model); }
void CarData::setIsPurchased(bool value) { store().setCarPurchased(model, value); }

const CarColor* CarData::lastSelectedColor() const {
    return selectedItem(availableColors, store().getLastSelectedColorForCar(model), model, "paint");
}
const CarDecal* CarData::lastSelectedDecal() const {
    return selectedItem(availableDecals, store().getLastSelectedDecalForCar(model), model, "decal");
}
const CarTire* CarData::lastSelectedTire() const {
    return selectedItem(availableTires, store().getLastSelectedTiresForCar(model), model, "tyre set");
}
void CarData::setLastSelectedColor(const CarColor& color) { store().setLastSelectedColorForCar(model, color.index); }
void CarData::setLastSelectedDecal(const CarDecal& decal) { store().setLastSelectedDecalForCar(model, decal.index); }
void CarData::setLastSelectedTire(const CarTire& tire) { store().setLastSelectedTiresForCar(model, tire.index); }

namespace {
// Copies the item so that the snapshot holds no pointer into the catalogue; a null item, from an
// empty array, becomes an empty optional.
template <typename Item>
std::optional<Item> copyOf(const Item* item) {
    return item ? std::optional<Item>(*item) : std::nullopt;
}
}  // namespace

// The upgraded values and chosen looks are read from the store here, once, so later upgrades or
// selections do not reach an existing snapshot. Nitro is not part of it.
CachedCarData::CachedCarData(const CarData& car)
    : availableColors(car.availableColors),
      availableDecals(car.availableDecals),
      availableTires(car.availableTires),
      hasExtraLife(car.hasExtraLife),
      upgradedMaxSpeed(car.upgradedMaxSpeed()),
      upgradedBraking(car.upgradedBraking()),
      upgradedHandling(car.upgradedHandling()),
      upgradedAcceleration(car.upgradedAcceleration()),
      maxEngineGear(car.maxEngineGear),
      engineSoundID(car.engineSoundID),
      lastSelectedColor(copyOf(car.lastSelectedColor())),
      lastSelectedDecal(copyOf(car.lastSelectedDecal())),
      lastSelectedTire(copyOf(car.lastSelectedTire())) {}
