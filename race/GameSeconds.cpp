#include "race/GameSeconds.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "race/RaceHooks.h"

VANTORIA_REGISTER_COMPONENT(GameSeconds);
VANTORIA_REGISTER_COMPONENT(GameFlareController);

namespace {
// Every vehicle's flares face the main camera, and finding it walks the whole scene, so the one
// found is kept while it stays the main camera; a scene without one is searched once a frame.
struct ViewingCamera {
    engine::Handle<engine::Camera> camera;
    int64_t missedAt = -1;
};
ViewingCamera& viewing() {
    static ViewingCamera v;
    return v;
}
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { viewing() = ViewingCamera{}; });
    return true;
}();

engine::Camera* viewingCamera() {
    ViewingCamera& v = viewing();
    // Compared as views: the tag's length is checked first and the bytes of a known length after.
    if (engine::Camera* c = v.camera.get();
        c && c->isActiveAndEnabled() && std::string_view(c->gameObject()->tag) == std::string_view("MainCamera"))
        return c;
    const int64_t frame = engine::Time::frameCount();
    if (v.missedAt == frame) return nullptr;
    v.camera.reset(engine::Camera::main());
    if (!v.camera) v.missedAt = frame;
    return v.camera.get();
}

// The flares' rotation for a camera rotation: the same for every vehicle, so it is worked out
// once while the camera keeps its rotation.
engine::Quaternion facingOf(const engine::Quaternion& view) {
    static engine::Quaternion from{};
    static engine::Quaternion facing{};
    static bool known = false;
    if (!known || std::memcmp(&from, &view, sizeof view) != 0) {
        const engine::Vector3 angles = view.eulerAngles();
        facing = engine::Quaternion::Euler(angles.x, angles.y, -angles.z);
        from = view;
        known = true;
    }
    return facing;
}
}  // namespace

void GameSeconds::readFields(engine::FieldReader& r) {
    r.read("godModBtn", godModBtn);
    r.read("godBar", godBar);
}

void GameSeconds::awake() {
    if (engine::Button* b = godModBtn.get()) clickHandler_ = b->onClick.add([this] { GodModBtn(); });
    RaceHooks::isGod = [] {
        GameSeconds* timer = GetinstanceCallBack();
        return timer && timer->isGod;
    };
}

void GameSeconds::onEnable() {
    setGetinstanceCallBack(this);
    showButton(engine::PlayerPrefs::store().getInt(godModKey, 0) > 0);
}

void GameSeconds::GodModBtn() {
    godTime = godDuration;
    if (engine::Button* b = godModBtn.get()) b->interactable = false;
}

void GameSeconds::update() {
    if (godTime == -1) return;
    if (godTime > 0) {
        godTime -= engine::Time::deltaTime();
        if (engine::Image* bar = godBar.get()) bar->fillAmount = std::clamp(godTime / godDuration, 0.0f, 1.0f);
        isGod = true;
        return;
    }
    isGod = false;
    showButton(false);
    // Spent for good; the store is only written when something set it again.
    engine::PreferenceStore& prefs = engine::PlayerPrefs::store();
    if (prefs.getInt(godModKey, 0) != 0) prefs.setInt(godModKey, 0);
}

void GameSeconds::onDestroy() {
    if (engine::Button* b = godModBtn.get()) b->onClick.remove(clickHandler_);
    if (!GetinstanceCallBack()) RaceHooks::isGod = nullptr;
}

void GameSeconds::showButton(bool shown) {
    if (engine::Button* b = godModBtn.get()) b->gameObject()->SetActive(shown);
}

void GameFlareController::readFields(engine::FieldReader& r) {
    r.read("flares", flares);
    r.read("flareTemplate", flareTemplate);
}

void GameFlareController::awake() {
    onMessage("prepare", [this](const std::string&) { prepare(); });
    onMessage("toggle", [this](const std::string& text) {
        if (text == "1" || text == "true") toggle(true);
        else if (text == "0" || text == "false") toggle(false);
        else engine::Debug::LogWarning("'" + gameObject()->name + "' cannot switch its flares to '" + text + "'; expected 1 or 0");
    });
}

void GameFlareController::prepare() {
    placedSinceOwed_ = true;
    if (flareTemplate.empty()) {
        engine::Debug::LogWarning("'" + gameObject()->name + "' has no flare template; its lights get no flares");
        return;
    }
    for (GameStopFlare& entry : flares) {
        engine::GameObject* container = entry.container.get();
        if (!container) continue;
        engine::GameObject* flare = engine::Instantiate(flareTemplate.path);
        if (!flare) continue;
        flare->setParent(container, true);
        flare->transform().setPlacer(this);
        entry.flare.reset(flare);
        entry.renderer.reset(flare->GetComponentInChildren<engine::MeshRenderer>(true));
        if (engine::MeshRenderer* r = entry.renderer.get()) r->setEnabled(false);
    }
}

void GameFlareController::toggle(bool isOn) {
    if (isOn == _isOn) return;
    _isOn = isOn;
    placedSinceOwed_ = true;
    for (GameStopFlare& entry : flares)
        if (engine::MeshRenderer* r = entry.renderer.get()) r->setEnabled(isOn);
}

void GameFlareController::update() {
    // Once owed, a flare stays owed until something reads it; only the ones placed since are owed again.
    if (!_isOn || !placedSinceOwed_) return;
    placedSinceOwed_ = false;
    for (GameStopFlare& entry : flares)
        if (engine::GameObject* flare = entry.flare.get()) flare->transform().owePlacement();
}

void GameFlareController::place(engine::Transform& t) {
    placedSinceOwed_ = true;
    engine::Camera* cam = viewingCamera();
    if (!cam) return;
    const engine::Transform& view = cam->transform();
    for (GameStopFlare& entry : flares) {
        engine::GameObject* container = entry.container.get();
        engine::GameObject* flare = entry.flare.get();
        if (!container || !flare || &flare->transform() != &t) continue;
        const engine::Quaternion facing = facingOf(view.rotation());
        const engine::Vector3 eye = view.position();
        const engine::Vector3 from = container->transform().position();
        t.setPositionAndRotation(from + (eye - from).normalized() * 0.45f, facing);
        return;
    }
}

// A switched-off controller owes nothing new but keeps placing what it owed when that is read;
// only its end lets go of the flares.
void GameFlareController::onDestroy() {
    for (GameStopFlare& entry : flares)
        if (engine::GameObject* flare = entry.flare.get()) flare->transform().releasePlacer(this);
}
