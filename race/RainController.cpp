/*
 * Moves a rain emitter along with the bike and sets its density from the quality level and its
 * sound from the effect volume. Enabling subscribes to both settings, start collects the parts and
 * applies the current values, and update then follows the bike. It also installs the quality hook
 * that rain and snow share.
 */
#include "race/RainController.h"

#include "core/DataController.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/SnowController.h"
#include "race/WeatherOverlays.h"

VANTORIA_REGISTER_COMPONENT(RainController);

namespace {
struct RainRates {
    float main;
    float spray;
    bool drops;
};

// Levels outside 1 to 3 fall to the lightest rain, without drops on the screen.
RainRates ratesFor(int32_t level) {
    switch (level) {
        case 1: return {1500, 300, true};
        case 2: return {2000, 500, true};
        case 3: return {3000, 1000, true};
        default: return {500, 200, false};
    }
}
}  // namespace

// Rain and snow both call this when enabled; the first call installs the hook and later ones
// return at once. One lambda serves both because it looks for either controller on the effect it
// is given.
void installWeatherQualityHook() {
    if (RaceHooks::setWeatherQuality) return;
    RaceHooks::setWeatherQuality = [](engine::GameObject* effect, int32_t quality) {
        if (!effect) return;
        if (auto* rain = effect->GetComponent<RainController>()) rain->SetQuality(quality);
        if (auto* snow = effect->GetComponent<SnowController>()) snow->SetQuality(quality);
    };
}

void RainController::readFields(engine::FieldReader& r) { r.read("spitParticleSystem", spitParticleSystem); }

void RainController::onEnable() {
    installWeatherQualityHook();
    DataController::sfxVolumeChanged.add(this, &RainController::volumeChanged);
    DataController::qualityChanged.add(this, &RainController::SetQuality);
}

void RainController::onDisable() {
    DataController::sfxVolumeChanged.remove(this, &RainController::volumeChanged);
    DataController::qualityChanged.remove(this, &RainController::SetQuality);
}

// The flag goes up first because start calls SetQuality, which would otherwise call start again
// without end.
void RainController::takeParts() {
    partsTaken_ = true;
    myTransform = &transform();
    myTransform->setRotation(engine::Quaternion::identity());
    myParticleSystem.reset(GetComponent<engine::ParticleSystem>());
    if (!myParticleSystem) engine::Debug::LogWarning("RainController on '" + gameObject()->name + "' has no particle system");
    carController = GameController::carController;
}

void RainController::start() {
    takeParts();
    DataController* data = DataController::instance();
    SetQuality(data->qualityLevel());
    volumeChanged(data->sfxVolume());
}

void RainController::SetQuality(int32_t level) {
    // The quality event is subscribed in onEnable and can arrive before start has run, so the
    // parts are collected on demand.
    if (!partsTaken_) start();
    const RainRates rates = ratesFor(level);
    if (auto* main = myParticleSystem.get()) main->setEmissionRate(rates.main);
    if (auto* spray = spitParticleSystem.get()) spray->setEmissionRate(rates.spray);
    WeatherOverlays::waterDrops(rates.drops);
}

void RainController::update() {
    CarController* car = carController.get();
    if (!car) return;
    const float speed = car->currentSpeed;
    const float z = car->transform().position().z;
    // The emitter leads by more at speed: with the bike at z 50 and speed 100 it stands at 50 + 10
    // + 12 = 72, and the start speed below becomes -50.
    myTransform->setPosition({0, 10, z + 10 + speed * 0.12f});
    if (auto* main = myParticleSystem.get()) main->setStartSpeed(speed * -0.5f);
}

void RainController::volumeChanged(float newVolume) {
    engine::AudioSource* sound = GetComponent<engine::AudioSource>();
    if (!sound) return;
    sound->setVolume(newVolume);
    // Checking isPlaying keeps a running sound from being started again at each volume change.
    if (newVolume > 0 && !sound->isPlaying()) sound->Play();
    else if (newVolume <= 0 && sound->isPlaying()) sound->Stop();
}
