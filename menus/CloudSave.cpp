/*
 * Saves the player's progress to the kit's cloud snapshots and restores it from them. A save goes
 * from the button to the kit's snapshot list, whose new-snapshot event makes makeSnapshot gather
 * the progress and hands its bytes to SaveSnapshot. A restore goes from a selected snapshot
 * through LoadSnapshot to a warning popup, and only its reset button calls restore. The kit
 * answers through KestronaManager events, so listen must have run before either path can finish.
 * Kit calls and popups go through replaceable functions, which an engine reset puts back to their
 * defaults.
 */
#include "menus/CloudSave.h"

#include <algorithm>
#include <map>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Enums.h"
#include "core/MenuSoundController.h"
#include "core/PlayerKeys.h"
#include "core/RacingController.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/TextEncoding.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsManager.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

namespace {
// Registered while the program's statics are set up, so each reset clears the popup hooks and
// restores the real kit calls.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] {
        CloudSaveHooks::reset();
        CloudSave::useKitWrappers();
    });
    return true;
}();

CloudSave::Kit wrappers() {
    using KestronaTools::PGS;
    // The values are matched to Kit's members by position, so this order must follow the order of
    // the members.
    return {PGS::IsSignedIn, PGS::SignIn, PGS::ShowSnapshotList, PGS::SaveSnapshot, PGS::LoadSnapshot};
}

std::string tr(const std::string& term) { return engine::Localization::translate(term); }

// Without application data no bike is known, so makeSnapshot then saves none as selected.
bool knownBike(const ApplicationData* app, const std::string& model) {
    return app && std::any_of(app->cars.begin(), app->cars.end(), [&](const CarData& c) { return c.model == model; });
}
}  // namespace

void CloudSaveHooks::reset() {
    openPopup = nullptr;
    addPopupButton = nullptr;
}

// The table is filled with the wrappers on first use. Callers get a reference to the one shared
// table, so a call replaced in it is replaced for every CloudSave.
CloudSave::Kit& CloudSave::kit() {
    static Kit k = wrappers();
    return k;
}

void CloudSave::useKitWrappers() { kit() = wrappers(); }

// The events hold this object as a listener, so it must be taken off them before it goes.
CloudSave::~CloudSave() { stopListening(); }

void CloudSave::listen() {
    // Without this guard a second call would add each handler again, and one request for a new
    // snapshot would save twice.
    if (listening_) return;
    listening_ = true;
    KestronaManager::snapshotListUserRequestedNewSnapshotEvent.add(this,
                                                                   &CloudSave::snapshotListUserRequestedNewSnapshotEvent);
    KestronaManager::snapshotListUserSelectedSnapshotEvent.add(this, &CloudSave::snapshotListUserSelectedSnapshotEvent);
    KestronaManager::loadSnapshotSucceededEvent.add(this, &CloudSave::loadSnapshotSucceededEvent);
    KestronaManager::loadSnapshotFailedEvent.add(this, &CloudSave::LoadSnapshotFailed);
}

void CloudSave::stopListening() {
    if (!listening_) return;
    listening_ = false;
    KestronaManager::snapshotListUserRequestedNewSnapshotEvent.removeAll(this);
    KestronaManager::snapshotListUserSelectedSnapshotEvent.removeAll(this);
    KestronaManager::loadSnapshotSucceededEvent.removeAll(this);
    KestronaManager::loadSnapshotFailedEvent.removeAll(this);
}

void CloudSave::clickSound() {
    if (MenuSoundController* sound = MenuSoundController::instance()) sound->playFromPool(AudioType::UI_CLICK);
}

void CloudSave::popup(const std::string& title, const std::string& message) {
    if (CloudSaveHooks::openPopup)
        CloudSaveHooks::openPopup(title, message);
    else
        engine::Debug::LogWarning("CloudSave: no popup to show \"" + message + "\"");
}

// The caption is a term and is translated here, while popup expects finished text. With no hook
// set the button is dropped silently, as popup has already logged the missing popup.
void CloudSave::popupButton(const std::string& captionTerm, std::function<void()> action, bool yellow) {
    if (CloudSaveHooks::addPopupButton) CloudSaveHooks::addPopupButton(tr(captionTerm), std::move(action), yellow);
}

void CloudSave::buttonSaveGameClicked() {
    clickSound();
    // A tap while logged out only starts the sign-in; the list takes another tap.
    if (!ApplicationData::isLoggedIn) {
        kit().SignIn();
        return;
    }
    kit().ShowSnapshotList(kMaxSavedGamesShown, kListTitle, true, true);
    engine::Debug::Log("SnapShotList Shown");
}

void CloudSave::snapshotListUserRequestedNewSnapshotEvent() {
    // The kit itself is asked here, not the isLoggedIn flag the button goes by, since the sign-in
    // may have ended while the list was open.
    if (!kit().IsSignedIn()) {
        kit().SignIn();
        return;
    }
    const GameSnapshotData snapshot = makeSnapshot();
    const std::vector<uint8_t> bytes = snapshot.toBytes();
    const std::string about = description(snapshot);
    // The record holds the player's whole progress and identity, so the log gets its size only.
    engine::Debug::Log("Saved data: " + std::to_string(bytes.size()) + " bytes");
    kit().SaveSnapshot(snapshotName(), true, bytes, about);
    // The kit has only been asked; the save is called completed once it reports so.
    popup("", tr("saverequested"));
    popupButton("ok", nullptr, true);
}

void CloudSave::saveSnapshotSucceeded() {
    popup("", tr("savecompleted"));
    popupButton("ok", nullptr, true);
}

void CloudSave::snapshotListUserSelectedSnapshotEvent(const KestronaTools::SnapshotMetadata& data) {
    // Only the name is passed on; the content comes later with loadSnapshotSucceededEvent, or an
    // error code with LoadSnapshotFailed.
    kit().LoadSnapshot(data.Name);
}

void CloudSave::loadSnapshotSucceededEvent(const KestronaTools::Snapshot& snapshot) {
    MenuSoundController::stopMenuMusic();
    clickSound();
    popup(tr("warning"), tr("everythingwillbedeleted"));
    popupButton("cancel", nullptr, false);
    // The button is pressed after this event has ended, so it keeps its own copy of the bytes.
    // Nothing has been restored up to then, and cancel leaves the progress as it is.
    popupButton("reset", [bytes = snapshot.Data] { restore(bytes); }, true);
}

void CloudSave::LoadSnapshotFailed(const std::string& errorCode) {
    popup(tr("error"), "Error code:" + errorCode);
    popupButton("ok", nullptr, true);
}

bool CloudSave::restore(const std::vector<uint8_t>& bytes) {
    engine::Debug::Log("Loaded data: " + std::to_string(bytes.size()) + " bytes");
    const auto record = GameSnapshotData::fromBytes(bytes);
    // The order matters: LoadGame sees only a record that could be parsed, and the scene is loaded
    // only after LoadGame accepted it. If either step fails, the current scene stays.
    if (!record || !DataController::instance()->LoadGame(*record)) return false;
    engine::SceneManager::LoadScene(kRestoredScene);
    return true;
}

std::string CloudSave::description(const GameSnapshotData& s) {
    return "Player:" + s.PlayerName + ", Level:" + engine::Culture::general(s.Level, 7) + ", " +
           std::to_string(s.Coins) + " Coin, " + std::to_string(s.Tickets) + "Ticket";
}

std::string CloudSave::snapshotName() {
    // The random part keeps apart two saves named at the same clock tick.
    return "File-" + std::to_string(engine::Clock::localTicks()) + "-" + std::to_string(engine::Random::Range(1000, 9999));
}

// Needs a living DataController, which is used without a null check. The catalogue, the missions
// and the races may each be absent, and then their part of the record stays empty.
GameSnapshotData CloudSave::makeSnapshot() {
    DataController& d = *DataController::instance();
    const ApplicationData* app = ApplicationData::instance();
    GameSnapshotData s;
    s.UserID = d.user_id();
    s.PlayerName = d.playerName();
    s.Country = d.playerCountry();
    s.Level = d.level();
    s.Coins = d.coins();
    s.Tickets = d.tickets();
    s.CurrentMissionID = d.currentMissionId();
    s.VipPoint = d.vipPoint();
    // Read straight from the player's keys, as is the tutorial step at the end; the rest comes
    // through DataController and the managers.
    s.FirstLaunchVersion = PlayerKeys::read(ApplicationData::Keys::firstLaunchVersion);
    s.OfferRateCompleted = d.offerRateCompleted();
    s.OfferFacebookCompleted = d.offerFacebookCompleted();
    s.OfferTwitterCompleted = d.offerTwitterCompleted();
    s.OfferSigninCompleted = d.offerSigninCompleted();
    s.OfferAppCompleted = d.offerAppCompleted();
    s.CustomizableModeLocked = d.customizableModeLocked();
    const std::string selected = d.lastSelectedCarModel();
    if (knownBike(app, selected)) s.LastSelectedCarModel = selected;
    else if (!selected.empty())
        engine::Debug::LogWarning("CloudSave: the selected bike " + GameSnapshotData::quoted(selected) +
                                  " is no bike of the catalogue; none is saved as selected");

    // Every catalogue bike gets an entry, owned or not, with the flag telling which.
    if (app)
        for (const CarData& car : app->cars) s.purchasedCars.emplace_back(car.model, d.isCarPurchased(car.model));

    // Missions with an id outside 1 to kMissionCount are left out of the record.
    if (MissionsManager* missions = MissionsManager::instance())
        for (const Mission& m : missions->missions)
            if (m.id >= 1 && m.id <= MissionsManager::kMissionCount) s.collectedMissions[m.id] = m.isCollected();

    std::map<LevelType, int32_t> raceIds;
    RacingController* races = RacingController::instance();
    for (const auto& e : EnumTraits<LevelType>::entries) {
        Maps* map = races ? races->getMapFromLevelType(e.value) : nullptr;
        // A level without a map gets no entry at all, which differs from the -1 of a locked one.
        if (!map) continue;
        const int32_t count = static_cast<int32_t>(map->races.size());
        const int32_t id = d.getCurrentRaceIdForLevel(e.value);
        // -1 is a locked map and the race count a map with every race won; nothing else is a race.
        if (id < -1 || id > count) {
            engine::Debug::LogWarning("CloudSave: " + std::string(e.name) + " is at race " + std::to_string(id) +
                                      " of " + std::to_string(count) + "; its progress is not saved");
            continue;
        }
        raceIds[e.value] = id;
        // At -1 or 0 the level's id is saved but its race bonuses are not looked up.
        if (id < 1) continue;
        // Race ids count from 0, so with 10 races 0 to 9 are valid. Only bonuses that are set are
        // written, under the same key text the player's store uses; a missing key means no bonus.
        for (const RaceData& race : map->races)
            if (race.id >= 0 && race.id < count && d.getRaceBonusState(e.value, race.id))
                s.raceBonusStateByLevel.emplace_back(PlayerKeys::raceBonus(e.value, race.id).key, true);
    }
    s.currentRaceIdByLevel = std::move(raceIds);

    // These flags are copied one by one, so a new one reaches the cloud only once it has a line
    // here.
    s.shouldDisplayTutorialForControls = d.shouldDisplayTutorialForControls();
    s.shouldDisplayTutorialForHighSpeed = d.shouldDisplayTutorialForHighSpeed();
    s.shouldDisplayTutorialForFrontLift = d.shouldDisplayTutorialForFrontLift();
    s.shouldDisplayTutorialForNitro = d.shouldDisplayTutorialForNitro();
    s.shouldDisplayScenarioVideo = DataController::shouldDisplayScenarioVideo();
    s.shouldDisplayTrainerForScenario = d.shouldDisplayTrainerForScenario();
    s.shouldDisplayTrainerForFirstMotoBuy = d.shouldDisplayTrainerForFirstMotoBuy();
    s.shouldDisplayFirstRaceFromGarage = d.shouldDisplayFirstRaceFromGarage();
    s.shouldDisplayTrainerForMap = d.shouldDisplayTrainerForMap();
    s.shouldDisplayFirstRaceFromMap = d.shouldDisplayFirstRaceFromMap();
    s.shouldDisplayTrainerForFreeMode = d.shouldDisplayTrainerForFreeMode();
    s.shouldDisplayTrainerForPoliceMode = d.shouldDisplayTrainerForPoliceMode();
    s.shouldDisplayRaceForPoliceMode = d.shouldDisplayRaceForPoliceMode();
    s.shouldDisplayTrainerForCustomizableMode = d.shouldDisplayTrainerForCustomizableMode();
    s.shouldDisplayTrainerForOnlineMode = d.shouldDisplayTrainerForOnlineMode();
    s.shouldDisplayTrainerForCaseOpen = d.shouldDisplayTrainerForCaseOpen();
    s.shouldDisplayTrainerForPolice = d.shouldDisplayTrainerForPolice();
    s.shouldDisplayTrainerForUpgrade = d.shouldDisplayTrainerForUpgrade();
    s.shouldDisplayTrainerForFinalRace = d.shouldDisplayTrainerForFinalRace();
    s.shouldDisplayTrainerForTheEnd = d.shouldDisplayTrainerForTheEnd();
    s.shouldDisplayTutorialForGangSelect = d.shouldDisplayTutorialForGangSelect();
    // The record has two fields for this one flag, and both must carry the same value.
    s.shouldDisplayTrainerForFreeMod = s.shouldDisplayTrainerForFreeMode;
    s.controlTutorialStpes = PlayerKeys::read(PlayerKeys::tutorialStep);
    return s;
}
