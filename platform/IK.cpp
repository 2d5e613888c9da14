/*
 * Pulls each end bone straight toward its target once per lateUpdate, with no joints solved in
 * between. BipedIK::solve goes through spine, hands, feet and head in that order, copying each
 * target's position (for limbs its rotation too) into the solver before blending the bone toward
 * it by a clamped weight.
 */
#include "platform/IK.h"

namespace engine {

VANTORIA_REGISTER_COMPONENT(BipedIK);

namespace {
// The blend starts from the bone's current position, so solves add up unless the pose is set
// again: from 0 toward 10 at weight 0.5, one gives 5, the next 7.5.
void reach(Transform& bone, Vector3 goal, float weight) {
    if (weight > 0) bone.setPosition(Vector3::Lerp(bone.position(), goal, weight));
}

void turn(Transform& bone, Quaternion goal, float weight) {
    if (weight > 0) bone.setRotation(Quaternion::Lerp(bone.rotation(), goal, weight));
}

void solveLimb(LimbIK& limb) {
    GameObject* target = limb.target.get();
    if (!target) return;
    limb.IKPosition = target->transform().position();
    limb.IKRotation = target->transform().rotation();
    if (GameObject* bone = limb.bone.get()) {
        reach(bone->transform(), limb.IKPosition, Mathf::Clamp01(limb.IKPositionWeight));
        turn(bone->transform(), limb.IKRotation, Mathf::Clamp01(limb.IKRotationWeight));
    }
}
}  // namespace

void BipedIK::solve() {
    if (GameObject* target = spine.target.get()) {
        spine.IKPosition = target->transform().position();
        if (GameObject* bone = spine.bone.get()) reach(bone->transform(), spine.IKPosition, Mathf::Clamp01(spine.IKPositionWeight));
    }
    solveLimb(leftHand);
    solveLimb(rightHand);
    solveLimb(leftFoot);
    solveLimb(rightFoot);
    if (GameObject* target = lookAt.target.get()) {
        lookAt.IKPosition = target->transform().position();
        if (GameObject* head = lookAt.head.get()) {
            Vector3 towards = lookAt.IKPosition - head->transform().position();
            // A head sitting on its target has no direction to look in, so it keeps its rotation.
            if (towards.magnitude() > Mathf::Epsilon)
                turn(head->transform(), Quaternion::LookRotation(towards),
                     Mathf::Clamp01(lookAt.IKPositionWeight) * Mathf::Clamp01(lookAt.headWeight));
        }
    }
    ++solveCount_;
}

void BipedIK::readFields(FieldReader& r) {
    r.read("spine", spine);
    r.read("leftHand", leftHand);
    r.read("rightHand", rightHand);
    r.read("leftFoot", leftFoot);
    r.read("rightFoot", rightFoot);
    r.read("lookAt", lookAt);
}

}  // namespace engine
