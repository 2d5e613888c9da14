#include <optional>
#include <string>

#include "core/DataController.h"
#include "core/SyncedData.h"
#include "services/Achievements.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"

// The data store and the settings sync sit below the kit bridges, so they reach the game
// service, the achievement queue and the A/B tests through hooks that this layer fills as soon
// as it is linked in, before any scene exists.
namespace {
const bool kFilled = [] {
    DataController::setGameService({&KestronaTools::PGS::IsSignedIn, &KestronaTools::PGS::IncrementEvent});
    DataController::ServiceHooks& hooks = DataController::serviceHooks();
    hooks.prepareAchievementForUnlock = &Achievements::prepareAchievementForUnlock;
    hooks.unlockPendingAchievements = &Achievements::unlockPendingAchievements;
    hooks.groupForABTest = &Kestrona::Analytics::Analytics::GetGroupForABTest;
    SyncedData::gameServicePlayerId() = []() -> std::optional<std::string> {
        if (!KestronaTools::PGS::IsSignedIn()) return std::nullopt;
        return KestronaTools::PGS::GetLocalPlayerInfo().playerId;
    };
    return true;
}();
}  // namespace
