#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Enums.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
}

// The area picker of the career: all seven maps, each with its boss and how much of it is
// done; a tap opens the map screen on that map at its race list.
class GangsController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> mask;
    // In map id order, Village to Desert2; each named after its map.
    std::vector<engine::Handle<engine::Button>> mapButtons;
    engine::Handle<engine::Button> backButton;

    int32_t desertUnlockLevel = 8;
    int32_t winterUnlockLevel = 13;
    int32_t cityUnlockLevel = 17;
    int32_t winter2UnlockLevel = 20;
    int32_t city2UnlockLevel = 22;
    int32_t desert2UnlockLevel = 25;
    LevelType currentMap = LevelType::Village;

    // Set once a map was chosen here and by every showing of the map screen; while set, the map
    // screen does not advance along the chain by itself. Clear with each load of the menu scene.
    static inline bool isGangSelected = false;

    static GangsController* instance() { return _instance.get(); }
    static bool isOpen();
    static void resetStatics();

    void display();
    void hide();
    void OnButtonBackClicked();
    void SetMenuButtonState(engine::Button* button, bool state, bool saturateLeader, int32_t lockLevel);
    void OnButtonMapClicked(engine::Button* button);
    void OnButtonStartRace(engine::Button* button);
    void loadSceneDelayed();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void showProgress(engine::Button* button, LevelType map);

    bool gated_ = false;
    std::vector<std::function<void()>> unbind_;
    static inline const GangsController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<GangsController> _instance;
};
