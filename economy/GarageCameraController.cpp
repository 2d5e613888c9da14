/*
 * Turns touches into the motion of a camera rig. Each lateUpdate reads the fingers into
 * cursorVelocity and targetDistance, turns the rig, eases distance toward targetDistance and then
 * places the rig around the target along its own rotation. While
 * GarageController::isScrollerDragging is set the touches are not read, but the glide and the zoom
 * easing go on.
 */
#include "economy/GarageCameraController.h"

#include <cmath>

#include "economy/GarageController.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Time.h"

VANTORIA_REGISTER_COMPONENT(GarageCameraController);

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {
// The constant exists for the side effect of its initializer, which hooks resetStatics to the
// engine reset during static initialization.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { GarageCameraController::resetStatics(); });
    return true;
}();
}  // namespace

void GarageCameraController::resetStatics() { _instance.clear(); }

void GarageCameraController::readFields(engine::FieldReader& r) {
    r.read("target", target);
    r.read("cursorSpeed", cursorSpeed);
    r.read("_transform", _transform);
    r.read("targetDistance", targetDistance);
    r.read("minDistance", minDistance);
    r.read("maxDistance", maxDistance);
    r.read("zoomSpeed", zoomSpeed);
    r.read("dampening", dampening);
}

void GarageCameraController::awake() { _instance.set(this); }

void GarageCameraController::readTouches() {
    const int fingers = engine::Input::touchCount();
    if (fingers == 1) {
        const engine::Vector2 moved = engine::Input::GetTouch(0).deltaPosition;
        // Movement adds to the velocity instead of setting it, so a drag builds up speed: 10 units
        // across at cursorSpeed 1 add 10 * 0.4 = 4 degrees per second.
        cursorVelocity.x += moved.x * cursorSpeed.x * kTouchFactor;
        cursorVelocity.y -= moved.y * cursorSpeed.y * kTouchFactor;
    }
    if (fingers == 2) {
        const engine::Vector2 a = engine::Input::GetTouch(0).position;
        const engine::Vector2 b = engine::Input::GetTouch(1).position;
        const float d = std::hypot(a.x - b.x, a.y - b.y);
        // The first frame of a pinch only measures the fingers.
        if (_pinchDist != 0) targetDistance += cursorSpeed.z * (_pinchDist - d) * kPinchFactor;
        _pinchDist = d;
        targetDistance = Mathf::Clamp(targetDistance, minDistance, maxDistance);
    } else {
        // Zero means no pinch is under way. Without this the next pinch would be compared with the
        // finger distance of the last one and the zoom would jump.
        _pinchDist = 0;
    }
}

void GarageCameraController::lateUpdate() {
    const float dt = engine::Time::deltaTime();
    // A finger dragging an item list is not turning the camera.
    if (!GarageController::isScrollerDragging) readTouches();

    engine::GameObject* rigObject = _transform.get();
    if (rigObject) {
        engine::Transform& rig = rigObject->transform();
        // The turn is multiplied on the left, about the world's vertical axis, and the tilt below
        // on the right, about the rig's own x axis. Swapping them would make the view roll.
        rig.setRotation(Quaternion::Euler(0, cursorVelocity.x * dt, 0) * rig.rotation());
        const float pitch = rig.eulerAngles().x;
        const float tilt = cursorVelocity.y * dt;
        // A tilt step that would reach or pass a limit is dropped whole, not shortened: at 59
        // degrees a step of 2 leaves the rig at 59.
        if (pitch + tilt < kMaxTilt && pitch + tilt > 0) rig.setRotation(rig.rotation() * Quaternion::Euler(tilt, 0, 0));
    }

    targetDistance = Mathf::Clamp(targetDistance + cursorVelocity.z, minDistance, maxDistance);
    // With zoomSpeed 10 and a frame of 0.02 s the camera covers a fifth of the remaining gap.
    distance = Mathf::Lerp(distance, targetDistance, dt * zoomSpeed);
    cursorVelocity.x = Mathf::Lerp(cursorVelocity.x, 0, dt * dampening.x);
    cursorVelocity.y = Mathf::Lerp(cursorVelocity.y, 0, dt * dampening.y);

    if (rigObject) {
        engine::Transform& rig = rigObject->transform();
        // Looking along the bike's side (the world's x axis) the camera stands further back.
        const Vector3 forward = transform().forward();
        // Looking along z the dot product is 0, side is 1 and nothing is added. Looking along x it
        // is 1, side is -1, and the camera stands 2 * 0.2 = 0.4 further back.
        const float side = std::cos(std::fabs(Vector3::Dot(forward, Vector3::right())) * Mathf::PI);
        const Vector3 offset{0, 0, (side - 1) * kSidePullBack - distance};
        const engine::GameObject* aim = target.get();
        rig.setPosition(rig.rotation() * offset + (aim ? aim->transform().position() : Vector3::zero()));
    }
    // The zoom step has been added to targetDistance above; left in place it would be added again
    // next frame.
    cursorVelocity.z = 0;
}
