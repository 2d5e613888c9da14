/*
 * Keeps a snow emitter ahead of the bike and sets its density and screen overlay from the quality
 * level. Enabling subscribes to quality changes, start collects the parts and applies the current
 * level, and lateUpdate then follows the bike.
 */
#include "race/SnowController.h"

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/WeatherOverlays.h"

VANTORIA_REGISTER_COMPONENT(SnowController);

namespace {
struct SnowRates {
    float main;
    bool overlay;
};

// Level 2 snows less than level 1, as the look was tuned.
SnowRates ratesFor(int32_t level) {
    switch (level) {
        case 1: return {1500, true};
        case 2: return {1000, true};
        case 3: return {3000, true};
        default: return {500, false};
    }
}
}  // namespace

void SnowController::onEnable() {
    // Uses the same hook as the rain; if that is already installed, this call changes nothing.
    installWeatherQualityHook();
    DataController::qualityChanged.add(this, &SnowController::SetQuality);
}

void SnowController::onDisable() { DataController::qualityChanged.remove(this, &SnowController::SetQuality); }

void SnowController::takeParts() {
    // Must be set before SetQuality runs, or SetQuality and start would call each other endlessly.
    partsTaken_ = true;
    myTransform = &transform();
    myTransform->setRotation(engine::Quaternion::identity());
    myParticleSystem.reset(GetComponent<engine::ParticleSystem>());
    if (!myParticleSystem) engine::Debug::LogWarning("SnowController on '" + gameObject()->name + "' has no particle system");
    carController = GameController::carController;
}

void SnowController::start() {
    takeParts();
    SetQuality(DataController::instance()->qualityLevel());
}

void SnowController::SetQuality(int32_t level) {
    // A quality change may arrive between onEnable and start, when the particle handle is still
    // empty.
    if (!partsTaken_) start();
    const SnowRates rates = ratesFor(level);
    if (auto* main = myParticleSystem.get()) main->setEmissionRate(rates.main);
    WeatherOverlays::snowDrops(rates.overlay);
}

void SnowController::lateUpdate() {
    CarController* car = carController.get();
    if (!car) return;
    const float speed = car->currentSpeed;
    const float z = car->transform().position().z;
    // At speed 50 the emitter is 10 + 6 = 16 ahead of the bike, and its start speed below is -20.
    myTransform->setPosition({0, 10, z + 10 + speed * 0.12f});
    if (auto* main = myParticleSystem.get()) main->setStartSpeed(speed * -0.4f);
}
