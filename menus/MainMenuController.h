#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Camera;
class Image;
}  // namespace engine

// The mode buttons of the main screen: each mode opens at its own player level and its lock
// explains the level when tapped; the buttons spread with the screen's width; the garage
// buttons take their colours from an A/B test; and the coach introduces a mode that has just
// opened. The buttons' own actions belong to the menu shell.
class MainMenuController final : public engine::Component {
public:
    // Coach occasions (the coach's TrainingTypes values).
    static constexpr int32_t kCoachFreeMode = 2;
    static constexpr int32_t kCoachPoliceMode = 3;
    static constexpr int32_t kCoachCustomizableMode = 4;
    static constexpr int32_t kCoachCaseOpen = 6;
    // Builds that first ran at this version or earlier keep every mode open.
    static constexpr int32_t kOpenModesUpToVersion = 144;
    // The aspect ratio at which the buttons sit at their base offsets.
    static constexpr float kBaseAspect = 1.77f;

    std::vector<engine::Handle<engine::GameObject>> lockableButtons;
    engine::Handle<engine::GameObject> btnRaces;
    engine::Handle<engine::GameObject> btnOnlineRaces;
    engine::Handle<engine::GameObject> btnCustomRace;
    engine::Handle<engine::GameObject> btnDailyRaces;
    engine::Handle<engine::GameObject> btnFreeRide;
    engine::Handle<engine::GameObject> btnPolice;
    engine::Handle<engine::GameObject> btnMissions;
    engine::Handle<engine::Image> caseOpenIcon;
    engine::Handle<engine::Camera> cam;
    engine::Handle<engine::Image> garageBG;
    engine::Handle<engine::Image> mapGarage;
    engine::ResourcePath abGaragaBgOrange;
    engine::ResourcePath abGarageBgGray;
    engine::ResourcePath abMapGarageBgOrange;
    engine::ResourcePath abMapGarageBgGray;

    int32_t missionsModeUnlockLevel = 3;
    int32_t policeModeUnlockLevel = 5;
    int32_t freeModeUnlockLevel = 7;
    int32_t onlineModeUnlockLevel = 9;
    int32_t dailyRaceModeUnlockLevel = 11;
    int32_t customModeUnlockLevel = 13;

    static MainMenuController* instance() { return _instance.get(); }

    // The button's "Lock" child shows exactly while the mode is closed, with the level on it.
    static void SetMenuButtonState(engine::GameObject* button, bool state, int32_t lockLevel);
    // A tap on a mode's lock: the popup names the level that opens the mode.
    void buttonLockClicked(engine::GameObject* modeLock);
    // The lock lies over its mode's button, so a tap on a mode whose lock shows is a tap on the
    // lock: it explains the level and answers true; an open mode answers false.
    static bool tapLockOver(engine::GameObject* button);
    // The level that opens the mode of a button, by the button's name; 0 for any other name.
    int32_t unlockLevelFor(const std::string& buttonName) const;
    // A button's horizontal place at a screen aspect ratio.
    static float buttonOffset(float baseOffset, float aspect);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void applyLocks();
    void layOut();
    void startCoach();
    void bindLocks(bool bind);

    std::vector<std::pair<engine::Handle<engine::Button>, engine::Event<>::Id>> lockHandlers_;
    // Until the first frame the rest of the scene may not be awake yet: the coach among them.
    bool started_ = false;
    static inline const MainMenuController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<MainMenuController> _instance;
};
