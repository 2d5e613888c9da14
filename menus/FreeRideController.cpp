/*
 * Supplies the free-ride specifics of the shared map picker: button look, menu state, distance
 * label and coach occasion; the base class does the rest.
 */
#include "menus/FreeRideController.h"

#include "core/DataController.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/ScreenParts.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(FreeRideController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { FreeRideController::resetStatics(); });
    return true;
}();
}  // namespace

const MapPicker::ButtonLook& FreeRideController::look() {
    // Static because a reference is returned; it is built on the first call and shared by later
    // ones.
    static const ButtonLook kLook{
        {"titleBack/title"}, {"titleBack/lock", "titleBack/lockTitle"}, {"titleBack", "bottomBar"}, "titleBack/lockTitle"};
    return kLook;
}

MenuState FreeRideController::screenState() const { return MenuState::FREERIDE_MENU; }

void FreeRideController::showMap(engine::Button* button, LevelType map) {
    // The stored distance is printed with one decimal and no unit conversion, so 12.34 reads "12.3
    // KM".
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button->gameObject(), "titleBack/title"),
                         engine::Culture::fixed(DataController::instance()->getCustomRaceMaxDistance(map), 1) + " KM");
}

std::optional<int32_t> FreeRideController::takeCoachOccasion() {
    // The getter and setter must belong to the same flag, since together they make this occasion a
    // one-time one.
    return coachOnce(&DataController::shouldDisplayTrainerForFreeMode,
                     &DataController::setShouldDisplayTrainerForFreeMode, MapShell::kCoachFirstRaceFromMap);
}
