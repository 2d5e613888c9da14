/*
 * Exercises the rendering side of the engine without drawing: global render settings, shaders,
 * materials, meshes, lights, particles, static batching and render textures. Many cases write a
 * JSON template into scratch assets, instantiate it and read the resulting components back; the
 * bad-data cases expect no object and a telling log line instead. Settings, global shader values
 * and named materials are shared by the whole process, so Engine::reset() has to return them to
 * their defaults. Shaders outlive that reset, and their pointers stay the same.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class RenderTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        // Material data naming a texture that does not exist fails to load, so the file has to be
        // there before a template refers to Tex/grass. One byte is enough, as these cases deal
        // with the texture's name and not its pixels.
        writeAsset("Tex/grass.png", "x");
    }

    // Writes the template and instantiates it by its path without the extension. A failed load
    // records a test failure with the last log line and still returns null, so callers assert on
    // the result before they use it.
    GameObject* load(const std::string& json) {
        writeAsset("T/t.json", json);
        GameObject* g = Instantiate("T/t");
        EXPECT_NE(g, nullptr) << (Debug::lines().empty() ? "" : Debug::lines().back().text);
        return g;
    }
};

// The values are first moved off their defaults; otherwise the checks after the reset would pass
// even if it did nothing.
TEST_F(RenderTest, ResetRestoresAFreshProcesssState) {
    RenderSettings::setFog(true);
    RenderSettings::setFogColor(Color::white());
    RenderSettings::setFogMode(FogMode::Linear);
    RenderSettings::setFogDensity(0.5f);
    RenderSettings::setAmbientMode(AmbientMode::Flat);
    RenderSettings::setAmbientLight(Color::black());
    RenderSettings::setSkybox(Material::named("Sky"));
    LightmapSettings::setLightmaps({{"a", ""}, {"b", ""}});
    LightmapSettings::setLightProbes("p");
    LightmapSettings::setLightmapsMode(LightmapsMode::NonDirectional);
    Shader::SetGlobalFloat("_Lights", 1);
    Shader::SetGlobalTexture("_ReflectionTex", "Tex/grass");
    Shader::WarmupAllShaders();
    Engine::reset();

    EXPECT_FALSE(RenderSettings::fog());
    EXPECT_EQ(RenderSettings::fogColor(), Color::gray());
    EXPECT_EQ(RenderSettings::fogMode(), FogMode::ExponentialSquared);
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.01f);
    EXPECT_EQ(RenderSettings::ambientMode(), AmbientMode::Skybox);
    EXPECT_EQ(RenderSettings::skybox(), nullptr);
    EXPECT_TRUE(LightmapSettings::lightmaps().empty());
    EXPECT_EQ(LightmapSettings::lightProbes(), "");
    EXPECT_EQ(LightmapSettings::lightmapsMode(), LightmapsMode::CombinedDirectional);
    EXPECT_FALSE(Shader::GetGlobalFloat("_Lights").has_value());
    EXPECT_FALSE(Shader::GetGlobalTexture("_ReflectionTex").has_value());
    EXPECT_EQ(Shader::warmupCount(), 0);
    // Material::named() above created Sky, and the reset has to forget it. exists() asks without
    // creating, whereas another call to named() would bring the material back.
    EXPECT_FALSE(Material::exists("Sky"));
}

TEST_F(RenderTest, ShadersAreFoundByNameAndStayTheSame) {
    Shader* a = Shader::Find("Road/Specular");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "Road/Specular");
    EXPECT_EQ(Shader::Find("Road/Specular"), a);
    EXPECT_NE(Shader::Find("Road/Diffuse"), a);
    Engine::reset();
    // Code may hold a Shader pointer across a reset: the same name still leads to the same object,
    // unlike named materials, which are dropped.
    EXPECT_EQ(Shader::Find("Road/Specular"), a);
    EXPECT_EQ(Shader::Find(""), nullptr);
    EXPECT_TRUE(Debug::contains("no shader has an empty name"));
}

TEST_F(RenderTest, GlobalValuesByNameAndById) {
    const int id = Shader::PropertyToID("_OpponentOpacity");
    EXPECT_EQ(Shader::PropertyToID("_OpponentOpacity"), id);
    EXPECT_NE(Shader::PropertyToID("_Lights"), id);
    Shader::SetGlobalFloat(id, 0.25f);
    // Written by id and read by name: both lead to the same stored value, so a caller may cache
    // the id and mix the two forms.
    EXPECT_EQ(Shader::GetGlobalFloat("_OpponentOpacity"), 0.25f);
    Shader::SetGlobalFloat("_OpponentOpacity", 1);
    EXPECT_EQ(Shader::GetGlobalFloat("_OpponentOpacity"), 1.0f);
    // An id that PropertyToID() has not handed out belongs to no name, so the call logs an error.
    Shader::SetGlobalFloat(id + 1000, 3);
    EXPECT_TRUE(Debug::contains("no property has the id"));
    Shader::SetGlobalColor("_Tint", Color::black());
    EXPECT_EQ(Shader::GetGlobalColor("_Tint"), Color::black());

    Shader::SetGlobalTexture("_ReflectionTex", "Tex/grass");
    EXPECT_EQ(Shader::GetGlobalTexture("_ReflectionTex"), "Tex/grass");
    Shader::SetGlobalTexture("_ReflectionTex", "");
    EXPECT_FALSE(Shader::GetGlobalTexture("_ReflectionTex").has_value());
}

TEST_F(RenderTest, MaterialKeepsItsColoursValuesAndTextures) {
    Material m("Body");
    EXPECT_EQ(m.shader()->name(), "Standard");
    EXPECT_EQ(m.renderQueue(), Material::kGeometryQueue);
    // An unset colour reads as white, yet HasProperty() stays false until something writes it.
    // Reading a default does not create the property.
    EXPECT_EQ(m.color(), Color::white());
    EXPECT_FALSE(m.HasProperty("_Color"));
    m.setColor(Color::black());
    m.SetFloat("_Gloss", 0.7f);
    m.setMainTexture("Tex/grass");
    m.setRenderQueue(3100);
    EXPECT_TRUE(m.HasProperty("_Color"));
    // setColor() and setMainTexture() are shorthands for the _Color and _MainTex properties, so
    // either route sees the same value.
    EXPECT_EQ(m.GetColor("_Color"), Color::black());
    EXPECT_FLOAT_EQ(m.GetFloat("_Gloss"), 0.7f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Missing"), 0);
    EXPECT_EQ(m.GetTexture("_MainTex"), "Tex/grass");
    EXPECT_EQ(m.renderQueue(), 3100);
    Shader* before = m.shader();
    // A null shader is ignored and the material keeps the one it has.
    m.setShader(nullptr);
    EXPECT_EQ(m.shader(), before);
    m.setShader(Shader::Find("Car/Body"));
    EXPECT_EQ(m.shader()->name(), "Car/Body");
}

// A defines the material Road, and B refers to it by its name alone. C gives a second definition
// under the same name, but the first one wins, so its shader is ignored. D and E give no name, so
// each gets a material of its own even though their data is identical.
TEST_F(RenderTest, RenderersShareNamedMaterialsAndCopyOnTheirOwnUse) {
    GameObject* g = load(R"({"template":{"name":"Tiles","children":[
        {"name":"A","components":[{"type":"MeshRenderer","material":{"name":"Road","shader":"Road/Specular","color":"#FF0000",
            "mainTexture":"Tex/grass","renderQueue":2100,"floats":{"_Gloss":0.5}}}]},
        {"name":"B","components":[{"type":"MeshRenderer","material":"Road"}]},
        {"name":"C","components":[{"type":"MeshRenderer","material":{"name":"Road","shader":"Ignored/Later"}}]},
        {"name":"D","components":[{"type":"MeshRenderer","material":{"shader":"Unlit/Texture"}}]},
        {"name":"E","components":[{"type":"MeshRenderer","material":{"shader":"Unlit/Texture"}}]}]}})");
    ASSERT_NE(g, nullptr);
    // Nothing here checks for null, so the name passed in must be a direct child in the template
    // that carries a MeshRenderer.
    auto renderer = [&](const char* n) { return g->transform().Find(n)->gameObject()->GetComponent<MeshRenderer>(); };
    auto road = Material::named("Road");
    EXPECT_EQ(renderer("A")->sharedMaterial, road);
    EXPECT_EQ(renderer("B")->sharedMaterial, road);
    EXPECT_EQ(renderer("C")->sharedMaterial, road);
    EXPECT_EQ(road->shader()->name(), "Road/Specular");
    EXPECT_EQ(road->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(road->mainTexture(), "Tex/grass");
    EXPECT_EQ(road->renderQueue(), 2100);
    EXPECT_FLOAT_EQ(road->GetFloat("_Gloss"), 0.5f);
    EXPECT_NE(renderer("D")->sharedMaterial, renderer("E")->sharedMaterial);

    // A change to the shared material reaches every tile; a renderer's own copy does not.
    road->setShader(Shader::Find("Road/Reflective"));
    EXPECT_EQ(renderer("B")->sharedMaterial->shader()->name(), "Road/Reflective");
    // The first call to material() copies the shared material for this renderer, and later calls
    // return that same copy. Colouring it black therefore leaves Road red for the other tiles. Use
    // sharedMaterial to change them together.
    Material* own = renderer("B")->material();
    EXPECT_TRUE(renderer("B")->hasOwnMaterial());
    EXPECT_EQ(own->name(), "Road (Instance)");
    own->setColor(Color::black());
    EXPECT_EQ(road->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(renderer("B")->material(), own);
}

TEST_F(RenderTest, MeshBoundsAndLightsReadFromSceneData) {
    GameObject* g = load(R"({"template":{"name":"Tile","components":[
        {"type":"MeshFilter","mesh":{"name":"ground","bounds":{"center":[0,0,25],"size":[30,0.2,50]}}},
        {"type":"Light","lightType":"Point","color":"#FFD08A","intensity":1.5,"range":14}]}})");
    ASSERT_NE(g, nullptr);
    auto* mf = g->GetComponent<MeshFilter>();
    ASSERT_TRUE(mf->sharedMesh);
    EXPECT_EQ(mf->sharedMesh->name, "ground");
    EXPECT_FLOAT_EQ(mf->sharedMesh->bounds.size.z, 50);
    // Bounds are given as centre and size, so each corner lies half the size away: z runs from 25
    // - 25 = 0 to 25 + 25 = 50, and y from -0.1 to 0.1.
    EXPECT_EQ(mf->sharedMesh->bounds.min(), (Vector3{-15, -0.1f, 0}));
    EXPECT_EQ(mf->sharedMesh->bounds.max(), (Vector3{15, 0.1f, 50}));
    auto* light = g->GetComponent<Light>();
    EXPECT_EQ(light->type, LightType::Point);
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    EXPECT_FLOAT_EQ(light->range, 14);
}

// The components text is a JSON array pasted into a template, and the fragment is the part of the
// log line that must appear, which names the faulty field or value.
struct BadData {
    const char* label;
    const char* components;
    const char* fragment;
};
// GoogleTest finds this by argument lookup and prints the label in place of the struct's bytes.
void PrintTo(const BadData& c, std::ostream* os) { *os << c.label; }

class RenderDataErrors : public RenderTest, public ::testing::WithParamInterface<BadData> {};

TEST_P(RenderDataErrors, FailWithOneLineNamingThePlace) {
    writeAsset("T/bad.json", std::string(R"({"template":{"name":"Bad","components":)") + GetParam().components + "}}");
    // One bad component fails the whole template: the caller gets null and not an object with that
    // part left out.
    EXPECT_EQ(Instantiate("T/bad"), nullptr);
    EXPECT_TRUE(Debug::contains(GetParam().fragment)) << (Debug::lines().empty() ? "" : Debug::lines().back().text);
}

// The label becomes part of the test name, so a new case needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderDataErrors,
    ::testing::Values(BadData{"NegativeSize", R"([{"type":"MeshFilter","mesh":{"bounds":{"size":[1,-1,1]}}}])", "bounds.size: a size cannot be negative"},
                      BadData{"NoSize", R"([{"type":"MeshFilter","mesh":{"bounds":{}}}])", "bounds.size: required field is missing"},
                      BadData{"UnknownMeshKey", R"([{"type":"MeshFilter","mesh":{"bounds":{"size":[1,1,1]},"uv":1}}])", "mesh.uv: unknown field"},
                      BadData{"EmptyMaterialName", R"([{"type":"MeshRenderer","material":""}])", "material: expected a material name"},
                      BadData{"EmptyShader", R"([{"type":"MeshRenderer","material":{"shader":""}}])", "shader: expected a shader name"},
                      BadData{"MissingTexture", R"([{"type":"MeshRenderer","material":{"mainTexture":"Tex/none"}}])", "resource 'Tex/none' does not exist"},
                      BadData{"FloatsNotNumbers", R"([{"type":"MeshRenderer","material":{"floats":{"_A":"x"}}}])", "'_A' is not a number"},
                      BadData{"NegativeRate", R"([{"type":"ParticleSystem","emissionRate":-1}])", "emissionRate: a rate cannot be negative"},
                      BadData{"UnknownLight", R"([{"type":"Light","lightType":"Area"}])", "unknown member 'Area'"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RenderTest, ParticleSystemsPlayAndStopWithTheirChildren) {
    GameObject* g = load(R"({"template":{"name":"Crash","components":[{"type":"ParticleSystem","emissionRate":40,"startSpeed":3}],
        "children":[{"name":"Sparks","components":[{"type":"ParticleSystem","playOnAwake":false}]},
                    {"name":"Smoke","active":false,"components":[{"type":"ParticleSystem","playOnAwake":false}]}]}})");
    ASSERT_NE(g, nullptr);
    auto* main = g->GetComponent<ParticleSystem>();
    auto* sparks = g->transform().Find("Sparks")->gameObject()->GetComponent<ParticleSystem>();
    auto* smoke = g->transform().Find("Smoke")->gameObject()->GetComponent<ParticleSystem>();
    EXPECT_FLOAT_EQ(main->emissionRate(), 40);
    EXPECT_FLOAT_EQ(main->startSpeed(), 3);
    // Playing on awake is the default, as the template does not ask for it here; Sparks turns it
    // off and stays still. This start counts as the first play, which is why playCount() is 2
    // after the explicit Play().
    EXPECT_TRUE(main->isPlaying());
    EXPECT_FALSE(sparks->isPlaying());
    main->Stop(true);
    EXPECT_FALSE(main->isPlaying());
    main->Play(true);
    EXPECT_TRUE(sparks->isPlaying());
    // Play(true) reaches every child system, even one whose object is inactive and which does not
    // play on awake.
    EXPECT_TRUE(smoke->isPlaying());
    EXPECT_EQ(main->playCount(), 2);
    main->Stop(false);
    EXPECT_FALSE(main->isPlaying());
    // With false, Stop() halts this system alone and the children play on.
    EXPECT_TRUE(sparks->isPlaying());
    main->setEmissionRate(2000);
    main->setStartSpeed(-100);
    EXPECT_FLOAT_EQ(main->emissionRate(), 2000);
    // The setter stores a negative speed as given, without clamping it to zero.
    EXPECT_FLOAT_EQ(main->startSpeed(), -100);
}

TEST_F(RenderTest, StaticSceneryMarksAWholeTree) {
    GameObject* g = load(R"({"template":{"name":"Road","children":[{"name":"A","children":[{"name":"B"}]}]}})");
    ASSERT_NE(g, nullptr);
    GameObject* other = GameObject::create("Bike");
    StaticBatchingUtility::Combine(g);
    EXPECT_TRUE(StaticBatchingUtility::isStatic(g));
    EXPECT_TRUE(StaticBatchingUtility::isStatic(g->transform().Find("A/B")->gameObject()));
    EXPECT_FALSE(StaticBatchingUtility::isStatic(other));
    // Road, A and B make three. The count is absolute, so it relies on no marks being left over
    // from an earlier test.
    EXPECT_EQ(StaticBatchingUtility::markedCount(), 3u);
    StaticBatchingUtility::Combine(nullptr);
    // Combining null marks nothing and leaves the earlier marks alone.
    EXPECT_EQ(StaticBatchingUtility::markedCount(), 3u);
}

TEST_F(RenderTest, CamerasRenderIntoTheirTargets) {
    GameObject* g = GameObject::create("Cam");
    auto* cam = g->AddComponent<Camera>();
    EXPECT_EQ(RenderTexture::targetTexture(*cam), nullptr);
    // The live count covers the whole process, so the checks compare against this starting value
    // and not against zero.
    const size_t before = RenderTexture::liveCount();
    {
        auto target = std::make_shared<RenderTexture>(128, 128, 8);
        EXPECT_EQ(RenderTexture::liveCount(), before + 1);
        RenderTexture::setTargetTexture(*cam, target);
        EXPECT_EQ(RenderTexture::targetTexture(*cam), target);
        RenderTexture::setTargetTexture(*cam, nullptr);
        EXPECT_EQ(RenderTexture::targetTexture(*cam), nullptr);
        target->Release();
        // A second Release() must not lower the count again. The destructor at the end of the
        // block must not either, which the check after it confirms.
        target->Release();
        EXPECT_FALSE(target->created());
        EXPECT_EQ(RenderTexture::liveCount(), before);
    }
    EXPECT_EQ(RenderTexture::liveCount(), before);
    {
        // This one is never released by hand, so its destructor has to take it off the count.
        RenderTexture dropped(4, 4, 0);
        EXPECT_EQ(RenderTexture::liveCount(), before + 1);
    }
    EXPECT_EQ(RenderTexture::liveCount(), before);
}

// Headless nothing draws: a texture holds the background its camera cleared it to, until a
// front end hands over what it drew, and the next render clears that again.
TEST_F(RenderTest, ATextureHoldsItsCamerasBackgroundUntilSomethingIsDrawnIntoIt) {
    auto* cam = GameObject::create("Cam")->AddComponent<Camera>();
    auto target = std::make_shared<RenderTexture>(3, 2, 16);
    // Before a camera has rendered into it, a texture reads as fully clear pixels.
    EXPECT_EQ(target->readPixels(), Picture::filled(3, 2, Color::clear()));
    RenderTexture::setTargetTexture(*cam, target);
    cam->backgroundColor = {0, 0, 1, 1};
    cam->Render();
    EXPECT_EQ(target->readPixels(), Picture::filled(3, 2, Color{0, 0, 1, 1}));
    target->setPixels(Picture::filled(3, 2, Color::white()));
    // The first byte is the red of the first pixel: 255 for white, while the blue background would
    // give 0.
    EXPECT_EQ(target->readPixels().rgba.front(), 255);
    target->setPixels(Picture::filled(5, 5, Color::white()));  // not its size: not what it holds
    // A picture of the wrong size also displaces the white one set before it, so reading falls
    // back to the camera's background.
    EXPECT_EQ(target->readPixels(), Picture::filled(3, 2, Color{0, 0, 1, 1}));
    target->setPixels(Picture::filled(3, 2, Color::white()));
    cam->Render();
    EXPECT_EQ(target->readPixels(), Picture::filled(3, 2, Color{0, 0, 1, 1}));
}

}  // namespace
