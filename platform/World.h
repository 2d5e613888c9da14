#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace engine {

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

    void addRoot(std::unique_ptr<GameObject> obj, bool survivor = false);
    std::unique_ptr<GameObject> takeRoot(GameObject* obj);
    void registerComponent(Component* c);
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void flushDestroyed();
    void destroyNow(GameObject* obj);
    void unloadActiveScene();
    void clearAll();

    static void activateTree(GameObject* obj);  // awake and enable after construction
    static void markDestroyed(GameObject* obj);
    static void runDestroyCallbacks(GameObject* obj);
    static void setComponentLive(Component* c, bool live);
    static void setConstructing(GameObject* obj, bool constructing);
};

}  // namespace engine
