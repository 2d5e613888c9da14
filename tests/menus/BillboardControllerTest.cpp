/*
 * Checks when the menu billboard shows, what it shows and when a tap opens its link. Tests that
 * need an app fill the application's exitApps first, then place() builds the board from its
 * template and runs one step. Pictures come from the Utilities cache under loopback addresses,
 * since the server itself never delivers one. Later changes to the list reach the board through
 * the exitAppsChanged event, while taps depend on the camera angle, the menu state and the store
 * flag.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/Utilities.h"
#include "menus/BillboardController.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"
#include "support/ScreenDriver.h"

namespace {

// The billboard of the menu set with the application's synced list, the garage camera and a
// picture server on the loopback that no client trusts, so only kept pictures ever arrive.
class BillboardTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        app = engine::GameObject::create("App")->AddComponent<ApplicationData>();
        engine::GameObject* cam = engine::GameObject::create("GarageCamera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<engine::Camera>();
        MenuController::menuState = MenuState::CARSELECT;
        // The hook reads the flag at each call, so a test can open the store after the board is
        // built.
        MenuScreens::isStoreOpen = [this] { return store; };
    }
    void TearDown() override {
        // Http is shut down while the server member still exists, as members are destroyed only
        // after TearDown.
        engine::Http::shutdown();
        EngineFixture::TearDown();
    }

    // Keeps a picture of the given width and height 2 under an address on the test server. Width 7
    // needs 7 * 2 * 4 = 56 bytes; different widths let a test tell pictures apart.
    std::string keptPicture(const std::string& path, int width) {
        const std::string url = server.url(path);
        engine::Picture p{width, 2, std::vector<uint8_t>(static_cast<size_t>(width * 2 * 4), 90)};
        Utilities::keepPicture(url, std::make_shared<const engine::Picture>(p));
        return url;
    }
    void place() {
        board = engine::Instantiate("UI/Menu/Billboard")->GetComponent<BillboardController>();
        ASSERT_NE(board, nullptr);
        step();
    }
    void facing(float degrees) { camera->transform().setEulerAngles({0, degrees, 0}); }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(board->gameObject()); }
    bool tap() {
        engine::Button* area = board->tapArea.get();
        return area && area->click();
    }

    test::LoopbackServer server{test::LoopbackServer::Transport::SelfSignedTls};
    ApplicationData* app = nullptr;
    engine::Camera* camera = nullptr;
    BillboardController* board = nullptr;
    bool store = false;
};

TEST_F(BillboardTest, WithoutAnAppTheBillboardIsHiddenAndCannotBeTapped) {
    place();
    EXPECT_FALSE(ui().shown("board"));
    EXPECT_FALSE(board->tapArea->enabled());
    // 180 is an angle at which a tap does open the link, so the refusal comes from the empty list.
    facing(180);
    EXPECT_FALSE(tap());
    EXPECT_TRUE(engine::Application::openedURLs().empty());
}

TEST_F(BillboardTest, ItShowsTheFirstAppsPictureAndTheStartOfItsName) {
    app->syncedData.exitApps = {{keptPicture("/big.png", 7), "", 0, "Thunder Valley <b>Rally</b> Champions", "https://apps.example/one"},
                                {keptPicture("/other.png", 3), "", 0, "Other", "https://apps.example/two"}};
    place();
    EXPECT_TRUE(ui().shown("board"));
    EXPECT_TRUE(board->tapArea->enabled());
    ASSERT_NE(board->screen->picture, nullptr);
    EXPECT_EQ(board->screen->picture->width, 7);
    EXPECT_EQ(BillboardController::textureHash, Utilities::md5(app->syncedData.exitApps[0].image));
    // Angle brackets are dropped and the result is cut to 25 characters: "Thunder Valley " is 15,
    // "bRally/b " is 9, and one letter of the last word fits.
    EXPECT_EQ(ui().text("board/name"), "Thunder Valley bRally/b C");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BillboardTest, TheSamePictureAddressShowsTheKeptPictureWithoutLoadingIt) {
    const std::string url = keptPicture("/big.png", 5);
    app->syncedData.exitApps = {{url, "", 0, "Harbour Drift", "https://apps.example/one"}};
    place();
    ASSERT_NE(BillboardController::texture, nullptr);
    // With the kept copy and the screen's picture both gone, only the static texture can fill the
    // screen again.
    Utilities::keepPicture(url, nullptr);
    board->screen->picture.reset();
    app->syncedData.exitApps[0].name = "Harbour Drift 2";
    SyncedData::exitAppsChanged.raise();
    EXPECT_EQ(board->screen->picture, BillboardController::texture);
    EXPECT_EQ(ui().text("board/name"), "Harbour Drift 2");
    EXPECT_EQ(engine::Http::pending(), 0u);
}

TEST_F(BillboardTest, AFailedPictureLoadChangesNothing) {
    app->syncedData.exitApps = {{server.url("/missing.png"), "", 0, "Dune Hopper", "https://apps.example/one"}};
    place();
    ASSERT_TRUE(stepUntil([] {
        engine::Http::waitForActivity(5);
        return engine::Http::pending() == 0;
    }));
    step();
    EXPECT_FALSE(ui().shown("board"));
    EXPECT_TRUE(BillboardController::textureHash.empty());
    // The name is set even though the picture never came and the board stays hidden.
    EXPECT_EQ(ui().text("board/name"), "Dune Hopper");
}

TEST_F(BillboardTest, AnEmptiedListHidesTheBillboardAtOnce) {
    app->syncedData.exitApps = {{keptPicture("/big.png", 4), "", 0, "Dune Hopper", "https://apps.example/one"}};
    place();
    ASSERT_TRUE(ui().shown("board"));
    app->syncedData.exitApps.clear();
    // No step follows, so the board must hide while the event is being raised.
    SyncedData::exitAppsChanged.raise();
    EXPECT_FALSE(ui().shown("board"));
    EXPECT_FALSE(board->tapArea->enabled());
}

struct TapCase {
    const char* name;
    bool garage;
    bool store;
    float facing;
    bool opens;
};

class BillboardTapTest : public BillboardTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(BillboardTapTest, ATapOpensTheLinkOnlyInTheGarageFacingTheBillboardWithTheStoreClosed) {
    const TapCase c = GetParam();
    app->syncedData.exitApps = {{keptPicture("/big.png", 4), "", 0, "Dune Hopper", "https://apps.example/dune"}};
    place();
    // Set after place(), so the tap has to read the current state and not what held when the board
    // was built.
    MenuController::menuState = c.garage ? MenuState::CARSELECT : MenuState::MODESELECT;
    store = c.store;
    facing(c.facing);
    tap();
    EXPECT_EQ(engine::Application::openedURLs(),
              c.opens ? std::vector<std::string>{"https://apps.example/dune"} : std::vector<std::string>{});
}

// The angle must lie strictly between 107 and 247: 107.5 opens, both edges refuse. Each refusing
// case breaks just one of the three conditions, so a failure points to it.
INSTANTIATE_TEST_SUITE_P(Taps, BillboardTapTest,
                         ::testing::Values(TapCase{"Facing", true, false, 180, true},
                                           TapCase{"JustInside", true, false, 107.5f, true},
                                           TapCase{"AtTheFirstEdge", true, false, 107, false},
                                           TapCase{"AtTheLastEdge", true, false, 247, false},
                                           TapCase{"FacingAway", true, false, 20, false},
                                           TapCase{"OnAnotherScreen", false, false, 180, false},
                                           TapCase{"StoreOpen", true, true, 180, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BillboardTest, WithoutAStoreInTheSceneATapInTheGarageOpensTheLink) {
    app->syncedData.exitApps = {{keptPicture("/big.png", 4), "", 0, "Dune Hopper", "https://apps.example/dune"}};
    place();
    // Drops the isStoreOpen hook from SetUp, so the tap must work with no store to ask.
    MenuScreens::reset();
    facing(180);
    tap();
    EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{"https://apps.example/dune"});
}

}  // namespace
