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
    hooksOwner_ = nullptr;
    isGangSelected = false;
    _instance.clear();
}

void GangsController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("mask", mask);
    r.read("mapButtons", mapButtons);
    r.read("backButton", backButton);
}

void GangsController::awake() {
    _instance.set(this);
    hooksOwner_ = this;
    MenuScreens::gangs = {[] {
                              if (GangsController* picker = instance()) picker->display();
                          },
                          [] {
                              if (GangsController* picker = instance()) picker->hide();
                          },
                          [] {
                              if (GangsController* picker = instance()) picker->OnButtonBackClicked();
                          }};
    isGangSelected = false;
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        if (!button) continue;
        auto id = button->onClick.add([this, button] { OnButtonMapClicked(button); });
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

void GangsController::onDestroy() {
    for (auto& undo : unbind_) undo();
    unbind_.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::gangs = {};
}

void GangsController::start() {
    _instance.set(this);
    if (gated_) return;
    gated_ = true;
    if (ApplicationData::GetFirstLaunchBuildVersionIntValue() <= MapRules::UnlockLevels::kLastUngatedVersion)
        desertUnlockLevel = winterUnlockLevel = cityUnlockLevel = winter2UnlockLevel = city2UnlockLevel =
            desert2UnlockLevel = 0;
}

bool GangsController::isOpen() {
    GangsController* self = instance();
    return self && ScreenParts::shown(self->container);
}

void GangsController::display() {
    MapShell::setMenuState(MenuState::GANGS_MENU);
    ScreenParts::show(container, true);
    ScreenParts::show(mask, true);
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        const std::optional<LevelType> map =
            button ? MapPicker::mapOf(button->gameObject(), "GangsController") : std::nullopt;
        if (map) showProgress(button, *map);
    }
    if (!mapButtons.empty()) SetMenuButtonState(mapButtons.front().get(), true, false, 1);
    const float level = DataController::instance()->level();
    const int32_t levels[] = {desertUnlockLevel,  winterUnlockLevel, cityUnlockLevel,
                              winter2UnlockLevel, city2UnlockLevel,  desert2UnlockLevel};
    for (size_t i = 1; i < mapButtons.size() && i <= 6; ++i)
        SetMenuButtonState(mapButtons[i].get(), level >= static_cast<float>(levels[i - 1]), i != 3, levels[i - 1]);

    DataController* data = DataController::instance();
    if (data->shouldDisplayTutorialForGangSelect()) {
        data->setShouldDisplayTutorialForGangSelect(false);
        engine::Handle<engine::Button> first =
            mapButtons.empty() ? engine::Handle<engine::Button>() : mapButtons.front();
        invoke("gangsCoach", MapPicker::kCoachDelay, [first] {
            engine::Button* b = first.get();
            MapShell::displayCoach(MapShell::kCoachShowFirstRaceFromRaceSelect, b ? b->gameObject() : nullptr, 100.0f,
                                   true, MapPicker::kCoachArrow);
        });
    }
}

void GangsController::showProgress(engine::Button* button, LevelType map) {
    engine::GameObject* g = button->gameObject();
    engine::Text* percent = ScreenParts::childWidget<engine::Text>(g, "percentBack/percent");
    RacingController* races = RacingController::instance();
    const Maps* entry = races ? races->getMapFromLevelType(map) : nullptr;
    if (!entry) {
        ScreenParts::setText(percent, "%0");
        return;
    }
    const int32_t n = static_cast<int32_t>(entry->races.size());
    if (n > 0 && entry->races.back().raceMode == RaceMode::Boss) {
        const RaceData& bossRace = entry->races.back();
        RacerData* boss = bossRace.racers.empty() ? nullptr : races->getRacerDataFromName(bossRace.racers.front());
        if (!boss) {
            engine::Debug::LogWarning("GangsController: the boss race of " + entry->name + " has no racer to show");
        } else if (engine::Image* leader = ScreenParts::childWidget<engine::Image>(g, "leader")) {
            ScreenParts::setSpriteNative(leader, boss->avatar.avatar);
            const bool hidden =
                ScreenParts::pictureName(boss->avatar.avatar) == "avatar20" && entry->lastRaceId < n - 1;
            leader->color = hidden ? engine::Color::black() : engine::Color::white();
        }
    }
    DataController* data = DataController::instance();
    int32_t bonuses = 0;
    for (const RaceData& race : entry->races)
        if (data->getRaceBonusState(map, race.id)) ++bonuses;
    ScreenParts::setText(percent, MapRules::areaPercentLabel(entry->lastRaceId, bonuses, n));
}

void GangsController::SetMenuButtonState(engine::Button* button, bool state, bool saturateLeader, int32_t lockLevel) {
    if (!button) return;
    engine::GameObject* g = button->gameObject();
    MapPicker::showChildren(g, kOpenChildren, state);
    MapPicker::showChildren(g, kLockedChildren, !state);
    std::vector<std::string> grey{"titleBack", "bottomBar"};
    if (saturateLeader) grey.emplace_back("leader");
    MapPicker::setLocked(g, state, grey, true, "bottomBar/lockTitle", lockLevel);
    MapPicker::showChildren(g, {"half_transparent"}, state);
    MapPicker::showChildren(g, {"half_transparent_bw"}, !state);
}

void GangsController::hide() { ScreenParts::show(container, false); }

void GangsController::OnButtonBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    hide();
    MapShell::setMenuState(MenuState::PLAYNOWSCREEN);
    MapShell::displayActiveScreen();
}

void GangsController::OnButtonMapClicked(engine::Button* button) {
    playMenuSound(AudioType::UI_CLICK);
    const std::optional<LevelType> map = MapPicker::mapOf(button ? button->gameObject() : nullptr, "GangsController");
    if (!map) return;
    currentMap = *map;
    ApplicationData::currentLevelType = *map;
    DataController::instance()->setSelectedLevel(*map);
    hide();
    MapShell::setMenuState(MenuState::MODESELECT);
    if (MapController* screen = MapController::instance()) screen->setCurrentMapId(*map);
    isGangSelected = true;
    MapShell::displayActiveScreen();
    ScreenParts::show(mask, true);
}

void GangsController::OnButtonStartRace(engine::Button* button) {
    MapPicker::startModeRace(
        GameType::Police, button ? button->gameObject() : nullptr, "GangsController",
        [this](float delay) { invoke("loadSceneDelayed", delay, [this] { loadSceneDelayed(); }); });
}

void GangsController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }
