#pragma once
#include <vector>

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
    // Fills what the scene does not cover.
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    // Layers whose objects receive pointer events through this camera; 0 sends none.
    int eventMask = -1;
    // Viewport width over height; headless there is no window to take it from.
    float aspect = 16.0f / 9.0f;

    // The enabled camera of the first active object tagged "MainCamera"; nothing when none.
    static Camera* main();

    // Raised at each Render, before the count goes up.
    static inline Event<Camera&> onRender;

    void Render();
    int renderCount() const { return renderCount_; }
    // Turns the camera's object towards a world point.
    void LookAt(Vector3 worldPoint);
    // Viewport coordinates of a world point: x and y from 0 to 1 across the view, z the depth
    // in front of the camera. A point in the camera's own plane answers the view's centre.
    Vector3 WorldToViewportPoint(Vector3 worldPoint) const;
    // The same point in screen pixels (SystemInfo's screen size, from the lower-left corner),
    // z still the depth: where a UI rect under the root Canvas would sit over it.
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;

    void readFields(FieldReader& r) override;
    ~Camera() override;
    void onEnable() override;
    void onDisable() override;

private:
    int renderCount_ = 0;
};

}  // namespace engine
