#include "platform/World.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Time.h"

namespace engine {

// Never destroyed, like the slot table: teardown order at exit is Engine::reset's job.
World& World::get() {
    static World* w = [] {
        auto* x = new World;
        x->survivors.name = "DontDestroyOnLoad";
        return x;
    }();
    return *w;
}

void World::addRoot(std::unique_ptr<GameObject> obj, bool survivor) {
    SceneData& s = survivor ? survivors : active;
    obj->scene_ = s.name;
    s.roots.push_back(std::move(obj));
}

std::unique_ptr<GameObject> World::takeRoot(GameObject* obj) {
    for (auto* s : {&active, &survivors}) {
        auto it = std::find_if(s->roots.begin(), s->roots.end(), [obj](auto& u) { return u.get() == obj; });
        if (it != s->roots.end()) {
            auto self = std::move(*it);
            s->roots.erase(it);
            return self;
        }
    }
    return nullptr;
}

void World::registerComponent(Component* c) { components.emplace_back(c); }

void World::setComponentLive(Component* c, bool live) {
    if (c->live_ == live) return;
    c->live_ = live;
    if (live) c->onEnable();
    else c->onDisable();
}

void World::setConstructing(GameObject* obj, bool constructing) {
    obj->constructing_ = constructing;
    for (auto& ch : obj->children_) setConstructing(ch.get(), constructing);
}

namespace {
void registerTree(GameObject* obj) {
    for (auto& c : obj->components()) World::get().registerComponent(c.get());
    for (auto& ch : obj->children()) registerTree(ch.get());
}
}  // namespace

void World::activateTree(GameObject* obj) {
    setConstructing(obj, false);
    registerTree(obj);
    obj->activeInHierarchy_ = false;
    obj->refreshActive(obj->parent_ ? obj->parent_->activeInHierarchy_ : true);
}

void World::markDestroyed(GameObject* obj) {
    obj->destroyPending_ = true;
    for (auto& c : obj->components_) c->destroyPending_ = true;
    for (auto& ch : obj->children_) markDestroyed(ch.get());
}

void World::runDestroyCallbacks(GameObject* obj) {
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        setComponentLive(c, false);
        c->stopAllRoutines();
        c->cancelInvoke();
    }
    for (size_t i = 0; i < obj->children_.size(); ++i) runDestroyCallbacks(obj->children_[i].get());
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        if (c->awoken_) c->onDestroy();
    }
    obj->activeInHierarchy_ = false;
}

void World::runStarts() {
    // Starts may create more components; those that are live start in this same pass.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c || c->started_ || !c->live_ || c->destroyPending_) continue;
        c->started_ = true;
        c->start();
    }
}

void World::runUpdates() {
    // Components added during the pass wait for the next frame; the list may also shrink if a
    // scene is replaced at once from inside an update.
    size_t n = components.size();
    for (size_t i = 0; i < n && i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c && c->live_ && c->started_) c->update();
    }
}

void World::runLateUpdates() {
    size_t n = components.size();
    for (size_t i = 0; i < n && i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c && c->live_ && c->started_) c->lateUpdate();
    }
}

void World::destroyNow(GameObject* obj) {
    markDestroyed(obj);
    runDestroyCallbacks(obj);
    if (obj->parent_) {
        auto& sib = obj->parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [obj](auto& u) { return u.get() == obj; });
        if (it != sib.end()) sib.erase(it);
    } else {
        takeRoot(obj).reset();
    }
    componentsDirty = true;
}

void World::flushDestroyed() {
    double now = Time::timeDouble();
    for (size_t i = 0; i < delayedDestroys.size();) {
        if (!delayedDestroys[i].object) { delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i)); continue; }
        if (delayedDestroys[i].at <= now) {
            Destroy(delayedDestroys[i].object.get());
            delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    // onDestroy handlers may destroy more, so drain until quiet.
    while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
        auto comps = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (Component* c : comps) {
            GameObject* owner = c->gameObject_;
            if (c->awoken_) c->onDestroy();
            auto& list = owner->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](auto& u) { return u.get() == c; });
            if (it != list.end()) list.erase(it);
            componentsDirty = true;
        }
        auto objs = std::move(destroyQueue);
        destroyQueue.clear();
        // A child queued with its parent goes with the parent; find the top-most ones still attached.
        for (GameObject* o : objs) {
            bool underQueued = false;
            for (GameObject* p = o->parent_; p; p = p->parent_)
                if (std::find(objs.begin(), objs.end(), p) != objs.end()) { underQueued = true; break; }
            if (!underQueued) destroyNow(o);
        }
    }
    if (componentsDirty) {
        std::erase_if(components, [](const Handle<Component>& h) { return !h.get(); });
        componentsDirty = false;
    }
}

void World::unloadActiveScene() {
    for (auto& r : active.roots) markDestroyed(r.get());
    for (size_t i = 0; i < active.roots.size(); ++i) runDestroyCallbacks(active.roots[i].get());
    active.roots.clear();
    std::erase_if(components, [](const Handle<Component>& h) { return !h.get(); });
}

void World::clearAll() {
    for (auto* s : {&active, &survivors}) {
        for (auto& r : s->roots) markDestroyed(r.get());
        for (size_t i = 0; i < s->roots.size(); ++i) runDestroyCallbacks(s->roots[i].get());
        s->roots.clear();
    }
    components.clear();
    destroyQueue.clear();
    componentDestroyQueue.clear();
    delayedDestroys.clear();
    active.name.clear();
}

}  // namespace engine
