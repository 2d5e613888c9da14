/*
 * Runs the exit screen from its "UI/Menu/Exit" prefab and checks it through taps, texts and slot
 * visibility. The app list goes in through ApplicationData::syncedData; display() puts it on
 * screen, and a slot appears once its icon has arrived. Taps show up in two engine records, the
 * quit request and the list of opened URLs. Most tests go through openWith(), which ends in
 * settle(), because slot visibility means nothing until the icon requests have finished. The rest
 * watch the list, the language or the menu shell's entry change under a live screen.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/Utilities.h"
#include "menus/ExitController.h"
#include "menus/MenuScreens.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Localization.h"
#include "platform/Picture.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"
#include "support/ScreenDriver.h"

namespace {

// The shipped exit screen (three app slots) over the application's synced list. Icons come
// from a loopback server that no client trusts, so only pictures kept beforehand ever arrive.
class ExitScreenTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        app = engine::GameObject::create("App")->AddComponent<ApplicationData>();
        exitScreen = engine::Instantiate("UI/Menu/Exit")->GetComponent<ExitController>();
        // The tests call the static display() and isOpen(), so the instance behind them has to be
        // the very object built here.
        ASSERT_EQ(ExitController::instance(), exitScreen);
        step();
    }
    void TearDown() override {
        // Requests are ended while the server still exists: it is a member of the fixture, so it
        // is destroyed only after TearDown has returned.
        engine::Http::shutdown();
        EngineFixture::TearDown();
    }

    // An app whose icon is kept (so it loads) or not.
    ExitApp appNamed(const std::string& name, bool iconKept = true) {
        ExitApp a;
        a.name = name;
        // The name ends up in both the link and the icon address, so apps in one list need
        // different names to be told apart.
        a.url = "https://apps.example/" + name;
        a.icon = server.url("/" + name + ".png");
        if (iconKept) {
            // Two by two pixels at four bytes each make the 16 bytes of the buffer.
            engine::Picture p{2, 2, std::vector<uint8_t>(16, 120)};
            // The picture is kept under the icon's full address, the same string the app carries,
            // so the lookup finds it without the server having to deliver.
            Utilities::keepPicture(a.icon, std::make_shared<const engine::Picture>(p));
        }
        return a;
    }
    void openWith(std::vector<ExitApp> apps) {
        // The list is replaced before display(), so the screen opens on the new apps. This also
        // works while the screen is already open, as the slot test does with its second list.
        app->syncedData.exitApps = std::move(apps);
        ExitController::display();
        settle();
    }
    void settle() {
        // Waits for network activity before testing the count, so the loop doesn't spin through
        // its steps faster than the requests can end.
        stepUntil([] {
            engine::Http::waitForActivity(5);
            return engine::Http::pending() == 0;
        });
        // One more step after the last request gives the screen a frame to act on the results.
        step();
    }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver::find("Exit/container"); }
    std::vector<bool> slotsShown() const {
        return {ui().shown("panel/apps/app0"), ui().shown("panel/apps/app1"), ui().shown("panel/apps/app2")};
    }

    test::LoopbackServer server{test::LoopbackServer::Transport::SelfSignedTls};
    ApplicationData* app = nullptr;
    ExitController* exitScreen = nullptr;
};

TEST_F(ExitScreenTest, WithoutAppsTheRowIsHiddenAndBothAnswersStillWork) {
    openWith({});
    EXPECT_TRUE(ExitController::isOpen());
    EXPECT_FALSE(ui().shown("panel/apps"));
    ASSERT_TRUE(ui().tap("panel/stay"));
    EXPECT_FALSE(ExitController::isOpen());
    ExitController::display();
    // Neither staying nor opening the screen again may ask to quit; checked before the exit tap,
    // so the request seen afterwards can come only from that tap.
    EXPECT_FALSE(engine::Application::quitRequested());
    ASSERT_TRUE(ui().tap("panel/exit"));
    EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(ExitScreenTest, EachSlotShowsItsAppOnceItsIconHasLoaded) {
    // "orbit" has a kept icon and "dune" has none, so one list covers a slot that loads and one
    // that fails.
    openWith({appNamed("orbit"), appNamed("dune", false)});
    EXPECT_TRUE(ui().shown("panel/apps"));
    EXPECT_EQ(slotsShown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(ui().text("panel/apps/app0/name"), "orbit");
    EXPECT_NE(ui().object("panel/apps/app0/button")->GetComponent<engine::RawImage>()->picture, nullptr);
    // The slot whose icon failed stays hidden, but already holds its name.
    EXPECT_EQ(ui().text("panel/apps/app1/name"), "dune");
    ASSERT_TRUE(ui().tap("panel/apps/app0/button"));
    EXPECT_EQ(engine::Application::openedURLs(), (std::vector<std::string>{"https://apps.example/orbit"}));
}

TEST_F(ExitScreenTest, OnlyAsManyAppsAsThereAreSlotsShow) {
    openWith({appNamed("a1"), appNamed("a2"), appNamed("a3"), appNamed("a4")});
    EXPECT_EQ(slotsShown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ui().text("panel/apps/app2/name"), "a3");
    // The second, shorter list must hide slots 1 and 2 again, which the first list had filled.
    openWith({appNamed("b1")});
    EXPECT_EQ(slotsShown(), (std::vector<bool>{true, false, false}));
}

TEST_F(ExitScreenTest, AChangedListRefillsTheSlotsAtOnceAndATapOpensTheAppNowThere) {
    openWith({appNamed("first"), appNamed("second")});
    ASSERT_TRUE(ui().tap("panel/apps/app1/button"));
    app->syncedData.exitApps = {appNamed("third"), appNamed("fourth")};
    // Assigning the list only changes the data; this event tells the screen. No step follows
    // before the name is read, so the refill has to happen inside the call.
    SyncedData::exitAppsChanged.raise();
    EXPECT_EQ(ui().text("panel/apps/app0/name"), "third");
    ASSERT_TRUE(ui().tap("panel/apps/app1/button"));
    // The list is read at the moment of the tap.
    app->syncedData.exitApps[1].url = "https://apps.example/fifth";
    ASSERT_TRUE(ui().tap("panel/apps/app1/button"));
    // The record grows over the whole test, so it also proves that the first tap used the old
    // list.
    EXPECT_EQ(engine::Application::openedURLs(),
              (std::vector<std::string>{"https://apps.example/second", "https://apps.example/fourth",
                                        "https://apps.example/fifth"}));
}

TEST_F(ExitScreenTest, AnAppsNameIsShownWithoutMarkUpAndCut) {
    // Only the angle brackets go, not the tags' contents. What is left is cut to 24 characters: 13
    // for "color=#FF0000", 4 for "Mega", 6 for "/color" and the space after it.
    openWith({appNamed("<color=#FF0000>Mega</color> Turbo Highway Legends Deluxe Edition")});
    EXPECT_EQ(ui().text("panel/apps/app0/name"), "color=#FF0000Mega/color ");
}

TEST_F(ExitScreenTest, ALinkThatIsNotHttpsIsNotOpened) {
    ExitApp bad = appNamed("orbit");
    bad.url = "javascript:alert(1)";
    openWith({bad});
    // The tap's result is left unchecked, as the test is about the link and not about whether the
    // button reacts.
    ui().tap("panel/apps/app0/button");
    EXPECT_TRUE(engine::Application::openedURLs().empty());
}

TEST_F(ExitScreenTest, ItsTextsFollowTheLanguageWhileItIsOpen) {
    openWith({});
    EXPECT_EQ(ui().text("panel/question"), "Leave the game?");
    // The texts are read straight after the switch, with no new display() and no step, so the open
    // screen has to react to the change itself.
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    EXPECT_EQ(ui().text("panel/question"), "Spiel verlassen?");
    EXPECT_EQ(ui().text("panel/exit/label"), "Beenden");
}

TEST_F(ExitScreenTest, TheMenuShellReachesItThroughItsScreenEntry) {
    ASSERT_TRUE(MenuScreens::exitScreen.display);
    MenuScreens::exitScreen.display();
    EXPECT_TRUE(MenuScreens::exitScreen.isOpen());
    MenuScreens::exitScreen.hide();
    EXPECT_FALSE(ExitController::isOpen());
    engine::Destroy(exitScreen->gameObject());
    // The step lets the destruction take effect; the entry must then be empty, or the menu could
    // call into a screen that is gone.
    step();
    EXPECT_FALSE(MenuScreens::exitScreen.display);
}

}  // namespace
