/*
 * Loads the menu scene and the race scene, the latter once per kind of race, and compares the
 * hooks still empty after the load with a table of permitted gaps. A macro turns each hook into a
 * name and a closure that inspects it, two functions hold those entries as lists, and each row of
 * the scene table pairs a scene with its list and its gaps. The fixture boots the engine and
 * stores a player first. The test then sets the kind of race, loads the scene, steps and collects
 * the names of the empty hooks. An empty hook outside the row's gaps fails, as does a filled one
 * still listed as unbuilt.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/MenuScreens.h"
#include "platform/Scene.h"
#include "race/RaceHooks.h"
#include "support/EngineFixture.h"

namespace {

// One entry of the race's hooks or of the menu's screen table, and whether something filled it.
struct Entry {
    std::string name;
    // Runs when the test asks, not when the list is built. The lists are built once while each
    // scene fills the hooks anew, so a stored bool would go stale.
    std::function<bool()> filled;
};

// Accepts a std::function of any signature. Together with the two overloads below it lets SEAM
// treat plain hooks and whole screens alike, since the entry's type picks the check.
template <typename F>
bool isSet(const std::function<F>& hook) {
    return static_cast<bool>(hook);
}
// A screen made of several functions counts as filled only when all of them are set, so one
// forgotten function reports the whole entry as empty.
bool isSet(const MenuScreens::Overlay& o) { return o.display && o.isOpen && o.hide; }
bool isSet(const MenuScreens::Screen& s) { return s.display && s.hide && s.backClicked; }

// The entry is stringised for the name, so failures and the gap tables use the member's exact
// spelling. The lambda captures nothing: it reads the static member each time it is called.
#define SEAM(owner, entry) \
    Entry { #entry, [] { return isSet(owner::entry); } }

// Only hooks listed here are checked. A hook added to the race without a row goes unnoticed when a
// scene leaves it empty.
const std::vector<Entry>& raceHooks() {
    // Built on the first call and shared by every race row afterwards, which works because it
    // holds names and closures and no state of a scene.
    static const std::vector<Entry> all{
        SEAM(RaceHooks, onlineMatch),
        SEAM(RaceHooks, showMissionStats),
        SEAM(RaceHooks, currentMissionId),
        SEAM(RaceHooks, hideLoading),
        SEAM(RaceHooks, displayLoading),
        SEAM(RaceHooks, startTimer),
        SEAM(RaceHooks, displayPause),
        SEAM(RaceHooks, hidePause),
        SEAM(RaceHooks, displaySettings),
        SEAM(RaceHooks, displayControlsTutorial),
        SEAM(RaceHooks, isContinueOfferOpen),
        SEAM(RaceHooks, displayBrokenGlass),
        SEAM(RaceHooks, isTutorialOpen),
        SEAM(RaceHooks, closeActiveTutorial),
        SEAM(RaceHooks, isStandingsOpen),
        SEAM(RaceHooks, standingsContinue),
        SEAM(RaceHooks, isSettingsOpen),
        SEAM(RaceHooks, hideSettings),
        SEAM(RaceHooks, isResultsOpen),
        SEAM(RaceHooks, isPauseOpen),
        SEAM(RaceHooks, tutorialStep),
        SEAM(RaceHooks, tutorialButtonClicked),
        SEAM(RaceHooks, hideUI),
        SEAM(RaceHooks, displayUI),
        SEAM(RaceHooks, displayGameOverScreen),
        SEAM(RaceHooks, hideGameOverScreen),
        SEAM(RaceHooks, displayContinueOffer),
        SEAM(RaceHooks, setRaceBonus),
        SEAM(RaceHooks, displayRacingRaceEnd),
        SEAM(RaceHooks, displayOnlineRaceEnd),
        SEAM(RaceHooks, resetModeScreen),
        SEAM(RaceHooks, showPopup),
        SEAM(RaceHooks, showConfirmPopup),
        SEAM(RaceHooks, displayHighSpeedTip),
        SEAM(RaceHooks, displayFrontLiftTip),
        SEAM(RaceHooks, displayNitroTip),
        SEAM(RaceHooks, playNearMissAnimation),
        SEAM(RaceHooks, feedMission),
        SEAM(RaceHooks, currentMissionPlace),
        SEAM(RaceHooks, recordLift),
        SEAM(RaceHooks, recordNitro),
        SEAM(RaceHooks, recordMultiplier),
        SEAM(RaceHooks, recordCrash),
        SEAM(RaceHooks, onlineStep),
        SEAM(RaceHooks, shakeCamera),
        SEAM(RaceHooks, applyWeatherShaders),
        SEAM(RaceHooks, setWeatherQuality),
        SEAM(RaceHooks, isGod),
        SEAM(RaceHooks, levelLength),
        SEAM(RaceHooks, moveTrafficToStart),
        SEAM(RaceHooks, resetTraffic),
        SEAM(RaceHooks, enableTraffic),
        SEAM(RaceHooks, resetAllPoliceAIs),
        SEAM(RaceHooks, resetCamera),
    };
    return all;
}

// Same construction as the race list, for the menu's static members. Here too a new member needs
// its own row to be covered.
const std::vector<Entry>& menuScreens() {
    static const std::vector<Entry> all{
        SEAM(MenuScreens, displayStore),
        SEAM(MenuScreens, isStoreOpen),
        SEAM(MenuScreens, hideStore),
        SEAM(MenuScreens, storeOffer),
        SEAM(MenuScreens, storeOfferClicked),
        SEAM(MenuScreens, displayFacebookPage),
        SEAM(MenuScreens, buyPremiumCase),
        SEAM(MenuScreens, promotion),
        SEAM(MenuScreens, exitScreen),
        SEAM(MenuScreens, settings),
        SEAM(MenuScreens, playCenter),
        SEAM(MenuScreens, profileEditor),
        SEAM(MenuScreens, customRace),
        SEAM(MenuScreens, dailyRaces),
        SEAM(MenuScreens, starterPack),
        SEAM(MenuScreens, caseWheel),
        SEAM(MenuScreens, loginCalendar),
        SEAM(MenuScreens, hasPromotion),
        SEAM(MenuScreens, canClaimLoginBonus),
        SEAM(MenuScreens, canClaimDailyBonus),
        SEAM(MenuScreens, displayDailyBonus),
        SEAM(MenuScreens, showSpotlight),
        SEAM(MenuScreens, isSpotlightOpen),
        SEAM(MenuScreens, hideSpotlight),
        SEAM(MenuScreens, displayCoach),
        SEAM(MenuScreens, isCoachOpen),
        SEAM(MenuScreens, coachNextClicked),
        SEAM(MenuScreens, displayGarage),
        SEAM(MenuScreens, hideGarage),
        SEAM(MenuScreens, garageCancelClicked),
        SEAM(MenuScreens, garageVideoOfferDisplay),
        SEAM(MenuScreens, displayCarModelInGarage),
        SEAM(MenuScreens, isPhotoOpen),
        SEAM(MenuScreens, photoCloseClicked),
        SEAM(MenuScreens, displayMap),
        SEAM(MenuScreens, hideMap),
        SEAM(MenuScreens, mapBackClicked),
        SEAM(MenuScreens, mapCancelSearchClicked),
        SEAM(MenuScreens, gangs),
        SEAM(MenuScreens, freeRide),
        SEAM(MenuScreens, police),
        SEAM(MenuScreens, onlineLobby),
        SEAM(MenuScreens, cancelFindOpponent),
        SEAM(MenuScreens, setMissionsButtonInteractable),
    };
    return all;
}

#undef SEAM

// The entries a shipped scene leaves empty. `unbuilt` names the screen that will fill each: a
// screen that lands fills its entries, so take them out of this table in the same change.
// `elsewhere` are entries that parts of other races fill, not the first career race by day.
struct SceneSeams {
    const char* name;
    const char* scene;
    // A function rather than a reference to the list, so building the scene table during static
    // initialisation does not build the lists; they appear when a test first asks.
    const std::vector<Entry>& (*entries)();
    // Strict: an entry named here must be empty, and the test fails as soon as something fills it.
    std::vector<std::pair<const char*, const char*>> unbuilt;    // entry, the screen that fills it
    // Lenient: an entry named here may be empty or filled. Use it for hooks whose filler depends
    // on the race, such as the weather of a wet race.
    std::vector<std::pair<const char*, const char*>> elsewhere;  // entry, the part that fills it
    // The two defaults describe a plain career race. Rows that leave them out, the menu's among
    // them, still have these values applied before the load.
    GameType type = GameType::Racing;  // the kind of race the map set up
    RacingType racing = RacingType::NormalRacing;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages in
// place of the raw bytes of the struct, so it has to stay in the struct's namespace.
void PrintTo(const SceneSeams& c, std::ostream* os) { *os << c.name; }

// What a race scene of any kind leaves to the parts of other kinds of race.
const std::vector<std::pair<const char*, const char*>> kRaceElsewhere{
    {"displayOnlineRaceEnd", "the online race screen, in an online race"},
    {"onlineMatch", "the online ride's recorder, in an online race"},
    {"onlineStep", "the online ride's recorder, in an online race"},
    {"recordLift", "the online ride's recorder, in an online race"},
    {"recordNitro", "the online ride's recorder, in an online race"},
    {"recordMultiplier", "the online ride's recorder, in an online race"},
    {"recordCrash", "the online ride's recorder, in an online race"},
    {"setWeatherQuality", "the rain or snow of a wet race"},
    {"isGod", "the invulnerability timer, once the map's god-mode offer was taken"},
    {"enableTraffic", "the race tests and benches, to size the traffic pools as traffic starts"},
};

// A race without standings (police, free ride, missions, a custom race) leaves their entries too;
// a restart refreshes the mission bar through the race's restart event.
std::vector<std::pair<const char*, const char*>> withoutStandings(bool online) {
    // A copy, so the additions below do not leak into the rows that use the shared list directly.
    auto all = kRaceElsewhere;
    // Added for online races as well, because both hooks belong to the career standings alone.
    all.insert(all.end(), {{"displayRacingRaceEnd", "the standings, in a career race"},
                           {"setRaceBonus", "the standings, in a career race"}});
    // The online race screen fills these three, so an online race that leaves one empty has to
    // fail. Only the offline kinds get them as permitted gaps.
    if (!online)
        all.insert(all.end(), {{"isStandingsOpen", "the standings or the online race screen"},
                               {"standingsContinue", "the standings or the online race screen"},
                               {"resetModeScreen", "the standings or the online race screen"}});
    return all;
}

// The rows copy kRaceElsewhere while static data is initialised, so this table must stay below it
// in the same source file. Seven rows load the same scene and differ in the kind of race and the
// gaps. The menu row has no gaps at all, so each of its entries must be filled.
const SceneSeams kScenes[] = {
    {"mainmenu", "mainmenu", &menuScreens, {}, {}},
    {"game", "game", &raceHooks, {}, kRaceElsewhere},
    {"game_daily", "game", &raceHooks, {}, kRaceElsewhere, GameType::Racing, RacingType::DailyRacing},
    {"game_police", "game", &raceHooks, {}, withoutStandings(false), GameType::Police},
    {"game_freeride", "game", &raceHooks, {}, withoutStandings(false), GameType::FreeRide},
    {"game_missions", "game", &raceHooks, {}, withoutStandings(false), GameType::Missions},
    {"game_custom", "game", &raceHooks, {}, withoutStandings(false), GameType::Customizable, RacingType::Customized},
    {"game_online", "game", &raceHooks, {}, withoutStandings(true), GameType::Multiplayer, RacingType::OnlineRacing},
};

class SceneSeamsTest : public testsupport::EngineFixture, public ::testing::WithParamInterface<SceneSeams> {
protected:
    // What the boot scene leaves for the scenes after it, for a rider who played before.
    void SetUp() override {
        // The base fixture sets up the engine first, and the data controller is reset before boot
        // so that no controller from an earlier case is carried over.
        EngineFixture::SetUp();
        DataController::resetInstance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a broken boot is
        // reported once and not as a list of empty hooks.
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
        step();
        DataController::instance()->setPlayerName("Rider 4242");
        DataController::instance()->setLastSelectedCarModel("bike01");
    }
};

// Checks both directions: what is empty must be permitted, and what is listed as unbuilt must
// really be empty. The second keeps the table from going out of date.
TEST_P(SceneSeamsTest, TheSceneLeavesEmptyOnlyTheEntriesOfScreensNotBuiltYet) {
    const SceneSeams& c = GetParam();
    // The kind of race goes into both places before the load, because the hooks are inspected
    // after just the load and one step.
    ApplicationData::currentGameType = c.type;
    DataController::instance()->setSelectedGameType(c.type);
    // The finer racing type sits on a controller object that may not exist; without one it is left
    // alone.
    if (RacingController* races = RacingController::instance()) races->currentRacingType = c.racing;
    ASSERT_TRUE(engine::SceneManager::loadSceneNow(c.scene));
    step();
    std::set<std::string> empty;
    for (const Entry& e : c.entries())
        if (!e.filled()) empty.insert(e.name);
    std::set<std::string> allowed;
    // Only the hook's name counts for the comparison. The second half of each pair explains the
    // gap to a reader or a failure message.
    for (const auto& [entry, filler] : c.elsewhere) allowed.insert(entry);
    for (const auto& [entry, screen] : c.unbuilt) allowed.insert(entry);
    // An expectation rather than an assertion, so one run reports all stray hooks of the scene
    // together.
    for (const std::string& name : empty) EXPECT_TRUE(allowed.count(name)) << c.scene << " leaves " << name << " empty";
    // Runs over the strict gaps only; checking the lenient ones this way would fail whenever their
    // optional part is present.
    for (const auto& [entry, screen] : c.unbuilt)
        EXPECT_TRUE(empty.count(entry)) << c.scene << " now fills " << entry << " (" << screen
                                        << "): take it out of the table";
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores. That is why the race rows need names apart from their shared scene.
INSTANTIATE_TEST_SUITE_P(ShippedScenes, SceneSeamsTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneSeams>& info) { return std::string(info.param.name); });

}  // namespace
