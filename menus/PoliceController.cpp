/*
 * Fills in what the shared race picker needs for police mode: the object paths of a map button,
 * the menu state, the two record labels and the coach's occasion. The picker base calls these
 * overrides; nothing here keeps state of its own.
 */
#include "menus/PoliceController.h"

#include "core/DataController.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/ScreenParts.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(PoliceController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PoliceController::resetStatics(); });
    return true;
}();
}  // namespace

const MapPicker::ButtonLook& PoliceController::look() {
    // Built on the first call and then shared, which is why a reference can be returned.
    static const ButtonLook kLook{
        {"bottomBar/labelDistance", "bottomBar/distance", "bottomBar/labelPolice", "bottomBar/police"},
        {"bottomBar/lock", "bottomBar/lockTitle"},
        {"titleBack", "bottomBar"},
        "bottomBar/lockTitle"};
    return kLook;
}

MenuState PoliceController::screenState() const { return MenuState::POLICE_MODE_MENU; }

// The button is used unchecked and must not be null. Both label paths start at its object and must
// match the ones in look.
void PoliceController::showMap(engine::Button* button, LevelType map) {
    DataController* data = DataController::instance();
    engine::GameObject* g = button->gameObject();
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(g, "bottomBar/distance"),
                         engine::Culture::fixed(data->getPoliceRaceMaxDistance(map), 1) + " KM");
    ScreenParts::setText(ScreenParts::childWidget<engine::Text>(g, "bottomBar/police"),
                         std::to_string(data->getPoliceRaceMaxEliminated(map)));
}

std::optional<int32_t> PoliceController::takeCoachOccasion() {
    return coachOnce(&DataController::shouldDisplayTrainerForPoliceMode,
                     &DataController::setShouldDisplayTrainerForPoliceMode, MapShell::kCoachFirstRaceFromMap);
}
