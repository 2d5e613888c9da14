#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/PaidForValues.h"
#include "core/RacingController.h"
#include "core/SnapshotData.h"
#include "platform/Log.h"

using PlayerKeys::read;
using PlayerKeys::write;

namespace {
// Keys owned by the application start, the controls tutorial and the missions, which the
// restore and the reset write directly.
constexpr PlayerKeys::PrefKey<PlayerKeys::Text> firstLaunchVersion{"firstlaunch_check_version", {""}};
constexpr PlayerKeys::PrefKey<int32_t> tutorialStep{"tutorialStep", 1};
using PlayerKeys::missCollect;

constexpr int32_t kMissionCount = 100;
constexpr int32_t kTutorialSteps = 5;
// A level's XP span, (whole level x 10)^2 + 100, has to fit the int range.
constexpr float kLevelLimit = 4635.0f;
constexpr size_t kMaxTextLength = 256;
constexpr size_t kMaxAppOffersLength = 4096;

// The races of the map in the loaded race catalogue; none when no race catalogue is loaded, so
// race ids cannot be judged against it.
std::optional<int32_t> raceCount(LevelType map) {
    RacingController* catalogue = RacingController::instance();
    if (!catalogue) return std::nullopt;
    Maps* m = catalogue->getMapFromLevelType(map);
    return m ? static_cast<int32_t>(m->races.size()) : 0;
}

// Whether the bike catalogue knows the model; with no bike catalogue loaded every model passes.
bool isKnownBike(const std::string& model) {
    const ApplicationData* app = ApplicationData::instance();
    if (!app || app->cars.empty()) return true;
    return std::any_of(app->cars.begin(), app->cars.end(), [&](const CarData& c) { return c.model == model; });
}

struct BonusRace {
    LevelType map;
    int32_t raceId;
};

// Map name + "_race" + race id, the live key's "_bonus" ending allowed: the menus write the
// full key, older records the key without it.
std::optional<BonusRace> parseBonusKey(std::string_view key) {
    constexpr std::string_view ending = "_bonus";
    constexpr std::string_view race = "_race";
    if (key.size() > ending.size() && key.substr(key.size() - ending.size()) == ending)
        key.remove_suffix(ending.size());
    const size_t at = key.find(race);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view name = key.substr(0, at);
    const std::string_view digits = key.substr(at + race.size());
    std::optional<LevelType> map;
    for (const auto& e : EnumTraits<LevelType>::entries)
        if (name == e.name) map = e.value;
    if (!map || digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    int32_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc() || end != digits.data() + digits.size() || id < 0) return std::nullopt;
    return BonusRace{*map, id};
}

std::string inRange(const char* field, int64_t value, int64_t low, int64_t high) {
    if (value >= low && value <= high) return {};
    return std::string(field) + " " + std::to_string(value) + " outside " + std::to_string(low) + ".." +
           std::to_string(high);
}

std::string tooLong(const char* field, const std::string& text, size_t limit) {
    if (text.size() <= limit) return {};
    return std::string(field) + " longer than " + std::to_string(limit) + " bytes";
}

// Empty when the record may be restored, else what is wrong with it: values of the wrong range
// or form. Nothing in the record is stored before all of it passed, so a hostile record cannot
// leave a half-restored store. Entries the loaded catalogues do not know are not faults here.
std::string checkSnapshot(const GameSnapshotData& s) {
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    const std::string faults[] = {
        inRange("UserID", s.UserID, 0, kIntMax),
        tooLong("PlayerName", s.PlayerName, kMaxTextLength),
        tooLong("Country", s.Country, kMaxTextLength),
        inRange("Coins", s.Coins, 0, kIntMax),
        inRange("Tickets", s.Tickets, 0, kIntMax),
        inRange("CurrentMissionID", s.CurrentMissionID, 1, kMissionCount + 1),  // past the last: all won
        inRange("VipPoint", s.VipPoint, 0, kIntMax),
        tooLong("FirstLaunchVersion", s.FirstLaunchVersion, kMaxTextLength),
        tooLong("OfferAppCompleted", s.OfferAppCompleted, kMaxAppOffersLength),
        inRange("controlTutorialStpes", s.controlTutorialStpes, 1, kTutorialSteps),
    };
    for (const std::string& fault : faults)
        if (!fault.empty()) return fault;
    if (!(s.Level >= 1.0f && s.Level < kLevelLimit)) {
        char shown[32];
        auto end = std::to_chars(shown, shown + sizeof shown, s.Level).ptr;
        return "Level " + std::string(shown, end) + " outside [1, " + std::to_string(static_cast<int>(kLevelLimit)) + ")";
    }
    for (const auto& [id, collected] : s.collectedMissions)
        if (auto fault = inRange("collectedMissions: mission", id, 1, kMissionCount); !fault.empty()) return fault;
    if (s.currentRaceIdByLevel) {
        for (const auto& [map, id] : *s.currentRaceIdByLevel) {
            // -1 is a locked map; how many races a map has is the catalogue's to say.
            const std::string field = "currentRaceIdByLevel: " + enumName(map);
            if (auto fault = inRange(field.c_str(), id, -1, kIntMax); !fault.empty()) return fault;
        }
    }
    for (const auto& [key, state] : s.raceBonusStateByLevel)
        if (!parseBonusKey(key)) return "raceBonusStateByLevel: " + GameSnapshotData::quoted(key) + " is no race-bonus key";
    return {};
}

// The record without the entries the loaded catalogues do not know (a bike, a race or a bonus of
// another edition, say), each dropped with one line.
GameSnapshotData withoutUnknownEntries(const GameSnapshotData& s) {
    GameSnapshotData kept = s;
    auto dropped = [](const std::string& what) {
        engine::Debug::LogWarning("Cloud snapshot: dropped " + what + "; the rest is restored");
    };
    if (!kept.LastSelectedCarModel.empty() && !isKnownBike(kept.LastSelectedCarModel)) {
        dropped("LastSelectedCarModel " + GameSnapshotData::quoted(kept.LastSelectedCarModel) + ", no bike of the catalogue");
        kept.LastSelectedCarModel.clear();
    }
    std::erase_if(kept.purchasedCars, [&](const auto& entry) {
        if (isKnownBike(entry.first)) return false;
        dropped("purchasedCars: " + GameSnapshotData::quoted(entry.first) + ", no bike of the catalogue");
        return true;
    });
    if (kept.currentRaceIdByLevel) {
        std::erase_if(*kept.currentRaceIdByLevel, [&](const auto& entry) {
            // The race count itself is a map with every race won.
            const std::optional<int32_t> races = raceCount(entry.first);
            if (!races || entry.second <= *races) return false;
            dropped("currentRaceIdByLevel: " + enumName(entry.first) + " race " + std::to_string(entry.second) +
                    ", past the map's " + std::to_string(*races) + " races");
            return true;
        });
    }
    std::erase_if(kept.raceBonusStateByLevel, [&](const auto& entry) {
        const auto race = parseBonusKey(entry.first);
        const std::optional<int32_t> races = raceCount(race->map);
        if (!races || race->raceId < *races) return false;
        dropped("raceBonusStateByLevel: " + GameSnapshotData::quoted(entry.first) + ", no race of the catalogue");
        return true;
    });
    return kept;
}

void resetCurrentSelection() {
    ApplicationData::currentLevelType = LevelType::Village;
    ApplicationData::currentWeatherType = WeatherType::Day;
    ApplicationData::currentGameType = GameType::Racing;
    ApplicationData::currentLaneType = LaneType::Oneway;
}
}  // namespace

void DataController::dropKeptValues() {
    resetCaches();
    resetClassCaches();
}

bool DataController::LoadGame(const GameSnapshotData& snapshotData) {
    if (const std::string fault = checkSnapshot(snapshotData); !fault.empty()) {
        engine::Debug::LogWarning("Cloud snapshot rejected, nothing restored: " + fault);
        return false;
    }
    const GameSnapshotData s = withoutUnknownEntries(snapshotData);
    // As the level setter would judge it right after the wipe: against the kept level, or the default.
    const float keptLevel = _level >= 0 ? _level : PlayerKeys::level.fallback;
    const bool levelRises = std::fabs(s.Level) > std::floor(keptLevel);

    // What the player paid for and the record does not carry outlives the wipe.
    const PaidForValues kept = PaidForValues::take();
    // One commit: a game killed during the restore keeps the old state or the new one, whole.
    engine::PreferenceTransaction restore(PlayerKeys::prefs());
    // The store's own keys, the other parts' keys and the protected password alike.
    PlayerKeys::prefs().deleteAll();
    kept.putBack();

    // The values whose setters raise events are written directly; the events follow below.
    write(PlayerKeys::playerName, s.PlayerName);
    write(PlayerKeys::level, s.Level);
    setUser_id(s.UserID);
    setCurrentMissionId(s.CurrentMissionID);
    setPlayerCountry(s.Country);
    setVipPoint(s.VipPoint);
    // No coinsChanged and no entry in the coin log.
    write(PlayerKeys::coins, s.Coins);
    write(PlayerKeys::tickets, s.Tickets);
    write(firstLaunchVersion, s.FirstLaunchVersion);

    setOfferRateCompleted(s.OfferRateCompleted);
    setOfferFacebookCompleted(s.OfferFacebookCompleted);
    setOfferTwitterCompleted(s.OfferTwitterCompleted);
    setOfferSigninCompleted(s.OfferSigninCompleted);
    setOfferAppCompletedText(s.OfferAppCompleted);
    setCustomizableModeLocked(s.CustomizableModeLocked);
    // A dropped bike leaves the selection at its default.
    if (s.LastSelectedCarModel == snapshotData.LastSelectedCarModel)
        write(PlayerKeys::lastSelectedCarModel, s.LastSelectedCarModel);

    setShouldDisplayTutorialForControls(s.shouldDisplayTutorialForControls);
    setShouldDisplayTutorialForHighSpeed(s.shouldDisplayTutorialForHighSpeed);
    setShouldDisplayTutorialForFrontLift(s.shouldDisplayTutorialForFrontLift);
    setShouldDisplayTutorialForNitro(s.shouldDisplayTutorialForNitro);
    setShouldDisplayScenarioVideo(s.shouldDisplayScenarioVideo);
    setShouldDisplayTrainerForScenario(s.shouldDisplayTrainerForScenario);
    setShouldDisplayTrainerForFirstMotoBuy(s.shouldDisplayTrainerForFirstMotoBuy);
    setShouldDisplayFirstRaceFromGarage(s.shouldDisplayFirstRaceFromGarage);
    setShouldDisplayTrainerForMap(s.shouldDisplayTrainerForMap);
    setShouldDisplayFirstRaceFromMap(s.shouldDisplayFirstRaceFromMap);
    setShouldDisplayTrainerForFreeMode(s.shouldDisplayTrainerForFreeMode);
    setShouldDisplayTrainerForPoliceMode(s.shouldDisplayTrainerForPoliceMode);
    setShouldDisplayRaceForPoliceMode(s.shouldDisplayRaceForPoliceMode);
    setShouldDisplayTrainerForCustomizableMode(s.shouldDisplayTrainerForCustomizableMode);
    setShouldDisplayTrainerForOnlineMode(s.shouldDisplayTrainerForOnlineMode);
    setShouldDisplayTrainerForCaseOpen(s.shouldDisplayTrainerForCaseOpen);
    setShouldDisplayTrainerForPolice(s.shouldDisplayTrainerForPolice);
    setShouldDisplayTrainerForUpgrade(s.shouldDisplayTrainerForUpgrade);
    setShouldDisplayTrainerForFinalRace(s.shouldDisplayTrainerForFinalRace);
    setShouldDisplayTrainerForTheEnd(s.shouldDisplayTrainerForTheEnd);
    setShouldDisplayTutorialForGangSelect(s.shouldDisplayTutorialForGangSelect);
    setShouldDisplayTrainerForFreeMode(s.shouldDisplayTrainerForFreeMode);

    write(tutorialStep, s.controlTutorialStpes);

    for (const auto& e : EnumTraits<LevelType>::entries) {
        int32_t id = -1;
        if (s.currentRaceIdByLevel) {
            auto it = s.currentRaceIdByLevel->find(e.value);
            id = it != s.currentRaceIdByLevel->end() ? it->second : 0;
        } else {
            engine::Debug::Log(std::string("Error getting currentRaceId for map:") + e.name);
        }
        setCurrentRaceIdForLevel(e.value, id);
    }

    for (const auto& [key, state] : s.raceBonusStateByLevel) {
        const auto race = parseBonusKey(key);
        setRaceBonusState(race->map, race->raceId, state);
    }

    engine::Debug::Log("Motoooooooooooooooo");
    for (const auto& [model, owned] : s.purchasedCars) {
        // The flag only: a restored bike is no new purchase for the achievements.
        write(PlayerKeys::carPurchased(model), owned);
        engine::Debug::Log("Moto : " + model + "  " + (owned ? "true" : "false"));
    }

    for (const auto& [missionId, collected] : s.collectedMissions) write(missCollect(missionId), collected);
    restore.commit();

    resetCurrentSelection();
    dropKeptValues();
    // Raised once the store and the kept values agree, so a handler reads the restored state.
    playerNameChanged();
    if (levelRises) levelChanged();
    ticketsChanged();
    carChanged(lastSelectedCarModel());
    return true;
}

void DataController::clearAll() {
    const bool signin = offerSigninCompleted();
    const bool facebook = offerFacebookCompleted();
    const bool twitter = offerTwitterCompleted();
    const bool rate = offerRateCompleted();
    const std::string apps = offerAppCompleted();
    const std::array<int32_t, 5> push{pushID1(), pushID2(), pushID3(), pushID4(), pushID5()};
    const int32_t user = user_id();
    const std::string password = pass();
    const int32_t vip = vipPoint();
    // The effective lock, so a VIP 5 player keeps the custom race open.
    const bool locked = customizableModeLocked();
    const std::string version = read(firstLaunchVersion);

    // One commit: a game killed during the reset keeps the old state or the new one, whole.
    engine::PreferenceTransaction reset(PlayerKeys::prefs());
    PlayerKeys::prefs().deleteAll();

    write(firstLaunchVersion, version);
    setOfferRateCompleted(rate);
    setOfferFacebookCompleted(facebook);
    setOfferTwitterCompleted(twitter);
    setOfferSigninCompleted(signin);
    setOfferAppCompletedText(apps);
    setPushID1(push[0]);
    setPushID2(push[1]);
    setPushID3(push[2]);
    setPushID4(push[3]);
    setPushID5(push[4]);
    setUser_id(user);
    setPass(password);
    setVipPoint(vip);
    setCustomizableModeLocked(locked);
    reset.commit();

    resetCurrentSelection();
    dropKeptValues();
}
