#include "menus/FreeRideController.h"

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

VANTORIA_REGISTER_COMPONENT(FreeRideController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { FreeRideController::resetStatics(); });
    return true;
}();

const std::vector<std::string> kOpenChildren{"titleBack/title"};
const std::vector<std::string> kLockedChildren{"titleBack/lock", "titleBack/lockTitle"};
const std::vector<std::string> kGreyChildren{"titleBack", "bottomBar"};
}  // namespace

void FreeRideController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void FreeRideController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("mapButtons", mapButtons);
    r.read("backButton", backButton);
}

void FreeRideController::awake() {
    _instance.set(this);
    hooksOwner_ = this;
    MenuScreens::freeRide = {[] {
                                 if (FreeRideController* picker = instance()) picker->display();
                             },
                             [] {
                                 if (FreeRideController* picker = instance()) picker->hide();
                             },
                             [] {
                                 if (FreeRideController* picker = instance()) picker->OnButtonBackClicked();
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

void FreeRideController::onDestroy() {
    for (auto& undo : unbind_) undo();
    unbind_.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::freeRide = {};
}

void FreeRideController::start() {
    _instance.set(this);
    if (gated_) return;
    gated_ = true;
    if (ApplicationData::GetFirstLaunchBuildVersionIntValue() <= MapRules::UnlockLevels::kLastUngatedVersion)
        dessertUnlockLevel = winterUnlockLevel = cityUnlockLevel = 0;
}

bool FreeRideController::isOpen() {
    FreeRideController* self = instance();
    return self && ScreenParts::shown(self->container);
}

void FreeRideController::display() {
    MapShell::setMenuState(MenuState::FREERIDE_MENU);
    ScreenParts::show(container, true);
    DataController* data = DataController::instance();
    for (const auto& handle : mapButtons) {
        engine::Button* button = handle.get();
        const std::optional<LevelType> map =
            button ? MapPicker::mapOf(button->gameObject(), "FreeRideController") : std::nullopt;
        if (!map) continue;
        engine::GameObject* g = button->gameObject();
        ScreenParts::setText(ScreenParts::childWidget<engine::Text>(g, "titleBack/title"),
                             engine::Culture::fixed(data->getCustomRaceMaxDistance(*map), 1) + " KM");
    }
    const float level = data->level();
    const int32_t levels[] = {dessertUnlockLevel, winterUnlockLevel, cityUnlockLevel};
    for (size_t i = 1; i < mapButtons.size() && i <= 3; ++i)
        SetMenuButtonState(mapButtons[i].get(), level >= static_cast<float>(levels[i - 1]), levels[i - 1]);
    if (data->shouldDisplayTrainerForFreeMode()) {
        data->setShouldDisplayTrainerForFreeMode(false);
        engine::Handle<engine::Button> first =
            mapButtons.empty() ? engine::Handle<engine::Button>() : mapButtons.front();
        invoke("freeRideCoach", MapPicker::kCoachDelay, [first] {
            engine::Button* b = first.get();
            MapShell::displayCoach(MapShell::kCoachFirstRaceFromMap, b ? b->gameObject() : nullptr, 100.0f, true,
                                   MapPicker::kCoachArrow);
        });
    }
}

void FreeRideController::hide() { ScreenParts::show(container, false); }

void FreeRideController::OnButtonBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    hide();
    MapShell::setMenuState(MenuState::PLAYNOWSCREEN);
    MapShell::displayActiveScreen();
}

void FreeRideController::SetMenuButtonState(engine::Button* button, bool state, int32_t lockLevel) {
    if (!button) return;
    engine::GameObject* g = button->gameObject();
    MapPicker::showChildren(g, kOpenChildren, state);
    MapPicker::showChildren(g, kLockedChildren, !state);
    MapPicker::setLocked(g, state, kGreyChildren, true, "titleBack/lockTitle", lockLevel);
}

void FreeRideController::OnButtonStartRace(engine::Button* button) {
    MapPicker::startModeRace(
        GameType::FreeRide, button ? button->gameObject() : nullptr, "FreeRideController",
        [this](float delay) { invoke("loadSceneDelayed", delay, [this] { loadSceneDelayed(); }); });
}

void FreeRideController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }
