#pragma once
#include "platform/Object.h"

namespace engine {
class Text;
}

// The pause panel: the figures of the run so far, frozen by the race just before it pauses,
// with the buttons that resume, restart, leave or open the settings.
class PauseController final : public engine::Component {
public:
    static inline bool isOpen = false;

    // The cached panel, else the one of the loaded scenes.
    static PauseController* instance() { return _instance.get(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> wrongLaneRowGO;
    engine::Handle<engine::Text> scorePointsLabel;
    engine::Handle<engine::Text> distancePointsLabel;
    engine::Handle<engine::Text> nearpassPointsLabel;
    engine::Handle<engine::Text> highspeedPointsLabel;
    engine::Handle<engine::Text> frontliftPointsLabel;
    engine::Handle<engine::Text> wronglanePointsLabel;

    void awake() override;
    void onDisable() override;
    void onDestroy() override;

    void display();
    void hide();

private:
    void findWidgets();
    void bindButtons();

    static inline const PauseController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<PauseController> _instance;
};
