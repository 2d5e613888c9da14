/*
 * Runs the bike studio scene, the screenshot tools and the tyre studio inside the engine fixture
 * and checks what they leave in the scene, the log and the data folder. The cases load the
 * "studio" scene after the application controller, or build a small scene by hand for the tyres,
 * then drive it with key presses and frames. Saved pictures are decoded again and compared by size
 * and pixels, so a test fails on wrong content as well as on a missing file. Order matters: the
 * application controller has to exist before the scene is loaded, and a frame has to pass before
 * its objects are inspected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "devtools/CaptureScreen.h"
#include "devtools/Studio.h"
#include "devtools/Test.h"
#include "devtools/Test1.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/RiderController.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Debug;
using engine::Input;
using engine::KeyCode;

class StudioTest : public testsupport::EngineFixture {
protected:
    // The data controller is reset so that no stored state carries over between cases. The screen
    // is set to 16 by 9, which keeps the pictures tiny and makes the expected double size 32 by
    // 18.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::SystemInfo::current().screenWidth = 16;
        engine::SystemInfo::current().screenHeight = 9;
    }
    // Plays a whole key stroke: the key is down for one frame and up for the next, so code that
    // reacts to either edge has run by the time this returns.
    void release(KeyCode key) {
        Input::pressKey(key);
        step();
        Input::releaseKey(key);
        step();
    }
    // Reads a saved picture back. A file that is missing or can't be decoded gives an empty
    // picture, so the comparison in the test fails instead of the read crashing.
    static engine::Picture picture(const std::string& path) {
        const auto bytes = engine::readFile(path);
        if (!bytes) return {};
        return engine::Picture::decodePNG(*bytes, 1 << 20).value_or(engine::Picture{});
    }
};

TEST_F(StudioTest, TheStudioSceneShowsTheFirstBikePlainlyDressedAndStepsThroughTheNames) {
    engine::Instantiate("Data/ApplicationController");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("studio"));
    step();
    Studio* studio = engine::FindObjectOfType<Studio>();
    ASSERT_NE(studio, nullptr);
    CarController* bike = studio->carGO->GetComponent<CarController>();
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(bike->model, "bike01");
    EXPECT_EQ(studio->carGO->parent(), engine::GameObject::Find("carPos"));
    // The bike on show is expected to wear the first colour of the first catalogue record, while
    // its tyres have the colour of a default-built CarTire.
    const CarData& record = ApplicationData::instance()->cars.front();
    EXPECT_EQ(bike->bodyColorMat.color(), record.availableColors.front().mainColor);
    EXPECT_EQ(bike->bodyColorMat.shader()->name(), bike->bodyShader);
    EXPECT_EQ(bike->tireColorMat.color(), CarTire{}.mainColor);
    EXPECT_FALSE(bike->shadowGameTransform->activeSelf());

    release(KeyCode::RightArrow);
    EXPECT_EQ(studio->carGO->GetComponent<CarController>()->model, "bike02");
    // Jumps to the last index so that one more step to the right has to wrap round to 0.
    studio->current = static_cast<int32_t>(studio->cars.size()) - 1;
    release(KeyCode::RightArrow);
    EXPECT_EQ(studio->current, 0);
    EXPECT_EQ(studio->carGO->GetComponent<CarController>()->model, "bike01");
    // One more frame passes before the count. A single child under carPos shows that the bikes
    // shown earlier were removed and not left stacked on the same spot.
    step();
    EXPECT_EQ(engine::GameObject::Find("carPos")->children().size(), 1u);
}

TEST_F(StudioTest, SpaceSavesTheViewAtTwiceTheScreenSizeAndAgainOverTheSameFile) {
    engine::Instantiate("Data/ApplicationController");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("studio"));
    step();
    const std::string file = dataDir() + "/ScreenShot.png";
    release(KeyCode::Space);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(Debug::contains("ScreenShot saved to Project folder (ScreenShot.png)"));
    const engine::Picture first = picture(file);
    EXPECT_EQ(first.width, 32);
    EXPECT_EQ(first.height, 18);
    EXPECT_EQ(first, engine::Picture::filled(32, 18, engine::Color::clear()));  // the camera's background
    // A different background makes the second picture differ from the first, so an old file left
    // in place would be noticed.
    engine::Camera::main()->backgroundColor = engine::Color::white();
    release(KeyCode::Space);
    EXPECT_EQ(picture(file), engine::Picture::filled(32, 18, engine::Color::white()));
    // After the shot the camera must no longer draw into a texture, or the view would stay off the
    // screen.
    EXPECT_EQ(engine::RenderTexture::targetTexture(*engine::Camera::main()), nullptr);
}

// The studio also holds the screenshot tool, idle until R, and the two rider tools, off until a
// developer switches one on for the bike on show.
TEST_F(StudioTest, TheStudioHoldsTheScreenshotToolAndTheRiderToolsForTheBikeOnShow) {
    engine::Instantiate("Data/ApplicationController");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("studio"));
    step(3);
    CaptureScreen* capture = engine::FindObjectOfType<CaptureScreen>();
    ASSERT_NE(capture, nullptr);
    const std::string shot = dataDir() + "/studio-0.png";
    // Three frames have passed without a key, so a file here would mean the tool fires by itself.
    EXPECT_FALSE(fs::exists(shot));
    release(CaptureScreen::kToggleKey);
    step();
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_FALSE(capture->startOnPlay) << "one shot a press";

    CarController* bike = engine::FindObjectOfType<Studio>()->carGO->GetComponent<CarController>();
    ::Test* pose = engine::FindObjectOfType<::Test>(true);
    // Passing true includes inactive objects in the search; both rider tools start switched off
    // and would not be found without it.
    Test1* rig = engine::FindObjectOfType<Test1>(true);
    ASSERT_NE(pose, nullptr);
    ASSERT_NE(rig, nullptr);
    EXPECT_FALSE(pose->gameObject()->activeSelf());
    EXPECT_FALSE(rig->gameObject()->activeSelf());
    EXPECT_EQ(bike->riderController.get(), nullptr) << "the bike is shown without a rider";
    // Switching the tool on and running one frame is enough for it to put a rider on the bike. The
    // checks below require the tool and the bike to refer to the same rider.
    pose->gameObject()->SetActive(true);
    step();
    ASSERT_NE(pose->rider(), nullptr);
    EXPECT_EQ(pose->currentCar(), bike);
    EXPECT_EQ(bike->riderController.get(), pose->rider());
}

// Names from the scene become resource paths and file names: only their plain last part is used,
// so every picture lands inside the data folder.
TEST_F(StudioTest, TyreIconsGoUnderTheDataFolderByPlainName) {
    useScratchAssets();
    writeAsset("Tires/slick/model.json", R"({"template": {"name": "slick"}})");
    engine::GameObject::create("carPos");
    auto* cam = engine::GameObject::create("Main Camera")->AddComponent<engine::Camera>();
    cam->gameObject()->tag = "MainCamera";
    auto* host = engine::GameObject::create("TireStudio");
    // The host stays inactive while the component is added and its list is filled, so the tool
    // starts with these names and not with an empty list.
    host->SetActive(false);
    auto* tires = host->AddComponent<TireStudio>();
    tires->cars = {"../../outside/slick", "..", "slick"};
    host->SetActive(true);
    step();
    ASSERT_NE(tires->carGO.get(), nullptr);
    EXPECT_TRUE(Debug::contains("TireStudio: '../../outside/slick' is taken as 'slick'"));
    release(KeyCode::Space);
    EXPECT_EQ(tires->lastPicturePath, dataDir() + "/Tires/slick/icon.png");
    EXPECT_EQ(picture(tires->lastPicturePath).width, 32);

    release(KeyCode::RightArrow);  // ".": nothing plain is left
    EXPECT_EQ(tires->carGO.get(), nullptr);
    EXPECT_TRUE(Debug::contains("TireStudio: '..' has no plain name; it is skipped"));
    // A marker value: if Space saved anything while no tyre is on show, the path would be
    // overwritten.
    tires->lastPicturePath = "unchanged";
    release(KeyCode::Space);
    EXPECT_EQ(tires->lastPicturePath, "unchanged");
    // The search starts one level above the data folder, so an icon written beside it through a
    // ".." would be found too.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(dataDir()).parent_path()))
        if (e.path().filename() == "icon.png") EXPECT_EQ(e.path().string(), dataDir() + "/Tires/slick/icon.png");
}

TEST_F(StudioTest, PlainNamesKeepTheLastPartsLettersDigitsDotsDashesAndUnderscores) {
    struct Case {
        const char* given;
        const char* plain;
    };
    // Both slashes separate parts, so "a/b\c.d" gives "c.d". Other characters are dropped, not
    // replaced: "wet tyre!" becomes "wettyre". A last part that is empty or just ".." gives an
    // empty name, which callers have to treat as nothing to load.
    for (const Case& c : {Case{"bike01", "bike01"}, Case{"a/b\\c.d", "c.d"}, Case{"wet tyre!", "wettyre"},
                          Case{"../", ""}, Case{"..", ""}, Case{"", ""}, Case{"x\ny", "xy"}})
        EXPECT_EQ(CaptureStudio::plainName(c.given), c.plain) << c.given;
}

}  // namespace
