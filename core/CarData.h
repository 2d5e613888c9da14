#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/GarageItem.h"
#include "platform/Math.h"

// One bike of the catalogue. Its values come with the scene; the player's upgrade levels,
// purchase and chosen looks live in the data store under keys ending in `model`.
class CarData {
public:
    std::string model;
    int32_t index = 0;  // catalogue position, set when the catalogue is numbered
    RiderType rider = RiderType::Biker;
    int32_t suitIndex = 0;
    int32_t price = 0;  // coins; 0 = owned from the start; also the base of the upgrade prices
    bool isDiscount = false;  // in memory only
    bool hasExtraLife = false;
    float maxSpeed = 0;
    float braking = 0;
    float handling = 0;
    float acceleration = 0;
    float nitro = 0;
    int32_t maxSpeedMaxUpgrades = 0;
    int32_t brakingMaxUpgrades = 0;
    int32_t handlingMaxUpgrades = 0;
    int32_t accelerationMaxUpgrades = 0;
    int32_t nitroMaxUpgrades = 0;
    std::string engineSoundID;
    int32_t maxEngineGear = 0;
    float xRotationFactor = 20;
    float riderFoldFactor = 1;
    engine::Vector2 size;  // x the width, y the length
    engine::Vector3 hoodCameraOffset;
    engine::Vector3 backCameraOffset;
    std::vector<CarColor> availableColors;
    std::vector<CarDecal> availableDecals;
    std::vector<CarTire> availableTires;

    static constexpr float maxSpeedUpgradeFactor = 160;
    static constexpr float brakingUpgradeFactor = 250;
    static constexpr float handlingUpgradeFactor = 250;
    static constexpr float accelerationUpgradeFactor = 100;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("model", s.model);
        v("index", s.index);
        v("rider", s.rider);
        v("suitIndex", s.suitIndex);
        v("price", s.price);
        v("isDiscount", s.isDiscount);
        v("hasExtraLife", s.hasExtraLife);
        v("maxSpeed", s.maxSpeed);
        v("braking", s.braking);
        v("handling", s.handling);
        v("acceleration", s.acceleration);
        v("nitro", s.nitro);
        v("maxSpeedMaxUpgrades", s.maxSpeedMaxUpgrades);
        v("brakingMaxUpgrades", s.brakingMaxUpgrades);
        v("handlingMaxUpgrades", s.handlingMaxUpgrades);
        v("accelerationMaxUpgrades", s.accelerationMaxUpgrades);
        v("nitroMaxUpgrades", s.nitroMaxUpgrades);
        v("engineSoundID", s.engineSoundID);
        v("maxEngineGear", s.maxEngineGear);
        v("xRotationFactor", s.xRotationFactor);
        v("riderFoldFactor", s.riderFoldFactor);
        v("size", s.size);
        v("hoodCameraOffset", s.hoodCameraOffset);
        v("backCameraOffset", s.backCameraOffset);
        v("availableColors", s.availableColors);
        v("availableDecals", s.availableDecals);
        v("availableTires", s.availableTires);
    }

    // Catalogue position, then each item's position in its own array (tyres, paints, decals).
    void number(int32_t position);

    // Stored upgrade levels of this bike (0 when never upgraded). The increase operations do
    // not check the maximum; the garage does before it calls them.
    int32_t maxSpeedUpgradeLevel() const;
    int32_t brakingUpgradeLevel() const;
    int32_t handlingUpgradeLevel() const;
    int32_t accelerationUpgradeLevel() const;
    int32_t nitroUpgradeLevel() const;
    void increaseMaxSpeedUpgradeLevel();
    void increaseBrakingUpgradeLevel();
    void increaseHandlingUpgradeLevel();
    void increaseAccelerationUpgradeLevel();
    void increaseNitroUpgradeLevel();

    // Statistics at the stored levels, at the next level and fully upgraded, in single precision.
    float upgradedMaxSpeed() const;
    float upgradedBraking() const;
    float upgradedHandling() const;
    float upgradedAcceleration() const;
    float upgradedNitro() const;
    float nextUpgradedMaxSpeed() const;
    float nextUpgradedBraking() const;
    float nextUpgradedHandling() const;
    float nextUpgradedAcceleration() const;
    float nextUpgradedNitro() const;
    float maxUpgradedMaxSpeed() const;
    float maxUpgradedBraking() const;
    float maxUpgradedHandling() const;
    float maxUpgradedAcceleration() const;
    float maxUpgradedNitro() const;
    int32_t currentPR() const;
    int32_t maxPR() const;

    // Coin price of the next upgrade of each statistic at its stored level; multiples of 100.
    int32_t upgradeMaxSpeedPrice() const;
    int32_t upgradeAccelerationPrice() const;
    int32_t upgradeHandlingPrice() const;
    int32_t upgradeBrakingPrice() const;
    int32_t upgradeNitroPrice() const;

    // Owned when free, bought, or in a free rental period.
    bool isPurchased() const;
    void setIsPurchased(bool value);

    // The chosen item of each kind; a stored index outside the array gives entry 0, and an
    // empty array gives nothing. Writing stores the item's index.
    const CarColor* lastSelectedColor() const;
    const CarDecal* lastSelectedDecal() const;
    const CarTire* lastSelectedTire() const;
    void setLastSelectedColor(const CarColor& color);
    void setLastSelectedDecal(const CarDecal& decal);
    void setLastSelectedTire(const CarTire& tire);

    // The formulas on explicit levels, for the garage's previews and for tests.
    static float upgradedStat(float base, int32_t level, float factor, float multiplier);
    static int32_t upgradePrice(int32_t price, int32_t level, float firstDivisor, float levelDivisor);
};

// The race's snapshot of a bike, taken once when the race bike is prepared.
struct CachedCarData {
    std::vector<CarColor> availableColors;
    std::vector<CarDecal> availableDecals;
    std::vector<CarTire> availableTires;
    bool hasExtraLife = false;
    float upgradedMaxSpeed = 0;
    float upgradedBraking = 0;
    float upgradedHandling = 0;
    float upgradedAcceleration = 0;
    int32_t maxEngineGear = 0;
    std::string engineSoundID;
    std::optional<CarColor> lastSelectedColor;
    std::optional<CarDecal> lastSelectedDecal;
    std::optional<CarTire> lastSelectedTire;

    CachedCarData() = default;
    explicit CachedCarData(const CarData& car);
};
