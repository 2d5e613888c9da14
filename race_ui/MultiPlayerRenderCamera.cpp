/*
 * Photographs one bike at a time on a shared stage. Both public overloads lead to snapshot, which
 * checks the model against the catalogue, spawns the bike, applies its looks, renders the camera
 * by hand into a temporary target and copies the pixels out. The bike, the target and the handles
 * are gone from use before it returns, so only the copied picture outlives the call. Stage and
 * camera are shared between calls, so each step that changes the camera is undone at the end.
 */
#include "race_ui/MultiPlayerRenderCamera.h"

#include <cstdint>
#include <string>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "online/GameData.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "race/CarController.h"

VANTORIA_REGISTER_COMPONENT(MultiPlayerRenderCamera);

namespace {
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MultiPlayerRenderCamera::resetStatics(); });
    return true;
}();

// Each picture gets its own name, so a screen showing one never shows another by mistake.
uint64_t pictureSerial = 0;

template <typename T>
const T* entryAt(const std::vector<T>& items, int index, const char* kind, const std::string& model) {
    // The negative test comes first because the cast would turn -1 into a huge number. With three
    // entries, index 2 is the last one accepted; 3 gives a log line and null, and the caller then
    // skips that setter. The returned pointer refers into the list itself.
    if (index >= 0 && static_cast<size_t>(index) < items.size()) return &items[static_cast<size_t>(index)];
    engine::Debug::LogWarning("MultiPlayerRenderCamera: bike '" + model + "' has no " + kind + " " +
                              std::to_string(index) + "; that part keeps its own look");
    return nullptr;
}
}  // namespace

void MultiPlayerRenderCamera::resetStatics() {
    _instance.clear();
    pictureSerial = 0;
}

void MultiPlayerRenderCamera::readFields(engine::FieldReader& r) {
    r.read("carPosTransform", carPosTransform);
    r.read("camOrtho", camOrtho);
}

void MultiPlayerRenderCamera::awake() { _instance.set(this); }

std::shared_ptr<engine::RenderTexture> MultiPlayerRenderCamera::getCarTexture(const MultiPlayerCarData& carData) {
    return snapshot(carData.CarModel, {carData.ColorID, carData.DecalID, carData.TireID}, kRecordWidth, kRecordHeight,
                    24);
}

std::shared_ptr<engine::RenderTexture> MultiPlayerRenderCamera::getCarTexture(const std::string& carModel) {
    // The empty braces leave all three look indexes at their default of 0.
    return snapshot(carModel, {}, kModelWidth, kModelHeight, 16);
}

std::shared_ptr<engine::RenderTexture> MultiPlayerRenderCamera::snapshot(const std::string& model, Looks looks,
                                                                         int width, int height, int depth) {
    engine::GameObject* stage = carPosTransform.get();
    engine::Camera* cam = camOrtho.get();
    // Checked before anything is spawned, so this failure leaves nothing behind on the stage.
    if (!stage || !cam) {
        engine::Debug::LogError("MultiPlayerRenderCamera: no stage or snapshot camera; no picture of '" + model + "'");
        return nullptr;
    }
    // Models come from the game server too; only a plain name may become a resource path.
    CarData* record = ApplicationData::getCarWithModel(model);
    // The record's own model name is compared as well, so a lookup that answers with a different
    // bike is refused.
    if (!MultiPlayerCarData::isPlainModel(model) || model.empty() || !record || record->model != model) {
        engine::Debug::LogError("MultiPlayerRenderCamera: '" + model + "' is not a bike of the catalogue; no picture");
        return nullptr;
    }
    // Takes the stage's first child out of the picture. It stays inactive afterwards; nothing
    // below turns it on again.
    if (!stage->children().empty()) stage->children().front()->SetActive(false);

    engine::GameObject* bike = engine::Instantiate("Cars/" + model);
    if (!bike) {
        engine::Debug::LogError("MultiPlayerRenderCamera: bike '" + model + "' has no model to show");
        return nullptr;
    }
    carGO.reset(bike);
    CarController* car = bike->GetComponent<CarController>();
    carController.reset(car);
    // A model without a CarController is still photographed, with its lights and looks as they
    // come.
    if (car) {
        if (engine::GameObject* h = car->headlight.get()) h->SetActive(false);
        if (engine::GameObject* s = car->stoplight.get()) s->SetActive(false);
    }
    // Position and rotation are zeroed after parenting so that they count from the stage. The
    // scale is not touched here.
    bike->setParent(stage, false);
    bike->transform().setLocalPosition({});
    bike->transform().setLocalRotation({});

    if (car) {
        if (const CarColor* c = entryAt(record->availableColors, looks.colorId, "paint", model)) car->setColor(*c);
        if (const CarDecal* d = entryAt(record->availableDecals, looks.decalId, "decal", model)) car->setDecal(*d);
        if (const CarTire* t = entryAt(record->availableTires, looks.tireId, "tyre", model)) car->setTires(*t);
    }

    auto target = std::make_shared<engine::RenderTexture>(width, height, depth);
    engine::RenderTexture::setTargetTexture(*cam, target);
    // The camera's own background is kept aside and put back after the render. Clearing with alpha
    // 0 leaves the area around the bike transparent.
    const engine::Color background = cam->backgroundColor;
    cam->backgroundColor = {0, 0, 0, 0};
    cam->Render();
    cam->backgroundColor = background;

    // The copy: a plain picture with no depth and the pixels the camera left, kept by the caller.
    auto picture = std::make_shared<engine::RenderTexture>(width, height, 0);
    // The serial is raised before use and shared by all models: the first two pictures end in /1
    // and /2 even when they show different bikes.
    picture->name = "CarSnapshot/" + model + "/" + std::to_string(++pictureSerial);
    // The pixels have to be read before the target is released below.
    picture->setPixels(target->readPixels());

    // The camera lets go of the target before it is released, so it is not left pointing at a
    // released texture.
    engine::RenderTexture::setTargetTexture(*cam, nullptr);
    target->Release();
    // Off the stage at once: a second snapshot in this frame must not show this bike too.
    bike->SetActive(false);
    engine::Destroy(bike);
    carGO.reset();
    carController.reset();
    return picture;
}
