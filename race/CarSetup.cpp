/*
 * Builds the player's and the opponent's bikes from templates and dresses them for the race. Both
 * ways go through createBike and prepareForGame, which fills the renderer list, hangs effects on
 * the exhaust pipes and seats the rider. The player's bike is sized and painted before
 * prepareForGame; the opponent's is painted after it, because SetOpponentShaders walks the
 * renderer list. carType has to be set before prepareForGame, which reads it for the engine sound
 * and the mirrors. The remaining methods switch lights, mirrors, flames and rider during the race.
 */
#include <string>
#include <type_traits>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/SoundController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Render.h"
#include "race/CarController.h"
#include "race/RiderController.h"
#include "race/ExhaustController.h"
#include "race/GameController.h"

namespace {
constexpr float kRaceScale = 1.1f;

// Returns null for a missing object and also for one without a CarController; the latter is
// destroyed first, so no stray model stays in the scene.
CarController* createBike(engine::GameObject* obj, const std::string& what) {
    if (!obj) return nullptr;
    auto* car = obj->GetComponent<CarController>();
    if (!car) {
        engine::Debug::LogError("Bike template '" + what + "' has no CarController");
        engine::Destroy(obj);
        return nullptr;
    }
    obj->transform().setLocalScale({kRaceScale, kRaceScale, kRaceScale});
    return car;
}

void paint(engine::Material& m, const engine::Color& main, const engine::Color& specular, float reflection) {
    m.setColor(main);
    m.SetColor("_SpecColor", specular);
    m.SetFloat("_Reflection", reflection);
    // Gloss runs over the upper half of the range: a reflection of 0 gives 0.5, 0.4 gives 0.7 and
    // 1 gives 1.
    m.SetFloat("_Gloss", reflection * 0.5f + 0.5f);
}

// The see-through variant of a bike shader: "Car" in its name becomes "Opponent".
void swapToOpponent(engine::Material& m) {
    // Can be run again on the same material: once the only "Car" in the name is replaced, the
    // search finds nothing and the shader stays. It also stays when no shader has the new name.
    if (!m.shader()) return;
    std::string name = m.shader()->name();
    auto at = name.find("Car");
    if (at == std::string::npos) return;
    name.replace(at, 3, "Opponent");
    if (engine::Shader* s = engine::Shader::Find(name)) m.setShader(s);
}

// Outside text goes to the log short and printable.
std::string shownText(const std::string& text) {
    constexpr size_t kShown = 40;
    std::string out = "'";
    // The cast keeps bytes from 0x80 up, which a signed char would hold as negative numbers and so
    // turn into '?'. Control characters such as a line break become '?', so the text stays on one
    // log line.
    for (char c : text.substr(0, kShown)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out + (text.size() > kShown ? "...'" : "'");
}

// The item a bike without any of that kind is dressed with: default colours, no decal.
template <class Item>
const Item& noItem() {
    // Static, so the reference handed out by pick in InstantiateOpponent stays valid after the
    // call.
    static const Item none = [] {
        Item item;
        if constexpr (std::is_same_v<Item, CarDecal>) item.folder = CarDecal::kNoDecal;
        return item;
    }();
    return none;
}

void setShaderByName(engine::Material& m, const std::string& name) {
    // An unknown shader name leaves the material with the shader it has.
    if (engine::Shader* s = engine::Shader::Find(name)) m.setShader(s);
}
}  // namespace

CarController* CarController::InstantiatePlayer(const std::string& carModel) {
    auto tmpl = engine::Resources::loadTemplate("Cars/" + carModel);
    if (!tmpl) return nullptr;
    return InstantiatePlayer(*tmpl);
}

CarController* CarController::InstantiatePlayer(const engine::Template& carTemplate) {
    CarController* car = createBike(engine::Instantiate(carTemplate), carTemplate.path);
    if (car) SetCarProperties(car);
    return car;
}

// Sizes come first because prepareForGame takes halfWidth off the road width. Without a record the
// bike keeps the size and paint of its template but is still prepared.
void CarController::SetCarProperties(CarController* car) {
    if (!car) return;
    CarData* record = car->carData();
    if (record) {
        car->halfWidth = record->size.x * 0.5f;
        car->halfLength = record->size.y * 0.5f;
    }
    car->carType = CarType::PLAYER;
    if (record) {
        // Each selection may be null; that part then keeps the look of the template.
        if (const CarColor* c = record->lastSelectedColor()) car->setColor(*c);
        if (const CarDecal* d = record->lastSelectedDecal()) car->setDecal(*d);
        if (const CarTire* t = record->lastSelectedTire()) car->setTires(*t);
    }
    car->prepareForGame();
}

CarController* CarController::InstantiateOpponent(const std::string& carModel, int32_t colorIndex, int32_t decalIndex,
                                                  int32_t tireIndex) {
    // The model comes from the other player's data: it names a bike of the catalogue, never a path.
    CarData* record = ApplicationData::getCarWithModel(carModel);
    // The lookup can return a record of a different model. That bike is then used and the mismatch
    // logged; only a null record ends the call without an opponent.
    if (!record) return nullptr;
    if (record->model != carModel)
        engine::Debug::LogWarning("Opponent bike " + shownText(carModel) + " is not in the bike catalogue; the opponent rides '" +
                                  record->model + "'");
    // The path is built from the record's model, not from the text that came in.
    auto tmpl = engine::Resources::loadTemplate("Cars/" + record->model);
    if (!tmpl) return nullptr;
    CarController* car = createBike(engine::Instantiate(*tmpl), tmpl->path);
    if (!car) return nullptr;
    car->carType = CarType::OPPONENT;
    // Has to come before SetOpponentShaders, which would otherwise find an empty renderer list and
    // change only the body and tyre materials.
    car->prepareForGame();
    // The bike's own record, if it has one, replaces the one looked up, so the indices below are
    // read against the lists of the bike that was really made.
    if (CarData* own = car->carData()) record = own;
    // An item outside the bike's lists is its first one, so the opponent is still drawn see-through.
    bool outside = false;
    auto pick = [&outside](const auto& items, int32_t i) -> const auto& {
        using Item = std::decay_t<decltype(items.front())>;
        // The sign is tested before the cast, since -1 as size_t would be a huge number. With
        // three colours, index 2 gives the last one, while 3 and -1 give the first and set the
        // outside flag.
        if (i >= 0 && static_cast<size_t>(i) < items.size()) return items[static_cast<size_t>(i)];
        outside = true;
        return items.empty() ? noItem<Item>() : items.front();
    };
    // These are references into the record's lists or to the static empty item, so nothing is
    // copied.
    const CarColor& color = pick(record->availableColors, colorIndex);
    const CarDecal& decal = pick(record->availableDecals, decalIndex);
    const CarTire& tire = pick(record->availableTires, tireIndex);
    if (outside)
        engine::Debug::LogWarning("Opponent bike '" + record->model + "' has no item at paint " + std::to_string(colorIndex) +
                                  ", decal " + std::to_string(decalIndex) + " or tyre " + std::to_string(tireIndex) +
                                  "; its first items are used");
    car->SetOpponentShaders(color, decal, tire);
    return car;
}

// Expects carType and, for the player, halfWidth to be set already. The order inside matters too:
// meshes are collected before effects and rider are added, so the renderer list holds only the
// bike itself.
void CarController::prepareForGame() {
    // turnStopsOn and turnStopsOff do nothing until this is set.
    inGame = true;
    carTransform.reset(gameObject());
    const CachedCarData& cached = cachedCarData();
    hasExtraLife = cached.hasExtraLife;
    startLaneIndex = 2;
    // Missions start in lane 2 or 1 depending on the traffic direction; other game types start in
    // lane 2.
    if (ApplicationData::currentGameType == GameType::Missions)
        startLaneIndex = DataController::instance()->trafficDirRight() ? 2 : 1;
    if (CarData* record = carData()) xRotationFactor = record->xRotationFactor;
    currentStrafeSpeed = cached.upgradedHandling;
    // Road width less half the bike, so a wider bike gets less room to move sideways.
    availableRoadWidth = roadWidth - halfWidth;
    soundController.reset(SoundController::instance());
    if (carType == CarType::PLAYER) {
        if (SoundController* s = soundController.get()) {
            s->setCarEngineSound(cached.engineSoundID, gameObject());
            s->startCarEngineSound();
            s->fadeInCarEngineVolume();
        }
    }
    // The rider is not among these meshes, which is why blinkStep toggles it with a call of its
    // own.
    renderers.clear();
    std::vector<engine::MeshRenderer*> meshes;
    gameObject()->GetComponentsInChildren(meshes);
    for (auto* m : meshes) renderers.emplace_back(m);
    buildGearTable();
    muzzleParticleSystems.clear();
    exhaustControllers.clear();
    for (auto& container : muzzleContainers) {
        engine::GameObject* at = container.get();
        if (!at) continue;
        // Both effects are optional: a missing resource leaves its list empty, and the loops over
        // it do nothing.
        if (engine::Resources::exists("Effects/muzzle"))
            if (auto* m = engine::Instantiate("Effects/muzzle", at)) {
                m->transform().setLocalPosition({0, 0, 0});
                m->transform().setLocalRotation(engine::Quaternion::identity());
                if (auto* ps = m->GetComponentInChildren<engine::ParticleSystem>(true)) muzzleParticleSystems.emplace_back(ps);
            }
        if (engine::Resources::exists("Effects/exhaust"))
            if (auto* e = engine::Instantiate("Effects/exhaust", at)) {
                e->transform().setLocalPosition({0, 0, 0});
                e->transform().setLocalRotation(engine::Quaternion::identity());
                if (auto* ex = e->GetComponent<ExhaustController>()) exhaustControllers.emplace_back(ex);
            }
    }
    // Reads the current weather type, so in a race this has to run after the weather has been
    // chosen.
    SetLights(ApplicationData::currentWeatherType == WeatherType::Night);
    qualityChanged(DataController::instance()->qualityLevel());
    SetRider();
}

void CarController::setColor(const CarColor& color) { paint(bodyColorMat, color.mainColor, color.specColor, color.reflection); }

void CarController::setTires(const CarTire& tire) { paint(tireColorMat, tire.mainColor, tire.specColor, tire.reflection); }

void CarController::setDecal(const CarDecal& decal) {
    // The plain shader is put back for a bike without a decal, so an earlier decal does not stay
    // visible on the same material.
    if (decal.isNone()) {
        setShaderByName(bodyColorMat, bodyShader);
        return;
    }
    setShaderByName(bodyColorMat, bodyWithDecalShader);
    bodyColorMat.SetTexture("_DecalTex", decal.decalPath());
    bodyColorMat.SetColor("_DecalColor", decal.color);
}

void CarController::SetOpponentShaders(const CarColor& color, const CarDecal& decal, const CarTire& tire) {
    // The bike's own materials stand for its "color (Instance)" and "tire (Instance)".
    swapToOpponent(bodyColorMat);
    swapToOpponent(tireColorMat);
    setColor(color);
    setDecal(decal);
    // setDecal sets the body shader by name and so can undo the first swap; this second one makes
    // the body see-through again.
    swapToOpponent(bodyColorMat);
    setTires(tire);
    for (auto& r : renderers) {
        engine::MeshRenderer* mr = r.get();
        // Headlight and stoplight meshes keep their normal shaders.
        if (!mr || mr->gameObject()->name == "headlight" || mr->gameObject()->name == "stoplight") continue;
        if (engine::Material* m = mr->material()) swapToOpponent(*m);
    }
    opponentOpacityShaderID = engine::Shader::PropertyToID("_OpponentOpacity");
    // The opacity is a global shader value, not one per material, so it is put back to 1 for each
    // new opponent.
    engine::Shader::SetGlobalFloat("_OpponentOpacity", 1);
}

RiderController* CarController::SetRider() {
    // The rider's own component and its rig join once the rider is built; the model hangs under the body.
    CarData* record = carData();
    engine::GameObject* body = bodyTransform.get();
    if (!record || !body) return nullptr;
    std::string path = std::string("Driver/") + std::string(enumName(record->rider));
    if (!engine::Resources::exists(path)) return nullptr;
    if (auto* rider = engine::Instantiate(path, body)) {
        rider->transform().setLocalScale({1, 1, 1});
        rider->transform().setLocalPosition({0, 0, 0});
        rider->transform().setLocalRotation(engine::Quaternion::identity());
        // The figure binds itself to its bike when it wakes; mount only one that did not.
        auto* own = rider->GetComponent<RiderController>();
        // Mounting a figure that already bound itself to this bike would set it up twice. One
        // bound to nothing or to another bike is mounted here.
        riderController.reset(own && own->carController.get() == this ? own : RiderController::mount(this, rider));
        return riderController.get();
    }
    return nullptr;
}

void CarController::SetLights(bool isOn) {
    engine::GameObject* h = headlight.get();
    if (!h) return;
    // Only the light component is switched; the headlight object itself stays as it is.
    if (auto* light = h->GetComponentInChildren<engine::Light>(true)) light->setEnabled(isOn);
}

void CarController::SetMirrors(bool isOn) {
    if (auto* m = mirrors.get()) m->SetActive(isOn);
}

void CarController::qualityChanged(int32_t qualityLevel) {
    // Without a race controller the mirrors are left alone. In a race they show only on the
    // player's bike from quality level 2 up.
    if (!GameController::instance()) return;
    SetMirrors(carType == CarType::PLAYER && qualityLevel > 1);
}

void CarController::turnStopsOn() {
    if (!inGame) return;
    if (auto* s = stoplight.get()) s->SetActive(true);
}

void CarController::turnStopsOff() {
    if (!inGame) return;
    if (auto* s = stoplight.get()) s->SetActive(false);
}

void CarController::turnExhaustOn() {
    for (auto& e : exhaustControllers)
        if (auto* x = e.get()) x->TurnOn();
}

void CarController::turnExhaustOff() {
    for (auto& e : exhaustControllers)
        if (auto* x = e.get()) x->TurnOff();
}

// Rider and dashboard trade places: hiding the rider shows the dashboard, and the reverse.
void CarController::hideRider(bool hide) {
    if (auto* d = dashboardTransform.get()) d->SetActive(hide);
    if (auto* r = riderController.get()) r->HideRider(hide);
}
