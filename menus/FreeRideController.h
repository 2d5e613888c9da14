#pragma once
#include <cstdint>
#include <optional>

#include "menus/MapPicker.h"

// The free ride picker: Village, Desert, Winter and City with the best free-ride distance on
// each; a tap starts a free ride on that map.
class FreeRideController final : public ModeRacePicker<FreeRideController> {
public:
    static constexpr GameType kGameType = GameType::FreeRide;
    static const ButtonLook& look();

protected:
    const char* pickerName() const override { return "FreeRideController"; }
    MenuState screenState() const override;
    MenuScreens::Screen& screenEntry() const override { return MenuScreens::freeRide; }
    void showMap(engine::Button* button, LevelType map) override;
    std::optional<int32_t> takeCoachOccasion() override;
};
