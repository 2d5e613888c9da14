#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "core/StoreRecords.h"
#include "core/SyncedData.h"
#include "economy/EconomyScreens.h"
#include "economy/StoreController.h"
#include "menus/CloudSave.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "race/WeatherOverlays.h"
#include "race_ui/ExtraLifeUIController.h"
#include "race_ui/GameOverController.h"
#include "race_ui/MissionsController.h"
#include "race_ui/MissionsManager.h"
#include "support/ScreenDriver.h"
#include "services/AdManager.h"
#include "services/VideoRewardBox.h"
#include "shell/ApplicationController.h"
#include "support/EngineFixture.h"

// Every control a player can meet in a shipped scene does something: each Button and Toggle of the
// scene, and of every screen it opens, has a listener once the scene has woken, and the scene logs
// nothing about a missing hook, coach, camera or instance. Nothing is primed: the boot scene, then
// the scene by name, as the game loads it.
namespace {

using engine::Debug;

// One way a scene is met: the scene file and, for the race scene, the kind of race the map set up.
struct SceneCase {
    const char* name;
    const char* scene;
    GameType type = GameType::Racing;
    RacingType racing = RacingType::NormalRacing;
    bool named = true;  // a rider who played before; else a first run
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

const SceneCase kCases[] = {
    {"mainmenu", "mainmenu"},
    {"mainmenu_firstrun", "mainmenu", GameType::Racing, RacingType::NormalRacing, false},
    {"scenario", "scenario"},
    {"career", "game", GameType::Racing, RacingType::NormalRacing},
    {"daily", "game", GameType::Racing, RacingType::DailyRacing},
    {"police", "game", GameType::Police},
    {"freeride", "game", GameType::FreeRide},
    {"missions", "game", GameType::Missions},
    {"custom", "game", GameType::Customizable, RacingType::Customized},
    {"online", "game", GameType::Multiplayer, RacingType::OnlineRacing},
};

// A finding known and accounted for. `where` is a case name, or a scene file for every case of that
// scene; `path` is the object path of a control from its root, as in the scene data, the name of
// a hook, or a piece of a log line.
enum class Kind { Control, Hook, Log };
struct Known {
    Kind kind;
    const char* where;
    const char* path;
    const char* why;
};

// Controls a tap is not meant to reach as they stand: cell templates the lists copy (each copy gets
// its listener), and widgets that get theirs only for the moment they are used.
const Known kDecorative[] = {
    {Kind::Control, "mainmenu", "Garage/templates/colorCell", "the paint grid's cell template; its copies are bound"},
    {Kind::Control, "mainmenu", "Garage/templates/decalCell", "the decal grid's cell template; its copies are bound"},
    {Kind::Control, "mainmenu", "Garage/templates/tireCell", "the tyre grid's cell template; its copies are bound"},
    {Kind::Control, "mainmenu", "ProfileEditor/container/panel/country/list/mask/contents/item",
     "the country list's item template; its copies are bound"},
    {Kind::Control, "mainmenu", "Coach/container/eventToggle", "bound only while the coach points at a toggle"},
    {Kind::Control, "mainmenu", "Settings/container/panel/acceleration/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "mainmenu", "Settings/container/panel/control/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "mainmenu", "Settings/container/panel/language/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "mainmenu", "Settings/container/panel/quality/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "game", "Settings/container/panel/acceleration/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "game", "Settings/container/panel/control/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "game", "Settings/container/panel/language/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "game", "Settings/container/panel/quality/list/list/mask/contents/item",
     "the list's item template; its copies are bound"},
    {Kind::Control, "game", "Popup/container/buttons/2",
     "the race's popups show at most two buttons; the third slot stays hidden"},
};

// Controls on a part of a screen whose object first wakes when that part shows (a row a mode shows,
// a slot the server's app list fills, a won piece on show) and that bind as they wake, so no player
// meets them unbound. The test named beside each taps it in the shipped scene.
const Known kBoundWhenShown[] = {
    {Kind::Control, "mainmenu", "CustomRace/container/panel/right/racingSettings/racers/stepper/minus",
     "the racers row's stepper binds as the row first shows (CustomRaceTest.TheRacersStepperCountsUpAndDown)"},
    {Kind::Control, "mainmenu", "CustomRace/container/panel/right/racingSettings/racers/stepper/plus",
     "the racers row's stepper binds as the row first shows (CustomRaceTest.TheRacersStepperCountsUpAndDown)"},
    {Kind::Control, "mainmenu", "Exit/container/panel/apps/app0/button",
     "bound as the server's app list fills the slot (MenuSceneWiringTest.TheExitScreensAppButtonsOpenTheirApps)"},
    {Kind::Control, "mainmenu", "Exit/container/panel/apps/app1/button",
     "bound as the server's app list fills the slot (MenuSceneWiringTest.TheExitScreensAppButtonsOpenTheirApps)"},
    {Kind::Control, "mainmenu", "Exit/container/panel/apps/app2/button",
     "bound as the server's app list fills the slot (MenuSceneWiringTest.TheExitScreensAppButtonsOpenTheirApps)"},
    {Kind::Control, "mainmenu", "Map/container/panels/roomInfo/season/rewardButton1",
     "bound as the map's room panel wakes (SeasonPanelTest)"},
    {Kind::Control, "mainmenu", "Map/container/panels/roomInfo/season/rewardButton2",
     "bound as the map's room panel wakes (SeasonPanelTest)"},
    {Kind::Control, "mainmenu", "Map/container/panels/roomInfo/season/rewardButton3",
     "bound as the map's room panel wakes (SeasonPanelTest)"},
    {Kind::Control, "mainmenu", "MiniGame/container/wheel/premium/piece06/close",
     "bound while the won piece is on show (CaseSceneTest)"},
    {Kind::Control, "mainmenu", "MiniGame/container/wheel/premium/piece06/view",
     "bound while the won piece is on show (CaseSceneTest)"},
    {Kind::Control, "mainmenu", "MiniGame/container/wheel/premium/piece11/close",
     "bound while the won piece is on show (CaseSceneTest)"},
    {Kind::Control, "mainmenu", "MiniGame/container/wheel/premium/piece11/view",
     "bound while the won piece is on show (CaseSceneTest)"},
};

// Log lines that say something the scene needs is not there.
const char* const kMissingFragments[] = {
    " in this scene", " in the scene", " is missing", "has not set", "has no camera", "no camera",
    "no coach", " not found", "no instance",
};

// The hooks outside the race's and the menu's screen tables (those have their own test): whether
// each is set, read after the scene's first frames.
// `where` names the scenes (or "*") that fill it; an entry that no scene fills says why instead.
struct Hook {
    const char* name;
    std::function<bool()> set;
    std::vector<const char*> where;
    const char* why = "";
};

#define HOOK(expr, ...) \
    Hook { #expr, [] { return static_cast<bool>(expr); }, __VA_ARGS__ }

const std::vector<Hook>& hooks() {
    static const std::vector<Hook> all{
        HOOK(MissionsMenuHooks::showMainScreen, {"mainmenu"}),
        HOOK(MissionsMenuHooks::hideMenusForRace, {"mainmenu"}),
        HOOK(MissionsMenuHooks::displayFirstRaceCoach, {"mainmenu"}),
        HOOK(CloudSaveHooks::openPopup, {"mainmenu", "game"}),
        HOOK(CloudSaveHooks::addPopupButton, {"mainmenu", "game"}),
        HOOK(MapShell::refreshSeasonPanel, {}, "its owner wakes with the map's room panel, which shows before the call"),
        HOOK(EconomyScreens::storeTabCoinsClicked, {"mainmenu", "game"}),
        HOOK(StoreController::isAppInstalled, {"*"}),
        HOOK(StoreController::launchApp, {"*"}),
        HOOK(StoreController::signIn, {"*"}),
        HOOK(ApplicationController::menuHooks.displayPopup, {"*"}),
        HOOK(ApplicationController::menuHooks.addPopupButton, {"*"}),
        HOOK(ApplicationController::menuHooks.displayFreeCarPopup, {"*"}),
        HOOK(ApplicationController::menuHooks.buttonBonusGameClicked, {"*"}),
        HOOK(ApplicationController::kitHooks.pushInit, {"*"}),
        HOOK(ApplicationController::kitHooks.scheduleNotification, {"*"}),
        HOOK(ApplicationController::kitHooks.cancelNotification, {"*"}),
        HOOK(DataController::serviceHooks().prepareAchievementForUnlock, {"*"}),
        HOOK(DataController::serviceHooks().unlockPendingAchievements, {"*"}),
        HOOK(DataController::serviceHooks().groupForABTest, {"*"}),
        HOOK(DataController::gameService().IsSignedIn, {"*"}),
        HOOK(DataController::gameService().IncrementEvent, {"*"}),
        HOOK(DataController::freeCarHoursLeft, {}, "a test seam: unset, the stored rental end decides"),
        HOOK(DataController::onWinsWritten, {"*"}),
        HOOK(DataController::onCarPurchased, {"*"}),
        HOOK(SyncedData::currentLanguageCode, {}, "a test seam: unset, the sync sends the language the localisation facility holds"),
        HOOK(SyncedData::gameServicePlayerId(), {"*"}),
        HOOK(StoreData::priceLookup, {"*"}),
        HOOK(AdManager::rewardedVideoFinished, {}, "set by the screen that asks for a video, for that request"),
        HOOK(AdManager::rewardedVideoLoaded, {}, "set by the screen that asks for a video, for that request"),
        HOOK(WeatherOverlays::showWaterDrops, {"game"}),
        HOOK(WeatherOverlays::showSnowDrops, {"game"}),
        HOOK(WeatherOverlays::showLightning, {"game"}),
        HOOK(TrafficController::currentMissionType, {"game"}),
        HOOK(GameOverController::onlineRaceWon, {"online"}),
        HOOK(GameOverController::onlineRoomBet, {"online"}),
        HOOK(ExtraLifeUIController::displayTicketStore, {"game"}),
        HOOK(MissionsManager::setMissionStats, {"game"}),
        HOOK(MissionsManager::missionDecided, {"game"}),
    };
    return all;
}

#undef HOOK

bool applies(const char* where, const SceneCase& c) {
    const std::string w = where;
    return w == "*" || w == c.name || w == c.scene;
}
bool applies(const Known& k, Kind kind, const SceneCase& c) { return k.kind == kind && applies(k.where, c); }

std::string pathOf(const engine::GameObject* g) {
    std::string path = g->name;
    for (const engine::GameObject* p = g->parent(); p; p = p->parent()) path = p->name + "/" + path;
    return path;
}

class SceneControlsTest : public testsupport::EngineFixture, public ::testing::WithParamInterface<SceneCase> {
protected:
    // What the boot scene leaves for the scenes after it.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
        step();
        if (GetParam().named) DataController::instance()->setPlayerName("Rider 4242");
        DataController::instance()->setLastSelectedCarModel("bike01");
    }
    // The map's choices before it loads the race scene.
    static void chooseRace(const SceneCase& c) {
        ApplicationData::currentGameType = c.type;
        ApplicationData::currentLevelType = LevelType::Village;
        DataController::instance()->setSelectedGameType(c.type);
        if (RacingController* races = RacingController::instance()) races->currentRacingType = c.racing;
    }

    // Every Button and Toggle of the loaded scenes, hidden ones included (a hidden part of a
    // screen shows when its state comes), and whether it is listened to now; a control listened
    // to once counts as bound.
    void observe() {
        for (engine::Button* b : engine::FindObjectsOfType<engine::Button>(true))
            note(pathOf(b->gameObject()), "Button", b->listened());
        for (engine::Toggle* t : engine::FindObjectsOfType<engine::Toggle>(true))
            note(pathOf(t->gameObject()), "Toggle", t->listened());
    }
    void note(const std::string& path, const char* kind, bool listened) {
        auto [it, added] = controls_.try_emplace(path, Control{kind, listened});
        if (!added) it->second.listened = it->second.listened || listened;
    }

    // Runs a hook when something filled it; an empty one is the hook test's finding.
    template <typename F, typename... A>
    static void run(const std::function<F>& hook, A&&... args) {
        if (hook) hook(std::forward<A>(args)...);
    }

    // Opens a screen the way its callers do, lets it settle, looks, and closes it again.
    template <typename Open, typename Close = void (*)()>
    void visit(const char* what, Open&& open, Close&& close = [] {}) {
        SCOPED_TRACE(what);
        open();
        for (int i = 0; i < 4; ++i) {  // screens that open with an animation, or a beat later
            step(30);
            observe();
        }
        close();
        step(10);
    }

    void openMenuScreens() {
        using S = MenuScreens;
        for (auto* o : {&S::promotion, &S::exitScreen, &S::settings, &S::playCenter, &S::profileEditor, &S::customRace,
                        &S::dailyRaces, &S::starterPack, &S::caseWheel, &S::loginCalendar})
            visit("an overlay", [o] { run(o->display); }, [o] { run(o->hide); });
        for (auto* screen : {&S::gangs, &S::freeRide, &S::police, &S::onlineLobby})
            visit("a screen", [screen] { run(screen->display); }, [screen] { run(screen->hide); });
        for (StoreTypes page : {StoreTypes::Coin, StoreTypes::Ticket, StoreTypes::Free, StoreTypes::Vip})
            visit("the store", [page] { run(S::displayStore, page); }, [] { run(S::hideStore, true); });
        visit("the garage", [] { run(S::displayGarage); }, [] { run(S::hideGarage); });
        visit("the map", [] { run(S::displayMap, false); });
        visit("the race list", [] { run(S::displayMap, true); }, [] { run(S::hideMap); });
        visit("the daily-race streak", [] { run(S::displayDailyBonus); });
        visit("the missions map", [] {
            if (MenuController* m = MenuController::instance()) m->OnButtonMissionsClicked();
        }, [] {
            if (MenuController* m = MenuController::instance()) m->buttonBackClicked();
        });
        visit("the popup", [] {
            auto& hooks = ApplicationController::menuHooks;
            run(hooks.displayPopup, "title", "message");
            for (const char* label : {"YES", "NO", "OK"})
                run(hooks.addPopupButton, label, [] {}, ApplicationController::PopupButtonColor::YELLOW);
        });
        visit("the video reward box", [] {
            for (AdboxPanle* box : engine::FindObjectsOfType<AdboxPanle>(true)) box->OpenBox();
        });
        visit("the free-bike pop-up", [] { run(ApplicationController::menuHooks.displayFreeCarPopup, "bike02", 24); });
    }

    void openRaceScreens() {
        using R = RaceHooks;
        for (int i = 0; i < 6; ++i) {  // the countdown, then the ride
            step(60);
            observe();
        }
        visit("the pause panel", [] { run(R::displayPause); }, [] { run(R::hidePause); });
        visit("the settings", [] { run(R::displaySettings); }, [] { run(R::hideSettings); });
        visit("the controls tutorial", [] { run(R::displayControlsTutorial); }, [] { run(R::closeActiveTutorial); });
        visit("the high-speed tip", [] { run(R::displayHighSpeedTip); }, [] { run(R::closeActiveTutorial); });
        visit("the popup", [] { run(R::showConfirmPopup, "title", "message", "cancel", "ok", [] {}); });
        visit("the continue offer", [] { run(R::displayContinueOffer, false); });
        visit("the standings", [] { run(R::displayRacingRaceEnd, false); });
        visit("the online standings", [] { run(R::displayOnlineRaceEnd); });
        visit("the results", [] { run(R::displayGameOverScreen, true); });
        // The rematch sign is shown by the race itself after an online finish; here it is
        // switched on as the race would, so its controls wake as they do for the player.
        visit(
            "the rematch waiting sign",
            [] { setShown("Canvas/WaitingOpponent", true); },
            [] { setShown("Canvas/WaitingOpponent", false); });
    }

    static void setShown(const std::string& path, bool on) {
        if (engine::GameObject* g = testsupport::ScreenDriver::find(path).root()) g->SetActive(on);
    }

    struct Control {
        const char* kind;
        bool listened;
    };
    std::map<std::string, Control> controls_;
};

TEST_P(SceneControlsTest, EveryControlOfTheSceneAndItsScreensHasAListener) {
    const SceneCase& c = GetParam();
    chooseRace(c);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow(c.scene));
    step(10);
    observe();
    if (std::string(c.scene) == "mainmenu") openMenuScreens();
    if (std::string(c.scene) == "game") openRaceScreens();

    std::set<std::string> known;
    for (const Known& k : kDecorative)
        if (applies(k, Kind::Control, c)) known.insert(k.path);
    std::set<std::string> mended;
    for (const Known& k : kBoundWhenShown)
        if (applies(k, Kind::Control, c)) mended.insert(k.path);
    std::set<std::string> dead;
    for (const auto& [path, control] : controls_)
        if (!control.listened) {
            dead.insert(path);
            EXPECT_TRUE(known.count(path) || mended.count(path))
                << c.name << ": the " << control.kind << " at '" << path << "' has no listener";
        }
    for (const Known& k : kBoundWhenShown)
        if (applies(k, Kind::Control, c))
            EXPECT_TRUE(dead.count(k.path)) << c.name << ": '" << k.path << "' is listened to now (" << k.why
                                            << "): take it out of the list of controls bound when shown";
}

TEST_P(SceneControlsTest, TheSceneLogsNothingMissing) {
    const SceneCase& c = GetParam();
    chooseRace(c);
    Debug::clear();
    ASSERT_TRUE(engine::SceneManager::loadSceneNow(c.scene));
    step(10);
    if (std::string(c.scene) == "mainmenu") openMenuScreens();
    if (std::string(c.scene) == "game") openRaceScreens();
    std::vector<std::string> expected;
    for (const Known& k : kBoundWhenShown)
        if (applies(k, Kind::Log, c)) expected.push_back(k.path);
    for (const engine::LogLine& line : Debug::lines()) {
        bool missing = false;
        for (const char* f : kMissingFragments) missing = missing || line.text.find(f) != std::string::npos;
        if (!missing) continue;
        bool known = false;
        for (const std::string& e : expected) known = known || line.text.find(e) != std::string::npos;
        EXPECT_TRUE(known) << c.name << " logs: " << line.text;
    }
}

TEST_P(SceneControlsTest, TheSceneLeavesNoHookEmpty) {
    const SceneCase& c = GetParam();
    chooseRace(c);
    ASSERT_TRUE(engine::SceneManager::loadSceneNow(c.scene));
    step();
    std::set<std::string> mended;
    for (const Known& k : kBoundWhenShown)
        if (applies(k, Kind::Hook, c)) mended.insert(k.path);
    for (const Hook& h : hooks()) {
        bool owned = false;
        for (const char* w : h.where) owned = owned || applies(w, c);
        if (!owned) continue;
        if (mended.count(h.name))
            EXPECT_FALSE(h.set()) << c.name << " fills " << h.name << " now: take it out of the list";
        else
            EXPECT_TRUE(h.set()) << c.name << " leaves " << h.name << " empty";
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, SceneControlsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
