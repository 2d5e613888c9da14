#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"

// Game-service achievements the game has earned, sent whenever the player is signed in.
// A scene component type, though the game uses only the two class-wide operations.
class Achievements : public engine::Component {
public:
    static void prepareAchievementForUnlock(const std::string& achievement);
    static void unlockPendingAchievements();

    // Every distinct id queued since start, first queued first; none until the first.
    static const std::vector<std::string>* pendingAchievements();

    // The game service as the queue sees it: IsSignedIn and UnlockAchievement of
    // KestronaTools::PGS unless replaced (tests swap in a service that signs in).
    struct GameService {
        std::function<bool()> IsSignedIn;
        std::function<void(const std::string& achievementId, bool showsCompletionNotification)> UnlockAchievement;
    };
    static GameService& gameService();
    static void setGameService(GameService service);
};
