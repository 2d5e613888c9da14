/*
 * Drives the menu controller inside the loaded menu scene and checks which screens open, which
 * state it ends in, and which sounds, analytics records and screen calls result. Two table-driven
 * suites cover the back key and the scene's first frame; single tests then cover navigation. The
 * fixture's recorders append to one shared call list, so a test that compares the whole list
 * clears it once its setup is done. Menu state, forward flags and the search flag are statics that
 * the tests write directly. Forward flags have to be set before the load, because the first frame
 * already acts on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "menus/HighlightController.h"
#include "menus/MenuFixture.h"
#include "online/MultiplayerConnection.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "services/Analytics.h"

namespace {

using engine::AudioLog;

testsupport::ScreenDriver modes() { return testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons"); }

// Both parts must occur in the same record. The event is searched for with its quotes, so a longer
// name that merely contains it does not match, while the fragment is matched as raw text anywhere
// in that record.
bool logged(const std::string& event, const std::string& fragment) {
    for (const std::string& record : Kestrona::Analytics::Analytics::eventLog())
        if (record.find("\"" + event + "\"") != std::string::npos && record.find(fragment) != std::string::npos)
            return true;
    return false;
}

// ---- Back key

// What is open when the back key goes down, and what the key must do about it.
struct BackCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::string> open;  // recorder overlays, plus "popup", "loading", "spotlight", "search", "dailyRaces"
    MenuState state;
    // The complete list in order, not a subset: one additional recorded call fails the case.
    std::vector<std::string> calls;
    size_t backSounds;
    // Only names that also stand in `open` are checked; a name listed here alone has no effect.
    std::vector<std::string> stillOpen;
    // Since this value means "unchanged", a row cannot expect the key to lead from another state
    // into DAILY_RACES_MENU.
    MenuState after = MenuState::DAILY_RACES_MENU;  // the state the key leaves; this value: unchanged
    const char* shownAfter = "";                      // a screen of the scene that shows afterwards
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class BackKeyTest : public MenuFixture, public ::testing::WithParamInterface<BackCase> {};

// Opens the row's overlays, presses back once and compares calls, sounds, overlays and state. With
// {"popup", "store"} open and {"store"} expected to stay, the popup must be closed, the store
// still open, and one back sound heard.
TEST_P(BackKeyTest, ClosesTheFirstOpenOverlayElseRunsTheScreensBack) {
    const BackCase& c = GetParam();
    // Has to come before the overlays are opened: loading installs the recorders and runs the
    // first frame, which may itself switch screens.
    load();
    quiet();
    // Set directly, without the usual screen switch, so only the controller's idea of the active
    // screen changes.
    MenuController::menuState = c.state;
    // Differs from the main screen, so rows that return to the previous screen (garage, map) can
    // be told from rows that go to PLAYNOWSCREEN.
    MenuController::prevMenuState = MenuState::GANGS_MENU;
    for (const std::string& name : c.open) {
        if (name == "popup") {
            PopupController::display("Title", "Message");
            // The action leaves a trace in `calls`, which would reveal a back key that pressed the
            // button instead of just closing the popup.
            PopupController::addButton("OK", [this] { calls.push_back("popup.action"); }, PopupButtonColor::YELLOW);
        } else if (name == "loading") {
            LoadingController::display(false, false);
        } else if (name == "spotlight") {
            HighlightController::show(menu()->questsIcon.get(), 50, "Title", "Text");
        } else if (name == "search") {
            MultiplayerConnection::isSearching = true;
        } else if (name == "dailyRaces") {
            DailyRacesController::display();
        } else {
            // Recorder overlays, the coach and the photo view count as open purely by membership
            // in this set; no display call is needed.
            open.insert(name);
        }
    }
    step(40);  // the popup and the spotlight are fully open
    // Opening the overlays may have made sounds and calls of its own; from here on only the effect
    // of the key is counted.
    AudioLog::clear();
    calls.clear();

    pressBack();
    // The flag is static, so it is put back before the checks, whatever their outcome.
    MultiplayerConnection::isSearching = false;
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(AudioLog::count("back"), c.backSounds);
    // Popup, loading, spotlight and daily races are real controllers and are asked directly; the
    // other names are looked up in the recorders' set.
    auto isOpen = [this](const std::string& name) {
        if (name == "popup") return PopupController::isOpen();
        if (name == "loading") return LoadingController::isOpen();
        if (name == "spotlight") return HighlightController::isOpen();
        if (name == "dailyRaces") return DailyRacesController::isOpen();
        return open.count(name) > 0;
    };
    for (const std::string& name : c.open) {
        const bool expected = std::find(c.stillOpen.begin(), c.stillOpen.end(), name) != c.stillOpen.end();
        // The search is left out because it is a flag the test has just reset, not an overlay; its
        // row is judged by the lobby.cancelSearch call.
        if (name != "search") EXPECT_EQ(isOpen(name), expected) << name;
    }
    EXPECT_EQ(called("popup.action"), 0u) << "the back key runs no popup button";
    EXPECT_EQ(MenuController::menuState, c.after == MenuState::DAILY_RACES_MENU ? c.state : c.after);
    if (*c.shownAfter) EXPECT_TRUE(screenOpen(c.shownAfter)) << c.shownAfter;
}

// The overlay rows check the priority order pair by pair: the upper overlay reacts and the lower
// one must stay. From the store on they form a chain: store, exit, settings, playCenter, profile,
// customRace, dailyRaces, starterPack, spotlight, caseWheel, loginCalendar. An overlay added in
// the middle needs a row against each neighbour. Rows with nothing open test the back action of
// the state itself.
INSTANTIATE_TEST_SUITE_P(
    Priorities, BackKeyTest,
    ::testing::Values(
        BackCase{"LoadingOverlayOverAPopup", {"loading", "popup"}, MenuState::PLAYNOWSCREEN, {}, 0, {"loading", "popup"}},
        BackCase{"CoachOverAPopup", {"coach", "popup"}, MenuState::PLAYNOWSCREEN, {"coach.next"}, 0, {"coach", "popup"}},
        BackCase{"SearchOverAPopup", {"search", "popup"}, MenuState::ONLINE_RACES_MENU, {"lobby.cancelSearch"}, 0, {"popup"}},
        BackCase{"PopupOverStore", {"popup", "store"}, MenuState::PLAYNOWSCREEN, {}, 1, {"store"}},
        BackCase{"PromotionOverStore", {"promotion", "store"}, MenuState::PLAYNOWSCREEN, {"promotion.hide"}, 1, {"store"}},
        BackCase{"StoreKeepsAPurchase", {"store", "exit"}, MenuState::PLAYNOWSCREEN, {"store.hide(keep)"}, 1, {"exit"}},
        BackCase{"ExitOverSettings", {"exit", "settings"}, MenuState::PLAYNOWSCREEN, {"exit.hide"}, 1, {"settings"}},
        BackCase{"SettingsOverGameService", {"settings", "playCenter"}, MenuState::PLAYNOWSCREEN, {"settings.hide"}, 1,
                 {"playCenter"}},
        BackCase{"GameServiceOverProfile", {"playCenter", "profile"}, MenuState::PLAYNOWSCREEN, {"playCenter.hide"}, 1,
                 {"profile"}},
        BackCase{"ProfileOverCustomRace", {"profile", "customRace"}, MenuState::PLAYNOWSCREEN, {"profile.hide"}, 1,
                 {"customRace"}},
        BackCase{"CustomRaceOverDailyRaces", {"customRace", "dailyRaces"}, MenuState::PLAYNOWSCREEN,
                 {"customRace.hide"}, 1, {"dailyRaces"}},
        BackCase{"DailyRacesOverStarterPack", {"dailyRaces", "starterPack"}, MenuState::PLAYNOWSCREEN, {}, 1,
                 {"starterPack"}},
        BackCase{"StarterPackOverSpotlight", {"starterPack", "spotlight"}, MenuState::PLAYNOWSCREEN,
                 {"starterPack.hide"}, 1, {"spotlight"}},
        BackCase{"SpotlightSilentlyOverWheel", {"spotlight", "caseWheel"}, MenuState::PLAYNOWSCREEN, {}, 0, {"caseWheel"}},
        BackCase{"WheelOverCalendar", {"caseWheel", "loginCalendar"}, MenuState::PLAYNOWSCREEN,
                 {"caseWheel.hide", "missions.on"}, 1, {"loginCalendar"}},
        BackCase{"CalendarOverTheScreen", {"loginCalendar"}, MenuState::CARSELECT, {"loginCalendar.hide"}, 1, {}},
        BackCase{"MainScreenAsksToExit", {}, MenuState::PLAYNOWSCREEN, {"exit.display"}, 0, {}},
        BackCase{"GarageGoesBack", {}, MenuState::CARSELECT, {"garage.hide", "garage.cancel"}, 1, {},
                 MenuState::GANGS_MENU, "gangs"},
        BackCase{"GaragePhotoClosesFirst", {"photo"}, MenuState::CARSELECT, {"photo.close"}, 0, {}},
        BackCase{"MapGoesBackToTheAreas", {}, MenuState::MODESELECT, {}, 1, {}, MenuState::GANGS_MENU, "gangs"},
        BackCase{"GangsGoBack", {}, MenuState::GANGS_MENU, {"garage.hide"}, 1, {}, MenuState::PLAYNOWSCREEN},
        BackCase{"FreeRideGoesBack", {}, MenuState::FREERIDE_MENU, {"garage.hide"}, 1, {}, MenuState::PLAYNOWSCREEN},
        BackCase{"LobbyGoesBack", {}, MenuState::ONLINE_RACES_MENU, {"lobby.back"}, 0, {}},
        BackCase{"PoliceGoesBack", {}, MenuState::POLICE_MODE_MENU, {"garage.hide"}, 1, {}, MenuState::PLAYNOWSCREEN},
        BackCase{"MissionsGoBack", {}, MenuState::MISSIONS_MENU, {"garage.hide"}, 1, {}, MenuState::PLAYNOWSCREEN},
        BackCase{"NoScreenOfItsOwn", {}, MenuState::CUSTOMIZE, {}, 0, {}},
        BackCase{"DailyRacesStateDoesNothing", {}, MenuState::DAILY_RACES_MENU, {}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- First frame

// The menu scene loaded from a race (or at launch) with these flags and player facts.
struct ForwardCase {
    const char* name;
    // Runs after SetUp but before the scene loads, so it can override the named rider with a bike
    // that SetUp prepares.
    std::function<void(MenuFixture&)> before;
    MenuState state;
    // Compared as a prefix, so later calls are ignored and an empty list makes no claim about
    // calls.
    std::vector<std::string> firstCalls;  // the recorded calls of the first frame, in order, at its start
    bool mainScreenShown;                 // the ordinary start's main screen: watch-and-earn on
    const char* screen = "";              // a screen of the scene that the first frame opens
};

void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.name; }

class FirstFrameTest : public MenuFixture, public ::testing::WithParamInterface<ForwardCase> {};

// Loads the scene with the row's flags and checks the result of exactly one frame.
TEST_P(FirstFrameTest, OpensWhatTheFlagsAskAndClearsThem) {
    const ForwardCase& c = GetParam();
    c.before(*this);
    load();
    EXPECT_EQ(MenuController::menuState, c.state);
    // Stops the test when too few calls were recorded; otherwise the range below would run past
    // the end of the vector.
    ASSERT_GE(calls.size(), c.firstCalls.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(c.firstCalls.size())),
              c.firstCalls);
    EXPECT_EQ(main().shown("watchAndEarn"), c.mainScreenShown);
    if (*c.screen) EXPECT_TRUE(screenOpen(c.screen)) << c.screen;
    // Holds for every row, including those that never set the flag and the one where the
    // connection is down.
    EXPECT_FALSE(ApplicationData::shouldForwardToRooms);
}

// Rows differ from OrdinaryStart in the flags or the player facts, and show which of them wins
// when several apply.
INSTANTIATE_TEST_SUITE_P(
    Flags, FirstFrameTest,
    ::testing::Values(
        ForwardCase{"OrdinaryStart", [](MenuFixture&) {}, MenuState::PLAYNOWSCREEN, {"garage.hide"}, true},
        ForwardCase{"Garage", [](MenuFixture&) { ApplicationData::shouldForwardToGarage = true; },
                    MenuState::CARSELECT, {"garage.display"}, false},
        ForwardCase{"Map", [](MenuFixture&) { ApplicationData::shouldForwardToMap = true; }, MenuState::MODESELECT,
                    {}, false, "map"},
        ForwardCase{"MapAndRaces",
                    [](MenuFixture&) {
                        // Both flags together must give the same result as the map flag alone.
                        ApplicationData::shouldForwardToMap = true;
                        ApplicationData::shouldForwardToRaces = true;
                    },
                    MenuState::MODESELECT, {}, false, "map"},
        ForwardCase{"Multiplayer", [](MenuFixture&) { ApplicationData::shouldForwardToMultiplayer = true; },
                    MenuState::ONLINE_RACES_MENU, {"lobby.display"}, false},
        ForwardCase{"Store", [](MenuFixture&) { ApplicationData::shouldForwardToStore = true; },
                    MenuState::PLAYNOWSCREEN, {"store.display(Coin)"}, false},
        ForwardCase{"RoomsWhileConnected", [](MenuFixture&) { ApplicationData::shouldForwardToRooms = true; },
                    MenuState::PLAYNOWSCREEN, {}, false},
        ForwardCase{"RoomsWhileOffline",
                    [](MenuFixture&) {
                        ApplicationData::shouldForwardToRooms = true;
                        // Without a connection the rooms request is dropped and the frame matches
                        // OrdinaryStart: garage.hide comes first and the main screen shows.
                        MultiplayerConnection::isConnected = false;
                    },
                    MenuState::PLAYNOWSCREEN, {"garage.hide"}, true},
        ForwardCase{"FirstRunOpensTheProfileEditor",
                    [](MenuFixture& f) {
                        // Takes away the name given by SetUp. The profile editor then wins over
                        // the garage flag, and the state stays PLAYNOWSCREEN.
                        f.dc().setPlayerName("");
                        ApplicationData::shouldForwardToGarage = true;
                    },
                    MenuState::PLAYNOWSCREEN, {"profile.display"}, false},
        ForwardCase{"NoBikeStartsTheCoach", [](MenuFixture& f) { f.dc().setLastSelectedCarModel(""); },
                    MenuState::PLAYNOWSCREEN, {"coach.display(0, none, 60, right, 0)"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Loads the scene twice in one test: first as a known rider, then as a first run, to compare what
// happens to the flags.
TEST_F(MenuFixture, ForwardFlagsAreClearedAndAFirstRunLeavesThemForLater) {
    ApplicationData::shouldForwardToMap = true;
    ApplicationData::shouldForwardToRaces = true;
    load();
    EXPECT_FALSE(ApplicationData::shouldForwardToMap);
    EXPECT_FALSE(ApplicationData::shouldForwardToRaces);

    dc().setPlayerName("");
    ApplicationData::shouldForwardToStore = true;
    ApplicationData::shouldForwardToRooms = true;
    load();
    // The store request survives the profile editor and can still be served later, whereas the
    // rooms request is dropped even on a first run.
    EXPECT_TRUE(ApplicationData::shouldForwardToStore);
    EXPECT_FALSE(ApplicationData::shouldForwardToRooms);
}

TEST_F(MenuFixture, MultiplayerForwardHidesTheMainScreensExtras) {
    ApplicationData::shouldForwardToMultiplayer = true;
    load();
    EXPECT_FALSE(main().shown("settings"));
    EXPECT_FALSE(main().shown("gameOffer"));
    EXPECT_FALSE(main().shown("rateUs"));
    EXPECT_FALSE(main().shown("like"));
    EXPECT_TRUE(menu()->searchOpponentButtonGO->activeSelf()) << "the lobby's search button";
    EXPECT_FALSE(ApplicationData::shouldForwardToMultiplayer);
}

// ---- Screen switch and navigation

TEST_F(MenuFixture, StatesWithoutAScreenChangeNothing) {
    load();
    // Thirty frames are half a second, enough for the logo animation of the main screen to finish
    // before the states are tried.
    step(30);
    for (MenuState s : {MenuState::CUSTOMIZE, MenuState::INGAME, MenuState::MAIN_MENU, MenuState::DAILY_RACES_MENU}) {
        MenuController::menuState = s;
        calls.clear();
        // Both halves of a screen switch are called, since either could touch a screen by mistake;
        // the main screen must survive the hide as well.
        menu()->displayActiveScreen();
        menu()->hideActiveScreen();
        EXPECT_TRUE(calls.empty()) << enumName(s);
        EXPECT_TRUE(main().shown("")) << enumName(s);
    }
}

TEST_F(MenuFixture, TheMainScreenFadesTheLogoIn) {
    load();
    const engine::Vector2 rest = menu()->logoRectPos;
    step(12);  // 0.2 s: half-way
    const float t = 0.5f;
    // SmoothStep at 0.5 is exactly the midpoint, so x should be near the average of rest.x and
    // -52. The tolerance allows for being a frame off.
    EXPECT_NEAR(menu()->logoRect->anchoredPosition.x, engine::Mathf::SmoothStep(rest.x, -52, t), 2);
    EXPECT_NEAR(menu()->logoRect->anchoredPosition.y, rest.y, 1e-4);
    EXPECT_NEAR(menu()->logoGroup->alpha, 0.5f, 0.06f);
    EXPECT_TRUE(menu()->playNowAnimationEnumerator.isRunning());
    // 12 + 14 = 26 frames after the load, just past the 24 the animation takes.
    step(14);
    EXPECT_FALSE(menu()->playNowAnimationEnumerator.isRunning());
    EXPECT_GT(menu()->logoGroup->alpha, 0.95f);
    EXPECT_TRUE(testsupport::ScreenDriver::find("Menu/MainScreen/logo").shown(""));
}

TEST_F(MenuFixture, PlayNowWithABikeRidesOffAndOpensTheMapAfterAFifthOfASecond) {
    load();
    quiet();
    calls.clear();
    // The button plays the ride-off sound instead of a click, and the side buttons vanish at once,
    // before the map opens.
    EXPECT_TRUE(modes().tap("buttons/BtnRaces"));
    EXPECT_EQ(AudioLog::count("passby"), 1u);
    EXPECT_EQ(AudioLog::count("click"), 0u);
    EXPECT_FALSE(modes().shown("caseOpen"));
    EXPECT_FALSE(main().shown("loginCalendar"));
    // Six frames are 0.1 s, half of the wait; seven more make 13 frames, or about 0.22 s, just
    // beyond it.
    step(6);
    EXPECT_FALSE(screenOpen("map"));
    step(7);
    EXPECT_TRUE(screenOpen("map"));
    EXPECT_EQ(MenuController::menuState, MenuState::MODESELECT);
    EXPECT_FALSE(main().shown(""));
    EXPECT_FALSE(testsupport::ScreenDriver::find("RoadCamera").shown(""));
}

TEST_F(MenuFixture, PlayNowWithoutABikeGoesToTheGarage) {
    load();
    // Removed only after the load, because a first frame without a bike would start the coach
    // instead of the ordinary main screen.
    dc().setLastSelectedCarModel("");
    quiet();
    calls.clear();
    EXPECT_TRUE(modes().tap("buttons/BtnRaces"));
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_EQ(called("garage.display"), 1u);
    EXPECT_EQ(AudioLog::count("click"), 1u);
    EXPECT_TRUE(logged("GarageButtonClicked", "\"menu\":\"playNow\""));
}

TEST_F(MenuFixture, TheGarageButtonDuringPlayNowStopsItAndRemembersTheMainScreen) {
    load();
    step(30);
    EXPECT_TRUE(modes().tap("buttons/BtnRaces"));
    // Three frames are 0.05 s, so the garage button arrives while the 0.2 s wait for the map is
    // still running.
    step(3);
    EXPECT_TRUE(modes().tap("garage"));
    // Much longer than the wait: had the sequence not been stopped, the map would be open by now.
    step(30);
    EXPECT_FALSE(screenOpen("map"));
    EXPECT_EQ(called("garage.display"), 1u);
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_EQ(MenuController::prevMenuState, MenuState::PLAYNOWSCREEN);
    EXPECT_TRUE(logged("GarageButtonClicked", "\"menu\":\"mainMenu\""));
}

// Enters the garage from the gangs screen, so that going back to the previous screen differs from
// going to the main one.
TEST_F(MenuFixture, GarageBackReturnsToTheScreenItWasEnteredFrom) {
    load();
    step(30);
    menu()->OnButtonGangsClicked();
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Racing);
    EXPECT_EQ(dc().selectedGameType(), GameType::Racing);
    EXPECT_TRUE(screenOpen("gangs"));
    menu()->buttonGarageClicked("gangs");
    EXPECT_FALSE(screenOpen("gangs"));
    // Drops the calls made on the way in, so the comparison covers the back button alone.
    calls.clear();
    menu()->buttonGarageBackClicked();
    EXPECT_EQ(calls, (std::vector<std::string>{"garage.hide", "garage.cancel"}));
    EXPECT_EQ(MenuController::menuState, MenuState::GANGS_MENU);
    EXPECT_TRUE(screenOpen("gangs"));
}

TEST_F(MenuFixture, ModeButtonsSwitchScreensAndSetTheGameType) {
    dc().setLevel(13);  // every mode open
    load();
    step(30);
    EXPECT_TRUE(modes().tap("buttons/BtnOnlineRaces"));
    EXPECT_EQ(MenuController::menuState, MenuState::ONLINE_RACES_MENU);
    EXPECT_EQ(MenuController::prevMenuState, MenuState::PLAYNOWSCREEN);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Multiplayer);
    EXPECT_TRUE(main().shown("onlinePanel"));
    // The lobby shares the main screen's container: it swaps the settings button for the online
    // panel, and leaving it must undo the swap.
    EXPECT_FALSE(main().shown("settings"));
    menu()->OnButtonMissionsClicked();
    EXPECT_EQ(dc().selectedGameType(), GameType::Missions);
    EXPECT_FALSE(main().shown("onlinePanel"));
    EXPECT_TRUE(main().shown("settings"));
    EXPECT_EQ(called("lobby.hide"), 1u);
    EXPECT_TRUE(screenOpen("missions"));
    calls.clear();
    // The custom race opens as an overlay: it is the sole call recorded, and the state stays on
    // missions underneath.
    menu()->OnButtonCustomRaceClicked();
    EXPECT_EQ(calls, std::vector<std::string>{"customRace.display"});
    EXPECT_EQ(MenuController::menuState, MenuState::MISSIONS_MENU);
    menu()->OnButtonDailyRacesClicked();
    EXPECT_TRUE(screenOpen("dailyRaces"));
}

TEST_F(MenuFixture, TheProfileButtonEndsASearch) {
    load();
    calls.clear();
    MapController* map = MapController::instance();
    ASSERT_NE(map, nullptr);
    // Shows the map's search display by hand, so that its disappearance proves the cancel reached
    // the map.
    map->searchingGO->SetActive(true);
    MultiplayerConnection::isSearching = true;
    EXPECT_TRUE(main().tap("profile"));
    MultiplayerConnection::isSearching = false;
    EXPECT_FALSE(map->searchingGO->activeSelf()) << "the map's search was cancelled";
    // The exact list also shows that the lobby's cancel was not called: this search ends through
    // the map controller.
    EXPECT_EQ(calls, (std::vector<std::string>{"profile.display"}));
}

}  // namespace
