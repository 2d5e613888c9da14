/*
 * Shows catalogue models one at a time in an authoring scene and saves pictures of them. show()
 * replaces the model under the place object with the one named at current, and takeScreenShot()
 * renders the main camera into a texture and writes it as a PNG. CaptureStudio holds this shared
 * flow, while its subclasses choose the resource path, the dressing, the picture's path and the
 * frame step in which readKeys() runs.
 */
#include "devtools/Studio.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Render.h"
#include "race/CarController.h"

VANTORIA_REGISTER_COMPONENT(Studio);
VANTORIA_REGISTER_COMPONENT(TireStudio);

// Keeps what follows the last slash of either kind, then drops the characters that are not plain:
// "x/Red Car.1" becomes "RedCar.1". "." and ".." pass the character filter but name folders, so
// they are emptied at the end.
std::string CaptureStudio::plainName(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    std::string out;
    for (char c : last) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        if (plain) out += c;
    }
    if (out == "." || out == "..") out.clear();
    return out;
}

void CaptureStudio::readFields(engine::FieldReader& r) {
    r.read("cars", cars);
    r.read("current", current);
    r.read("takeScreen", takeScreen);
}

void CaptureStudio::start() { show(); }

std::string CaptureStudio::currentName() const {
    // The position is read from the scene, so both ends are checked before indexing. With an empty
    // list even position 0 fails, as 0 >= 0.
    if (current < 0 || static_cast<size_t>(current) >= cars.size()) {
        engine::Debug::LogError(typeName() + ": there is no name at position " + std::to_string(current));
        return {};
    }
    const std::string& given = cars[static_cast<size_t>(current)];
    std::string name = plainName(given);
    if (name.empty()) engine::Debug::LogError(typeName() + ": '" + given + "' has no plain name; it is skipped");
    else if (name != given) engine::Debug::LogWarning(typeName() + ": '" + given + "' is taken as '" + name + "'");
    return name;
}

void CaptureStudio::show() {
    // The old model goes before the new name is looked up, so a bad name leaves the place empty
    // instead of showing a model that no longer matches current.
    if (engine::GameObject* old = carGO.get()) engine::Destroy(old);
    carGO.reset();
    const std::string name = currentName();
    if (name.empty()) return;
    engine::GameObject* place = engine::GameObject::Find(kPlaceName);
    if (!place) {
        engine::Debug::LogError(typeName() + ": the scene has no '" + std::string(kPlaceName) + "' to show a model on");
        return;
    }
    engine::GameObject* model = engine::Instantiate(modelPath(name), place);
    if (!model) return;
    // The handle is what lets the next show() remove this model; if the model could not be made,
    // it stays empty.
    carGO.reset(model);
    dress(model);
    model->transform().setLocalPosition(engine::Vector3::zero());
    model->transform().setLocalRotation(engine::Quaternion::identity());
}

void CaptureStudio::readKeys() {
    // Space is handled before the arrow, so releasing both in one frame pictures the model shown
    // so far. A takeScreen request is handled after the arrow and uses the new name.
    if (engine::Input::GetKeyUp(engine::KeyCode::Space)) takeScreenShot();
    // The empty check also keeps the remainder below from dividing by zero. With three names,
    // position 2 goes to 3 % 3 = 0.
    if (engine::Input::GetKeyUp(engine::KeyCode::RightArrow) && !cars.empty()) {
        current = (current + 1) % static_cast<int32_t>(cars.size());
        show();
    }
    // Cleared before the picture is taken, so one request gives one attempt even if it fails.
    if (takeScreen) {
        takeScreen = false;
        takeScreenShot();
    }
}

void CaptureStudio::takeScreenShot() {
    const std::string name = currentName();
    engine::Camera* cam = engine::Camera::main();
    if (name.empty() || !cam) {
        if (!cam) engine::Debug::LogError(typeName() + ": the scene has no main camera to take a picture with");
        return;
    }
    const engine::SystemInfo& device = engine::SystemInfo::current();
    // Both sides are doubled: a 1920 x 1080 screen gives a 3840 x 2160 picture, with four times
    // the pixels.
    const int width = device.screenWidth * 2;
    const int height = device.screenHeight * 2;
    auto target = std::make_shared<engine::RenderTexture>(width, height, 32);
    // The order matters: the camera draws into the texture, the pixels are copied out, and the
    // camera is detached before the texture is released, so it never keeps a released target.
    engine::RenderTexture::setTargetTexture(*cam, target);
    cam->Render();
    const engine::Picture picture = target->readPixels();
    engine::RenderTexture::setTargetTexture(*cam, nullptr);
    target->Release();

    const std::string path = picturePath(name);
    std::error_code ec;
    // The error code keeps a failure here from throwing; the result of the write below decides
    // whether the picture counts as saved.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::optional<std::string> png = picture.encodePNG();
    if (!png || !engine::writeFileAtomic(path, *png)) {
        lastPicturePath.clear();
        engine::Debug::LogError(typeName() + ": could not write " + path);
        return;
    }
    lastPicturePath = path;
    pictureWritten(path);
}

std::string Studio::modelPath(const std::string& name) const { return "Cars/" + name; }

// A model without a CarController is still shown, only undressed, so a wrong name in the list does
// not stop the tool.
void Studio::dress(engine::GameObject* model) {
    CarController* car = model->GetComponent<CarController>();
    if (!car) {
        engine::Debug::LogWarning("Studio: '" + model->name + "' is no bike; it is shown as it is");
        return;
    }
    CarData* record = ApplicationData::getCarWithModel(car->model);
    // The record's model is compared again before its paint is used; without a match or any
    // colours, the bike keeps the colour it has.
    if (record && record->model == car->model && !record->availableColors.empty())
        car->setColor(record->availableColors.front());
    CarDecal none;
    none.folder = CarDecal::kNoDecal;
    car->setDecal(none);
    car->setTires(CarTire{});
    if (engine::GameObject* shadow = car->shadowGameTransform.get()) shadow->SetActive(false);
}

// The name is ignored, so every bike shares one file and each new picture replaces the last.
std::string Studio::picturePath(const std::string&) const {
    return engine::Application::persistentDataPath() + "/" + kPictureFile;
}

void Studio::pictureWritten(const std::string& path) {
    engine::Debug::Log("ScreenShot saved to Project folder (ScreenShot.png)");
    engine::Debug::Log("Studio: the picture is " + path);
}

void Studio::lateUpdate() { readKeys(); }

std::string TireStudio::modelPath(const std::string& name) const { return "Tires/" + name + "/model"; }

// The name has been through plainName(), so it adds exactly one folder level: "slick" gives
// Tires/slick/icon.png. takeScreenShot() creates that folder when needed.
std::string TireStudio::picturePath(const std::string& name) const {
    return engine::Application::persistentDataPath() + "/Tires/" + name + "/icon.png";
}

void TireStudio::pictureWritten(const std::string& path) { engine::Debug::Log("TireStudio: icon saved to " + path); }

void TireStudio::update() { readKeys(); }
