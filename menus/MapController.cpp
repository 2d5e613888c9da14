/*
 * Drives the map screen: which map is shown, whether the player may enter it and where its picture
 * is scrolled to. display() may move currentMap along the chain through runAdvance(), then
 * showCurrentMap() turns on the points of that map and tells RacingController about it. currentMap
 * leads and currentMapId follows it. Widget handlers last from awake() to onDestroy(), while the
 * language, VIP and multiplayer events are followed only while the component is enabled.
 * mapScrollPos carries a glide's target from the scrolling methods to update(), with -1 meaning
 * that no glide is running.
 */
#include "menus/MapController.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/GangsController.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "online/MultiplayerConnection.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(MapController);
VANTORIA_REGISTER_COMPONENT(GodModBox);

using ScreenParts::show;

namespace {
// Registers the cleanup of the static fields at program start, before any scene exists.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MapController::resetStatics(); });
    return true;
}();

// Continues behind each inserted text, so the new text is not searched again; the pattern must not
// be empty.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

void MapController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void MapController::readFields(engine::FieldReader& r) {
    r.read("containerGO", containerGO);
    r.read("levels", levels);
    r.read("mapScroll", mapScroll);
    r.read("mapImage", mapImage);
    r.read("mapTitle", mapTitle);
    r.read("iconsContainer", iconsContainer);
    r.read("mapButtons", mapButtons);
    r.read("backButton", backButton);

    r.read("racesToggle", racesToggle);
    r.read("missionsToggle", missionsToggle);
    r.read("policeToggle", policeToggle);
    r.read("customizableToggle", customizableToggle);
    r.read("onlineToggle", onlineToggle);
    r.read("dailyToggle", dailyToggle);
    r.read("racesContainer", racesContainer);
    r.read("weathersContainer", weathersContainer);
    r.read("customizableContainer", customizableContainer);
    r.read("onlineContainer", onlineContainer);
    r.read("dailyContainer", dailyContainer);
    r.read("raceInfoContainer", raceInfoContainer);
    r.read("roomInfoContainer", roomInfoContainer);
    r.read("weatherTitle", weatherTitle);
    r.read("weatherComment", weatherComment);
    r.read("customizableVipLock", customizableVipLock);
    r.read("mapRaceButton", mapRaceButton);
    r.read("mapPlayButton", mapPlayButton);
    r.read("vipButton", vipButton);
    r.read("tryCustomizableButton", tryCustomizableButton);
    r.read("dailyRaceButton", dailyRaceButton);

    r.read("mapRing", mapRing);
    r.read("mapBossPhoto", mapBossPhoto);
    r.read("mapBossBg", mapBossBg);
    r.read("mapRacesProgress", mapRacesProgress);
    r.read("mapGarageButton", mapGarageButton);
    r.read("mapGarageUpgrade", mapGarageUpgrade);
    r.read("racesBossPhoto", racesBossPhoto);
    r.read("racesBossBg", racesBossBg);
    r.read("racesTitle", racesTitle);
    r.read("racesProgress", racesProgress);
    r.read("onlineBg", onlineBg);
    r.read("raceIcon", raceIcon);
    r.read("raceIconBg", raceIconBg);
    r.read("raceMode", raceMode);
    r.read("raceComment", raceComment);
    r.read("racerBg", racerBg);
    r.read("racerPhoto", racerPhoto);
    r.read("bossName", bossName);
    r.read("bossBg", bossBg);
    r.read("bossPhoto", bossPhoto);
    r.read("bossStars", bossStars);
    r.read("timedBg", timedBg);
    r.read("timedLabel", timedLabel);
    r.read("difficultyBar", difficultyBar);
    r.read("distanceLabel", distanceLabel);
    r.read("distance", distance);
    r.read("prizeCoin", prizeCoin);
    r.read("bonusComment", bonusComment);
    r.read("bonusCoin", bonusCoin);
    r.read("raceLocked", raceLocked);
    r.read("raceDone", raceDone);
    r.read("raceButton", raceButton);
    r.read("raceButtonBg", raceButtonBg);
    r.read("raceNormalSprite", raceNormalSprite);
    r.read("raceNoNitroSprite", raceNoNitroSprite);
    r.read("raceNoTrafficSprite", raceNoTrafficSprite);
    r.read("raceNoCrashSprite", raceNoCrashSprite);
    r.read("raceTimedSprite", raceTimedSprite);
    r.read("raceEliminationSprite", raceEliminationSprite);
    r.read("raceBossSprite", raceBossSprite);
    r.read("buttonRedSprite", buttonRedSprite);
    r.read("buttonYellowSprite", buttonYellowSprite);

    r.read("weathers", weathers);
    r.read("weatherBuyButton", weatherBuyButton);
    r.read("weatherNextButton", weatherNextButton);
    r.read("weatherScoreSprite", weatherScoreSprite);
    r.read("weatherCoinSprite", weatherCoinSprite);
    engine::Material::readField(r, "desaturatedLevelMaterial", desaturatedLevelMaterial);

    r.read("roomGO", roomGO);
    r.read("searchingGO", searchingGO);
    r.read("roomLockGO", roomLockGO);
    r.read("vipLockGO", vipLockGO);
    r.read("findButtonGO", findButtonGO);
    r.read("cancelSearchButton", cancelSearchButton);
    r.read("roomTitle", roomTitle);
    r.read("roomOnline", roomOnline);
    r.read("roomPrize", roomPrize);
    r.read("roomDistance", roomDistance);

    r.read("GameSecondsBox", GameSecondsBox);
    r.read("gameSecondsFreeButton", gameSecondsFreeButton);
    r.read("gameSecondsVideoButton", gameSecondsVideoButton);
    r.read("gameSecondsPlainButton", gameSecondsPlainButton);
    r.read("raceBox", raceBox);
    r.read("dailyRewardBox", dailyRewardBox);
    r.read("rewardText", rewardText);
    r.read("rewardVideoButton", rewardVideoButton);
    r.read("rewardCloseButton", rewardCloseButton);
}

// Adds a handler and stores the step that removes it in unbind_. A missing widget is skipped,
// which lets callers pass the result of get() or GetComponent() unchecked. The undo step holds a
// handle, so it does nothing for a widget destroyed before this screen.
template <typename W, typename F>
void MapController::bind(W* widget, F&& handler) {
    if (!widget) return;
    engine::Handle<W> kept(widget);
    // The event follows from the widget's type: a click for a button, the start of a drag for a
    // scroll view, a changed value for anything else. The choice is made at compile time, so a
    // widget type needs only the event of its own branch.
    if constexpr (std::is_same_v<W, engine::Button>) {
        auto id = widget->onClick.add(std::forward<F>(handler));
        unbind_.push_back([kept, id] {
            if (W* w = kept.get()) w->onClick.remove(id);
        });
    } else if constexpr (std::is_same_v<W, engine::ScrollView>) {
        auto id = widget->onBeginDrag.add(std::forward<F>(handler));
        unbind_.push_back([kept, id] {
            if (W* w = kept.get()) w->onBeginDrag.remove(id);
        });
    } else {
        auto id = widget->onValueChanged.add(std::forward<F>(handler));
        unbind_.push_back([kept, id] {
            if (W* w = kept.get()) w->onValueChanged.remove(id);
        });
    }
}

// The handlers capture a raw this, and many a raw widget too, so every call needs a matching
// unbindWidgets() before this object goes.
void MapController::bindWidgets() {
    // The new value is dropped because a toggle also reports being switched off;
    // buttonMapClicked() asks the toggle itself.
    for (const auto& button : mapButtons)
        if (engine::Toggle* t = button.get()) bind(t, [this, t](bool) { buttonMapClicked(t); });
    bind(backButton.get(), [this] { buttonBackClicked(); });
    bind(mapScroll.get(), [this] { scrollBeginDrag(); });

    for (engine::Toggle* t : {racesToggle.get(), missionsToggle.get(), policeToggle.get(), customizableToggle.get(),
                              onlineToggle.get(), dailyToggle.get()}) {
        if (!t) continue;
        // One handler serves the six mode toggles and tells them apart by the toggle it is given.
        bind(t, [this, t](bool) { buttonModeClicked(t); });
        if (engine::GameObject* lock = ScreenParts::child(t->gameObject(), "Lock"))
            bind(lock->GetComponent<engine::Button>(), [this, lock] { buttonModeLockClicked(lock); });
    }
    bind(vipButton.get(), [this] { goToVIPPanel(); });
    bind(tryCustomizableButton.get(), [this] { tryCustomizableMode(); });
    bind(dailyRaceButton.get(), [this] { gotoDailyRace(); });

    // The points of all maps are bound at once, hidden ones included, so switching maps needs no
    // new binding.
    for (const LevelData& level : levels) {
        engine::GameObject* points = level.racePoints.get();
        if (!points) continue;
        const bool rooms = MapRules::mapHasRoomPoints(level.type);
        for (const auto& c : points->children()) {
            engine::GameObject* point = c.get();
            engine::Toggle* toggle = point->GetComponent<engine::Toggle>();
            if (!toggle) continue;
            // The tag decides what a tap means: "Race" opens a race. On maps with room points any
            // other toggle is a room, except those with the two reward tags, which get no handler
            // here. On the remaining maps a toggle without the "Race" tag stays unbound.
            if (point->compareTag("Race"))
                bind(toggle, [this, point](bool) { buttonRaceClicked(point); });
            else if (rooms && !point->compareTag("MapCaseReward") && !point->compareTag("RewardRace"))
                bind(toggle, [this, point](bool) { buttonRoomClicked(point); });
        }
    }
    // The race button leads to the game seconds step first; gotoRace() is bound to a button
    // further down.
    if (engine::GameObject* start = raceButton.get())
        bind(start->GetComponent<engine::Button>(), [this] { openGameSeconds(); });

    for (const WeatherUI& entry : weathers)
        if (engine::GameObject* g = entry.containerGO.get())
            if (engine::Toggle* t = g->GetComponent<engine::Toggle>())
                bind(t, [this, t](bool) { buttonWeatherClicked(t); });
    if (engine::GameObject* buy = weatherBuyButton.get())
        bind(buy->GetComponent<engine::Button>(), [this] { buttonBuyWeather(); });
    if (engine::GameObject* go = weatherNextButton.get())
        bind(go->GetComponent<engine::Button>(), [this] { gotoGame(); });

    if (engine::GameObject* find = findButtonGO.get())
        bind(find->GetComponent<engine::Button>(), [this] { buttonFindClicked(); });
    bind(cancelSearchButton.get(), [this] { buttonCancelSearchClicked(); });

    bind(gameSecondsFreeButton.get(), [this] { fristGodMod(); });
    bind(gameSecondsVideoButton.get(), [this] { showGameSecondsAD(); });
    bind(gameSecondsPlainButton.get(), [this] { gotoRace(); });
    bind(rewardVideoButton.get(), [this] { dailyRewardBoxADBtn(); });
    bind(rewardCloseButton.get(), [this] { dailyRewardBoxhide(); });
}

void MapController::unbindWidgets() {
    // Clearing the list after running it makes a second call harmless, as the handler ids are used
    // once.
    for (auto& undo : unbind_) undo();
    unbind_.clear();
}

void MapController::awake() {
    _instance.set(this);
    // A freshly loaded scene starts undecided, so the first display(true) may advance to the next
    // map. Later ones jump to the race list, since display() sets the flag.
    GangsController::isGangSelected = false;
    bindWidgets();
    hooksOwner_ = this;
    // These hooks capture nothing and look up the current screen at each call, so they do nothing
    // while there is none.
    MenuScreens::displayMap = [](bool gotoRaces) {
        if (MapController* screen = instance()) screen->display(gotoRaces);
    };
    MenuScreens::hideMap = [] {
        if (MapController* screen = instance()) screen->hide();
    };
    MenuScreens::mapBackClicked = [] {
        if (MapController* screen = instance()) screen->buttonBackClicked();
    };
    MenuScreens::mapCancelSearchClicked = [] {
        if (MapController* screen = instance()) screen->buttonCancelSearchClicked();
    };
}

void MapController::onDestroy() {
    // The widgets may outlive this object, so the handlers that point to it are taken off first.
    unbindWidgets();
    videos_.dropAll();
    // If another map screen woke later, the hooks are its own and stay in place.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::displayMap = nullptr;
    MenuScreens::hideMap = nullptr;
    MenuScreens::mapBackClicked = nullptr;
    MenuScreens::mapCancelSearchClicked = nullptr;
}

void MapController::onEnable() {
    // Guards against a second subscription, after which every event would call its handler twice.
    if (subscribed_) return;
    subscribed_ = true;
    engine::Localization::changed().add(this, &MapController::languageChanged);
    DataController::vipLevelChanged.add(this, &MapController::vipLevelChanged);
    MultiplayerConnection::GameReady.add(this, &MapController::onMultiPlayerGameReady);
    MultiplayerConnection::GameNotFound.add(this, &MapController::onMultiPlayerGameNotFound);
    MultiplayerConnection::MultiPlayerSettingsReceived.add(this, &MapController::onMultiPlayerSettingsReceived);
}

void MapController::onDisable() {
    // Must undo exactly the events added in onEnable(); one added there and forgotten here would
    // go on calling a disabled screen.
    if (!subscribed_) return;
    subscribed_ = false;
    engine::Localization::changed().remove(this, &MapController::languageChanged);
    DataController::vipLevelChanged.remove(this, &MapController::vipLevelChanged);
    MultiplayerConnection::GameReady.remove(this, &MapController::onMultiPlayerGameReady);
    MultiplayerConnection::GameNotFound.remove(this, &MapController::onMultiPlayerGameNotFound);
    MultiplayerConnection::MultiPlayerSettingsReceived.remove(this, &MapController::onMultiPlayerSettingsReceived);
}

// Only the label of the VIP lock is redone at once; the map's title is translated whenever
// showCurrentMap() runs.
void MapController::languageChanged(const std::string&) { updateVipLockLabel(); }

void MapController::start() {
    _instance.set(this);
    // display() may have run before the first frame and called Init() already. Repeating it would
    // overwrite the map chosen since then with the stored one.
    if (!isInit) Init();
}

void MapController::update() {
    // -1 means that there is nothing to glide to.
    if (mapScrollPos <= -1) return;
    engine::ScrollView* view = mapScroll.get();
    if (!view) {
        mapScrollPos = -1;
        return;
    }
    const float now = view->normalizedPosition().x;
    // Each frame covers a share of the distance still left, so the glide slows down near its
    // target. From 0.2 towards 0.8 with a share of 0.1, the positions are 0.26, then 0.314. The
    // clamp to 1 makes a very long frame land on the target instead of shooting past it.
    const float next = now + (mapScrollPos - now) * engine::Mathf::Clamp01(engine::Time::deltaTime() * kScrollSpeed);
    view->setNormalizedPosition({next, view->normalizedPosition().y});
    const float reached = view->normalizedPosition().x;
    // Within reach of the target, or held by the picture's edge: the glide is over.
    if (std::fabs(reached - mapScrollPos) < 0.001f || std::fabs(reached - next) > 0.001f) mapScrollPos = -1;
}

// Takes the map and the mode from the stored selection, so it must run before currentMap is used;
// display() and start() both see to that through isInit.
void MapController::Init() {
    DataController* data = DataController::instance();
    currentMap = data->selectedLevel();
    ApplicationData::currentGameType = data->selectedGameType();
    updateVipLockLabel();
    isInit = true;
    // Starts from fresh default levels, so the version gate works on those and not on values it
    // has already changed.
    unlock = MapRules::UnlockLevels{};
    unlock.applyVersionGate(ApplicationData::GetFirstLaunchBuildVersionIntValue());
}

bool MapController::isOpen() const { return ScreenParts::shown(containerGO); }

// With gotoRaces the screen either jumps to the race list or looks for the next map of the chain;
// without it, the map and the stored selection stay as they are.
void MapController::display(bool gotoRaces) {
    DataController* data = DataController::instance();
    // This flag is set below when the map hint is given. Finding it set means that the hint was
    // given on an earlier showing, so both flags are cleared and the hint does not come again.
    if (data->shouldDisplayFirstRaceFromMap()) {
        data->setShouldDisplayTrainerForMap(false);
        data->setShouldDisplayFirstRaceFromMap(false);
    }
    MapShell::setMenuState(MenuState::MODESELECT);
    show(containerGO, true);
    if (!isInit) Init();

    bool jump = false;
    if (gotoRaces) {
        if (GangsController::isGangSelected) {
            jump = true;
        } else {
            // Has to come before the selection is stored, because it may change currentMap; it
            // also decides jump.
            runAdvance(jump);
            data->setSelectedLevel(currentMap);
        }
    }
    currentMapId = MapRules::mapIdOf(currentMap);
    showCurrentMap();
    // Set only after the test above has read it. Set earlier, it would keep runAdvance() from ever
    // being reached.
    GangsController::isGangSelected = true;
    setModeLocks();

    // The jump and the map hint exclude each other: the hint points at the boss picture and is
    // given only when the screen does not move to the race list.
    if (jump) {
        scrollToRaceList();
    } else if (data->shouldDisplayTrainerForMap()) {
        data->setShouldDisplayFirstRaceFromMap(true);
        coach(MapShell::kCoachMap, mapBossBg.get() ? mapBossBg->gameObject() : nullptr, 100, true);
    }
    MapShell::displayMapsRoot();
}

// Moves currentMap to the next map of the chain when the player's level allows it, and reports
// through jump whether to go straight to the race list. That is the case when there is no
// catalogue map, when there is no candidate, or when the candidate has been played before. A level
// that is too low or a map still unplayed leaves the list alone.
void MapController::runAdvance(bool& jump) {
    RacingController* races = RacingController::instance();
    Maps* catalogueMap = races ? races->currentMap() : nullptr;
    if (!catalogueMap) {
        jump = true;
        return;
    }
    const std::optional<MapRules::Advance> next = MapRules::advanceCandidate(*catalogueMap, unlock);
    if (!next) {
        jump = true;
        return;
    }
    const float level = DataController::instance()->level();
    // The level must be above the unlock level, not equal to it: with 13 needed, 13.0 stays on the
    // present map and 13.1 moves on.
    if (level <= static_cast<float>(next->unlockLevel)) {
        jump = false;
        return;
    }
    currentMap = next->candidate;
    // A negative id turns into a huge number here and fails the bounds test below, so it counts as
    // not played.
    const size_t id = static_cast<size_t>(MapRules::mapIdOf(next->candidate));
    const bool played = id < races->maps.size() && races->maps[id].lastRaceId >= 0;
    if (played) {
        jump = true;
    } else {
        jump = false;
        // A map entered for the first time is announced by the coach without pointing at a widget.
        coach(MapShell::kCoachNewMap, nullptr, 60, true);
    }
}

void MapController::coach(int32_t type, engine::GameObject* target, float radius, bool right) {
    MapShell::displayCoach(type, target, radius, right, 0.0f);
}

void MapController::hide() {
    // A search still running is called off first, so it does not go on behind the closed screen.
    if (MultiplayerConnection::isSearching) buttonCancelSearchClicked();
    show(containerGO, false);
    MapShell::hideMapsRoot();
}

// Finds the map's points by the name of their object, which must equal the name of the enum value;
// the type field of the level is not consulted. The points of the other maps are switched off in
// the same pass.
void MapController::showCurrentMap() {
    const std::string shownName(enumName(currentMap));
    bool found = false;
    for (size_t i = 0; i < levels.size(); ++i) {
        engine::GameObject* points = levels[i].racePoints.get();
        if (!points) continue;
        if (points->name == shownName) {
            engine::Debug::Log("Map Name : " + shownName);
            engine::Debug::Log("Map Name : " + std::to_string(i));
            points->SetActive(true);
            // The position in levels replaces the id held so far and is what RacingController
            // receives below, so the order of the levels in the scene matters.
            currentMapId = static_cast<int32_t>(i);
            found = true;
        } else {
            points->SetActive(false);
        }
    }
    if (!found) engine::Debug::LogWarning("MapController: the scene has no race points for " + shownName);
    // The shown map's button reads as chosen, so a tap on any other map's button is a change.
    for (const auto& button : mapButtons)
        if (engine::Toggle* t = button.get(); t && t->gameObject()->name == shownName) t->setIsOnWithoutNotify(true);
    if (RacingController* races = RacingController::instance()) races->setCurrentMap(currentMapId);
    ScreenParts::setText(mapTitle, engine::Localization::translate(MapRules::lowerName(shownName)));
    refreshMapRaces();
    updateWeathers();
}

// Changes the map, its id and the picture together but leaves the points alone; those wait for
// showCurrentMap(). A map that is missing from levels keeps the previous picture.
void MapController::setCurrentMapId(LevelType map) {
    currentMap = map;
    currentMapId = MapRules::mapIdOf(map);
    if (LevelData* level = levelFromType(map)) ScreenParts::setSprite(mapImage, level->mapSprite.path);
}

void MapController::getCurrentMapId() { currentMapId = MapRules::mapIdOf(currentMap); }

void MapController::buttonMapClicked(engine::Toggle* button) {
    // The toggle that loses the choice reports a change too; without this test, one tap could be
    // handled twice.
    if (!button || !button->isOn()) return;
    playMenuSound(AudioType::UI_CLICK);
    const std::string& buttonName = button->gameObject()->name;
    // The button's object name is the only link to its map.
    const std::optional<LevelType> map = levelTypeFromName(buttonName);
    if (!map) {
        engine::Debug::LogWarning("MapController: the map button '" + buttonName + "' names no map; nothing changes");
        return;
    }
    // The level is compared as a fraction: with 13 needed, 12.9 gets the notice and 13.0 opens the
    // map. Nothing has been changed up to here, so a refusal leaves the selection as it was.
    const int32_t needed = unlock.forMap(*map);
    if (DataController::instance()->level() < static_cast<float>(needed)) {
        MapShell::notice("warning",
                         replaced(engine::Localization::translate("reachtounlockmap"), "{0}", std::to_string(needed)));
        // The shown map keeps its button chosen, so the next tap on the locked one explains it again.
        restoreMapButton(button);
        return;
    }
    // The screen, the shared game state and the stored selection are changed together. currentMap
    // must be set before showCurrentMap(), which takes the map from it.
    currentMap = *map;
    ApplicationData::currentLevelType = *map;
    DataController::instance()->setSelectedLevel(*map);
    // A search started on the previous map is not carried over to the new one.
    if (MultiplayerConnection::isSearching) buttonCancelSearchClicked();
    showCurrentMap();
    scrollToModes(false);
}

// Undoes a refused tap. Both toggles are set without notifying, or buttonMapClicked() would run
// again for a change that the player did not make.
void MapController::restoreMapButton(engine::Toggle* tapped) {
    for (const auto& handle : mapButtons) {
        engine::Toggle* t = handle.get();
        // A button whose name matches no map yields an empty optional, which is unequal to every
        // map and is therefore passed over.
        if (!t || t == tapped || levelTypeFromName(t->gameObject()->name) != currentMap) continue;
        t->setIsOnWithoutNotify(true);
        break;
    }
    // Tested first, because switching on the other toggle may already have switched this one off.
    if (tapped->isOn()) tapped->setIsOnWithoutNotify(false);
}

// Leaves for the area picker. hide() comes first and also ends a running search; the new menu
// state is set before displayActiveScreen() is called.
void MapController::buttonBackClicked() {
    playMenuSound(AudioType::UI_BACK);
    hide();
    MapShell::setMenuState(MenuState::GANGS_MENU);
    MapShell::displayActiveScreen();
}

// Puts the picture at the race list at once instead of gliding there. The target is emptied first,
// so that a value found after buttonGoRaceList() is a new one, and again at the end, so that
// update() does not start a glide.
void MapController::scrollToRaceList() {
    mapScrollPos = -1;
    buttonGoRaceList();
    // Without a new target the picture stays where it is; otherwise only the horizontal position
    // changes.
    if (mapScrollPos >= 0)
        if (engine::ScrollView* view = mapScroll.get())
            view->setNormalizedPosition({mapScrollPos, view->normalizedPosition().y});
    mapScrollPos = -1;
}

// The player's finger wins: with the target left in place, update() would pull the picture back
// during the drag.
void MapController::scrollBeginDrag() { mapScrollPos = -1; }

// Only stores the target; update() does the moving, or scrollToRaceList() when it is to happen at
// once. If the point or the picture has no RectTransform, an earlier target stays in force.
void MapController::scrollToRacePoint(engine::GameObject* point) {
    if (!point) return;
    engine::RectTransform* rt = point->GetComponent<engine::RectTransform>();
    engine::Image* picture = mapImage.get();
    engine::RectTransform* pictureRect = picture ? picture->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt || !pictureRect) return;
    const engine::SystemInfo& screen = engine::SystemInfo::current();
    mapScrollPos = MapRules::scrollTarget(rt->anchoredPosition.x, pictureRect->rect().width, screen.screenWidth,
                                          screen.screenHeight);
}

// Copies the stored choices into the shared state of the game. The time of day is remembered per
// map, the lane type once for all maps.
void MapController::getLevelSelections(LevelType level) {
    DataController* data = DataController::instance();
    ApplicationData::currentLevelType = level;
    ApplicationData::currentWeatherType = data->getSelectedWeatherForLevel(level);
    ApplicationData::currentLaneType = data->selectedLaneType();
}

// The pointer leads into the levels vector and holds only as long as that vector is not changed; a
// type that is not listed gives null.
LevelData* MapController::levelFromType(LevelType type) {
    for (LevelData& level : levels)
        if (level.type == type) return &level;
    return nullptr;
}

// Empty when no enum value bears the name, so callers have to test the result before using it.
std::optional<LevelType> MapController::levelTypeFromName(const std::string& n) {
    return MapRules::memberNamed<LevelType>(n);
}
std::optional<WeatherType> MapController::weatherTypeFromName(const std::string& n) {
    return MapRules::memberNamed<WeatherType>(n);
}
std::optional<GameType> MapController::gameTypeFromName(const std::string& n) {
    return MapRules::memberNamed<GameType>(n);
}

// Goes by the name of currentMap and not by what is switched on, so the answer follows a change of
// map even before showCurrentMap() has run.
engine::GameObject* MapController::shownPoints() const {
    for (const LevelData& level : levels)
        if (engine::GameObject* points = level.racePoints.get())
            if (points->name == enumName(currentMap)) return points;
    return nullptr;
}

// Searches the direct children of the shown map's points and returns the first with that name; the
// same name under another map is not found.
engine::GameObject* MapController::pointNamed(const std::string& pointName) const {
    engine::GameObject* points = shownPoints();
    if (!points) return nullptr;
    for (const auto& c : points->children())
        if (c->name == pointName) return c.get();
    return nullptr;
}

void GodModBox::readFields(engine::FieldReader& r) {
    r.read("fristBtn", fristBtn);
    r.read("AdBtn", AdBtn);
}

// Decides anew at each showing which of the two buttons is seen: the first one until the key
// exists in the preferences, the second one from then on.
void GodModBox::onEnable() {
    // Only the presence of the key counts, not its value. Its spelling is part of the saved data,
    // so changing it would show the first button again to players who already have the key.
    const bool used = engine::PlayerPrefs::store().hasKey("fristGodMod");
    show(fristBtn, !used);
    show(AdBtn, used);
}
