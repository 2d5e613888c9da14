#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Enums.h"

// The cloud-save record: the player's progress as the settings panel saves it and as the data
// store's LoadGame restores it. Its JSON object has one member per field, named as the field,
// in this order; the maps are objects whose member names are their keys as text.
struct GameSnapshotData {
    int32_t UserID = 0;
    std::string PlayerName;
    std::string Country;
    float Level = 1.0f;
    int32_t Coins = 28000;
    int32_t Tickets = 1;
    int32_t CurrentMissionID = 1;
    int32_t VipPoint = 0;
    std::string FirstLaunchVersion;
    bool OfferRateCompleted = false;
    bool OfferFacebookCompleted = false;
    bool OfferTwitterCompleted = false;
    bool OfferSigninCompleted = false;
    std::string OfferAppCompleted;
    bool CustomizableModeLocked = true;
    std::string LastSelectedCarModel;
    // Bike model to owned, in catalogue order.
    std::vector<std::pair<std::string, bool>> purchasedCars;
    // Mission id to its prize collected.
    std::map<int32_t, bool> collectedMissions;
    // Each map's current race id; none when the record carries no such map at all.
    std::optional<std::map<LevelType, int32_t>> currentRaceIdByLevel = std::map<LevelType, int32_t>{};
    // Race-bonus key to state: the store's key, map name + "_race" + race id + "_bonus".
    std::vector<std::pair<std::string, bool>> raceBonusStateByLevel;
    bool shouldDisplayTutorialForControls = true;
    bool shouldDisplayTutorialForHighSpeed = true;
    bool shouldDisplayTutorialForFrontLift = true;
    bool shouldDisplayTutorialForNitro = true;
    bool shouldDisplayScenarioVideo = true;
    bool shouldDisplayTrainerForScenario = true;
    bool shouldDisplayTrainerForFirstMotoBuy = true;
    bool shouldDisplayFirstRaceFromGarage = true;
    bool shouldDisplayTrainerForMap = true;
    bool shouldDisplayFirstRaceFromMap = false;
    bool shouldDisplayTrainerForFreeMode = true;
    bool shouldDisplayTrainerForPoliceMode = true;
    bool shouldDisplayRaceForPoliceMode = false;
    bool shouldDisplayTrainerForCustomizableMode = true;
    bool shouldDisplayTrainerForOnlineMode = true;
    bool shouldDisplayTrainerForCaseOpen = true;
    bool shouldDisplayTrainerForPolice = true;
    bool shouldDisplayTrainerForUpgrade = true;
    bool shouldDisplayTrainerForFinalRace = true;
    bool shouldDisplayTrainerForTheEnd = true;
    bool shouldDisplayTutorialForGangSelect = true;
    // A copy of shouldDisplayTrainerForFreeMode kept for older readers; the restore ignores it.
    bool shouldDisplayTrainerForFreeMod = true;
    int32_t controlTutorialStpes = 1;

    // The JSON text, members in field order. Texts are always written as strings.
    std::string toJson() const;
    // Checks the kinds of the whole text before it answers: every member the restore reads must
    // be there with its kind (a text may be null, read as empty); the four maps may be missing or
    // null. Anything else answers nothing, with one log line naming the fault. Members this
    // edition does not know are ignored.
    // Race-bonus keys come back in their one written form: a key saved without the "_bonus"
    // ending gets it, and a race named twice keeps its bonus if either entry earned it.
    static std::optional<GameSnapshotData> fromJson(std::string_view text);

    // The saved game's bytes: the JSON text as UTF-16 code units, low byte first, no mark.
    std::vector<uint8_t> toBytes() const;
    // Nothing, with one log line, for bytes that are no UTF-16 text or no such record.
    static std::optional<GameSnapshotData> fromBytes(const std::vector<uint8_t>& bytes);
    // A text taken from a snapshot as a log line may show it: quoted, cut to 40 bytes, control
    // characters as '?', so a hostile record cannot flood or split the log.
    static std::string quoted(std::string_view text);
};
