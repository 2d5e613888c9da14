/*
 * Keeps the rendering settings, shared materials, static marks and camera targets in one
 * process-wide RenderState, which an engine reset replaces with a fresh one. Shaders, property ids
 * and the count of live render textures sit outside it and survive the reset. Scene data enters
 * through the readFields methods, where material fields resolve to shared materials by name or to
 * private ones. Nothing is drawn here: particle systems keep only their play state, and a render
 * texture answers with the pixels it was given or its clear colour.
 */
#include "platform/Render.h"

#include <set>
#include <unordered_map>
#include <utility>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace engine {

VANTORIA_REGISTER_COMPONENT(MeshFilter);
VANTORIA_REGISTER_COMPONENT(MeshRenderer);
VANTORIA_REGISTER_COMPONENT(ParticleSystemRenderer);
VANTORIA_REGISTER_COMPONENT(ParticleSystem);
VANTORIA_REGISTER_COMPONENT(Light);

namespace {
using ObjectKey = std::pair<uint32_t, uint32_t>;
// Slot and generation together identify an object, so two objects with the same slot but different
// generations do not share a static mark or a camera target.
ObjectKey keyOf(const Object& o) { return {o.handleSlot(), o.handleGeneration()}; }

// The initial values here are also what a reset restores, since the reset assigns a newly built
// RenderState.
struct RenderState {
    bool fog = false;
    Color fogColor = Color::gray();
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;
    AmbientMode ambientMode = AmbientMode::Skybox;
    Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    std::shared_ptr<Material> skybox;

    std::vector<LightmapData> lightmaps;
    std::string lightProbes;
    LightmapsMode lightmapsMode = LightmapsMode::CombinedDirectional;

    std::unordered_map<std::string, float> globalFloats;
    std::unordered_map<std::string, Color> globalColors;
    std::unordered_map<std::string, std::string> globalTextures;
    int warmups = 0;

    // The table shares ownership, so a named material lives at least until the next reset even
    // when no renderer uses it.
    std::unordered_map<std::string, std::shared_ptr<Material>> materials;
    std::set<ObjectKey> staticObjects;
    // Shares ownership of each target: a bound texture stays alive until it is replaced, unbound
    // or dropped by a reset.
    std::map<ObjectKey, std::shared_ptr<RenderTexture>> cameraTargets;
};
RenderState& state() {
    static RenderState s;
    return s;
}

// Shaders and property ids are names, fixed for the process, so a reset keeps them.
std::unordered_map<std::string, std::unique_ptr<Shader>>& shaders() {
    // Entries are never erased, so the raw pointers that Find returns and materials store stay
    // valid across resets.
    static std::unordered_map<std::string, std::unique_ptr<Shader>> s;
    return s;
}
std::unordered_map<std::string, int>& propertyIds() {
    static std::unordered_map<std::string, int> ids;
    return ids;
}
// Holds the name for id n at index n - 1. It must grow together with propertyIds, or ids and names
// no longer match.
std::vector<std::string>& propertyNames() {
    static std::vector<std::string> names;
    return names;
}
// Outside RenderState because a texture owned elsewhere can outlive a reset and still has to count
// itself down.
size_t& liveTargets() {
    static size_t n = 0;
    return n;
}

// The initialiser exists for its side effect: it registers the reset hook once, along with the
// program's other statics.
const bool kResetHooked = [] {
    Engine::beforeReset().add([] { state() = RenderState{}; });
    return true;
}();
}  // namespace

// ---- shaders

Shader* Shader::Find(const std::string& name) {
    if (name.empty()) {
        Debug::LogWarning("Shader.Find: no shader has an empty name");
        return nullptr;
    }
    auto& all = shaders();
    auto it = all.find(name);
    // An unknown name creates its shader, so any name that is not empty gets a result and later
    // lookups return the same pointer.
    if (it == all.end()) it = all.emplace(name, std::make_unique<Shader>(name)).first;
    return it->second.get();
}

int Shader::PropertyToID(const std::string& name) {
    auto& ids = propertyIds();
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    // Ids start at 1 and follow the order of first request: the first name gets 0 + 1 = 1, the
    // next 2. That leaves 0 as an id no property has.
    int id = static_cast<int>(propertyNames().size()) + 1;
    propertyNames().push_back(name);
    ids.emplace(name, id);
    return id;
}

void Shader::SetGlobalFloat(const std::string& name, float value) { state().globalFloats[name] = value; }

void Shader::SetGlobalFloat(int id, float value) {
    // With three names known, ids 1 to 3 pass and 0 or 4 is refused, which keeps the index below
    // in bounds.
    if (id < 1 || id > static_cast<int>(propertyNames().size())) {
        Debug::LogWarning("Shader.SetGlobalFloat: no property has the id " + std::to_string(id));
        return;
    }
    // Going through the name makes both overloads write the same entry, so a value set by id can
    // be read by name.
    SetGlobalFloat(propertyNames()[static_cast<size_t>(id - 1)], value);
}

std::optional<float> Shader::GetGlobalFloat(const std::string& name) {
    auto& m = state().globalFloats;
    auto it = m.find(name);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

void Shader::SetGlobalColor(const std::string& name, Color value) { state().globalColors[name] = value; }

std::optional<Color> Shader::GetGlobalColor(const std::string& name) {
    auto& m = state().globalColors;
    auto it = m.find(name);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

void Shader::SetGlobalTexture(const std::string& name, const std::string& texturePath) {
    // An empty path removes the entry, so GetGlobalTexture then answers nothing rather than an
    // empty string.
    if (texturePath.empty()) state().globalTextures.erase(name);
    else state().globalTextures[name] = texturePath;
}

std::optional<std::string> Shader::GetGlobalTexture(const std::string& name) {
    auto& m = state().globalTextures;
    auto it = m.find(name);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

void Shader::WarmupAllShaders() { ++state().warmups; }
int Shader::warmupCount() { return state().warmups; }

// ---- materials

Material::Material(std::string name, Shader* shader) : name_(std::move(name)), shader_(shader) {
    // Find never returns null for a name that is not empty, so a newly built material always has a
    // shader.
    if (!shader_) shader_ = Shader::Find("Standard");
}

std::shared_ptr<Material> Material::named(const std::string& name) {
    auto& m = state().materials;
    auto it = m.find(name);
    // Asking is enough to create and register the material, after which exists() is true for the
    // name. The key stays as first asked for; a later setName does not move the entry.
    if (it == m.end()) it = m.emplace(name, std::make_shared<Material>(name)).first;
    return it->second;
}

bool Material::exists(const std::string& name) { return state().materials.count(name) > 0; }

void Material::setShader(Shader* s) {
    if (!s) {
        Debug::LogWarning("Material '" + name_ + "': no shader given; it keeps '" + (shader_ ? shader_->name() : "") + "'");
        return;
    }
    shader_ = s;
}

// Tells a property that was set from one that merely reads as its default: GetColor answers white
// in both cases if white was stored. A texture set to an empty path still counts as present.
bool Material::HasProperty(const std::string& name) const {
    return colors_.count(name) || floats_.count(name) || textures_.count(name);
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color::white() : it->second;
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

std::string Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? std::string() : it->second;
}

void Material::readFields(FieldReader& r) {
    r.read("name", name_);
    std::string shaderName;
    if (r.read("shader", shaderName)) {
        // An empty name is reported here because Find would answer null for it.
        if (shaderName.empty()) r.fail("shader", "expected a shader name");
        shader_ = Shader::Find(shaderName);
    }
    Color c;
    if (r.read("color", c)) setColor(c);
    ResourcePath tex;
    if (r.read("mainTexture", tex)) setMainTexture(tex.path);
    r.read("renderQueue", renderQueue_);
    // The property names are free, so the object is walked by hand. {"_Gloss": 0.5} sets that one
    // float and leaves others already on the material alone.
    if (const Json* f = r.raw("floats")) {
        if (!f->is_object()) r.fail("floats", "expected {\"name\": value, ...}");
        for (auto it = f->begin(); it != f->end(); ++it) {
            if (!it->is_number()) r.fail("floats", "'" + it.key() + "' is not a number");
            floats_[it.key()] = it->get<float>();
        }
    }
}

bool Material::readField(FieldReader& r, const char* key, std::shared_ptr<Material>& out) {
    const Json* m = r.raw(key);
    // A missing key leaves out untouched, so a renderer keeps the material it had.
    if (!m) return false;
    if (m->is_string()) {
        if (m->get<std::string>().empty()) r.fail(key, "expected a material name");
        out = named(m->get<std::string>());
        return true;
    }
    // Starts with an empty name so that a record without one can be recognised. The constructor's
    // default, "Material", would look like a shared name.
    Material data("");
    // The record is read in full before the name is looked up, so its fields are read even when an
    // existing material will be used instead.
    r.readValue(*m, data, r.place() + "." + key);
    if (data.name().empty()) {
        // Not entered in the table, so no other field can reach this material by name.
        out = std::make_shared<Material>(std::move(data));
    } else if (exists(data.name())) {
        // The first definition wins. If "road" was made grey and a later record gives "road" in
        // red, the later field shares the grey one and its red is dropped.
        out = named(data.name());
    } else {
        // Registers the name first and then fills the registered object in place, so this field
        // and later users of the name hold the same material.
        out = named(data.name());
        *out = std::move(data);
    }
    return true;
}

// ---- render settings

bool RenderSettings::fog() { return state().fog; }
void RenderSettings::setFog(bool on) { state().fog = on; }
Color RenderSettings::fogColor() { return state().fogColor; }
void RenderSettings::setFogColor(Color c) { state().fogColor = c; }
FogMode RenderSettings::fogMode() { return state().fogMode; }
void RenderSettings::setFogMode(FogMode m) { state().fogMode = m; }
float RenderSettings::fogDensity() { return state().fogDensity; }
void RenderSettings::setFogDensity(float d) { state().fogDensity = d; }
AmbientMode RenderSettings::ambientMode() { return state().ambientMode; }
void RenderSettings::setAmbientMode(AmbientMode m) { state().ambientMode = m; }
Color RenderSettings::ambientLight() { return state().ambientLight; }
void RenderSettings::setAmbientLight(Color c) { state().ambientLight = c; }
std::shared_ptr<Material> RenderSettings::skybox() { return state().skybox; }
// A null pointer leaves the scene without a skybox, which is also the state after a reset.
void RenderSettings::setSkybox(std::shared_ptr<Material> m) { state().skybox = std::move(m); }

const std::vector<LightmapData>& LightmapSettings::lightmaps() { return state().lightmaps; }
// Replaces the whole list. References obtained from lightmaps() refer to the same vector and see
// the new contents.
void LightmapSettings::setLightmaps(std::vector<LightmapData> maps) { state().lightmaps = std::move(maps); }
const std::string& LightmapSettings::lightProbes() { return state().lightProbes; }
void LightmapSettings::setLightProbes(const std::string& path) { state().lightProbes = path; }
LightmapsMode LightmapSettings::lightmapsMode() { return state().lightmapsMode; }
void LightmapSettings::setLightmapsMode(LightmapsMode m) { state().lightmapsMode = m; }

// ---- static scenery

namespace {
// Marks only what is in the tree at the time of the call; children attached later need another
// Combine. Marking twice is harmless because the marks form a set.
void markTree(GameObject* obj) {
    state().staticObjects.insert(keyOf(*obj));
    for (auto& child : obj->children()) markTree(child.get());
}
}  // namespace

void StaticBatchingUtility::Combine(GameObject* root) {
    if (root) markTree(root);
}

bool StaticBatchingUtility::isStatic(const GameObject* obj) {
    return obj && state().staticObjects.count(keyOf(*obj)) > 0;
}

// Counts distinct marks made since the last reset. Destroying an object does not remove its mark
// here.
size_t StaticBatchingUtility::markedCount() { return state().staticObjects.size(); }

// ---- meshes and renderers

void Bounds::fieldsRead(FieldCheck& check) const {
    // Zero is accepted, so a flat ground of size (10, 0, 10) passes.
    if (size.x < 0 || size.y < 0 || size.z < 0) check.fail("size", "a size cannot be negative");
}

void MeshFilter::readFields(FieldReader& r) {
    Mesh mesh;
    // Each read makes a new Mesh, so two filters with the same mesh name in their data do not
    // share one object.
    if (r.read("mesh", mesh)) sharedMesh = std::make_shared<Mesh>(std::move(mesh));
}

Material* Renderer::material() {
    // The copy is made once, and later calls return the same one, so changes through this pointer
    // do not reach other renderers. A shared "road" becomes "road (Instance)"; with no material at
    // all a default one is made. The copy is not entered in the table of named materials.
    if (!ownMaterial_) {
        auto own = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
        own->setName(own->name() + " (Instance)");
        sharedMaterial = std::move(own);
        ownMaterial_ = true;
    }
    return sharedMaterial.get();
}

void Renderer::readFields(FieldReader& r) { Material::readField(r, "material", sharedMaterial); }

// ---- particles

template <typename F>
void ParticleSystem::forEach(bool withChildren, F&& f) {
    // Without a game object there are no children to search, so only this emitter is handled.
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    std::vector<ParticleSystem*> all;
    gameObject()->GetComponentsInChildren<ParticleSystem>(all, true);
    for (ParticleSystem* p : all) f(*p);
}

// Every call counts, even on an emitter that is already playing: two calls raise playCount by 2.
// Stop leaves the count alone.
void ParticleSystem::Play(bool withChildren) {
    forEach(withChildren, [](ParticleSystem& p) {
        p.playing_ = true;
        ++p.playCount_;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    forEach(withChildren, [](ParticleSystem& p) { p.playing_ = false; });
}

void ParticleSystem::readFields(FieldReader& r) {
    r.read("emissionRate", emissionRate_);
    r.read("startSpeed", startSpeed_);
    r.read("playOnAwake", playOnAwake);
    r.read("loop", loop);
    // Checked after reading, on the value the emitter will keep. Zero is allowed and means no
    // emission.
    if (emissionRate_ < 0) r.fail("emissionRate", "a rate cannot be negative");
}

void ParticleSystem::onEnable() {
    // Starts only itself, since emitters below have their own onEnable. Including children could
    // count a child's start twice and would start those whose playOnAwake is false.
    if (playOnAwake) Play(false);
}

void ParticleSystem::onDisable() { playing_ = false; }

void Light::readFields(FieldReader& r) {
    // "type" names the component itself in scene data.
    r.read("lightType", type);
    r.read("color", color);
    r.read("intensity", intensity);
    r.read("range", range);
}

// ---- render targets

RenderTexture::RenderTexture(int width, int height, int depth) : width_(width), height_(height), depth_(depth) {
    ++liveTargets();
}

void RenderTexture::Release() {
    // The flag lets each texture leave the live count only once. With one texture the count goes
    // from 1 to 0 here, and the destructor then leaves it at 0. Size and contents can still be
    // read after a release.
    if (released_) return;
    released_ = true;
    --liveTargets();
}

RenderTexture::~RenderTexture() {
    if (!released_) --liveTargets();
}

size_t RenderTexture::liveCount() { return liveTargets(); }

Picture RenderTexture::readPixels() const {
    // Drawn pixels are used only when their size matches. A 256 by 128 texture given a 128 by 128
    // picture reads as a solid fill of the clear colour, so callers always get the texture's own
    // size.
    if (drawn_ && drawn_->width == width_ && drawn_->height == height_) return *drawn_;
    return Picture::filled(width_, height_, clearColor_);
}

void RenderTexture::clear(Color color) {
    clearColor_ = color;
    // Earlier pixels must go, or readPixels would keep returning them instead of the new colour.
    drawn_.reset();
}

// The size is not checked here but when the pixels are read. The clear colour is kept as the
// fallback.
void RenderTexture::setPixels(Picture drawn) { drawn_ = std::move(drawn); }

void RenderTexture::setTargetTexture(Camera& camera, std::shared_ptr<RenderTexture> target) {
    auto& targets = state().cameraTargets;
    // Binding again replaces the camera's earlier target, and a null target removes the entry, so
    // targetTexture answers null afterwards.
    if (target) targets[keyOf(camera)] = std::move(target);
    else targets.erase(keyOf(camera));
}

std::shared_ptr<RenderTexture> RenderTexture::targetTexture(const Camera& camera) {
    auto& targets = state().cameraTargets;
    auto it = targets.find(keyOf(camera));
    return it == targets.end() ? nullptr : it->second;
}

}  // namespace engine
