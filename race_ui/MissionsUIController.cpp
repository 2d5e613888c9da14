/*
 * Joins the mission logic to the race bar that displays it. On waking, the bar records itself as
 * the instance and installs the callbacks through which the mission manager sends live figures and
 * a decided result. Figures go straight to the counters, while a decision goes both to the race
 * controller and to the status icon. The title, icon and counter writers do nothing while the
 * container is inactive, so the container has to be shown before anything is written.
 */
#include "race_ui/MissionsUIController.h"

#include "core/ApplicationData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsManager.h"

VANTORIA_REGISTER_COMPONENT(MissionsUIController);

namespace {
using MissionStatus = MissionsManager::MissionStatus;

// Evaluated for its side effect while the program's static objects are set up: it registers the
// reset with the engine. The stored true carries no information.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MissionsUIController::resetStatics(); });
    return true;
}();

Mission* currentMission() {
    MissionsManager* manager = MissionsManager::instance();
    return manager ? manager->GetCurrentMission() : nullptr;
}

void setShown(engine::GameObject* target, bool shown) {
    if (target) target->SetActive(shown);
}

// The race controller ends the run; the bar shows how it ended.
void missionDecided(MissionStatus status) {
    GameController* race = GameController::instance();
    MissionsUIController* bar = MissionsUIController::instance();
    // Without a race controller the icon stays as it is too, since the function leaves before
    // either branch.
    if (!race) {
        engine::Debug::LogWarning("MissionsUIController: a mission was decided without a race controller");
        return;
    }
    // Unfinished matches neither branch, so it changes nothing. The icon is set before
    // missionFailed but after missionCompleted, and each icon call takes effect only if the
    // container is active at that moment.
    if (status == MissionStatus::Failed) {
        if (bar) bar->SetCurrentMissionsIcon("iconFailed");
        race->missionFailed();
    } else if (status == MissionStatus::Finished) {
        race->missionCompleted();
        if (bar) bar->SetCurrentMissionsIcon("iconCheck");
    }
}
}  // namespace

void MissionsUIController::resetStatics() {
    // With the owner forgotten, a bar from before the reset that is destroyed later leaves
    // onDestroy early and cannot clear hooks installed since.
    hooksOwner_ = nullptr;
    _instance.clear();
}

void MissionsUIController::readFields(engine::FieldReader& r) {
    r.read("missionsContainer", missionsContainer);
    r.read("title", title);
    r.read("iconCheck", iconCheck);
    r.read("iconRocket", iconRocket);
    r.read("iconFailed", iconFailed);
    r.read("statTimeLeft", statTimeLeft);
    r.read("statNearPass", statNearPass);
    r.read("wrongLaneTime", wrongLaneTime);
    r.read("eliminatedPoliceCount", eliminatedPoliceCount);
}

void MissionsUIController::awake() {
    _instance.set(this);
    // Fills the race's reference only when it is empty; a bar already assigned there is kept.
    if (GameController* race = GameController::instance())
        if (!race->missionsUIController) race->missionsUIController.reset(this);
    // The latest bar to wake owns the hooks, because it overwrites all three below.
    hooksOwner_ = this;
    // The lambdas hold a handle instead of a bare this and ask it on every call, so a call that
    // finds no bar does nothing.
    engine::Handle<MissionsUIController> self(this);
    RaceHooks::showMissionStats = [self](bool enabled) {
        if (MissionsUIController* bar = self.get()) bar->ShowMissionStats(enabled);
    };
    MissionsManager::setMissionStats = [self](const std::string& type, int32_t value) {
        if (MissionsUIController* bar = self.get()) bar->SetMissionStats(type, value);
    };
    // A plain function needs no handle: it looks up the race and the bar each time a mission is
    // decided.
    MissionsManager::missionDecided = &missionDecided;
}

void MissionsUIController::onDestroy() {
    // If bar A wakes and then bar B, the owner is B. Destroying A returns here and B's hooks keep
    // working; destroying B clears them.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    RaceHooks::showMissionStats = nullptr;
    MissionsManager::setMissionStats = nullptr;
    MissionsManager::missionDecided = nullptr;
}

// A restart rides the same mission again: the bar goes back to the running icon.
void MissionsUIController::onEnable() { GameController::gameRestarted.add(this, &MissionsUIController::UpdateMissionBar); }

void MissionsUIController::onDisable() { GameController::gameRestarted.remove(this, &MissionsUIController::UpdateMissionBar); }

void MissionsUIController::start() {
    _instance.set(this);
    // In other modes the component switches itself off and leaves the container in whatever state
    // it had.
    if (ApplicationData::currentGameType != GameType::Missions) {
        setEnabled(false);
        return;
    }
    // Must come before UpdateMissionBar: the title and icon setters return early while the
    // container is inactive.
    setShown(missionsContainer.get(), true);
    UpdateMissionBar();
}

// A missing container counts as hidden, which lets the writers use this one test for both cases.
bool MissionsUIController::isBarShown() const {
    engine::GameObject* container = missionsContainer.get();
    return container && container->activeSelf();
}

void MissionsUIController::UpdateMissionBar() {
    Mission* mission = currentMission();
    if (!mission) return;
    SetCurrentMissionsTitle(mission->title);
    SetCurrentMissionsIcon("iconRocket");
}

void MissionsUIController::SetCurrentMissionsTitle(const std::string& text) {
    if (!isBarShown()) return;
    if (engine::Text* t = title.get()) t->text = text;
}

void MissionsUIController::SetCurrentMissionsIcon(const std::string& iconName) {
    if (!isBarShown()) return;
    const std::pair<const char*, engine::Image*> icons[] = {
        {"iconCheck", iconCheck.get()}, {"iconRocket", iconRocket.get()}, {"iconFailed", iconFailed.get()}};
    // Two passes: all icons go off first, then the one whose name matches goes on, so a previous
    // status cannot stay lit beside the new one.
    for (const auto& [name, icon] : icons)
        if (icon) icon->setEnabled(false);
    for (const auto& [name, icon] : icons)
        if (icon && iconName == name) icon->setEnabled(true);
}

void MissionsUIController::SetMissionStats(const std::string& type, int32_t value) {
    if (!isBarShown()) return;
    engine::GameObject* stat = nullptr;
    if (type == "time_left") stat = statTimeLeft.get();
    else if (type == "near_pass") stat = statNearPass.get();
    else if (type == "wrong_lane_time") stat = wrongLaneTime.get();
    else if (type == "eliminate_police") stat = eliminatedPoliceCount.get();
    if (!stat) return;
    // With the time counter hidden, a call with 30 only activates it and the 30 is dropped; a
    // following call with 29 writes "29". Until then the label shows its earlier text.
    if (!stat->activeSelf()) {
        stat->SetActive(true);
        return;
    }
    if (engine::Text* label = stat->GetComponentInChildren<engine::Text>(true)) label->text = std::to_string(value);
}

void MissionsUIController::ShowMissionStats(bool enabled) {
    // Counters come back one by one through SetMissionStats as figures arrive, which is why there
    // is no work for true.
    if (enabled || !isBarShown()) return;
    for (engine::GameObject* stat :
         {statTimeLeft.get(), statNearPass.get(), wrongLaneTime.get(), eliminatedPoliceCount.get()})
        setShown(stat, false);
}

// Asking to show the bar without a current mission hides the container instead.
void MissionsUIController::ShowMissionBar(bool enabled) { setShown(missionsContainer.get(), enabled && currentMission()); }
