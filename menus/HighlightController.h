#pragma once
#include <memory>
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Camera;
class Image;
class Material;
class RectTransform;
class Text;
}  // namespace engine

// The spotlight of the menu: it darkens the screen except a circle around one widget, shows a
// titled note beside it with an arrow from the note's corner to the widget, and passes a tap
// inside the circle on to that widget. The texts it is given are already in the player's language.
class HighlightController final : public engine::Component {
public:
    static constexpr float kOpenSeconds = 0.5f;
    // The overlay's radius is a share of this many pixels.
    static constexpr float kRadiusScale = 720;
    static constexpr float kStartRadius = 2;

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Camera> uiCamera;
    // Shared with the overlay's picture; "_Center" (four numbers, kept as a colour) and "_Radius".
    std::shared_ptr<engine::Material> maskMaterial;
    engine::Handle<engine::GameObject> boxGO;
    engine::Handle<engine::GameObject> arrowTLGO;
    engine::Handle<engine::GameObject> arrowTRGO;
    engine::Handle<engine::GameObject> arrowBLGO;
    engine::Handle<engine::GameObject> arrowBRGO;
    engine::Handle<engine::RectTransform> box;
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Text> description;

    static inline engine::Handle<engine::Image> target;
    static inline engine::Vector2 targetPosition;
    static inline float targetRadius = 0;

    static HighlightController* instance() { return _instance.get(); }
    static bool isOpen();
    static void show(engine::Image* target, float radius, const std::string& title, const std::string& description);
    void hide();
    // A tap on the overlay at a screen point (pixels from the lower-left corner).
    void click(engine::Vector2 screenPosition);
    static float sinLerp(float start, float end, float value);

    // Where a widget sits on the screen, in pixels from the lower-left corner.
    static engine::Vector2 screenPointOf(const engine::Image& widget, const engine::Camera* camera);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

    static void resetStatics();

private:
    engine::Routine opening(engine::Handle<engine::Image> widget, float radius, std::string titleText,
                            std::string descriptionText);
    engine::RoutineHandle opening_;
    static inline const HighlightController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<HighlightController> _instance;
};
