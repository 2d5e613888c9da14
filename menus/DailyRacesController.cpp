/*
 * Publishes the popup's display, isOpen and hide hooks in MenuScreens, binds its two buttons, and
 * turns a tap on start into a race. The hooks go through static functions that look up the current
 * instance and do nothing without one. Starting checks the day's race, closes the menu parts,
 * writes the race settings into ApplicationData and loads the scene after a delay. onDestroy
 * undoes the bindings and hooks that awake made.
 */
#include "menus/DailyRacesController.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "core/RacingController.h"
#include "menus/MapShell.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(DailyRacesController);

namespace {
// Exists for its initialiser, which registers the static reset while the program's globals are set
// up; the value itself is not read.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { DailyRacesController::resetStatics(); });
    return true;
}();
}  // namespace

void DailyRacesController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void DailyRacesController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("startButton", startButton);
    r.read("closeButton", closeButton);
}

void DailyRacesController::awake() {
    _instance.set(this);
    hooksOwner_ = this;
    MenuScreens::dailyRaces = {[] { display(); }, [] { return isOpen(); }, [] { hide(); }};
    auto bindClick = [this](const engine::Handle<engine::Button>& handle, std::function<void()> fn) {
        engine::Button* b = handle.get();
        if (!b) return;
        auto id = b->onClick.add(std::move(fn));
        // The undo step keeps the handle rather than the raw pointer, because the button may be
        // gone before this component is; the id removes just this one handler.
        unbind_.push_back([handle, id] {
            if (engine::Button* kept = handle.get()) kept->onClick.remove(id);
        });
    };
    bindClick(startButton, [this] { gotoDailyRace(); });
    bindClick(closeButton, [this] { OnButtonClose(); });
}

void DailyRacesController::start() { _instance.set(this); }

void DailyRacesController::onDestroy() {
    for (auto& undo : unbind_) undo();
    unbind_.clear();
    // Only the instance that last published the hooks may clear them: if a newer one has run awake
    // in the meantime, its hooks must survive this destruction.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::dailyRaces = {};
}

bool DailyRacesController::isOpen() {
    DailyRacesController* self = instance();
    return self && ScreenParts::shown(self->container);
}

void DailyRacesController::display() {
    if (DailyRacesController* self = instance()) ScreenParts::show(self->container, true);
}

void DailyRacesController::hide() {
    if (DailyRacesController* self = instance()) ScreenParts::show(self->container, false);
}

void DailyRacesController::OnButtonClose() {
    playMenuSound(AudioType::UI_BACK);
    hide();
}

// All checks come before the first change, so a refused start leaves the popup open and the race
// settings untouched.
void DailyRacesController::gotoDailyRace() {
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    if (!map) return;
    if (!MapShell::canClaimDailyRace()) {
        engine::Debug::LogWarning("DailyRacesController: today's daily race is not open; it does not start");
        return;
    }
    const int32_t day = races->currentBonusDay;
    // Days count from 1 and the list from 0: with 7 races, days 1 to 7 pass and day 7 reads entry
    // 6 below. This check keeps that index in range.
    if (day < 1 || day > static_cast<int32_t>(races->dailyRaces.size())) {
        engine::Debug::LogWarning("DailyRacesController: there is no daily race for day " + std::to_string(day) +
                                  " of " + std::to_string(races->dailyRaces.size()) + "; it does not start");
        return;
    }
    OrvelSDK::commonLog("competition_button", "");
    MapShell::hideTopBar();
    hide();
    MapShell::hideActiveScreen();
    MapShell::hideMainPanel();
    // The versus screen shows the current race, so the daily race is made current before it.
    races->currentRacingType = RacingType::DailyRacing;
    LoadingController::display(true, false);
    MenuSoundController::stopMenuMusic();
    ApplicationData::currentGameType = GameType::Racing;
    DataController::instance()->setSelectedGameType(GameType::Racing);
    ApplicationData::currentLevelType = map->levelType;
    ApplicationData::currentWeatherType = races->dailyRaces[static_cast<size_t>(day - 1)].weatherType;
    ApplicationData::currentLaneType = LaneType::Oneway;
    // The settings above are already written when this 2 second wait begins, with the loading
    // display up in the meantime.
    invoke("loadSceneDelayed", kRaceStartDelay, [this] { loadSceneDelayed(); });
}

void DailyRacesController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }
