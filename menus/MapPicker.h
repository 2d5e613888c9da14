#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "menus/MenuScreens.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
}  // namespace engine
enum class MenuState : int32_t;
class DataController;

// What the police, free-ride and area pickers share: a screen of the menu switch holding a row
// of map buttons named after their maps, in map id order, the first always open and each other
// one locked below its player level with a grey look and the level needed; a back button that
// returns to the main screen; and a coach hint on the first button the first time.
class MapPicker : public engine::Component {
public:
    static constexpr float kRaceStartDelay = 2;
    static constexpr float kCoachDelay = 0.3f;
    static constexpr float kCoachArrow = 150;

    engine::Handle<engine::GameObject> container;
    std::vector<engine::Handle<engine::Button>> mapButtons;
    engine::Handle<engine::Button> backButton;

    // The button's map; none (with a log line) for a button that names no map.
    static std::optional<LevelType> mapOf(const engine::GameObject* button, const char* picker);
    // Opens or locks a button: it takes taps only when open, its own picture and the named
    // children are coloured or grey, and the lock label reads "Level" and the level.
    static void setLocked(engine::GameObject* button, bool open, const std::vector<std::string>& greyChildren,
                          bool greyButton, const std::string& lockLabelPath, int32_t lockLevel);
    // Shows each child path when `shown`, hides it otherwise.
    static void showChildren(engine::GameObject* button, const std::vector<std::string>& paths, bool shown);
    // How a button shows open or locked: the children shown only when open, those shown only when
    // locked, the children greyed when locked and the label that names the level needed.
    struct ButtonLook {
        std::vector<std::string> openChildren;
        std::vector<std::string> lockedChildren;
        std::vector<std::string> greyChildren;
        std::string lockLabel;
    };
    static void showButtonState(engine::Button* button, bool open, int32_t lockLevel, const ButtonLook& look);

    bool containerShown() const;

    virtual void display();
    void hide();
    void OnButtonBackClicked();
    void loadSceneDelayed();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

protected:
    // The picker's name in log lines, its menu state and its entry of the screen table.
    virtual const char* pickerName() const = 0;
    virtual MenuState screenState() const = 0;
    virtual MenuScreens::Screen& screenEntry() const = 0;
    // The unlock levels of the buttons after the first, in order; lifted to 0 for players
    // whose first launch came before the gates.
    virtual std::vector<int32_t*> unlockLevels() = 0;
    // What a shown button tells of its map.
    virtual void showMap(engine::Button* button, LevelType map) = 0;
    // Opens or locks the button at that position (1 and on) for its level.
    virtual void setButtonState(size_t index, engine::Button* button, bool open, int32_t lockLevel) = 0;
    // A tap on a map button.
    virtual void mapButtonClicked(engine::Button* button) = 0;
    // The coach's occasion for the first showing: its trainer flag is cleared when it answers one.
    virtual std::optional<int32_t> takeCoachOccasion() = 0;
    // The occasion when the stored flag asks for it; the flag is cleared then.
    static std::optional<int32_t> coachOnce(bool (DataController::*shouldDisplay)() const,
                                            void (DataController::*setShouldDisplay)(bool), int32_t occasion);

    // Leaves the menus for a race of the type on the button's map at a random time of day,
    // bought or not, and loads the race scene after the start delay.
    bool startModeRace(GameType type, engine::Button* button);

private:
    bool gated_ = false;
    std::vector<std::function<void()>> unbind_;
};

// A picker class of its own: its one instance (stored when it wakes; while none is stored, looked
// up in the scene) and whether its screen shows.
template <typename Self>
class MapPickerOf : public MapPicker {
public:
    static Self* instance() { return _instance.get(); }
    static bool isOpen() {
        Self* self = instance();
        return self && self->containerShown();
    }
    static void resetStatics() { _instance.clear(); }

    void awake() override {
        _instance.set(static_cast<Self*>(this));
        MapPicker::awake();
    }
    void start() override {
        _instance.set(static_cast<Self*>(this));
        MapPicker::start();
    }

private:
    static inline engine::InstanceSlot<Self> _instance;
};

// A picker of Village, Desert, Winter and City whose buttons each start a race of one mode on
// their map; the mode and the buttons' look are the picker's own.
template <typename Self>
class ModeRacePicker : public MapPickerOf<Self> {
public:
    int32_t dessertUnlockLevel = 8;
    int32_t winterUnlockLevel = 13;
    int32_t cityUnlockLevel = 17;

    void SetMenuButtonState(engine::Button* button, bool state, int32_t lockLevel) {
        MapPicker::showButtonState(button, state, lockLevel, Self::look());
    }
    void OnButtonStartRace(engine::Button* button) { this->startModeRace(Self::kGameType, button); }

protected:
    std::vector<int32_t*> unlockLevels() override { return {&dessertUnlockLevel, &winterUnlockLevel, &cityUnlockLevel}; }
    void setButtonState(size_t, engine::Button* button, bool open, int32_t lockLevel) override {
        SetMenuButtonState(button, open, lockLevel);
    }
    void mapButtonClicked(engine::Button* button) override { OnButtonStartRace(button); }
};
