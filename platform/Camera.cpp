#include "platform/Camera.h"

#include "platform/Engine.h"

namespace engine {

VANTORIA_REGISTER_COMPONENT(Camera);

namespace {
const bool kResetHooked = [] {
    Engine::beforeReset().add([] { Camera::onRender.clear(); });
    return true;
}();
}  // namespace

void Camera::Render() {
    onRender.raise(*this);
    ++renderCount_;
}

void Camera::LookAt(Vector3 worldPoint) {
    Vector3 forward = worldPoint - transform().position();
    if (forward.magnitude() <= Mathf::Epsilon) return;
    transform().setRotation(Quaternion::LookRotation(forward));
}

void Camera::readFields(FieldReader& r) {
    r.read("fieldOfView", fieldOfView);
    r.read("nearClipPlane", nearClipPlane);
    r.read("farClipPlane", farClipPlane);
}

}  // namespace engine
