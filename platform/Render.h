#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/EnumNames.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/Scene.h"

// The rendering state the game sets. Headless nothing is drawn: every setting is kept so tests
// and a front end can read it. Engine::reset puts all of it back to a fresh process's values.
// Textures are resources named by path; an empty path means none.

namespace engine {

class Camera;

enum class FogMode : int32_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
enum class AmbientMode : int32_t { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };
enum class LightmapsMode : int32_t { NonDirectional = 0, CombinedDirectional = 1 };
enum class LightType : int32_t { Spot = 0, Directional = 1, Point = 2 };

}  // namespace engine

template <> struct EnumTraits<engine::FogMode> {
    static constexpr std::array<EnumEntry<engine::FogMode>, 3> entries{{{engine::FogMode::Linear, "Linear"},
                                                                        {engine::FogMode::Exponential, "Exponential"},
                                                                        {engine::FogMode::ExponentialSquared, "ExponentialSquared"}}};
};
template <> struct EnumTraits<engine::LightType> {
    static constexpr std::array<EnumEntry<engine::LightType>, 3> entries{
        {{engine::LightType::Spot, "Spot"}, {engine::LightType::Directional, "Directional"}, {engine::LightType::Point, "Point"}}};
};

namespace engine {

// A shader, known by name. Headless there are no shader sources, so every name the game asks
// for is one of the built-in shaders; the same name always answers the same shader.
class Shader {
public:
    explicit Shader(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // Nothing (with a log line) for an empty name.
    static Shader* Find(const std::string& name);

    // Global values every material sees, by name or by the id of the name.
    static int PropertyToID(const std::string& name);
    static void SetGlobalFloat(const std::string& name, float value);
    static void SetGlobalFloat(int id, float value);
    static std::optional<float> GetGlobalFloat(const std::string& name);
    static void SetGlobalColor(const std::string& name, Color value);
    static std::optional<Color> GetGlobalColor(const std::string& name);
    static void SetGlobalTexture(const std::string& name, const std::string& texturePath);
    static std::optional<std::string> GetGlobalTexture(const std::string& name);

    // Prepares every shader before first use; headless it is only counted.
    static void WarmupAllShaders();
    static int warmupCount();

private:
    std::string name_;
};

// Colours, values and textures of a surface, by property name ("_Color", "_MainTex", ...).
class Material {
public:
    static constexpr int kQueueFromShader = -1;
    static constexpr int kGeometryQueue = 2000;

    explicit Material(std::string name = "Material", Shader* shader = nullptr);

    // The shared material of that name, made with the built-in "Standard" shader when none exists.
    // Scene data names a material to share it between renderers (a road material on every tile).
    static std::shared_ptr<Material> named(const std::string& name);
    static bool exists(const std::string& name);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Shader* shader() const { return shader_; }
    // A null shader is refused with a log line and the old one stays.
    void setShader(Shader* s);

    // kQueueFromShader reads as the geometry queue.
    int renderQueue() const { return renderQueue_ == kQueueFromShader ? kGeometryQueue : renderQueue_; }
    void setRenderQueue(int q) { renderQueue_ = q; }

    Color color() const { return GetColor("_Color"); }
    void setColor(Color c) { SetColor("_Color", c); }
    std::string mainTexture() const { return GetTexture("_MainTex"); }
    void setMainTexture(const std::string& path) { SetTexture("_MainTex", path); }

    bool HasProperty(const std::string& name) const;
    void SetColor(const std::string& name, Color c) { colors_[name] = c; }
    // White when the material has no such colour.
    Color GetColor(const std::string& name) const;
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetTexture(const std::string& name, const std::string& path) { textures_[name] = path; }
    std::string GetTexture(const std::string& name) const;

    // Scene data: {"name", "shader", "color", "mainTexture", "renderQueue", "floats": {...}}.
    void readFields(FieldReader& r);
    // A material field: a name shares the material of that name; a record with a name shares it
    // too, its values making the material when it is new; a record without a name is its own.
    static bool readField(FieldReader& r, const char* key, std::shared_ptr<Material>& out);

private:
    std::string name_;
    Shader* shader_ = nullptr;
    int renderQueue_ = kQueueFromShader;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
    std::map<std::string, std::string> textures_;
};

class RenderSettings {
public:
    static bool fog();
    static void setFog(bool on);
    static Color fogColor();
    static void setFogColor(Color c);
    static FogMode fogMode();
    static void setFogMode(FogMode m);
    static float fogDensity();
    static void setFogDensity(float d);
    static AmbientMode ambientMode();
    static void setAmbientMode(AmbientMode m);
    static Color ambientLight();
    static void setAmbientLight(Color c);
    static std::shared_ptr<Material> skybox();
    static void setSkybox(std::shared_ptr<Material> m);
};

struct LightmapData {
    std::string lightmapColor;
    std::string lightmapDir;
    bool operator==(const LightmapData&) const = default;
};

class LightmapSettings {
public:
    static const std::vector<LightmapData>& lightmaps();
    static void setLightmaps(std::vector<LightmapData> maps);
    static const std::string& lightProbes();
    static void setLightProbes(const std::string& path);
    static LightmapsMode lightmapsMode();
    static void setLightmapsMode(LightmapsMode m);
};

// Objects marked as static scenery, which a renderer may batch because they never move.
class StaticBatchingUtility {
public:
    // Marks the object and everything under it.
    static void Combine(GameObject* root);
    static bool isStatic(const GameObject* obj);
    static size_t markedCount();
};

// The ground of a road tile or any mesh: headless a mesh is its name and bounding box.
struct Bounds {
    Vector3 center;
    Vector3 size;

    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("center", s.center);
        v("size", required(s.size));
    }
    void fieldsRead(FieldCheck& check) const;
};

struct Mesh {
    std::string name;
    Bounds bounds;
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        v("name", s.name);
        v("bounds", required(s.bounds));
    }
};

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;

    void readFields(FieldReader& r) override;
};

// Draws its object with a material. `material()` gives the renderer its own copy on first
// use, as engines do; `sharedMaterial` changes reach every renderer that shares it.
class Renderer : public Component {
public:
    std::shared_ptr<Material> sharedMaterial;

    Material* material();
    bool hasOwnMaterial() const { return ownMaterial_; }

    void readFields(FieldReader& r) override;

private:
    bool ownMaterial_ = false;
};

class MeshRenderer : public Renderer {};
class ParticleSystemRenderer : public Renderer {};

// A particle emitter. Headless nothing is simulated: its rates, speed and play state are kept.
class ParticleSystem : public Component {
public:
    // Particles per second.
    float emissionRate() const { return emissionRate_; }
    void setEmissionRate(float rate) { emissionRate_ = rate; }
    float startSpeed() const { return startSpeed_; }
    void setStartSpeed(float speed) { startSpeed_ = speed; }
    bool playOnAwake = true;
    bool loop = true;

    // With children, the emitters on the objects below start and stop as well.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

    void readFields(FieldReader& r) override;
    void onEnable() override;
    void onDisable() override;

private:
    template <typename F>
    void forEach(bool withChildren, F&& f);

    float emissionRate_ = 10;
    float startSpeed_ = 5;
    bool playing_ = false;
    int playCount_ = 0;
};

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;

    void readFields(FieldReader& r) override;
};

// A picture a camera renders into.
class RenderTexture {
public:
    RenderTexture(int width, int height, int depth);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    std::string name;
    bool isPowerOfTwo = false;
    bool created() const { return !released_; }
    void Release();

    // What the texture holds: the pixels a front end drew into it since it was last cleared,
    // else its clear colour (transparent black before any clear). Headless nothing draws, so a
    // camera's picture is the background it was cleared to.
    Picture readPixels() const;
    void clear(Color color);
    // The front end's side: what it drew.
    void setPixels(Picture drawn);

    // The picture a camera renders into; none means the screen.
    static void setTargetTexture(Camera& camera, std::shared_ptr<RenderTexture> target);
    static std::shared_ptr<RenderTexture> targetTexture(const Camera& camera);
    static size_t liveCount();

private:
    int width_;
    int height_;
    int depth_;
    bool released_ = false;
    Color clearColor_ = Color::clear();
    std::optional<Picture> drawn_;
};

}  // namespace engine
