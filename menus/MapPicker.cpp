/*
 * Carries a picker from waking to leaving the menus, with the derived class supplying its levels,
 * looks and tap action through virtual methods. Waking hooks the picker into the screen table and
 * its buttons, and destruction undoes both. Each display names the maps, compares the player's
 * level with the unlock levels and may schedule a coach hint. For pickers that start a race
 * directly, a tap ends in startModeRace, which stores the race's settings before the delayed scene
 * load.
 */
#include "menus/MapPicker.h"

#include <map>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "menus/DailyRacesController.h"
#include "menus/MapRules.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"

namespace {
// Which picker filled each entry of the screen table: only that one clears it.
std::map<const MenuScreens::Screen*, const MapPicker*>& owners() {
    // Keyed by the entry's address, so screenEntry() has to return the same object on every call.
    // The local static is built on first use and does not depend on initialisation order between
    // files.
    static std::map<const MenuScreens::Screen*, const MapPicker*> filled;
    return filled;
}

// The constant exists so that its initialiser registers the hook; clearing the table before a
// reset keeps pointers to old pickers out of it.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { owners().clear(); });
    return true;
}();
}  // namespace

// A null button gives none without a log line, which lets startModeRace pass on a missing button
// and simply stop.
std::optional<LevelType> MapPicker::mapOf(const engine::GameObject* button, const char* picker) {
    if (!button) return std::nullopt;
    std::optional<LevelType> map = MapRules::memberNamed<LevelType>(button->name);
    if (!map)
        engine::Debug::LogWarning(std::string(picker) + ": the map button '" + button->name +
                                  "' names no map; it is left as it is");
    return map;
}

void MapPicker::showChildren(engine::GameObject* button, const std::vector<std::string>& paths, bool shown) {
    for (const std::string& path : paths) ScreenParts::show(ScreenParts::child(button, path), shown);
}

void MapPicker::setLocked(engine::GameObject* button, bool open, const std::vector<std::string>& greyChildren,
                          bool greyButton, const std::string& lockLabelPath, int32_t lockLevel) {
    if (!button) return;
    if (engine::Button* b = button->GetComponent<engine::Button>()) b->interactable = open;
    MapShell::setGrey(button, greyChildren, !open, greyButton);
    // The label is written only when locking. Opening leaves its old text, so hiding it is up to
    // the caller, as showButtonState does for the children listed in lockedChildren.
    if (!open)
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(button, lockLabelPath),
                             engine::Localization::translate("Level") + " " + std::to_string(lockLevel));
}

void MapPicker::showButtonState(engine::Button* button, bool open, int32_t lockLevel, const ButtonLook& look) {
    if (!button) return;
    engine::GameObject* g = button->gameObject();
    showChildren(g, look.openChildren, open);
    showChildren(g, look.lockedChildren, !open);
    setLocked(g, open, look.greyChildren, true, look.lockLabel, lockLevel);
}

// The flag is cleared when the occasion is taken, not when the hint appears, so a second call
// gives none even if the delayed hint never shows. The member pointers let each picker use its own
// flag.
std::optional<int32_t> MapPicker::coachOnce(bool (DataController::*shouldDisplay)() const,
                                            void (DataController::*setShouldDisplay)(bool), int32_t occasion) {
    DataController* data = DataController::instance();
    if (!(data->*shouldDisplay)()) return std::nullopt;
    (data->*setShouldDisplay)(false);
    return occasion;
}

bool MapPicker::startModeRace(GameType type, engine::Button* button) {
    playMenuSound(AudioType::UI_CLICK);
    // The map is resolved before anything is hidden, so a button without a valid map leaves the
    // menus as they were.
    const std::optional<LevelType> level = mapOf(button ? button->gameObject() : nullptr, pickerName());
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
    // Replaces the map's stored time of day, the same value MapController::updateWeathers reads to
    // mark the selected entry.
    data->setSelectedWeatherForLevel(*level, weather);
    ApplicationData::currentLevelType = *level;
    ApplicationData::currentWeatherType = weather;
    ApplicationData::currentLaneType = LaneType::Oneway;
    invoke("loadSceneDelayed", kRaceStartDelay, [this] { loadSceneDelayed(); });
    return true;
}

void MapPicker::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }

void MapPicker::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("mapButtons", mapButtons);
    r.read("backButton", backButton);
}

void MapPicker::awake() {
    MenuScreens::Screen& entry = screenEntry();
    // If two pickers share an entry, the later one to wake takes over both the entry and its
    // ownership; the earlier one's onDestroy then leaves it alone.
    owners()[&entry] = this;
    // The table's callbacks may outlive the picker, so they hold a handle and check it instead of
    // using a raw pointer.
    engine::Handle<MapPicker> self(this);
    entry = {[self] {
                 if (MapPicker* picker = self.get()) picker->display();
             },
             [self] {
                 if (MapPicker* picker = self.get()) picker->hide();
             },
             [self] {
                 if (MapPicker* picker = self.get()) picker->OnButtonBackClicked();
             }};
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        if (!button) continue;
        // This listener holds a raw pointer to the picker, so it must be removed before the picker
        // goes. The undo step goes through the button's handle because the button may be destroyed
        // first.
        auto id = button->onClick.add([this, button] { mapButtonClicked(button); });
        unbind_.push_back([handle, id] {
            if (engine::Button* b = handle.get()) b->onClick.remove(id);
        });
    }
    if (engine::Button* back = backButton.get()) {
        auto id = back->onClick.add([this] { OnButtonBackClicked(); });
        unbind_.push_back([h = backButton, id] {
            if (engine::Button* b = h.get()) b->onClick.remove(id);
        });
    }
}

void MapPicker::onDestroy() {
    for (auto& undo : unbind_) undo();
    unbind_.clear();
    MenuScreens::Screen& entry = screenEntry();
    auto owner = owners().find(&entry);
    if (owner == owners().end() || owner->second != this) return;
    owners().erase(owner);
    entry = {};
}

void MapPicker::start() {
    if (gated_) return;
    gated_ = true;
    // The pointers lead to the picker's own level fields. Once those are 0, the comparison in
    // display opens each gated button for a player of level 0 or more.
    if (ApplicationData::GetFirstLaunchBuildVersionIntValue() <= MapRules::UnlockLevels::kLastUngatedVersion)
        for (int32_t* level : unlockLevels()) *level = 0;
}

bool MapPicker::containerShown() const { return ScreenParts::shown(container); }

void MapPicker::display() {
    MapShell::setMenuState(screenState());
    ScreenParts::show(container, true);
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        const std::optional<LevelType> map = button ? mapOf(button->gameObject(), pickerName()) : std::nullopt;
        if (map) showMap(button, *map);
    }
    const float level = DataController::instance()->level();
    const std::vector<int32_t*> levels = unlockLevels();
    // Button i uses level i - 1, as the first button has no gate. With levels 8, 13 and 17, button
    // 2 opens at 13 and is still locked at 12.9. The loop stops at the shorter list, so surplus
    // buttons keep their state.
    for (size_t i = 1; i < mapButtons.size() && i <= levels.size(); ++i)
        setButtonState(i, mapButtons[i].get(), level >= static_cast<float>(*levels[i - 1]), *levels[i - 1]);
    if (const std::optional<int32_t> occasion = takeCoachOccasion()) {
        // Held as a handle because the button may be gone when the delay ends; the coach then gets
        // a null target.
        engine::Handle<engine::Button> first = mapButtons.empty() ? engine::Handle<engine::Button>() : mapButtons.front();
        invoke("coach", kCoachDelay, [first, occasion] {
            engine::Button* b = first.get();
            MapShell::displayCoach(*occasion, b ? b->gameObject() : nullptr, 100.0f, true, kCoachArrow);
        });
    }
}

void MapPicker::hide() { ScreenParts::show(container, false); }

// hide() only switches the container off, so the menu state has to be set back here as well.
void MapPicker::OnButtonBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    hide();
    MapShell::setMenuState(MenuState::PLAYNOWSCREEN);
    MapShell::displayActiveScreen();
}
