/*
 * Checks how a player's progress leaves for a cloud save and comes back, with the kit and the
 * popups replaced by recorders. SetUp fills CloudSave::kit() and CloudSaveHooks with lambdas that
 * append to calls, saves and popups; a test then calls CloudSave directly or raises
 * KestronaManager events and reads those lists. On the way out, makeSnapshot gathers the progress
 * into a record that becomes UTF-16LE JSON; on the way back, restore turns such bytes into stored
 * progress. This state is reached through statics, so a test that plays a fresh device swaps the
 * preference store and resets DataController before it restores.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "core/RacingController.h"
#include "core/SnapshotData.h"
#include "menus/CloudSave.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/TextEncoding.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsManager.h"
#include "services/KestronaManager.h"
#include "support/EngineFixture.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// One popup as the flows asked for it: openPopup starts an entry and addPopupButton adds to the
// last entry, so the buttons keep the order in which they were added. An empty action means that
// the caller gave the button nothing to run.
struct Popup {
    std::string title;
    std::string message;
    struct Button {
        std::string caption;
        std::function<void()> action;
        bool yellow;
    };
    std::vector<Button> buttons;
};

// The arguments of one kit.SaveSnapshot call, copied so that a test can still read them after the
// flow has returned.
struct SaveCall {
    std::string name;
    bool createIfMissing;
    std::vector<uint8_t> data;
    std::string description;
};

// The order of the members in the saved JSON, in the record's own spelling, "controlTutorialStpes"
// included. Tests compare the whole list, so adding, renaming or moving a member of the record
// fails them until this list follows.
const std::vector<std::string> kFieldOrder{
    "UserID", "PlayerName", "Country", "Level", "Coins", "Tickets", "CurrentMissionID", "VipPoint",
    "FirstLaunchVersion", "OfferRateCompleted", "OfferFacebookCompleted", "OfferTwitterCompleted",
    "OfferSigninCompleted", "OfferAppCompleted", "CustomizableModeLocked", "LastSelectedCarModel", "purchasedCars",
    "collectedMissions", "currentRaceIdByLevel", "raceBonusStateByLevel", "shouldDisplayTutorialForControls",
    "shouldDisplayTutorialForHighSpeed", "shouldDisplayTutorialForFrontLift", "shouldDisplayTutorialForNitro",
    "shouldDisplayScenarioVideo", "shouldDisplayTrainerForScenario", "shouldDisplayTrainerForFirstMotoBuy",
    "shouldDisplayFirstRaceFromGarage", "shouldDisplayTrainerForMap", "shouldDisplayFirstRaceFromMap",
    "shouldDisplayTrainerForFreeMode", "shouldDisplayTrainerForPoliceMode", "shouldDisplayRaceForPoliceMode",
    "shouldDisplayTrainerForCustomizableMode", "shouldDisplayTrainerForOnlineMode", "shouldDisplayTrainerForCaseOpen",
    "shouldDisplayTrainerForPolice", "shouldDisplayTrainerForUpgrade", "shouldDisplayTrainerForFinalRace",
    "shouldDisplayTrainerForTheEnd", "shouldDisplayTutorialForGangSelect", "shouldDisplayTrainerForFreeMod",
    "controlTutorialStpes"};

class CloudSaveTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use these
        // controllers without checking for null first.
        ASSERT_NE(engine::Instantiate("Data/ApplicationController"), nullptr);
        ASSERT_NE(engine::Instantiate("Data/RacingController"), nullptr);
        sound = engine::Instantiate("Data/MenuSoundController")->GetComponent<MenuSoundController>();
        engine::GameObject::create("MissionsManager")->AddComponent<MissionsManager>();
        ASSERT_NE(MissionsManager::instance(), nullptr);
        step();

        // The hooks are global but capture this fixture, so they are usable only while the test
        // object lives. Each test installs its own set here.
        CloudSave::Kit& kit = CloudSave::kit();
        // Reads the member when it is called, so a test can still flip signedIn after SetUp.
        kit.IsSignedIn = [this] { return signedIn; };
        kit.SignIn = [this] { calls.push_back("SignIn"); };
        kit.ShowSnapshotList = [this](int32_t shown, const std::string& title, bool add, bool remove) {
            // Name and arguments go into one string, so a single comparison of calls checks what
            // was called, with which values and in which order. A list that allowed adding but not
            // deleting would read "ShowSnapshotList(5, title, add, -)".
            calls.push_back("ShowSnapshotList(" + std::to_string(shown) + ", " + title + ", " + (add ? "add" : "-") +
                            ", " + (remove ? "delete" : "-") + ")");
        };
        kit.SaveSnapshot = [this](const std::string& name, bool create, const std::vector<uint8_t>& data,
                                  const std::string& description) {
            calls.push_back("SaveSnapshot");
            saves.push_back({name, create, data, description});
        };
        kit.LoadSnapshot = [this](const std::string& name) { calls.push_back("LoadSnapshot(" + name + ")"); };
        CloudSaveHooks::openPopup = [this](const std::string& title, const std::string& message) {
            popups.push_back({title, message, {}});
        };
        CloudSaveHooks::addPopupButton = [this](const std::string& caption, std::function<void()> action, bool yellow) {
            // back() on an empty vector is undefined, so a button that arrives before its popup is
            // reported here instead. The ASSERT leaves only this lambda, not the test.
            ASSERT_FALSE(popups.empty());
            popups.back().buttons.push_back({caption, std::move(action), yellow});
        };
    }

    static DataController& dc() { return *DataController::instance(); }
    static engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }

    // A player some way into the career.
    static void played() {
        DataController& d = dc();
        d.setUser_id(4711);
        d.setPlayerName("Rhea");
        d.setPlayerCountry("PT");
        d.setLevel(7.25f);
        // Adds to the balance instead of setting it: a new player's 28000 coins become 29234, the
        // number that the description and the restore are checked against.
        d.addCoins(1234, CoinTransactionType::QUEST);
        d.setTickets(9);
        d.setCurrentMissionId(12);
        d.setVipPoint(60);
        prefs().setString("firstlaunch_check_version", "1.4.11");
        d.setOfferRateCompleted(true);
        d.setOfferTwitterCompleted(true);
        d.setOfferAppCompleted("com.orbit.app");
        d.setCustomizableModeLocked(false);
        d.setCarPurchased("bike02", true);
        d.setLastSelectedCarModel("bike02");
        // Collected missions are marked in the manager's own list, so MissionsManager must already
        // hold at least seven entries for index 6 to exist.
        MissionsManager::instance()->missions[2].setIsCollected(true);
        MissionsManager::instance()->missions[6].setIsCollected(true);
        // Village and Desert stand past race 0, which is what lets the bonuses set below into the
        // snapshot. A map still at race 0 has its bonuses left out.
        d.setCurrentRaceIdForLevel(LevelType::Village, 5);
        d.setCurrentRaceIdForLevel(LevelType::Desert, 3);
        d.setCurrentRaceIdForLevel(LevelType::Winter, 0);
        d.setRaceBonusState(LevelType::Village, 1, true);
        d.setRaceBonusState(LevelType::Village, 4, true);
        d.setRaceBonusState(LevelType::Desert, 2, true);
        d.setShouldDisplayTutorialForControls(false);
        d.setShouldDisplayTrainerForFreeMode(false);
        d.setShouldDisplayFirstRaceFromMap(true);
        d.setShouldDisplayTutorialForGangSelect(false);
        prefs().setInt("tutorialStep", 4);
    }

    // Bytes that do not decode become "?", which cannot equal a record's JSON, so a broken
    // encoding shows up as a plain mismatch.
    static std::string text(const std::vector<uint8_t>& bytes) { return engine::fromUtf16LE(bytes).value_or("?"); }
    static std::vector<std::string> memberOrder(const std::string& json) {
        std::vector<std::string> keys;
        // Plain nlohmann::json sorts its keys, which would hide the order being checked;
        // ordered_json keeps them as they stand in the text.
        const OrderedJson j = OrderedJson::parse(json);
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
        return keys;
    }
    static bool logMentions(const std::string& fragment) { return engine::Debug::contains(fragment); }

    bool signedIn = true;
    std::vector<std::string> calls;
    std::vector<SaveCall> saves;
    std::vector<Popup> popups;
    MenuSoundController* sound = nullptr;
};

// The button goes by ApplicationData::isLoggedIn and not by the kit's IsSignedIn: signedIn is
// still true here, yet the first click calls SignIn. That click does not go on to the list, so the
// second one is needed to show it.
TEST_F(CloudSaveTest, TheButtonSignsInFirstAndThenShowsTheSavedGames) {
    CloudSave cloud;
    ApplicationData::isLoggedIn = false;
    cloud.buttonSaveGameClicked();
    EXPECT_EQ(calls, std::vector<std::string>{"SignIn"});
    EXPECT_FALSE(logMentions("SnapShotList Shown"));

    calls.clear();
    ApplicationData::isLoggedIn = true;
    cloud.buttonSaveGameClicked();
    EXPECT_EQ(calls, std::vector<std::string>{"ShowSnapshotList(5, Vantoria2 Progress, add, delete)"});
    EXPECT_TRUE(logMentions("SnapShotList Shown"));
}

// Unlike the button, this flow asks the kit whether the player is signed in. It has to stop before
// any record is handed over; a SaveSnapshot entry in calls would break the comparison.
TEST_F(CloudSaveTest, ANewSaveWhileSignedOutOnlyAsksToSignIn) {
    CloudSave cloud;
    signedIn = false;
    cloud.snapshotListUserRequestedNewSnapshotEvent();

    EXPECT_EQ(calls, std::vector<std::string>{"SignIn"});
    EXPECT_TRUE(popups.empty());
}

TEST_F(CloudSaveTest, ANewSaveHandsTheKitTheRecordAndSaysOnlyThatTheSaveWasAskedFor) {
    played();
    CloudSave cloud;
    // The save's name contains the local clock's ticks. Comparing it with a reading taken
    // beforehand works only while the clock stands still between the two.
    const int64_t ticks = engine::Clock::localTicks();

    cloud.snapshotListUserRequestedNewSnapshotEvent();

    ASSERT_EQ(saves.size(), 1u);
    const SaveCall& save = saves[0];
    const std::string prefix = "File-" + std::to_string(ticks) + "-";
    // rfind with position 0 can match only at the start, so this is a "starts with" test. If the
    // ticks were 5, "File-5-1234" would pass, since the part after the prefix must be a number
    // from 1000 to 9998, both included.
    ASSERT_EQ(save.name.rfind(prefix, 0), 0u) << save.name;
    const int number = std::stoi(save.name.substr(prefix.size()));
    EXPECT_GE(number, 1000);
    EXPECT_LE(number, 9998);
    EXPECT_TRUE(save.createIfMissing);
    // The coins are the 28000 of a new player plus the 1234 that played() adds.
    EXPECT_EQ(save.description, "Player:Rhea, Level:7.25, 29234 Coin, 9Ticket");
    EXPECT_EQ(save.data.size() % 2, 0u);
    // The record is built a second time and compared as text. That holds because asking for a save
    // changes nothing that the record is made from.
    EXPECT_EQ(text(save.data), CloudSave::makeSnapshot().toJson());
    EXPECT_EQ(memberOrder(text(save.data)), kFieldOrder);

    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "");
    EXPECT_EQ(popups[0].message, "Your progress is being saved.");
    ASSERT_EQ(popups[0].buttons.size(), 1u);
    EXPECT_EQ(popups[0].buttons[0].caption, "OK");
    EXPECT_TRUE(popups[0].buttons[0].yellow);
    EXPECT_FALSE(popups[0].buttons[0].action);

    // The record never goes to the log.
    EXPECT_TRUE(logMentions("Saved data: " + std::to_string(save.data.size()) + " bytes"));
    // The player's name and a member name serve as probes: if the record's text reached the log,
    // they would turn up there. Only its size in bytes may be logged.
    EXPECT_FALSE(logMentions("Rhea"));
    EXPECT_FALSE(logMentions("UserID"));
}

// Handing the data to the kit gives only "is being saved"; "has been saved" waits for the kit's
// own report. Merging the two messages would promise the player a save that may still fail.
TEST_F(CloudSaveTest, TheSaveIsCalledCompletedOnlyWhenTheKitReportsIt) {
    CloudSave cloud;
    cloud.saveSnapshotSucceeded();

    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].message, "Your progress has been saved.");
    ASSERT_EQ(popups[0].buttons.size(), 1u);
    EXPECT_TRUE(popups[0].buttons[0].yellow);
}

TEST_F(CloudSaveTest, TheDescriptionNamesPlayerLevelCoinsAndTickets) {
    struct Case {
        const char* name;
        float level;
        int32_t coins;
        int32_t tickets;
        const char* description;
    };
    // The level is written without padding: 12.0f gives "12", while 2.1234567f is rounded to
    // "2.123457". An empty name leaves its place blank and the rest of the text stays the same.
    const Case cases[] = {
        {"R1", 2.5f, 28000, 3, "Player:R1, Level:2.5, 28000 Coin, 3Ticket"},
        {"Kai", 12.0f, 0, 0, "Player:Kai, Level:12, 0 Coin, 0Ticket"},
        {"", 2.1234567f, 5, 11, "Player:, Level:2.123457, 5 Coin, 11Ticket"},
    };
    for (const Case& c : cases) {
        GameSnapshotData s;
        s.PlayerName = c.name;
        s.Level = c.level;
        s.Coins = c.coins;
        s.Tickets = c.tickets;
        EXPECT_EQ(CloudSave::description(s), c.description);
    }
}

TEST_F(CloudSaveTest, ANewPlayerSavesEveryBikeMissionAndMapButNoBonus) {
    const GameSnapshotData s = CloudSave::makeSnapshot();
    const OrderedJson j = OrderedJson::parse(s.toJson());

    EXPECT_EQ(memberOrder(s.toJson()), kFieldOrder);
    EXPECT_EQ(j["raceBonusStateByLevel"], OrderedJson::object());
    // A new player's record still has one entry per bike in the catalogue, in catalogue order, so
    // its size does not depend on what was bought.
    EXPECT_EQ(j["purchasedCars"].size(), ApplicationData::instance()->cars.size());
    EXPECT_EQ(j["purchasedCars"].begin().key(), ApplicationData::instance()->cars.front().model);
    EXPECT_EQ(j["collectedMissions"].size(), 100u);
    // One map starts at race 0 and the others at -1. ordered_json compares members in sequence, so
    // this also fixes the order in which the maps are written.
    EXPECT_EQ(j["currentRaceIdByLevel"],
              OrderedJson::parse(R"({"0":0,"1":-1,"2":-1,"3":-1,"4":-1,"5":-1,"6":-1})"));
    EXPECT_EQ(j["LastSelectedCarModel"], "");
    EXPECT_EQ(j["controlTutorialStpes"], 1);
}

// Village is at race 2, so its bonuses count: race 0 and race 7 are written, race 1 is false and
// left out, and race 40 is not in the catalogue. Race 7 lies ahead of the current race and is
// saved all the same. Desert at 0 and City at -1 contribute nothing, although a bonus is set for
// each.
TEST_F(CloudSaveTest, OnlyMapsPastTheirFirstRaceCarryBonusesAndOnlyRacesOfTheCatalogue) {
    DataController& d = dc();
    d.setCurrentRaceIdForLevel(LevelType::Village, 2);
    d.setRaceBonusState(LevelType::Village, 0, true);
    d.setRaceBonusState(LevelType::Village, 1, false);
    d.setRaceBonusState(LevelType::Village, 7, true);
    d.setRaceBonusState(LevelType::Village, 40, true);  // no such race
    d.setCurrentRaceIdForLevel(LevelType::Desert, 0);
    d.setRaceBonusState(LevelType::Desert, 0, true);
    d.setCurrentRaceIdForLevel(LevelType::City, -1);
    d.setRaceBonusState(LevelType::City, 3, true);

    const GameSnapshotData s = CloudSave::makeSnapshot();

    const std::vector<std::pair<std::string, bool>> expected{{"Village_race0_bonus", true},
                                                             {"Village_race7_bonus", true}};
    EXPECT_EQ(s.raceBonusStateByLevel, expected);
}

TEST_F(CloudSaveTest, WhatTheCataloguesDoNotKnowIsNotSaved) {
    DataController& d = dc();
    d.setLastSelectedCarModel("ghostrider");
    d.setCurrentRaceIdForLevel(LevelType::Desert, 42);
    d.setRaceBonusState(LevelType::Desert, 2, true);
    // Gives the fourth Village race an id that does not fit its place in the list. Neither the
    // bonus stored under 3 nor the one under 99 may then be saved, while the map's progress of 5
    // still is.
    RacingController::instance()->getMapFromLevelType(LevelType::Village)->races[3].id = 99;
    d.setCurrentRaceIdForLevel(LevelType::Village, 5);
    d.setRaceBonusState(LevelType::Village, 3, true);
    d.setRaceBonusState(LevelType::Village, 99, true);

    const GameSnapshotData s = CloudSave::makeSnapshot();

    EXPECT_EQ(s.LastSelectedCarModel, "");
    ASSERT_TRUE(s.currentRaceIdByLevel.has_value());
    // Race 42 lies beyond Desert's 9 races, so the map is left out of the progress instead of
    // being cut to a valid number, and its bonus for race 2 goes with it.
    EXPECT_EQ(s.currentRaceIdByLevel->count(LevelType::Desert), 0u);
    EXPECT_EQ(s.currentRaceIdByLevel->at(LevelType::Village), 5);
    EXPECT_TRUE(s.raceBonusStateByLevel.empty());
    EXPECT_TRUE(logMentions("Desert is at race 42 of 9"));
    // Such a record still restores.
    EXPECT_TRUE(GameSnapshotData::fromBytes(s.toBytes()).has_value());
}

TEST_F(CloudSaveTest, APlayedProfileComesBackFromItsSnapshotWithTheSameValues) {
    played();
    const GameSnapshotData saved = CloudSave::makeSnapshot();
    const std::string savedText = saved.toJson();
    const std::vector<uint8_t> bytes = saved.toBytes();
    // Two bytes for each character also rules out a byte order mark in front of the text.
    ASSERT_EQ(bytes.size(), 2 * savedText.size());  // the text is plain ASCII here

    // On a fresh device.
    engine::PlayerPrefs::useMemoryStore();
    DataController::resetInstance();
    // Pins the starting balance so that the later 29234 proves something: restoring sets the
    // coins, whereas adding them would give 28000 + 29234 = 57234.
    ASSERT_EQ(dc().coins(), 28000);

    ASSERT_TRUE(CloudSave::restore(bytes));

    EXPECT_TRUE(engine::SceneManager::loadPending());
    const std::string restoredText = CloudSave::makeSnapshot().toJson();
    EXPECT_EQ(restoredText, savedText);
    EXPECT_EQ(memberOrder(restoredText), kFieldOrder);
    EXPECT_TRUE(dc().getRaceBonusState(LevelType::Village, 4));
    // The saved key already ends in "_bonus". Restoring must not append the ending again, or the
    // bonus would land under a key that getRaceBonusState does not look up.
    EXPECT_FALSE(prefs().hasKey("Village_race4_bonus_bonus"));
    EXPECT_EQ(dc().coins(), 29234);
    EXPECT_FLOAT_EQ(dc().level(), 7.25f);
    EXPECT_FALSE(logMentions("Rhea"));
}

// A map's progress around its race count: every race won (the count itself) is saved and comes
// back finished on a fresh device; one past it is no race, and the map restores at its start.
TEST_F(CloudSaveTest, AFinishedMapComesBackFinishedFromItsSnapshot) {
    // Taken from the catalogue so that the limits move with it. With 9 races, progress 8 and 9 are
    // saved and 10 is dropped.
    const int32_t count =
        static_cast<int32_t>(RacingController::instance()->getMapFromLevelType(LevelType::Desert)->races.size());
    struct Case {
        int32_t progress;
        bool saved;
    };
    for (const Case c : {Case{count - 1, true}, Case{count, true}, Case{count + 1, false}}) {
        SCOPED_TRACE(c.progress);
        // Runs on top of what the previous pass restored, so the coins grow from pass to pass.
        // Only race progress is compared here, and played() sets that afresh.
        played();
        dc().setCurrentRaceIdForLevel(LevelType::Desert, c.progress);
        const GameSnapshotData s = CloudSave::makeSnapshot();
        ASSERT_TRUE(s.currentRaceIdByLevel);
        EXPECT_EQ(s.currentRaceIdByLevel->count(LevelType::Desert), c.saved ? 1u : 0u);

        engine::PlayerPrefs::useMemoryStore();
        DataController::resetInstance();
        ASSERT_TRUE(CloudSave::restore(s.toBytes()));
        EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Desert), c.saved ? c.progress : 0);
        EXPECT_EQ(dc().getCurrentRaceIdForLevel(LevelType::Village), 5) << "the other maps come back too";
    }
}

TEST_F(CloudSaveTest, ABonusSavedWithoutItsEndingIsNeitherLostNorDoubled) {
    played();
    OrderedJson j = OrderedJson::parse(CloudSave::makeSnapshot().toJson());
    // Covers both spellings of a bonus key. "Village_race1" lacks the ending and must be stored
    // with it, "Village_race4_bonus" must be stored unchanged, and Desert's race 2 comes under
    // both spellings, false and then true, and has to end up true.
    j["raceBonusStateByLevel"] = {{"Village_race1", true}, {"Village_race4_bonus", true}, {"Desert_race2", false},
                                  {"Desert_race2_bonus", true}};
    engine::PlayerPrefs::useMemoryStore();
    DataController::resetInstance();

    ASSERT_TRUE(CloudSave::restore(engine::toUtf16LE(j.dump())));

    EXPECT_TRUE(dc().getRaceBonusState(LevelType::Village, 1));
    EXPECT_TRUE(dc().getRaceBonusState(LevelType::Village, 4));
    EXPECT_TRUE(dc().getRaceBonusState(LevelType::Desert, 2));
    for (const char* doubled : {"Village_race1_bonus_bonus", "Village_race4_bonus_bonus", "Desert_race2_bonus_bonus"})
        EXPECT_FALSE(prefs().hasKey(doubled)) << doubled;
    const std::vector<std::pair<std::string, bool>> written{
        {"Village_race1_bonus", true}, {"Village_race4_bonus", true}, {"Desert_race2_bonus", true}};
    EXPECT_EQ(CloudSave::makeSnapshot().raceBonusStateByLevel, written);
}

TEST_F(CloudSaveTest, TheKitsAnswersReachTheFlowsOnlyWhileListening) {
    auto cloud = std::make_unique<CloudSave>();
    KestronaTools::SnapshotMetadata meta;
    meta.Name = "File-1-2";
    // Raises each event once, so a flow that ran twice would show as a doubled entry in calls or
    // popups.
    auto answerAll = [&] {
        KestronaManager::snapshotListUserRequestedNewSnapshotEvent.raise();
        KestronaManager::snapshotListUserSelectedSnapshotEvent.raise(meta);
        KestronaManager::loadSnapshotSucceededEvent.raise(KestronaTools::Snapshot{});
        KestronaManager::loadSnapshotFailedEvent.raise("7");
    };

    answerAll();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(popups.empty());

    cloud->listen();
    // A second listen() must not subscribe again; otherwise every event would run its flow twice,
    // giving four calls and six popups instead of two and three.
    cloud->listen();
    answerAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"SaveSnapshot", "LoadSnapshot(File-1-2)"}));
    EXPECT_EQ(popups.size(), 3u);

    calls.clear();
    popups.clear();
    cloud->stopListening();
    answerAll();
    cloud->listen();
    // Destroyed while still listening: the destructor has to unsubscribe, or the next raise would
    // call into a deleted object.
    cloud.reset();
    answerAll();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(popups.empty());
}

TEST_F(CloudSaveTest, ALoadedSavedGameAsksFirstAndTheResetReplacesTheProgress) {
    played();
    const std::vector<uint8_t> bytes = CloudSave::makeSnapshot().toBytes();
    engine::PlayerPrefs::useMemoryStore();
    DataController::resetInstance();
    // The music has to be playing first, otherwise the check that a loaded game stops it would
    // pass without proving anything.
    MenuSoundController::startMenuMusic();
    ASSERT_TRUE(sound->menuMusicSource->isPlaying());
    CloudSave cloud;
    cloud.listen();
    KestronaTools::Snapshot snapshot;
    snapshot.Data = bytes;

    KestronaManager::loadSnapshotSucceededEvent.raise(snapshot);

    EXPECT_FALSE(sound->menuMusicSource->isPlaying());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Warning");
    EXPECT_EQ(popups[0].message, "Your progress on this device will be replaced by the saved game. Continue?");
    ASSERT_EQ(popups[0].buttons.size(), 2u);
    EXPECT_EQ(popups[0].buttons[0].caption, "Cancel");
    EXPECT_FALSE(popups[0].buttons[0].yellow);
    EXPECT_FALSE(popups[0].buttons[0].action);
    EXPECT_EQ(popups[0].buttons[1].caption, "Reset");
    EXPECT_TRUE(popups[0].buttons[1].yellow);
    ASSERT_TRUE(popups[0].buttons[1].action);
    // Nothing changes until the player confirms.
    EXPECT_EQ(dc().playerName(), "");
    EXPECT_FALSE(engine::SceneManager::loadPending());

    // Runs the Reset button by hand, as a tap would. Until this point the loaded bytes have only
    // been held for the question, and cloud is still alive while the action runs.
    popups[0].buttons[1].action();

    EXPECT_EQ(dc().playerName(), "Rhea");
    EXPECT_TRUE(engine::SceneManager::loadPending());
    EXPECT_TRUE(logMentions("Loaded data: " + std::to_string(bytes.size()) + " bytes"));
    EXPECT_FALSE(logMentions("Rhea"));
}

// The bytes have to be checked in full before anything is written. Each case breaks one layer,
// from byte count and encoding through JSON to the value of a single member, and must leave the
// record, the store and the scene as they were.
TEST_F(CloudSaveTest, ASavedGameThatIsNoRecordChangesNothing) {
    played();
    OrderedJson valid = OrderedJson::parse(CloudSave::makeSnapshot().toJson());
    // Replaces one value in a copy of a valid record. The other members stay correct, so a refusal
    // can only come from that one.
    auto edited = [&](const char* key, OrderedJson value) {
        OrderedJson j = valid;
        j[key] = std::move(value);
        return engine::toUtf16LE(j.dump());
    };
    const std::string validText = valid.dump();
    std::vector<uint8_t> oneUnitShort = engine::toUtf16LE(validText);
    // Takes off a single byte, which leaves half a UTF-16 code unit at the end.
    oneUnitShort.pop_back();
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"an odd byte count", oneUnitShort},
        {"an unpaired surrogate", {'{', 0, 0x00, 0xD8, '}', 0}},
        {"no bytes", {}},
        {"text that is no JSON", engine::toUtf16LE("Player:Rhea")},
        {"JSON of something else", engine::toUtf16LE("[1,2,3]")},
        {"the text as UTF-8 bytes", std::vector<uint8_t>(validText.begin(), validText.end())},
        {"negative coins", edited("Coins", -5)},
        {"coins as text", edited("Coins", "lots")},
    };
    // A key that belongs to no member of the record. It would vanish if restore cleared the store
    // before it had checked the bytes.
    prefs().setString("sentinel", "kept");
    const std::string before = CloudSave::makeSnapshot().toJson();
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Empties the log so that the rejection message has to come from this case and not from an
        // earlier one.
        engine::Debug::clear();

        EXPECT_FALSE(CloudSave::restore(bytes));

        EXPECT_EQ(CloudSave::makeSnapshot().toJson(), before);
        EXPECT_EQ(prefs().getString("sentinel", ""), "kept");
        EXPECT_FALSE(engine::SceneManager::loadPending());
        EXPECT_TRUE(logMentions("Cloud snapshot rejected, nothing restored"));
        EXPECT_FALSE(logMentions("Rhea"));
    }
}

TEST_F(CloudSaveTest, AFailedLoadShowsTheKitsErrorCode) {
    CloudSave cloud;
    cloud.LoadSnapshotFailed("4012");

    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].message, "Error code:4012");
    ASSERT_EQ(popups[0].buttons.size(), 1u);
    EXPECT_EQ(popups[0].buttons[0].caption, "OK");
    EXPECT_TRUE(popups[0].buttons[0].yellow);
}

// Resetting the hooks removes the popup recorders but leaves the kit in place, so the save still
// arrives in saves. A missing popup is logged and must not stop the flow.
TEST_F(CloudSaveTest, WithoutAPopupTheFlowsStillRunAndSaySo) {
    CloudSaveHooks::reset();
    CloudSave cloud;
    cloud.snapshotListUserRequestedNewSnapshotEvent();

    EXPECT_EQ(saves.size(), 1u);
    EXPECT_TRUE(logMentions("CloudSave: no popup to show"));
}

}  // namespace
