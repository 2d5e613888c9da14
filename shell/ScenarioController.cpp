/*
 * Plays the cinematic from clips, music and fades, and loads the main menu when told to. awake()
 * publishes the instance and registers the handlers through which clips drive the fades and the
 * exit by name; start() sets the shader globals and blackens the screen before startScenario().
 * Escape leads through endScenario() to the ending clip. Both fades are coroutines that write
 * through setCover(), so the cover and the car's volume move together.
 */
#include "shell/ScenarioController.h"

#include "core/DataController.h"
#include "platform/Culture.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Screen.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(ScenarioController);

ScenarioController* ScenarioController::instance() { return _instance.get(); }

void ScenarioController::readFields(engine::FieldReader& r) {
    r.read("sceneContainer", sceneContainer);
    r.read("loadingGO", loadingGO);
    r.read("cinematicTop", cinematicTop);
    r.read("cinematicBottom", cinematicBottom);
    r.read("blackScreen", blackScreen);
    r.read("anim", anim);
    r.read("carAudio", carAudio);
    r.read("music", music);
    r.read("ambientReflection", ambientReflection);
    r.read("scenarioEnded", scenarioEnded);
}

void ScenarioController::awake() {
    _instance.set(this);
    engine::QualitySettings::SetQualityLevel(DataController::instance()->qualityLevel());
    // The clips call these by name at the points set in the scene.
    auto withDuration = [this](const char* method, void (ScenarioController::*fade)(float)) {
        // The handler runs after withDuration has returned, so it copies method and fade. Text
        // that does not parse as a number is logged and starts no fade.
        onMessage(method, [this, method, fade](const std::string& text) {
            auto seconds = engine::Culture::parseNumber(text);
            if (!seconds) {
                engine::Debug::LogWarning(std::string("ScenarioController: ") + method + " needs a duration in seconds");
                return;
            }
            (this->*fade)(static_cast<float>(*seconds));
        });
    };
    withDuration("openScreen", &ScenarioController::openScreen);
    withDuration("hideScreen", &ScenarioController::hideScreen);
    onMessage("goToMenu", [this](const std::string&) { goToMenu(); });
}

void ScenarioController::start() {
    engine::Shader::SetGlobalTexture("_ReflectionTex", ambientReflection.path);
    engine::Shader::SetGlobalFloat("_Lights", 1);
    engine::Shader::SetGlobalFloat("_TrafficLights", 1);
    // Shown once: an interrupted cinematic is not shown again.
    DataController::setShouldDisplayScenarioVideo(false);
    // Full black first, so the fade begun by startScenario() opens from a covered screen.
    if (engine::Image* cover = blackScreen.get()) cover->color = engine::Color(0, 0, 0, 1);
    startScenario();
}

void ScenarioController::update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) endScenario();
}

// Called by start() and also by GPUCacher when a warm-up finishes, so anything added here must
// bear being repeated.
void ScenarioController::startScenario() {
    if (engine::GameObject* world = sceneContainer.get()) world->SetActive(true);
    if (engine::Animation* a = anim.get()) a->Play(kFirstClip);
    if (engine::AudioSource* m = music.get()) m->Play();
    openScreen(kFadeSeconds);
}

void ScenarioController::endScenario() {
    // Further Escape presses stop here, so the ending is scheduled once. The flag is also a scene
    // field: a scene that stores true turns the jump off.
    if (scenarioEnded) return;
    scenarioEnded = true;
    invoke("playerBusted", kBustedDelay, [this] { playerBusted(); });
}

void ScenarioController::playerBusted() {
    if (engine::Animation* a = anim.get()) a->Play(kEndingClip);
    openScreen(kFadeSeconds);
}

void ScenarioController::openScreen(float duration) { startRoutine(openScreenRoutine(duration)); }

void ScenarioController::hideScreen(float duration) { startRoutine(hideScreenRoutine(duration)); }

void ScenarioController::goToMenu() {
    if (engine::GameObject* indicator = loadingGO.get()) indicator->SetActive(true);
    engine::SceneManager::LoadScene("mainmenu");
}

void ScenarioController::setCover(float alpha, float carVolume) {
    if (engine::Image* cover = blackScreen.get()) cover->color = engine::Color(0, 0, 0, alpha);
    if (engine::AudioSource* a = carAudio.get()) a->setVolume(carVolume);
}

// A duration of 0 or less skips straight to the end values.
engine::Routine ScenarioController::openScreenRoutine(float duration) {
    float remaining = duration;
    // A duration of 0 never enters the loop, which keeps it out of the divisions below.
    while (remaining > 0) {
        co_await engine::WaitForEndOfFrame{};
        // With a duration of 1 and 0.25 s remaining, the cover's alpha is 0.25 and the car plays
        // at 0.75 * 0.6 = 0.45.
        setCover(remaining / duration, (1 - remaining / duration) * kCarAudioVolume);
        remaining -= engine::Time::deltaTime();
    }
    // The last frame in the loop still has time remaining, so the exact end values are set here.
    setCover(0, kCarAudioVolume);
}

engine::Routine ScenarioController::hideScreenRoutine(float duration) {
    float remaining = duration;
    while (remaining > 0) {
        co_await engine::WaitForEndOfFrame{};
        // The covered share grows from 0 towards 1: with 0.5 s of 2 remaining it is 0.75, and the
        // car is down to 0.25 * 0.6 = 0.15.
        const float shown = (duration - remaining) / duration;
        setCover(shown, (1 - shown) * kCarAudioVolume);
        remaining -= engine::Time::deltaTime();
    }
    setCover(1, 0);
}
