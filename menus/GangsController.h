#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Enums.h"
#include "menus/MapPicker.h"

// The area picker of the career: all seven maps, each with its boss and how much of it is
// done; a tap opens the map screen on that map at its race list.
class GangsController final : public MapPickerOf<GangsController> {
public:
    engine::Handle<engine::GameObject> mask;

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

    static void resetStatics();

    void display() override;
    void SetMenuButtonState(engine::Button* button, bool state, bool saturateLeader, int32_t lockLevel);
    void OnButtonMapClicked(engine::Button* button);
    // The police picker's start; no button of the area picker calls it.
    void OnButtonStartRace(engine::Button* button) { startModeRace(GameType::Police, button); }

    void readFields(engine::FieldReader& r) override;
    void awake() override;

protected:
    const char* pickerName() const override { return "GangsController"; }
    MenuState screenState() const override;
    MenuScreens::Screen& screenEntry() const override { return MenuScreens::gangs; }
    std::vector<int32_t*> unlockLevels() override {
        return {&desertUnlockLevel,  &winterUnlockLevel, &cityUnlockLevel,
                &winter2UnlockLevel, &city2UnlockLevel,  &desert2UnlockLevel};
    }
    // The share of the map's races done and its boss.
    void showMap(engine::Button* button, LevelType map) override;
    // City's leader keeps its colour while its button is grey.
    void setButtonState(size_t index, engine::Button* button, bool open, int32_t lockLevel) override {
        SetMenuButtonState(button, open, index != 3, lockLevel);
    }
    void mapButtonClicked(engine::Button* button) override { OnButtonMapClicked(button); }
    std::optional<int32_t> takeCoachOccasion() override;
};
