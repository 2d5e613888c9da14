#pragma once
#include <functional>
#include <vector>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
}

// The daily races popup of the main screen: it opens over the main screen and starts the daily
// race of the streak day.
class DailyRacesController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Button> startButton;
    engine::Handle<engine::Button> closeButton;

    static constexpr float kRaceStartDelay = 2;

    static DailyRacesController* instance() { return _instance.get(); }
    static bool isOpen();
    static void display();
    static void hide();
    static void resetStatics();

    void OnButtonClose();
    void gotoDailyRace();
    void loadSceneDelayed();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    std::vector<std::function<void()>> unbind_;
    static inline const DailyRacesController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<DailyRacesController> _instance;
};
