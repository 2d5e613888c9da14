/*
 * Pins down the exact keys and text forms in which DataController saves its state, and the values
 * it answers with when nothing is stored. Tests write through a setter and read the raw store
 * through prefs(), or put raw text there and read it back through a getter. The fixture gives each
 * test an empty store and a clock at 03:00 local time on 2026-01-01, on which many expected dates
 * depend. Rentals and purchases pass through the static hooks freeCarHoursLeft and onCarPurchased,
 * which the fixture restores afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

class DataControllerKeysTest : public DataControllerFixture {};

// Pairs a key with one call that must create it; std::function lets setters with different
// arguments share one table.
struct KeyCase {
    const char* key;  // exactly as it must appear in the store
    std::function<void(DataController&)> write;
};

TEST_F(DataControllerKeysTest, EveryWriterUsesItsLiteralKey) {
    // The keys are written out instead of being built from enum names, so a change in how
    // DataController composes them shows up here; values saved under an old key would no longer be
    // found. Only the presence of the key is checked, not its value. Race 12 in City must give
    // City_race12_bonus, while race 7 in Winter2 gives Winter2_7_loseRaceCount.
    const KeyCase cases[] = {
        // Fixed keys whose text differs from the property's name.
        {"ticketCount", [](DataController& d) { d.setTickets(2); }},
        {"playerLevel", [](DataController& d) { d.setLevel(1.5f); }},
        {"playerVipPoint", [](DataController& d) { d.setVipPoint(1); }},
        {"lastSelectedGameMode", [](DataController& d) { d.setSelectedGameType(GameType::Police); }},
        {"customizableModeRaceType", [](DataController& d) { d.setCustomizableModeRaceMode(RaceMode::Timed); }},
        {"customizableModeIsLocked", [](DataController& d) { d.setCustomizableModeLocked(false); }},
        {"customizableModeIsTried", [](DataController& d) { d.setCustomizableModeTried(true); }},
        {"sfx", [](DataController& d) { d.setSfxVolume(0.2f); }},
        {"music", [](DataController& d) { d.setMusicVolume(0.2f); }},
        {"name", [](DataController& d) { d.setPlayerName("Rook"); }},
        {"user_id", [](DataController& d) { d.setUser_id(5); }},
        {"pushID4", [](DataController& d) { d.setPushID4(44); }},
        {"interstitialImpressions", [](DataController& d) { d.setAdImpressions(1); }},
        {"interstitialClicks", [](DataController& d) { d.setAdClicks(1); }},
        {"multiplayerMap3WonCount", [](DataController& d) { d.setMultiplayerMap3WonCount(1); }},
        {"offerFBComplete", [](DataController& d) { d.setOfferFacebookCompleted(true); }},
        {"offerGoogleComplete", [](DataController& d) { d.setOfferSigninCompleted(true); }},
        {"offerApp", [](DataController& d) { d.setOfferAppCompleted("com.example.one"); }},
        {"purchasedSKUS", [](DataController& d) { d.addPurchasedSKU("sc001"); }},
        {"scenarioVideo", [](DataController&) { DataController::setShouldDisplayScenarioVideo(false); }},
        {"firstMotoBuy", [](DataController& d) { d.setShouldDisplayTrainerForFirstMotoBuy(false); }},
        {"trainingOnlineModeMap", [](DataController& d) { d.setShouldDisplayTutorialForOnlineModeMap(true); }},
        {"nextFremiumCaseWithAdDate",
         [](DataController& d) {
             d.setNextFremiumCaseWithAdDate({2026, 2, 1});
         }},
        // Per bike: the model is used unchanged, spaces and all.
        {"carPurchased_Vortex 600", [](DataController& d) { d.setCarPurchased("Vortex 600", true); }},
        {"carFree_Kestrel", [](DataController& d) { d.setCarFreeUntil("Kestrel", 100); }},
        {"carMaxSpeed_Kestrel", [](DataController& d) { d.increaseMaxSpeedUpgradeLevel("Kestrel"); }},
        {"carBrakingSpeed_Kestrel", [](DataController& d) { d.increaseBrakingSpeedUpgradeLevel("Kestrel"); }},
        {"carStrafeSpeed_Kestrel", [](DataController& d) { d.increaseStrafeSpeedUpgradeLevel("Kestrel"); }},
        {"carAcceleration_Kestrel", [](DataController& d) { d.increaseAccelerationUpgradeLevel("Kestrel"); }},
        {"carNitro_Kestrel", [](DataController& d) { d.increaseNitroUpgradeLevel("Kestrel"); }},
        {"carLastSelectedColor_Kestrel", [](DataController& d) { d.setLastSelectedColorForCar("Kestrel", 2); }},
        {"carLastSelectedDecal_Kestrel", [](DataController& d) { d.setLastSelectedDecalForCar("Kestrel", 2); }},
        {"carLastSelectedTires_Kestrel", [](DataController& d) { d.setLastSelectedTiresForCar("Kestrel", 2); }},
        {"carItems_Kestrel_decal", [](DataController& d) { d.setGarageItemPurchased("Kestrel", "decal", 2); }},
        // Per map and race.
        {"Village_currentRace", [](DataController& d) { d.setCurrentRaceIdForLevel(LevelType::Village, 3); }},
        {"Desert2_currentRace", [](DataController& d) { d.setCurrentRaceIdForLevel(LevelType::Desert2, 0); }},
        {"City_race12_bonus", [](DataController& d) { d.setRaceBonusState(LevelType::City, 12, true); }},
        {"Winter2_7_loseRaceCount", [](DataController& d) { d.addLoseRaceForRace(LevelType::Winter2, 7); }},
        {"Desert_Night_Twoway_highScore",
         [](DataController& d) { d.setHighScore(LevelType::Desert, WeatherType::Night, LaneType::Twoway, 9); }},
        {"City2_Evening_Unlocked",
         [](DataController& d) { d.unlockWeatherForLevel(LevelType::City2, WeatherType::Evening); }},
        {"Winter_lastSelectedWeather",
         [](DataController& d) { d.setSelectedWeatherForLevel(LevelType::Winter, WeatherType::Night); }},
        {"customMaxDist_Desert", [](DataController& d) { d.setCustomRaceMaxDistance(LevelType::Desert, 4.5f); }},
        {"policeMaxDist_City", [](DataController& d) { d.setPoliceRaceMaxDistance(LevelType::City, 4.5f); }},
        {"policeMaxEliminated_Winter2", [](DataController& d) { d.setPoliceRaceMaxEliminated(LevelType::Winter2, 3); }},
        {"miss_42", [](DataController& d) { d.setIsMissionRewardCollected(42, true); }},
        // Offers and season: no separator after the prefix unless the key has one.
        {"offerAppStartedcom.example.game", [](DataController& d) { d.setOfferAppStarted("com.example.game", true); }},
        {"isPromotionPromotedsummer1", [](DataController& d) { d.setPromotionPromoted("summer1", true); }},
        {"skuPricevtm.starter_pack", [](DataController& d) { d.setPriceOf("vtm.starter_pack", "$1.99"); }},
        {"reward_3", [](DataController& d) { d.SetMultiPlayerRewardCollected("3", true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A new store for each case keeps a key written by an earlier case from satisfying this
        // one. The reset follows so that dc() then yields an object that holds nothing from the
        // old store.
        engine::PlayerPrefs::useMemoryStore();
        DataController::resetInstance();
        c.write(dc());
        EXPECT_TRUE(prefs().hasKey(c.key));
    }
}

TEST_F(DataControllerKeysTest, OnlyVillageStartsWithARaceOpen) {
    for (const auto& e : EnumTraits<LevelType>::entries) {
        SCOPED_TRACE(e.name);
        // -1 stands for a map with no race open, since 0 is itself a race id.
        EXPECT_EQ(dc().getCurrentRaceIdForLevel(e.value), e.value == LevelType::Village ? 0 : -1);
    }
}

TEST_F(DataControllerKeysTest, OnlyVillageByDayStartsUnlocked) {
    for (const auto& map : EnumTraits<LevelType>::entries)
        for (const auto& weather : EnumTraits<WeatherType>::entries) {
            SCOPED_TRACE(std::string(map.name) + " " + weather.name);
            const bool open = map.value == LevelType::Village && weather.value == WeatherType::Day;
            EXPECT_EQ(dc().isWeatherUnlockedForLevel(map.value, weather.value), open);
        }
    // The lock belongs to a pair of map and weather: opening Desert by day must leave Village by
    // night closed.
    dc().unlockWeatherForLevel(LevelType::Desert, WeatherType::Day);
    EXPECT_TRUE(dc().isWeatherUnlockedForLevel(LevelType::Desert, WeatherType::Day));
    EXPECT_FALSE(dc().isWeatherUnlockedForLevel(LevelType::Village, WeatherType::Night));
}

TEST_F(DataControllerKeysTest, TutorialAndCoachFlagsStartAsTheTableSays) {
    // Each label holds the name of the flag and, after the space, the expected starting value.
    // Three flags start false: firstRaceFromMap, racePoliceMode and trainingOnlineModeMap. The
    // getter for scenarioVideo is static, so its entry ignores the object.
    const std::pair<const char*, std::function<bool(DataController&)>> cases[] = {
        {"tutorialGangSelect true", [](DataController& d) { return d.shouldDisplayTutorialForGangSelect(); }},
        {"tutorialControls true", [](DataController& d) { return d.shouldDisplayTutorialForControls(); }},
        {"tutorialHighSpeed true", [](DataController& d) { return d.shouldDisplayTutorialForHighSpeed(); }},
        {"tutorialFrontLift true", [](DataController& d) { return d.shouldDisplayTutorialForFrontLift(); }},
        {"tutorialNitro true", [](DataController& d) { return d.shouldDisplayTutorialForNitro(); }},
        {"scenarioVideo true", [](DataController&) { return DataController::shouldDisplayScenarioVideo(); }},
        {"trainingScenario true", [](DataController& d) { return d.shouldDisplayTrainerForScenario(); }},
        {"firstMotoBuy true", [](DataController& d) { return d.shouldDisplayTrainerForFirstMotoBuy(); }},
        {"firstRaceFromGarage true", [](DataController& d) { return d.shouldDisplayFirstRaceFromGarage(); }},
        {"trainingMap true", [](DataController& d) { return d.shouldDisplayTrainerForMap(); }},
        {"firstRaceFromMap false", [](DataController& d) { return d.shouldDisplayFirstRaceFromMap(); }},
        {"trainingFreeMode true", [](DataController& d) { return d.shouldDisplayTrainerForFreeMode(); }},
        {"trainingPoliceMode true", [](DataController& d) { return d.shouldDisplayTrainerForPoliceMode(); }},
        {"racePoliceMode false", [](DataController& d) { return d.shouldDisplayRaceForPoliceMode(); }},
        {"trainingCustomizableMode true",
         [](DataController& d) { return d.shouldDisplayTrainerForCustomizableMode(); }},
        {"trainingOnlineMode true", [](DataController& d) { return d.shouldDisplayTrainerForOnlineMode(); }},
        {"trainingOnlineModeMap false", [](DataController& d) { return d.shouldDisplayTutorialForOnlineModeMap(); }},
        {"trainingCaseOpen true", [](DataController& d) { return d.shouldDisplayTrainerForCaseOpen(); }},
        {"trainingPolice true", [](DataController& d) { return d.shouldDisplayTrainerForPolice(); }},
        {"trainingUpgrade true", [](DataController& d) { return d.shouldDisplayTrainerForUpgrade(); }},
        {"trainingFinalRace true", [](DataController& d) { return d.shouldDisplayTrainerForFinalRace(); }},
        {"trainingTheEnd true", [](DataController& d) { return d.shouldDisplayTrainerForTheEnd(); }},
    };
    for (const auto& [what, read] : cases) {
        const std::string name(what);
        // Turns the label into the expectation: "tutorialNitro true" ends with " true" and expects
        // true, and a label with any other ending expects false.
        EXPECT_EQ(read(dc()), name.ends_with(" true")) << name;
    }
}

TEST_F(DataControllerKeysTest, FreshPerBikeAndPerMapValues) {
    // Fixes the answers for keys that do not exist yet. A price has no default value, so it
    // answers nullopt.
    DataController& d = dc();
    EXPECT_FALSE(d.isCarPurchased("Kestrel"));
    EXPECT_EQ(d.getNitroUpgradeLevelForCar("Kestrel"), 0);
    EXPECT_EQ(d.getLastSelectedTiresForCar("Kestrel"), 0);
    EXPECT_EQ(d.getSelectedWeatherForLevel(LevelType::City), WeatherType::Day);
    EXPECT_EQ(d.getLoseRaceCountForRace(LevelType::City, 4), 0);
    EXPECT_FALSE(d.getRaceBonusState(LevelType::City, 4));
    EXPECT_EQ(d.getHighScore(LevelType::City, WeatherType::Day, LaneType::Oneway), 0);
    EXPECT_EQ(d.getCustomRaceMaxDistance(LevelType::City), 0.0f);
    EXPECT_FALSE(d.getIsMissionRewardCollected(1));
    EXPECT_FALSE(d.isMultiPlayerRewardCollected("1"));
    EXPECT_EQ(d.getPriceOf("sc001"), std::nullopt);
}

TEST_F(DataControllerKeysTest, CountersAndUpgradesStoreTheReadValuePlusOne) {
    dc().increaseNitroUpgradeLevel("Kestrel");
    // The fallback of -1 tells a missing key from a stored number. The level read before is 0, so
    // the first increase stores 1 and the second 2.
    EXPECT_EQ(prefs().getInt("carNitro_Kestrel", -1), 1);
    dc().increaseNitroUpgradeLevel("Kestrel");
    dc().addLoseRaceForRace(LevelType::Desert, 2);
    dc().addLoseRaceForRace(LevelType::Desert, 2);
    EXPECT_EQ(dc().getNitroUpgradeLevelForCar("Kestrel"), 2);
    EXPECT_EQ(dc().getLoseRaceCountForRace(LevelType::Desert, 2), 2);
    EXPECT_EQ(dc().getLoseRaceCountForRace(LevelType::Desert, 3), 0);
}

// ---- Owned garage items

TEST_F(DataControllerKeysTest, TheFirstItemOfEachKindIsOwnedWithoutBeingBought) {
    // Index 0 is answered as owned by rule, without a stored list, so asking must leave no
    // carItems_ key behind.
    for (const char* kind : {"color", "decal", "tire"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(dc().isGarageItemPurchased("Kestrel", kind, 0));
        EXPECT_FALSE(dc().isGarageItemPurchased("Kestrel", kind, 1));
        EXPECT_FALSE(prefs().hasKey(std::string("carItems_Kestrel_") + kind));
    }
    // Bought indexes are kept as a list, not as a highest index reached: after 1 and 3, item 2 is
    // still for sale.
    dc().setGarageItemPurchased("Kestrel", "color", 1);
    dc().setGarageItemPurchased("Kestrel", "color", 3);
    EXPECT_EQ(prefs().getIntList("carItems_Kestrel_color"), (std::vector<int32_t>{1, 3}));  // 0 never stored
    EXPECT_TRUE(dc().isGarageItemPurchased("Kestrel", "color", 1));
    EXPECT_FALSE(dc().isGarageItemPurchased("Kestrel", "color", 2));
    EXPECT_TRUE(dc().isGarageItemPurchased("Kestrel", "color", 3));
    EXPECT_FALSE(dc().isGarageItemPurchased("Kestrel", "decal", 1));  // kinds stay apart
    EXPECT_FALSE(dc().isGarageItemPurchased("Talon", "color", 1));    // and bikes too
}

// Has just an index and a type() that names the kind. As DataController cannot know this local
// type, the item overloads must be templates that rely on these two members alone.
struct FakeDecal {
    int32_t index;
    std::string type() const { return "decal"; }
};

TEST_F(DataControllerKeysTest, GarageItemsAreKeyedByTheirKindAndIndex) {
    dc().setGarageItemPurchased("Kestrel", FakeDecal{4});
    EXPECT_TRUE(dc().isGarageItemPurchased("Kestrel", FakeDecal{4}));
    EXPECT_TRUE(dc().isGarageItemPurchased("Kestrel", "decal", 4));
}

// ---- Ownership, rentals and the purchase hook

TEST_F(DataControllerKeysTest, ABikeIsOwnedWhenBoughtOrRented) {
    int32_t hoursLeft = 0;
    // Captures hoursLeft by reference, so that the assignment below starts a rental without
    // touching the store. The hook would outlive this local variable, but the fixture's TearDown
    // puts the saved one back.
    DataController::freeCarHoursLeft = [&](const std::string& model) { return model == "Kestrel" ? hoursLeft : 0; };
    EXPECT_FALSE(dc().isCarPurchased("Kestrel"));
    hoursLeft = 2;
    EXPECT_TRUE(dc().isCarPurchased("Kestrel"));
    EXPECT_EQ(dc().hoursLeftForFreeCar("Kestrel"), 2);
    EXPECT_FALSE(dc().isCarPurchased("Talon"));
    dc().setCarPurchased("Talon", true);
    EXPECT_TRUE(dc().isCarPurchased("Talon"));
}

TEST_F(DataControllerKeysTest, OnlyAPurchaseReachesTheAchievementHookAfterTheFlagIsStored) {
    std::vector<std::string> seen;
    DataController::onCarPurchased = [&](const std::string& model) {
        // Runs inside setCarPurchased(), so it sees the flag only if the setter stores before it
        // calls the hook.
        EXPECT_TRUE(prefs().getBool("carPurchased_" + model));
        seen.push_back(model);
    };
    dc().setCarPurchased("Kestrel", false);
    dc().setCarPurchased("Talon", true);
    // The fallback of true would show if the key were missing, so this proves that false was
    // really written even though the hook was not called.
    EXPECT_FALSE(prefs().getBool("carPurchased_Kestrel", true));
    EXPECT_EQ(seen, std::vector<std::string>{"Talon"});
}

// ---- Dates

TEST_F(DataControllerKeysTest, AShortDateDashBecomesTodayAndIsStored) {
    // Local time is 2026-01-01 03:00.
    EXPECT_EQ(dc().nextBonusDate(), (engine::DateTime{2026, 1, 1}));
    // The first read does more than answer: it stores today's local date, without the time, month
    // first. Later reads then get a fixed date instead of one that moves with the clock.
    EXPECT_EQ(prefs().getString("nextBonusDate"), "01/01/2026");
    engine::Clock::advance(86400);
    EXPECT_EQ(dc().nextBonusDate(), (engine::DateTime{2026, 1, 1}));  // stored, not today again
    // This key is read for the first time after the clock moved one day, so its today is 2
    // January; each of the two keys takes its date at its own first read.
    EXPECT_EQ(dc().nextLoginBonusDate(), (engine::DateTime{2026, 1, 2}));
}

TEST_F(DataControllerKeysTest, AFullDateDashBecomesNowToTheSecond) {
    engine::Clock::advance(17);
    EXPECT_EQ(dc().nextFreePremiumCaseDate(), (engine::DateTime{2026, 1, 1, 3, 0, 17}));
    EXPECT_EQ(prefs().getString("nextFreePremiumCaseDate"), "01/01/2026 03:00:17");
}

TEST_F(DataControllerKeysTest, TheSeasonDateDashBecomesTheNextResetDay) {
    // 2026-01-01 is 2922 days after 2018-01-01, a season's first day: the reset is 3 days on.
    EXPECT_EQ(dc().multiplayerLastParticipateDate(), (engine::DateTime{2026, 1, 4}));
    EXPECT_EQ(prefs().getString("multiplayerLastParticipateDate"), "01/04/2026");
}

TEST_F(DataControllerKeysTest, SeasonsAreThreeLocalDaysAlignedOn2018) {
    // A season covers three days counted from 2018-01-01, and the reset is the first day of the
    // next. 3 January 2018 is day 2 and resets on the 4th; 4 January is day 3 and resets on the
    // 7th. Earlier days need division that rounds down: 31 December 2017 is day -1, in the season
    // -3 to -1 that resets on day 0. 28 February 2024 is day 2249, in the season from 2247, so the
    // reset at 2250 falls on the leap day.
    const std::pair<engine::DateTime, const char*> cases[] = {
        {{2018, 1, 1, 12, 0, 0}, "01/04/2018"},  {{2018, 1, 3, 23, 59, 59}, "01/04/2018"},
        {{2018, 1, 4, 0, 0, 0}, "01/07/2018"},   {{2017, 12, 31, 8, 0, 0}, "01/01/2018"},
        {{2017, 12, 30, 8, 0, 0}, "01/01/2018"}, {{2024, 2, 28, 8, 0, 0}, "02/29/2024"},
    };
    for (const auto& [local, reset] : cases) {
        SCOPED_TRACE(reset);
        // Takes UTC seconds and the local offset, so one hour is subtracted to make the local time
        // equal the case. It matters at local midnight on 4 January 2018, which is still 23:00 on
        // the 3rd in UTC: counting UTC days would give 01/04 instead of 01/07.
        engine::Clock::fix(local.toSeconds() - 3600, 3600);
        EXPECT_EQ(dc().GetMultiplayerStartDay(), reset);
        EXPECT_EQ(dc().multiplayerResetDate(), engine::Culture::parseShortDate(reset));
    }
}

TEST_F(DataControllerKeysTest, DateSettersWriteTheKeysForm) {
    // Both setters get the same moment. The short form drops 15:09:26 on writing, so it reads back
    // as midnight, while the full form keeps it to the second.
    dc().setNextBonusDate({2026, 3, 14, 15, 9, 26});
    dc().setNextFreePremiumCaseDate({2026, 3, 14, 15, 9, 26});
    EXPECT_EQ(prefs().getString("nextBonusDate"), "03/14/2026");
    EXPECT_EQ(prefs().getString("nextFreePremiumCaseDate"), "03/14/2026 15:09:26");
    EXPECT_EQ(dc().nextBonusDate(), (engine::DateTime{2026, 3, 14}));
    EXPECT_EQ(dc().nextFreePremiumCaseDate(), (engine::DateTime{2026, 3, 14, 15, 9, 26}));
}

TEST_F(DataControllerKeysTest, AnUnreadableDateIsReadAsADashAndMended) {
    // Local time is 2026-01-01 03:00.
    const char* damagedShort[] = {"garbage", "2026-01-05", "14/03/2026", "", "01/05/2026 00:00:00", "-1", "- "};
    for (const char* t : damagedShort) {
        SCOPED_TRACE(t);
        // Otherwise the line logged for an earlier text would satisfy the check below.
        engine::Debug::clear();
        prefs().setString("nextBonusDate", t);
        EXPECT_EQ(dc().nextBonusDate(), (engine::DateTime{2026, 1, 1}));
        EXPECT_EQ(prefs().getString("nextBonusDate"), "01/01/2026");
        EXPECT_TRUE(engine::Debug::contains("nextBonusDate"));
    }
    // The full form is just as strict: a date without a time and an ISO timestamp are refused, as
    // is month 13.
    const char* damagedFull[] = {"garbage", "01/05/2026", "2026-01-05T00:00:00Z", "", "13/01/2026 10:00:00"};
    for (const char* t : damagedFull) {
        SCOPED_TRACE(t);
        prefs().setString("nextFreePremiumCaseDate", t);
        EXPECT_EQ(dc().nextFreePremiumCaseDate(), (engine::DateTime{2026, 1, 1, 3, 0, 0}));
        EXPECT_EQ(prefs().getString("nextFreePremiumCaseDate"), "01/01/2026 03:00:00");
    }
}

// ---- Text lists

TEST_F(DataControllerKeysTest, CompletedAppOffersMatchWholeEntriesOnly) {
    dc().setOfferAppCompleted("com.ab");
    EXPECT_EQ(prefs().getString("offerApp"), ":com.ab");
    // An entry counts only when both its ends match: com.a and ab lie inside com.ab, and com.abc
    // goes beyond it. A plain substring search would accept the first two and the separator
    // itself.
    const std::pair<const char*, bool> afterOne[] = {
        {"com.ab", true}, {"com.a", false}, {"c", false}, {"ab", false}, {"com.abc", false}, {"", false}, {":", false},
    };
    for (const auto& [package, done] : afterOne) EXPECT_EQ(dc().isOfferAppCompleted(package), done) << package;

    dc().setOfferAppCompleted("org.x");
    EXPECT_EQ(prefs().getString("offerApp"), ":com.ab:org.x");
    EXPECT_TRUE(dc().isOfferAppCompleted("com.ab"));
    EXPECT_TRUE(dc().isOfferAppCompleted("org.x"));
    // This text does occur in the stored list, but it runs across the border between two entries.
    EXPECT_FALSE(dc().isOfferAppCompleted("ab:org"));
}

TEST_F(DataControllerKeysTest, AnAppOfferListWithoutTheLeadingColonStillMatches) {
    // Stores the whole text as given, past the setter that adds colons. com.q has no colon before
    // it and com.r none after it, so the matching has to treat both ends of the text as borders.
    dc().setOfferAppCompletedText("com.q:com.r");
    EXPECT_TRUE(dc().isOfferAppCompleted("com.q"));
    EXPECT_TRUE(dc().isOfferAppCompleted("com.r"));
    EXPECT_FALSE(dc().isOfferAppCompleted("com"));
}

TEST_F(DataControllerKeysTest, PurchasedSkusAreJoinedByABarWithoutALeadingOne) {
    dc().addPurchasedSKU("sc001");
    EXPECT_EQ(dc().purchasedSKUS(), "sc001");
    // The bar goes between entries only, and a repeated SKU is added again, so the list can hold
    // the same one twice.
    dc().addPurchasedSKU("sc004");
    dc().addPurchasedSKU("sc001");
    EXPECT_EQ(dc().purchasedSKUS(), "sc001|sc004|sc001");
}

TEST_F(DataControllerKeysTest, APriceIsNothingUntilTheStoreReportedOne) {
    // Nothing means that no price was set under exactly this id; once set, the text comes back
    // unchanged, currency sign and comma included. The id that is one letter shorter must still
    // answer nothing.
    EXPECT_EQ(dc().getPriceOf("vtm.premiumcase"), std::nullopt);
    dc().setPriceOf("vtm.premiumcase", "");
    EXPECT_EQ(dc().getPriceOf("vtm.premiumcase"), std::string());
    dc().setPriceOf("vtm.premiumcase", "2,99 €");
    EXPECT_EQ(dc().getPriceOf("vtm.premiumcase"), std::string("2,99 €"));
    EXPECT_EQ(dc().getPriceOf("vtm.premiumcas"), std::nullopt);
}

}  // namespace
