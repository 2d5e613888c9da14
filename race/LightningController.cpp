/*
 * Runs an endless chain of random waits and double flashes with one thunder sound. The timer calls
 * Show, Show starts the flash routine, and the routine sets the timer again after its last hide,
 * so the timer does not start a sequence while its own is still running.
 */
#include "race/LightningController.h"

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "race/WeatherOverlays.h"

VANTORIA_REGISTER_COMPONENT(LightningController);

void LightningController::readFields(engine::FieldReader& r) {
    r.read("lightnings", lightnings);
    r.read("lightningSounds", lightningSounds);
}

void LightningController::start() {
    myAudio = GetComponent<engine::AudioSource>();
    if (lightnings.empty()) {
        engine::Debug::LogWarning("LightningController on '" + gameObject()->name + "' has no flash objects and stays dark");
        return;
    }
    scheduleNext();
}

void LightningController::scheduleNext() { invoke("Show", engine::Random::Range(5.0f, 10.0f), [this] { Show(); }); }

void LightningController::Show() {
    if (lightnings.empty()) return;
    startRoutine(flash());
}

// Needs a non-empty list; start and Show both check that before a flash can begin.
void LightningController::showOne() {
    auto& chosen = lightnings[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(lightnings.size())))];
    if (engine::GameObject* flashObject = chosen.get()) flashObject->SetActive(true);
    WeatherOverlays::lightning(true);
}

void LightningController::hideAll() {
    // Switches off the whole list because showOne keeps no record of which object it chose.
    for (auto& flashObject : lightnings)
        if (engine::GameObject* g = flashObject.get()) g->SetActive(false);
    WeatherOverlays::lightning(false);
}

engine::Routine LightningController::flash() {
    showOne();
    if (DataController::instance()->sfxVolume() > 0 && myAudio && !lightningSounds.empty()) {
        const auto& clip = lightningSounds[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(lightningSounds.size())))];
        myAudio->PlayOneShot(clip);
    }
    co_await engine::WaitForSeconds{0.1f};
    hideAll();
    co_await engine::WaitForSeconds{0.1f};
    // The second flash draws again, so it may light another object; it lasts half as long as the
    // first and has no sound.
    showOne();
    co_await engine::WaitForSeconds{0.05f};
    hideAll();
    scheduleNext();
}
