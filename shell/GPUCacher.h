#pragma once
#include <deque>

#include "platform/Camera.h"
#include "platform/Object.h"
#include "platform/Routine.h"

// The scenario scene's warm-up: renders each queued object once, so that its first real
// appearance does not stall, then starts the cinematic.
class GPUCacher final : public engine::Component {
public:
    static constexpr float kCameraOffset = 10.0f;

    engine::Handle<engine::Camera> _camera;

    static GPUCacher* instance();
    // Queues the object for the warm-up; nothing (with a log line) without a warm-up.
    static void cache(engine::GameObject* obj);

    void readFields(engine::FieldReader& r) override;
    void start() override;
    void update() override;
    engine::Routine warmUp();

    bool isRoutineActive() const { return _isRoutineActive; }
    size_t queued() const { return _gameObjectQueue.size(); }

private:
    std::deque<engine::Handle<engine::GameObject>> _gameObjectQueue;
    bool _isRoutineActive = false;

    static inline engine::InstanceSlot<GPUCacher> _instance;
};

// The scene's list of objects to warm up, queued when it starts.
class AssetGPULoader final : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> preloadObjs;

    void readFields(engine::FieldReader& r) override;
    void start() override;
};
