/*
 * Mounts a rider on a bike whose own update is switched off, writes the steering, speed and
 * wheelie values that the rider reads, and checks the pelvis, spine, IK rig and meshes that
 * result. A test first edits the bike's record if it needs to, then calls mounted(), which builds
 * the bike with its rider and runs one frame, and afterwards steps on until the smoothed values
 * settle. The car and rider pointers are shared through the fixture, and mounted() fills them. The
 * last test works differently: it leaves the bike running to see how a crash blink reaches the
 * player's rider and an opponent's.
 */
#include <string>
#include <vector>

#include "platform/IK.h"
#include "platform/Render.h"
#include "race/RaceFixture.h"
#include "race/RiderController.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

constexpr float kEps = 1e-4f;

class RiderTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        // Steering is static, so a value left by an earlier test would still be there when this
        // one starts.
        InputController::steeringAngle = 0;
    }

    // The bike stands still; the test sets what the rider reads from it.
    RiderController* mounted(const std::string& model = "bike05") {
        // The tests edit the bike's record before this call, because the rider is chosen and
        // fitted while the bike is built.
        car = rideBike(model);
        if (!car) return nullptr;
        // With its component disabled the bike does not update itself, so the angle, speed and
        // wheelie time a test writes stay put while the rider is stepped.
        car->setEnabled(false);
        car->currentSpeed = 0;
        rider = car->riderController.get();
        // One frame lets the rider start and the rig solve once, so a test can check positions
        // straight after mounting.
        if (rider) step();
        return rider;
    }

    // Gives null when the parent or the locator is missing, so a caller that dereferences the
    // result has to check it first.
    static GameObject* child(GameObject* parent, const char* name) {
        engine::Transform* t = parent ? parent->transform().Find(name) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    // Reads the rider member, so that has to be set before the call; the blink test at the end
    // sets it by hand instead of through mounted().
    std::vector<GameObject*> parts() const {
        std::vector<GameObject*> out;
        for (auto& h : rider->renderers) out.push_back(h.get());
        return out;
    }

    CarController* car = nullptr;
    RiderController* rider = nullptr;
};

class RiderTypeTest : public RiderTest, public ::testing::WithParamInterface<RiderType> {};

TEST_P(RiderTypeTest, EveryRiderTypeMountsOnTheBikesLocatorsWithItsRig) {
    record("bike05").rider = GetParam();
    ASSERT_NE(mounted(), nullptr) << "no rider for " << enumName(GetParam());
    GameObject* figure = rider->gameObject();
    EXPECT_EQ(figure->name, std::string(enumName(GetParam())));
    EXPECT_EQ(figure->parent(), car->bodyTransform.get());
    EXPECT_EQ(figure->transform().localPosition(), Vector3::zero());

    GameObject* root = car->gameObject();
    GameObject* body = car->bodyTransform.get();
    GameObject* bar = car->steeringTransform.get();
    EXPECT_EQ(rider->carController.get(), car);
    EXPECT_EQ(rider->pelvisPivot.get(), child(body, "pelvisPos"));
    EXPECT_EQ(rider->spinePivot.get(), child(root, "spineIK"));
    EXPECT_EQ(rider->leftFootPivot.get(), child(body, "leftFootIK"));
    EXPECT_EQ(rider->rightFootPivot.get(), child(body, "rightFootIK"));
    EXPECT_EQ(rider->lookatPivot.get(), child(root, "lookIK"));
    EXPECT_EQ(rider->camPivot.get(), car->camPivot.get());
    EXPECT_EQ(parts().size(), 7u);

    auto* ik = figure->GetComponent<engine::BipedIK>();
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(ik->spine.target.get(), child(root, "spineIK"));
    EXPECT_FLOAT_EQ(ik->spine.IKPositionWeight, 0.3f);
    EXPECT_FLOAT_EQ(ik->spine.tolerance, 0.5f);
    EXPECT_TRUE(ik->spine.useRotationLimits);
    struct Limb {
        const engine::LimbIK& solver;
        GameObject* target;
        engine::IKBendModifier bend;
    };
    // The hand targets hang on the steering part and the foot targets on the body, so the hands
    // follow the bar when it turns while the feet stay with the bike. The two pairs also differ in
    // how the joint between bends: arms use the Arm modifier, legs the Target one.
    for (const Limb& l : {Limb{ik->rightHand, child(bar, "rightHandIK"), engine::IKBendModifier::Arm},
                          Limb{ik->leftHand, child(bar, "leftHandIK"), engine::IKBendModifier::Arm},
                          Limb{ik->rightFoot, child(body, "rightFootIK"), engine::IKBendModifier::Target},
                          Limb{ik->leftFoot, child(body, "leftFootIK"), engine::IKBendModifier::Target}}) {
        ASSERT_NE(l.target, nullptr);
        SCOPED_TRACE(l.target->name);
        EXPECT_EQ(l.solver.target.get(), l.target);
        EXPECT_FLOAT_EQ(l.solver.IKPositionWeight, 1);
        EXPECT_FLOAT_EQ(l.solver.IKRotationWeight, 1);
        EXPECT_FLOAT_EQ(l.solver.bendModifierWeight, 0.5f);
        EXPECT_EQ(l.solver.bendModifier, l.bend);
        // Full weight: the hand or foot bone sits on its target after a solve.
        ASSERT_NE(l.solver.bone.get(), nullptr);
        // These positions come from the solve that ran in the frame stepped by mounted(); without
        // that frame the bones would still be in their bind pose.
        const Vector3 at = l.solver.bone->transform().position();
        const Vector3 goal = l.target->transform().position();
        EXPECT_NEAR((at - goal).magnitude(), 0, kEps);
    }
    EXPECT_EQ(ik->lookAt.target.get(), child(root, "lookIK"));
    EXPECT_FLOAT_EQ(ik->lookAt.IKPositionWeight, 1);
    EXPECT_FLOAT_EQ(ik->lookAt.bodyWeight, 0.1f);
    EXPECT_FLOAT_EQ(ik->lookAt.headWeight, 1);
    EXPECT_FLOAT_EQ(ik->lookAt.eyesWeight, 0.5f);
    EXPECT_GE(ik->solveCount(), 1);
}

// The enum names become test name suffixes, so each has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Types, RiderTypeTest,
                         ::testing::Values(RiderType::Biker, RiderType::Bobber, RiderType::Racer, RiderType::Rider1,
                                           RiderType::Rider2, RiderType::Urbanman, RiderType::Rider),
                         [](const auto& info) { return std::string(enumName(info.param)); });

// The pelvis moves towards the steering side and the spine away from it, twice as far: at full
// right lock the pelvis goes +0.1 from its seat and the spine -0.2. The second half steers left
// from the settled right lean, so it also covers the swing through zero.
TEST_F(RiderTest, SteeringShiftsThePelvisAndTheSpineSideways) {
    record("bike05").xRotationFactor = 20;
    ASSERT_NE(mounted(), nullptr);
    car->steeringAngle = 1;
    // 180 frames are three seconds, long enough for the smoothed lean to come within kEps of its
    // target.
    step(180);
    EXPECT_NEAR(rider->dirFactor, 1, kEps);
    const Vector3 seat = rider->pelvisPivot->transform().localPosition();
    const Vector3 pelvis = rider->riderPelvis->transform().localPosition();
    EXPECT_NEAR(pelvis.x - seat.x, 0.1f, kEps);
    EXPECT_NEAR(pelvis.y, seat.y, kEps);
    EXPECT_NEAR(rider->spinePos.x, -0.2f, kEps);
    EXPECT_NEAR(rider->spinePivot->transform().localPosition().x, -0.2f, kEps);

    car->steeringAngle = -1;
    step(180);
    EXPECT_NEAR(rider->dirFactor, -1, kEps);
    EXPECT_NEAR(rider->spinePos.x, 0.2f, kEps);
}

// The lean starts at 0 and the target is 1, so a single frame at rate ten adds 10 * kDt, which is
// a sixth at sixty frames a second. A second step here would no longer match that plain product.
TEST_F(RiderTest, LeanFollowsTheSteeringAtRateTen) {
    ASSERT_NE(mounted(), nullptr);
    car->steeringAngle = 1;
    step();
    EXPECT_NEAR(rider->dirFactor, 10 * kDt, kEps);
}

// One settled riding state and the fold it must give. The fold is measured from spineBasePos, so 0
// means that the rider sits upright.
struct FoldCase {
    float speed;
    float foldFactor;
    float wheelie;  // frontLiftDuration
    float fold;     // units along the spine locator's forward direction
};
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of FoldCase; a failing case is then described in words.
void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << "speed " << c.speed << ", fold factor " << c.foldFactor << ", wheelie " << c.wheelie;
}

class RiderFoldTest : public RiderTest, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(RiderFoldTest, SpineFoldsWithSpeedAndSitsUpInAWheelie) {
    const FoldCase& c = GetParam();
    record("bike05").riderFoldFactor = c.foldFactor;
    ASSERT_NE(mounted(), nullptr);
    car->currentSpeed = c.speed;
    car->frontLiftDuration = c.wheelie;
    step(180);
    const Vector3 forward = rider->spinePivot->transform().forward();
    const Vector3 moved = rider->spinePos - rider->spineBasePos;
    // Only z and y are compared, since x carries the sideways shift from steering, which this test
    // leaves alone.
    EXPECT_NEAR(moved.z, forward.z * c.fold, kEps);
    EXPECT_NEAR(moved.y, forward.y * c.fold, kEps);
    EXPECT_NEAR(rider->spinePivot->transform().localPosition().z, rider->spinePos.z, kEps);
}

// With factor 1 and no wheelie the fold is 0.3 at speed 75, 0.6 at 150 and still 0.6 at 400.
// Doubling the factor at 75 doubles 0.3 to 0.6. At 150 a wheelie time of 1/6 halves the fold to
// 0.3 and 1/3 removes it; a longer one, 0.9, leaves it at 0 and does not push the spine backwards.
INSTANTIATE_TEST_SUITE_P(Speeds, RiderFoldTest,
                         ::testing::Values(FoldCase{0, 1, 0, 0}, FoldCase{75, 1, 0, 0.3f}, FoldCase{150, 1, 0, 0.6f},
                                           FoldCase{400, 1, 0, 0.6f}, FoldCase{75, 2, 0, 0.6f}, FoldCase{150, 1, 1 / 6.0f, 0.3f},
                                           FoldCase{150, 1, 1 / 3.0f, 0}, FoldCase{400, 1.2f, 0.9f, 0}));

TEST_F(RiderTest, SpineLeansTowardsItsTargetInTheRig) {
    ASSERT_NE(mounted(), nullptr);
    auto* ik = rider->gameObject()->GetComponent<engine::BipedIK>();
    car->currentSpeed = 150;
    step(60);
    // The match is exact, with no tolerance: the position the solver holds has to be the one the
    // pivot has at the end of the same step, not one from a frame earlier.
    EXPECT_EQ(ik->spine.IKPosition, rider->spinePivot->transform().position());
}

TEST_F(RiderTest, HeadPartsStayHiddenWhileTheRestBlinks) {
    ASSERT_NE(mounted(), nullptr);
    rider->HideRider(true);
    EXPECT_FALSE(rider->isVisible);
    // Parts outside the head begin visible, so blink 0 turns them off, blink 1 on and blink 2 off
    // again. The odd number of blinks matters: it leaves them off for the check that follows the
    // loop.
    for (int blink = 0; blink < 3; ++blink) {
        rider->ToggleRenderers();
        for (GameObject* p : parts()) {
            SCOPED_TRACE(p->name + " after blink " + std::to_string(blink));
            if (RiderController::isHeadPart(p->name)) EXPECT_FALSE(p->activeSelf());
            else EXPECT_EQ(p->activeSelf(), blink % 2 == 1);
        }
    }
    // Back in a third-person view every part shows, including those a blink left off.
    rider->HideRider(false);
    EXPECT_TRUE(rider->isVisible);
    for (GameObject* p : parts()) EXPECT_TRUE(p->activeSelf()) << p->name;
}

// Matching is case-sensitive, so "eye_left" is a head part but "Eye" is not. "helm" on its own
// does not match either, although "rider_helm_visor" does.
TEST_F(RiderTest, HeadPartsAreKnownByTheirNames) {
    struct Case {
        const char* name;
        bool head;
    };
    for (const Case& c : {Case{"streetbiker_helmet", true}, Case{"rider_helm_visor", true}, Case{"streetbiker_head", true},
                          Case{"eye_left", true}, Case{"streetbiker_body", false}, Case{"streetbiker_Head", false},
                          Case{"Eye", false}, Case{"helm", false}})
        EXPECT_EQ(RiderController::isHeadPart(c.name), c.head) << c.name;
}

TEST_F(RiderTest, SuitAndHelmetTakeTheBikesSuitTextures) {
    record("bike05").suitIndex = 2;
    ASSERT_NE(mounted(), nullptr);
    EXPECT_EQ(rider->bodyMaterial->GetComponent<engine::Renderer>()->material()->mainTexture(), "Driver/Textures/body_v2");
    EXPECT_EQ(rider->helmetMaterial->GetComponent<engine::Renderer>()->material()->mainTexture(), "Driver/Textures/helmet_v2");
}

// A suit index without a texture must not leave the body blank: index 9 keeps body_v0 and the log
// names the file that was not found.
TEST_F(RiderTest, MissingSuitTextureKeepsTheSuitWithALogLine) {
    record("bike05").suitIndex = 9;
    ASSERT_NE(mounted(), nullptr);
    EXPECT_EQ(rider->bodyMaterial->GetComponent<engine::Renderer>()->material()->mainTexture(), "Driver/Textures/body_v0");
    EXPECT_TRUE(engine::Debug::contains("texture 'Driver/Textures/body_v9' is missing"));
}

TEST_F(RiderTest, StartSeatsThePelvisOnItsLocator) {
    ASSERT_NE(mounted(), nullptr);
    const engine::Transform& seat = rider->pelvisPivot->transform();
    const engine::Transform& pelvis = rider->riderPelvis->transform();
    EXPECT_NEAR((pelvis.position() - seat.position()).magnitude(), 0, kEps);
}

// The expected lean is the signed tilt divided by ten with its sign turned. 340 degrees is -20,
// which gives 2; 355 is -5, which gives 0.5; 20 gives -2.
struct TiltCase {
    float bodyZ;  // the bike body's local z angle, degrees
    float lean;   // where dirFactor settles
};
void PrintTo(const TiltCase& c, std::ostream* os) { *os << "body z " << c.bodyZ; }

class EditModeTest : public RiderTest, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(EditModeTest, PreviewLeanComesFromTheBodysTiltSignedLikeTheSteering) {
    ASSERT_NE(mounted(), nullptr);
    // In the preview the lean is read from the body's angle, and the spine pivot must stay where
    // it was; the pelvis takes both position and rotation from its seat.
    rider->editMode = true;
    car->bodyTransform->transform().setLocalEulerAngles({0, 0, GetParam().bodyZ});
    car->steeringAngle = 1;  // ignored in the preview
    const Vector3 spineBefore = rider->spinePivot->transform().localPosition();
    step(240);
    EXPECT_NEAR(rider->dirFactor, GetParam().lean, 1e-3f);
    EXPECT_EQ(rider->spinePivot->transform().localPosition(), spineBefore);
    const engine::Transform& seat = rider->pelvisPivot->transform();
    const engine::Transform& pelvis = rider->riderPelvis->transform();
    EXPECT_NEAR((pelvis.position() - seat.position()).magnitude(), 0, kEps);
    EXPECT_LT(Quaternion::Angle(pelvis.rotation(), seat.rotation()), 0.05f);
}

// Steering right tilts the body to a negative angle (340 here), left to a positive one.
INSTANTIATE_TEST_SUITE_P(Tilts, EditModeTest,
                         ::testing::Values(TiltCase{340, 2}, TiltCase{20, -2}, TiltCase{0, 0}, TiltCase{355, 0.5f}));

// Checks a sample of the joints: the whole thumb chain on each hand and one joint of several other
// fingers. Those other fingers bend about z alone, by 75, 70 and 30 degrees from the first joint
// to the third, with the sign turned on the right hand.
TEST_F(RiderTest, GripPoseBendsTheFingersOfBothHands) {
    ASSERT_NE(mounted(), nullptr);
    rider->SetRider();
    struct Bone {
        const char* path;
        Vector3 euler;
    };
    const Bone bones[] = {
        {"Biped_LeftHandThumb1", {37, 50, 45}},
        {"Biped_LeftHandThumb1/Biped_LeftHandThumb2", {0, 7, 6}},
        {"Biped_LeftHandThumb1/Biped_LeftHandThumb2/Biped_LeftHandThumb3", {7, -26, 13}},
        {"Biped_LeftHandIndex1", {0, 0, 75}},
        {"Biped_LeftHandRing1/Biped_LeftHandRing2", {0, 0, 70}},
        {"Biped_LeftHandPinky1/Biped_LeftHandPinky2/Biped_LeftHandPinky3", {0, 0, 30}},
        {"Biped_RightHandThumb1", {0, 23, 338}},
        {"Biped_RightHandThumb1/Biped_RightHandThumb2", {0, 343, 16}},
        {"Biped_RightHandThumb1/Biped_RightHandThumb2/Biped_RightHandThumb3", {7, 334, 13}},
        {"Biped_RightHandMiddle1", {0, 0, -75}},
        {"Biped_RightHandIndex1/Biped_RightHandIndex2", {0, 0, -70}},
        {"Biped_RightHandRing1/Biped_RightHandRing2/Biped_RightHandRing3", {0, 0, -30}},
    };
    for (const Bone& b : bones) {
        GameObject* hand = std::string(b.path).find("Left") != std::string::npos ? rider->leftHand.get() : rider->rightHand.get();
        engine::Transform* t = hand->transform().Find(b.path);
        ASSERT_NE(t, nullptr) << b.path;
        // Compared as an angle between rotations, because the same pose has many Euler forms: 343
        // and -17 degrees are one rotation.
        EXPECT_LT(Quaternion::Angle(t->localRotation(), Quaternion::Euler(b.euler)), 0.05f) << b.path;
    }
}

// A rider created straight from its template has no bike to read from, so ten frames must pass
// without moving its pelvis, and mounting it on a null bike must give null.
TEST_F(RiderTest, RiderWithoutABikeDoesNothing) {
    GameObject* figure = engine::Instantiate("Driver/Biker");
    ASSERT_NE(figure, nullptr);
    auto* lone = figure->GetComponent<RiderController>();
    EXPECT_EQ(lone->carController.get(), nullptr);
    const Vector3 pelvis = lone->riderPelvis->transform().localPosition();
    step(10);
    EXPECT_EQ(lone->riderPelvis->transform().localPosition(), pelvis);
    EXPECT_EQ(RiderController::mount(nullptr, figure), nullptr);
}

}  // namespace

namespace {

// While a bike blinks after a crash its meshes flicker; the player's rider flickers with them,
// the opponent's rider stays as it is.
TEST_F(RiderTest, OnlyThePlayersRiderFlickersWhileItsBikeBlinks) {
    for (CarType type : {CarType::PLAYER, CarType::OPPONENT}) {
        SCOPED_TRACE(enumName(type));
        CarController* bike = type == CarType::PLAYER ? rideBike("bike05", GameType::Multiplayer)
                                                      : CarController::InstantiateOpponent("bike05", 0, 0, 0);
        ASSERT_NE(bike, nullptr);
        // parts() reads this member, so it has to point at the current bike's rider before the
        // first call.
        rider = bike->riderController.get();
        ASSERT_NE(rider, nullptr);
        ASSERT_FALSE(parts().empty());
        bike->makeInvulnerable();
        int riderChanges = 0, frames = 0;
        bool riderShown = parts().front()->activeSelf();
        // The limit of 120 frames stops the loop if the blinking does not end; the status check
        // below then fails instead of the test hanging.
        for (; frames < 120 && bike->carStatus == CarStatus::BLINKING; ++frames) {
            step();
            // Counts changes of the first part between neighbouring frames, so one flash, off and
            // on again, counts as two.
            if (parts().front()->activeSelf() != riderShown) ++riderChanges;
            riderShown = parts().front()->activeSelf();
        }
        // The blinking ran its second and ended.
        EXPECT_EQ(bike->carStatus, CarStatus::NORMAL);
        EXPECT_GT(frames, 50);
        if (type == CarType::PLAYER) EXPECT_GT(riderChanges, 4);
        else EXPECT_EQ(riderChanges, 0);
        for (GameObject* p : parts())
            if (type == CarType::OPPONENT) EXPECT_TRUE(p->activeSelf()) << p->name;
        // The first bike has to be gone before the opponent's turn, and the step lets the
        // destruction take effect.
        engine::Destroy(bike->gameObject());
        step();
    }
}

}  // namespace
