/*
 * Turns the finished ride into lasting records and reports: personal bests in the data store,
 * event counts and scores for the game service, achievements, and one analytics record. The
 * figures come mainly from GameController's final values, with the catalogue race and the car
 * adding detail where they exist. The steps don't call one another, but the coin event sends
 * totalCoins and the analytics record reads the win flag, so both must be settled beforehand.
 * Events and leaderboard scores are skipped when the player isn't signed in, while local records,
 * achievements and analytics don't check for that here.
 */
#include <cmath>
#include <cstdint>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "platform/Culture.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race_ui/GameOverController.h"
#include "race_ui/RacingUIController.h"
#include "services/Achievements.h"
#include "services/Analytics.h"

namespace {
// Null when there is no racing controller or it has no current race, so callers must test the
// result before reading a field.
RaceData* catalogueRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}

// The hook is tested before it is called because an empty std::function throws when invoked; an
// unset hook counts as signed out.
bool signedIn() {
    const auto& service = GameOverController::gameService();
    return service.IsSignedIn && service.IsSignedIn();
}

// Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int32_t rounded(float value) { return static_cast<int32_t>(engine::roundHalfEven(value)); }
}  // namespace

// Bests are kept per map, separately for free and police rides; other game types store nothing
// here. The comparison is strict, so equalling a record writes nothing.
void GameOverController::storeRideRecords() {
    DataController* data = DataController::instance();
    const LevelType map = ApplicationData::currentLevelType;
    const float distance = GameController::getFinalDistance();
    switch (ApplicationData::currentGameType) {
        case GameType::FreeRide:
            if (data->getCustomRaceMaxDistance(map) < distance) data->setCustomRaceMaxDistance(map, distance);
            break;
        case GameType::Police: {
            if (data->getPoliceRaceMaxDistance(map) < distance) data->setPoliceRaceMaxDistance(map, distance);
            const int32_t eliminated = GameController::getFinalEliminate();
            if (static_cast<float>(data->getPoliceRaceMaxEliminated(map)) < static_cast<float>(eliminated))
                data->setPoliceRaceMaxEliminated(map, eliminated);
            break;
        }
        default: break;
    }
}

// Returns true for a new score record alone; a speed record is saved without affecting the result.
// Since the new best is stored at once, a second call for the same ride returns false.
bool GameOverController::storeHighScores() {
    DataController* data = DataController::instance();
    const GameType type = ApplicationData::currentGameType;
    bool newHighScore = false;
    // The fraction is dropped before comparing, so 5000.9 does not beat a stored 5000.
    const int32_t score = static_cast<int32_t>(GameController::getFinalScore());
    // Racing and multiplayer scores never replace the high score, though their top speed still
    // counts below.
    if (score > data->highscore() && type != GameType::Racing && type != GameType::Multiplayer) {
        data->setHighscore(score);
        newHighScore = true;
    }
    const int32_t speed = static_cast<int32_t>(GameController::getFinalMaxSpeed());
    if (speed > data->highscoreForSpeed()) data->setHighscoreForSpeed(speed);
    return newHighScore;
}

void GameOverController::sendGameServiceEvents() {
    if (!signedIn()) return;
    const auto& service = gameService();
    if (!service.IncrementEvent) return;
    const auto& ids = gameServiceIds.events;
    // Ids are matched by position, so reordering the configured events would credit the wrong
    // counters.
    service.IncrementEvent(ids[0], totalCoins);
    service.IncrementEvent(ids[1], GameController::getFinalNearPass());
    service.IncrementEvent(ids[2], rounded(GameController::getFinalDistance()));
    service.IncrementEvent(ids[3], rounded(GameController::finalHighspeedDuration));
    service.IncrementEvent(ids[4], rounded(GameController::finalFrontliftDuration));
    if (ApplicationData::currentGameType == GameType::Police)
        service.IncrementEvent(ids[5], GameController::finalEliminatedPolice);
}

void GameOverController::submitLeaderboardScores() {
    if (!signedIn()) return;
    const auto& service = gameService();
    if (!service.SubmitScore) return;
    const auto& ids = gameServiceIds.leaderboards;
    service.SubmitScore(ids[0], static_cast<int64_t>(GameController::getFinalScore()), "");
    service.SubmitScore(ids[1], static_cast<int64_t>(GameController::getFinalMaxSpeed()), "");
    service.SubmitScore(ids[2], static_cast<int64_t>(GameController::getFinalDistance()) * 100, "");
}

// Tests every threshold against this ride, queues the ids that were reached, then unlocks the
// queue in one call.
void GameOverController::unlockAchievements() {
    CarController* car = GameController::carController.get();
    const float gas = car ? car->maxGasDuration : 0.0f;
    // The distance is scaled by 1000 to match the metre thresholds: 5.2 gives 5200, which earns
    // the first distance achievement but not the 15000 one.
    const float metres = GameController::getFinalDistance() * 1000.0f;
    const float score = GameController::getFinalScore();
    const int32_t multiplier = GameController::maxScoreMultiplier;
    const int32_t nearPasses = GameController::getFinalNearPass();
    const RaceData* race = catalogueRace();
    const bool timed = race && race->raceMode == RaceMode::Timed;
    const float raceTime = GameController::gameTime();
    // Entries must stay in the order of gameServiceIds.achievements, as the loop pairs them by
    // index. Throttle times must exceed their limit, while the other limits are met by equality.
    const bool earned[18] = {gas > 20,          gas > 50,          gas > 90,
                             metres >= 5000,    metres >= 15000,   metres >= 20000,
                             score >= 10000,    score >= 50000,    score >= 100000,
                             multiplier >= 10,  multiplier >= 30,  multiplier >= 50,
                             nearPasses >= 30,  nearPasses >= 50,  nearPasses >= 80,
                             timed && raceTime >= 80, timed && raceTime >= 120, timed && raceTime >= 150};
    for (size_t i = 0; i < gameServiceIds.achievements.size(); ++i)
        if (earned[i]) Achievements::prepareAchievementForUnlock(gameServiceIds.achievements[i]);
    Achievements::unlockPendingAchievements();
}

void GameOverController::logLevelCompleted() {
    const RaceData* race = catalogueRace();
    CarController* car = GameController::carController.get();
    CarData* record = car ? car->carData() : nullptr;
    // Takes a pointer to a RaceData member and gives its value as text, or an empty string without
    // a race, which keeps a missing race distinct from a real 0.
    auto raceValue = [race](auto field) { return race ? std::to_string(race->*field) : std::string(); };
    // Without car data, bike_id falls back to the selected playerCar.
    Kestrona::Analytics::Analytics::LogEvent(
        "levelCompleted",
        {{"mode", std::string(race ? enumName(race->raceMode) : "")},
         {"race_type", std::string(enumName(ApplicationData::currentGameType))},
         {"level_id", raceValue(&RaceData::id)},
         {"map", std::string(enumName(ApplicationData::currentLevelType))},
         {"bike_id", record ? record->model : ApplicationData::playerCar},
         {"result", std::string(RacingUIController::isWin ? "Won" : "Lost")},
         {"crash_count", std::to_string(GameController::crashCount)},
         {"race_bonus", raceValue(&RaceData::bonusCoin)},
         {"race_price", raceValue(&RaceData::prizeCoin)},
         {"xp", raceValue(&RaceData::prizeXP)},
         {"near_miss", std::to_string(GameController::getFinalNearPass())},
         {"distance", race ? engine::Culture::number(race->distance) : std::string()},
         {"high_speed", GameController::getFinalHighSpeed() + "s"},
         {"front_lift", GameController::getFinalFrontLift() + "s"},
         {"total_coins", std::to_string(GameController::getFinalTotalCoins())},
         {"control_type", std::string(enumName(DataController::instance()->controlMode()))}});
}
