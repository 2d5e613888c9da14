#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Image;
class RectTransform;
class ScrollView;
class Text;
class Toggle;
}  // namespace engine

// What the missions map asks of the menu shell, which sits above the race screens. The menu
// shell fills these from its own awake and clears them in its onDestroy. An unset entry does
// nothing; its first use writes one line to the debug log.
struct MissionsMenuHooks {
    // Back to the main screen: the shell's menu state becomes PLAYNOWSCREEN and it displays it.
    static inline std::function<void()> showMainScreen;
    // A mission race is about to load: hide the top bar, the daily-races screen and the shell's
    // active screen, and switch the shell's container off.
    static inline std::function<void()> hideMenusForRace;
    // The coach's first-race lesson (ShowFirstRaceFromRaceSelect) pointing at a widget.
    static inline std::function<void(engine::GameObject* target, float radius, bool arrowOnRight,
                                     float arrowAnimateConstant)> displayFirstRaceCoach;

    // A fresh process: every entry unset. Engine::reset calls it.
    static void reset();
};

// The missions map of the menu scene: a tall scrolling map with one point per mission, a ring on
// the current mission, an info panel for the selected point and the button that starts the
// current mission.
class MissionsController final : public engine::Component {
public:
    static constexpr float kViewHeight = 720;
    static constexpr float kScrollSpeed = 5;
    static constexpr float kStartDelay = 2;
    static constexpr float kCoachDelay = 0.3f;

    engine::Handle<engine::GameObject> container;
    // Parent of the mission points: each is tagged "Race", named by its mission id, carries a
    // toggle and has the images "bg", "selected" and "line".
    engine::Handle<engine::GameObject> racePoints;
    engine::Handle<engine::GameObject> missionInfoContainer;
    engine::Handle<engine::RectTransform> mapRing;
    engine::Handle<engine::ScrollView> mapScroll;
    engine::Handle<engine::Image> mapImage;
    engine::Handle<engine::Text> infoMissionTitle;
    engine::Handle<engine::Text> infoMissionDescription;
    engine::Handle<engine::Text> infoMissionMap;
    engine::Handle<engine::Text> infoMissionPrize;
    engine::Handle<engine::GameObject> buttonRace;
    engine::Handle<engine::GameObject> buttonLock;
    engine::Handle<engine::GameObject> buttonDone;
    // Target vertical position (0 to 1) of a running smooth scroll; -1 when idle.
    float mapScrollPos = -1;
    float mapBackgroundHeigth = 3000;

    // The cached screen, else the one of the loaded scenes.
    static MissionsController* instance() { return _instance.get(); }
    static bool isOpen();
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    void display();
    void hide();
    void OnButtonBackClicked();
    void buttonRaceClicked(engine::GameObject* point);
    void scrollBeginDrag();
    void buttonGotoCurrentMission();
    void OnButtonStartMission();
    void setCurrentRaceInfo(int32_t missionId);
    void refreshMapRaces();
    void scrollToRaceList();
    void scrollToRacePoint(engine::GameObject* point);
    void loadSceneDelayed();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void bindWidgets(bool bind);

    std::vector<std::pair<engine::Handle<engine::Toggle>, engine::Event<bool>::Id>> pointListeners_;
    bool bound_ = false;
    static inline engine::InstanceSlot<MissionsController> _instance;
};
