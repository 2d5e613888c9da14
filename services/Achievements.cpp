/*
 * Holds a process-wide list of achievement ids and passes them to a replaceable game service.
 * Queuing only records an id; a separate unlock call walks the list and sends the ids while the
 * player is signed in. Sent ids stay listed, so a later unlock call sends them again and the
 * service has to accept repeats.
 */
#include "services/Achievements.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/Engine.h"
#include "platform/Scene.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(Achievements);

namespace {

Achievements::GameService kitService() {
    return {[] { return KestronaTools::PGS::IsSignedIn(); },
            [](const std::string& id, bool notify) { KestronaTools::PGS::UnlockAchievement(id, notify); }};
}

struct QueueState {
    std::unique_ptr<std::vector<std::string>> pending;
    Achievements::GameService service = kitService();
};

QueueState& queue() {
    static QueueState q;
    static const bool hooked = [] {
        // The queue lives for the process; an engine reset starts a new one.
        engine::Engine::beforeReset().add([] { queue() = QueueState{}; });
        return true;
    }();
    (void)hooked;
    return q;
}

}  // namespace

void Achievements::prepareAchievementForUnlock(const std::string& achievement) {
    auto& q = queue();
    if (!q.pending) q.pending = std::make_unique<std::vector<std::string>>();
    if (std::find(q.pending->begin(), q.pending->end(), achievement) == q.pending->end())
        q.pending->push_back(achievement);
}

void Achievements::unlockPendingAchievements() {
    auto& q = queue();
    if (!q.pending || q.pending->empty()) return;
    // A copy, so a service that queues more while it runs cannot disturb the walk.
    const std::vector<std::string> ids = *q.pending;
    for (const auto& id : ids) {
        // Sign-in is asked again for each id, so signing out during the walk skips the ids that
        // follow; they stay queued for the next call.
        bool signedIn = q.service.IsSignedIn && q.service.IsSignedIn();
        if (signedIn && q.service.UnlockAchievement) q.service.UnlockAchievement(id, true);
    }
}

// The pointer leads into the queue itself, and an engine reset frees that list, so fetch it anew
// after one.
const std::vector<std::string>* Achievements::pendingAchievements() { return queue().pending.get(); }

Achievements::GameService& Achievements::gameService() { return queue().service; }

void Achievements::setGameService(GameService service) { queue().service = std::move(service); }
