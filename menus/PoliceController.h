#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
}

// The police mode picker: Village, Desert, Winter and City with the best police distance and
// the most police eliminated on each; a tap starts a police race on that map.
class PoliceController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> container;
    // In map id order: Village, Desert, Winter, City; each named after its map.
    std::vector<engine::Handle<engine::Button>> mapButtons;
    engine::Handle<engine::Button> backButton;

    int32_t dessertUnlockLevel = 8;
    int32_t winterUnlockLevel = 13;
    int32_t cityUnlockLevel = 17;

    static PoliceController* instance() { return _instance.get(); }
    static bool isOpen();
    static void resetStatics();

    void display();
    void hide();
    void OnButtonBackClicked();
    void SetMenuButtonState(engine::Button* button, bool state, int32_t lockLevel);
    void OnButtonStartRace(engine::Button* button);
    void loadSceneDelayed();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    bool gated_ = false;
    std::vector<std::function<void()>> unbind_;
    static inline const PoliceController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<PoliceController> _instance;
};
