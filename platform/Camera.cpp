#include "platform/Camera.h"

#include <cmath>

#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Render.h"

namespace engine {

VANTORIA_REGISTER_COMPONENT(Camera);

namespace {
// The cameras that are active and enabled, so the main one is picked from a few instead of from a
// walk over the whole scene.
std::vector<Camera*>& liveCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

const bool kResetHooked = [] {
    Engine::beforeReset().add([] { Camera::onRender.clear(); });
    return true;
}();
}  // namespace

void Camera::Render() {
    if (auto target = RenderTexture::targetTexture(*this)) target->clear(backgroundColor);
    onRender.raise(*this);
    ++renderCount_;
}

void Camera::LookAt(Vector3 worldPoint) {
    Vector3 forward = worldPoint - transform().position();
    if (forward.magnitude() <= Mathf::Epsilon) return;
    transform().setRotation(Quaternion::LookRotation(forward));
}

// A camera freed without being switched off first (at exit) must not be left listed.
Camera::~Camera() { std::erase(liveCameras(), this); }

void Camera::onEnable() { liveCameras().push_back(this); }

void Camera::onDisable() { std::erase(liveCameras(), this); }

Camera* Camera::main() {
    Camera* only = nullptr;
    int tagged = 0;
    for (Camera* c : liveCameras())
        if (c->gameObject()->tag == "MainCamera" && c->isActiveAndEnabled()) {
            only = c;
            ++tagged;
        }
    if (tagged <= 1) return only;
    // Several: the first in the scenes' order, as a walk over them finds it.
    for (GameObject* g : GameObject::FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : g->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

Vector3 Camera::WorldToViewportPoint(Vector3 worldPoint) const {
    Vector3 local = transform().InverseTransformPoint(worldPoint);
    float halfHeight = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    float halfWidth = halfHeight * aspect;
    if (std::fabs(local.z) <= Mathf::Epsilon || halfHeight <= 0 || halfWidth <= 0) return {0.5f, 0.5f, local.z};
    return {0.5f + 0.5f * local.x / (local.z * halfWidth), 0.5f + 0.5f * local.y / (local.z * halfHeight), local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    Vector3 v = WorldToViewportPoint(worldPoint);
    const SystemInfo& si = SystemInfo::current();
    return {v.x * static_cast<float>(si.screenWidth), v.y * static_cast<float>(si.screenHeight), v.z};
}

void Camera::readFields(FieldReader& r) {
    r.read("fieldOfView", fieldOfView);
    r.read("nearClipPlane", nearClipPlane);
    r.read("farClipPlane", farClipPlane);
    r.read("backgroundColor", backgroundColor);
    r.read("eventMask", eventMask);
    r.read("aspect", aspect);
}

}  // namespace engine
