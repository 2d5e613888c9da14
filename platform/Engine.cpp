#include "platform/Engine.h"

#include <map>
#include <vector>

#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/World.h"

namespace engine {
namespace {
struct Hooks {
    std::vector<std::pair<std::string, std::function<void()>>> lists[3];
};
Hooks& hooks() {
    static Hooks h;
    return h;
}
void runHooks(Engine::Hook when) {
    auto list = hooks().lists[static_cast<int>(when)];
    for (auto& h : list) h.second();
}
}  // namespace

void Engine::setHook(Hook when, const std::string& name, std::function<void()> fn) {
    auto& list = hooks().lists[static_cast<int>(when)];
    for (auto& h : list)
        if (h.first == name) { h.second = std::move(fn); return; }
    list.emplace_back(name, std::move(fn));
}

void Engine::removeHook(Hook when, const std::string& name) {
    auto& list = hooks().lists[static_cast<int>(when)];
    std::erase_if(list, [&](auto& h) { return h.first == name; });
}

void Engine::step(float realSeconds) {
    auto& w = World::get();
    Time::beginFrame(realSeconds);
    runHooks(Hook::FrameStart);
    w.runStarts();
    w.runUpdates();
    Http::poll();
    runHooks(Hook::Poll);
    Routines::runDueInvokes();
    Routines::resumeDue();
    w.runLateUpdates();
    Routines::resumeEndOfFrame();
    runHooks(Hook::FrameEnd);
    w.flushDestroyed();
    SceneManager::processPendingLoad();
}

void Engine::run(int frames, float realSeconds) {
    for (int i = 0; i < frames && !Application::quitRequested(); ++i) step(realSeconds);
}

void Engine::applicationPause(bool paused) {
    std::vector<Handle<Component>> listeners;
    for (Component* c : findObjectsOfType([](Component*) { return true; }, false)) listeners.emplace_back(c);
    for (auto& h : listeners)
        if (Component* c = h.get(); c && c->isActiveAndEnabled()) c->onApplicationPause(paused);
}

Event<>& Engine::beforeReset() {
    static Event<> e;
    return e;
}

void Engine::shutdown() {
    // Tens of thousands of parsed nodes freed one by one cost several milliseconds and give memory
    // back to no one; they stay reachable here, so leak checks still see them as held.
    static auto* kept = new std::vector<std::shared_ptr<const Template>>();
    *kept = Resources::cachedTemplates();
    reset();
}

void Engine::reset() {
    beforeReset().raise();
    World::get().clearAll();
    Routines::clear();
    Resources::clearCache();
    Time::reset();
    Application::resetQuit();
    Application::resetURLs();
    SceneManager::LoadScene("");  // drops a load that was asked for but never happened
}

}  // namespace engine
