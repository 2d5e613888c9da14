#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

// The tip being shown, as the race input is told.
enum class TutorialStep : int32_t { NONE = 0, CONTROLS = 1, HIGHSPEED = 2, FRONTLIFT = 3, NITRO = 4 };
template <> struct EnumTraits<TutorialStep> {
    using S = TutorialStep;
    static constexpr std::array<EnumEntry<S>, 5> entries{
        {{S::NONE, "NONE"}, {S::CONTROLS, "CONTROLS"}, {S::HIGHSPEED, "HIGHSPEED"}, {S::FRONTLIFT, "FRONTLIFT"}, {S::NITRO, "NITRO"}}};
};

// The control a spotlight waits for.
enum class TutorialButtons : int32_t { GAS = 0, BRAKE = 1, NITRO = 2, FRONTLIFT = 3 };
template <> struct EnumTraits<TutorialButtons> {
    using B = TutorialButtons;
    static constexpr std::array<EnumEntry<B>, 4> entries{
        {{B::GAS, "GAS"}, {B::BRAKE, "BRAKE"}, {B::NITRO, "NITRO"}, {B::FRONTLIFT, "FRONTLIFT"}}};
};

// The controls tutorial of the first race (1 gas, 2 brake, 3 steer right, 4 steer left, 5 done)
// and the one-time tips for high speed, the wheelie and nitro. It lives in the template
// "UI/Tutorial", loaded into the race scene the first time one of them is needed.
class TutorialController final : public engine::Component {
public:
    static constexpr const char* kTemplate = "UI/Tutorial";
    static constexpr int32_t kDoneStep = 5;
    static constexpr float kBlinkSeconds = 0.75f;
    static constexpr float kFallbackSeconds = 3;
    static constexpr float kSpotlightSeconds = 0.6f;
    static constexpr float kSpotlightStartRadius = 2;
    static constexpr float kSpotlightEndRadius = 0.2f;

    using tutorialVisibilityChangedHandler = std::function<void(TutorialStep)>;
    static inline engine::Event<TutorialStep> tutorialVisibilityChanged;
    static inline engine::Event<> tutorialEnded;
    static inline engine::Event<> highSpeedTutorialEnded;
    static inline engine::Event<> frontLiftTutorialEnded;
    static inline engine::Event<> nitroTutorialEnded;
    // The loaded template, if any.
    static inline engine::Handle<engine::GameObject> containerGO;

    engine::Handle<engine::GameObject> controlsGO;
    engine::Handle<engine::GameObject> highSpeedGO;
    engine::Handle<engine::GameObject> frontLiftGO;
    engine::Handle<engine::GameObject> nitroGO;
    engine::Handle<engine::GameObject> bgGO;
    engine::Handle<engine::GameObject> gasBGGO;
    engine::Handle<engine::GameObject> gasLabelGO;
    engine::Handle<engine::Text> gasLabel;
    engine::Handle<engine::GameObject> brakeBGGO;
    engine::Handle<engine::GameObject> brakeLabelGO;
    engine::Handle<engine::Text> brakeLabel;
    engine::Handle<engine::Text> descriptionLabel;
    engine::Handle<engine::GameObject> phoneTransform;
    engine::Handle<engine::RectTransform> carIconGO;
    engine::Handle<engine::GameObject> buttonGO;
    // The shared spotlight mask: its material has "_Center" and "_Radius".
    engine::Handle<engine::Image> maskBackground;
    // The invisible catch button laid over the spotlight: a press calls OnDown, a release OnUp.
    engine::Handle<engine::RectTransform> eventButton;
    // The high-speed tip's close button.
    engine::Handle<engine::GameObject> highSpeedButton;
    // Where the spotlit HUD controls are in the race scene, as paths from a root object.
    std::string gasTarget = "Canvas/Input/Gyro/gas";
    std::string brakeTarget = "Canvas/Input/Gyro/brake";
    std::string frontLiftTarget = "Canvas/Input/FrontLiftButton";
    std::string nitroTarget = "Canvas/Input/NitroButton";

    bool isEventButtonReleased = true;
    int32_t tutorialStep = 1;
    TutorialButtons tutorialButton = TutorialButtons::GAS;

    // The tutorial of the running race scene; none until it is first needed.
    static TutorialController* instance() { return _instance.peek(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    // Called by the race controller: the start countdown ended while the controls are still to
    // be taught, or a tip is due.
    static void displayControls();
    static void displayHighSpeed();
    static void displayfrontLift();
    static void displayNitro();
    // Called by the race input: whether a panel of the tutorial shows, and its back key.
    static bool isOpen();
    static void closeActiveTutorial();

    int32_t GetTutorialStep() const { return tutorialStep; }
    // The current step is done (the race input calls it when the rider steers the right way).
    void buttonClicked();
    void highSpeedButtonClicked();
    void frontLiftButtonClicked();
    void nitroButtonClicked();
    void OnDown();
    void OnUp();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

private:
    static TutorialController* loadIfNeeded();
    void displayStep();
    void closeActiveControlTutorial();
    void frontLiftPressed();
    void nitroPressed();
    engine::Image* targetAt(const std::string& path) const;
    void spotlight(const std::string& targetPath, float radius);
    engine::Routine animateAndShow(engine::Handle<engine::Image> target, float radius);
    engine::Routine blinkStep(int32_t step);
    engine::Routine steerStep(int32_t step);

    engine::RoutineHandle spotlight_;
    std::vector<engine::RoutineHandle> moves_;
    static inline engine::InstanceSlot<TutorialController> _instance;
};

// Stands in the race scene for the tutorial until its template is loaded: fills the race's
// tutorial hooks and passes the tutorial's events on to the race controller and the race input.
class TutorialLoader final : public engine::Component {
public:
    void awake() override;
    void onDestroy() override;

    static void resetStatics();

private:
    std::vector<std::pair<engine::Event<>*, engine::Event<>::Id>> listeners_;
    engine::Event<TutorialStep>::Id visibilityListener_ = 0;
    static inline const TutorialLoader* hooksOwner_ = nullptr;
};
