/*
 * Runs two bike harness components and the kit panel through real frames and checks what they
 * leave behind: global shader values, riders mounted on bikes, the camera's parent, drawn labels
 * and recorded kit calls. The bike tests spawn their cars before the harness is added, so that it
 * finds them in the first step(). The panel tests raise the manager's events by hand in place of
 * the kit; handlers run inside raise(), while a button press waits for the next step().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Render.h"
#include "race/CarController.h"
#include "race/RiderController.h"
#include "devtools/Test.h"
#include "devtools/Test1.h"
#include "devtools/level.h"
#include "devtools/DeveloperGUI.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"
#include "tests/race/RaceFixture.h"

namespace {

class DeveloperHarnessTest : public RaceFixture {
protected:
    // The race fixture alone is not enough: the harness test expects Camera::main() to end up
    // under the current bike's camPivot, so a tagged camera has to stand in the scene first.
    void SetUp() override {
        RaceFixture::SetUp();
        auto* cam = engine::GameObject::create("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<engine::Camera>();
        cam->SetActive(true);
    }
    // The kit records its calls only on Android, and sets its handles up on first use.
    static void onAndroid() {
        // The reset comes before the platform choice, so that the choice is made on fresh statics.
        KestronaTools::resetStatics();
        KestronaTools::Platform::setAndroid(true);
    }
    void TearDown() override {
        // Statics outlive a single test, so the kit is reset here even for tests that did not call
        // onAndroid().
        KestronaTools::resetStatics();
        RaceFixture::TearDown();
    }
};

TEST_F(DeveloperHarnessTest, TestMountsARiderOnEveryActiveBikeAndDrivesTheLast) {
    CarController* a = CarController::InstantiatePlayer("bike05");
    CarController* b = CarController::InstantiatePlayer("bike05");
    CarController* idle = CarController::InstantiatePlayer("bike05");
    ASSERT_TRUE(a && b && idle);
    idle->gameObject()->SetActive(false);
    auto* host = engine::GameObject::create("Harness");
    // The leading :: is needed: inside a TEST_F body a plain Test would name the googletest base
    // class of the fixture.
    auto* t = host->AddComponent<::Test>();
    t->reflectionTexture = "Textures/reflection";
    t->motorLights = true;
    t->steeringAngle = 12;
    t->currentSpeed = 80;
    host->SetActive(true);
    step();

    EXPECT_EQ(engine::Shader::GetGlobalTexture("_ReflectionTex"), "Textures/reflection");
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_TrafficReflectionTex"), "Textures/reflection");
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Lights"), 1.0f);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_TrafficLights"), 0.0f);

    for (CarController* car : {a, b}) {
        RiderController* rider = car->riderController.get();
        ASSERT_NE(rider, nullptr);
        EXPECT_EQ(rider->carController.get(), car);
        EXPECT_TRUE(rider->editMode);
        EXPECT_EQ(rider->gameObject()->parent(), car->bodyTransform.get());
    }
    ASSERT_NE(t->currentCar(), nullptr);
    CarController* current = t->currentCar();
    // Which of the two bikes comes last is left open, so the test works out the other one from the
    // answer.
    EXPECT_TRUE(current == a || current == b);
    CarController* other = current == a ? b : a;
    ASSERT_NE(t->ik(), nullptr);
    EXPECT_EQ(t->ik()->rightHand.bendModifier, engine::IKBendModifier::Goal);
    EXPECT_FLOAT_EQ(t->ik()->spine.IKPositionWeight, 0.3f);
    EXPECT_EQ(engine::Camera::main()->gameObject()->parent(), current->camPivot.get());

    // In edit mode the rider poses the bike; once out of it the scene's values do.
    other->steeringAngle = 0;
    // Editing ends on the current rider alone. The other bike was set to 0 just before, so a 12
    // there would show the scene values going to the wrong bike.
    t->rider()->editMode = false;
    step();
    EXPECT_FLOAT_EQ(current->steeringAngle, 12);
    EXPECT_FLOAT_EQ(current->currentSpeed, 80);
    EXPECT_FLOAT_EQ(other->steeringAngle, 0);
}

TEST_F(DeveloperHarnessTest, Test1BindsThePelvisToItselfWithAWholeBodyRig) {
    CarController* car = CarController::InstantiatePlayer("bike05");
    ASSERT_NE(car, nullptr);
    auto* host = engine::GameObject::create("Harness1");
    auto* t = host->AddComponent<Test1>();
    t->currentSpeed = 40;
    host->SetActive(true);
    step();
    ASSERT_NE(t->rider(), nullptr);
    EXPECT_EQ(t->rider()->riderPelvis.get(), host);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Lights"), 1.0f);
    ASSERT_NE(t->ik(), nullptr);
    EXPECT_FLOAT_EQ(t->ik()->spine.IKPositionWeight, 0.5f);
    EXPECT_FLOAT_EQ(t->ik()->lookAt.IKPositionWeight, 0);
    t->rider()->editMode = false;
    step();
    EXPECT_FLOAT_EQ(car->currentSpeed, 40);
}

TEST_F(DeveloperHarnessTest, PanelWithoutGiftsShowsFieldsAndFourButtons) {
    auto* host = engine::GameObject::create("Panel");
    auto* p = host->AddComponent<level>();
    host->SetActive(true);
    step();
    std::vector<std::string> labels;
    for (const GuiButton& b : DeveloperGUI::drawnBy("Panel")) labels.push_back(b.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"SEND", "WISH", "CLEAR", "LOAD"}));
    EXPECT_EQ(p->textFields(), (std::vector<std::string>{"data", "filename"}));
}

TEST_F(DeveloperHarnessTest, PanelListsDeliveredGiftsAndAcceptsOne) {
    onAndroid();
    auto* host = engine::GameObject::create("Panel");
    auto* p = host->AddComponent<level>();
    host->SetActive(true);
    step();
    KestronaTools::GiftRequest g;
    g.ID = "g1";
    g.PayLoad = "kitap";
    g.SenderName = "Ali";
    g.SenderIconURI = "uri";
    KestronaManager::giftsLoadedEvent.raise({g});
    step();
    ASSERT_EQ(p->gifts().size(), 1u);
    // The label joins the gift's fields with spaces. The press waits for the next GUI pass, so
    // clearing the log between it and step() drops earlier calls but keeps the one made by this
    // tap.
    DeveloperGUI::press("g1 kitap GIFT Ali uri");
    KestronaTools::KitCallLog::clear();
    step();
    ASSERT_FALSE(KestronaTools::KitCallLog::calls().empty());
    EXPECT_EQ(KestronaTools::KitCallLog::calls().back().describe(), "PGS.handleGift(g1, true)");

    DeveloperGUI::press("CLEAR");
    step();
    EXPECT_TRUE(p->gifts().empty());

    // Disabled, the panel no longer hears the kit.
    host->SetActive(false);
    KestronaManager::giftsLoadedEvent.raise({g});
    EXPECT_TRUE(p->gifts().empty());
}

TEST_F(DeveloperHarnessTest, SnapshotsRoundTripAsUtf16AndOddDataIsRejected) {
    onAndroid();
    auto* host = engine::GameObject::create("Panel");
    auto* p = host->AddComponent<level>();
    host->SetActive(true);
    p->data = "Aé😀";
    KestronaTools::KitCallLog::clear();
    KestronaManager::snapshotListUserRequestedNewSnapshotEvent.raise();
    ASSERT_EQ(KestronaTools::KitCallLog::calls().size(), 1u);
    const auto& call = KestronaTools::KitCallLog::calls().back();
    EXPECT_EQ(call.method, "saveSnapshot");
    const auto bytes = std::get<std::vector<uint8_t>>(call.args.at(2));
    // Little-endian UTF-16, two bytes a unit: A is 0041, é is 00E9, and the emoji U+1F600 lies
    // beyond 16 bits, so it becomes the pair D83D DE00, stored as 3D D8 00 DE.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));

    KestronaTools::Snapshot s;
    s.Data = bytes;
    p->data.clear();
    KestronaManager::loadSnapshotSucceededEvent.raise(s);
    EXPECT_EQ(p->data, "Aé😀");

    struct Bad { std::vector<uint8_t> data; };
    // One byte is half a unit, DC00 is a low surrogate with no high one before it, and D83D is a
    // high one with nothing after it. Each must leave the text of the last good load in place.
    for (const Bad& bad : {Bad{{0x41}}, Bad{{0x00, 0xDC}}, Bad{{0x3D, 0xD8}}}) {
        s.Data = bad.data;
        KestronaManager::loadSnapshotSucceededEvent.raise(s);
        EXPECT_EQ(p->data, "Aé😀");
    }

    KestronaTools::SnapshotMetadata meta;
    meta.Name = "save7";
    KestronaManager::snapshotListUserSelectedSnapshotEvent.raise(meta);
    EXPECT_EQ(KestronaTools::KitCallLog::calls().back().describe(), "PGS.loadSnapshot(save7)");
}

}  // namespace
