#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace engine {

// Components of one per-frame pass in creation order. Leaving it during a pass leaves a hole that is
// closed after the pass; one that joins during a pass is called in it when it comes after the
// component being called.
class PassList {
public:
    void insert(Component* c);
    void remove(Component* c);
    template <typename F>
    void run(F&& call) {
        running_ = true;
        for (cursor_ = 0; cursor_ < entries_.size(); ++cursor_)
            if (Component* c = entries_[cursor_].component) call(c);
        running_ = false;
        // A component switched off and on again finds its own hole, so holes are swept out only
        // once there are a few: a brake light going on and off does not shift the whole list.
        if (holes_ > kSweptHoles) compact();
    }
    size_t size() const { return entries_.size() - holes_; }
    bool running() const { return running_; }
    void clear();

private:
    struct Entry {
        uint64_t order;
        Component* component;
    };
    void compact();
    static constexpr size_t kSweptHoles = 32;
    void compactIfSparse() {
        if (holes_ > kSweptHoles && holes_ * 4 > entries_.size()) compact();
    }
    std::vector<Entry> entries_;
    size_t cursor_ = 0;
    size_t holes_ = 0;
    bool running_ = false;
};

// The loaded scenes and the bookkeeping the frame loop needs. Internal to the engine layer.
class World {
public:
    struct SceneData {
        std::string name;
        std::vector<std::unique_ptr<GameObject>> roots;
    };

    static World& get();

    SceneData active;
    SceneData survivors;  // objects kept through scene loads

    std::vector<Handle<Component>> components;  // creation order
    std::vector<Handle<GameObject>> pendingObjects;
    std::vector<Handle<Component>> pendingComponents;
    std::vector<GameObject*> destroyQueue;  // raw: already marked, handles read none
    std::vector<Component*> componentDestroyQueue;
    struct DelayedDestroy {
        Handle<GameObject> object;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys;
    bool componentsDirty = false;

    // What each pass calls: the components still to start (by creation order), and the started,
    // live ones that have an update or a late update of their own.
    struct PendingStart {
        uint64_t order;
        Handle<Component> component;
    };
    std::vector<PendingStart> startQueue;  // a heap, earliest created on top
    PassList updates;
    PassList lateUpdates;
    uint64_t nextOrder = 1;

    void addRoot(std::unique_ptr<GameObject> obj, bool survivor = false);
    std::unique_ptr<GameObject> takeRoot(GameObject* obj);
    void registerComponent(Component* c);
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void flushDestroyed();
    void destroyNow(GameObject* obj);
    // Drops what the end-of-frame queues hold of an object about to be freed and of everything below it.
    void forgetQueued(GameObject* obj);
    void unloadActiveScene();
    // Tears every object down; with `keep`, the torn-down objects are moved there, not freed.
    void clearAll(std::vector<std::unique_ptr<GameObject>>* keep = nullptr);

    static void activateTree(GameObject* obj);  // awake and enable after construction
    static void markDestroyed(GameObject* obj);
    static void runDestroyCallbacks(GameObject* obj);
    static void setComponentLive(Component* c, bool live);
    static void setConstructing(GameObject* obj, bool constructing);
    // Puts a component in or takes it out of the pass lists its state calls for.
    static void refreshPasses(Component* c);
    static void forgetPasses(Component* c);
};

}  // namespace engine
