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

namespace {
void resetAll(std::vector<std::unique_ptr<GameObject>>* keep) {
    Engine::beforeReset().raise();
    World::get().clearAll(keep);
    Routines::clear();
    Resources::clearCache();
    Time::reset();
    Application::resetQuit();
    Application::resetURLs();
    SceneManager::LoadScene("");  // drops a load that was asked for but never happened
}
}  // namespace

void Engine::shutdown() {
    // Every object is torn down as by reset(), its destroy callbacks run, but the memory of the
    // objects and of the parsed templates is left to the system: freeing tens of thousands of
    // pieces one by one costs milliseconds and gives memory back to no one. They stay reachable
    // here, so leak checks still see them as held.
    struct Kept {
        std::vector<std::shared_ptr<const Template>> templates;
        std::vector<std::unique_ptr<GameObject>> objects;
    };
    static auto* kept = new Kept();
    kept->templates = Resources::cachedTemplates();
    resetAll(&kept->objects);
}

void Engine::reset() { resetAll(nullptr); }

}  // namespace engine
