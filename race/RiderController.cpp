/*
 * Binds a rider figure to a bike and poses it from the bike's motion. The mount step points the IK
 * rig at locators on the bike and stores the same locators in the component; awake does this for a
 * figure that nobody has mounted yet. Start records the spine locator's rest position, seats the
 * pelvis and applies the suit textures. From then on update moves the pelvis and the spine
 * locator, and the rig follows the latter because it is the spine's target.
 */
#include "race/RiderController.h"

#include <string>

#include "core/CarData.h"
#include "platform/IK.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "race/CarController.h"

VANTORIA_REGISTER_COMPONENT(RiderController);

using engine::GameObject;
using engine::Mathf;
using engine::Vector3;

namespace {
// Speed at which the forward fold reaches its full depth.
constexpr float kFoldSpeed = 150;
constexpr int kFingers = 5;

// A missing parent and a missing child end alike, in a warning and null, so mount carries on with
// the locators it does find.
GameObject* locator(const CarController& car, GameObject* parent, const char* name) {
    if (parent)
        if (engine::Transform* t = parent->transform().Find(name)) return t->gameObject();
    engine::Debug::LogWarning("Bike '" + car.gameObject()->name + "' has no locator '" + name + "' for its rider");
    return nullptr;
}

void setLimb(engine::LimbIK& limb, GameObject* target, engine::IKBendModifier bend) {
    limb.target.reset(target);
    limb.IKPositionWeight = 1;
    limb.IKRotationWeight = 1;
    limb.bendModifierWeight = 0.5f;
    limb.bendModifier = bend;
}

// Passing null through lets grip walk down a finger that has fewer joints than expected.
engine::Transform* firstChild(engine::Transform* t) { return t ? t->GetChild(0) : nullptr; }

void setEuler(engine::Transform* t, Vector3 e) {
    if (t) t->setLocalEulerAngles(e);
}

// Keeps the x and y angles the model gave the joint and replaces only z.
void setEulerZ(engine::Transform* t, float z) {
    if (!t) return;
    Vector3 e = t->localEulerAngles();
    e.z = z;
    t->setLocalEulerAngles(e);
}

// Looks at no more than the first five children of the hand and bends up to three joints down
// each. Thumbs, known by name, get complete angles; other fingers get only a curl about z,
// mirrored between hands, so the first joint is 75 on the left and -75 on the right.
void grip(GameObject* hand, bool left) {
    if (!hand) return;
    engine::Transform& h = hand->transform();
    for (int i = 0; i < kFingers && i < h.childCount(); ++i) {
        engine::Transform* c = h.GetChild(i);
        engine::Transform* c1 = firstChild(c);
        engine::Transform* c2 = firstChild(c1);
        const std::string& name = c->gameObject()->name;
        if (name == "Biped_LeftHandThumb1" || name == "Biped_RightHandThumb1") {
            setEuler(c, left ? Vector3{37, 50, 45} : Vector3{0, 23, 338});
            setEuler(c1, left ? Vector3{0, 7, 6} : Vector3{0, 343, 16});
            setEuler(c2, left ? Vector3{7, -26, 13} : Vector3{7, 334, 13});
        } else {
            const float s = left ? 1.0f : -1.0f;
            setEulerZ(c, 75 * s);
            setEulerZ(c1, 70 * s);
            setEulerZ(c2, 30 * s);
        }
    }
}
}  // namespace

// Needs a RiderController already on the figure and answers null without one. A missing IK rig or
// locator only logs a warning, and the binding still completes. The bike's own link to the rider
// is set near the end, after the rider's handles are filled.
RiderController* RiderController::mount(CarController* car, GameObject* rider) {
    if (!car || !rider) return nullptr;
    auto* self = rider->GetComponent<RiderController>();
    if (!self) {
        engine::Debug::LogError("Rider '" + rider->name + "' has no RiderController");
        return nullptr;
    }
    GameObject* root = car->gameObject();
    GameObject* body = car->bodyTransform.get();
    GameObject* bar = car->steeringTransform.get();
    GameObject* spineIK = locator(*car, root, "spineIK");
    GameObject* lookIK = locator(*car, root, "lookIK");

    if (auto* ik = rider->GetComponent<engine::BipedIK>()) {
        // The spine follows its target at partial weight, while setLimb gives hands and feet full
        // weight so that they stay on the bar and the body.
        ik->spine.target.reset(spineIK);
        ik->spine.IKPositionWeight = 0.3f;
        ik->spine.tolerance = 0.5f;
        ik->spine.useRotationLimits = true;
        setLimb(ik->rightHand, locator(*car, bar, "rightHandIK"), engine::IKBendModifier::Arm);
        setLimb(ik->leftHand, locator(*car, bar, "leftHandIK"), engine::IKBendModifier::Arm);
        ik->lookAt.target.reset(lookIK);
        ik->lookAt.IKPositionWeight = 1;
        ik->lookAt.bodyWeight = 0.1f;
        ik->lookAt.headWeight = 1;
        ik->lookAt.eyesWeight = 0.5f;
        setLimb(ik->rightFoot, locator(*car, body, "rightFootIK"), engine::IKBendModifier::Target);
        setLimb(ik->leftFoot, locator(*car, body, "leftFootIK"), engine::IKBendModifier::Target);
    } else {
        engine::Debug::LogWarning("Rider '" + rider->name + "' has no IK rig; its hands and feet stay where the model holds them");
    }

    self->carController.reset(car);
    self->pelvisPivot.reset(locator(*car, body, "pelvisPos"));
    self->spinePivot.reset(spineIK);
    self->leftFootPivot.reset(locator(*car, body, "leftFootIK"));
    self->rightFootPivot.reset(locator(*car, body, "rightFootIK"));
    self->lookatPivot.reset(lookIK);
    self->camPivot = car->camPivot;
    car->riderController.reset(self);
    return self;
}

// Matches fragments anywhere in the name, so a new body part whose name contains "eye" would be
// hidden together with the head.
bool RiderController::isHeadPart(const std::string& partName) {
    return partName.find("_helm") != std::string::npos || partName.find("streetbiker_head") != std::string::npos ||
           partName.find("eye") != std::string::npos;
}

void RiderController::readFields(engine::FieldReader& r) {
    r.read("editMode", editMode);
    r.read("riderPelvis", riderPelvis);
    r.read("leftHand", leftHand);
    r.read("rightHand", rightHand);
    r.read("headPivot", headPivot);
    r.read("renderers", renderers);
    r.read("bodyMaterial", bodyMaterial);
    r.read("helmetMaterial", helmetMaterial);
    r.read("animator", animator);
}

void RiderController::awake() {
    // A figure made under a bike binds to it unless its maker already did.
    if (carController) return;
    // Climbs from the direct parent upwards and stops at the nearest bike; with none above, the
    // figure stays unbound and update does nothing.
    for (GameObject* p = gameObject()->parent(); p; p = p->parent())
        if (auto* car = p->GetComponent<CarController>()) {
            mount(car, gameObject());
            return;
        }
}

void RiderController::start() {
    // The rest position must be taken before update first moves this locator. Each fold is
    // measured from it, so the offsets do not pile up from frame to frame.
    if (GameObject* spine = spinePivot.get()) spinePos = spineBasePos = spine->transform().localPosition();
    placePelvisOnLocator();
    dress();
}

// Without a bike or its record the figure keeps its clothes. Suit index 2 selects
// "Driver/Textures/body_v2" and "Driver/Textures/helmet_v2"; the two parts are handled separately,
// so one missing texture does not stop the other.
void RiderController::dress() {
    CarController* car = carController.get();
    CarData* record = car ? car->carData() : nullptr;
    if (!record) return;
    const std::string n = std::to_string(record->suitIndex);
    auto put = [this](GameObject* part, const std::string& texture) {
        if (!part) return;
        auto* renderer = part->GetComponent<engine::Renderer>();
        if (!renderer) {
            engine::Debug::LogWarning("Rider part '" + part->name + "' has no renderer for '" + texture + "'");
            return;
        }
        if (!engine::Resources::exists(texture)) {
            engine::Debug::LogWarning("Rider '" + gameObject()->name + "': texture '" + texture + "' is missing; the suit stays as it was");
            return;
        }
        renderer->material()->setMainTexture(texture);
    };
    put(bodyMaterial.get(), "Driver/Textures/body_v" + n);
    put(helmetMaterial.get(), "Driver/Textures/helmet_v" + n);
}

// Copies world position and rotation, which works even if the pelvis and its locator have
// different parents.
void RiderController::placePelvisOnLocator() {
    GameObject* pelvis = riderPelvis.get();
    GameObject* pivot = pelvisPivot.get();
    if (!pelvis || !pivot) return;
    pelvis->transform().setPosition(pivot->transform().position());
    pelvis->transform().setRotation(pivot->transform().rotation());
}

void RiderController::update() {
    CarController* car = carController.get();
    if (!car) return;
    const float dt = engine::Time::deltaTime();
    const CarData* record = car->carData();
    // The bike's data record takes precedence; the component's own value serves only when there is
    // no record.
    const float xRotationFactor = record ? record->xRotationFactor : car->xRotationFactor;
    const float riderFoldFactor = record ? record->riderFoldFactor : 1.0f;

    // Fold weight from 0 to 1: speed 75 gives 0.5, and 150 or more gives 1.
    const float w = Mathf::Clamp(car->currentSpeed / kFoldSpeed, 0.0f, 1.0f);
    float input = car->steeringAngle;
    float rate = 10;
    if (editMode) {
        // The body's tilt as a signed angle, positive leaning right as the steering is.
        float a = 0;
        if (GameObject* body = car->bodyTransform.get()) a = body->transform().localEulerAngles().z;
        // Angles come back as 0 to 360, so 350 means ten degrees to the right and gives 1, while
        // 10 gives -1.
        input = (a > 90 ? 360 - a : -a) / 10;
        rate = 5;
    }
    // Eases towards the input instead of jumping: at rate 10 and a frame of 0.02 seconds it closes
    // a fifth of the remaining gap.
    dirFactor = Mathf::Lerp(dirFactor, input, rate * dt);

    GameObject* pelvis = riderPelvis.get();
    GameObject* pelvisLocator = pelvisPivot.get();
    if (pelvis && pelvisLocator) {
        // Starts from the locator again each frame, so the sideways shift never accumulates. A
        // factor of 1 and a dirFactor of 2 move the pelvis by 0.01.
        Vector3 p = pelvisLocator->transform().localPosition();
        p.x += xRotationFactor * dirFactor * 0.005f;
        pelvis->transform().setLocalPosition(p);
    }

    if (editMode) {
        placePelvisOnLocator();
        return;
    }
    GameObject* spine = spinePivot.get();
    if (!spine) return;
    // A wheelie straightens the rider: 0.1 of lift duration leaves 0.7 of the fold, and a third or
    // more leaves none.
    const float u = Mathf::Clamp(1 - 3 * car->frontLiftDuration, 0.0f, 1.0f);
    const Vector3 folded = spineBasePos + spine->transform().forward() * (riderFoldFactor * u) * w * 0.6f;
    // Only y and z are taken from the fold. The x comes from the lean alone, with the opposite
    // sign to the pelvis shift.
    spinePos = {xRotationFactor * dirFactor * -0.01f, folded.y, folded.z};
    engine::Transform& t = spine->transform();
    // Moves the locator part of the way per frame, so sudden changes in speed or lift do not snap
    // the body.
    t.setLocalPosition(Vector3::Lerp(t.localPosition(), spinePos, 10 * dt));
}

// Only head parts follow the argument; other listed parts are switched on in both cases, even if
// ToggleRenderers had turned them off.
void RiderController::HideRider(bool hide) {
    isVisible = !hide;
    for (auto& h : renderers)
        if (GameObject* part = h.get()) part->SetActive(isHeadPart(part->name) ? !hide : true);
}

// Flips what is shown, except that head parts stay off while the rider is hidden, so toggling
// cannot bring the head back into a cockpit view.
void RiderController::ToggleRenderers() {
    for (auto& h : renderers) {
        GameObject* part = h.get();
        if (!part) continue;
        if (!isVisible && isHeadPart(part->name)) part->SetActive(false);
        else part->SetActive(!part->activeSelf());
    }
}

void RiderController::SetRider() {
    grip(leftHand.get(), true);
    grip(rightHand.get(), false);
}
