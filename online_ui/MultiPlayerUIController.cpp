/*
 * Runs the online race's standings and its ending. Each late update compares the distances of both
 * bikes, moves the rows, bar points and marker, and closes a racer who has reached the target
 * distance. The player's finish, or a call to endRacing from elsewhere, fixes the places and isWin
 * once. The end then goes to GameController if there is one; displayRaceEnd, which is also offered
 * as a race hook, opens the cards and schedules the upload. Closing the cards asks GameController
 * for the game-over screen. The hooks are installed in start and dropped in onDestroy.
 */
#include "online_ui/MultiPlayerUIController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/RacingController.h"
#include "core/ShownText.h"
#include "online/IngameData.h"
#include "online/MultiplayerConnection.h"
#include "online/MultiplayerData.h"
#include "online_ui/SeasonPanel.h"
#include "platform/Animation.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "race_ui/GameOverController.h"
#include "race_ui/RacerCursors.h"

VANTORIA_REGISTER_COMPONENT(MultiPlayerUIController);

namespace {
// The constant exists for its initialiser, which adds resetStatics to the engine's reset list, so
// that isWin and the instance slot do not carry over into the next run.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MultiPlayerUIController::resetStatics(); });
    return true;
}();

using MC = MultiplayerConnection;

constexpr float kMarkerFadeDepth = 30.0f;

using RacerCursors::childAt;
using RacerCursors::setShown;
using RacerCursors::setSprite;
using RacerCursors::setText;

// Gives null both when the path finds no object and when the object lacks the component, so a
// caller that dereferences the result must test it.
template <typename C>
C* childWidget(engine::GameObject* parent, const std::string& path) {
    engine::GameObject* g = childAt(parent, path);
    return g ? g->GetComponent<C>() : nullptr;
}

bool online() { return ApplicationData::currentGameType == GameType::Multiplayer; }

RacerData* playerRecord() {
    RacingController* rc = RacingController::instance();
    return rc ? rc->getPlayerData() : nullptr;
}

const GameUserData* opponentRecord() {
    const std::shared_ptr<GameData>& game = MC::GameData;
    return game && game->Opponent ? game->Opponent.get() : nullptr;
}

// Writes each float as four bytes, lowest first. Shifting the bit pattern makes the order
// independent of the host: 1.0f has the bits 0x3F800000 and becomes 00 00 80 3F.
std::vector<uint8_t> positionStream(const std::vector<float>& floats) {
    std::vector<uint8_t> out;
    out.reserve(floats.size() * 4);
    for (float f : floats) {
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof f);
        // memcpy reads the bits without the aliasing violation a pointer cast would bring.
        std::memcpy(&bits, &f, sizeof bits);
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    }
    return out;
}
}  // namespace

bool MultiPlayerUIController::isOpen() {
    MultiPlayerUIController* ui = _instance.peek();
    return ui && ui->raceEndContainer && ui->raceEndContainer->activeSelf();
}

void MultiPlayerUIController::resetStatics() {
    isWin = false;
    hookOwner_ = nullptr;
    _instance.clear();
}

void MultiPlayerUIController::readFields(engine::FieldReader& r) {
    r.read("racingContainer", racingContainer);
    r.read("racingProgress", racingProgress);
    r.read("progressBar", progressBar);
    r.read("titleLabel", titleLabel);
    r.read("playerPosition", playerPosition);
    r.read("playerPointer", playerPointer);
    r.read("listItem", listItem);
    r.read("racerCursor", racerCursor);
    r.read("progressPoint", progressPoint);
    r.read("raceEndContainer", raceEndContainer);
    r.read("particles", particles);
    r.read("winnerLabel", winnerLabel);
    r.read("loserLabel", loserLabel);
    r.read("vsGO", vsGO);
    r.read("raceResults", raceResults);
    r.read("numberSprites", numberSprites);
    r.read("starSprite", starSprite);
}

void MultiPlayerUIController::awake() {
    _instance.set(this);
    // The listener holds a bare `this`, so it must not outlive the component; the id kept here is
    // what onDestroy uses to remove it.
    if (auto* b = childWidget<engine::Button>(raceEndContainer.get(), "clickArea"))
        continueClick_ = b->onClick.add([this] { buttonContinueClicked(); });
}

void MultiPlayerUIController::onDestroy() {
    if (auto* b = childWidget<engine::Button>(raceEndContainer.get(), "clickArea")) b->onClick.remove(continueClick_);
    removeHooks();
}

void MultiPlayerUIController::start() {
    _instance.set(this);
    // Leaves before installHooks, so in other game types this screen takes over none of the race
    // hooks.
    if (!online()) {
        setEnabled(false);
        return;
    }
    mainCamera.reset(engine::Camera::main());
    if (!mainCamera) mainCamera.reset(engine::FindObjectOfType<engine::Camera>());
    carController = GameController::carController;
    opponentController = GameController::opponentController;
    installHooks();
    setShown(racingContainer, true);
    SetPlayers();
}

// The callbacks look the screen up on each call instead of capturing it. Race end and reset also
// require it to be enabled; continue does not, and relies on buttonContinueClicked to ignore a
// call while the cards are closed.
void MultiPlayerUIController::installHooks() {
    hookOwner_ = this;
    RaceHooks::displayOnlineRaceEnd = [] {
        if (MultiPlayerUIController* ui = instance(); ui && ui->enabled()) ui->displayRaceEnd();
    };
    RaceHooks::resetModeScreen = [] {
        if (MultiPlayerUIController* ui = instance(); ui && ui->enabled()) ui->resetRace();
    };
    RaceHooks::isStandingsOpen = &MultiPlayerUIController::isOpen;
    RaceHooks::standingsContinue = [] {
        if (MultiPlayerUIController* ui = instance()) ui->buttonContinueClicked();
    };
    GameOverController::onlineRaceWon = [] { return isWin; };
    // Read at the time of the call, not at installation, and 0 when no room is selected.
    GameOverController::onlineRoomBet = [] { return MC::SelectedRoomType ? MC::SelectedRoomType->Bet : 0; };
}

void MultiPlayerUIController::removeHooks() {
    // If another screen has installed its hooks since, they belong to it and must survive this
    // one's destruction.
    if (hookOwner_ != this) return;
    hookOwner_ = nullptr;
    RaceHooks::displayOnlineRaceEnd = nullptr;
    RaceHooks::resetModeScreen = nullptr;
    RaceHooks::isStandingsOpen = nullptr;
    RaceHooks::standingsContinue = nullptr;
    GameOverController::onlineRaceWon = nullptr;
    GameOverController::onlineRoomBet = nullptr;
}

void MultiPlayerUIController::SetPlayers() {
    racerCursors.assign(2, RacerCursor{});
    // The opponent is built first. The last argument of attach is therefore 1 for the opponent and
    // 2 for the player.
    for (int32_t i = 1; i >= 0; --i) {
        const RacerCursors::Widgets copies =
            RacerCursors::copyTemplates(listItem.get(), racerCursor.get(), progressPoint.get());
        // A racer's id equals its index, and the rest of the class depends on that: racerDistance,
        // UpdateCursor and fillCard take id 0 for the player.
        RacerCursor& racer = racerCursors[static_cast<size_t>(i)];
        racer.id = i;
        if (i == 0) {
            racer.label = RacerLabels::Player;
            RacerData* me = playerRecord();
            racer.name = me ? me->avatar.name : DataController::instance()->playerName();
            setSprite(childWidget<engine::Image>(copies.row, "photo"), me ? me->avatar.photo : std::string());
            RacerCursors::markPlayer(copies, playerPointer);
        } else {
            racer.label = RacerLabels::Racer1;
            const GameUserData* rival = opponentRecord();
            racer.name = plainName(rival ? rival->Name : std::string());
        }
        setText(childWidget<engine::Text>(copies.row, "name"), racer.name);
        RacerCursors::attach(racer, copies, 2 - i);
    }
    setText(titleLabel.get(), engine::Localization::translate("multiplayer"));
    // The templates are hidden once both racers have their own copies.
    setShown(listItem, false);
    setShown(racerCursor, false);
    setShown(progressPoint, false);
    setShown(racingProgress, true);
    if (engine::RectTransform* bar = progressBar.get()) bar->anchoredPosition = {0, 180};
    // Comes last because it resets the cursors built above; it also loads the room's target
    // distance.
    resetRace();
}

void MultiPlayerUIController::resetRace() {
    // Pending delayed calls go first. A recordMultiDelayed left from the previous race would set
    // the status to GAMEOVER in the middle of the new one.
    cancelInvoke();
    // Unless both are cleared, endRacing and displayRaceEnd return at once and the new race gets
    // no ending.
    raceEndDecided_ = raceEndShown_ = false;
    setText(playerPosition.get(), "0");
    // Zero stands for a room without a distance goal; UpdateCursor then draws the bar relative to
    // the player.
    totalRaceDistance = MC::SelectedRoomType ? static_cast<float>(MC::SelectedRoomType->TargetDistance) : 0.0f;
    for (RacerCursor& racer : racerCursors) RacerCursors::resetForRace(racer);
}

float MultiPlayerUIController::racerDistance(int32_t racerIndex) const {
    CarController* bike = racerIndex == 0 ? carController.get() : opponentController.get();
    // Covers the time before this screen has picked up its own handles. The method is const, so it
    // reads GameController's handle without storing it.
    if (!bike) bike = racerIndex == 0 ? GameController::carController.get() : GameController::opponentController.get();
    return bike ? bike->getDistance() : 0.0f;
}

// The place is one plus the number of racers strictly ahead. With the player at 1.2 km and the
// opponent at 1.5 km, p is 2 for the player and 1 for the opponent. Equal distances give both p =
// 1, and firstFreePosition settles the final value from all the cursors.
int32_t MultiPlayerUIController::getRacePosition(int32_t racerIndex) const {
    const float d = racerDistance(racerIndex);
    int32_t p = 1;
    for (const RacerCursor& other : racerCursors)
        if (other.id != racerIndex && racerDistance(other.id) > d) ++p;
    return RacerCursors::firstFreePosition(racerCursors, p);
}

RacerCursor* MultiPlayerUIController::getRacerCursorForFinalPosition(int32_t pos) {
    return RacerCursors::atFinalPosition(racerCursors, pos);
}

int32_t MultiPlayerUIController::getActiveRacerCount() const {
    return static_cast<int32_t>(
        std::count_if(racerCursors.begin(), racerCursors.end(), [](const RacerCursor& r) { return !r.raceEnded; }));
}

void MultiPlayerUIController::lateUpdate() { UpdateRacerCursors(); }

void MultiPlayerUIController::UpdateRacerCursors() {
    // Until SetPlayers has filled both entries, indexing entry 0 below would be out of range.
    if (racerCursors.size() < 2) return;
    // The bikes and the race camera may come into the scene after the screen starts.
    if (!mainCamera) mainCamera.reset(engine::Camera::main());
    if (!carController) carController = GameController::carController;
    if (!opponentController) opponentController = GameController::opponentController;
    if (!racerCursors[0].raceEnded) setText(playerPosition.get(), std::to_string(getRacePosition(0)));
    // The player must come first: its pass stores playerDistance, which the opponent's pass
    // subtracts. If the player finishes here, endRacing closes the opponent too and the loop skips
    // it.
    for (RacerCursor& r : racerCursors)
        if (!r.raceEnded) UpdateCursor(r, getRacePosition(r.id));
}

void MultiPlayerUIController::UpdateCursor(RacerCursor& racer, int32_t racePos) {
    // Rows are reordered during the ride only. Sibling indexes start at 0, so place 1 goes to
    // index 0.
    if (GameController::gameStatus() == GameStatus::INGAME) {
        setText(racer.listPos.get(), std::to_string(racePos));
        if (auto* row = racer.listRect.get()) row->transform().SetSiblingIndex(racePos - 1);
    }
    const float d = racerDistance(racer.id);
    if (racer.id == 0) playerDistance = d;
    // A room without a distance goal has no finish to reach.
    if (!racer.raceEnded && totalRaceDistance > 0 && d >= totalRaceDistance) racerReachedFinish(racer);

    // Positive when this racer is ahead of the player, and 0 for the player.
    const float delta = d - playerDistance;
    if (engine::RectTransform* point = racer.progressPoint.get()) {
        engine::Vector3 at = point->transform().localPosition();
        if (totalRaceDistance > 0) {
            // Halfway through the target the point stands at 0.5 * 254 = 127.
            at.x = d / totalRaceDistance * progressBarSize;
        } else if (racer.id == 0) {
            at.x = progressBarSize * 0.5f;
        } else if (delta > -kCloseRange && delta < kCloseRange) {
            point->gameObject()->SetActive(true);
            // The window runs from 0.5 km behind to 0.5 km ahead, 1 km in all, which is why
            // nothing is divided here; another kCloseRange would need a division by twice its
            // value. A rival 0.25 km ahead lands at 0.75 * 254 = 190.5, with the player fixed at
            // 127.
            at.x = (delta + kCloseRange) * progressBarSize;
        } else {
            point->gameObject()->SetActive(false);
        }
        point->transform().setLocalPosition(at);
    }

    engine::CanvasGroup* fade = racer.cursorGroup.get();
    engine::RectTransform* marker = racer.cursorRect.get();
    CarController* bike = opponentController.get();
    engine::Camera* camera = mainCamera.get();
    // The marker is for an opponent between 0 and 0.15 km ahead. The test also guards the bike,
    // camera and marker that are dereferenced after it.
    if (racer.id == 0 || delta > kMarkerRange || delta < 0 || !bike || !camera || !marker) {
        if (fade) fade->alpha = 0;
        return;
    }
    RacerCursors::placeMarker(*marker, fade, *camera, bike->getPosition() + engine::Vector3{0, 2, 0}, kMarkerFadeDepth);
}

void MultiPlayerUIController::racerReachedFinish(RacerCursor& racer) {
    if (racer.raceEnded) return;
    racer.finalTime = GameController::gameTime();
    // The place is stored now, so later changes in either bike's distance cannot alter it.
    racer.finalPos = getRacePosition(racer.id);
    racer.raceEnded = true;
    setShown(racer.listFlag, true);
    if (auto* m = racer.cursorRect.get()) m->gameObject()->SetActive(false);
    // The player's finish ends the race for both. An opponent who finishes first just has the
    // place fixed, and the player rides on.
    if (racer.id == 0) endRacing(RaceState::None);
}

void MultiPlayerUIController::endRacing(RaceState state) {
    // The race core may already have called the finish (GAMEOVER) in its own step this frame;
    // the race end is still this screen's to show, once.
    if (raceEndDecided_) return;
    raceEndDecided_ = true;
    // Racers still on the road are placed by their present distance; one who already reached the
    // goal keeps the stored time and place.
    for (RacerCursor& r : racerCursors) {
        if (r.raceEnded) continue;
        r.finalPos = getRacePosition(r.id);
        r.raceEnded = true;
        setShown(r.listFlag, true);
        if (auto* m = r.cursorRect.get()) m->gameObject()->SetActive(false);
        // A finish time that is not above zero comes out as dashes on the card, through
        // timeToString.
        r.finalTime = r.id == 0 ? GameController::multiplayerSelfFinishTime : GameController::multiplayerOpponentFinishTime;
    }
    // Win and Lost set the result whatever the distances say. With None the first place decides,
    // and a missing first place counts as a loss.
    switch (state) {
        case RaceState::Win: isWin = true; break;
        case RaceState::Lost: isWin = false; break;
        case RaceState::None: {
            const RacerCursor* first = getRacerCursorForFinalPosition(1);
            isWin = first && first->id == 0;
            break;
        }
    }
    if (GameController* race = GameController::instance()) race->displayRaceEnd(false);
    else displayRaceEnd();
}

void MultiPlayerUIController::displayRaceEnd() {
    // Keeps the win count and the upload to one per race, however many callers ask for the race
    // end.
    if (raceEndShown_) return;
    raceEndShown_ = true;
    invoke("recordMultiDelayed", 0.5f, [this] { recordMultiDelayed(); });
    displayRaceEndDelayed();
}

void MultiPlayerUIController::fillCard(engine::GameObject* card, const RacerCursor& racer) const {
    const bool player = racer.id == 0;
    // A place outside the sprite list leaves the card's number as it is. Place 2 uses entry 1.
    if (racer.finalPos >= 1 && racer.finalPos <= static_cast<int32_t>(numberSprites.size()))
        setSprite(childWidget<engine::Image>(card, "number"), numberSprites[static_cast<size_t>(racer.finalPos - 1)].path);
    setText(childWidget<engine::Text>(card, "time"), timeToString(racer.finalTime, false));
    const std::string level = engine::Localization::translate("Level") + " ";
    auto* car = childWidget<engine::RawImage>(card, "car");
    if (player) {
        RacerData* me = playerRecord();
        setSprite(childWidget<engine::Image>(card, "photo"), me ? me->avatar.avatar : std::string());
        setText(childWidget<engine::Text>(card, "name"), racer.name);
        setSprite(childWidget<engine::Image>(card, "info/stars"), starSprite.path);
        setSprite(childWidget<engine::Image>(card, "info/flag"), me ? me->avatar.flag : std::string());
        setText(childWidget<engine::Text>(card, "info/level"),
                level + std::to_string(DataController::instance()->playerLevel()));
        if (car) car->texture.path = ApplicationData::playerCarPhoto;
        CarController* bike = carController.get();
        // Without a bike in the scene the rating comes from the selected car's record, and without
        // that record it is 0.
        CarData* record = bike ? bike->carData() : ApplicationData::getCarWithModel(ApplicationData::playerCar);
        setText(childWidget<engine::Text>(card, "pr"), std::to_string(record ? record->currentPR() : 0));
        setShown(childAt(card, "youwin"), isWin);
        setShown(childAt(card, "youlose"), !isWin);
        return;
    }
    const GameUserData* rival = opponentRecord();
    setText(childWidget<engine::Text>(card, "name"), racer.name);
    const ApplicationData* app = ApplicationData::instance();
    const CountryData* country = app && rival ? app->getCountryFromCode(rival->Country) : nullptr;
    setSprite(childWidget<engine::Image>(card, "info/flag"), country ? country->flag : std::string());
    setText(childWidget<engine::Text>(card, "info/level"), level + std::to_string(rival ? rival->Level : 0));
    if (car) car->texture.path = MC::OpponentCarPicture ? MC::OpponentCarPicture->name : std::string();
    setText(childWidget<engine::Text>(card, "pr"),
            std::to_string(rival && rival->CarData ? rival->CarData->CarPR : 0));
}

void MultiPlayerUIController::displayRaceEndDelayed() {
    // The win is counted when the cards open, so it does not depend on the upload that follows
    // half a second later.
    if (isWin) {
        DataController& data = *DataController::instance();
        data.setWins(data.wins() + 1);
        OnlineSeason::addWin(ApplicationData::currentLevelType);
    }
    // All cards go dark first, so those beyond the number of racers stay hidden.
    for (const auto& card : raceResults) setShown(card, false);
    const size_t n = racerCursors.size();
    for (size_t i = 0; i < n && i < raceResults.size(); ++i) {
        engine::GameObject* card = raceResults[i].get();
        if (!card) continue;
        const RacerCursor& racer = racerCursors[i];
        card->SetActive(true);
        fillCard(card, racer);
        const bool winner = racer.finalPos == 1;
        setShown(childAt(card, "glow"), winner && (n >= 2 || isWin));
        // The winner's card gets a frame, and so does the player's card after a loss. When the
        // player wins, the opponent's card has none. The n >= 2 part matters for a lone racer, who
        // holds place 1 even when the race was lost.
        setShown(childAt(card, "frame"), winner ? (n >= 2 || isWin) : (racer.id == 0 && !isWin));
        const engine::Color tint = winner ? GameColors::racerWinnerColors : GameColors::racerLoserColors;
        for (const char* name : {"frame", "numberbg"})
            if (auto* img = childWidget<engine::Image>(card, name)) img->color = tint;
        const float s = winner ? 1.1f : 1.0f;
        card->transform().setLocalScale({s, s, s});
    }
    setShown(vsGO, n == 2);
    setShown(particles, isWin);
    setShown(winnerLabel, isWin);
    setShown(loserLabel, !isWin);
    engine::GameObject* cards = raceEndContainer.get();
    // Undoes what buttonContinueClicked did to the group and the click area, or the cards of a
    // later race would open invisible and could not be tapped.
    if (auto* group = childWidget<engine::CanvasGroup>(cards, "racers")) group->alpha = 1;
    setShown(childAt(cards, "clickArea"), true);
    setShown(cards, true);
    invoke("enableRaceEndMenus", 0.5f, [this] { enableRaceEndMenus(); });
}

void MultiPlayerUIController::enableRaceEndMenus() {
    if (auto* anim = raceEndContainer ? raceEndContainer->GetComponent<engine::Animation>() : nullptr)
        anim->Play("raceEnd");
    TrafficController::hideTraffic();
    if (CarController* car = carController.get()) car->stopCar();
}

void MultiPlayerUIController::recordMultiDelayed() {
    GameController::setGameStatus(GameStatus::GAMEOVER);
    MultiplayerConnection* client = MC::Instance();
    // A ride that was not recorded still reports its result, just without the two streams.
    if (!GameController::isRecording) {
        client->SaveGame(std::nullopt, std::nullopt, isWin, true);
        return;
    }
    client->SaveGame(positionStream(GameController::multiplayerDataCar),
                     IngameData::SerializeAll(GameController::multiplayerDataEvents), isWin, true);
    // Cleared after both streams have been built, so a further call would send the result alone.
    GameController::isRecording = false;
}

void MultiPlayerUIController::buttonContinueClicked() {
    // A second tap (or the back key in the same frame) would open and pay the results twice.
    engine::GameObject* cards = raceEndContainer.get();
    if (!cards || !cards->activeSelf()) return;
    if (auto* group = childWidget<engine::CanvasGroup>(cards, "racers")) group->alpha = 0;
    setShown(childAt(cards, "clickArea"), false);
    // The cards close before displayGameOver, so a continue call that arrives from within it fails
    // the test above and returns.
    setShown(cards, false);
    if (GameController* race = GameController::instance()) race->displayGameOver();
}

std::string MultiPlayerUIController::timeToString(float time, bool showZero) {
    // Written as !(time > 0) and not as time <= 0, so that NaN gives dashes too when showZero is
    // false.
    if (!(time > 0) && !showZero) return "--:--:--";
    // Widened to double before scaling to keep precision; the cast then drops fractions of a
    // millisecond. 83.5 seconds give 83500.
    const int64_t ms = static_cast<int64_t>(static_cast<double>(std::max(time, 0.0f)) * 1000.0);
    return RacerCursors::clock(ms);
}
