#pragma once
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/UI.h"

// The intro cinematic of the "scenario" scene, shown until the player has seen it once. Its
// clips call openScreen, hideScreen and goToMenu at the points set in the scene; the back key
// jumps to the ending.
class ScenarioController final : public engine::Component {
public:
    static constexpr const char* kFirstClip = "scenario_1";
    static constexpr const char* kEndingClip = "scenario_2";
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kBustedDelay = 0.2f;
    static constexpr float kCarAudioVolume = 0.6f;

    engine::Handle<engine::GameObject> sceneContainer;
    engine::Handle<engine::GameObject> loadingGO;
    engine::Handle<engine::GameObject> cinematicTop;
    engine::Handle<engine::GameObject> cinematicBottom;
    engine::Handle<engine::Image> blackScreen;
    engine::Handle<engine::Animation> anim;
    engine::Handle<engine::AudioSource> carAudio;
    engine::Handle<engine::AudioSource> music;
    engine::ResourcePath ambientReflection;  // the cube map given to the shaders
    bool scenarioEnded = false;

    // The scenario controller of the loaded scene.
    static ScenarioController* instance();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void update() override;

    void startScenario();
    // Jumps to the ending once.
    void endScenario();
    void playerBusted();
    // Fades the black cover away, and back in, over the duration.
    void openScreen(float duration);
    void hideScreen(float duration);
    void goToMenu();

    engine::Routine openScreenRoutine(float duration);
    engine::Routine hideScreenRoutine(float duration);

private:
    void setCover(float alpha, float carVolume);

    static inline engine::InstanceSlot<ScenarioController> _instance;
};
