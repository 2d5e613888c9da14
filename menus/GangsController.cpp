/*
 * Specialises the map picker for the gang areas: each button shows the area's progress and the
 * leader taken from its boss race, and a tap makes that map current and moves on to mode
 * selection. The static isGangSelected records that a tap was made; it is cleared when the screen
 * awakes and on a static reset. Progress comes from the race catalogue, and the bonus states from
 * the stored player data.
 */
#include "menus/GangsController.h"

#include <algorithm>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/MapPicker.h"
#include "menus/MapRules.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(GangsController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { GangsController::resetStatics(); });
    return true;
}();

const std::vector<std::string> kOpenChildren{"percentBack", "bottomBar/title"};
const std::vector<std::string> kLockedChildren{"bottomBar/lock", "bottomBar/lockTitle"};
}  // namespace

void GangsController::resetStatics() {
    MapPickerOf::resetStatics();
    isGangSelected = false;
}

void GangsController::readFields(engine::FieldReader& r) {
    MapPicker::readFields(r);
    r.read("mask", mask);
}

void GangsController::awake() {
    MapPickerOf::awake();
    isGangSelected = false;
}

MenuState GangsController::screenState() const { return MenuState::GANGS_MENU; }

void GangsController::display() {
    MapPicker::display();
    ScreenParts::show(mask, true);
    // Comes after the base display, so the first area ends up in the open state whatever was set
    // for it before. The list may be empty, which front() would not survive.
    if (!mapButtons.empty()) SetMenuButtonState(mapButtons.front().get(), true, false, 1);
}

std::optional<int32_t> GangsController::takeCoachOccasion() {
    return coachOnce(&DataController::shouldDisplayTutorialForGangSelect,
                     &DataController::setShouldDisplayTutorialForGangSelect,
                     MapShell::kCoachShowFirstRaceFromRaceSelect);
}

void GangsController::showMap(engine::Button* button, LevelType map) {
    engine::GameObject* g = button->gameObject();
    engine::Text* percent = ScreenParts::childWidget<engine::Text>(g, "percentBack/percent");
    RacingController* races = RacingController::instance();
    const Maps* entry = races ? races->getMapFromLevelType(map) : nullptr;
    // Without a catalogue or an entry for this map the label falls back to zero progress, and the
    // leader picture is left as it is.
    if (!entry) {
        ScreenParts::setText(percent, "%0");
        return;
    }
    const int32_t n = static_cast<int32_t>(entry->races.size());
    // Only the last race is looked at, so an area has a leader picture only if its list ends with
    // a boss race. The count is tested first because back() needs a non-empty list.
    if (n > 0 && entry->races.back().raceMode == RaceMode::Boss) {
        const RaceData& bossRace = entry->races.back();
        RacerData* boss = bossRace.racers.empty() ? nullptr : races->getRacerDataFromName(bossRace.racers.front());
        if (!boss) {
            engine::Debug::LogWarning("GangsController: the boss race of " + entry->name + " has no racer to show");
        } else if (engine::Image* leader = ScreenParts::childWidget<engine::Image>(g, "leader")) {
            ScreenParts::setSpriteNative(leader, boss->avatar.avatar);
            // This one avatar is tinted black, leaving a silhouette, until lastRaceId reaches the
            // last index: with 10 races it is black at 8 and in full colour from 9.
            const bool hidden =
                ScreenParts::pictureName(boss->avatar.avatar) == "avatar20" && entry->lastRaceId < n - 1;
            leader->color = hidden ? engine::Color::black() : engine::Color::white();
        }
    }
    DataController* data = DataController::instance();
    int32_t bonuses = 0;
    // Counts the races of this map whose bonus state is set; the label combines that count with
    // lastRaceId and the number of races.
    for (const RaceData& race : entry->races)
        if (data->getRaceBonusState(map, race.id)) ++bonuses;
    ScreenParts::setText(percent, MapRules::areaPercentLabel(entry->lastRaceId, bonuses, n));
}

void GangsController::SetMenuButtonState(engine::Button* button, bool state, bool saturateLeader, int32_t lockLevel) {
    if (!button) return;
    // The look is built afresh for each call, so adding the leader below affects this button only
    // and does not leak into the next one.
    ButtonLook look{kOpenChildren, kLockedChildren, {"titleBack", "bottomBar"}, "bottomBar/lockTitle"};
    if (saturateLeader) look.greyChildren.emplace_back("leader");
    showButtonState(button, state, lockLevel, look);
    // The two overlays exclude each other: the first is for an open area, the second for a locked
    // one.
    showChildren(button->gameObject(), {"half_transparent"}, state);
    showChildren(button->gameObject(), {"half_transparent_bw"}, !state);
}

void GangsController::OnButtonMapClicked(engine::Button* button) {
    playMenuSound(AudioType::UI_CLICK);
    // A null button or one that yields no map ends here, after the click sound but before any
    // selection changes.
    const std::optional<LevelType> map = mapOf(button ? button->gameObject() : nullptr, pickerName());
    if (!map) return;
    currentMap = *map;
    ApplicationData::currentLevelType = *map;
    DataController::instance()->setSelectedLevel(*map);
    hide();
    MapShell::setMenuState(MenuState::MODESELECT);
    // The map screen gets its map, and isGangSelected is set, before the active screen is
    // displayed, so the screen that opens finds the new selection in place.
    if (MapController* screen = MapController::instance()) screen->setCurrentMapId(*map);
    isGangSelected = true;
    MapShell::displayActiveScreen();
    ScreenParts::show(mask, true);
}
