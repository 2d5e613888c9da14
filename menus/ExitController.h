#pragma once
#include <cstdint>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class RawImage;
class Text;
}  // namespace engine

// One slot of the exit screen's row of promoted apps, laid out in the scene.
struct ExitAppUI {
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Button> button;
    engine::Handle<engine::Text> name;
    engine::Handle<engine::RawImage> icon;
    // Run-time: the tap handler the last fill gave the slot, and which fill that was.
    engine::Event<>::Id clickHandler = 0;
    uint32_t fill = 0;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("container", s.container);
        v("button", s.button);
        v("name", s.name);
        v("icon", s.icon);
    }
};

// The question the back key asks on the main screen: quit the game or stay. Under it, a row of
// slots advertises the apps of the synced cross-promotion list, each opening its link when tapped.
class ExitController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> exitAppsContainer;
    std::vector<ExitAppUI> exitAppsUI;
    engine::Handle<engine::Button> exitButton;
    engine::Handle<engine::Button> cancelButton;

    static ExitController* instance() { return _instance.get(); }
    static bool isOpen();
    static void display();
    void hide();
    void updateApps();
    void buttonExitClicked();
    void buttonCancelClicked();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void openApp(size_t index) const;

    static inline const ExitController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<ExitController> _instance;
};
