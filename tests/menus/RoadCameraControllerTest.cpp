/*
 * Checks the showroom that presents the selected bike: the roll-in, the drive-off, hiding,
 * changing the bike, the sway with the tilt, and the record it publishes for the race and for
 * multiplayer. Each test opens the showroom from a stored model name, advances frames of a chosen
 * length and looks at the resulting poses and flags. A first frame of zero length leaves the
 * roll-in at its start, while one of 0.2 s completes it in a single step. Preferences and upgrades
 * have to be in place before the showroom opens, because opening reads and publishes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "menus/RoadCameraController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Render.h"
#include "race/CarController.h"
#include "race/RiderController.h"
#include "support/EngineFixture.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares by the angle between the two rotations, not component by component.
void expectSameRotation(const Quaternion& actual, const Quaternion& expected) {
    EXPECT_LT(Quaternion::Angle(actual, expected), 0.01f);
}

class RoadCameraTest : public testsupport::EngineFixture {
protected:
    // The data controller is a shared instance, so it is reset for each test. The application
    // object is created before open(), ahead of any lookup of a bike's record.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        ASSERT_NE(engine::Instantiate("Data/ApplicationController"), nullptr);
    }

    // The showroom as the menu scene holds it, after its first frame.
    RoadCameraController& open(const std::string& storedModel, float firstFrame = 0.0f) {
        // Stored before the prefab is instantiated, because the showroom picks its bike while it
        // starts up. By default the frame then runs with no time passing, so tests see the roll-in
        // at its starting pose.
        engine::PlayerPrefs::store().setString("lastSelectedCarModel", storedModel);
        engine::GameObject* root = engine::Instantiate("UI/Menu/RoadCamera");
        EXPECT_NE(root, nullptr);
        road = root->GetComponent<RoadCameraController>();
        step(1, firstFrame);
        return *road;
    }

    CarController* bike() const { return road->currentCar.get(); }
    engine::Transform& bikePart() const { return bike()->gameObject()->transform(); }
    engine::Transform& rig() const { return road->roadCameraContainer->transform(); }
    // The lamp the shipped bike carries in its headlight.
    engine::Light* headlightLamp() const {
        engine::Light* lamp = bike()->headlight->GetComponentInChildren<engine::Light>(true);
        EXPECT_NE(lamp, nullptr) << "the shipped bike has a headlight lamp";
        return lamp;
    }
    // Counts direct children only and skips those already marked destroyed, which can still be in
    // the list.
    size_t bikesUnder() const {
        size_t n = 0;
        for (const auto& child : road->gameObject()->children())
            if (child->GetComponent<CarController>() && !child->isDestroyed()) ++n;
        return n;
    }

    // Set by open() and not owned here. The accessors above need open() to have run, and bike() is
    // null when no bike is shown.
    RoadCameraController* road = nullptr;
};

TEST_F(RoadCameraTest, TheStoredBikeRollsInWithItsRiderAndIsPublished) {
    // Taken before opening and compared as a difference, so earlier warm-ups do not matter.
    const int warmups = engine::Shader::warmupCount();
    RoadCameraController& r = open("bike03");

    ASSERT_NE(bike(), nullptr);
    EXPECT_EQ(bike()->model, "bike03");
    EXPECT_EQ(bike()->gameObject()->parent(), r.gameObject());
    ASSERT_NE(r.riderController.get(), nullptr);
    EXPECT_EQ(r.riderController->carController.get(), bike());
    EXPECT_FALSE(bike()->mirrors->activeSelf());
    EXPECT_TRUE(r.coming);
    EXPECT_FALSE(r.going);
    EXPECT_EQ(bike()->currentSpeed, 150);
    EXPECT_EQ(bike()->acceleration, 50);
    expectNear(bikePart().localPosition(), RoadCameraController::kBikeStart);
    expectSameRotation(bike()->bodyTransform->transform().localRotation(), Quaternion::Euler(0, 0, 15.77f));
    expectNear(rig().localPosition(), RoadCameraController::kRigStart);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_ReflectionTex"), "Theme/Textures/Village/reflection_evening");
    EXPECT_EQ(engine::Shader::warmupCount(), warmups + 1);

    EXPECT_EQ(ApplicationData::playerCar, "bike03");
    // The expected record is rebuilt from the catalogue entry, with the looks by index and the
    // figures after upgrades, so the comparison covers both.
    CarData* record = ApplicationData::getCarWithModel("bike03");
    const MultiPlayerCarData expected("bike03", record->currentPR(), record->lastSelectedColor()->index,
                                      record->lastSelectedDecal()->index, record->lastSelectedTire()->index,
                                      record->upgradedMaxSpeed(), record->upgradedBraking(),
                                      record->upgradedHandling(), record->upgradedAcceleration(),
                                      record->upgradedNitro());
    EXPECT_EQ(MultiplayerConnection::CarData, expected);
}

TEST_F(RoadCameraTest, ThePublishedBikeCarriesItsUpgradesAndLooks) {
    DataController& d = *DataController::instance();
    // One level each for top speed and nitro, none for braking. The gains expected below are 160 x
    // 0.031 = 4.96 and 1 over the record's base figures.
    d.increaseMaxSpeedUpgradeLevel("bike02");
    d.increaseNitroUpgradeLevel("bike02");
    engine::PlayerPrefs::store().setInt("carLastSelectedColor_bike02", 2);
    engine::PlayerPrefs::store().setInt("carLastSelectedTires_bike02", 1);

    open("bike02");

    const MultiPlayerCarData& sent = MultiplayerConnection::CarData;
    CarData* record = ApplicationData::getCarWithModel("bike02");
    EXPECT_EQ(sent.CarModel, "bike02");
    EXPECT_EQ(sent.ColorID, 2);
    // No decal was stored for this bike, so index 0 is expected.
    EXPECT_EQ(sent.DecalID, 0);
    EXPECT_EQ(sent.TireID, 1);
    EXPECT_EQ(sent.CarPR, record->currentPR());
    EXPECT_NEAR(sent.MaxSpeed, record->maxSpeed + 160 * 0.031f, 1e-3f);
    EXPECT_NEAR(sent.Nitro, record->nitro + 1, 1e-5f);
    EXPECT_EQ(sent.Braking, record->upgradedBraking());
}

TEST_F(RoadCameraTest, WithNoStoredBikeNothingShowsAndTheMotionsDoNothing) {
    // Filled with another bike first, so the check below cannot pass on a value left untouched.
    ApplicationData::playerCar = "bike05";
    MultiplayerConnection::CarData = MultiPlayerCarData("bike05", 1, 0, 0, 0, 0, 0, 0, 0, 0);
    RoadCameraController& r = open("");

    EXPECT_EQ(bike(), nullptr);
    EXPECT_EQ(bikesUnder(), 0u);
    EXPECT_EQ(ApplicationData::playerCar, "");
    // None of the three motions may touch the missing bike or raise a flag. The rig is then given
    // five frames to show that nothing was set going.
    for (auto motion : {&RoadCameraController::ShowMoto, &RoadCameraController::GoMoto, &RoadCameraController::HideMoto}) {
        (r.*motion)();
        EXPECT_FALSE(r.coming);
        EXPECT_FALSE(r.going);
    }
    step(5);
    expectNear(rig().localPosition(), RoadCameraController::kRigStart);
}

TEST_F(RoadCameraTest, ALongFramePutsTheRollInOnItsEndPointAtOnce) {
    RoadCameraController& r = open("bike04");
    // dt x animSpeed = 1.
    step(1, 0.2f);

    // The final lean comes from the bike's own record: the body tips by minus this factor and the
    // steering angle is a thirtieth of it. A factor of 15 would give -15 degrees and 0.5.
    const float lean = ApplicationData::getCarWithModel("bike04")->xRotationFactor;
    EXPECT_FALSE(r.coming);
    expectNear(rig().localPosition(), RoadCameraController::kRigRest);
    expectNear(bikePart().localPosition(), RoadCameraController::kBikeRest);
    expectSameRotation(bikePart().localRotation(), Quaternion::Euler(0, 7.15f, 0));
    expectSameRotation(bike()->bodyTransform->transform().localRotation(), Quaternion::Euler(0, -0.51f, -lean));
    EXPECT_FLOAT_EQ(bike()->steeringAngle, lean / 30);
    // The rider's look target is placed from the rig in world space, one unit below it and two
    // along z.
    engine::GameObject* look = r.riderController->lookatPivot.get();
    ASSERT_NE(look, nullptr);
    expectNear(look->transform().position(), rig().position() + Vector3{0, -1, 2});
}

TEST_F(RoadCameraTest, TheWheelsTurnByTheWayCoveredAndSlowDownAsTheBikeComesToRest) {
    RoadCameraController& r = open("bike01");
    std::vector<float> turns;
    // The limit of 400 frames turns a roll-in that never ends into a failed check instead of a
    // hang.
    while (r.coming && turns.size() < 400) {
        const Vector3 before = bikePart().localPosition();
        const Quaternion wheelBefore = bike()->tires[0]->transform().localRotation();
        const Quaternion rearBefore = bike()->tires[1]->transform().localRotation();
        step();
        const float covered = Vector3::Distance(bikePart().localPosition(), before);
        const float turned = Quaternion::Angle(wheelBefore, bike()->tires[0]->transform().localRotation());
        // A wheel turns 120 degrees per unit of way, so 0.5 units give 60. The angle between two
        // rotations cannot exceed 180, so a frame that covers 1.5 units or more cannot be compared
        // this way.
        if (covered * 120 < 180) EXPECT_NEAR(turned, covered * 120, 0.05f);
        EXPECT_NEAR(Quaternion::Angle(rearBefore, bike()->tires[1]->transform().localRotation()), turned, 0.05f);
        turns.push_back(turned);
    }
    EXPECT_FALSE(r.coming);
    // Also keeps the indexes 5 and 15 and the call to back() below within the list.
    ASSERT_GT(turns.size(), 20u);
    EXPECT_GT(turns[5], turns[15]);
    EXPECT_LT(turns.back(), 0.5f);
}

TEST_F(RoadCameraTest, TheDriveOffGathersPaceAndEndsAtTheFarPoint) {
    // Two frames of 0.2 s finish the roll-in first, so the drive-off starts from the resting pose.
    RoadCameraController& r = open("bike01", 0.2f);
    step(1, 0.2f);
    ASSERT_FALSE(r.coming);

    r.GoMoto();
    EXPECT_TRUE(r.going);
    EXPECT_EQ(r.totalTime, 0);
    std::vector<float> moved;
    while (r.going && moved.size() < 2000) {
        const float z = bikePart().localPosition().z;
        step();
        moved.push_back(bikePart().localPosition().z - z);
    }
    EXPECT_FALSE(r.going);
    ASSERT_GT(moved.size(), 30u);
    // The blend's weight grows with the time since the start, so the early frames speed up.
    EXPECT_GT(moved[20], moved[2]);
    // The drive-off may end slightly short of the far point, hence 0.011 per axis instead of the
    // usual 0.0001.
    expectNear(rig().localPosition(), RoadCameraController::kRigGone, 0.011f);
    EXPECT_NEAR(bike()->steeringAngle, 0, 0.05f);
    // The clock must count the frames of the drive-off and no others; the frame in which it ends
    // is included.
    const float frames = static_cast<float>(moved.size());
    EXPECT_NEAR(r.totalTime, frames * engine::Engine::kFixedStep, 1e-3f);
}

TEST_F(RoadCameraTest, HideMotoHidesTheBikeAndItsHeadlight) {
    RoadCameraController& r = open("bike02");
    engine::Light* lamp = headlightLamp();
    ASSERT_NE(lamp, nullptr);
    // Switched off by hand, so that ShowMoto has to switch it on and cannot pass by leaving it as
    // it was.
    lamp->setEnabled(false);
    r.ShowMoto();
    EXPECT_TRUE(lamp->enabled());

    r.HideMoto();
    EXPECT_FALSE(bike()->gameObject()->activeSelf());
    EXPECT_FALSE(lamp->enabled());

    r.ShowMoto();
    EXPECT_TRUE(bike()->gameObject()->activeSelf());
    EXPECT_TRUE(lamp->enabled());
    EXPECT_TRUE(r.coming);
}

TEST_F(RoadCameraTest, ChangingTheBikeDuringTheDriveOffStopsItAndShowsTheNewBikeAtTheStart) {
    RoadCameraController& r = open("bike01");
    step(10);
    r.GoMoto();
    step(10);
    // Kept only to compare addresses: the bike is replaced below, so this pointer must not be
    // dereferenced after that.
    CarController* old = bike();

    // The swap happens before this call returns, as the checks follow without a frame between.
    // Both motion flags drop, so the new bike waits at the start until a motion is asked for.
    DataController::instance()->setLastSelectedCarModel("bike06");

    EXPECT_FALSE(r.going);
    EXPECT_FALSE(r.coming);
    ASSERT_NE(bike(), nullptr);
    EXPECT_NE(bike(), old);
    EXPECT_EQ(bike()->model, "bike06");
    EXPECT_TRUE(bike()->gameObject()->activeInHierarchy());
    expectNear(bikePart().localPosition(), RoadCameraController::kBikeStart);
    EXPECT_EQ(ApplicationData::playerCar, "bike06");
    EXPECT_EQ(MultiplayerConnection::CarData.CarModel, "bike06");
    step();
    // Counted after a frame, by when the old bike must be gone.
    EXPECT_EQ(bikesUnder(), 1u);
    expectNear(bikePart().localPosition(), RoadCameraController::kBikeStart);
}

TEST_F(RoadCameraTest, ABikeTheCatalogueDoesNotKnowIsRefusedAndTheShownOneStays) {
    RoadCameraController& r = open("bike02");
    // The second name is shaped like a path to the prefab SetUp loads, so the refusal has to come
    // from the catalogue and not from a failed load.
    for (const char* model : {"ghost", "../Data/ApplicationController"}) {
        SCOPED_TRACE(model);
        // Cleared for each name, so the single message counted below belongs to this refusal.
        engine::Debug::clear();

        r.ChangeCar(model);

        ASSERT_NE(bike(), nullptr);
        EXPECT_EQ(bike()->model, "bike02");
        EXPECT_TRUE(r.coming);
        EXPECT_EQ(ApplicationData::playerCar, "bike02");
        EXPECT_EQ(MultiplayerConnection::CarData.CarModel, "bike02");
        EXPECT_EQ(engine::Debug::count("is no bike of the catalogue"), 1u);
    }
}

TEST_F(RoadCameraTest, TheBikeFollowsTheSelectionOnlyWhileEnabled) {
    RoadCameraController& r = open("bike01");
    r.setEnabled(false);
    DataController::instance()->setLastSelectedCarModel("bike07");
    EXPECT_EQ(bike()->model, "bike01");

    r.setEnabled(true);
    // bike07 is already the stored model from the call that was ignored, yet selecting it again
    // must still end with it on show.
    DataController::instance()->setLastSelectedCarModel("bike07");
    EXPECT_EQ(bike()->model, "bike07");
}

TEST_F(RoadCameraTest, TheViewSwaysWithTheTilt) {
    RoadCameraController& r = open("bike01");
    engine::Input::setAcceleration({0.2f, -0.4f, -0.9f});
    // dt x 20 = 1: the orbit reaches the tilt's pose at once.
    step(1, 0.05f);
    expectSameRotation(r.roadCameraOrbit->transform().localRotation(), Quaternion::Euler(2, 1, 0));

    engine::Input::setAcceleration({0, 0, -1});
    // The weight of this frame is 0.01 x 20 = 0.2, so about a fifth of the way back is covered: of
    // roughly 2.24 degrees some 1.8 remain, between the two bounds below.
    step(1, 0.01f);
    const float left = Quaternion::Angle(r.roadCameraOrbit->transform().localRotation(), Quaternion::identity());
    EXPECT_GT(left, 0.5f);
    EXPECT_LT(left, Quaternion::Angle(Quaternion::Euler(2, 1, 0), Quaternion::identity()));
}

TEST_F(RoadCameraTest, TheShowroomIsFoundThroughItsInstance) {
    RoadCameraController& r = open("bike01");
    EXPECT_EQ(RoadCameraController::instance(), &r);
    EXPECT_NE(r.gameObject()->GetComponentInChildren<engine::AudioListener>(), nullptr) << "the menu is heard from its camera";
    // Once this has taken effect, r and road refer to a destroyed object, so only the static
    // lookup is used afterwards.
    engine::Destroy(r.gameObject());
    step();
    EXPECT_EQ(RoadCameraController::instance(), nullptr);
}

}  // namespace
