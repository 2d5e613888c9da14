/*
 * Checks that the IK component moves and turns bones during a frame step. The fixture builds a
 * figure with a hand and a head below it and a goal outside it, so moving the figure's bones does
 * not move the goal. Each test connects bones and targets, sets weights, calls step() and reads
 * the transforms.
 */
#include "platform/IK.h"
#include "platform/Object.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

class IKTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        figure = GameObject::create("figure");
        rig = figure->AddComponent<engine::BipedIK>();
        hand = GameObject::create("hand", figure);
        head = GameObject::create("head", figure);
        goal = GameObject::create("goal");
        goal->transform().setPosition({2, 4, 6});
        goal->transform().setRotation(Quaternion::Euler(0, 90, 0));
    }

    GameObject* figure = nullptr;
    engine::BipedIK* rig = nullptr;
    GameObject* hand = nullptr;
    GameObject* head = nullptr;
    GameObject* goal = nullptr;
};

struct WeightCase {
    // Weights are meant to lie between 0 and 1; the last row of cases goes outside that range on
    // purpose.
    float position;
    float rotation;
    Vector3 reached;
    float turned;  // degrees of the 90 towards the goal
};
// GoogleTest finds this by argument lookup and uses it to name the case in failure messages.
void PrintTo(const WeightCase& c, std::ostream* os) { *os << "position " << c.position << ", rotation " << c.rotation; }

class LimbWeightTest : public IKTest, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(LimbWeightTest, HandReachesTowardItsTargetByTheWeights) {
    const WeightCase& c = GetParam();
    rig->rightHand.bone.reset(hand);
    rig->rightHand.target.reset(goal);
    rig->rightHand.IKPositionWeight = c.position;
    rig->rightHand.IKRotationWeight = c.rotation;
    step();
    // Holds for every row, so the goal is copied even when the position weight is 0.
    EXPECT_EQ(rig->rightHand.IKPosition, goal->transform().position());
    EXPECT_NEAR((hand->transform().position() - c.reached).magnitude(), 0, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(hand->transform().rotation(), Quaternion::identity()), c.turned, 0.5f);
    EXPECT_EQ(rig->solveCount(), 1);
}

// The hand starts at the origin, so weight 0.5 towards (2, 4, 6) gives (1, 2, 3). Weights 3 and -1
// act as 1 and 0: full reach, no turn.
INSTANTIATE_TEST_SUITE_P(Weights, LimbWeightTest,
                         ::testing::Values(WeightCase{1, 1, {2, 4, 6}, 90}, WeightCase{0.5f, 0, {1, 2, 3}, 0},
                                           WeightCase{0, 1, {0, 0, 0}, 90}, WeightCase{3, -1, {2, 4, 6}, 0}));

TEST_F(IKTest, SolverWithoutATargetLeavesItsBone) {
    rig->leftFoot.bone.reset(hand);
    rig->leftFoot.IKPositionWeight = 1;
    hand->transform().setPosition({1, 1, 1});
    step(3);
    EXPECT_EQ(hand->transform().position(), Vector3(1, 1, 1));
    // The rig still solves once a frame; only the limb is passed over.
    EXPECT_EQ(rig->solveCount(), 3);

    rig->leftFoot.target.reset(goal);
    // A target marked for destruction counts as no target in the very next step, although the
    // weight is still 1.
    engine::Destroy(goal);
    step();
    EXPECT_EQ(hand->transform().position(), Vector3(1, 1, 1));
}

TEST_F(IKTest, LookAtTurnsTheHeadTowardItsTarget) {
    rig->lookAt.head.reset(head);
    rig->lookAt.target.reset(goal);
    rig->lookAt.IKPositionWeight = 1;
    rig->lookAt.headWeight = 1;
    // Straight behind the head, a half turn, where the two directions alone do not settle the
    // turning axis.
    goal->transform().setPosition({0, 0, -5});
    step();
    EXPECT_NEAR((head->transform().forward() - Vector3(0, 0, -1)).magnitude(), 0, 1e-4f);
}

}  // namespace
