#pragma once
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

// The showroom camera of the garage: one finger turns it around the bike and tilts it, two
// fingers pinch to zoom. Turning and tilting glide on after the finger lifts and die away; the
// tilt stays between level and 60 degrees, and the camera stands a little further back when it
// looks at the bike from the side. It sits on the camera object, a child of the rig it moves.
class GarageCameraController final : public engine::Component {
public:
    static constexpr float kMaxTilt = 60;
    static constexpr float kTouchFactor = 0.4f;
    static constexpr float kPinchFactor = 0.01f;
    static constexpr float kSidePullBack = 0.2f;

    engine::Handle<engine::GameObject> target;
    // x: turn speed, y: tilt speed (degrees per second), z: a zoom step added once.
    engine::Vector3 cursorVelocity;
    engine::Vector3 cursorSpeed{1, 1, 1};
    engine::Handle<engine::GameObject> _transform;
    float targetDistance = 5;
    float distance = 0;
    float minDistance = 3;
    float maxDistance = 8;
    float zoomSpeed = 10;
    float _pinchDist = 0;
    engine::Vector2 dampening{3, 3};

    // Stored when the camera wakes, else the one of the loaded scenes.
    static GarageCameraController* instance() { return _instance.get(); }
    static void resetStatics();

    void displayFlag() {}
    void hideFlag() {}

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void lateUpdate() override;

private:
    void readTouches();

    static inline engine::InstanceSlot<GarageCameraController> _instance;
};
