/*
 * Runs the missions map, from colouring its points to loading the race scene. Opening it sizes the
 * map, colours the points against the current mission id and selects the current point, and that
 * selection fills the info panel and sets a scroll target. Toggle events take the same path when
 * the player picks a point, after which update glides to the target, while opening jumps there at
 * once. Starting a race writes the choices to both DataController and ApplicationData before the
 * delayed scene load. Calls up to the menu go through MissionsMenuHooks.
 */
#include "race_ui/MissionsController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/GetChild.h"
#include "core/MenuSoundController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsManager.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(MissionsController);

namespace {
using RuleType = MissionsManager::RuleType;

// The constant exists for its initialiser, which registers the reset work once during static
// initialisation.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] {
        MissionsController::resetStatics();
        MissionsMenuHooks::reset();
    });
    return true;
}();

// A function-local static is built at its first use, so it does not depend on the order in which
// other static objects are initialised.
std::set<std::string>& reportedHooks() {
    static std::set<std::string> names;
    return names;
}

// A set hook is called and nothing is logged. For an unset one, the insert succeeds just once per
// name, which limits the warning to one line until MissionsMenuHooks::reset empties the set.
template <typename... P, typename... A>
void callMenu(const std::function<void(P...)>& hook, const char* name, A&&... args) {
    if (hook) {
        hook(std::forward<A>(args)...);
        return;
    }
    if (reportedHooks().insert(name).second)
        engine::Debug::LogWarning(std::string("MissionsController: the menu shell has not set ") + name + "; nothing done");
}

void playSound(AudioType type) {
    if (MenuSoundController* sound = MenuSoundController::instance()) sound->playFromPool(type);
}

// A point's mission id: its whole name as a decimal number, or nothing.
std::optional<int32_t> pointId(const engine::GameObject& point) {
    int32_t id = 0;
    const std::string& name = point.name;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    // The number must fill the name: "12" gives 12, while "12a", an empty name and a number beyond
    // int32_t give nothing.
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return id;
}

void tint(engine::GameObject* point, const char* child, engine::Color color) {
    if (engine::Image* image = GetChild::Image(point, child)) image->color = color;
}

int32_t currentMissionId() { return DataController::instance()->currentMissionId(); }

MissionsManager* manager() {
    MissionsManager* missions = MissionsManager::instance();
    if (!missions) engine::Debug::LogWarning("MissionsController: there is no missions manager");
    return missions;
}

engine::Toggle* toggleOf(engine::GameObject* point) { return point ? point->GetComponent<engine::Toggle>() : nullptr; }
}  // namespace

// The record of reported names is emptied along with the hooks, so an unset hook is logged again
// after a reset.
void MissionsMenuHooks::reset() {
    showMainScreen = nullptr;
    hideMenusForRace = nullptr;
    displayFirstRaceCoach = nullptr;
    reportedHooks().clear();
}

void MissionsController::resetStatics() { _instance.clear(); }

// With no screen, or a screen without its container, the map counts as closed.
bool MissionsController::isOpen() {
    MissionsController* screen = instance();
    engine::GameObject* root = screen ? screen->container.get() : nullptr;
    return root && root->activeSelf();
}

void MissionsController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("racePoints", racePoints);
    r.read("missionInfoContainer", missionInfoContainer);
    r.read("mapRing", mapRing);
    r.read("mapScroll", mapScroll);
    r.read("mapImage", mapImage);
    r.read("infoMissionTitle", infoMissionTitle);
    r.read("infoMissionDescription", infoMissionDescription);
    r.read("infoMissionMap", infoMissionMap);
    r.read("infoMissionPrize", infoMissionPrize);
    r.read("buttonRace", buttonRace);
    r.read("buttonLock", buttonLock);
    r.read("buttonDone", buttonDone);
    // The key has to match the name stored in the scene data, including its spelling.
    r.read("mapBackgroundHeigth", mapBackgroundHeigth);
}

void MissionsController::awake() {
    _instance.set(this);
    bindWidgets(true);
}

void MissionsController::onDestroy() { bindWidgets(false); }

// Adds or removes the listeners as one set. The bound_ flag makes a repeated call with the same
// value do nothing, so awake and onDestroy cannot double a listener or remove one twice.
void MissionsController::bindWidgets(bool bind) {
    if (bind == bound_) return;
    bound_ = bind;
    engine::ScrollView* scroll = mapScroll.get();
    engine::GameObject* race = buttonRace.get();
    engine::Button* start = race ? race->GetComponent<engine::Button>() : nullptr;
    if (!bind) {
        if (scroll) scroll->onBeginDrag.removeAll(this);
        if (start) start->onClick.removeAll(this);
        // These listeners are lambdas without an owner to remove them by, so each is removed by
        // the id kept when it was added. A toggle that is already gone yields null from its handle
        // and is skipped.
        for (auto& [toggle, id] : pointListeners_)
            if (engine::Toggle* t = toggle.get()) t->onValueChanged.remove(id);
        pointListeners_.clear();
        return;
    }
    if (scroll) scroll->onBeginDrag.add(this, &MissionsController::scrollBeginDrag);
    if (start) start->onClick.add(this, &MissionsController::OnButtonStartMission);
    engine::GameObject* points = racePoints.get();
    if (!points) return;
    // The lambda holds handles instead of raw pointers, so a toggle that outlives the screen finds
    // null and does nothing.
    engine::Handle<MissionsController> self(this);
    for (const auto& child : points->children()) {
        engine::Toggle* toggle = child->compareTag("Race") ? toggleOf(child.get()) : nullptr;
        if (!toggle) continue;
        engine::Handle<engine::GameObject> point(child.get());
        pointListeners_.emplace_back(toggle, toggle->onValueChanged.add([self, point](bool) {
            if (MissionsController* screen = self.get()) screen->buttonRaceClicked(point.get());
        }));
    }
}

// The order matters: refreshMapRaces sets the map's height, and the scroll target worked out
// through scrollToRaceList is computed from that height.
void MissionsController::display() {
    if (engine::GameObject* root = container.get()) root->SetActive(true);
    refreshMapRaces();
    scrollToRaceList();
}

void MissionsController::hide() {
    if (engine::GameObject* root = container.get()) root->SetActive(false);
}

void MissionsController::OnButtonBackClicked() {
    playSound(AudioType::UI_BACK);
    hide();
    callMenu(MissionsMenuHooks::showMainScreen, "showMainScreen");
}

void MissionsController::refreshMapRaces() {
    if (engine::RectTransform* ring = mapRing.get()) {
        ring->gameObject()->SetActive(true);
        // The ring waits at this position until a point with the current id is found below. If
        // none matches, it stays here.
        ring->anchoredPosition = {0, 1000};
    }
    // The width is kept and the height replaced. scrollToRacePoint later reads this height.
    if (engine::Image* map = mapImage.get())
        if (auto* box = map->GetComponent<engine::RectTransform>()) box->sizeDelta = {box->rect().width, mapBackgroundHeigth};

    MissionsManager* missions = manager();
    engine::GameObject* points = racePoints.get();
    if (!missions || !points) return;
    const int32_t current = currentMissionId();
    for (const auto& child : points->children()) {
        engine::GameObject* point = child.get();
        if (!point->compareTag("Race")) continue;
        std::optional<int32_t> id = pointId(*point);
        // A point whose name is no number, or whose number has no mission, keeps its colours.
        if (!id || !missions->GetMissionById(*id)) continue;
        // With current mission 5, point 6 is locked, point 5 is current and takes the ring, and
        // point 4 is done. The line leading from a point takes the done colour just for finished
        // missions.
        if (*id > current) {
            tint(point, "bg", GameColors::racePointLocked);
            tint(point, "selected", GameColors::racePointLocked);
            tint(point, "line", GameColors::racePointLine);
        } else if (*id == current) {
            tint(point, "bg", GameColors::racePointCurrent);
            tint(point, "selected", GameColors::racePointCurrent);
            tint(point, "line", GameColors::racePointLine);
            engine::RectTransform* ring = mapRing.get();
            if (auto* box = point->GetComponent<engine::RectTransform>(); ring && box) ring->anchoredPosition = box->anchoredPosition;
        } else {
            tint(point, "bg", GameColors::racePointDone);
            tint(point, "selected", GameColors::racePointDone);
            tint(point, "line", GameColors::racePointDone);
        }
    }
    // No mission has the current id, as after the last one is won, so there is nothing to ring.
    if (!missions->GetCurrentMission())
        if (engine::RectTransform* ring = mapRing.get()) ring->gameObject()->SetActive(false);
}

// Selects the current mission's point, which fills the info panel and sets the scroll target, and
// then schedules the coach if the trainer is still due. The first-race flag is cleared up front
// and set again just in that last case.
void MissionsController::buttonGotoCurrentMission() {
    DataController* data = DataController::instance();
    data->setShouldDisplayFirstRaceFromMap(false);
    // An id past the last mission selects the last point, so the map still opens on something once
    // the chain is finished.
    const int32_t id = std::clamp(currentMissionId(), 0, MissionsManager::kMissionCount);
    engine::GameObject* point = GetChild::Object(racePoints.get(), std::to_string(id));
    engine::Toggle* toggle = toggleOf(point);
    if (!toggle) return;
    // A point already on is handled by a direct call. Otherwise switching its toggle on leaves the
    // work to the listener added in bindWidgets, which ends in the same method.
    if (toggle->isOn()) buttonRaceClicked(point);
    else toggle->setIsOn(true);

    if (!data->shouldDisplayTrainerForMap()) return;
    data->setShouldDisplayFirstRaceFromMap(true);
    // A handle is captured because the widget may be destroyed during the delay. A point without
    // children gives the coach a null target.
    engine::Handle<engine::GameObject> target(point->children().empty() ? nullptr : point->children().front().get());
    invoke("displayFirstRaceCoach", kCoachDelay, [target] {
        callMenu(MissionsMenuHooks::displayFirstRaceCoach, "displayFirstRaceCoach", target.get(), 60.0f, true, 0.0f);
    });
}

void MissionsController::buttonRaceClicked(engine::GameObject* point) {
    engine::Toggle* toggle = toggleOf(point);
    // The listener ignores the event's value, so it also runs for the point being switched off.
    // That call stops here, before the sound and the panel change.
    if (!toggle || !toggle->isOn()) return;
    playSound(AudioType::UI_CLICK);
    // Picking a mission ends a running search for a random online opponent.
    if (MultiplayerConnection::isSearching) MultiplayerConnection::CancelFindRandomOpponent();
    std::optional<int32_t> id = pointId(*point);
    if (!id) {
        engine::Debug::LogWarning("MissionsController: the map point '" + point->name + "' is not named by a mission id");
        return;
    }
    setCurrentRaceInfo(*id);
    scrollToRacePoint(point);
}

// Fills the info panel for the given mission and chooses its signs by comparing the id with the
// current one. An unknown id returns before anything is touched, so the panel keeps its previous
// content.
void MissionsController::setCurrentRaceInfo(int32_t missionId) {
    MissionsManager* missions = manager();
    Mission* mission = missions ? missions->GetMissionById(missionId) : nullptr;
    if (!mission) {
        engine::Debug::LogWarning("MissionsController: there is no mission " + std::to_string(missionId));
        return;
    }
    if (engine::GameObject* info = missionInfoContainer.get(); info && !info->activeSelf()) info->SetActive(true);
    if (engine::Text* t = infoMissionTitle.get()) t->text = ApplicationData::term("mission") + " " + std::to_string(missionId);
    if (engine::Text* t = infoMissionDescription.get()) t->text = mission->title;
    if (engine::Text* t = infoMissionMap.get()) {
        std::string map(enumName(mission->mapType));
        // The lower-cased enum name is the translation term for the map. Taking the character as
        // unsigned matters because std::tolower is undefined for negative values other than EOF.
        std::transform(map.begin(), map.end(), map.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        t->text = ApplicationData::term(map);
    }
    if (engine::Text* t = infoMissionPrize.get()) t->text = std::to_string(mission->prizeValue);

    const int32_t current = currentMissionId();
    // The three signs are switched off first, so none is left over from the point selected before.
    for (const auto* sign : {&buttonRace, &buttonLock, &buttonDone})
        if (engine::GameObject* g = sign->get()) g->SetActive(false);
    auto show = [](const engine::Handle<engine::GameObject>& sign) {
        if (engine::GameObject* g = sign.get()) g->SetActive(true);
    };
    if (missionId > current) {
        show(buttonLock);
    } else if (missionId == current) {
        show(buttonRace);
    } else {
        // A finished mission shows the race button as well, but OnButtonStartMission starts the
        // current mission and not the one shown.
        show(buttonRace);
        show(buttonDone);
    }
}

// Dropping the target when a drag begins keeps update from pulling the map against the player's
// finger.
void MissionsController::scrollBeginDrag() { mapScrollPos = -1; }

// Sets a scroll target and leaves the moving to update or scrollToRaceList. On a map 3000 high
// with a view of 720, a point at 1500 gives 0.5, one at 360 gives 0 and one at 2640 gives 1.
// Higher points are clamped to 1.
void MissionsController::scrollToRacePoint(engine::GameObject* point) {
    auto* box = point ? point->GetComponent<engine::RectTransform>() : nullptr;
    engine::Image* map = mapImage.get();
    auto* mapBox = map ? map->GetComponent<engine::RectTransform>() : nullptr;
    if (!box || !mapBox) return;
    const float h = mapBox->rect().height;
    const float y = box->anchoredPosition.y;
    // Points in the lowest half view rest at the bottom. A map no taller than the view also ends
    // here, which keeps the division below from meeting zero.
    if (y < kViewHeight / 2 || h <= kViewHeight) {
        mapScrollPos = 0;
        return;
    }
    // The point in the middle of the view; a point near the top cannot be brought lower than the end.
    mapScrollPos = std::clamp(h / (h - kViewHeight) * (y / h - 0.5f) + 0.5f, 0.0f, 1.0f);
}

void MissionsController::update() {
    engine::ScrollView* scroll = mapScroll.get();
    if (mapScrollPos <= -1 || !scroll) return;
    engine::Vector2 now = scroll->normalizedPosition();
    // Each frame covers a share of the distance left, so the scroll slows as it nears the target:
    // a frame of 0.02 seconds covers a tenth.
    const float next = engine::Mathf::Lerp(now.y, mapScrollPos, engine::Time::deltaTime() * kScrollSpeed);
    scroll->setNormalizedPosition({now.x, next});
    // The approach may never land exactly on the target, so a gap under 0.001 counts as arrival
    // and makes the scroll idle.
    if (std::fabs(scroll->normalizedPosition().y - mapScrollPos) < 0.001f) mapScrollPos = -1;
}

// Selecting the point sets the target within the same call. It is applied at once and then
// cleared, so the map opens in place and update has nothing left to animate.
void MissionsController::scrollToRaceList() {
    buttonGotoCurrentMission();
    if (mapScrollPos <= -1) return;
    if (engine::ScrollView* scroll = mapScroll.get())
        scroll->setNormalizedPosition({scroll->normalizedPosition().x, mapScrollPos});
    mapScrollPos = -1;
}

// Starts the current mission. The overlay goes up first, then the race choices are stored, and the
// scene loads after the delay, so the choices are in place before the race scene starts.
void MissionsController::OnButtonStartMission() {
    MissionsManager* missions = manager();
    Mission* mission = missions ? missions->GetCurrentMission() : nullptr;
    if (!mission) {
        engine::Debug::LogWarning("MissionsController: every mission is won; there is no mission to start");
        return;
    }
    OrvelSDK::commonLog("reward_star_game", infoMissionTitle ? infoMissionTitle->text : std::string());
    playSound(AudioType::UI_CLICK);
    callMenu(MissionsMenuHooks::hideMenusForRace, "hideMenusForRace");
    LoadingController::display(false, false);
    MenuSoundController::stopMenuMusic();

    // Whatever point is selected, the race is the current mission.
    DataController* data = DataController::instance();
    const auto weather = static_cast<WeatherType>(engine::Random::Range(0, 3));
    // The choices go both to the store and to ApplicationData's current values. The two sets must
    // stay equal, so a change to one needs the same change in the other.
    data->setSelectedWeatherForLevel(mission->mapType, weather);
    data->setSelectedGameType(GameType::Missions);
    data->setSelectedLevel(mission->mapType);
    ApplicationData::currentGameType = GameType::Missions;
    ApplicationData::currentLevelType = mission->mapType;
    ApplicationData::currentWeatherType = weather;
    // Riding in the wrong lane needs oncoming traffic, so a mission with that rule gets the
    // two-way road. MissionsManager makes the same rule test for RaceHooks::currentMissionPlace.
    const LaneType lane = mission->GetRules().IsRuleExist(RuleType::WrongLaneTime) ? LaneType::Twoway : LaneType::Oneway;
    data->setSelectedLaneType(lane);
    ApplicationData::currentLaneType = lane;

    invoke("loadSceneDelayed", kStartDelay, [this] { loadSceneDelayed(); });
}

void MissionsController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }
