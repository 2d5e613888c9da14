/*
 * Exercises saving, restoring and resetting a player's progress through the DataController, and
 * the JSON and byte forms of the snapshot record. Most tests call played() to fill a store, turn
 * it into a record with snapshotOf(), edit the JSON, pass it to restore() and then compare stores,
 * events and log lines. RecordingStore supplies the key list and change count for those
 * comparisons, while DyingStore kills a forked child at a chosen change to show that a restore or
 * reset lands whole. The active store, the DataController instance and the race selection are
 * process-wide, so a store swap is followed by DataController::resetInstance().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "core/RacingController.h"
#include "core/SnapshotData.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SqlitePreferenceStore.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// A memory store that knows its keys and counts every change, so a test can compare whole
// stores and prove that a rejected snapshot wrote nothing.
class RecordingStore final : public engine::PreferenceStore {
public:
    // Counts calls, not net effects: deleting an absent key or rewriting the same value still adds
    // one, and a rollback does not lower it. A zero therefore means that no write was even
    // attempted. Transaction calls are not counted.
    size_t mutations = 0;

    bool hasKey(const std::string& key) const override { return inner_->hasKey(key); }
    void deleteKey(const std::string& key) override {
        ++mutations;
        // kinds_ has to follow each change to inner_, because contents() and keys() list what
        // kinds_ holds and never ask the inner store for its keys.
        kinds_.erase(key);
        inner_->deleteKey(key);
    }
    void deleteAll() override {
        ++mutations;
        kinds_.clear();
        inner_->deleteAll();
    }
    int32_t getInt(const std::string& key, int32_t d) const override { return inner_->getInt(key, d); }
    float getFloat(const std::string& key, float d) const override { return inner_->getFloat(key, d); }
    bool getBool(const std::string& key, bool d) const override { return inner_->getBool(key, d); }
    std::string getString(const std::string& key, const std::string& d) const override {
        return inner_->getString(key, d);
    }
    std::vector<int32_t> getIntList(const std::string& key) const override { return inner_->getIntList(key); }
    std::string getProtectedString(const std::string& key, const std::string& d) const override {
        return inner_->getProtectedString(key, d);
    }
    void setInt(const std::string& key, int32_t v) override { put(key, Kind::Int, [&] { inner_->setInt(key, v); }); }
    void setFloat(const std::string& key, float v) override {
        put(key, Kind::Float, [&] { inner_->setFloat(key, v); });
    }
    void setBool(const std::string& key, bool v) override { put(key, Kind::Bool, [&] { inner_->setBool(key, v); }); }
    void setString(const std::string& key, const std::string& v) override {
        put(key, Kind::Text, [&] { inner_->setString(key, v); });
    }
    void setIntList(const std::string& key, const std::vector<int32_t>& v) override {
        put(key, Kind::List, [&] { inner_->setIntList(key, v); });
    }
    void setProtectedString(const std::string& key, const std::string& v) override {
        put(key, Kind::Protected, [&] { inner_->setProtectedString(key, v); });
    }
    uint64_t accessCount() const override { return inner_->accessCount(); }
    void beginTransaction() override {
        // Only the outermost begin takes the copy. A nested begin must not overwrite it, or a
        // later rollback would bring back the kinds as they were half-way through.
        if (depth_++ == 0) kindsBefore_ = kinds_;
        inner_->beginTransaction();
    }
    void commitTransaction() override {
        // The copy is dropped when the outermost level commits. The depth test keeps an unmatched
        // commit from taking the depth below zero, which would make the next begin miss its copy.
        if (depth_ > 0 && --depth_ == 0) kindsBefore_.clear();
        inner_->commitTransaction();
    }
    void rollbackTransaction() override {
        // A rollback ends all nested levels at once, so the kinds return to the outermost begin
        // and the depth goes straight to zero. With no transaction open the kinds stay as they
        // are.
        if (depth_ > 0) kinds_ = kindsBefore_;
        depth_ = 0;
        inner_->rollbackTransaction();
    }

    // Every stored key with its kind and value as text.
    std::map<std::string, std::string> contents() const {
        // Each value is read with the getter that matches the setter last used for its key, and
        // the kind is part of the text, so an int 1 and a bool true compare as different. Floats
        // go through std::to_string with six decimals: 0.3f becomes "float 0.300000", and smaller
        // differences do not show.
        std::map<std::string, std::string> out;
        for (const auto& [key, kind] : kinds_) {
            switch (kind) {
                case Kind::Int: out[key] = "int " + std::to_string(getInt(key, 0)); break;
                case Kind::Float: out[key] = "float " + std::to_string(getFloat(key, 0)); break;
                case Kind::Bool: out[key] = getBool(key, false) ? "bool true" : "bool false"; break;
                case Kind::Text: out[key] = "text '" + getString(key, "") + "'"; break;
                case Kind::List: {
                    // Every item is followed by a comma, so the list 1, 2 reads "list 1,2," and an
                    // empty list reads "list " and still differs from an absent key.
                    std::string items;
                    for (int32_t i : getIntList(key)) items += std::to_string(i) + ",";
                    out[key] = "list " + items;
                    break;
                }
                case Kind::Protected: out[key] = "protected '" + getProtectedString(key, "") + "'"; break;
            }
        }
        return out;
    }
    std::set<std::string> keys() const {
        std::set<std::string> out;
        for (const auto& [key, kind] : kinds_) out.insert(key);
        return out;
    }

private:
    // One entry per typed setter. Text and Protected are kept apart so that a password written
    // back as a plain string would fail a comparison of contents().
    enum class Kind { Int, Float, Bool, Text, List, Protected };
    // The common path of all setters. The kind is overwritten with the value, so a key rewritten
    // with another type is afterwards read back as that type.
    void put(const std::string& key, Kind kind, const std::function<void()>& write) {
        ++mutations;
        kinds_[key] = kind;
        write();
    }
    // Does the real storing. The wrapper adds only bookkeeping, so a test sees the behaviour of
    // the engine's own memory store.
    std::unique_ptr<engine::PreferenceStore> inner_ = engine::PlayerPrefs::makeMemoryStore();
    std::map<std::string, Kind> kinds_;
    std::map<std::string, Kind> kindsBefore_;
    int depth_ = 0;
};

// The whole bike catalogue of these tests. In played() marauder is bought, vesper is rented and
// kestrel is neither, which gives the three cases a restore has to tell apart. The order is also
// the order of the expected log lines.
constexpr std::array<const char*, 3> kBikes{"kestrel", "marauder", "vesper"};
// Races per map, by LevelType value.
constexpr std::array<int, 7> kRaces{5, 5, 4, 4, 3, 3, 3};
// The order in which the tests expect the maps to be reported in the log. Race counts are looked
// up by the enumeration value, not by the position here.
constexpr std::array<LevelType, 7> kMaps{LevelType::Village, LevelType::Desert,  LevelType::City,  LevelType::Winter,
                                         LevelType::Winter2, LevelType::City2,   LevelType::Desert2};

// The keys the snapshot carries with a fixed name; played() writes every one of them.
const std::vector<std::string> kRestoredKeys{
    "name", "playerCountry", "playerLevel", "coins", "ticketCount", "currentMissionId", "playerVipPoint", "user_id",
    "firstlaunch_check_version", "offerRateComplete", "offerFBComplete", "offerTwitterComplete",
    "offerGoogleComplete", "offerApp", "customizableModeIsLocked", "lastSelectedCarModel", "tutorialControls",
    "tutorialHighSpeed", "tutorialFrontLift", "tutorialNitro", "scenarioVideo", "trainingScenario", "firstMotoBuy",
    "firstRaceFromGarage", "trainingMap", "firstRaceFromMap", "trainingFreeMode", "trainingPoliceMode",
    "racePoliceMode", "trainingCustomizableMode", "trainingOnlineMode", "trainingCaseOpen", "trainingPolice",
    "trainingUpgrade", "trainingFinalRace", "trainingTheEnd", "tutorialGangSelect", "tutorialStep",
    "Village_currentRace", "Desert_currentRace", "City_currentRace", "Winter_currentRace", "Winter2_currentRace",
    "City2_currentRace", "Desert2_currentRace", "Village_race1_bonus", "Village_race4_bonus", "Desert_race3_bonus",
    "carPurchased_marauder", "missCollect3", "missCollect7", "missCollect8"};

// The complete set of keys after clearAll(): the reset test compares for equality, so a new key
// that survives the reset has to be added here and also be written by played().
const std::vector<std::string> kKeptByReset{
    "firstlaunch_check_version", "offerRateComplete", "offerFBComplete", "offerTwitterComplete", "offerGoogleComplete",
    "offerApp", "pushID1", "pushID2", "pushID3", "pushID4", "pushID5", "user_id", "pass", "playerVipPoint",
    "customizableModeIsLocked"};

// One of every group the reset and the restore wipe, each written by played().
const std::vector<std::string> kWiped{
    "coins", "ticketCount", "playerLevel", "name", "currentMissionId", "sfx", "sensitivity", "cameraMode",
    "carPurchased_marauder", "carFree_vesper", "carMaxSpeed_marauder", "carItems_marauder_color",
    "Village_currentRace", "Desert_race3_bonus", "Village_Night_Unlocked", "tutorialControls", "tutorialStep",
    "missCollect7", "trainingOnlineModeMap", "cointransactions", "launchCount", "deviceUniqueIdentifier",
    "installTimeStamp", "settings", "RaceConfigs", "godMod", "analytics_udid"};

// What the restore keeps although the record does not carry it: bought upgrades, items, times
// of day and products, the ad-free flag, the settings and the install time. played() writes each.
const std::vector<std::string> kKeptByRestore{
    "carMaxSpeed_marauder", "carNitro_vesper", "carItems_marauder_color", "carItems_vesper_tire",
    "Village_Night_Unlocked", "Desert_Evening_Unlocked", "adFree", "purchasedSKUS", "sfx", "music", "sensitivity",
    "cameraMode", "controlMode", "accelerationMode", "qualityLevel", "trafficDirRight", "speedUnitKMH",
    "installTimeStamp"};

// The start of the line logged for a refused snapshot. Tests look for it as a substring, so
// whatever reason follows it is free to change.
const char* const kRejected = "Cloud snapshot rejected, nothing restored:";

// Gives each test both catalogues and an empty recording store. The helpers work on whichever
// store is installed at the time, so a test may swap stores between taking a snapshot and
// restoring it.
class DataControllerRestoreTest : public DataControllerFixture {
protected:
    void SetUp() override {
        DataControllerFixture::SetUp();
        // These are statics that outlive a test, and both the restore and the reset write them.
        // They are saved here and put back in TearDown(). The order has to match the members of
        // Statics, as the braces fill them by position.
        savedStatics_ = {ApplicationData::currentGameType, ApplicationData::currentLevelType,
                         ApplicationData::currentWeatherType, ApplicationData::currentLaneType};
        // These hooks are static as well, so a value left by another test in the same process
        // would still be in place here.
        DataController::onCarPurchased = nullptr;
        DataController::onWinsWritten = nullptr;
        makeCatalogues();
        freshStore();
    }
    void TearDown() override {
        ApplicationData::currentGameType = savedStatics_.game;
        ApplicationData::currentLevelType = savedStatics_.level;
        ApplicationData::currentWeatherType = savedStatics_.weather;
        ApplicationData::currentLaneType = savedStatics_.lane;
        DataControllerFixture::TearDown();
    }

    static void makeCatalogues() {
        // Bikes and maps are checked against these two catalogues during a restore, so they have
        // to exist before a snapshot is loaded. The names come from the constants above, which
        // keeps the expected values and the catalogues in step.
        auto* app = engine::GameObject::create("ApplicationController")->AddComponent<ApplicationController>();
        for (const char* model : kBikes) {
            CarData car;
            car.model = model;
            app->data().cars.push_back(car);
        }
        auto* races = engine::GameObject::create("RacingController")->AddComponent<RacingController>();
        for (LevelType level : kMaps) {
            Maps map;
            map.name = enumName(level);
            map.levelType = level;
            map.races.resize(static_cast<size_t>(kRaces[static_cast<size_t>(toInt(level))]));
            // Race ids count from zero, so a map of five races has ids 0 to 4. A current race id
            // of 5 on that map then means that all are finished, and -1 means that the map is
            // locked.
            for (size_t i = 0; i < map.races.size(); ++i) map.races[i].id = static_cast<int32_t>(i);
            races->maps.push_back(map);
        }
    }

    // A new empty store with a store object that has read nothing from it.
    RecordingStore& freshStore() {
        auto store = std::make_unique<RecordingStore>();
        // The raw pointer has to be taken before the store is moved into PlayerPrefs, which owns
        // it from then on. store_ and references returned earlier must not be used once another
        // store has been installed.
        store_ = store.get();
        engine::PlayerPrefs::setStore(std::move(store));
        // The store object keeps values it has read, so without this step the old balances would
        // be answered from memory although the store beneath is new.
        DataController::resetInstance();
        return *store_;
    }

    static void moveSelectionAway() {
        // All four values differ from what selectionIsDefault() looks for, so a selection put back
        // to its defaults can be told from one that was left alone.
        ApplicationData::currentGameType = GameType::Police;
        ApplicationData::currentLevelType = LevelType::Desert;
        ApplicationData::currentWeatherType = WeatherType::Night;
        ApplicationData::currentLaneType = LaneType::Twoway;
    }
    static bool selectionIsDefault() {
        // True only when all four statics hold their defaults together.
        return ApplicationData::currentGameType == GameType::Racing &&
               ApplicationData::currentLevelType == LevelType::Village &&
               ApplicationData::currentWeatherType == WeatherType::Day &&
               ApplicationData::currentLaneType == LaneType::Oneway;
    }

    // A player some way into the game, with a value under every kind of key.
    void played() {
        DataController& d = dc();
        d.setPlayerName("Rhea");
        d.setPlayerCountry("PT");
        d.setLevel(7.25f);
        // A new player starts with 28000 coins, so this makes 29234, the balance the tests look
        // for. On a store that already has a balance it adds to that one: a second played() after
        // a plain restore gives 30468.
        d.addCoins(1234, CoinTransactionType::QUEST);
        d.setTickets(9);
        d.setCurrentMissionId(12);
        d.setVipPoint(60);
        d.setUser_id(4711);
        d.setPass("s3cret");
        prefs().setString("firstlaunch_check_version", "1.4.11");
        d.setOfferRateCompleted(true);
        // The flags here and below are a mixture of true and false, so a restore that wrote one
        // constant everywhere, or skipped the stored false values, would show up in the
        // comparison.
        d.setOfferFacebookCompleted(false);
        d.setOfferTwitterCompleted(true);
        d.setOfferSigninCompleted(true);
        d.setOfferAppCompleted("com.orbit.app");
        d.setCustomizableModeLocked(false);
        d.setLastSelectedCarModel("marauder");
        // Ownership goes straight into the store under the key that the tests look for afterwards.
        prefs().setBool("carPurchased_marauder", true);
        // A rental that is still running. isCarPurchased() answers true for it, so the record
        // lists vesper as bought, although no carPurchased_vesper key exists in this store.
        d.setCarFreeUntil("vesper", static_cast<int32_t>(engine::Clock::utcNow()) + 7200);
        // Upgrades and items are spread over the bought and the rented bike, so that keeping them
        // across a restore is shown for both.
        d.increaseMaxSpeedUpgradeLevel("marauder");
        d.increaseNitroUpgradeLevel("vesper");
        d.setGarageItemPurchased("marauder", "color", 2);
        d.setGarageItemPurchased("vesper", "tire", 1);
        d.setAdFree(true);
        d.addPurchasedSKU("sc003");

        d.setShouldDisplayTutorialForControls(false);
        d.setShouldDisplayTutorialForHighSpeed(true);
        d.setShouldDisplayTutorialForFrontLift(false);
        d.setShouldDisplayTutorialForNitro(true);
        d.setShouldDisplayScenarioVideo(false);
        d.setShouldDisplayTrainerForScenario(false);
        d.setShouldDisplayTrainerForFirstMotoBuy(true);
        d.setShouldDisplayFirstRaceFromGarage(false);
        d.setShouldDisplayTrainerForMap(true);
        d.setShouldDisplayFirstRaceFromMap(true);
        d.setShouldDisplayTrainerForFreeMode(false);
        d.setShouldDisplayTrainerForPoliceMode(true);
        d.setShouldDisplayRaceForPoliceMode(true);
        d.setShouldDisplayTrainerForCustomizableMode(false);
        d.setShouldDisplayTrainerForOnlineMode(true);
        d.setShouldDisplayTrainerForCaseOpen(false);
        d.setShouldDisplayTrainerForPolice(true);
        d.setShouldDisplayTrainerForUpgrade(false);
        d.setShouldDisplayTrainerForFinalRace(true);
        d.setShouldDisplayTrainerForTheEnd(false);
        d.setShouldDisplayTutorialForGangSelect(false);
        d.setShouldDisplayTutorialForOnlineModeMap(true);
        // Five is the highest step a record may carry and one is the default used when the key is
        // missing, so a lost step cannot pass for a restored one.
        prefs().setInt("tutorialStep", 5);
        prefs().setBool("missCollect3", true);
        prefs().setBool("missCollect7", true);
        // A stored false, unlike the other missions that have no key at all. The restored store
        // has to hold it as "bool false".
        prefs().setBool("missCollect8", false);

        // Indexed by the LevelType value. Village has finished its five races, Desert stands at
        // its last race with id 4, City is open at its first race, and the other four maps are
        // locked.
        const std::array<int32_t, 7> progress{5, 4, 0, -1, -1, -1, -1};
        for (LevelType map : kMaps) d.setCurrentRaceIdForLevel(map, progress[static_cast<size_t>(toInt(map))]);
        // Only maps whose current race id is at least 1 get their bonuses into the record, so the
        // bonuses are put on Village (5) and Desert (4).
        d.setRaceBonusState(LevelType::Village, 1, true);
        d.setRaceBonusState(LevelType::Village, 4, true);
        d.setRaceBonusState(LevelType::Desert, 3, true);
        d.unlockWeatherForLevel(LevelType::Village, WeatherType::Night);
        d.unlockWeatherForLevel(LevelType::Desert, WeatherType::Evening);

        // The settings differ from what a new player gets, such as a sound volume of 1.0, so a
        // restore that wiped them would be noticed when they are read back.
        d.setSfxVolume(0.3f);
        d.setMusicVolume(0.6f);
        d.setSensitivity(2.0f);
        d.setCameraMode(CameraMode::TOP);
        d.setControlMode(ControlMode::BUTTONS);
        d.setAccelerationMode(AccelerationMode::AUTO);
        // Picks whichever of 0 and 1 is not the present level, so the value really changes
        // whatever the default is.
        d.setQualityLevel(d.qualityLevel() == 0 ? 1 : 0);
        d.setTrafficDirRight(false);
        d.setSpeedUnitKMH(false);
        // The result is dropped; the call is here so that the install time is in the store, as
        // kWiped and kKeptByRestore require. deviceUniqueIdentifier() below is called for the same
        // reason.
        d.installTimeStamp();
        d.setPushID1(101);
        d.setPushID2(102);
        d.setPushID3(103);
        d.setPushID4(104);
        d.setPushID5(105);
        DataController::setLaunchCount(3);
        DataController::deviceUniqueIdentifier();
        prefs().setString("settings", "{}");
        prefs().setString("RaceConfigs", "[]");
        prefs().setInt("godMod", 1);
        prefs().setString("analytics_udid", "u-1");
    }

    // The record as the settings panel fills it from the store.
    static GameSnapshotData snapshotOf(DataController& d) {
        // Reads through the same getters the game uses, so the record holds effective values,
        // including defaults for keys that were never stored. It changes no expected key, and it
        // needs played() or similar to have filled the store first.
        GameSnapshotData s;
        s.UserID = d.user_id();
        s.PlayerName = d.playerName();
        s.Country = d.playerCountry();
        s.Level = d.level();
        s.Coins = d.coins();
        s.Tickets = d.tickets();
        s.CurrentMissionID = d.currentMissionId();
        s.VipPoint = d.vipPoint();
        s.FirstLaunchVersion = prefs().getString("firstlaunch_check_version", "");
        s.OfferRateCompleted = d.offerRateCompleted();
        s.OfferFacebookCompleted = d.offerFacebookCompleted();
        s.OfferTwitterCompleted = d.offerTwitterCompleted();
        s.OfferSigninCompleted = d.offerSigninCompleted();
        s.OfferAppCompleted = d.offerAppCompleted();
        s.CustomizableModeLocked = d.customizableModeLocked();
        s.LastSelectedCarModel = d.lastSelectedCarModel();
        // isCarPurchased() also counts a running rental, so the entries become kestrel false,
        // marauder true, vesper true. This is how a rented bike turns into a bought one after a
        // restore.
        for (const char* model : kBikes) s.purchasedCars.emplace_back(model, d.isCarPurchased(model));
        // All hundred missions are listed, with false for those that have no key. A restore
        // therefore writes a hundred missCollect keys where the played store had three.
        for (int32_t id = 1; id <= 100; ++id)
            s.collectedMissions[id] = prefs().getBool("missCollect" + std::to_string(id), false);
        // Built separately because the member is optional: a record with no map at all means
        // something else than one with an empty or partial map, as the race id tests below show.
        std::map<LevelType, int32_t> races;
        for (LevelType map : kMaps) races[map] = d.getCurrentRaceIdForLevel(map);
        s.currentRaceIdByLevel = races;
        for (LevelType map : kMaps) {
            // Leaves out locked maps (-1) and maps still at their first race (0). After played()
            // only Village and Desert get past this line.
            if (d.getCurrentRaceIdForLevel(map) < 1) continue;
            for (int32_t race = 0; race < kRaces[static_cast<size_t>(toInt(map))]; ++race) {
                // The same text as the store's own key, so the result can be compared with
                // kRestoredKeys directly. The entries after played() are Village_race1_bonus,
                // Village_race4_bonus and Desert_race3_bonus.
                const std::string key = enumName(map) + "_race" + std::to_string(race) + "_bonus";
                if (d.getRaceBonusState(map, race)) s.raceBonusStateByLevel.emplace_back(key, true);
            }
        }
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
        // A second JSON member that repeats the flag for the free mode. It has no store key of its
        // own, and a record without it still restores.
        s.shouldDisplayTrainerForFreeMod = s.shouldDisplayTrainerForFreeMode;
        // Read from the store with the default 1, the lowest step a record may carry, so that a
        // player without a stored step still yields a valid record.
        s.controlTutorialStpes = prefs().getInt("tutorialStep", 1);
        return s;
    }

    // What the settings panel's reset action does with a loaded snapshot's text.
    static bool restore(const std::string& text) {
        // Two checks in a row: fromJson() refuses text that is not a well-formed record, and
        // LoadGame() refuses values out of range. When the first fails the second is not run, so a
        // refused text produces one log line and not two.
        auto record = GameSnapshotData::fromJson(text);
        return record && dc().LoadGame(*record);
    }

    // A valid snapshot of a played game as an editable JSON object.
    OrderedJson playedSnapshot() {
        // Fills the current store as a side effect. A test that restores straight afterwards
        // therefore restores over a played game; one that wants an empty target calls freshStore()
        // in between. The ordered JSON type keeps the members in the order they were written.
        played();
        return OrderedJson::parse(snapshotOf(dc()).toJson());
    }

    RecordingStore* store_ = nullptr;

private:
    // Holds the race selection found before the test. The member order is relied on by the braced
    // assignment in SetUp().
    struct Statics {
        GameType game;
        LevelType level;
        WeatherType weather;
        LaneType lane;
    } savedStatics_{};
};

// Counts every change event of the store while it lives.
struct EventCounts {
    // raised and cars are declared before the subscriptions so that they are destroyed after them,
    // and no handler can touch a container that is already gone. The handlers hold this, so the
    // object must stay where it was built and not be copied or moved.
    std::map<std::string, int> raised;
    std::vector<std::string> cars;
    Subscription<> coins{DataController::coinsChanged, [this] { ++raised["coins"]; }};
    Subscription<> tickets{DataController::ticketsChanged, [this] { ++raised["tickets"]; }};
    Subscription<> level{DataController::levelChanged, [this] { ++raised["level"]; }};
    Subscription<> vip{DataController::vipLevelChanged, [this] { ++raised["vip"]; }};
    Subscription<float> sfx{DataController::sfxVolumeChanged, [this](float) { ++raised["sfx"]; }};
    Subscription<float> music{DataController::musicVolumeChanged, [this](float) { ++raised["music"]; }};
    Subscription<float> sensitivity{DataController::sensitivityChanged, [this](float) { ++raised["sensitivity"]; }};
    Subscription<> control{DataController::controlChanged, [this] { ++raised["control"]; }};
    Subscription<> acceleration{DataController::accelerationChanged, [this] { ++raised["acceleration"]; }};
    Subscription<> camera{DataController::cameraChanged, [this] { ++raised["camera"]; }};
    Subscription<bool> speedUnit{DataController::speedUnitChanged, [this](bool) { ++raised["speedUnit"]; }};
    Subscription<> name{DataController::playerNameChanged, [this] { ++raised["name"]; }};
    Subscription<int32_t> quality{DataController::qualityChanged, [this](int32_t) { ++raised["quality"]; }};
    // The model passed along is kept as well, since a test checks which bike was announced and not
    // just that one was.
    Subscription<const std::string&> car{DataController::carChanged, [this](const std::string& m) {
                                             ++raised["car"];
                                             cars.push_back(m);
                                         }};
    int total() const {
        // Looking up an event with raised["name"] adds a zero entry when it never fired, which
        // leaves this sum unchanged.
        int n = 0;
        for (const auto& [event, count] : raised) n += count;
        return n;
    }
};

}  // namespace

// ---- Restore

TEST_F(DataControllerRestoreTest, ASnapshotRestoresTheSameProgressIntoAFreshStore) {
    // The text and the contents have to be taken before freshStore(), because that call replaces
    // the store they are read from.
    played();
    const std::string text = snapshotOf(dc()).toJson();
    const auto before = store_->contents();
    RecordingStore& fresh = freshStore();

    ASSERT_TRUE(restore(text));

    const auto after = fresh.contents();
    for (const std::string& key : kRestoredKeys) {
        // Guards the comparison below: a key that played() stopped writing would otherwise no
        // longer prove anything. The word "absent" then stands for a key the restore failed to
        // write, where at() would throw.
        ASSERT_TRUE(before.count(key)) << key << " was not set up";
        EXPECT_EQ(after.count(key) ? after.at(key) : "absent", before.at(key)) << key;
    }
    // Every bike and mission of the record is written, and nothing the record does not carry but
    // the install time the new store took when it was first read.
    std::set<std::string> expected(kRestoredKeys.begin(), kRestoredKeys.end());
    expected.insert("installTimeStamp");
    for (const char* model : kBikes) expected.insert(std::string("carPurchased_") + model);
    for (int id = 1; id <= 100; ++id) expected.insert("missCollect" + std::to_string(id));
    EXPECT_EQ(fresh.keys(), expected);
    // Mission 50 and the kestrel had no key in the played store. Their false comes from the
    // record, which lists every mission and bike.
    EXPECT_EQ(after.at("missCollect50"), "bool false");
    EXPECT_EQ(after.at("carPurchased_kestrel"), "bool false");
    // A bike rented when the snapshot was made comes back bought.
    EXPECT_EQ(after.at("carPurchased_vesper"), "bool true");
    EXPECT_EQ(dc().coins(), 29234);
    EXPECT_FLOAT_EQ(dc().level(), 7.25f);
}

TEST_F(DataControllerRestoreTest, RestoreWipesEveryOtherKeyIncludingThePassword) {
    // The restore runs over the same store the snapshot was taken from, so leftovers of the old
    // state would be visible.
    OrderedJson snapshot = playedSnapshot();
    for (const std::string& key : kWiped) ASSERT_TRUE(prefs().hasKey(key)) << key << " was not set up";
    ASSERT_TRUE(prefs().hasKey("pass"));

    ASSERT_TRUE(restore(snapshot.dump()));

    for (const std::string& key : kWiped) {
        const bool restored = std::find(kRestoredKeys.begin(), kRestoredKeys.end(), key) != kRestoredKeys.end();
        const bool kept = std::find(kKeptByRestore.begin(), kKeptByRestore.end(), key) != kKeptByRestore.end();
        // A key survives exactly when it is in one of the two lists: "coins" comes back from the
        // record, "sfx" is kept, and "godMod" or "carFree_vesper" is in neither and has to be
        // gone.
        EXPECT_EQ(prefs().hasKey(key), restored || kept) << key;
    }
    EXPECT_FALSE(prefs().hasKey("pass"));
    // played() set this flag to true, but the record has no member for it, so its key is wiped and
    // the getter falls back to false.
    EXPECT_FALSE(dc().shouldDisplayTutorialForOnlineModeMap());
}

TEST_F(DataControllerRestoreTest, KeptValuesAreReadAgainAfterTheRestore) {
    OrderedJson snapshot = playedSnapshot();
    snapshot["Coins"] = 500;
    // Read now, so the store object keeps them.
    ASSERT_EQ(dc().coins(), 29234);
    ASSERT_FLOAT_EQ(dc().sfxVolume(), 0.3f);
    ASSERT_EQ(DataController::launchCount(), 3);

    ASSERT_TRUE(restore(snapshot.dump()));

    EXPECT_EQ(dc().coins(), 500);
    // A later coin change builds on the restored balance, not the one kept from before.
    EXPECT_EQ(dc().addCoins(10, CoinTransactionType::QUEST), 510);
    // The launch count and the push ids are neither in the record nor among the kept keys, so
    // their getters answer as they do on a new store.
    EXPECT_EQ(DataController::launchCount(), 0);
    EXPECT_EQ(dc().pushID1(), 0);
    // The settings are the player's own and stay as they were chosen.
    EXPECT_FLOAT_EQ(dc().sfxVolume(), 0.3f);
    EXPECT_FLOAT_EQ(dc().musicVolume(), 0.6f);
    EXPECT_FLOAT_EQ(dc().sensitivity(), 2.0f);
    EXPECT_EQ(dc().cameraMode(), CameraMode::TOP);
    EXPECT_EQ(dc().controlMode(), ControlMode::BUTTONS);
    EXPECT_EQ(dc().accelerationMode(), AccelerationMode::AUTO);
    EXPECT_FALSE(dc().trafficDirRight());
    EXPECT_FALSE(dc().speedUnitKMH());
}

TEST_F(DataControllerRestoreTest, RestoreKeepsWhatThePlayerPaidForAndTheSettingsAsTheyWere) {
    OrderedJson snapshot = playedSnapshot();
    // An upgrade for a bike that is not in the catalogue. It is added after the snapshot was
    // taken, so that only the store knows about it.
    prefs().setInt("carMaxSpeed_ghostrider", 3);
    const auto before = store_->contents();
    for (const std::string& key : kKeptByRestore) ASSERT_TRUE(before.count(key)) << key << " was not set up";

    ASSERT_TRUE(restore(snapshot.dump()));

    const auto after = store_->contents();
    for (const std::string& key : kKeptByRestore)
        EXPECT_EQ(after.count(key) ? after.at(key) : "absent", before.at(key)) << key;
    EXPECT_TRUE(dc().isGarageItemPurchased("vesper", "tire", 1));
    EXPECT_TRUE(dc().isWeatherUnlockedForLevel(LevelType::Desert, WeatherType::Evening));
    EXPECT_TRUE(dc().adFree());
    // The default "-" makes a missing key visible: if the list of products were lost, the two
    // sides would not agree.
    EXPECT_EQ(dc().purchasedSKUS(), prefs().getString("purchasedSKUS", "-"));
    // Only the bikes of the catalogue are looked at.
    EXPECT_FALSE(prefs().hasKey("carMaxSpeed_ghostrider"));
}

TEST_F(DataControllerRestoreTest, RestoreKeepsNothingThatWasNotStored) {
    OrderedJson snapshot = playedSnapshot();
    // Moves the clock on so that the new store's install time differs from the played one.
    // Otherwise the test could not tell which of the two was kept.
    engine::Clock::advance(100);
    RecordingStore& fresh = freshStore();
    // Read directly from the store, without going through the getter. The install time is already
    // there at this point, stamped with the current clock.
    const int32_t installedHere = fresh.getInt("installTimeStamp", 0);
    ASSERT_EQ(installedHere, static_cast<int32_t>(engine::Clock::utcNow()));

    ASSERT_TRUE(restore(snapshot.dump()));

    // The snapshot came from a player who had all these keys, but this store never had them. The
    // restore must not invent them with default values; the install time is the one exception, as
    // the new store took its own.
    for (const std::string& key : kKeptByRestore)
        if (key != "installTimeStamp") EXPECT_FALSE(fresh.hasKey(key)) << key;
    EXPECT_EQ(dc().installTimeStamp(), installedHere);
}

TEST_F(DataControllerRestoreTest, RestoreRaisesOnlyItsFourEvents) {
    // A level event is expected only when the restored level is above the one the store object
    // holds. The three cases are 1 to 7.25 with one event, 9 to 7.25 with none, and 1 to 1 with
    // none.
    struct Case {
        const char* name;
        float keptLevel;  // 0: the level is unread when the restore runs
        float snapshotLevel;
        int levelRaised;
    };
    const Case cases[] = {
        {"rising past the unread default", 0.0f, 7.25f, 1},
        {"below the level kept from before", 9.0f, 7.25f, 0},
        {"the default level itself", 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedJson snapshot = playedSnapshot();
        snapshot["Level"] = c.snapshotLevel;
        freshStore();
        if (c.keptLevel > 0) {
            dc().setLevel(c.keptLevel);
            // Read back so that the store object holds 9 when the restore compares levels.
            dc().level();
        }
        // Built after the level has been set, so the events of the preparation are not counted.
        EventCounts events;

        ASSERT_TRUE(restore(snapshot.dump()));

        EXPECT_EQ(events.raised["name"], 1);
        EXPECT_EQ(events.raised["level"], c.levelRaised);
        EXPECT_EQ(events.raised["tickets"], 1);
        EXPECT_EQ(events.raised["car"], 1);
        EXPECT_EQ(events.cars, std::vector<std::string>{"marauder"});
        // Name, tickets and car make three, plus the level when it rises. Since the total is
        // compared, any other event, such as one for the coins, would fail the test.
        EXPECT_EQ(events.total(), 3 + c.levelRaised);
    }
}

TEST_F(DataControllerRestoreTest, RestoreLogsTheBikesItWrites) {
    OrderedJson snapshot = playedSnapshot();
    engine::Debug::clear();

    ASSERT_TRUE(restore(snapshot.dump()));

    std::vector<std::string> lines;
    for (const auto& line : engine::Debug::lines())
        if (line.text.rfind("Moto", 0) == 0) lines.push_back(line.text);
    // One header and one line for each bike, in record order. The vesper reads true because its
    // rental counted as bought when the record was made.
    const std::vector<std::string> expected{"Motoooooooooooooooo", "Moto : kestrel  false", "Moto : marauder  true",
                                            "Moto : vesper  true"};
    EXPECT_EQ(lines, expected);
}

TEST_F(DataControllerRestoreTest, AMapMissingFromTheRaceIdsStartsAtRaceZero) {
    OrderedJson snapshot = playedSnapshot();
    // Two maps are named and five are left out. nlohmann::json turns a braced list of pairs that
    // begin with a string into an object, so this is {"0": 3, "3": -1} and not a list.
    snapshot["currentRaceIdByLevel"] = {{"0", 3}, {"3", -1}};

    ASSERT_TRUE(restore(snapshot.dump()));

    const std::map<LevelType, int32_t> expected{{LevelType::Village, 3}, {LevelType::Desert, 0},  {LevelType::City, 0},
                                                {LevelType::Winter, -1}, {LevelType::Winter2, 0}, {LevelType::City2, 0},
                                                {LevelType::Desert2, 0}};
    for (const auto& [map, id] : expected) EXPECT_EQ(dc().getCurrentRaceIdForLevel(map), id) << enumName(map);
    // A partial map is a normal record, so the missing maps open at race 0 without a log line.
    // Only a record with no map at all is reported, as the next test shows.
    EXPECT_FALSE(engine::Debug::contains("Error getting currentRaceId"));
}

TEST_F(DataControllerRestoreTest, ARecordWithoutRaceIdsLocksEveryMapAndSaysSoPerMap) {
    // A null member and a missing one have to behave alike, as both leave the optional map of the
    // record empty.
    for (bool asNull : {false, true}) {
        SCOPED_TRACE(asNull ? "null" : "missing");
        OrderedJson snapshot = playedSnapshot();
        if (asNull)
            snapshot["currentRaceIdByLevel"] = nullptr;
        else
            snapshot.erase("currentRaceIdByLevel");
        engine::Debug::clear();

        ASSERT_TRUE(restore(snapshot.dump()));

        std::vector<std::string> lines;
        for (const auto& line : engine::Debug::lines())
            if (line.text.rfind("Error getting", 0) == 0) lines.push_back(line.text);
        std::vector<std::string> expected;
        for (LevelType map : kMaps) {
            // With no race ids at all each map is locked (-1), unlike the 0 given to a map missing
            // from a partial list. The log lines are compared as a whole, so their number and
            // their order both count.
            EXPECT_EQ(dc().getCurrentRaceIdForLevel(map), -1) << enumName(map);
            expected.push_back("Error getting currentRaceId for map:" + enumName(map));
        }
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(DataControllerRestoreTest, BonusKeysRestoreWithOrWithoutTheirEnding) {
    // Both spellings have to end up as the store key Desert_race3_bonus. If the ending were added
    // blindly, the first would become Desert_race3_bonus_bonus.
    for (const char* key : {"Desert_race3_bonus", "Desert_race3"}) {
        SCOPED_TRACE(key);
        OrderedJson snapshot = playedSnapshot();
        snapshot["raceBonusStateByLevel"] = {{key, true}};

        ASSERT_TRUE(restore(snapshot.dump()));

        EXPECT_TRUE(dc().getRaceBonusState(LevelType::Desert, 3));
        // The replacement list holds only the Desert bonus, so the Village bonus that played()
        // stored has to be wiped with the rest.
        EXPECT_FALSE(dc().getRaceBonusState(LevelType::Village, 1));
        EXPECT_FALSE(prefs().hasKey("Desert_race3_bonus_bonus"));
    }
}

TEST_F(DataControllerRestoreTest, RecordsMissingTheirOptionalMapsStillRestoreWhole) {
    OrderedJson snapshot = playedSnapshot();
    snapshot.erase("purchasedCars");
    snapshot["collectedMissions"] = nullptr;
    snapshot.erase("raceBonusStateByLevel");
    snapshot.erase("shouldDisplayTrainerForFreeMod");

    ASSERT_TRUE(restore(snapshot.dump()));

    EXPECT_EQ(dc().playerName(), "Rhea");
    EXPECT_EQ(prefs().getInt("tutorialStep", 1), 5);
    EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Desert), 4);
    // Without a bike list nothing says that marauder was bought. The old key is wiped and not kept
    // from the previous state.
    EXPECT_FALSE(prefs().hasKey("carPurchased_marauder"));
    EXPECT_TRUE(selectionIsDefault());
}

TEST_F(DataControllerRestoreTest, ValuesAtTheEdgeOfTheirRangesAreAccepted) {
    struct Case {
        const char* name;
        std::function<void(OrderedJson&)> edit;
    };
    // Each edit sits exactly on a limit that the rejection test steps over: mission 101 is
    // accepted and 102 refused, tutorial steps run from 1 to 5, and race 2 is the last of the
    // three races of Desert2. An unknown member such as seasonPass is ignored.
    const Case cases[] = {
        {"no coins and no tickets", [](OrderedJson& j) { j["Coins"] = 0; j["Tickets"] = 0; }},
        {"largest balances", [](OrderedJson& j) { j["Coins"] = INT32_MAX; j["VipPoint"] = INT32_MAX; }},
        {"first level", [](OrderedJson& j) { j["Level"] = 1; }},
        {"highest level", [](OrderedJson& j) { j["Level"] = 4634.5; }},
        {"first mission", [](OrderedJson& j) { j["CurrentMissionID"] = 1; }},
        {"every mission won", [](OrderedJson& j) { j["CurrentMissionID"] = 101; }},
        {"tutorial steps", [](OrderedJson& j) { j["controlTutorialStpes"] = 1; }},
        {"tutorial done", [](OrderedJson& j) { j["controlTutorialStpes"] = 5; }},
        {"locked and finished maps", [](OrderedJson& j) { j["currentRaceIdByLevel"] = {{"0", 5}, {"6", -1}}; }},
        {"last mission collected", [](OrderedJson& j) { j["collectedMissions"] = {{"100", true}, {"1", false}}; }},
        {"last race bonus", [](OrderedJson& j) { j["raceBonusStateByLevel"] = {{"Desert2_race2_bonus", true}}; }},
        {"race zero bonus", [](OrderedJson& j) { j["raceBonusStateByLevel"] = {{"Village_race0", true}}; }},
        {"no bike selected", [](OrderedJson& j) { j["LastSelectedCarModel"] = ""; }},
        {"null texts", [](OrderedJson& j) { j["PlayerName"] = nullptr; j["FirstLaunchVersion"] = nullptr; }},
        {"a member of a later edition", [](OrderedJson& j) { j["seasonPass"] = {{"tier", 3}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedJson snapshot = playedSnapshot();
        c.edit(snapshot);
        EXPECT_TRUE(restore(snapshot.dump()));
        EXPECT_FALSE(engine::Debug::contains(kRejected));
    }
}

TEST_F(DataControllerRestoreTest, AMalformedOrHostileSnapshotChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(OrderedJson&)> edit;  // unset: the text below is used as it stands
        std::string text;
    };
    // The helpers return an edit to be run later, so they capture by value. The key is a pointer
    // to a string literal, which lives as long as the program.
    auto set = [](const char* key, OrderedJson value) {
        return [key, value](OrderedJson& j) { j[key] = value; };
    };
    auto remove = [](const char* key) { return [key](OrderedJson& j) { j.erase(key); }; };
    // Changes one entry inside a map member and leaves the others valid, so that a refusal can
    // only come from that entry.
    auto entry = [](const char* map, const char* key, OrderedJson value) {
        return [map, key, value](OrderedJson& j) { j[map][key] = value; };
    };
    // The cases go from unreadable text through wrong types and missing members to values out of
    // range and badly written keys. 2147483648 is one more than a 32-bit int holds. Numbers in
    // keys must be in their plain form, so "07" and "race01" are refused. The padding case fails
    // by its size, as an unknown member alone is accepted.
    const Case cases[] = {
        {"not JSON", nullptr, "{\"UserID\": 4"},
        {"empty text", nullptr, ""},
        {"an array", nullptr, "[]"},
        {"a bare text", nullptr, "\"snapshot\""},
        {"an empty object", nullptr, "{}"},
        {"coins as text", set("Coins", "100")},
        {"coins as a fraction", set("Coins", 1.5)},
        {"coins past the int range", set("Coins", 2147483648LL)},
        {"coins null", set("Coins", nullptr)},
        {"level as text", set("Level", "7")},
        {"name as a number", set("PlayerName", 7)},
        {"offer flag as a number", set("OfferRateCompleted", 1)},
        {"bikes as a list", set("purchasedCars", OrderedJson::array({"marauder"}))},
        {"bike flag as text", entry("purchasedCars", "marauder", "yes")},
        {"mission key not a number", entry("collectedMissions", "seven", true)},
        {"mission key with a leading zero", entry("collectedMissions", "07", true)},
        {"map number out of the enumeration", entry("currentRaceIdByLevel", "7", 0)},
        {"map by name", entry("currentRaceIdByLevel", "Village", 0)},
        {"race id as a flag", entry("currentRaceIdByLevel", "0", true)},
        {"bonus state as a number", entry("raceBonusStateByLevel", "Village_race1_bonus", 1)},
        {"a tutorial flag missing", remove("shouldDisplayTutorialForGangSelect")},
        {"the tutorial step missing", remove("controlTutorialStpes")},
        {"the user id missing", remove("UserID")},
        {"negative coins", set("Coins", -1)},
        {"negative tickets", set("Tickets", -5)},
        {"negative VIP points", set("VipPoint", -1)},
        {"negative user id", set("UserID", -1)},
        {"level below the first", set("Level", 0.5)},
        {"negative level", set("Level", -2.0)},
        {"absurd level", set("Level", 1.0e9)},
        {"mission zero", set("CurrentMissionID", 0)},
        {"mission past the last", set("CurrentMissionID", 102)},
        {"tutorial step zero", set("controlTutorialStpes", 0)},
        {"tutorial step past the last", set("controlTutorialStpes", 6)},
        {"collected mission zero", entry("collectedMissions", "0", true)},
        {"collected mission past the last", entry("collectedMissions", "101", true)},
        {"race id below locked", entry("currentRaceIdByLevel", "0", -2)},
        {"bonus on an unknown map", entry("raceBonusStateByLevel", "Atlantis_race1_bonus", true)},
        {"bonus with a negative race", entry("raceBonusStateByLevel", "Village_race-1_bonus", true)},
        {"bonus with a leading zero", entry("raceBonusStateByLevel", "Village_race01", true)},
        {"bonus ending twice", entry("raceBonusStateByLevel", "Village_race1_bonus_bonus", true)},
        {"bonus map in other letter case", entry("raceBonusStateByLevel", "village_race1", true)},
        {"a key that is no bonus key", entry("raceBonusStateByLevel", "coins", true)},
        {"an overlong name", set("PlayerName", std::string(300, 'x'))},
        {"an oversized text", set("padding", std::string(70000, ' '))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        if (c.edit) {
            OrderedJson snapshot = playedSnapshot();
            c.edit(snapshot);
            text = snapshot.dump();
        } else {
            // The text cases need no snapshot, but the store still has to hold a played game for a
            // wrongly started wipe to be noticed.
            played();
        }
        const auto before = store_->contents();
        // The selection, the counter and the log are set after played() has done its own writing,
        // so what is checked below comes from the restore alone.
        moveSelectionAway();
        store_->mutations = 0;
        engine::Debug::clear();
        EventCounts events;

        EXPECT_FALSE(restore(text));

        // Stronger than comparing the contents: writes that were made and then rolled back would
        // still be counted. The record has to be checked completely before the first change.
        EXPECT_EQ(store_->mutations, 0u);
        EXPECT_EQ(store_->contents(), before);
        EXPECT_EQ(events.total(), 0);
        EXPECT_FALSE(selectionIsDefault());
        // An ASSERT, because the next line takes the first entry and must not run on an empty log.
        ASSERT_EQ(engine::Debug::lines().size(), 1u);
        const std::string& line = engine::Debug::lines()[0].text;
        EXPECT_NE(line.find(kRejected), std::string::npos) << line;
        // Parts of the snapshot may appear in the reason, so a refused text must neither break the
        // log line in two nor make it grow with the input.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_LT(line.size(), 200u) << line;
    }
}

// An honest snapshot naming a bike, a race or a bonus the loaded catalogues do not know (made
// by another edition, say) is restored without those entries; each dropped entry gets a line.
TEST_F(DataControllerRestoreTest, EntriesUnknownToTheCataloguesAreDroppedAndTheRestRestored) {
    // check looks at what is special to the case, while the loop below checks what all cases have
    // in common. logged is a piece of the line expected for the dropped entry.
    struct Case {
        const char* name;
        std::function<void(OrderedJson&)> edit;
        std::function<void()> check;
        const char* logged;
    };
    // Village has five races, so 5 means finished and 6 is unknown; City has four, ids 0 to 3, so
    // a bonus for race 4 is unknown. In the last case the line break is logged as "?" and the 5000
    // letters have to be cut.
    const Case cases[] = {
        {"an unknown bike", [](OrderedJson& j) { j["purchasedCars"]["ghostrider"] = true; },
         [] {
             EXPECT_FALSE(prefs().hasKey("carPurchased_ghostrider"));
             EXPECT_TRUE(prefs().getBool("carPurchased_marauder", false));
         },
         "purchasedCars: \"ghostrider\""},
        {"an unknown selected bike", [](OrderedJson& j) { j["LastSelectedCarModel"] = "ghostrider"; },
         [] { EXPECT_FALSE(prefs().hasKey("lastSelectedCarModel")); }, "LastSelectedCarModel \"ghostrider\""},
        {"a race past every race of the map", [](OrderedJson& j) { j["currentRaceIdByLevel"]["0"] = 6; },
         [] {
             // A dropped race id leaves the map as if it were missing from the list, which means
             // race 0, while Desert keeps its 4 from the same list.
             EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Village), 0);
             EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Desert), 4);
         },
         "currentRaceIdByLevel: Village"},
        {"a bonus on a race the map lacks", [](OrderedJson& j) { j["raceBonusStateByLevel"]["City_race4_bonus"] = true; },
         [] {
             EXPECT_FALSE(prefs().hasKey("City_race4_bonus"));
             EXPECT_TRUE(dc().getRaceBonusState(LevelType::Desert, 3));
         },
         "raceBonusStateByLevel: \"City_race4_bonus\""},
        {"a bike name made to split the log",
         [](OrderedJson& j) { j["purchasedCars"]["ghost\nrider" + std::string(5000, 'x')] = true; },
         [] { EXPECT_TRUE(prefs().getBool("carPurchased_marauder", false)); }, "purchasedCars: \"ghost?rider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedJson snapshot = playedSnapshot();
        c.edit(snapshot);
        engine::Debug::clear();

        ASSERT_TRUE(restore(snapshot.dump()));

        EXPECT_EQ(dc().playerName(), "Rhea");
        // Compared with the snapshot's own value and not a fixed number, because the store is
        // shared by the cases and played() adds 1234 each time: 29234 in the first case, 30468 in
        // the second.
        EXPECT_EQ(prefs().getInt("coins", 0), snapshot["Coins"].get<int32_t>());
        EXPECT_TRUE(prefs().getBool("missCollect7", false));
        c.check();
        EXPECT_FALSE(engine::Debug::contains(kRejected));
        // Exactly one line for each dropped entry. A second one would mean that the same entry was
        // judged twice.
        ASSERT_EQ(engine::Debug::count(c.logged), 1u);
        for (const auto& line : engine::Debug::lines()) {
            EXPECT_EQ(line.text.find('\n'), std::string::npos);
            EXPECT_LT(line.text.size(), 200u);
        }
    }
}

// Without a race catalogue nothing can be judged against it: race ids and bonus keys of the
// right kind are restored as the record has them.
TEST_F(DataControllerRestoreTest, WithoutARaceCatalogueTheRacesAreRestoredAsTheyCame) {
    // The snapshot is made while the catalogue still exists; only the restore runs without it.
    OrderedJson snapshot = playedSnapshot();
    // DestroyImmediate is used so that instance() is null at once, which the next line makes sure
    // of before the restore begins.
    engine::DestroyImmediate(RacingController::instance()->gameObject());
    ASSERT_EQ(RacingController::instance(), nullptr);
    engine::Debug::clear();

    ASSERT_TRUE(restore(snapshot.dump()));

    EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Village), 5);
    EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Desert), 4);
    EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::City), 0);
    EXPECT_TRUE(dc().getRaceBonusState(LevelType::Desert, 3));
    EXPECT_TRUE(dc().getRaceBonusState(LevelType::Village, 4));
    EXPECT_FALSE(engine::Debug::contains(kRejected));
}

// The restore's events come once the store and the kept values agree, so a handler reads the
// restored balances.
TEST_F(DataControllerRestoreTest, RestoreEventsSeeTheRestoredState) {
    OrderedJson snapshot = playedSnapshot();
    snapshot["Coins"] = 500;
    snapshot["Tickets"] = 3;
    snapshot["Level"] = 9.5;
    // These reads make the store object hold the old balances, so a handler called too early would
    // see 29234 and 9.
    ASSERT_EQ(dc().coins(), 29234);
    ASSERT_EQ(dc().tickets(), 9);
    std::vector<std::string> seen;
    // Reads everything through the getters instead of using the event's argument, since the point
    // is what a handler finds when it looks around.
    auto look = [&seen](const char* event) {
        seen.push_back(std::string(event) + " " + std::to_string(dc().coins()) + " " + std::to_string(dc().tickets()) +
                       " " + std::to_string(dc().playerLevel()) + " " + dc().lastSelectedCarModel() + " " +
                       dc().playerName());
    };
    Subscription<> tickets{DataController::ticketsChanged, [&] { look("tickets"); }};
    Subscription<const std::string&> car{DataController::carChanged, [&](const std::string&) { look("car"); }};
    Subscription<> level{DataController::levelChanged, [&] { look("level"); }};
    Subscription<> name{DataController::playerNameChanged, [&] { look("name"); }};

    ASSERT_TRUE(restore(snapshot.dump()));

    ASSERT_EQ(seen.size(), 4u);
    // The level 9.5 shows as 9, because playerLevel() gives the whole part. All four handlers have
    // to see the same final state; the order in which they were called is not checked.
    for (const std::string& s : seen) EXPECT_NE(s.find(" 500 3 9 marauder Rhea"), std::string::npos) << s;
}

TEST_F(DataControllerRestoreTest, ARecordBuiltInCodeIsCheckedAsWell) {
    played();
    GameSnapshotData record = snapshotOf(dc());
    // JSON has no way to write NaN, so this can only reach LoadGame() from code. NaN compares
    // false with both limits, so a test such as "below 1 or above the highest" would let it
    // through.
    record.Level = std::numeric_limits<float>::quiet_NaN();
    store_->mutations = 0;

    EXPECT_FALSE(dc().LoadGame(record));
    EXPECT_EQ(store_->mutations, 0u);
    // LoadGame() has to log its own refusal, as fromJson() is not involved here.
    EXPECT_EQ(engine::Debug::count(kRejected), 1u);
}

// ---- Reset

TEST_F(DataControllerRestoreTest, ResetKeepsTheIdentityOffersAndNotificationsOnly) {
    played();
    const auto before = store_->contents();
    for (const std::string& key : kWiped) ASSERT_TRUE(before.count(key)) << key << " was not set up";

    dc().clearAll();

    const auto after = store_->contents();
    for (const std::string& key : kKeptByReset) {
        ASSERT_TRUE(before.count(key)) << key << " was not set up";
        EXPECT_EQ(after.count(key) ? after.at(key) : "absent", before.at(key)) << key;
    }
    // Equality of the whole key set also proves that every key of kWiped outside the kept list is
    // gone, including those a restore would have kept, such as the upgrades and the settings.
    EXPECT_EQ(store_->keys(), std::set<std::string>(kKeptByReset.begin(), kKeptByReset.end()));
    // The password stays protected.
    EXPECT_EQ(after.at("pass"), "protected 's3cret'");
}

TEST_F(DataControllerRestoreTest, AfterTheResetThePlayerStartsAgain) {
    played();
    // Read now, so the store object keeps them.
    ASSERT_EQ(dc().coins(), 29234);
    ASSERT_EQ(dc().tickets(), 9);
    ASSERT_FLOAT_EQ(dc().sfxVolume(), 0.3f);

    dc().clearAll();

    // These are the values of a new player: 28000 coins, one ticket, level 1, full volume, Village
    // open at race 0 and Desert locked. The reads before the reset make sure that old values held
    // in memory are dropped too.
    EXPECT_EQ(dc().coins(), 28000);
    EXPECT_EQ(dc().tickets(), 1);
    EXPECT_FLOAT_EQ(dc().level(), 1.0f);
    EXPECT_FLOAT_EQ(dc().sfxVolume(), 1.0f);
    EXPECT_EQ(DataController::launchCount(), 0);
    EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Village), 0);
    EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Desert), -1);
    EXPECT_TRUE(DataController::shouldDisplayScenarioVideo());
    // The values from here on belong to the account and not to the progress, so they are the same
    // as played() set them.
    EXPECT_EQ(dc().vipPoint(), 60);
    EXPECT_EQ(dc().user_id(), 4711);
    EXPECT_EQ(dc().pass(), "s3cret");
    EXPECT_EQ(dc().pushID5(), 105);
    EXPECT_TRUE(dc().isOfferAppCompleted("com.orbit.app"));
}

TEST_F(DataControllerRestoreTest, ResetStoresTheCustomRaceLockAsItReads) {
    // The reset writes back what the getter answers, not the raw key. At VIP level 5 the mode
    // reads as unlocked, so a stored true becomes false; at level 4 the stored true stays true.
    struct Case {
        int32_t vipLevel;
        bool storedLock;
        bool kept;
    };
    const Case cases[] = {{5, true, false}, {4, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("VIP level " + std::to_string(c.vipLevel));
        vipLevelIs(c.vipLevel);
        prefs().setBool("customizableModeIsLocked", c.storedLock);

        dc().clearAll();

        ASSERT_TRUE(prefs().hasKey("customizableModeIsLocked"));
        // The default is the opposite of the expected value, so a missing key could not pass as a
        // correct one.
        EXPECT_EQ(prefs().getBool("customizableModeIsLocked", !c.kept), c.kept);
    }
}

TEST_F(DataControllerRestoreTest, ResetWritesTheFirstLaunchVersionBackEvenWhenItWasNeverSet) {
    dc().clearAll();

    // The key is written even for an empty version, and the default "-" tells a stored empty text
    // from a missing key.
    EXPECT_TRUE(prefs().hasKey("firstlaunch_check_version"));
    EXPECT_EQ(prefs().getString("firstlaunch_check_version", "-"), "");
}

TEST_F(DataControllerRestoreTest, ResetRaisesNoEvent) {
    played();
    // Level and coins are read so that the store object holds values above the defaults when the
    // reset drops them.
    dc().coins();
    dc().level();
    EventCounts events;

    dc().clearAll();

    EXPECT_EQ(events.total(), 0);
}

// ---- Both

TEST_F(DataControllerRestoreTest, BothPutTheRaceSelectionBackToItsDefaults) {
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"restore", [this] { ASSERT_TRUE(restore(playedSnapshot().dump())); }},
        {"reset", [] { dc().clearAll(); }},
    };
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        moveSelectionAway();
        run();
        EXPECT_TRUE(selectionIsDefault());
    }
}

// ---- Killed part-way

namespace {

namespace fs = std::filesystem;

// The SQLite store, dying right after its n-th change (0: never) the way a killed game process would.
class DyingStore final : public engine::PreferenceStore {
public:
    // The directory belongs to the SQLite store, and dieAt counts from one, so that zero is never
    // reached.
    DyingStore(const std::string& dir, int dieAt) : inner_(dir), dieAt_(dieAt) {}
    int changes = 0;

    bool hasKey(const std::string& key) const override { return inner_.hasKey(key); }
    void deleteKey(const std::string& key) override { change([&] { inner_.deleteKey(key); }); }
    void deleteAll() override { change([&] { inner_.deleteAll(); }); }
    int32_t getInt(const std::string& key, int32_t d) const override { return inner_.getInt(key, d); }
    float getFloat(const std::string& key, float d) const override { return inner_.getFloat(key, d); }
    bool getBool(const std::string& key, bool d) const override { return inner_.getBool(key, d); }
    std::string getString(const std::string& key, const std::string& d) const override { return inner_.getString(key, d); }
    std::vector<int32_t> getIntList(const std::string& key) const override { return inner_.getIntList(key); }
    std::string getProtectedString(const std::string& key, const std::string& d) const override {
        return inner_.getProtectedString(key, d);
    }
    void setInt(const std::string& key, int32_t v) override { change([&] { inner_.setInt(key, v); }); }
    void setFloat(const std::string& key, float v) override { change([&] { inner_.setFloat(key, v); }); }
    void setBool(const std::string& key, bool v) override { change([&] { inner_.setBool(key, v); }); }
    void setString(const std::string& key, const std::string& v) override { change([&] { inner_.setString(key, v); }); }
    void setIntList(const std::string& key, const std::vector<int32_t>& v) override {
        change([&] { inner_.setIntList(key, v); });
    }
    void setProtectedString(const std::string& key, const std::string& v) override {
        change([&] { inner_.setProtectedString(key, v); });
    }
    uint64_t accessCount() const override { return inner_.accessCount(); }
    // Opening and closing a transaction count as changes too. This puts a kill right after the
    // begin, before anything is written, and another right after the commit, when the new state
    // has to be there.
    void beginTransaction() override { change([&] { inner_.beginTransaction(); }); }
    void commitTransaction() override { change([&] { inner_.commitTransaction(); }); }
    void rollbackTransaction() override { change([&] { inner_.rollbackTransaction(); }); }

private:
    template <class F>
    void change(F&& f) {
        // The change goes through first and the kill follows, so the n-th change has reached
        // SQLite but nothing after it has. SIGKILL cannot be caught, so no destructor runs and no
        // open transaction is closed in an orderly way.
        f();
        if (++changes == dieAt_) ::raise(SIGKILL);
    }
    engine::SqlitePreferenceStore inner_;
    int dieAt_;
};

// Every row of the store as text; protected values by what they open to, as their sealing differs each time.
std::map<std::string, std::string> rowsOf(const std::string& dir) {
    // Two ways into the same directory: the store opens the protected values, and a direct
    // connection lists the rows, which gives the keys without knowing them beforehand. The store
    // under test has to be closed by then.
    engine::SqlitePreferenceStore store(dir);
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir + "/prefs.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    // quote() gives each value as an SQL literal, so a number and a text with the same digits stay
    // different.
    sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM prefs", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        const int kind = sqlite3_column_int(q, 1);
        // Rows of kind 6 are read through getProtectedString(); their raw bytes would make two
        // equal states look different. The kind stands in front, so a value stored under another
        // type counts as a change.
        out[key] = std::to_string(kind) + " " +
                   (kind == 6 ? store.getProtectedString(key, "?") : reinterpret_cast<const char*>(sqlite3_column_text(q, 2)));
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

void copyStore(const std::string& from, const std::string& to) {
    // The target is emptied first, because side files that SQLite left there after a kill would
    // otherwise be applied to the fresh copy. All files of the source are copied, not just the
    // database. The source must not be open for writing meanwhile.
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& f : fs::directory_iterator(from)) fs::copy_file(f.path(), to + "/" + f.path().filename().string());
}

}  // namespace

// A kill at any change of a restore or a reset leaves the store holding the old state or the
// new one, whole: never a mix, never the empty store of the wipe.
TEST_F(DataControllerRestoreTest, AKillAtAnyWriteLeavesTheOldOrTheNewStateWhole) {
    // The process id keeps test programs that run at the same time out of each other's
    // directories.
    const fs::path root = fs::temp_directory_path() / ("vantoria-restore-" + std::to_string(::getpid()));
    const std::string before = (root / "before").string(), after = (root / "after").string(), run = (root / "run").string();
    fs::create_directories(before);
    engine::PlayerPrefs::setStore(std::make_unique<engine::SqlitePreferenceStore>(before));
    DataController::resetInstance();
    played();
    const std::string snapshot = snapshotOf(dc()).toJson();
    // The state before, with a different player, so old and new tell apart.
    dc().setPlayerName("Before");
    dc().setTickets(2);
    // Installing a memory store lets go of the SQLite store, so that its files can be read and
    // copied. The same is done after the counting run below.
    engine::PlayerPrefs::setStore(engine::PlayerPrefs::makeMemoryStore());
    const auto oldRows = rowsOf(before);

    const std::pair<const char*, std::function<void()>> operations[] = {
        {"restore", [&snapshot] { EXPECT_TRUE(restore(snapshot)); }},
        {"reset", [] { dc().clearAll(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // The whole run once, counting its changes and keeping the state it ends in.
        copyStore(before, after);
        // Zero means that this run is never killed. It finds out how many changes the operation
        // makes and leaves the finished state in the "after" directory.
        auto counting = std::make_unique<DyingStore>(after, 0);
        DyingStore* counted = counting.get();
        engine::PlayerPrefs::setStore(std::move(counting));
        DataController::resetInstance();
        operation();
        // Has to be read before the next setStore(), which gives up the store that counted points
        // to.
        const int changes = counted->changes;
        engine::PlayerPrefs::setStore(engine::PlayerPrefs::makeMemoryStore());
        const auto newRows = rowsOf(after);
        ASSERT_NE(newRows, oldRows);
        // Makes sure that the loop below really tries a number of places and does not pass because
        // the operation hardly wrote anything.
        ASSERT_GT(changes, 10);

        int sawOld = 0, sawNew = 0;
        // One child process for each change, each starting from a new copy of the old state. The
        // child sets up its store in the same sequence as the counting run, so change n is the
        // same step in both.
        for (int dieAt = 1; dieAt <= changes; ++dieAt) {
            copyStore(before, run);
            // The parent holds only a memory store at this moment. An open SQLite connection must
            // not be carried across a fork, so the child opens its own.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                engine::PlayerPrefs::setStore(std::make_unique<DyingStore>(run, dieAt));
                DataController::resetInstance();
                operation();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // A child that gets through the operation leaves with _exit(0) and fails here, which
            // would mean that it made fewer changes than the counting run.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "change " << dieAt;
            const auto rows = rowsOf(run);
            // A kill before the commit has to give the old rows and a kill after it the new ones.
            // Anything else is a half-done state and is reported with the change at which it
            // arose.
            if (rows == oldRows) ++sawOld;
            else if (rows == newRows) ++sawNew;
            else ADD_FAILURE() << "killed at change " << dieAt << " of " << changes << ": " << rows.size() << " rows, a mix";
        }
        // Both outcomes have to occur. With only old states the commit would never have been
        // reached, and with only new ones the kill would have come too late to show anything.
        EXPECT_GT(sawOld, 0);
        EXPECT_GT(sawNew, 0);
        EXPECT_EQ(sawOld + sawNew, changes);
    }
    // Reached only when no ASSERT above has failed, as a failing one leaves the test at once and
    // the directories stay.
    fs::remove_all(root);
}

// ---- The record's JSON form

TEST(GameSnapshotDataTest, MembersAreWrittenInFieldOrder) {
    // The names and their order are the stored format. A member that is renamed, added or moved
    // makes this test fail, and the spelling has to stay exactly as listed, because the reader
    // looks members up by it.
    const std::vector<std::string> order{
        "UserID", "PlayerName", "Country", "Level", "Coins", "Tickets", "CurrentMissionID", "VipPoint",
        "FirstLaunchVersion", "OfferRateCompleted", "OfferFacebookCompleted", "OfferTwitterCompleted",
        "OfferSigninCompleted", "OfferAppCompleted", "CustomizableModeLocked", "LastSelectedCarModel",
        "purchasedCars", "collectedMissions", "currentRaceIdByLevel", "raceBonusStateByLevel",
        "shouldDisplayTutorialForControls", "shouldDisplayTutorialForHighSpeed", "shouldDisplayTutorialForFrontLift",
        "shouldDisplayTutorialForNitro", "shouldDisplayScenarioVideo", "shouldDisplayTrainerForScenario",
        "shouldDisplayTrainerForFirstMotoBuy", "shouldDisplayFirstRaceFromGarage", "shouldDisplayTrainerForMap",
        "shouldDisplayFirstRaceFromMap", "shouldDisplayTrainerForFreeMode", "shouldDisplayTrainerForPoliceMode",
        "shouldDisplayRaceForPoliceMode", "shouldDisplayTrainerForCustomizableMode",
        "shouldDisplayTrainerForOnlineMode", "shouldDisplayTrainerForCaseOpen", "shouldDisplayTrainerForPolice",
        "shouldDisplayTrainerForUpgrade", "shouldDisplayTrainerForFinalRace", "shouldDisplayTrainerForTheEnd",
        "shouldDisplayTutorialForGangSelect", "shouldDisplayTrainerForFreeMod", "controlTutorialStpes"};
    // The ordered type is needed here, as plain nlohmann::json sorts its keys and would hide the
    // order that was written.
    const OrderedJson j = OrderedJson::parse(GameSnapshotData{}.toJson());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, order);
}

TEST(GameSnapshotDataTest, TheLevelIsANumberWithAFraction) {
    // A float widened to double would print 2.1 as 2.0999999046325684, so the short form has to be
    // chosen for the float itself. A whole level keeps its ".0", and the comma at the end of each
    // text shows that no further digits follow.
    const std::pair<float, const char*> cases[] = {
        {1.0f, "\"Level\":1.0,"}, {2.1f, "\"Level\":2.1,"}, {3.5f, "\"Level\":3.5,"}, {12.125f, "\"Level\":12.125,"}};
    for (const auto& [level, written] : cases) {
        GameSnapshotData s;
        s.Level = level;
        const std::string text = s.toJson();
        EXPECT_NE(text.find(written), std::string::npos) << text;
        auto back = GameSnapshotData::fromJson(text);
        ASSERT_TRUE(back);
        // Exact equality is meant: the short text has to read back as the very same float.
        EXPECT_EQ(back->Level, level);
    }
}

TEST(GameSnapshotDataTest, MapsAreObjectsKeyedByTextAndReadBackTheSame) {
    GameSnapshotData s;
    // The vesper stands before the kestrel on purpose, so that sorting the bikes by name would be
    // noticed. Maps are keyed by the number of the enumeration, so Desert2 is written as "6".
    s.purchasedCars = {{"vesper", true}, {"kestrel", false}};
    s.collectedMissions = {{7, true}, {12, false}};
    s.currentRaceIdByLevel = std::map<LevelType, int32_t>{{LevelType::Village, 5}, {LevelType::Desert2, -1}};
    s.raceBonusStateByLevel = {{"Village_race3_bonus", true}};
    const std::string text = s.toJson();
    EXPECT_NE(text.find("\"purchasedCars\":{\"vesper\":true,\"kestrel\":false}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"collectedMissions\":{\"7\":true,\"12\":false}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"currentRaceIdByLevel\":{\"0\":5,\"6\":-1}"), std::string::npos) << text;

    auto back = GameSnapshotData::fromJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), text);

    // An empty optional has to come back empty and not as a map without entries, since a restore
    // locks all maps in the first case.
    s.currentRaceIdByLevel.reset();
    back = GameSnapshotData::fromJson(s.toJson());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->currentRaceIdByLevel.has_value());
}

TEST(GameSnapshotDataTest, RaceBonusKeysReadBackInTheStoresOneForm) {
    const std::string text = GameSnapshotData{}.toJson();
    OrderedJson j = OrderedJson::parse(text);
    // Village_race3 and Village_race3_bonus name the same race, so they end up as one entry with
    // the value true. City_race2 gets its ending. The key with a double ending is passed on as it
    // is, and it is LoadGame() that refuses it later.
    j["raceBonusStateByLevel"] = {{"Village_race3", true},        {"Village_race3_bonus", false},
                                  {"Desert_race1_bonus", true},   {"City_race2", false},
                                  {"Winter_race1_bonus_bonus", true}};

    auto back = GameSnapshotData::fromJson(j.dump());

    ASSERT_TRUE(back);
    const std::vector<std::pair<std::string, bool>> expected{{"Village_race3_bonus", true},
                                                             {"Desert_race1_bonus", true},
                                                             {"City_race2_bonus", false},
                                                             {"Winter_race1_bonus_bonus", true}};
    EXPECT_EQ(back->raceBonusStateByLevel, expected);
}

TEST(GameSnapshotDataTest, TheBytesAreTheTextAsLowByteFirstCodeUnits) {
    GameSnapshotData s;
    // The two bytes C3 BC are the UTF-8 form of the u-umlaut. The escape ends at the r because
    // that is no hex digit; a letter from a to f there would be taken as part of it.
    s.PlayerName = "J\xC3\xBCrgen";
    const std::vector<uint8_t> bytes = s.toBytes();
    const std::string text = s.toJson();
    // Every character but the u-umlaut is one byte of the text and one code unit.
    ASSERT_EQ(bytes.size(), 2 * (text.size() - 1));
    // The low byte comes first, so the opening brace is followed by a zero.
    EXPECT_EQ(bytes[0], '{');
    EXPECT_EQ(bytes[1], 0);
    auto back = GameSnapshotData::fromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PlayerName, s.PlayerName);
    EXPECT_EQ(back->toJson(), text);

    engine::Debug::clear();
    std::vector<uint8_t> odd = bytes;
    // An odd number of bytes cannot be split into code units, so the input is refused and logged
    // like any other bad snapshot, not read up to the last full unit.
    odd.pop_back();
    EXPECT_FALSE(GameSnapshotData::fromBytes(odd));
    EXPECT_TRUE(engine::Debug::contains(kRejected));
}
