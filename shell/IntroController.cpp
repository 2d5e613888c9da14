/*
 * Leaves the intro for the main menu through one coroutine, moveOn(), which start() launches with
 * a 15-second wait and Skip() with none. The skip button is listened to only while the component
 * is enabled.
 */
#include "shell/IntroController.h"

#include "core/DataController.h"
#include "platform/Scene.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(IntroController);

void IntroController::readFields(engine::FieldReader& r) { r.read("loading", loading); }

void IntroController::start() { startRoutine(moveOn(kIntroSeconds)); }

void IntroController::onEnable() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.add(this, &IntroController::Skip);
}

void IntroController::onDisable() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.remove(this, &IntroController::Skip);
}

void IntroController::Skip() { startRoutine(moveOn(0)); }

engine::Routine IntroController::moveOn(float waitSeconds) {
    co_await engine::WaitForSeconds{waitSeconds};
    // With this flag false, LoaderController picks "mainmenu" instead of "scenario".
    DataController::setShouldDisplayScenarioVideo(false);
    if (engine::GameObject* indicator = loading.get()) indicator->SetActive(true);
    engine::SceneManager::LoadScene("mainmenu");
}
