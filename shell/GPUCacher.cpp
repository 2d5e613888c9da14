/*
 * Renders queued objects one per frame, then starts the cinematic and switches its own object off.
 * AssetGPULoader feeds the queue through the static cache(), which finds the cacher in the slot
 * filled by start(); an object offered before that is dropped with a warning. Once something is
 * queued, update() launches warmUp().
 */
#include "shell/GPUCacher.h"

#include "shell/ScenarioController.h"
#include "platform/Log.h"
#include "platform/Scene.h"

VANTORIA_REGISTER_COMPONENT(GPUCacher);
VANTORIA_REGISTER_COMPONENT(AssetGPULoader);

GPUCacher* GPUCacher::instance() { return _instance.get(); }

void GPUCacher::cache(engine::GameObject* obj) {
    GPUCacher* cacher = instance();
    if (!cacher) {
        engine::Debug::LogWarning("GPUCacher: no warm-up in the scene to queue '" + (obj ? obj->name : "null") + "'");
        return;
    }
    if (!obj) {
        engine::Debug::LogWarning("GPUCacher: nothing to queue");
        return;
    }
    cacher->_gameObjectQueue.emplace_back(obj);
}

void GPUCacher::readFields(engine::FieldReader& r) { r.read("_camera", _camera); }

void GPUCacher::start() { _instance.set(this); }

void GPUCacher::update() {
    // The flag keeps a second routine from draining the same queue.
    if (!_isRoutineActive && !_gameObjectQueue.empty()) startRoutine(warmUp());
}

engine::Routine GPUCacher::warmUp() {
    _isRoutineActive = true;
    // Emptiness is checked again after each frame's wait, so objects queued meanwhile join this
    // pass.
    while (!_gameObjectQueue.empty()) {
        engine::GameObject* obj = _gameObjectQueue.front().get();
        _gameObjectQueue.pop_front();
        // An object destroyed while it waited has nothing left to warm up.
        if (obj) {
            // An inactive object would not be drawn, so it is switched on for the render and then
            // put back as it was.
            const bool wasActive = obj->activeSelf();
            obj->SetActive(true);
            if (engine::Camera* camera = _camera.get()) {
                const engine::Vector3 at = obj->transform().position();
                // An object at (0, 0, 0) is viewed from (10, 10, 10).
                camera->transform().setPosition(at + engine::Vector3{kCameraOffset, kCameraOffset, kCameraOffset});
                camera->LookAt(at);
                camera->Render();
            }
            obj->SetActive(wasActive);
        }
        co_await engine::WaitForEndOfFrame{};
    }
    _isRoutineActive = false;
    if (ScenarioController* scenario = ScenarioController::instance())
        scenario->startScenario();
    else
        engine::Debug::LogWarning("GPUCacher: no scenario to start after the warm-up");
    gameObject()->SetActive(false);
}

void AssetGPULoader::readFields(engine::FieldReader& r) { r.read("preloadObjs", preloadObjs); }

void AssetGPULoader::start() {
    for (const auto& obj : preloadObjs) GPUCacher::cache(obj.get());
}
