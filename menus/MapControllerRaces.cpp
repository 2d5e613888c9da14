/*
 * Draws the race map, fills the race info panel and starts races. A redraw walks the points under
 * the shown map, sending race points and, on maps with rooms, room points to their own drawing
 * methods. Selecting a point stores its id in the shared Maps record before the panel is refreshed
 * from RacingController. Starting a race writes the choice into ApplicationData and ends in
 * leaveForRace, which closes the menu and loads the scene. Progress hangs on lastRaceId: the panel
 * treats ids below it as won, the equal id as open and higher ids as locked.
 */
#include <charconv>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/MenuSoundController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/MapShell.h"
#include "menus/MenuSound.h"
#include "menus/ScreenParts.h"
#include "online/MultiplayerConnection.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "services/OrvelSDK.h"

using ScreenParts::show;

namespace {
// The ring goes here at the start of each redraw and stays here unless a point turns out to be the
// current race.
constexpr engine::Vector2 kRingParked{0, 1000};

// Reads a point's name as a race id, and the whole name must be the number: "12" gives 12, while
// "12a" and an empty name give nothing. A minus sign is accepted, so "-3" gives -3 and range
// checks are left to the caller.
std::optional<int32_t> raceIdOf(const std::string& pointName) {
    int32_t id = 0;
    auto res = std::from_chars(pointName.data(), pointName.data() + pointName.size(), id);
    // The error code covers names without leading digits and values too large for 32 bits; the end
    // pointer catches text left over after the digits.
    if (pointName.empty() || res.ec != std::errc() || res.ptr != pointName.data() + pointName.size())
        return std::nullopt;
    return id;
}

engine::Image* pointImage(engine::GameObject* point, const char* path) {
    return ScreenParts::childWidget<engine::Image>(point, path);
}

// Signed on purpose of the comparisons with ids: with no races, n - 1 is -1 instead of wrapping to
// a huge unsigned value.
int32_t raceCount(const Maps& map) { return static_cast<int32_t>(map.races.size()); }

bool isBossSilhouette(const std::string& avatar) { return ScreenParts::pictureName(avatar) == "avatar20"; }
}  // namespace

// Picks the opponent of a boss race for both the map header and the info panel, so the two agree.
// The result is null when there is no controller or the race lists no racers, and callers have to
// check it.
RacerData* MapController::bossOf(const RaceData& race, const Maps& map) const {
    RacingController* races = RacingController::instance();
    if (!races) return nullptr;
    // A finished City shows the player as its boss. With 10 races the last id is 9, so lastRaceId
    // 10 means that one is won too. The test comes before the empty-list check, so it needs no
    // racers in the race.
    if (map.levelType == LevelType::City && map.lastRaceId == raceCount(map)) return races->getPlayerData();
    if (race.racers.empty()) return nullptr;
    return races->getRacerDataFromName(race.racers.front());
}

// Redraws the shown map: parks the ring, sets the picture's width from the level data, then draws
// the points by tag. Without a current map or shown points it stops after the ring and the
// picture.
void MapController::refreshMapRaces() {
    // Parking has to come before the points are drawn, since drawRacePoint moves the ring only for
    // the current race; otherwise the ring would keep its place from an earlier map.
    if (engine::RectTransform* ring = mapRing.get()) ring->anchoredPosition = kRingParked;
    LevelData* level = levelFromType(currentMap);
    if (level)
        if (engine::Image* picture = mapImage.get())
            if (engine::RectTransform* rt = picture->GetComponent<engine::RectTransform>())
                rt->sizeDelta.x = static_cast<float>(level->mapBackgroundLength);
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    engine::GameObject* points = shownPoints();
    if (!map || !points) return;
    const bool rooms = MapRules::mapHasRoomPoints(currentMap);
    // The pointers are collected first so the loop does not run over the live child list while
    // points are being changed. They are borrowed and used only within this call.
    std::vector<engine::GameObject*> children;
    for (const auto& c : points->children()) children.push_back(c.get());
    for (engine::GameObject* point : children) {
        if (point->compareTag("Race"))
            drawRacePoint(point, *map);
        else if (point->compareTag("MapCaseReward") || point->compareTag("RewardRace"))
            continue;
        else if (rooms)
            drawRoomPoint(point, *map);
    }
}

// Colours one race point, sets its icon and adds the reward box or boss header where due. It uses
// RacingController without a null check, which holds because refreshMapRaces calls it only after
// getting a map from that controller. A number without race data is passed over silently.
void MapController::drawRacePoint(engine::GameObject* point, const Maps& map) {
    const std::optional<int32_t> id = raceIdOf(point->name);
    if (!id) {
        engine::Debug::LogWarning("MapController: the race point '" + point->name + "' on " + map.name +
                                  " is not a race number; it is left as it is");
        return;
    }
    RaceData* race = RacingController::instance()->getRaceData(*id);
    if (!race) return;
    const int32_t last = map.lastRaceId;
    DataController* data = DataController::instance();
    const MapRules::PointState state = MapRules::pointState(*id, last, data->getRaceBonusState(map.levelType, *id));

    // The starting colours are those of a locked point, which is why the Locked case below changes
    // nothing.
    engine::Color face = GameColors::racePointLocked, line = GameColors::racePointLine;
    switch (state) {
        case MapRules::PointState::Locked:
            break;
        case MapRules::PointState::Current:
            face = GameColors::racePointCurrent;
            // Brings the ring back from its parked place by copying the point's anchored position.
            if (engine::RectTransform* ring = mapRing.get())
                if (engine::RectTransform* at = point->GetComponent<engine::RectTransform>())
                    ring->anchoredPosition = at->anchoredPosition;
            break;
        // A won race gets the done colour on its line only; the face follows once the bonus is won
        // as well.
        case MapRules::PointState::Won:
            face = GameColors::racePointActive;
            line = GameColors::racePointDone;
            break;
        case MapRules::PointState::WonWithBonus:
            face = GameColors::racePointDone;
            line = GameColors::racePointDone;
            break;
    }
    ScreenParts::setColor(pointImage(point, "bg"), face);
    ScreenParts::setColor(pointImage(point, "selected"), face);
    ScreenParts::setColor(pointImage(point, "line"), line);
    // The key is the container's name, an underscore and the point's name, so point "4" under
    // "Town" gives "Town_4". dailyRewardBoxOpen builds the same key from the box's parents, and
    // the two must stay in step or a paid box would show again.
    if (state == MapRules::PointState::WonWithBonus) placeRewardBox(point, point->parent()->name + "_" + point->name);

    engine::Image* iconImage = pointImage(point, "icon");
    // A boss point keeps the icon it already has, because drawBossHeader puts the boss's picture
    // on the point instead.
    if (race->raceMode != RaceMode::Boss) ScreenParts::setSprite(iconImage, raceModeSprite(race->raceMode, false).path);
    // Reapplies whichever sprite the icon holds by now, so the untouched boss icon goes through
    // the same call as the replaced ones.
    if (iconImage) ScreenParts::setSpriteNative(iconImage, iconImage->sprite.path);
    if (race->raceMode == RaceMode::Boss) drawBossHeader(*race, map, point);
}

// Maps a race mode to its icon, with the normal sprite as the fallback. withBoss matters only for
// boss races: map points pass false, the info panel passes true. The reference points at a member,
// so it is good for as long as the controller lives.
const engine::ResourcePath& MapController::raceModeSprite(RaceMode mode, bool withBoss) const {
    switch (mode) {
        case RaceMode::NoTraffic:
            return raceNoTrafficSprite;
        case RaceMode::NoNitro:
            return raceNoNitroSprite;
        case RaceMode::NoCrash:
            return raceNoCrashSprite;
        case RaceMode::Elimination:
            return raceEliminationSprite;
        case RaceMode::Timed:
            return raceTimedSprite;
        case RaceMode::Boss:
            return withBoss ? raceBossSprite : raceNormalSprite;
        default:
            return raceNormalSprite;
    }
}

// Leaves the point with its box hidden if the reward was paid, shown if a box is already there,
// and otherwise newly created. It can therefore run on every redraw.
void MapController::placeRewardBox(engine::GameObject* point, const std::string& key) {
    const std::vector<engine::GameObject*> boxes = point->findChildrenWithTag(kRewardBoxTag);
    // dailyRewardBoxAD writes this key when it pays, so its mere presence means paid; the stored
    // value is not read.
    if (engine::PlayerPrefs::store().hasKey(key)) {
        for (engine::GameObject* box : boxes) box->SetActive(false);
        return;
    }
    // A redraw shows the box the point already carries instead of adding another.
    if (!boxes.empty()) {
        boxes.front()->SetActive(true);
        return;
    }
    engine::GameObject* box = engine::Instantiate(raceBox.path, point);
    if (!box) return;
    // The tag is what the lookup at the top finds on the next redraw. Without it each redraw would
    // add one more box.
    box->tag = kRewardBoxTag;
    // Scale and both positions are reset so the box sits on its point whatever offsets the prefab
    // was saved with.
    box->transform().setLocalScale(engine::Vector3::one());
    box->transform().setLocalPosition(engine::Vector3::zero());
    if (engine::RectTransform* rt = box->GetComponent<engine::RectTransform>()) rt->anchoredPosition = {};
    box->SetActive(true);
    engine::Handle<engine::GameObject> kept(box);
    // The listener is added only when the box is created, so redraws do not stack up several per
    // click. It looks the box up through a handle at click time instead of keeping a raw pointer.
    if (engine::Button* open = box->GetComponentInChildren<engine::Button>(true))
        open->onClick.add([this, kept] {
            if (engine::GameObject* b = kept.get()) dailyRewardBoxOpen(b);
        });
}

// Puts the boss on the map point and in the shared header widgets, together with the crew title
// and the progress bar. Since the header is shared, a map with several boss races ends up showing
// the one drawn last.
void MapController::drawBossHeader(const RaceData& race, const Maps& map, engine::GameObject* point) {
    RacerData* boss = bossOf(race, map);
    if (!boss) {
        engine::Debug::LogWarning("MapController: the boss race " + std::to_string(race.id) + " of " + map.name +
                                  " has no racer; its header is left as it is");
        return;
    }
    const std::string& avatar = boss->avatar.avatar;
    engine::Image* pointAvatar = pointImage(point, "mask/avatar");
    for (engine::Image* photo : {pointAvatar, mapBossPhoto.get(), racesBossPhoto.get()})
        ScreenParts::setSpriteNative(photo, avatar);
    if (LevelData* level = levelFromType(currentMap)) {
        ScreenParts::setSprite(racesBossBg, level->mapBossBgSprite.path);
        ScreenParts::setSprite(onlineBg, level->mapBossBgSprite.path);
    }
    ScreenParts::setText(racesTitle,
                         engine::Localization::translate(MapRules::lowerName(enumName(map.levelType)) + "CrewName"));
    const int32_t n = raceCount(map);
    // The silhouette is lifted when the last race becomes open. With 10 races the limit is 9:
    // lastRaceId 8 still gives black, 9 gives the normal picture.
    const engine::Color tint =
        isBossSilhouette(avatar) && map.lastRaceId < n - 1 ? engine::Color::black() : engine::Color::white();
    for (engine::Image* photo : {pointAvatar, mapBossPhoto.get(), racesBossPhoto.get()})
        ScreenParts::setColor(photo, tint);
    if (engine::Slider* bar = mapRacesProgress.get())
        bar->setValueWithoutNotify(MapRules::racesProgressValue(map.lastRaceId, n));
    ScreenParts::setText(racesProgress, MapRules::racesProgressLabel(map.lastRaceId, n));
}

// Selects the race of a point whose toggle is on; a toggle that is off is ignored, so deselecting
// one point cannot select its race. Also called directly by buttonGoRaceList.
void MapController::buttonRaceClicked(engine::GameObject* point) {
    engine::Debug::Log("race clicked");
    engine::Toggle* toggle = point ? point->GetComponent<engine::Toggle>() : nullptr;
    if (!toggle || !toggle->isOn()) return;
    playMenuSound(AudioType::UI_CLICK);
    const std::optional<int32_t> id = raceIdOf(point->name);
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    // Ids count from zero, so a map with 10 races takes 0 to 9. This is also where a negative
    // name, which raceIdOf lets through, is turned away.
    if (!id || !map || *id < 0 || *id >= raceCount(*map)) {
        engine::Debug::LogWarning("MapController: the race point '" + point->name + "' names no race of this map");
        return;
    }
    races->currentRacingType = RacingType::NormalRacing;
    // The id must be stored before setCurrentRaceInfo runs, because the panel reads the selection
    // back from the map.
    map->currentRaceId = *id;
    // Choosing a race ends a running opponent search, which would otherwise go on behind the race
    // panel.
    if (MultiplayerConnection::isSearching) buttonCancelSearchClicked();
    setCurrentRaceInfo();
    scrollToRacePoint(point);
}

// Opens the race list at the race to run next, or at the last one when the map is finished, and
// plans the first-race coach if it is due.
void MapController::buttonGoRaceList() {
    DataController* data = DataController::instance();
    // Cleared before the selection below, since that leads to askRaceCoaches, which reads this
    // flag. It is set again further down, so the coach on the race button waits for a later
    // selection.
    data->setShouldDisplayFirstRaceFromMap(false);
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    if (!map || map->races.empty()) return;
    // With 10 races, lastRaceId 10 becomes 9 and -1 becomes 0. The empty-map return above has to
    // stay first, as std::clamp needs its lower bound to be no greater than the upper one.
    const int32_t r = std::clamp(map->lastRaceId, 0, raceCount(*map) - 1);
    engine::GameObject* point = pointNamed(std::to_string(r));
    engine::Toggle* toggle = point ? point->GetComponent<engine::Toggle>() : nullptr;
    if (!toggle) {
        engine::Debug::LogWarning("MapController: " + map->name + " has no race point " + std::to_string(r));
        return;
    }
    // A toggle that is already on would not change, so the handler is called directly; otherwise
    // the change of state is left to trigger it.
    if (toggle->isOn())
        buttonRaceClicked(point);
    else
        toggle->setIsOn(true);
    if (data->shouldDisplayTrainerForMap()) {
        data->setShouldDisplayFirstRaceFromMap(true);
        // The point may be gone when the delay ends, so it is held by handle and checked again.
        // The coach then gets the point's first child, or null if there is none.
        engine::Handle<engine::GameObject> kept(point);
        invoke("firstRaceCoach", 0.3f, [this, kept] {
            engine::GameObject* target = kept.get();
            engine::GameObject* first = target && target->transform().childCount() > 0
                                            ? target->transform().GetChild(0)->gameObject()
                                            : nullptr;
            coach(MapShell::kCoachShowFirstRaceFromRaceSelect, first, 60, true);
        });
    }
}

// Fills the info panel for the selected race: mode, distance or time, weather and traffic icons,
// prizes, racers and the button state. It does nothing when no map or race is selected, so the
// panel keeps its earlier contents.
void MapController::setCurrentRaceInfo() {
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    RaceData* race = races ? races->currentRace() : nullptr;
    if (!map || !race) return;
    DataController* data = DataController::instance();
    const int32_t c = map->currentRaceId, last = map->lastRaceId, n = raceCount(*map);

    // The other panels are hidden only when this one is not up yet, so moving between races does
    // not close and reopen it.
    if (!ScreenParts::shown(raceInfoContainer)) {
        hideAllModeInfo();
        show(raceInfoContainer, true);
    }
    ScreenParts::setColor(raceIconBg, c > last ? GameColors::racePointLocked : GameColors::racePointActive);

    const std::string mode = MapRules::lowerName(enumName(race->raceMode));
    ScreenParts::setText(distanceLabel, engine::Localization::translate("distance"));
    ScreenParts::setText(distance, MapRules::distanceText(race->distance, data->speedUnitKMH()));
    ScreenParts::setSprite(raceIcon, raceModeSprite(race->raceMode, true).path);
    // Elimination races are shown by time, so the distance label and value written just above are
    // replaced here.
    if (race->raceMode == RaceMode::Elimination) {
        ScreenParts::setText(distanceLabel, engine::Localization::translate("time"));
        ScreenParts::setText(distance, MapRules::general(static_cast<double>(race->time)) + " " +
                                           engine::Localization::translate("seconds"));
    }
    ScreenParts::setText(raceMode,
                         std::to_string(race->id + 1) + ". " + engine::Localization::translate("race_opt_" + mode));
    ScreenParts::setText(raceComment, engine::Localization::translate("race_comment_" + mode));

    const auto iconOn = [this](const char* childName, bool on) {
        show(ScreenParts::child(iconsContainer.get(), childName), on);
    };
    iconOn("day", race->weatherType == WeatherType::Day);
    iconOn("evening", race->weatherType == WeatherType::Evening);
    iconOn("night", race->weatherType == WeatherType::Night);
    // Sunny means no rain and no snow, whatever the time of day, so it can be lit together with
    // the night icon.
    iconOn("sunny", !race->rain && !race->snow);
    iconOn("snow", race->snow);
    iconOn("rain", race->rain);
    iconOn("police", race->policeRate > 0);
    iconOn("noPolice", race->policeRate == 0);
    iconOn("traffic", race->trafficRate > 0);
    iconOn("noTraffic", race->trafficRate == 0);

    // The bar runs on ten times the difficulty: 3 puts it at 30.
    if (engine::Slider* bar = difficultyBar.get()) bar->setValueWithoutNotify(race->difficulty * 10);
    // With lastRaceId 4, races 0 to 3 are won and race 4 is the open one, not yet won.
    const bool won = race->id < last;
    ScreenParts::setText(prizeCoin, MapRules::prizeLabel(race->prizeCoin, won));
    // The final City race counts as done once the whole map is won, even without a stored bonus:
    // with 10 races that is id 9 at lastRaceId 10. Its race button then gives way to the done
    // mark.
    const bool bonusDone = data->getRaceBonusState(map->levelType, race->id) ||
                           (map->levelType == LevelType::City && last == n && race->id == last - 1);
    ScreenParts::setText(bonusCoin, MapRules::bonusLabel(race->bonusCoin, won, bonusDone));
    const std::string bonusName = MapRules::lowerName(enumName(race->bonusType));
    std::string comment = engine::Localization::translate("race_bonus_" + bonusName);
    // Only the first "%1" is replaced by the bonus time; a text without the mark is shown
    // unchanged.
    if (const size_t at = comment.find("%1"); at != std::string::npos)
        comment.replace(at, 2, MapRules::general(static_cast<double>(race->bonusTime)));
    ScreenParts::setText(bonusComment, comment);
    // Must come before askRaceCoaches, which may show this hint again for the upgrade coach.
    show(mapGarageUpgrade, false);

    fillRacers(*race, *map);

    // Exactly one of the three is shown. A won race whose bonus is still open keeps its button, in
    // yellow, so it can be run again; the open race has the red one.
    show(raceLocked, c > last);
    show(raceDone, c <= last && bonusDone);
    show(raceButton, c <= last && !bonusDone);
    if (c <= last && !bonusDone)
        ScreenParts::setSprite(raceButtonBg, won ? buttonYellowSprite.path : buttonRedSprite.path);

    askRaceCoaches(*race, *map);
}

// Shows one of three layouts: the time for a timed race, one large boss, or up to three racers.
// The backgrounds are switched first, so the early returns still leave the right layout visible.
void MapController::fillRacers(const RaceData& race, const Maps& map) {
    const bool timed = race.raceMode == RaceMode::Timed, boss = race.raceMode == RaceMode::Boss;
    show(timedBg, timed);
    if (engine::Image* bg = bossBg.get()) bg->gameObject()->SetActive(boss);
    for (const auto& slot : racerBg)
        if (engine::Image* bg = slot.get()) bg->gameObject()->SetActive(!timed && !boss);
    if (timed) {
        ScreenParts::setText(timedLabel, timeToString(race.time));
        return;
    }
    RacingController* races = RacingController::instance();
    if (boss) {
        RacerData* racer = bossOf(race, map);
        if (!racer) {
            engine::Debug::LogWarning("MapController: the boss race " + std::to_string(race.id) + " of " + map.name +
                                      " has no racer to show");
            return;
        }
        ScreenParts::setSpriteNative(bossPhoto, racer->avatar.avatar);
        ScreenParts::setColor(bossBg, racer->avatar.color);
        ScreenParts::setText(bossName, racer->avatar.name);
        ScreenParts::setSprite(bossStars, racer->stars.path);
        // For a boss in the last race this matches the header's rule: race 9 selected at
        // lastRaceId 8 is black, at 9 it is shown.
        const bool hidden = map.currentRaceId > map.lastRaceId && isBossSilhouette(racer->avatar.avatar);
        ScreenParts::setColor(bossPhoto, hidden ? engine::Color::black() : engine::Color::white());
        return;
    }
    // The size checks let the widget lists and the racer list be shorter than three. A race with
    // two racers leaves the third photo hidden and its background in the empty colour, as does a
    // name with no racer data.
    for (size_t slot = 0; slot < 3; ++slot) {
        engine::Image* photo = slot < racerPhoto.size() ? racerPhoto[slot].get() : nullptr;
        engine::Image* bg = slot < racerBg.size() ? racerBg[slot].get() : nullptr;
        RacerData* racer = slot < race.racers.size() ? races->getRacerDataFromName(race.racers[slot]) : nullptr;
        if (racer) {
            if (photo) photo->gameObject()->SetActive(true);
            ScreenParts::setSpriteNative(photo, racer->avatar.avatar);
            ScreenParts::setColor(bg, racer->avatar.color);
        } else {
            if (photo) photo->gameObject()->SetActive(false);
            ScreenParts::setColor(bg, GameColors::racerBgEmpty);
        }
    }
}

// Asks for the hints that fit the selected race. The final-race, Village and first-race checks are
// independent, so one selection can ask for more than one coach.
void MapController::askRaceCoaches(const RaceData& race, const Maps& map) {
    DataController* data = DataController::instance();
    const int32_t c = map.currentRaceId, last = map.lastRaceId, n = raceCount(map);
    engine::GameObject* bossTarget = bossBg.get() ? bossBg->gameObject() : nullptr;
    const bool city = map.levelType == LevelType::City;
    // With 10 races this is id 9. At lastRaceId 9 the race is open and gets the boss coach, or the
    // final-race coach in City; at 10 City is finished and the ending coach may follow.
    if (c == n - 1) {
        if (last == c) {
            if (!city)
                coach(MapShell::kCoachBoss, bossTarget, 100, false);
            else if (data->shouldDisplayTrainerForFinalRace())
                coach(MapShell::kCoachFinalRace, bossTarget, 100, false);
        } else if (last >= n && data->shouldDisplayTrainerForTheEnd() && city) {
            coach(MapShell::kCoachTheEnd, bossTarget, 100, false);
        }
    }
    if (map.levelType == LevelType::Village) {
        engine::GameObject* police = ScreenParts::child(iconsContainer.get(), "police");
        if (data->shouldDisplayTrainerForPolice() && c == last && race.policeRate > 0)
            coach(MapShell::kCoachPolice, police, 60, false);
        // This hint belongs to the third race, id 2, and only while it is the next one to run.
        if (data->shouldDisplayTrainerForUpgrade() && c == last && c == 2) {
            show(mapGarageUpgrade, true);
            engine::GameObject* garage = mapGarageButton.get();
            coach(MapShell::kCoachUpgrade, garage ? garage->parent() : nullptr, 100, false);
        }
    }
    if (data->shouldDisplayFirstRaceFromMap())
        coach(MapShell::kCoachFirstRaceFromRaceSelect, raceButtonBg.get() ? raceButtonBg->gameObject() : nullptr, 100,
              true);
}

void MapController::hideMenu(bool isRace) {
    hide();
    MapShell::hideTopBar();
    LoadingController::display(isRace, false);
    MenuSoundController::stopMenuMusic();
}

// Common way out to the game scene for normal, daily and free modes. Callers set level and weather
// beforehand, because with a delay of 0 the scene load is requested before this returns.
void MapController::leaveForRace(GameType type, bool versus, float delay) {
    hideMenu(versus);
    DataController::instance()->setSelectedGameType(type);
    ApplicationData::currentGameType = type;
    ApplicationData::currentLaneType = LaneType::Oneway;
    if (delay > 0)
        invoke("loadSceneDelayed", delay, [this] { loadSceneDelayed(); });
    else
        loadSceneDelayed();
}

// Starts the selected map race. The paths through the seconds box end here too, so the box is
// closed first, even if no race turns out to be selected.
void MapController::gotoRace() {
    show(GameSecondsBox, false);
    RacingController* races = RacingController::instance();
    if (races) races->currentRacingType = RacingType::NormalRacing;
    Maps* map = races ? races->currentMap() : nullptr;
    RaceData* race = races ? races->currentRace() : nullptr;
    if (!map || !race) {
        engine::Debug::LogWarning("MapController: no race is selected; the race does not start");
        return;
    }
    OrvelSDK::commonLog("account_stage_" + std::string(enumName(currentMap)), std::to_string(race->id + 1));
    ApplicationData::currentLevelType = map->levelType;
    ApplicationData::currentWeatherType = race->weatherType;
    leaveForRace(GameType::Racing, true, kRaceStartDelay);
}

// Starts today's daily race on the current map's level with the weather of the daily entry. The
// checks come before the writes, so a refused start leaves the racing type and ApplicationData
// alone.
void MapController::gotoDailyRace() {
    RacingController* races = RacingController::instance();
    Maps* map = races ? races->currentMap() : nullptr;
    if (!map) return;
    if (!MapShell::canClaimDailyRace()) {
        engine::Debug::LogWarning("MapController: today's daily race is not open; it does not start");
        return;
    }
    const int32_t day = races->currentBonusDay;
    // Days count from 1 and the list from 0: with 7 entries days 1 to 7 pass, and day 1 reads
    // entry 0.
    if (day < 1 || day > static_cast<int32_t>(races->dailyRaces.size())) {
        engine::Debug::LogWarning("MapController: there is no daily race for day " + std::to_string(day) + " of " +
                                  std::to_string(races->dailyRaces.size()) + "; it does not start");
        return;
    }
    races->currentRacingType = RacingType::DailyRacing;
    ApplicationData::currentLevelType = map->levelType;
    ApplicationData::currentWeatherType = races->dailyRaces[static_cast<size_t>(day - 1)].weatherType;
    leaveForRace(GameType::Racing, true, kRaceStartDelay);
}

// Starts the mode already set in ApplicationData and turns off that mode's trainer flag on the
// way. The custom race opens its own screen and returns without leaving the menu.
void MapController::gotoGame() {
    DataController* data = DataController::instance();
    switch (ApplicationData::currentGameType) {
        case GameType::Missions:
            data->setShouldDisplayTrainerForFreeMode(false);
            break;
        case GameType::Police:
            data->setShouldDisplayTrainerForPoliceMode(false);
            break;
        case GameType::Customizable:
            data->setSelectedGameType(GameType::Customizable);
            MapShell::displayCustomRace();
            return;
        case GameType::Multiplayer:
            data->setShouldDisplayTrainerForOnlineMode(false);
            break;
        default:
            break;
    }
    leaveForRace(ApplicationData::currentGameType, false, 0);
}

void MapController::loadSceneDelayed() { engine::SceneManager::LoadScene("game"); }
