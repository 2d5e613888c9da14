#include "menus/MapPicker.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "menus/DailyRacesController.h"
#include "menus/MapRules.h"
#include "menus/MapShell.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"

namespace MapPicker {

std::optional<LevelType> mapOf(const engine::GameObject* button, const char* picker) {
    if (!button) return std::nullopt;
    std::optional<LevelType> map = MapRules::memberNamed<LevelType>(button->name);
    if (!map)
        engine::Debug::LogWarning(std::string(picker) + ": the map button '" + button->name +
                                  "' names no map; it is left as it is");
    return map;
}

void showChildren(engine::GameObject* button, const std::vector<std::string>& paths, bool shown) {
    for (const std::string& path : paths) ScreenParts::show(ScreenParts::child(button, path), shown);
}

void setLocked(engine::GameObject* button, bool open, const std::vector<std::string>& greyChildren, bool greyButton,
               const std::string& lockLabelPath, int32_t lockLevel) {
    if (!button) return;
    if (engine::Button* b = button->GetComponent<engine::Button>()) b->interactable = open;
    MapShell::setGrey(button, greyChildren, !open, greyButton);
    if (!open)
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, lockLabelPath),
                             engine::Localization::translate("Level") + " " + std::to_string(lockLevel));
}

bool startModeRace(GameType type, engine::GameObject* button, const char* picker,
                   const std::function<void(float delay)>& load) {
    playMenuSound(AudioType::UI_CLICK);
    const std::optional<LevelType> level = mapOf(button, picker);
    if (!level) return false;
    MapShell::hideTopBar();
    DailyRacesController::hide();
    MapShell::hideActiveScreen();
    MapShell::hideMainPanel();
    LoadingController::display(false, false);
    MenuSoundController::stopMenuMusic();

    const auto weather = static_cast<WeatherType>(engine::Random::Range(0, 3));
    DataController* data = DataController::instance();
    ApplicationData::currentGameType = type;
    data->setSelectedGameType(type);
    data->setSelectedLevel(*level);
    data->setSelectedWeatherForLevel(*level, weather);
    ApplicationData::currentLevelType = *level;
    ApplicationData::currentWeatherType = weather;
    ApplicationData::currentLaneType = LaneType::Oneway;
    load(kRaceStartDelay);
    return true;
}

}  // namespace MapPicker
