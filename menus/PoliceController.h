#pragma once
#include <cstdint>
#include <optional>

#include "menus/MapPicker.h"

// The police mode picker: Village, Desert, Winter and City with the best police distance and
// the most police eliminated on each; a tap starts a police race on that map.
class PoliceController final : public ModeRacePicker<PoliceController> {
public:
    static constexpr GameType kGameType = GameType::Police;
    static const ButtonLook& look();

protected:
    const char* pickerName() const override { return "PoliceController"; }
    MenuState screenState() const override;
    MenuScreens::Screen& screenEntry() const override { return MenuScreens::police; }
    void showMap(engine::Button* button, LevelType map) override;
    std::optional<int32_t> takeCoachOccasion() override;
};
