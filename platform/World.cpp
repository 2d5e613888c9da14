/*
 * Owns the object trees and drives their components through registration, enabling, start, updates
 * and destruction. Root objects belong to the active scene or to the survivors, and each parent
 * owns its children. Registration gives a component an order number that sorts both the start
 * queue and the update lists, and refreshPasses brings those in line with the component's flags.
 * Destruction marks a branch, runs its callbacks and then frees it. The destroy queues hold raw
 * pointers, so entries for a branch have to go before it is freed.
 */
#include "platform/World.h"

#include <algorithm>
#include <iterator>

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

// Hands ownership to the caller, so dropping the result destroys the tree. Null means the object
// is not a root of either scene.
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

// Entries stay sorted by order, and a hole keeps its order number, so the binary search works
// across holes and a returning component finds its old place.
void PassList::insert(Component* c) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), c->order_,
                               [](const Entry& e, uint64_t order) { return e.order < order; });
    if (it != entries_.end() && it->order == c->order_) {
        it->component = c;  // its own hole
        --holes_;
        return;
    }
    const size_t at = static_cast<size_t>(it - entries_.begin());
    entries_.insert(it, {c->order_, c});
    // Inserting at or before the cursor pushes the current entry up one place, and the cursor
    // follows it. With the cursor at 4, an insert at 2 moves it to 5; otherwise the same component
    // would come up twice.
    if (running_ && at <= cursor_) ++cursor_;
}

void PassList::remove(Component* c) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), c->order_,
                               [](const Entry& e, uint64_t order) { return e.order < order; });
    if (it == entries_.end() || it->component != c) return;
    // Blanked rather than erased, so positions hold during a run. For the same reason compaction
    // waits while the list is running.
    it->component = nullptr;
    ++holes_;
    if (!running_) compactIfSparse();
}

void PassList::compact() {
    if (holes_ == 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.component == nullptr; });
    holes_ = 0;
}

void PassList::clear() {
    entries_.clear();
    holes_ = 0;
}

void World::registerComponent(Component* c) {
    components.emplace_back(c);
    // A component keeps its first number when registered again. Zero means not yet numbered, and
    // refreshPasses ignores such a component.
    if (c->order_ == 0) c->order_ = nextOrder++;
    ++Findable::epoch;
}

// Call this after changing a flag that it reads: live, started, idle or pending destruction.
// Repeating it is harmless, because queuedToStart_ and listed_ record what has already been done.
void World::refreshPasses(Component* c) {
    if (c->order_ == 0) return;
    World& w = get();
    const bool callable = c->live_ && !c->destroyPending_;
    if (callable && !c->started_ && !c->queuedToStart_ && c->passes_ != 0) {
        c->queuedToStart_ = true;
        w.startQueue.push_back({c->order_, Handle<Component>(c)});
        // The standard heap keeps the greatest on top; the reversed comparison brings out the
        // lowest order first.
        std::push_heap(w.startQueue.begin(), w.startQueue.end(),
                       [](const PendingStart& a, const PendingStart& b) { return a.order > b.order; });
    }
    const auto place = [c](PassList& list, uint8_t pass, bool wanted) {
        if (wanted == ((c->listed_ & pass) != 0)) return;
        if (wanted) {
            list.insert(c);
            c->listed_ |= pass;
        } else {
            list.remove(c);
            c->listed_ &= static_cast<uint8_t>(~pass);
        }
    };
    // Requiring started_ keeps a component out of the update lists until its start has come up.
    const bool running = callable && c->started_ && !c->idle_;
    place(w.updates, Component::kUpdate, running && (c->passes_ & Component::kUpdate));
    place(w.lateUpdates, Component::kLateUpdate, running && (c->passes_ & Component::kLateUpdate));
}

void World::forgetPasses(Component* c) {
    if (c->listed_ == 0) return;
    World& w = get();
    if (c->listed_ & Component::kUpdate) w.updates.remove(c);
    if (c->listed_ & Component::kLateUpdate) w.lateUpdates.remove(c);
    c->listed_ = 0;
}

void World::setComponentLive(Component* c, bool live) {
    if (c->live_ == live) return;
    c->live_ = live;
    // The lists are brought up to date before the callback, so a handler that switches the
    // component again starts from a consistent state.
    refreshPasses(c);
    if (live) c->onEnable();
    else c->onDisable();
}

void World::setConstructing(GameObject* obj, bool constructing) {
    obj->constructing_ = constructing;
    for (auto& ch : obj->children_) setConstructing(ch.get(), constructing);
}

namespace {
// Numbers an object's components before those of its children, so in a new tree parents start
// ahead of what hangs below them.
void registerTree(GameObject* obj) {
    for (auto& c : obj->components()) World::get().registerComponent(c.get());
    for (auto& ch : obj->children()) registerTree(ch.get());
}
}  // namespace

void World::activateTree(GameObject* obj) {
    setConstructing(obj, false);
    // Must come before the activation below, since refreshPasses does nothing for a component
    // without an order number.
    registerTree(obj);
    obj->activeInHierarchy_ = false;
    obj->refreshActive(obj->parent_ ? obj->parent_->activeInHierarchy_ : true);
}

// Marks the whole branch before a callback runs. Handles into it stop resolving, and refreshPasses
// takes its components out of the update lists.
void World::markDestroyed(GameObject* obj) {
    obj->destroyPending_ = true;
    obj->retireHandles();
    for (auto& c : obj->components_) {
        c->destroyPending_ = true;
        c->retireHandles();
        refreshPasses(c.get());
    }
    for (auto& ch : obj->children_) markDestroyed(ch.get());
}

// Disables the object's own components, finishes each child in full, then calls onDestroy here, so
// children are torn down while their parent is still whole. The loops go by index because a
// callback may grow these lists.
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
        // A component that never awoke gets no onDestroy.
        if (c->awoken_) c->onDestroy();
    }
    obj->activeInHierarchy_ = false;
}

void World::runStarts() {
    // In creation order. Starts may create more components or wake others: those created after
    // the one starting now start in this same pass, earlier ones on the next frame.
    const auto later = [](const PendingStart& a, const PendingStart& b) { return a.order > b.order; };
    std::vector<PendingStart> nextFrame;
    uint64_t reached = 0;
    while (!startQueue.empty()) {
        std::pop_heap(startQueue.begin(), startQueue.end(), later);
        PendingStart next = std::move(startQueue.back());
        startQueue.pop_back();
        // If order 7 is starting and wakes 5, then 5 waits for the next frame, while a new 9 still
        // starts in this pass.
        if (next.order < reached) {
            nextFrame.push_back(std::move(next));
            continue;
        }
        reached = next.order;
        Component* c = next.component.get();
        if (!c) continue;
        // Cleared before the checks below, so a component that was disabled while waiting can be
        // queued again when it comes back.
        c->queuedToStart_ = false;
        if (c->started_ || !c->live_ || c->destroyPending_) continue;
        // Set before start() so that refreshPasses can list the component for this frame's
        // updates. If start() disables it, setComponentLive takes it out again.
        c->started_ = true;
        refreshPasses(c);
        c->start();
    }
    // Put back only after the loop; pushed back inside it, these entries would be popped again and
    // the queue would not empty.
    for (auto& p : nextFrame) {
        startQueue.push_back(std::move(p));
        std::push_heap(startQueue.begin(), startQueue.end(), later);
    }
}

// Components started during the frame's start pass are in these lists; none start later in the frame.
void World::runUpdates() {
    updates.run([](Component* c) { c->update(); });
}

void World::runLateUpdates() {
    lateUpdates.run([](Component* c) { c->lateUpdate(); });
}

// The order matters: queued pointers go first, while the parent links can still be followed, and
// the memory goes last, after the callbacks have used it.
void World::destroyNow(GameObject* obj) {
    forgetQueued(obj);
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

void World::forgetQueued(GameObject* obj) {
    if (destroyQueue.empty() && componentDestroyQueue.empty()) return;
    // A Destroy of this object, of a component on it or of anything below it is still queued for
    // the end of the frame; that object is freed now, so the queue must not keep it.
    auto within = [obj](const GameObject* o) {
        for (; o; o = o->parent_)
            if (o == obj) return true;
        return false;
    };
    std::erase_if(destroyQueue, within);
    std::erase_if(componentDestroyQueue, [&within](const Component* c) { return within(c->gameObject_); });
}

void World::flushDestroyed() {
    double now = Time::timeDouble();
    // The index stays put after an erase, because the next entry slides into the freed place.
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
        // The batch is taken out first, so whatever a handler queues lands in a fresh list and is
        // handled in the next round. Components go before objects, while their owners still exist.
        auto comps = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (Component* c : comps) {
            GameObject* owner = c->gameObject_;
            if (c->awoken_) c->onDestroy();
            auto& list = owner->components_;
            // Looked up only after onDestroy, which may have changed the owner's list.
            auto it = std::find_if(list.begin(), list.end(), [c](auto& u) { return u.get() == c; });
            if (it != list.end()) list.erase(it);
            componentsDirty = true;
        }
        auto objs = std::move(destroyQueue);
        destroyQueue.clear();
        // A child queued with its parent goes with the parent; find the top-most ones still attached
        // before freeing any, since freeing a parent frees the children queued after it.
        std::vector<GameObject*> topMost;
        for (GameObject* o : objs) {
            bool underQueued = false;
            for (GameObject* p = o->parent_; p; p = p->parent_)
                if (std::find(objs.begin(), objs.end(), p) != objs.end()) { underQueued = true; break; }
            // With A and its child B both queued, only A is kept. Freeing A frees B, and a later
            // pass over B would touch freed memory.
            if (!underQueued) topMost.push_back(o);
        }
        for (GameObject* o : topMost) destroyNow(o);
    }
    if (componentsDirty) {
        std::erase_if(components, [](const Handle<Component>& h) { return !h.get(); });
        componentsDirty = false;
    }
}

void World::unloadActiveScene() {
    // A Destroy still queued for the end of the frame must not outlive the objects it names.
    for (auto& r : active.roots) forgetQueued(r.get());
    // Every root is marked before the first callback, so no callback can reach another object of
    // the scene through a handle.
    for (auto& r : active.roots) markDestroyed(r.get());
    // By index, since a callback may add a root and move the list's storage.
    for (size_t i = 0; i < active.roots.size(); ++i) runDestroyCallbacks(active.roots[i].get());
    active.roots.clear();
    std::erase_if(components, [](const Handle<Component>& h) { return !h.get(); });
}

// With keep given, the torn-down trees are handed over instead of freed, so raw pointers into them
// stay valid until the caller drops them. The active scene is finished before the survivors are
// marked, so its callbacks can still reach them.
void World::clearAll(std::vector<std::unique_ptr<GameObject>>* keep) {
    for (auto* s : {&active, &survivors}) {
        for (auto& r : s->roots) markDestroyed(r.get());
        for (size_t i = 0; i < s->roots.size(); ++i) runDestroyCallbacks(s->roots[i].get());
        if (keep) std::move(s->roots.begin(), s->roots.end(), std::back_inserter(*keep));
        s->roots.clear();
    }
    // Emptied after the callbacks, so anything they queued or registered is dropped as well.
    components.clear();
    startQueue.clear();
    updates.clear();
    lateUpdates.clear();
    destroyQueue.clear();
    componentDestroyQueue.clear();
    delayedDestroys.clear();
    // The survivors keep their name, which is set just once in get().
    active.name.clear();
}

}  // namespace engine
