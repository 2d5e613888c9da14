#pragma once
#include <array>
#include <cstdint>

#include "platform/EnumNames.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {

// How a limb chooses the plane it bends in.
enum class IKBendModifier : int32_t { Animation = 0, Target = 1, Parent = 2, Arm = 3, Goal = 4 };

}  // namespace engine

template <> struct EnumTraits<engine::IKBendModifier> {
    static constexpr std::array<EnumEntry<engine::IKBendModifier>, 5> entries{{{engine::IKBendModifier::Animation, "Animation"},
                                                                               {engine::IKBendModifier::Target, "Target"},
                                                                               {engine::IKBendModifier::Parent, "Parent"},
                                                                               {engine::IKBendModifier::Arm, "Arm"},
                                                                               {engine::IKBendModifier::Goal, "Goal"}}};
};

namespace engine {

// Headless there is no skeleton to bend: a solve takes each solver's goal from its target
// node and moves the solver's end bone toward it by the weights, so tests and a front end can
// read where the figure was asked to reach. A solver without a target leaves its bone alone.

// A hand or a foot: the end bone reaches for the target's position and turns to its rotation.
struct LimbIK {
    Handle<GameObject> bone;
    Handle<GameObject> target;
    float IKPositionWeight = 0;
    float IKRotationWeight = 0;
    IKBendModifier bendModifier = IKBendModifier::Animation;
    float bendModifierWeight = 1;
    Handle<GameObject> bendGoal;  // for IKBendModifier::Goal
    Vector3 IKPosition;
    Quaternion IKRotation;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("bone", s.bone);
        v("target", s.target);
        v("IKPositionWeight", s.IKPositionWeight);
        v("IKRotationWeight", s.IKRotationWeight);
        v("bendModifier", s.bendModifier);
        v("bendModifierWeight", s.bendModifierWeight);
        v("bendGoal", s.bendGoal);
    }
};

// The spine: its end bone leans toward the target's position.
struct SpineIK {
    Handle<GameObject> bone;
    Handle<GameObject> target;
    float IKPositionWeight = 0;
    float tolerance = 0;
    bool useRotationLimits = false;
    Vector3 IKPosition;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("bone", s.bone);
        v("target", s.target);
        v("IKPositionWeight", s.IKPositionWeight);
        v("tolerance", s.tolerance);
        v("useRotationLimits", s.useRotationLimits);
    }
};

// Body, head and eyes turn toward the target, each by its own share of the weight.
struct LookAtIK {
    Handle<GameObject> head;
    Handle<GameObject> target;
    float IKPositionWeight = 0;
    float bodyWeight = 0.5f;
    float headWeight = 1;
    float eyesWeight = 1;
    Vector3 IKPosition;

    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("head", s.head);
        v("target", s.target);
        v("IKPositionWeight", s.IKPositionWeight);
        v("bodyWeight", s.bodyWeight);
        v("headWeight", s.headWeight);
        v("eyesWeight", s.eyesWeight);
    }
};

// A biped rig with a spine solver, two hand solvers, two foot solvers and a look-at solver.
// It solves after the frame's per-frame step, once the figure's own pose is set.
class BipedIK : public Component {
public:
    SpineIK spine;
    LimbIK leftHand;
    LimbIK rightHand;
    LimbIK leftFoot;
    LimbIK rightFoot;
    LookAtIK lookAt;

    void solve();
    int solveCount() const { return solveCount_; }

    void lateUpdate() override { solve(); }
    void readFields(FieldReader& r) override;

private:
    int solveCount_ = 0;
};

}  // namespace engine
