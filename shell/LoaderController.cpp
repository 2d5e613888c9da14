/*
 * Runs one coroutine from start() that keeps the screen awake, applies the stored quality level
 * with its shader detail, waits a second and loads the next scene.
 */
#include "shell/LoaderController.h"

#include "core/DataController.h"
#include "platform/Scene.h"
#include "platform/Screen.h"

VANTORIA_REGISTER_COMPONENT(LoaderController);

void LoaderController::start() { startRoutine(load()); }

int LoaderController::shaderLevelOfDetail(int qualityLevel) {
    if (qualityLevel == 0) return 200;
    if (qualityLevel == 1) return 250;
    return 500;
}

engine::Routine LoaderController::load() {
    engine::Screen::setSleepTimeout(engine::Screen::NeverSleep);
    DataController& data = *DataController::instance();
    engine::QualitySettings::SetQualityLevel(data.qualityLevel());
    engine::ShaderLOD::setGlobalMaximumLOD(shaderLevelOfDetail(data.qualityLevel()));
    co_await engine::WaitForSeconds{kWaitSeconds};
    // The flag is read after the wait, so a change made during that second still counts.
    engine::SceneManager::LoadScene(DataController::shouldDisplayScenarioVideo() ? "scenario" : "mainmenu");
}
