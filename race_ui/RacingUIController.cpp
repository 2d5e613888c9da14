/*
 * Runs the standings of a racing game: it ranks the racers by distance, decides when the race is
 * over and fills the race-end cards. start leads to setUp, which copies the catalogue's race,
 * installs the RaceHooks callbacks, builds the cursors and resets the run; lateUpdate then
 * refreshes the cursors before it runs the clocks. The player's finish and the delayed wins and
 * losses meet in endRacing, which settles isWin and isBonusWin and leads to the skip offer or to
 * displayRaceEnd. In racerCursors the index equals the racer's id, with the player at 0, and much
 * of the code relies on that.
 */
#include "race_ui/RacingUIController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/GetChild.h"
#include "core/RacingController.h"
#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "race_ui/RacerCursors.h"
#include "services/Analytics.h"

VANTORIA_REGISTER_COMPONENT(RacingUIController);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { RacingUIController::resetStatics(); });
    return true;
}();

// A marker is fully opaque up to this depth from the camera and fades beyond it.
constexpr float kMarkerFadeDepth = 15.0f;
constexpr float kMarkerRange = 0.15f;  // km ahead of the player that still gets a marker
// In km: the elimination bar spans this far behind the player and as far ahead.
constexpr float kEliminationBarRange = 0.5f;

// Turns enum names into the lower-case tail of a term key such as "race_opt_" plus the mode. The
// cast to unsigned char is needed because tolower is undefined for negative char values.
std::string lower(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using RacerCursors::childAt;
using RacerCursors::setShown;
using RacerCursors::setSprite;
using RacerCursors::setText;

RaceData* catalogueRace() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->currentRace() : nullptr;
}

// The hand-over of the race core: its race-end step (status already GAMEOVER) shows the cards;
// the delayed loss after a crash in a no-crash race arrives here while the race still runs.
void standingsRaceEnd(bool skipRace) {
    RacingUIController* ui = RacingUIController::instance();
    // A panel that start or setUp has disabled has no race of its own, so the call is dropped.
    if (!ui || !ui->enabled()) return;
    if (skipRace || GameController::gameStatus() == GameStatus::GAMEOVER) ui->displayRaceEnd(skipRace);
    else ui->lostRacingDelayed();
}
}  // namespace

RacingUIController* RacingUIController::instance() { return _instance.get(); }

// Goes by the card container alone: it turns true as soon as displayRaceEnd shows the cards,
// before their animation starts, and false again on the continue tap.
bool RacingUIController::isOpen() {
    RacingUIController* ui = _instance.get();
    engine::GameObject* c = ui ? ui->raceEndContainer.get() : nullptr;
    return c && c->activeSelf();
}

void RacingUIController::resetStatics() {
    isWin = false;
    isBonusWin = false;
    // With the owner cleared, a panel destroyed after the reset finds in removeHooks that it no
    // longer owns the hooks and leaves them alone.
    hookOwner_ = nullptr;
    _instance.clear();
}

// The strings are the keys the reader looks the fields up by. A member can be renamed freely, but
// its key has to stay as the scene data spells it.
void RacingUIController::readFields(engine::FieldReader& r) {
    r.read("raceEndContainer", raceEndContainer);
    r.read("particles", particles);
    r.read("winnerLabel", winnerLabel);
    r.read("loserLabel", loserLabel);
    r.read("vsGO", vsGO);
    r.read("racersGO", racersGO);
    r.read("raceResults", raceResults);
    r.read("numberSprites", numberSprites);
    r.read("starSprite", starSprite);
    r.read("racingContainer", racingContainer);
    r.read("racingProgress", racingProgress);
    r.read("racerCursor", racerCursor);
    r.read("listItem", listItem);
    r.read("progressPoint", progressPoint);
    r.read("progressEnd", progressEnd);
    r.read("position", position);
    r.read("timerContainer", timerContainer);
    r.read("timerLabel", timerLabel);
    r.read("bonusContainer", bonusContainer);
    r.read("bonusCommentLabel", bonusCommentLabel);
    r.read("bonusTimeLabel", bonusTimeLabel);
    r.read("bonusStateIcon", bonusStateIcon);
    r.read("titleLabel", titleLabel);
    r.read("playerPosition", playerPosition);
    r.read("messageLabel", messageLabel);
    r.read("playerPointer", playerPointer);
    r.read("bonusNoNitroSprite", bonusNoNitroSprite);
    r.read("bonusNoCrashSprite", bonusNoCrashSprite);
    r.read("bonusSuccessfulSprite", bonusSuccessfulSprite);
    r.read("bonusFailedSprite", bonusFailedSprite);
}

// Registers the continue tap under `this`, the same key onDestroy uses to take it off again; a
// layout without the click area is passed over.
void RacingUIController::awake() {
    _instance.set(this);
    if (engine::GameObject* area = childAt(raceEndContainer.get(), "clickArea"))
        if (auto* b = area->GetComponent<engine::Button>()) b->onClick.add(this, &RacingUIController::buttonContinueClicked);
}

void RacingUIController::start() {
    _instance.set(this);
    // Leaving before setUp means that no hooks are installed and no cursors are built, so the
    // other modes keep RaceHooks to themselves.
    if (ApplicationData::currentGameType != GameType::Racing) {
        setEnabled(false);
        return;
    }
    setUp();
}

// Both the button listener and the hooks lead back to this panel, so they have to go with it, or a
// later tap or race end would reach a destroyed object.
void RacingUIController::onDestroy() {
    if (engine::GameObject* area = childAt(raceEndContainer.get(), "clickArea"))
        if (auto* b = area->GetComponent<engine::Button>()) b->onClick.removeAll(this);
    removeHooks();
}

// Points the race core at these standings. The callbacks capture nothing and look the panel up
// through instance() on each call, so they follow the current panel rather than the one that
// installed them. The last installer becomes the owner.
void RacingUIController::installHooks() {
    hookOwner_ = this;
    RaceHooks::displayRacingRaceEnd = &standingsRaceEnd;
    RaceHooks::setRaceBonus = [](bool isSuccess) {
        if (RacingUIController* ui = instance(); ui && ui->enabled()) ui->setRaceBonus(isSuccess);
    };
    RaceHooks::isStandingsOpen = &RacingUIController::isOpen;
    RaceHooks::standingsContinue = [] {
        // There is no enabled test here because buttonContinueClicked itself returns unless the
        // cards are showing.
        if (RacingUIController* ui = instance()) ui->buttonContinueClicked();
    };
    RaceHooks::resetModeScreen = [] {
        if (RacingUIController* ui = instance(); ui && ui->enabled()) ui->resetRace();
    };
}

void RacingUIController::removeHooks() {
    // When a new panel has installed its hooks before the old one is destroyed, the old one is no
    // longer the owner; without this test it would wipe the new panel's hooks.
    if (hookOwner_ != this) return;
    hookOwner_ = nullptr;
    RaceHooks::displayRacingRaceEnd = nullptr;
    RaceHooks::setRaceBonus = nullptr;
    RaceHooks::isStandingsOpen = nullptr;
    RaceHooks::standingsContinue = nullptr;
    RaceHooks::resetModeScreen = nullptr;
}

// Prepares the panel once per scene. The race must be copied first, since the cursors, the texts
// and resetRace all read currentRace, and the cursors must exist before resetRace puts them back
// to the start.
void RacingUIController::setUp() {
    mainCamera.reset(engine::Camera::main());
    if (!mainCamera) mainCamera.reset(engine::FindObjectOfType<engine::Camera>());
    carController = GameController::carController;
    setShown(racingContainer, true);
    RaceData* race = catalogueRace();
    if (!race) {
        // Without a race there is nothing to rank; a race of length 0 would end at once.
        engine::Debug::LogError("RacingUIController: the race catalogue has no current race; the standings stay off");
        setEnabled(false);
        return;
    }
    // A copy, so the standings keep to the race being run even after displayRaceEnd has moved the
    // catalogue on to the next one.
    currentRace = *race;
    installHooks();
    createRacerRecords();

    // The id counts from 0 and the title from 1, so race 0 is headed "1. ".
    setText(titleLabel.get(),
            std::to_string(currentRace.id + 1) + ". " + ApplicationData::term("race_opt_" + lower(enumName(currentRace.raceMode))));
    // Only the templates are hidden; copyTemplates has already activated each racer's own copies.
    setShown(listItem, false);
    setShown(racerCursor, false);
    setShown(progressPoint, false);
    setShown(racingProgress, true);
    setShown(progressEnd, true);
    setBonusComment();
    setShown(bonusContainer, currentRace.bonusType != RaceBonusType::None);

    resetRace();

    CarController* car = carController.get();
    CarData* record = car ? car->carData() : nullptr;
    // Logged from setUp and not from resetRace, so a restart through resetModeScreen adds no
    // second event. Without a car record the chosen model is sent as the bike.
    Kestrona::Analytics::Analytics::LogEvent(
        "levelStarted", {{"mode", std::string(enumName(currentRace.raceMode))},
                         {"race_type", std::string(enumName(ApplicationData::currentGameType))},
                         {"level_id", std::to_string(currentRace.id)},
                         {"map", std::string(enumName(ApplicationData::currentLevelType))},
                         {"bike_id", record ? record->model : ApplicationData::playerCar},
                         {"control_type", std::string(enumName(DataController::instance()->controlMode()))}});
}

// Builds one cursor per opponent plus the player, each with its own row, marker and progress
// point. Missing racer records are logged and replaced by the label's name, so the race can still
// be ranked.
void RacingUIController::createRacerRecords() {
    RacingController* rc = RacingController::instance();
    const int32_t n = static_cast<int32_t>(currentRace.racers.size()) + 1;
    racerCursors.assign(static_cast<size_t>(n), RacerCursor{});
    // Runs from the last opponent down to the player, so the first places shown are n - i: with
    // three opponents, racer 3 starts at 1 and the player at 4.
    for (int32_t i = n - 1; i >= 0; --i) {
        const RacerCursors::Widgets copies =
            RacerCursors::copyTemplates(listItem.get(), racerCursor.get(), progressPoint.get());
        RacerCursor& racer = racerCursors[static_cast<size_t>(i)];
        racer.id = i;
        RacerData* data = nullptr;
        if (i == 0) {
            racer.label = RacerLabels::Player;
            data = rc ? rc->getPlayerData() : nullptr;
            RacerCursors::markPlayer(copies, playerPointer);
        } else {
            // The catalogue lists opponents only, so cursor i belongs to entry i - 1.
            racer.label = currentRace.racers[static_cast<size_t>(i - 1)];
            data = rc ? rc->getRacerDataFromName(racer.label) : nullptr;
            // This may be null while the bike is not in the scene yet; resetRace and
            // UpdateRacerCursors search again.
            racer.aiController.reset(findRacerBike(racer.label));
            if (engine::GameObject* rank = childAt(copies.marker, "rank")) setText(rank->GetComponent<engine::Text>(), "1");
        }
        if (!data) engine::Debug::LogWarning("RacingUIController: no racer record for " + std::string(enumName(racer.label)));
        racer.name = data ? data->avatar.name : std::string(enumName(racer.label));
        if (engine::GameObject* photo = childAt(copies.row, "photo"))
            setSprite(photo->GetComponent<engine::Image>(), data ? data->avatar.photo : std::string());
        if (engine::GameObject* name = childAt(copies.row, "name")) setText(name->GetComponent<engine::Text>(), racer.name);

        RacerCursors::attach(racer, copies, n - i);
        engine::GameObject* rank = childAt(copies.marker, "rank");
        racer.racerPos.reset(rank ? rank->GetComponent<engine::Text>() : nullptr);
        RacerCursors::tintRow(racer, i == 0 ? GameColors::racePlayerColor : engine::Color::white());
    }
}

// Finds the opponent's bike among the active AI by comparing the object's name with the
// vehicleName of the racer's record. The first match wins, so the opponents of one race need
// different vehicle names. Gives null while the record, the traffic or the bike is absent.
AIController* RacingUIController::findRacerBike(RacerLabels label) const {
    RacingController* rc = RacingController::instance();
    RacerData* data = rc ? rc->getRacerDataFromName(label) : nullptr;
    TrafficController* traffic = TrafficController::instance();
    if (!data || !traffic) return nullptr;
    for (const auto& h : traffic->activeAI)
        if (AIController* ai = h.get(); ai && ai->gameObject()->name == data->vehicleName) return ai;
    return nullptr;
}

void RacingUIController::setBonusComment() {
    std::string text = ApplicationData::term("race_bonus_" + lower(enumName(currentRace.bonusType)));
    const std::string limit = engine::Culture::number(currentRace.bonusTime);
    // Replaces each "%1" with the time limit. The search goes on behind the inserted text, so the
    // limit itself is never scanned for another placeholder.
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + limit.size()))
        text.replace(at, 2, limit);
    setText(bonusCommentLabel.get(), text);
}

void RacingUIController::resetRace() {
    // Wins, losses and message clears still pending belong to the run that is being replaced.
    cancelInvoke();
    stopAllRoutines();
    setText(playerPosition.get(), "0");
    switch (currentRace.raceMode) {
        case RaceMode::Elimination:
            // Zero marks a race without a finish line: UpdateCursor then places the progress
            // points relative to the player. Here raceTime is the interval between two
            // eliminations, not the length of the race.
            totalRaceDistance = 0;
            raceTime = raceTimer = currentRace.time;
            setShown(position, true);
            setShown(progressEnd, false);
            setShown(timerContainer, true);
            setText(timerLabel.get(), timeToString(raceTime));
            break;
        case RaceMode::Timed:
            // A timed race has both a finish and a clock, and the clock counts down to a loss; the
            // place display is hidden.
            totalRaceDistance = currentRace.distance;
            raceTime = raceTimer = currentRace.time;
            setShown(position, false);
            setShown(timerContainer, true);
            setText(timerLabel.get(), timeToString(raceTime));
            break;
        default:
            totalRaceDistance = currentRace.distance;
            setShown(position, true);
            setShown(timerContainer, false);
            break;
    }
    for (RacerCursor& racer : racerCursors) {
        // Opponents whose bike was missing at set-up, or is gone since the last run, get another
        // search before the restart.
        if (racer.id > 0 && !racer.aiController) racer.aiController.reset(findRacerBike(racer.label));
        RacerCursors::resetForRace(racer);
    }
    if (currentRace.bonusType == RaceBonusType::None) return;
    setBonusComment();
    engine::Image* icon = bonusStateIcon.get();
    switch (currentRace.bonusType) {
        case RaceBonusType::WhenFinishInTime:
            // The icon stays hidden until setRaceBonus has a verdict to show; the other two bonus
            // types show their condition from the start.
            if (icon) icon->gameObject()->SetActive(false);
            bonusTime = bonusTimer = currentRace.bonusTime;
            setText(bonusTimeLabel.get(), engine::Culture::number(bonusTime));
            break;
        case RaceBonusType::WhenNotUseNitro:
        case RaceBonusType::WhenDoNotCrash:
            setText(bonusTimeLabel.get(), "");
            if (icon) {
                icon->gameObject()->SetActive(true);
                icon->sprite = currentRace.bonusType == RaceBonusType::WhenNotUseNitro ? bonusNoNitroSprite
                                                                                      : bonusNoCrashSprite;
            }
            break;
        // Cannot be reached, because the method has already returned for None; the case completes
        // the switch over the enum.
        case RaceBonusType::None: break;
    }
}

void RacingUIController::lateUpdate() {
    // The cursors come first, so a finish in this frame is recorded before a clock can run out.
    // That finish may also end the game, which is why the status is tested only afterwards.
    UpdateRacerCursors();
    if (GameController::gameStatus() != GameStatus::INGAME) return;
    // Once the player's race has ended the clocks stand, also while the skip offer keeps the race running.
    if (racerCursors.empty() || racerCursors.front().raceEnded) return;
    const float dt = engine::Time::deltaTime();
    if (currentRace.raceMode == RaceMode::Elimination || currentRace.raceMode == RaceMode::Timed) runRaceClock(dt);
    if (currentRace.bonusType == RaceBonusType::WhenFinishInTime && GameController::gameStatus() == GameStatus::INGAME)
        runBonusClock(dt);
}

// Distance in km. The player's car falls back to the one GameController holds now, in case it was
// not there at set-up. A missing bike or an index out of range counts as 0 and so ranks behind
// everyone who has moved.
float RacingUIController::racerDistance(int32_t racerIndex) const {
    if (racerIndex == 0) {
        CarController* car = carController.get();
        if (!car) car = GameController::carController.get();
        return car ? car->getDistance() : 0.0f;
    }
    if (racerIndex < 0 || racerIndex >= static_cast<int32_t>(racerCursors.size())) return 0.0f;
    AIController* ai = racerCursors[static_cast<size_t>(racerIndex)].aiController.get();
    return ai ? ai->getDistance() : 0.0f;
}

// Takes one plus the number of racers still in the race who are strictly further, then skips
// places already taken. If the player finished first and a rival later rolls further, the rival's
// 1 is taken and becomes 2. A racer's own finalPos counts as taken too, so ask only while it is
// still 0.
int32_t RacingUIController::getRacePosition(int32_t racerIndex) const {
    const float d = racerDistance(racerIndex);
    int32_t p = 1;
    for (const RacerCursor& other : racerCursors)
        if (other.id != racerIndex && !other.eliminated && racerDistance(other.id) > d) ++p;
    return RacerCursors::firstFreePosition(racerCursors, p);
}

int32_t RacingUIController::getActiveRacerCount() const {
    return static_cast<int32_t>(std::count_if(racerCursors.begin(), racerCursors.end(),
                                              [](const RacerCursor& r) { return !r.raceEnded && !r.eliminated; }));
}

RacerCursor* RacingUIController::getRacerCursorForFinalPosition(int32_t pos) {
    return RacerCursors::atFinalPosition(racerCursors, pos);
}

void RacingUIController::UpdateRacerCursors() {
    if (racerCursors.empty()) return;
    // The race camera and the racers' bikes may come into the scene after the standings start.
    if (!mainCamera) mainCamera.reset(engine::Camera::main());
    for (RacerCursor& r : racerCursors)
        if (r.id > 0 && !r.aiController) r.aiController.reset(findRacerBike(r.label));
    const RacerCursor& player = racerCursors.front();
    if (!player.raceEnded && !player.eliminated) setText(playerPosition.get(), std::to_string(getRacePosition(0)));
    // The player at index 0 goes first because UpdateCursor stores playerDistance, which the
    // opponents' gaps in the same pass are measured from.
    for (size_t i = 0; i < racerCursors.size(); ++i) {
        RacerCursor& r = racerCursors[i];
        // Tested again for each racer, since the player's finish earlier in this loop can close
        // all the others through endRacing.
        if (!r.raceEnded && !r.eliminated) UpdateCursor(r, getRacePosition(r.id));
    }
}

void RacingUIController::UpdateCursor(RacerCursor& racer, int32_t racePos) {
    if (GameController::gameStatus() == GameStatus::INGAME) {
        setText(racer.listPos.get(), std::to_string(racePos));
        setText(racer.racerPos.get(), std::to_string(racePos));
        // Sibling indices start at 0, so the row of the leader moves to the top of the list.
        if (auto* row = racer.listRect.get()) row->transform().SetSiblingIndex(racePos - 1);
    }
    const float d = racerDistance(racer.id);
    if (racer.id == 0) playerDistance = d;
    // Distances are in km and the race length in metres: a race of 2500 is finished at 2.5.
    // Elimination is left out because its length of 0 would count as reached at once.
    if (currentRace.raceMode != RaceMode::Elimination && !racer.raceEnded && !racer.eliminated &&
        totalRaceDistance <= d * 1000.0f)
        racerReachedFinish(racer);

    const float delta = d - playerDistance;
    // With a finish line, the point sits at the covered share of the bar. In an elimination the
    // player's point stays in the middle and the others sit around it: a rival 0.25 km ahead lands
    // at 0.75 of the bar, and one half a km or more away is hidden.
    if (engine::RectTransform* point = racer.progressPoint.get()) {
        engine::Vector3 at = point->transform().localPosition();
        if (totalRaceDistance > 0) {
            at.x = d * 1000.0f / totalRaceDistance * progressBarSize;
        } else if (racer.id == 0) {
            at.x = progressBarSize * 0.5f;
        } else if (delta > -kEliminationBarRange && delta < kEliminationBarRange) {
            point->gameObject()->SetActive(true);
            at.x = (delta + kEliminationBarRange) * progressBarSize;
        } else {
            point->gameObject()->SetActive(false);
        }
        point->transform().setLocalPosition(at);
    }

    engine::CanvasGroup* fade = racer.cursorGroup.get();
    engine::RectTransform* marker = racer.cursorRect.get();
    AIController* ai = racer.aiController.get();
    engine::Camera* camera = mainCamera.get();
    // Only an opponent level with the player or up to 0.15 km ahead gets a marker. In the other
    // cases, or when the bike, camera or marker is absent, it is faded out rather than
    // deactivated, so it can return on a later frame.
    if (racer.id == 0 || delta > kMarkerRange || delta < 0 || !ai || !camera || !marker) {
        if (fade) fade->alpha = 0;
        return;
    }
    // The offset raises the marked point two units above the bike's own position.
    RacerCursors::placeMarker(*marker, fade, *camera, ai->transform().position() + engine::Vector3{0, 2, 0},
                              kMarkerFadeDepth);
}

void RacingUIController::racerReachedFinish(RacerCursor& racer) {
    if (racer.raceEnded) return;
    racer.finalTime = GameController::gameTime();
    // The place has to be worked out before finalPos is written, since getRacePosition skips
    // places already held, including this racer's own.
    racer.finalPos = getRacePosition(racer.id);
    racer.raceEnded = true;
    setShown(racer.listFlag, true);
    if (auto* m = racer.cursorRect.get()) m->gameObject()->SetActive(false);
    // An opponent's finish only fixes that racer's place; the race goes on until the player is
    // done. None leaves the verdict to endRacing, which reads it from the place.
    if (racer.id == 0) endRacing(RaceState::None);
}

// Counts the race clock down. In a timed race, running out means a loss half a second later; in an
// elimination it knocks out the last racer and starts the next interval.
void RacingUIController::runRaceClock(float dt) {
    raceTimer -= dt;
    if (currentRace.raceMode == RaceMode::Timed) {
        if (raceTimer < 0) {
            raceTimer = 0;
            RacerCursor& player = racerCursors.front();
            // Marking the player as ended makes lateUpdate return before the clocks from the next
            // frame on, so the loss is scheduled once. It also keeps closeRacer from overwriting
            // the values set here.
            player.raceEnded = true;
            player.finalTime = GameController::gameTime();
            player.finalPos = 1;
            invoke("lostRacingDelayed", 0.5f, [this] { lostRacingDelayed(); });
        }
    } else if (raceTimer <= 0) {
        raceTimer = raceTime;
        // With fewer than two racers left nobody is knocked out, so the survivor is spared while
        // the delayed win is pending.
        if (getActiveRacerCount() >= 2) eliminateLastRacer();
    }
    setText(timerLabel.get(), timeToString(raceTimer));
}

// Shows the seconds left, rounded down, so 12.7 reads 12. Once the time is up, each further frame
// lands on the failure below, which only sets the same result again.
void RacingUIController::runBonusClock(float dt) {
    bonusTimer -= dt;
    if (bonusTimer > 0) {
        setText(bonusTimeLabel.get(), std::to_string(static_cast<int32_t>(std::floor(bonusTimer))));
        return;
    }
    setText(bonusTimeLabel.get(), "");
    setRaceBonus(false);
}

// Knocks out the racer with the highest place number among those still in. Out of four the first
// to go gets 4, and the next one 3, because eliminated racers no longer count in getRacePosition.
void RacingUIController::eliminateLastRacer() {
    RacerCursor* last = nullptr;
    int32_t lastPos = 0;
    for (RacerCursor& r : racerCursors) {
        if (r.eliminated) continue;
        const int32_t p = getRacePosition(r.id);
        // The strict comparison keeps the first of two racers who share a place, so in a tie the
        // one with the lower index goes.
        if (p > lastPos) {
            last = &r;
            lastPos = p;
        }
    }
    if (!last) return;
    last->finalPos = lastPos;
    last->finalTime = GameController::gameTime();
    // Eliminated takes the racer out of the ranking, and raceEnded keeps closeRacer from giving it
    // a new place and time at the end. Both must be set before the racers left are counted below.
    last->eliminated = last->raceEnded = true;
    if (auto* p = last->progressPoint.get()) p->gameObject()->SetActive(false);
    setShown(last->listCross, true);
    showMessage(last->name + " " + ApplicationData::term("eliminated"), 1.0f);
    RacerCursors::tintRow(*last, GameColors::raceEliminatedColor);
    if (last->id != 0) {
        if (AIController* ai = last->aiController.get()) ai->setActive(false);
        // The one left is the player: had the player gone out earlier, lateUpdate would have
        // stopped the clock. The delay leaves the elimination message on screen first.
        if (getActiveRacerCount() == 1) invoke("winRacingDelayed", 1.0f, [this] { winRacingDelayed(); });
    } else {
        invoke("lostRacingDelayed", 1.0f, [this] { lostRacingDelayed(); });
    }
}

// Shows the bonus as won or lost while the race is still on. The value is provisional, since
// endRacing works isBonusWin out again from the time, the nitro use or the crash count.
void RacingUIController::setRaceBonus(bool isSuccess) {
    if (currentRace.bonusType == RaceBonusType::None) return;
    isBonusWin = isSuccess;
    if (currentRace.bonusType == RaceBonusType::WhenFinishInTime) setText(bonusTimeLabel.get(), "");
    if (engine::Image* icon = bonusStateIcon.get()) {
        icon->gameObject()->SetActive(true);
        icon->sprite = isSuccess ? bonusSuccessfulSprite : bonusFailedSprite;
    }
}

void RacingUIController::winRacingDelayed() { endRacing(RaceState::Win); }
void RacingUIController::lostRacingDelayed() { endRacing(RaceState::Lost); }

// Gives a racer still on the road a place and a time when the race closes. Racers level on
// distance get different places, because the second finds the first one's place taken and moves on
// by one.
void RacingUIController::closeRacer(RacerCursor& racer) {
    const float now = GameController::gameTime();
    racer.finalPos = getRacePosition(racer.id);
    racer.raceEnded = true;
    setShown(racer.listFlag, true);
    if (auto* m = racer.cursorRect.get()) m->gameObject()->SetActive(false);
    // Zero means not timed yet. The player keeps it when the race closes before the finish, while
    // an opponent goes on to the estimate below.
    racer.finalTime = currentRace.raceMode == RaceMode::Elimination ? now : 0.0f;
    if (racer.id == 0 || racer.finalTime != 0) return;
    AIController* ai = racer.aiController.get();
    // Without a bike to judge by, the racer is timed at the moment the race closed.
    if (!ai || ai->topSpeed <= 0) {
        racer.finalTime = now;
        return;
    }
    // Adds the time the rest of the way would take at top speed: 0.5 km left at 180 km/h is 0.5 /
    // 180 * 3600 = 10 seconds after now.
    racer.finalTime = now + (currentRace.distance / 1000.0f - ai->getDistance()) / ai->topSpeed * 3600.0f;
}

// Settles the result once, books it and opens the next screen. Win and Lost come from the delayed
// calls; None means the player crossed the line and the place decides.
void RacingUIController::endRacing(RaceState state) {
    if (GameController::gameStatus() == GameStatus::GAMEOVER) return;
    // While the skip offer is open the loss has already been booked; going on would count it a
    // second time.
    if (RaceHooks::isContinueOfferOpen && RaceHooks::isContinueOfferOpen()) return;
    // Every racer needs a place and a time before the verdict is read and the cards are filled.
    for (RacerCursor& r : racerCursors)
        if (!r.raceEnded) closeRacer(r);

    float t = 0;
    switch (state) {
        case RaceState::Win: isWin = true; break;
        case RaceState::Lost: isWin = false; break;
        case RaceState::None:
            isWin = !racerCursors.empty() && racerCursors.front().finalPos == 1;
            if (isWin) t = racerCursors.front().finalTime;
            break;
    }
    DataController* data = DataController::instance();
    // The bonus is judged only on a win, and afresh, whatever setRaceBonus showed during the race.
    // A daily race also pays its tickets here.
    if (isWin) {
        switch (currentRace.bonusType) {
            case RaceBonusType::WhenFinishInTime: isBonusWin = t <= currentRace.bonusTime; break;
            case RaceBonusType::WhenNotUseNitro: isBonusWin = !GameController::isNitroUsed; break;
            case RaceBonusType::WhenDoNotCrash: isBonusWin = GameController::crashCount == 0; break;
            case RaceBonusType::None: isBonusWin = false; break;
        }
        if (currentRace.racingType == RacingType::DailyRacing) payDailyRace();
        data->setWins(data->wins() + 1);
    } else {
        isBonusWin = false;
        // Losses are counted per level type and race, and only for normal races, as the skip offer
        // below depends on them.
        if (currentRace.racingType == RacingType::NormalRacing)
            data->addLoseRaceForRace(ApplicationData::currentLevelType, currentRace.id);
    }

    // The loss just booked is part of the count, so the offer can come up on the second loss
    // itself. Boss races are never offered for skipping.
    const bool offerSkip = currentRace.racingType == RacingType::NormalRacing && currentRace.raceMode != RaceMode::Boss &&
                           !isWin &&
                           data->getLoseRaceCountForRace(ApplicationData::currentLevelType, currentRace.id) >= 2;
    if (offerSkip && RaceHooks::displayContinueOffer) {
        RaceHooks::displayContinueOffer(true);
        return;
    }
    if (offerSkip) engine::Debug::LogWarning("RacingUIController: no continue offer in the scene; the race-end cards show");
    // The usual way runs through the race core, which comes back through the hook to
    // displayRaceEnd; without a GameController the cards are shown directly.
    if (GameController* race = GameController::instance()) race->displayRaceEnd(false);
    else displayRaceEnd(false);
}

void RacingUIController::payDailyRace() {
    RacingController* rc = RacingController::instance();
    DataController* data = DataController::instance();
    const int32_t day = rc ? rc->currentBonusDay : 1;
    // Days count from 1 and the ticket table from 0. A day past the end of the table pays its last
    // entry, and a day below 1 the first.
    const int32_t entry = std::clamp(day - 1, 0, static_cast<int32_t>(dailyBonusTickets.size()) - 1);
    data->setTickets(data->tickets() + dailyBonusTickets[static_cast<size_t>(entry)]);
    data->setLastClaimedDailyBonusDayNumber(day);
    // The time of day is dropped before the day is added, so the stored date is the start of
    // tomorrow and not 24 hours from now.
    data->setNextBonusDate(engine::DateTime::fromSeconds(engine::Clock::localNow()).date().addDays(1));
}

// Fills one race-end card from the racer's record and result. The two lambdas give null for a part
// the card leaves out, and the setters pass over null, so cards with fewer parts work as well.
void RacingUIController::fillCard(engine::GameObject* card, const RacerCursor& racer) const {
    RacingController* rc = RacingController::instance();
    const bool player = racer.id == 0;
    RacerData* data = rc ? (player ? rc->getPlayerData() : rc->getRacerDataFromName(racer.label)) : nullptr;
    auto image = [card](const char* path) {
        engine::GameObject* p = childAt(card, path);
        return p ? p->GetComponent<engine::Image>() : nullptr;
    };
    auto text = [card](const char* path) {
        engine::GameObject* p = childAt(card, path);
        return p ? p->GetComponent<engine::Text>() : nullptr;
    };
    setSprite(image("photo"), data ? data->avatar.avatar : std::string());
    setText(text("name"), data ? data->avatar.name : racer.name);
    // Place 1 uses sprite 0. The range test keeps a place without a sprite, or a racer without a
    // place, from reading outside the list.
    if (racer.finalPos >= 1 && racer.finalPos <= static_cast<int32_t>(numberSprites.size()))
        setSprite(image("number"), numberSprites[static_cast<size_t>(racer.finalPos - 1)].path);
    setText(text("time"), timeToString(racer.finalTime));
    setSprite(image("info/stars"), player ? starSprite.path : (data ? data->stars.path : std::string()));
    setSprite(image("info/flag"), data ? data->avatar.flag : std::string());
    if (player) {
        setText(text("info/level"), ApplicationData::term("Level") + " " + std::to_string(DataController::instance()->playerLevel()));
        setSprite(image("car"), ApplicationData::playerCarPhoto);
        CarController* car = carController.get();
        CarData* record = car ? car->carData() : ApplicationData::getCarWithModel(ApplicationData::playerCar);
        setText(text("pr"), std::to_string(record ? record->currentPR() : 0));
        setShown(childAt(card, "youwin"), isWin);
        setShown(childAt(card, "youlose"), !isWin);
    } else {
        setText(text("info/level"), "");
        setSprite(image("car"), data ? data->vehiclePhoto.path : std::string());
        // An opponent's rating grows with the race difficulty: 400 at a difficulty of 0.5 becomes
        // 400 + 35 = 435. Halves round to the even number, so 452.5 shows as 452.
        const float pr = static_cast<float>(data ? data->vehiclePR : 0) + currentRace.difficulty * 70.0f;
        setText(text("pr"), std::to_string(static_cast<int32_t>(engine::roundHalfEven(pr))));
    }
}

void RacingUIController::displayRaceEnd(bool skipRace) {
    // A skipped race counts as won for the cards and for moving on, but without the bonus.
    if (skipRace) {
        isWin = true;
        isBonusWin = false;
    }
    // All cards are cleared first, since a race may have fewer racers than the layout has cards.
    for (const auto& card : raceResults) setShown(card, false);
    const size_t n = racerCursors.size();
    if (n > raceResults.size())
        engine::Debug::LogWarning("RacingUIController: " + std::to_string(n) + " racers but " +
                                  std::to_string(raceResults.size()) + " race-end cards");
    // Cards go by racer index and not by place, so the first card is the player's; racers beyond
    // the number of cards are left out.
    for (size_t j = 0; j < n && j < raceResults.size(); ++j) {
        engine::GameObject* card = raceResults[j].get();
        if (!card) continue;
        const RacerCursor& racer = racerCursors[j];
        card->SetActive(true);
        fillCard(card, racer);
        const bool winner = racer.finalPos == 1;
        // A lone racer holds place 1 even when the clock ran out, so the glow then also needs
        // isWin. The frame follows the same rule for the winner, and otherwise marks the player
        // who lost.
        setShown(childAt(card, "glow"), winner && (n > 1 || isWin));
        setShown(childAt(card, "frame"), winner ? (n > 1 || isWin) : (racer.id == 0 && !isWin));
        const engine::Color tint = winner ? GameColors::racerWinnerColors : GameColors::racerLoserColors;
        for (const char* name : {"frame", "numberbg"})
            if (engine::GameObject* p = childAt(card, name))
                if (auto* img = p->GetComponent<engine::Image>()) img->color = tint;
        const float s = winner ? 1.1f : 1.0f;
        card->transform().setLocalScale({s, s, s});
    }
    setShown(vsGO, n == 2);
    setShown(particles, isWin);
    setShown(winnerLabel, isWin);
    setShown(loserLabel, !isWin);

    // The cards come back as the reveal brings them; the last continue tap faded and disabled them.
    engine::GameObject* cards = raceEndContainer.get();
    if (engine::GameObject* racers = childAt(cards, "racers"))
        if (auto* group = racers->GetComponent<engine::CanvasGroup>()) group->alpha = 1;
    setShown(childAt(cards, "clickArea"), true);
    setShown(cards, true);
    startRoutine(revealRaceEnd());

    if (RacingController* rc = RacingController::instance()) {
        // The last race's id is noted before setToNextRace moves the catalogue on. Only a won or
        // skipped normal race moves it.
        if (Maps* map = rc->currentMap()) rc->lastPlayedRaceID = map->lastRaceId;
        if (isWin && currentRace.racingType == RacingType::NormalRacing) rc->setToNextRace();
    }
}

// Leaves half a second before the cards animate, the traffic goes and the car stops. The handles
// are read after the wait because their objects may be gone by then; a restart in the meantime
// cancels the routine through stopAllRoutines.
engine::Routine RacingUIController::revealRaceEnd() {
    co_await engine::WaitForSeconds{0.5f};
    if (engine::GameObject* cards = raceEndContainer.get())
        if (auto* anim = cards->GetComponent<engine::Animation>()) anim->Play("raceEnd");
    TrafficController::hideTraffic();
    if (CarController* car = carController.get()) car->stopCar();
}

void RacingUIController::buttonContinueClicked() {
    // A second tap (or the back key in the same frame) would open and pay the results twice.
    engine::GameObject* cards = raceEndContainer.get();
    if (!cards || !cards->activeSelf()) return;
    if (engine::GameObject* racers = childAt(cards, "racers"))
        if (auto* group = racers->GetComponent<engine::CanvasGroup>()) group->alpha = 0;
    setShown(childAt(cards, "clickArea"), false);
    // Hiding the cards before the hand-over makes the test at the top reject a repeated call, and
    // isOpen already reports false when displayGameOver runs.
    setShown(cards, false);
    if (GameController* race = GameController::instance()) race->displayGameOver();
}

// The text is shown exactly as given, without a term lookup, so the caller has to pass finished
// wording, as eliminateLastRacer does.
void RacingUIController::showMessage(const std::string& messageKey, float time) {
    setText(messageLabel.get(), messageKey);
    invoke("hideMessage", time, [this] { hideMessage(); });
}

void RacingUIController::hideMessage() { setText(messageLabel.get(), ""); }

std::string RacingUIController::timeToString(float time) {
    const int64_t ms = static_cast<int64_t>(engine::roundHalfEven(static_cast<double>(time) * 1000.0));
    return RacerCursors::clock(ms);
}
