#pragma once
#include <deque>
#include <memory>
#include <string>

#include "menus/TrainingTypes.h"
#include "platform/Audio.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Camera;
class CanvasGroup;
class Image;
class Material;
class Text;
class Toggle;
class Typewriter;
}  // namespace engine

// The coach of the menu scene. On an occasion it types a short script into its speech box over
// a darkened screen, one line per tap, then may open a spotlight on one widget with a bobbing
// arrow above it. While the spotlight is open only that widget answers: a tap on it does the
// widget's own action and closes the coach.
class TrainerController final : public engine::Component {
public:
    static constexpr float kShowDelay = 0.5f;
    static constexpr float kBackgroundAlpha = 0.8f;
    static constexpr float kCloseInSeconds = 0.8f;
    static constexpr float kArrowDelay = 0.2f;
    static constexpr float kArrowLift = 50;
    static constexpr float kArrowStrokeSeconds = 0.7f;
    static constexpr float kBlinkSeconds = 1;
    // The mask's radius is a share of this many UI units; 2 leaves the whole screen lit.
    static constexpr float kRadiusScale = 720;
    static constexpr float kOpenRadius = 2;
    // The tap area over a target is this much larger than the lit circle.
    static constexpr float kHitExtraWidth = 110;
    static constexpr float kHitExtraHeight = 43;
    static constexpr float kGarageRadius = 80;
    static constexpr const char* kBlue = "#3366FF";
    static constexpr const char* kOrange = "#FF9933";

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::CanvasGroup> boxGroup;
    engine::Handle<engine::Image> background;
    // Shared with the background's spotlight look; "_Center" (four numbers, kept as a colour)
    // and "_Radius" in screen widths.
    std::shared_ptr<engine::Material> maskMaterial;
    engine::Handle<engine::Text> label;
    engine::Handle<engine::Typewriter> typewriter;
    engine::Handle<engine::Camera> uiCamera;
    engine::AudioClip printSound;
    engine::Handle<engine::Image> garageButton;
    engine::Handle<engine::Image> arrow;
    engine::Handle<engine::Button> eventButton;
    engine::Handle<engine::Toggle> eventToggle;
    engine::Handle<engine::Text> touchToContinue;
    engine::Handle<engine::Button> nextButton;

    std::deque<std::string> dialogueLines;
    TrainingTypes currentType = TrainingTypes::Scenario;
    bool hiding = false;
    engine::Handle<engine::GameObject> currentTarget;
    float targetRadius = 0;

    static TrainerController* instance() { return _instance.get(); }
    static bool isOpen();
    // Shows the occasion's script, then the spotlight on the target when one is given. right
    // false mirrors the coach to the other side; arrowAnimateConstant lifts the arrow.
    static void display(TrainingTypes type, engine::GameObject* target, float radius, bool right,
                        float arrowAnimateConstant);

    // The next button and the back key: completes a line being typed, else goes on.
    void buttonNextClicked();
    void ShowScript();
    void show(engine::GameObject* target, float radius, float arrowAnimateConstant);
    void hide();
    void hidefromToogle(bool state);

    // Marks "<...>" in a line as highlighted in the colour.
    static std::string applyColor(const std::string& text, const std::string& colour);
    void handleCharacterPrinted(const std::string& printedCharacter);
    void handlePrintCompleted();

    static float sinLerp(float start, float end, float t);
    static engine::Vector3 sinVecLerp(engine::Vector3 start, engine::Vector3 end, float t);
    static engine::Vector3 cosVecLerp(engine::Vector3 start, engine::Vector3 end, float t);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void queueLines(TrainingTypes type);
    void startFadeOut();
    void stopArrow();
    void stopBlink();
    void setBoxAlpha(float alpha);
    void setBackground(float alpha, bool masked);
    engine::Routine displayRoutine(TrainingTypes type, engine::Handle<engine::GameObject> target, bool hasTarget,
                                   float radius, bool right, float arrowAnimateConstant);
    engine::Routine spotlightRoutine(engine::Handle<engine::GameObject> target, float radius,
                                     float arrowAnimateConstant);
    engine::Routine hideRoutine();
    engine::Routine arrowRoutine(float arrowAnimateConstant);
    engine::Routine blinkRoutine();

    engine::RoutineHandle display_;
    engine::RoutineHandle spotlight_;
    engine::RoutineHandle hide_;
    engine::RoutineHandle arrowAnimation_;
    engine::RoutineHandle blink_;
    bool spotlightOpen_ = false;
    static inline const TrainerController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<TrainerController> _instance;
};
