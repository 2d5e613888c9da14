#include "menus/PoliceController.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "menus/MapPicker.h"
#include "menus/MapRules.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(PoliceController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PoliceController::resetStatics(); });
    return true;
}();

const std::vector<std::string> kOpenChildren{"bottomBar/labelDistance", "bottomBar/distance", "bottomBar/labelPolice",
                                             "bottomBar/police"};
const std::vector<std::string> kLockedChildren{"bottomBar/lock", "bottomBar/lockTitle"};
const std::vector<std::string> kGreyChildren{"titleBack", "bottomBar"};
}  // namespace

void PoliceController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void PoliceController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("mapButtons", mapButtons);
    r.read("backButton", backButton);
}

void PoliceController::awake() {
    _instance.set(this);
    hooksOwner_ = this;
    MenuScreens::police = {[] {
                               if (PoliceController* picker = instance()) picker->display();
                           },
                           [] {
                               if (PoliceController* picker = instance()) picker->hide();
                           },
                           [] {
                               if (PoliceController* picker = instance()) picker->OnButtonBackClicked();
                           }};
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        if (!button) continue;
        auto id = button->onClick.add([this, button] { OnButtonStartRace(button); });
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

void PoliceController::onDestroy() {
    for (auto& undo : unbind_) undo();
    unbind_.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::police = {};
}

void PoliceController::start() {
    _instance.set(this);
    if (gated_) return;
    gated_ = true;
    if (ApplicationData::GetFirstLaunchBuildVersionIntValue() <= MapRules::UnlockLevels::kLastUngatedVersion)
        dessertUnlockLevel = winterUnlockLevel = cityUnlockLevel = 0;
}

bool PoliceController::isOpen() {
    PoliceController* self = instance();
    return self && ScreenParts::shown(self->container);
}

void PoliceController::display() {
    MapShell::setMenuState(MenuState::POLICE_MODE_MENU);
    ScreenParts::show(container, true);
    DataController* data = DataController::instance();
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        const std::optional<LevelType> map =
            button ? MapPicker::mapOf(button->gameObject(), "PoliceController") : std::nullopt;
        if (!map) continue;
        engine::GameObject* g = button->gameObject();
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(g, "bottomBar/distance"),
                             engine::Culture::fixed(data->getPoliceRaceMaxDistance(*map), 1) + " KM");
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(g, "bottomBar/police"),
                             std::to_string(data->getPoliceRaceMaxEliminated(*map)));
    }
    const float level = data->level();
    const int32_t levels[] = {dessertUnlockLevel, winterUnlockLevel, cityUnlockLevel};
    for (size_t i = 1; i < mapButtons.size() && i <= 3; ++i)
        SetMenuButtonState(mapButtons[i].get(), level >= static_cast<float>(levels[i - 1]), levels[i - 1]);
    if (data->shouldDisplayTrainerForPoliceMode()) {
        data->setShouldDisplayTrainerForPoliceMode(false);
        engine::Handle<engine::Button> first =
            mapButtons.empty() ? engine::Handle<engine::Button>() : mapButtons.front();
        invoke("policeCoach", MapPicker::kCoachDelay, [first] {
            engine::Button* b = first.get();
            MapShell::displayCoach(MapShell::kCoachFirstRaceFromMap, b ? b->gameObject() : nullptr, 100.0f, true,
                                   MapPicker::kCoachArrow);
        });
    }
}

void PoliceController::hide() { ScreenParts::show(container, false); }

void PoliceController::OnButtonBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    hide();
    MapShell::setMenuState(MenuState::PLAYNOWSCREEN);
    MapShell::displayActiveScreen();
}

void PoliceController::SetMenuButtonState(engine::Button* button, bool state, int32_t lockLevel) {
    if (!button) return;
    engine::GameObject* g = button->gameObject();
    MapPicker::showChildren(g, kOpenChildren, state);
    MapPicker::showChildren(g, kLockedChildren, !state);
    MapPicker::setLocked(g, state, kGreyChildren, true, "bottomBar/lockTitle", lockLevel);
}

void PoliceController::OnButtonStartRace(engine::Button* button) {
    MapPicker::startModeRace(
        GameType::Police, button ? button->gameObject() : nullptr, "PoliceController",
        [this](float delay) { invoke("loadSceneDelayed", delay, [this] { loadSceneDelayed(); }); });
}

void PoliceController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }
