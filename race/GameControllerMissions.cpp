/*
 * Ends a mission race, at once on failure and after a one-second pause on success. Both paths stop
 * the car, hide the race UI, store the final values, move the status to GAMEOVER and then open the
 * result screen through RaceHooks. Success is split between missionCompleted and a routine that
 * also advances the mission id.
 */
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "core/SoundController.h"
#include "platform/Routine.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"

namespace {
void playOnMenuSound(AudioType type) {
    if (MenuSoundController* menu = MenuSoundController::instance()) menu->playFromPool(type);
}
}  // namespace

void GameController::missionFailed() {
    isMissionFinished = true;
    // Comes before the result screen opens, since the final getters return what this call stored.
    prepareFinalValues();
    setGameStatus(GameStatus::GAMEOVER);
    gameEnded.raise();
    TrafficController::hideTraffic();
    if (CarController* car = carController.get()) car->stopCar();
    if (RaceHooks::hideUI) RaceHooks::hideUI();
    if (RaceHooks::displayGameOverScreen) RaceHooks::displayGameOverScreen(false);
    if (SoundController* s = soundController.get()) s->fadeOutMusicVolume();
    playOnMenuSound(AudioType::AUDIENCE_LOSE);
}

void GameController::missionCompleted() {
    gameEnded.raise();
    if (CarController* car = carController.get()) car->stopCar();
    displayFlagAnimation();
    if (RaceHooks::hideUI) RaceHooks::hideUI();
    // The status reaches GAMEOVER only a second later, so this flag is what stops update from
    // feeding the mission meanwhile.
    isMissionFinished = true;
    // A routine of the race controller, so a restart in this second (resetProperties) drops it.
    startRoutine(displayMissionComplete());
}

engine::Routine GameController::displayMissionComplete() {
    co_await engine::WaitForSeconds{1.0f};
    DataController* data = DataController::instance();
    data->setCurrentMissionId(data->currentMissionId() + 1);
    prepareFinalValues();
    setGameStatus(GameStatus::GAMEOVER);
    TrafficController::hideTraffic();
    if (RaceHooks::displayGameOverScreen) RaceHooks::displayGameOverScreen(true);
    if (SoundController* s = soundController.get()) s->fadeOutMusicVolume();
    playOnMenuSound(AudioType::AUDIENCE_WIN);
}
