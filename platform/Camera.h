#pragma once
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {

// A view of the scene. Headless nothing is drawn: rendering on demand only tells the
// listeners, so tests and a front end can see what the camera was asked to show.
class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    // Raised at each Render, before the count goes up.
    static inline Event<Camera&> onRender;

    void Render();
    int renderCount() const { return renderCount_; }
    // Turns the camera's object towards a world point.
    void LookAt(Vector3 worldPoint);

    void readFields(FieldReader& r) override;

private:
    int renderCount_ = 0;
};

}  // namespace engine
