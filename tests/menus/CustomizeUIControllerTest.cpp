/*
 * Drives the custom race panel through its widgets in the loaded menu scene and checks what it
 * shows, locks, stores and hands to the race. A typical test writes settings through dc(), calls
 * enter() so that the new scene's panel reads them, taps or slides through ui(), and then compares
 * panel fields, widget texts and the store. Leaving through start or close writes the settings
 * back and fills RacingController's customizedRace, whereas the back key stores nothing. Settings
 * must be in the store before enter(), because a panel that is already loaded keeps its own
 * values. Picking racers and formatting times are static functions and are tested without a scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/RacingController.h"
#include "menus/CustomizeUIController.h"
#include "menus/MenuFixture.h"
#include "menus/MenuWidgets.h"
#include "menus/SharedMenusController.h"
#include "platform/Localization.h"
#include "race/GameController.h"
#include "race_ui/LoadingController.h"
#include "support/ScreenDriver.h"

namespace {

// The real menu scene with its custom race panel, opened from the main menu's button.
class CustomRaceTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        dc().setLevel(20);
        // A rider who has had the coach's tips on the modes open at this level.
        dc().setShouldDisplayTrainerForFreeMode(false);
        dc().setShouldDisplayTrainerForCustomizableMode(false);
        dc().setShouldDisplayTrainerForPoliceMode(false);
        // Winter is a map on which both rain and snow can be chosen, so the weather cases are not
        // cut back by the map. Both values are static and have to be set for each test.
        ApplicationData::currentLevelType = LevelType::Winter;
        ApplicationData::currentWeatherType = WeatherType::Day;
    }
    // Loads the menu with what the test stored and opens the panel.
    void enter() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        step();
        // The panel belongs to the scene just loaded. After another load, this pointer has to be
        // fetched again.
        panel = CustomizeUIController::instance();
        ASSERT_NE(panel, nullptr);
        open();
    }
    // Kept apart from enter() so that a test can close the panel and reopen the same one without a
    // scene load, which would read the store again.
    void open() {
        ASSERT_TRUE(testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons").tap("BtnCustomRace"));
        step();
        ASSERT_TRUE(CustomizeUIController::isOpen());
    }
    // Looks the panel up on each call, so it also works after the scene has been reloaded.
    static testsupport::ScreenDriver ui() { return testsupport::ScreenDriver::find("CustomRace/container/panel"); }
    // Picks a mode from the drop-down list.
    static void mode(const std::string& name) {
        // Goes through the list as a player would: the first tap opens it, and choosing an entry
        // has to close it again.
        ASSERT_TRUE(ui().tap("left/modeSelect"));
        ASSERT_TRUE(ui().shown("left/modeList"));
        ASSERT_TRUE(ui().tap("left/modeList/" + name));
        EXPECT_FALSE(ui().shown("left/modeList"));
    }
    static engine::Slider* slider(const std::string& path) {
        return ui().object(path)->GetComponent<engine::Slider>();
    }
    static Numerator* stepper(const std::string& path) { return ui().object(path)->GetComponent<Numerator>(); }
    static engine::Toggle* toggle(const std::string& path) {
        return ui().object(path)->GetComponent<engine::Toggle>();
    }
    static std::string prize() { return ui().text("prizeText"); }

    CustomizeUIController* panel = nullptr;
};

// One prize check. stored runs before the menu is loaded, so the panel starts from those settings;
// edit runs on the open panel. Text and coins are given separately because they are rounded
// differently.
struct PrizeCase {
    const char* name;
    std::function<void(DataController&)> stored;
    std::function<void()> edit;
    const char* text;
    int32_t coins;
};

// A race pays an amount, while a free ride shows a multiplier. Against the 7125 of the stored
// defaults, rain adds a tenth (7837.5, cut to 7837), snow or night a fifth (8550), and three
// police steps three hundredths (7338.75, cut to 7338). For a free ride the text is rounded to two
// places but the coin value is cut, which is why 1.15 goes with 114 and 1.38 with 137.
TEST_F(CustomRaceTest, ThePrizeFollowsTheRulesAndOptions) {
    const PrizeCase cases[] = {
        {"stored defaults", [](DataController& d) { d.setCustomizableModeIsRacing(true); }, [] {}, "N7125C", 7125},
        {"no nitro", [](DataController&) {}, [] { mode("nonitro"); }, "N9000C", 9000},
        {"no crash", [](DataController&) {}, [] { mode("nocrash"); }, "N10875C", 10875},
        {"timed", [](DataController&) {}, [] { mode("timed"); }, "N11645C", 11645},
        {"no traffic", [](DataController&) {}, [] { mode("notraffic"); }, "N9000C", 9000},
        {"elimination after 120 s", [](DataController& d) { d.setCustomizableModeRaceTime(120); },
         [] { mode("elimination"); }, "N8249C", 8249},
        {"a stored boss race",
         [](DataController& d) {
             d.setCustomizableModeIsRacing(true);
             d.setCustomizableModeRaceMode(RaceMode::Boss);
         },
         [] {}, "N1500C", 1500},
        {"police 3", [](DataController&) {},
         [] {
             mode("normal");
             // Each tap on plus raises the police rate by 0.1, so three taps give 0.3.
             for (int i = 0; i < 3; ++i) ASSERT_TRUE(ui().tap("left/police/stepper/plus"));
         },
         "N7338C", 7338},
        {"rain", [](DataController&) {},
         [] {
             mode("normal");
             ASSERT_TRUE(ui().tap("left/weather/rain"));
         },
         "N7837C", 7837},
        {"snow", [](DataController& d) { d.setCustomizableModeWeatherMode("snow"); }, [] { mode("normal"); }, "N8550C",
         8550},
        {"night", [](DataController&) { ApplicationData::currentWeatherType = WeatherType::Night; },
         [] { mode("normal"); }, "N8550C", 8550},
        {"evening", [](DataController&) { ApplicationData::currentWeatherType = WeatherType::Evening; },
         [] { mode("normal"); }, "N7837C", 7837},
        {"free ride", [](DataController&) {}, [] {}, "0.95c", 94},
        {"free ride two-way", [](DataController&) {}, [] { ASSERT_TRUE(ui().tap("right/laneSettings/twoWay")); },
         "1.04c", 104},
        {"free ride with police 2", [](DataController&) {},
         [] {
             ASSERT_TRUE(ui().tap("left/police/stepper/plus"));
             ASSERT_TRUE(ui().tap("left/police/stepper/plus"));
         },
         "1.15c", 114},
        {"free ride in snow at night",
         [](DataController& d) {
             d.setCustomizableModeWeatherMode("snow");
             ApplicationData::currentWeatherType = WeatherType::Night;
         },
         [] {}, "1.38c", 137},
    };
    for (const PrizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty store and a new DataController, so no setting leaks from
        // the one before. The level has to be set again because it was wiped too, and the weather
        // because it is a static outside the store.
        engine::PlayerPrefs::store().deleteAll();
        DataController::resetInstance();
        dc().setLevel(20);
        ApplicationData::currentWeatherType = WeatherType::Day;
        c.stored(dc());
        enter();
        // Gives the panel's widgets one more step to start before they are edited or read.
        step();
        c.edit();
        EXPECT_EQ(prize(), c.text);
        EXPECT_EQ(panel->prizeCoin, c.coins);
        EXPECT_EQ(ui().text("prizeTitle"), panel->isRacing ? "Prize" : "Gain multiplier");
    }
}

TEST_F(CustomRaceTest, EachModeShowsItsRowsAndLocks) {
    enter();
    EXPECT_FALSE(panel->isRacing);
    EXPECT_TRUE(ui().shown("right/laneSettings"));
    EXPECT_FALSE(ui().shown("right/racingSettings"));
    EXPECT_EQ(ui().text("right/title"), "Road");
    EXPECT_EQ(ui().text("left/modeSelect/label"), "Free Ride");
    // The image belongs to the scene and stays the same object when the mode changes, so the
    // pointer can be read again after each choice.
    auto* icon = ui().object("left/modeSelect/icon")->GetComponent<engine::Image>();
    EXPECT_EQ(icon->sprite.path, "UI/Menu/CustomRace/freeRide");

    mode("timed");
    EXPECT_EQ(icon->sprite.path, "UI/Menu/Map/modes/raceTimed");
    EXPECT_EQ(ui().text("right/title"), "Race");
    // In order: difficulty, racers, distance, time. A timed race has no rivals, so only the racers
    // row is hidden.
    EXPECT_EQ((std::vector<bool>{ui().shown("right/racingSettings/difficulty"), ui().shown("right/racingSettings/racers"),
                                 ui().shown("right/racingSettings/distance"), ui().shown("right/racingSettings/time")}),
              (std::vector<bool>{true, false, true, true}));
    // In a timed race the slider still shows 0.5 while the panel itself uses 0. The row is locked,
    // so sliding it must be refused and must not change the panel.
    EXPECT_EQ(slider("right/racingSettings/difficulty/slider")->value(), 0.5f);
    EXPECT_FALSE(ui().slide("right/racingSettings/difficulty/slider", 0.8f)) << "the difficulty is locked";
    EXPECT_EQ(panel->raceDifficulty, 0.0f);
    EXPECT_EQ(panel->racerCount, 0.0f);

    mode("notraffic");
    for (const char* s : {"left/trafficRate/slider", "left/trafficSpeed/slider", "left/trafficMobility/slider"}) {
        EXPECT_EQ(slider(s)->value(), 0.0f) << s;
        EXPECT_FALSE(slider(s)->interactable) << s;
    }
    // Leaving the timed race brings its zeros back to usable values: one racer, and the difficulty
    // that the slider was showing all along.
    EXPECT_EQ(panel->raceTime, 1.0f);
    EXPECT_EQ(panel->racerCount, 1.0f);
    EXPECT_EQ(panel->raceDifficulty, 0.5f) << "leaving the timed race rides the difficulty the slider shows";
    EXPECT_TRUE(slider("right/racingSettings/difficulty/slider")->interactable);

    ASSERT_TRUE(ui().slide("right/racingSettings/distance/slider", 12.7f));
    // The label cuts the fraction off instead of rounding: 12.7 reads as 12.
    EXPECT_EQ(ui().text("right/racingSettings/distance/value"), "12 KM");

    mode("elimination");
    // The time row has a different range for each mode: up to 60 in an elimination, up to 600 in a
    // normal race. Switching back to normal also puts the time at 30, not at the 45 chosen before.
    EXPECT_EQ(slider("right/racingSettings/time/slider")->maxValue, 60.0f);
    ASSERT_TRUE(ui().slide("right/racingSettings/time/slider", 45));
    EXPECT_EQ(ui().text("right/racingSettings/time/value"), "00:45");
    mode("normal");
    EXPECT_EQ(slider("right/racingSettings/time/slider")->maxValue, 600.0f);
    EXPECT_EQ(panel->raceTime, 30.0f);
    EXPECT_EQ(ui().text("left/modeSelect/comment"), "Finish ahead of your rivals.");
}

TEST_F(CustomRaceTest, NoTrafficLocksItsSpeedAndPoliceLockTheTwoWayRoad) {
    enter();
    // With no traffic at all, its speed and mobility mean nothing, so both go to 0 and refuse to
    // move. Any rate above 0, such as 0.4, frees them again.
    ASSERT_TRUE(ui().slide("left/trafficRate/slider", 0));
    for (const char* s : {"left/trafficSpeed/slider", "left/trafficMobility/slider"}) {
        EXPECT_EQ(slider(s)->value(), 0.0f) << s;
        EXPECT_FALSE(ui().slide(s, 0.7f)) << s;
    }
    EXPECT_EQ(panel->trafficSpeed, 0.0f);
    ASSERT_TRUE(ui().slide("left/trafficRate/slider", 0.4f));
    EXPECT_TRUE(ui().slide("left/trafficSpeed/slider", 0.7f));

    ASSERT_TRUE(ui().tap("right/laneSettings/twoWay"));
    EXPECT_EQ(panel->laneType, LaneType::Twoway);
    // Police and a two-way road exclude each other. The first police step turns the chosen two-way
    // road back to one-way and locks the toggle.
    ASSERT_TRUE(ui().tap("left/police/stepper/plus"));
    EXPECT_FLOAT_EQ(panel->policeRate, 0.1f);
    EXPECT_EQ(panel->laneType, LaneType::Oneway);
    EXPECT_TRUE(toggle("right/laneSettings/oneWay")->isOn());
    EXPECT_FALSE(toggle("right/laneSettings/twoWay")->isOn());
    EXPECT_FALSE(ui().tap("right/laneSettings/twoWay"));
    ASSERT_TRUE(ui().tap("left/police/stepper/minus"));
    // Removing the police unlocks the two-way road but does not choose it again; the player has to
    // tap it.
    EXPECT_TRUE(toggle("right/laneSettings/twoWay")->interactable);
    EXPECT_FALSE(toggle("right/laneSettings/twoWay")->isOn());
}

// Values from the store are brought into the range of their row: 40 racers become the stepper's
// maximum, a traffic rate of -3 becomes 0, and a police rate of 4 and a difficulty of 7 both
// become 1. A stepper that starts at its maximum must also refuse another plus.
TEST_F(CustomRaceTest, StoredValuesOutsideTheRowsTakeTheNearestValueOfTheRow) {
    dc().setCustomizableModeIsRacing(true);
    dc().setCustomizableModeRacerCount(40);
    dc().setCustomizableModeRaceDistance(250);
    dc().setCustomizableModeTrafficRate(-3);
    dc().setCustomizableModePoliceRate(4);
    dc().setCustomizableModeRaceDifficulty(7);
    enter();
    Numerator* racers = stepper("right/racingSettings/racers/stepper");
    EXPECT_EQ(panel->racerCount, racers->maxValue);
    EXPECT_EQ(panel->raceDistance, slider("right/racingSettings/distance/slider")->maxValue);
    EXPECT_EQ(panel->trafficRate, 0.0f);
    EXPECT_EQ(panel->policeRate, 1.0f);
    EXPECT_EQ(panel->raceDifficulty, 1.0f);
    EXPECT_FALSE(ui().tap("right/racingSettings/racers/stepper/plus"));
    EXPECT_FALSE(ui().tap("left/police/stepper/plus"));
}

TEST_F(CustomRaceTest, TheRacerStepperNeverOffersMoreRacersThanTheCatalogueHas) {
    RacingController* races = RacingController::instance();
    // Shortened before the panel is created, because the stepper's limit is read from the
    // catalogue. Of 5 racers, 3 can be offered, since the first and the last are never picked.
    // Without a RacingController the limit is 0.
    races->racers.resize(5);
    engine::GameObject* root = engine::Instantiate("UI/Menu/CustomRace");
    ASSERT_NE(root, nullptr);
    step();
    auto* own = root->GetComponent<CustomizeUIController>();
    EXPECT_EQ(own->racerCountNumerator->maxValue, 3.0f);
    EXPECT_EQ(CustomizeUIController::maxRacers(races), 3);
    EXPECT_EQ(CustomizeUIController::maxRacers(nullptr), 0);
}

TEST(CustomRaceRacers, RacersComeFromInsideTheCatalogueByDifficulty) {
    std::vector<RacerLabels> list;
    for (const auto& e : EnumTraits<RacerLabels>::entries) list.push_back(e.value);
    // Cut to 21 labels so that the expected positions below stay the same if the enum grows. The
    // ASSERT that follows fails if there are fewer.
    list.resize(std::min<size_t>(list.size(), 21));
    ASSERT_EQ(list.size(), 21u);
    auto at = [&](std::initializer_list<int> idx) {
        std::vector<RacerLabels> out;
        for (int i : idx) out.push_back(list[static_cast<size_t>(i)]);
        return out;
    };
    struct Case {
        float racers;
        float difficulty;
        std::vector<RacerLabels> expected;
    };
    // The usable positions are 1 to 19, and the difficulty slides a window of the wanted size
    // along them. For 3 racers at 0.5 the window starts at 1 + 0.5 x (19 - 3) = 9, giving 9, 10
    // and 11; at 1 it starts at 17. A count of 2.9 is cut to 2 and a negative count gives nobody.
    // A difficulty of 2.5 counts as 1, while -1 and NAN count as 0.
    const Case cases[] = {
        {3, 0, at({1, 2, 3})},
        {3, 0.5f, at({9, 10, 11})},
        {3, 1, at({17, 18, 19})},
        {1, 1, at({19})},
        {0, 0.5f, {}},
        {2.9f, 0, at({1, 2})},
        {3, 2.5f, at({17, 18, 19})},
        {3, -1, at({1, 2, 3})},
        {3, NAN, at({1, 2, 3})},
        {-2, 0.5f, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomizeUIController::pickRacers(list, c.racers, c.difficulty), c.expected)
            << c.racers << " racers at " << c.difficulty;
    // Asking for 50 gives all 19 racers between the two ends and no more. A list of two has
    // nothing between its ends, so it gives none.
    const std::vector<RacerLabels> all = CustomizeUIController::pickRacers(list, 50, 1);
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), list[1]);
    EXPECT_EQ(all.back(), list[19]);
    EXPECT_TRUE(CustomizeUIController::pickRacers(at({0, 1}), 3, 1).empty());
    EXPECT_TRUE(CustomizeUIController::pickRacers({}, 3, 1).empty());
}

TEST(CustomRaceTime, TimesShowMinutesAndSeconds) {
    // Seconds are cut, not rounded, so 59.9 stays at 00:59. Minutes start again after an hour:
    // 3725 seconds are 62 minutes and 5 seconds, shown as 02:05. Negative times show as zero.
    const std::pair<float, const char*> cases[] = {
        {90, "01:30"}, {30, "00:30"}, {600, "10:00"}, {59.9f, "00:59"}, {0, "00:00"}, {3725, "02:05"}, {-5, "00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(CustomizeUIController::timeToString(seconds), text) << seconds;
}

TEST_F(CustomRaceTest, TheWeathersAreLimitedByTheCurrentMap) {
    struct Case {
        LevelType map;
        bool rainUsable;
        bool snowUsable;
        const char* after;
    };
    const Case cases[] = {
        {LevelType::Village, true, false, "open"},
        {LevelType::City, true, false, "open"},
        {LevelType::Desert, false, false, "open"},
        {LevelType::Winter, true, true, "snow"},
        {LevelType::Winter2, true, true, "snow"},
    };
    dc().setCustomizableModeWeatherMode("snow");
    enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.map));
        // Snow is chosen again while the panel is hidden, since the previous map may have switched
        // it off. The map's limits are applied by display(), which keeps snow where it is allowed
        // and falls back to "open" elsewhere.
        panel->hide();
        toggle("left/weather/snow")->setIsOn(true);
        ApplicationData::currentLevelType = c.map;
        panel->display();
        EXPECT_EQ(toggle("left/weather/rain")->interactable, c.rainUsable);
        EXPECT_EQ(toggle("left/weather/snow")->interactable, c.snowUsable);
        EXPECT_EQ(panel->weatherMode, c.after);
    }
}

// The racers stepper of a race counts racers up and down between its ends, and the panel follows.
TEST_F(CustomRaceTest, TheRacersStepperCountsUpAndDown) {
    enter();
    mode("normal");
    Numerator* racers = stepper("right/racingSettings/racers/stepper");
    const float start = racers->value;
    struct Tap {
        const char* button;
        float change;
    };
    for (const Tap t : {Tap{"plus", 1}, Tap{"plus", 1}, Tap{"minus", -1}}) {
        SCOPED_TRACE(t.button);
        const float before = racers->value;
        ASSERT_TRUE(ui().tap(std::string("right/racingSettings/racers/stepper/") + t.button));
        EXPECT_EQ(racers->value, before + t.change);
        EXPECT_EQ(panel->racerCount, racers->value);
        // The stepper holds a float but has to show a whole number, "2" and not "2.000000".
        EXPECT_EQ(ui().text("right/racingSettings/racers/stepper/value"), std::to_string(static_cast<int>(racers->value)));
    }
    EXPECT_EQ(racers->value, start + 1);
}

TEST_F(CustomRaceTest, StartStoresTheSetUpAndRidesTheCustomisedRace) {
    // With the unit off KM/H, distances count in miles, so the 5 on the slider becomes 5 x
    // 1609.344 = 8046.72 metres in the race.
    dc().setSpeedUnitKMH(false);
    dc().setSelectedLevel(LevelType::City);
    // SetUp leaves the current weather at Day, so the Night expected in the race below can only
    // come from what is stored for the selected map.
    dc().setSelectedWeatherForLevel(LevelType::City, WeatherType::Night);
    enter();
    mode("normal");
    ASSERT_TRUE(ui().slide("right/racingSettings/difficulty/slider", 1.0f));
    ASSERT_TRUE(ui().tap("right/racingSettings/racers/stepper/plus"));
    ASSERT_TRUE(ui().tap("right/racingSettings/racers/stepper/plus"));
    ASSERT_TRUE(ui().tap("left/weather/rain"));
    // Read before start is tapped, so that the race can be held to the very prize the player saw.
    const int32_t shownPrize = panel->prizeCoin;
    ASSERT_TRUE(ui().tap("start"));

    EXPECT_FALSE(CustomizeUIController::isOpen());
    EXPECT_TRUE(LoadingController::isOpen());
    EXPECT_FALSE(SharedMenusController::instance()->containerGO->activeSelf()) << "the top bar goes";
    EXPECT_FALSE(menu()->containerGO->activeSelf()) << "the main menu goes";
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Customizable);
    EXPECT_EQ(dc().selectedGameType(), GameType::Customizable);
    EXPECT_TRUE(dc().customizableModeTried());
    EXPECT_FALSE(dc().shouldDisplayTrainerForCustomizableMode());
    EXPECT_LT(static_cast<int>(ApplicationData::currentLevelType), 4);
    EXPECT_TRUE(dc().customizableModeIsRacing());
    EXPECT_EQ(dc().customizableModeWeatherMode(), "rain");
    // The default single racer plus two taps on plus.
    EXPECT_EQ(dc().customizableModeRacerCount(), 3.0f);
    EXPECT_EQ(dc().customizableModeRaceMode(), RaceMode::Normal);

    RacingController* races = RacingController::instance();
    EXPECT_EQ(races->currentRacingType, RacingType::Customized);
    const RaceData& race = races->customizedRace;
    EXPECT_EQ(race.id, 1);
    EXPECT_EQ(race.racingType, RacingType::Customized);
    EXPECT_EQ(race.weatherType, WeatherType::Night);
    EXPECT_TRUE(race.rain);
    EXPECT_FALSE(race.snow);
    EXPECT_EQ(race.difficulty, 1.0f);
    EXPECT_FLOAT_EQ(race.distance, 8046.72f) << "five miles";
    EXPECT_EQ(ui().text("right/racingSettings/distance/value"), "5 KM");
    EXPECT_EQ(race.time, 30.0f);
    ASSERT_EQ(race.racers.size(), 3u);
    // At full difficulty the racers come from the top end of the catalogue, whose last entry is
    // left out, so the final pick is the last but one.
    EXPECT_EQ(race.racers.back(), races->racers[races->racers.size() - 2].label);
    EXPECT_EQ(race.prizeCoin, shownPrize);
    EXPECT_EQ(race.prizeXP, shownPrize / 10);

    // The game scene loads during these steps. On arrival the game type changes from Customizable
    // to Racing, while currentRace() has to point to customizedRace itself and not to a copy.
    step(2);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "game");
    ASSERT_NE(GameController::instance(), nullptr);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Racing);
    EXPECT_EQ(RacingController::instance()->currentRace(), &RacingController::instance()->customizedRace);
}

TEST_F(CustomRaceTest, TheRecordOfTheStoredDefaultsPaysTheShownPrize) {
    dc().setCustomizableModeIsRacing(true);
    enter();
    ASSERT_TRUE(ui().tap("close"));
    EXPECT_FALSE(CustomizeUIController::isOpen());
    const RaceData& race = RacingController::instance()->customizedRace;
    EXPECT_EQ(race.prizeCoin, 7125);
    // The experience is a tenth of the coins in whole numbers: 7125 / 10 gives 712.
    EXPECT_EQ(race.prizeXP, 712);
    // Five kilometres in metres; no unit is set in this test, so the default applies.
    EXPECT_EQ(race.distance, 5000.0f);
    EXPECT_EQ(race.racers.size(), 1u);
    EXPECT_EQ(dc().selectedGameType(), GameType::Customizable) << "closing stores the set-up too";
}

// The racers stepper exists even while its row is hidden, and its start must not write the stored
// 4 back into the panel. The extra step lets it start before the count is checked.
TEST_F(CustomRaceTest, AStoredTimedRaceKeepsNoRacersWhenItsHiddenStepperStarts) {
    dc().setCustomizableModeIsRacing(true);
    dc().setCustomizableModeRaceMode(RaceMode::Timed);
    dc().setCustomizableModeRacerCount(4);
    enter();
    step();
    EXPECT_EQ(panel->racerCount, 0.0f);
    EXPECT_FALSE(ui().shown("right/racingSettings/racers"));
    ASSERT_TRUE(ui().tap("close"));
    EXPECT_TRUE(RacingController::instance()->customizedRace.racers.empty());
    EXPECT_EQ(RacingController::instance()->customizedRace.difficulty, 0.0f);
}

TEST_F(CustomRaceTest, TheBackKeyKeepsTheEditsForNowButStoresNothing) {
    enter();
    ASSERT_TRUE(ui().slide("left/trafficRate/slider", 0.9f));
    pressBack();
    EXPECT_FALSE(CustomizeUIController::isOpen());
    // Back writes nothing, so the store still gives 0.5 and the game type stays at Racing. The
    // panel object lives on with 0.9, which is what reopening it shows.
    EXPECT_EQ(dc().customizableModeTrafficRate(), 0.5f);
    EXPECT_EQ(dc().selectedGameType(), GameType::Racing);
    open();
    EXPECT_EQ(slider("left/trafficRate/slider")->value(), 0.9f);
    EXPECT_EQ(panel->trafficRate, 0.9f);

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    // Fetched anew because panel still refers to the controller of the scene that was just
    // replaced.
    EXPECT_EQ(CustomizeUIController::instance()->trafficRate, 0.5f) << "a new menu scene reads the store";
}

TEST_F(CustomRaceTest, ALanguageChangeRelabelsTheModeAndPrize) {
    dc().setCustomizableModeIsRacing(true);
    enter();
    EXPECT_EQ(ui().text("left/modeSelect/label"), "Race");
    // The texts have to follow at once, without a step and without reopening the panel. The prize
    // itself must not change with the language.
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    EXPECT_EQ(ui().text("left/modeSelect/label"), "Rennen");
    EXPECT_EQ(ui().text("prizeTitle"), "Preis");
    EXPECT_EQ(ui().text("right/title"), "Rennen");
    EXPECT_EQ(prize(), "N7125C");
}

}  // namespace
