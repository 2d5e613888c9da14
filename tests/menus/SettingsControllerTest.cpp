/*
 * Works the settings screen through taps, slides and list picks, and checks that a change is
 * stored at once, announced to listeners and applied to the engine, the sound or the running race.
 * SettingsTest loads the menu scene and turns DataController's events into lines of text in one
 * list, which tests clear before the step they watch. RaceSettingsTest opens the screen from the
 * pause panel instead, and SettingsLanguagesTest builds it alone over made-up languages. The
 * events are static, so the fixture has to take its handlers off again in TearDown.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/MenuSoundController.h"
#include "menus/MenuFixture.h"
#include "menus/MenuWidgets.h"
#include "menus/SelectBox.h"
#include "menus/SettingsController.h"
#include "race/RaceFixture.h"
#include "race_ui/PauseController.h"
#include "platform/Audio.h"
#include "platform/Files.h"
#include "platform/Localization.h"
#include "platform/Screen.h"
#include "services/KestronaManager.h"
#include "support/ScreenDriver.h"

namespace {

// Looks the panel up afresh on each call, so it serves the menu scene and the race scene alike.
// The paths passed by the tests are relative to this panel.
testsupport::ScreenDriver ui() { return testsupport::ScreenDriver::find("Settings/container/panel"); }

// Opens the drop-down at the path and taps its option of that value.
bool pick(const std::string& path, const std::string& value) {
    testsupport::ScreenDriver panel = ui();
    auto* box = panel.object(path)->GetComponent<SelectBox>();
    // The tap toggles the box, so the list has to be closed beforehand: an open one would be
    // closed by it and the pick would fail.
    if (!box || !panel.tap(path) || !box->isOpen()) return false;
    // Matches the option's value, not its visible text: "auto" for the entry shown as "Automatic".
    // In the language list the value is the language's own name, such as "Deutsch".
    for (const auto& o : box->selectBoxOptions)
        if (SelectBoxOption* option = o.get(); option && option->value == value)
            return option->GetComponent<engine::Button>()->click();
    // Reached when no option has the value. The list has been opened by then and stays open.
    return false;
}

std::string shown(const std::string& path) {
    // Reads the text on the box itself, which is what the player sees with the list closed. The
    // path has to lead to an object with a SelectBox.
    return ui().object(path)->GetComponent<SelectBox>()->label->text;
}

// The real menu scene with its settings screen; no recorder stands in for it.
class SettingsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        step();
        // The controller comes with the loaded scene, so it is fetched after the load and the
        // first frame. The handlers follow later still, which keeps events raised during loading
        // out of the list.
        settings = SettingsController::instance();
        ASSERT_NE(settings, nullptr);
        DataController::sfxVolumeChanged.add(this, &SettingsTest::heardSfx);
        DataController::musicVolumeChanged.add(this, &SettingsTest::heardMusic);
        DataController::sensitivityChanged.add(this, &SettingsTest::heardSensitivity);
        DataController::speedUnitChanged.add(this, &SettingsTest::heardSpeedUnit);
        DataController::qualityChanged.add(this, &SettingsTest::heardQuality);
        DataController::controlChanged.add(this, &SettingsTest::heardControl);
        DataController::accelerationChanged.add(this, &SettingsTest::heardAcceleration);
    }
    void TearDown() override {
        // These three events carry a float and so share one type, which lets them go through one
        // loop. The others have signatures of their own. A handler left behind would be called on
        // a fixture that has been destroyed.
        for (auto* e : {&DataController::sfxVolumeChanged, &DataController::musicVolumeChanged,
                        &DataController::sensitivityChanged})
            e->removeAll(this);
        DataController::speedUnitChanged.removeAll(this);
        DataController::qualityChanged.removeAll(this);
        DataController::controlChanged.removeAll(this);
        DataController::accelerationChanged.removeAll(this);
        MenuFixture::TearDown();
    }
    // std::to_string writes a float with six decimals, so 8.5 is recorded as "sensitivity
    // 8.500000", and expected lines have to be spelled that way.
    void heardSfx(float v) { events.push_back("sfx " + std::to_string(v)); }
    void heardMusic(float v) { events.push_back("music " + std::to_string(v)); }
    void heardSensitivity(float v) { events.push_back("sensitivity " + std::to_string(v)); }
    void heardSpeedUnit(bool kmh) { events.push_back(kmh ? "kmh" : "mph"); }
    void heardQuality(int32_t q) { events.push_back("quality " + std::to_string(q)); }
    void heardControl() { events.push_back("control"); }
    void heardAcceleration() { events.push_back("acceleration"); }

    // The main screen's settings button, as a finger taps it.
    void open() {
        ASSERT_TRUE(main().tap("settings"));
        // The tap only asks for the screen. It needs this frame before isOpen is true.
        step();
        ASSERT_TRUE(SettingsController::isOpen());
    }
    SettingsController* settings = nullptr;
    std::vector<std::string> events;
};

// One setting: change performs the gesture and tells whether it worked, stored checks the value
// and is run twice, and told is the exact list of events, left empty for a setting that announces
// nothing, like the traffic direction.
struct SettingCase {
    const char* name;
    std::function<bool()> change;
    std::function<void(DataController&)> stored;
    std::vector<std::string> told;
};

TEST_F(SettingsTest, EachSettingIsStoredAtOnceAndToldToItsListeners) {
    const SettingCase cases[] = {
        {"sound effects off", [] { return ui().tap("sound/toggle"); },
         [](DataController& d) { EXPECT_EQ(d.sfxVolume(), 0.0f); }, {"sfx 0.000000"}},
        {"music off", [] { return ui().tap("music/toggle"); },
         [](DataController& d) { EXPECT_EQ(d.musicVolume(), 0.0f); }, {"music 0.000000"}},
        {"sensitivity", [] { return ui().slide("sensitivity/slider", 8.5f); },
         [](DataController& d) { EXPECT_EQ(d.sensitivity(), 8.5f); }, {"sensitivity 8.500000"}},
        {"miles", [] { return ui().tap("speedUnit/mph"); },
         [](DataController& d) { EXPECT_FALSE(d.speedUnitKMH()); }, {"mph"}},
        {"traffic on the left", [] { return ui().tap("trafficDir/left"); },
         [](DataController& d) { EXPECT_FALSE(d.trafficDirRight()); }, {}},
        {"buttons", [] { return pick("control/list", "buttons"); },
         [](DataController& d) { EXPECT_EQ(d.controlMode(), ControlMode::BUTTONS); }, {"control"}},
        {"wheel", [] { return pick("control/list", "wheel"); },
         [](DataController& d) { EXPECT_EQ(d.controlMode(), ControlMode::STEERING_WHEEL); }, {"control"}},
        {"automatic throttle", [] { return pick("acceleration/list", "auto"); },
         [](DataController& d) { EXPECT_EQ(d.accelerationMode(), AccelerationMode::AUTO); }, {"acceleration"}},
        {"low quality", [] { return pick("quality/list", "low"); },
         [](DataController& d) { EXPECT_EQ(d.qualityLevel(), 0); }, {"quality 0"}},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from an empty store, and the instance is dropped as well, since it
        // would otherwise still hold the values of the round before.
        engine::PlayerPrefs::store().deleteAll();
        DataController::resetInstance();
        // Puts the quality on a level other than "low", because picking the level already stored
        // raises no event and would fail the last case.
        dc().setQualityLevel(2);
        open();
        // Drops what the preparation above raised, so that the comparison sees just the one
        // change.
        events.clear();
        ASSERT_TRUE(c.change());
        EXPECT_EQ(events, c.told);
        c.stored(dc());
        // Written through: a fresh read of the store finds it.
        DataController::resetInstance();
        // The instance was dropped, so this check reads what reached the store and not a value
        // kept in memory.
        c.stored(dc());
        // Closed so that the next round can open the screen again over its own fresh data.
        settings->hide();
    }
}

TEST_F(SettingsTest, TheMenuSoundFollowsTheSoundAndMusicBoxes) {
    open();
    MenuSoundController* sound = MenuSoundController::instance();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->menuMusicSource);
    ASSERT_TRUE(ui().tap("music/toggle"));
    // Read from the audio source itself, which has to follow the box at once and without the
    // screen being closed first.
    EXPECT_EQ(sound->menuMusicSource->volume(), 0.0f);
    EXPECT_EQ(ui().text("music/toggle/label"), "OFF");
    ASSERT_TRUE(ui().tap("music/toggle"));
    EXPECT_EQ(sound->menuMusicSource->volume(), 1.0f);
}

TEST_F(SettingsTest, QualitySetsTheEngineLevelAndShaderDetail) {
    // Expected result of one option: the engine's quality level and the shader detail limit.
    // "high" and "ultra" share the limit of 500 and differ in the level alone.
    struct Case {
        const char* option;
        int level;
        int detail;
    };
    // Each option differs from the one before it, since picking the stored quality is ignored.
    // Going from "ultra" to "high" also covers a step down.
    for (const Case& c : {Case{"low", 0, 200}, Case{"medium", 1, 250}, Case{"ultra", 3, 500}, Case{"high", 2, 500}}) {
        SCOPED_TRACE(c.option);
        open();
        ASSERT_TRUE(pick("quality/list", c.option));
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.level);
        EXPECT_EQ(engine::ShaderLOD::globalMaximumLOD(), c.detail);
        // The box must show the translated name, looked up under "quality_" plus the option, for
        // example "quality_low".
        EXPECT_EQ(shown("quality/list"), engine::Localization::translate(std::string("quality_") + c.option));
        settings->hide();
    }
}

TEST_F(SettingsTest, PickingTheStoredQualityChangesNothing) {
    dc().setQualityLevel(1);
    // Puts the engine out of step with the stored level 1 on purpose. If picking "medium" were
    // applied again, the level would turn from 3 to 1 and the detail from 123 to 250. Opening the
    // screen has to leave both alone too.
    engine::QualitySettings::SetQualityLevel(3);
    engine::ShaderLOD::setGlobalMaximumLOD(123);
    open();
    events.clear();
    settings->qualityChanged("medium");
    // An unknown name is logged and leaves both the store and the engine untouched.
    settings->qualityChanged("cinematic");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 3);
    EXPECT_EQ(engine::ShaderLOD::globalMaximumLOD(), 123);
    EXPECT_EQ(dc().qualityLevel(), 1);
    EXPECT_TRUE(engine::Debug::contains("no quality level 'cinematic'"));
}

TEST_F(SettingsTest, APartVolumeShowsTickedAndComesBackAsAWholeOne) {
    // A checkbox knows just on and off: 0.4 counts as on, the first tap stores 0 and the second
    // stores 1. The earlier 0.4 is not brought back.
    dc().setSfxVolume(0.4f);
    open();
    auto* box = ui().object("sound/toggle")->GetComponent<Checkbox>();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(dc().sfxVolume(), 0.4f) << "showing the screen writes nothing";
    ASSERT_TRUE(ui().tap("sound/toggle"));
    ASSERT_TRUE(ui().tap("sound/toggle"));
    EXPECT_EQ(dc().sfxVolume(), 1.0f);
}

TEST_F(SettingsTest, OpeningShowsWhatIsStored) {
    dc().setSpeedUnitKMH(false);
    dc().setTrafficDirRight(false);
    dc().setSensitivity(3.5f);
    dc().setControlMode(ControlMode::JOYSTICK);
    dc().setAccelerationMode(AccelerationMode::AUTO);
    dc().setMusicVolume(0);
    dc().setQualityLevel(0);
    // Cleared before opening here, not after it, because the opening itself is what must raise no
    // event. The setters above have raised theirs by now.
    events.clear();
    open();
    testsupport::ScreenDriver panel = ui();
    // Both toggles of the pair are read, since one of them could be right while the other still
    // shows the old choice.
    EXPECT_FALSE(panel.object("speedUnit/kmh")->GetComponent<engine::Toggle>()->isOn());
    EXPECT_TRUE(panel.object("speedUnit/mph")->GetComponent<engine::Toggle>()->isOn());
    EXPECT_TRUE(panel.object("trafficDir/left")->GetComponent<engine::Toggle>()->isOn());
    EXPECT_EQ(panel.object("sensitivity/slider")->GetComponent<engine::Slider>()->value(), 3.5f);
    EXPECT_FALSE(panel.object("music/toggle")->GetComponent<Checkbox>()->isChecked());
    EXPECT_EQ(shown("control/list"), "Joystick");
    EXPECT_EQ(shown("acceleration/list"), "Automatic");
    EXPECT_EQ(shown("quality/list"), "Low");
    EXPECT_EQ(shown("language/list"), "English");
    EXPECT_TRUE(events.empty()) << "showing the screen changes no setting";
}

TEST_F(SettingsTest, TheCameraOptionsMapToTheirViews) {
    // The option names and the enum do not match word for word: "helmet" stands for FRONT. "back"
    // has to stay last, as the unknown name tried after the loop is expected to leave BACK in
    // place.
    const std::pair<const char*, CameraMode> cases[] = {
        {"top", CameraMode::TOP}, {"helmet", CameraMode::FRONT}, {"hood", CameraMode::HOOD}, {"back", CameraMode::BACK}};
    for (const auto& [name, mode] : cases) {
        // Calls the controller directly, without the screen being opened. The second check covers
        // the reverse map, which turns a mode back into its option name.
        settings->cameraChanged(name);
        EXPECT_EQ(dc().cameraMode(), mode) << name;
        EXPECT_EQ(settings->cameraModesToString.at(mode), name);
    }
    settings->cameraChanged("drone");
    EXPECT_EQ(dc().cameraMode(), CameraMode::BACK);
}

TEST_F(SettingsTest, ClosingClosesAnOpenListAndTheBackKeyClosesTheScreen) {
    open();
    testsupport::ScreenDriver panel = ui();
    auto* control = panel.object("control/list")->GetComponent<SelectBox>();
    ASSERT_TRUE(panel.tap("control/list"));
    ASSERT_TRUE(control->isOpen());
    ASSERT_TRUE(panel.tap("close"));
    EXPECT_FALSE(SettingsController::isOpen());
    // Opening a list moves it out of its box to the root of the interface, so the screen has to
    // close it explicitly and not rely on hiding the panel.
    EXPECT_FALSE(control->isOpen());
    EXPECT_FALSE(control->list->gameObject()->activeSelf());

    open();
    pressBack();
    EXPECT_FALSE(SettingsController::isOpen());
    // The same key press must not reach the menu behind the settings, which stays on its first
    // screen.
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
}

TEST_F(SettingsTest, TheLanguageListRelabelsWhatIsShown) {
    open();
    EXPECT_EQ(settings->nativeLanguages, (std::vector<std::string>{"Deutsch", "English"}));
    EXPECT_EQ(ui().text("title"), "Settings");
    // Remembers a label outside the settings panel, to show that the rest of the menu is
    // translated too. It is compared with itself later, so its wording does not matter here.
    const std::string modeButton = testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons/BtnCustomRace")
                                       .text("label");
    ASSERT_TRUE(pick("language/list", "Deutsch"));
    EXPECT_EQ(engine::Localization::current(), "de");
    EXPECT_EQ(ui().text("title"), "Einstellungen");
    EXPECT_EQ(shown("control/list"), "Neigen");
    EXPECT_EQ(shown("language/list"), "Deutsch");
    EXPECT_NE(testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons/BtnCustomRace").text("label"),
              modeButton);
    ASSERT_TRUE(pick("language/list", "English"));
    EXPECT_EQ(ui().text("title"), "Settings");
    // The controller's nativeLanguageKeys map holds codes as keys next to the own names, so "de"
    // can be found in it and still must not switch the language.
    settings->languageChanged("de");
    EXPECT_EQ(engine::Localization::current(), "en") << "only a language's own name picks it";
}

TEST_F(SettingsTest, ResetAsksFirstAndCancelKeepsEverythingButTheMusic) {
    // The result is the new balance, which is compared after the cancel and again after the reset.
    const int32_t coins = dc().addCoins(4321, CoinTransactionType::QUEST);
    // Started by hand so that the stop caused by the reset button can be seen.
    MenuSoundController::startMenuMusic();
    open();
    ASSERT_TRUE(ui().shown("reset"));
    ASSERT_TRUE(ui().tap("reset"));
    step();
    testsupport::ScreenDriver popup = testsupport::ScreenDriver::find("Popup/container");
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(popup.text("title"), "Warning");
    EXPECT_EQ(popup.text("buttons/0/label"), "Cancel");
    EXPECT_EQ(popup.text("buttons/1/label"), "Reset");
    EXPECT_FALSE(MenuSoundController::instance()->menuMusicSource->isPlaying());
    ASSERT_TRUE(popup.tap("buttons/0"));
    step();
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
    // Cancelling brings back neither a changed balance nor the music: once the question has been
    // asked, the music stays off.
    EXPECT_FALSE(MenuSoundController::instance()->menuMusicSource->isPlaying());

    ASSERT_TRUE(ui().tap("reset"));
    step();
    PopupController* p = PopupController::instance();
    // Checked before the second button is indexed: 0 is Cancel and 1 is Reset.
    ASSERT_EQ(p->activeButtons.size(), 2u);
    EXPECT_EQ(p->activeButtons[1].buttonLabel->text, "Reset");
    ASSERT_TRUE(p->activeButtons[1].button()->click());
    // The data is wiped within the click itself, before another frame runs. The change to the
    // scenario scene needs the step below.
    EXPECT_NE(dc().coins(), coins);
    EXPECT_EQ(dc().playerName(), "");
    step();
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "scenario");
}

TEST_F(SettingsTest, TheCloudAnswersReachTheScreenOnlyWhileItIsShown) {
    // Raised while the screen is closed, so nobody listens and no popup comes up. Opening
    // subscribes and closing unsubscribes, which listening() reports.
    KestronaManager::loadSnapshotFailedEvent.raise("7");
    step();
    EXPECT_FALSE(PopupController::isOpen());
    open();
    EXPECT_TRUE(settings->cloudSave().listening());
    KestronaManager::loadSnapshotFailedEvent.raise("7");
    step();
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(testsupport::ScreenDriver::find("Popup/container").text("message"), "Error code:7");
    // Hidden again, as a popup left open here would make the last check fail for the wrong reason.
    PopupController::hide();
    ASSERT_TRUE(ui().tap("close"));
    EXPECT_FALSE(settings->cloudSave().listening());
    KestronaManager::loadSnapshotFailedEvent.raise("8");
    step();
    EXPECT_FALSE(PopupController::isOpen());
}

TEST_F(SettingsTest, TheSaveButtonAsksForSignInFirst) {
    std::vector<std::string> kit;
    // Recorders take the place of the platform calls, so the test can see which one a tap on the
    // save button leads to.
    CloudSave::kit().SignIn = [&] { kit.push_back("signIn"); };
    CloudSave::kit().ShowSnapshotList = [&](int32_t most, const std::string& title, bool add, bool remove) {
        kit.push_back("list " + std::to_string(most) + " " + title + (add && remove ? " add+delete" : ""));
    };
    open();
    ApplicationData::isLoggedIn = false;
    ASSERT_TRUE(ui().tap("save"));
    ApplicationData::isLoggedIn = true;
    ASSERT_TRUE(ui().tap("save"));
    // Logged out, the tap asks for sign-in and shows no list. Logged in, it shows the list
    // straight away, with at most five entries and with both adding and deleting allowed.
    EXPECT_EQ(kit, (std::vector<std::string>{"signIn", "list 5 Vantoria2 Progress add+delete"}));
}

// The race scene's settings, opened from the pause panel.
class RaceSettingsTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        // The controls tutorial is switched off before the race starts. After the countdown is
        // ended, ten more frames run, so the test begins in the middle of a ride.
        dc().setShouldDisplayTutorialForControls(false);
        startRace(GameType::FreeRide, "bike05", false, true);
        endCountdown();
        step(10);
    }
};

TEST_F(RaceSettingsTest, ThePausePanelOpensTheSettingsAndTheRaceFollowsThem) {
    ASSERT_NE(SettingsController::instance(), nullptr);
    // Shows that the controller found is the one that belongs to the race scene and not one from
    // the menu.
    EXPECT_EQ(SettingsController::instance()->gameObject()->sceneName(), "game");
    GameController::instance()->pauseButtonClicked();
    step();
    ASSERT_TRUE(PauseController::isOpen);
    ASSERT_TRUE(testsupport::ScreenDriver::find("PausePanel").tap("container/settingsButton"));
    EXPECT_FALSE(SettingsController::isOpen()) << "it opens at the end of the frame";
    step();
    ASSERT_TRUE(SettingsController::isOpen());
    // Resetting the progress and saving to the cloud are offered in the menu and hidden during a
    // race.
    EXPECT_FALSE(ui().shown("reset"));
    EXPECT_FALSE(ui().shown("save"));

    // The input controller of the running race is read directly: a change has to reach it while
    // the race is paused, not merely the store.
    InputController* input = InputController::instance();
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(ui().slide("sensitivity/slider", 9));
    EXPECT_EQ(input->sensitivity, 9.0f);
    ASSERT_TRUE(pick("control/list", "buttons"));
    EXPECT_EQ(input->controlMode, ControlMode::BUTTONS);
    ASSERT_TRUE(pick("acceleration/list", "auto"));
    EXPECT_EQ(input->accelerationMode, AccelerationMode::AUTO);

    // One key press closes one layer. The settings go, while the pause panel and the paused state
    // stay.
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    EXPECT_FALSE(SettingsController::isOpen());
    EXPECT_TRUE(PauseController::isOpen) << "the back key closes the settings first";
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
}

// A shipped screen alone, over languages whose own names sort otherwise than their codes.
class SettingsLanguagesTest : public testsupport::EngineFixture {};

TEST_F(SettingsLanguagesTest, LanguagesKeepTheOrderOfTheirCodesUnderTheirOwnNames) {
    // Read before useScratchAssets switches the asset folder, since the real screen file is then
    // copied into the scratch one.
    std::ifstream in(engine::Application::assetsPath() + "/UI/Menu/Settings.json");
    std::stringstream screen;
    screen << in.rdbuf();
    useScratchAssets();
    writeAsset("UI/Menu/Settings.json", screen.str());
    // Sorted by code, en, hu and it give English, Magyar, Italiano. Sorted by own name, Italiano
    // would come before Magyar, so the two orders can be told apart.
    writeAsset("Localization/languages.json", R"({"languages": ["en", "it", "hu"]})");
    for (const auto& [code, own] : {std::pair{"en", "English"}, std::pair{"it", "Italiano"}, std::pair{"hu", "Magyar"}})
        writeAsset(std::string("Localization/") + code + ".json",
                   std::string(R"({"language": ")") + code + R"(", "name": ")" + own +
                       R"(", "terms": {"nativelanguages": ")" + own + R"("}})");
    DataController::resetInstance();
    engine::GameObject* root = engine::Instantiate("UI/Menu/Settings");
    ASSERT_NE(root, nullptr);
    auto* s = root->GetComponent<SettingsController>();
    std::vector<std::string> changes;
    // Added before the first frame, in which the language list is filled, so a switch made while
    // reading the own names would be caught. It writes to a local vector and is therefore removed
    // at the end.
    const auto listening = engine::Localization::changed().add([&](const std::string& code) { changes.push_back(code); });
    step();
    EXPECT_EQ(s->nativeLanguages, (std::vector<std::string>{"English", "Magyar", "Italiano"}));
    EXPECT_EQ(s->languageList->options, s->nativeLanguages);
    ASSERT_EQ(s->languageList->selectBoxOptions.size(), 3u);
    EXPECT_EQ(s->languageList->selectBoxOptions[1]->value, "Magyar");
    // The map works both ways, from own name to code and from code to own name.
    EXPECT_EQ(s->nativeLanguageKeys.at("Magyar"), "hu");
    EXPECT_EQ(s->nativeLanguageKeys.at("hu"), "Magyar");
    EXPECT_TRUE(changes.empty()) << "reading the own names switches no language";
    s->languageChanged("Italiano");
    EXPECT_EQ(engine::Localization::current(), "it");
    EXPECT_EQ(changes, (std::vector<std::string>{"it"}));
    engine::Localization::changed().remove(listening);
}

}  // namespace
