/*
 * Carries out a continue or a race skip after a crash and reports it to analytics. The ticket path
 * raises the continue count first, then performs the action, then takes the tickets and logs last,
 * so a failure at one step leaves the later ones undone. A second entry realigns the bike and logs
 * an ad continue without touching tickets or the count.
 */
#include <exception>
#include <string>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "platform/Log.h"
#include "race/GameController.h"
#include "services/Analytics.h"

namespace {
// The continue's analytics event: its own first parameter, then the race's common ones.
void logContinueEvent(const std::string& event, const std::string& firstKey, const std::string& firstValue) {
    // The race controller, race, bike and its record may each be absent; the event is still sent,
    // with empty text for the values they would supply.
    RacingController* rc = RacingController::instance();
    RaceData* race = rc ? rc->currentRace() : nullptr;
    CarController* car = GameController::carController.get();
    CarData* record = car ? car->carData() : nullptr;
    Kestrona::Analytics::Analytics::LogEvent(
        event, {{firstKey, firstValue},
                {"mode", std::string(race ? enumName(race->raceMode) : "")},
                {"race_type", std::string(enumName(ApplicationData::currentGameType))},
                {"level_id", race ? std::to_string(race->id) : std::string()},
                {"map", std::string(enumName(ApplicationData::currentLevelType))},
                {"bike_id", record ? record->model : std::string()},
                {"control_type", std::string(enumName(DataController::instance()->controlMode()))}});
}

void realignPlayer() {
    if (CarController* car = GameController::carController.get()) car->realignCar();
}
}  // namespace

void GameController::playerContinuesWithTicket(bool isRace) {
    ticketContinueCount += 1;
    // The count is what limits the offer, so it stands even when a later step fails; the tickets
    // are taken only once the continue or the skip has gone ahead.
    try {
        if (isRace) {
            displayRaceEnd(true);
        } else {
            CarController* car = carController.get();
            if (!car) {
                engine::Debug::LogError("GameController: no bike to continue with; no tickets were taken");
                // Leaves before the ticket step, so the balance stays as it was.
                return;
            }
            car->realignCar();
        }
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("GameController: continue with tickets stopped, no tickets were taken: ") + e.what());
        return;
    }
    DataController* data = DataController::instance();
    // With 7 tickets, a skip leaves 2 and a continue leaves 6.
    data->setTickets(data->tickets() - (isRace ? 5 : 1));
    // Has its own try because the action is done and paid for by now; a logging error is written
    // to the log and goes no further.
    try {
        if (isRace) logContinueEvent("levelSkip", "skip_type", "Ticket");
        else logContinueEvent("levelContinue", "continue_type", "Ticket");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("GameController: the continue's analytics event failed: ") + e.what());
    }
}

void GameController::test() {
    realignPlayer();
    logContinueEvent("levelContinue", "continue_type", "Ad");
}
