#pragma once
#include <cstdint>

#include "platform/Object.h"

namespace engine {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine

// The police-chase panel: the siren glow as a police vehicle closes in from behind, the
// chase difficulty, the police vehicles on the road per level and the count eliminated.
class PoliceUIController final : public engine::Component {
public:
    static constexpr float sirenRange = 80;

    // The cached panel, else the one of the loaded scenes.
    static PoliceUIController* instance() { return _instance.get(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    engine::Handle<engine::GameObject> policeContainer;
    engine::Handle<engine::CanvasGroup> policeLights;
    engine::Handle<engine::Image> difficultyFG;
    engine::Handle<engine::Text> difficultyLabel;
    engine::Handle<engine::GameObject> police1;
    engine::Handle<engine::GameObject> police2;
    engine::Handle<engine::GameObject> police3;
    engine::Handle<engine::Text> police1Value;
    engine::Handle<engine::Text> police2Value;
    engine::Handle<engine::Text> police3Value;
    engine::Handle<engine::Text> eliminatedValueLabel;
    int32_t level1Count = 0;
    int32_t level2Count = 0;
    int32_t level3Count = 0;

    void awake() override;
    void start() override;
    void update() override;

    // The glow for a police vehicle d units behind: full at 0, none from 80 on.
    static float sirenFade(float distance);

private:
    void findWidgets();

    static inline engine::InstanceSlot<PoliceUIController> _instance;
};
