/*
 * Checks small scene props: a locomotive running between two locators, a spinner, a sorting layer
 * for particles and a mirror with its own camera. Tests write a prefab as JSON, load it through
 * the engine and step frames, so component types, references and defaults are read as they would
 * be from an asset. Components do their start work in the first step, which is why many checks
 * come after one step and why the frame counts include it. MirrorTest builds one shop scene for
 * its tests.
 */
#include <cmath>
#include <string>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "race/LocomotiveController.h"
#include "race/MirrorView.h"
#include "race/ParticleSortingLayer.h"
#include "race/RotateZ.h"
#include "WorldFixture.h"

namespace {

class PropsTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        useScratchAssets();
    }

    // Writes the JSON as a prefab and instantiates it. On failure the last log line becomes the
    // test message, but the test is not stopped, so callers must check for null before using the
    // result.
    engine::GameObject* load(const std::string& json) {
        writeAsset("Props/P.json", json);
        engine::GameObject* g = engine::Instantiate("Props/P");
        EXPECT_NE(g, nullptr) << (engine::Debug::lines().empty() ? "" : engine::Debug::lines().back().text);
        return g;
    }
};

// The train is placed at (5,5,5), away from both locators, so that being moved to A when it starts
// can be seen.
constexpr const char* kTrain = R"({"template":{"name":"Line","children":[
    {"name":"A","position":[0,0,0]},{"name":"B","position":[0,0,10]},
    {"name":"Train","position":[5,5,5],"components":[{"type":"LocomotiveController","startPos":{"ref":"Line/A"},
      "endPos":{"ref":"Line/B"},"speed":2,"startDelay":3}]}]}})";

TEST_F(PropsTest, LocomotiveWaitsTravelsAndStartsOverOnArrival) {
    engine::GameObject* line = load(kTrain);
    ASSERT_NE(line, nullptr);
    engine::Transform& train = line->transform().Find("Train")->gameObject()->transform();
    step();
    EXPECT_EQ(train.position(), (engine::Vector3{0, 0, 0}));
    // With the first step this makes 179 frames, one short of the 3 s delay.
    step(60 * 3 - 2);
    EXPECT_FLOAT_EQ(train.position().z, 0);  // still waiting out its delay
    // At 2 units per second a frame moves the train about 0.033, so within these three frames it
    // has set off but gone less than 0.1.
    step(3);
    EXPECT_GT(train.position().z, 0);
    EXPECT_LT(train.position().z, 0.1f);
    // 10 units at 2 per second: there after 5 s, back at the start the frame after.
    ASSERT_TRUE(stepUntil([&] { return train.position().z >= 10 - 1e-4f; }, 60 * 6));
    step();
    // One frame of travel from the start, not 0: the new run sets off at once and does not wait
    // out the delay again.
    EXPECT_NEAR(train.position().z, 2 * engine::Engine::kFixedStep, 1e-4f);
}

TEST_F(PropsTest, PausedRaceStopsLocomotivesAndSpinners) {
    engine::GameObject* line = load(R"({"template":{"name":"Line","children":[
        {"name":"A"},{"name":"B","position":[0,0,100]},
        {"name":"Train","components":[{"type":"LocomotiveController","startPos":{"ref":"Line/A"},"endPos":{"ref":"Line/B"},"speed":10}]},
        {"name":"Fan","components":[{"type":"RotateZ","speed":90}]}]}})");
    ASSERT_NE(line, nullptr);
    engine::Transform& train = line->transform().Find("Train")->gameObject()->transform();
    engine::Transform& fan = line->transform().Find("Fan")->gameObject()->transform();
    step(30);
    const float z = train.position().z;
    const float angle = fan.eulerAngles().z;
    EXPECT_GT(z, 0);
    EXPECT_GT(angle, 0);
    // Frames go on running at time scale 0, but game time stands still; a prop moved by frame
    // count or real time would drift here.
    engine::Time::setTimeScale(0);
    step(120);
    EXPECT_FLOAT_EQ(train.position().z, z);
    EXPECT_FLOAT_EQ(fan.eulerAngles().z, angle);
}

TEST_F(PropsTest, LocomotiveWithoutALocatorStandsStillAndSaysSo) {
    // The prefab gives no endPos. The train still leaves (1,2,3) for the origin, where A stands,
    // and stays there.
    engine::GameObject* line = load(R"({"template":{"name":"Line","children":[
        {"name":"A"},{"name":"Train","position":[1,2,3],"components":[{"type":"LocomotiveController","startPos":{"ref":"Line/A"}}]}]}})");
    ASSERT_NE(line, nullptr);
    step(10);
    auto* loco = line->transform().Find("Train")->gameObject()->GetComponent<LocomotiveController>();
    EXPECT_TRUE(loco->move);
    EXPECT_EQ(loco->transform().position(), engine::Vector3::zero());
    // The message must come once, not once for each of the ten frames.
    EXPECT_EQ(engine::Debug::count("misses a locator"), 1u);
}

// A speed in degrees per second and how long to let it turn; a negative speed turns the other way.
struct SpinCase {
    float speed;
    float seconds;
};
void PrintTo(const SpinCase& c, std::ostream* os) { *os << "speed " << c.speed << " for " << c.seconds << " s"; }

class RotateZTest : public PropsTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(RotateZTest, SpinsAboutZOnGameTimeKeepingXAndY) {
    // The starting rotation has x 10 and y 20, so a spin that overwrote the other two angles would
    // show.
    engine::GameObject* g = load(R"({"template":{"name":"Fan","rotation":[10,20,0],"components":[{"type":"RotateZ","speed":)" +
                                 std::to_string(GetParam().speed) + "}]}}");
    ASSERT_NE(g, nullptr);
    step();  // start takes the placement; this frame turns it already
    // Rounded rather than cut off, because the division may land just below a whole number and
    // lose a frame.
    const int frames = static_cast<int>(std::lround(GetParam().seconds / engine::Engine::kFixedStep));
    step(frames);
    const engine::Vector3 e = g->transform().eulerAngles();
    // The extra frame is the step above. Adding 3600, ten full turns, keeps the value positive for
    // fmod: -90 for 0.5 s is 31 frames, or -46.5 degrees, which becomes 313.5.
    const float expected = std::fmod(GetParam().speed * engine::Engine::kFixedStep * static_cast<float>(frames + 1) + 3600.0f, 360.0f);
    EXPECT_NEAR(std::fmod(e.z + 360.0f, 360.0f), expected, 0.05f);
    EXPECT_NEAR(e.x, 10, 0.05f);
    EXPECT_NEAR(e.y, 20, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RotateZTest, ::testing::Values(SpinCase{50, 1}, SpinCase{-90, 0.5f}, SpinCase{35, 2}));

TEST_F(PropsTest, DefaultSpinIsFiftyDegreesPerSecond) {
    // No speed is given, so the value read back is the component's own default.
    engine::GameObject* g = load(R"({"template":{"name":"Fan","components":[{"type":"RotateZ"}]}})");
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->GetComponent<RotateZ>()->speed, 50);
}

TEST_F(PropsTest, SortingLayerReachesEveryEffectSharingTheMaterial) {
    // Smoke defines the material in place and Dust refers to it by name, so both share one object.
    // The layer sits on Smoke alone, yet Dust's queue must change with it, while Other has a
    // different material and keeps 2000.
    engine::GameObject* g = load(R"({"template":{"name":"Fx","children":[
        {"name":"Smoke","components":[{"type":"ParticleSystemRenderer","material":{"name":"Fx/Smoke","shader":"Particles/Additive"}},
                                      {"type":"ParticleSortingLayer","renderQueue":3200}]},
        {"name":"Dust","components":[{"type":"ParticleSystemRenderer","material":"Fx/Smoke"}]},
        {"name":"Other","components":[{"type":"ParticleSystemRenderer","material":"Fx/Other"}]}]}})");
    ASSERT_NE(g, nullptr);
    auto* dust = g->transform().Find("Dust")->gameObject()->GetComponent<engine::Renderer>();
    auto* other = g->transform().Find("Other")->gameObject()->GetComponent<engine::Renderer>();
    EXPECT_EQ(dust->sharedMaterial->renderQueue(), 2000);
    step();
    EXPECT_EQ(dust->sharedMaterial->renderQueue(), 3200);
    EXPECT_EQ(other->sharedMaterial->renderQueue(), 2000);
}

TEST_F(PropsTest, SortingLayerWithoutARendererSaysSo) {
    engine::GameObject* g = load(R"({"template":{"name":"Fx","components":[{"type":"ParticleSortingLayer","renderQueue":3200}]}})");
    ASSERT_NE(g, nullptr);
    // The missing renderer is noticed when the component starts, so the message needs a frame.
    step();
    EXPECT_TRUE(engine::Debug::contains("ParticleSortingLayer on 'Fx' has no renderer with a material"));
}

// A shop with a mirror window, the camera that draws the reflection and a main camera that sees
// the window. The mirror camera is disabled, so it does not render by itself and its render count
// shows what the mirror asked for.
class MirrorTest : public PropsTest {
protected:
    void SetUp() override {
        // Must come first, because it sets up the scratch assets that load writes to.
        PropsTest::SetUp();
        root = load(R"({"template":{"name":"Shop","children":[
            {"name":"Window","components":[{"type":"MeshRenderer","material":"Glass"},
                                           {"type":"MirrorView","cam":{"ref":"Shop/Window/MirrorCam"}}],
             "children":[{"name":"MirrorCam","components":[{"type":"Camera","enabled":false}]}]},
            {"name":"Main","components":[{"type":"Camera"}]}]}})");
        ASSERT_NE(root, nullptr);
        mirror = root->transform().Find("Window")->gameObject()->GetComponent<MirrorView>();
        mirrorCam = mirror->cam.get();
        mainCam = root->transform().Find("Main")->gameObject()->GetComponent<engine::Camera>();
    }
    engine::GameObject* root = nullptr;
    MirrorView* mirror = nullptr;
    engine::Camera* mirrorCam = nullptr;
    engine::Camera* mainCam = nullptr;
};

TEST_F(MirrorTest, StartMakesASquareTargetForTheMirrorCamera) {
    EXPECT_EQ(mirror->m_TextureSize, 256);
    // The target is made when the component starts, so there is none before the first step.
    EXPECT_EQ(mirror->m_ReflectionTexture, nullptr);
    step();
    auto target = mirror->m_ReflectionTexture;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width(), 256);
    EXPECT_EQ(target->height(), 256);
    EXPECT_EQ(target->depth(), 8);
    EXPECT_TRUE(target->isPowerOfTwo);
    EXPECT_EQ(target->name, "__MirrorReflection" + std::to_string(mirror->handleSlot()));
    EXPECT_EQ(engine::RenderTexture::targetTexture(*mirrorCam), target);
    EXPECT_EQ(engine::RenderTexture::targetTexture(*mainCam), nullptr);
}

TEST_F(MirrorTest, RendersItsCameraOnceEachTimeItIsDrawn) {
    step();
    // Drawing the window makes the mirror render its camera once. The count is 1 and not more, so
    // rendering the reflection does not set off another one.
    mainCam->Render();
    EXPECT_EQ(mirrorCam->renderCount(), 1);
    mainCam->Render();
    EXPECT_EQ(mirrorCam->renderCount(), 2);
    // Its own camera rendering is not the mirror being drawn.
    mirrorCam->Render();
    EXPECT_EQ(mirrorCam->renderCount(), 3);
    // An unseen mirror renders nothing.
    mirror->GetComponent<engine::MeshRenderer>()->setEnabled(false);
    // With the renderer off the window is not drawn, so the count stays where it was.
    mainCam->Render();
    EXPECT_EQ(mirrorCam->renderCount(), 3);
}

TEST_F(MirrorTest, DisabledMirrorReleasesItsTargetAndRendersNothing) {
    step();
    // Holding the target here keeps the object alive after the mirror lets go of it, so created()
    // can still be asked.
    auto target = mirror->m_ReflectionTexture;
    ASSERT_NE(target, nullptr);
    const size_t live = engine::RenderTexture::liveCount();
    mirror->setEnabled(false);
    EXPECT_EQ(mirror->m_ReflectionTexture, nullptr);
    EXPECT_FALSE(target->created());
    EXPECT_EQ(engine::RenderTexture::liveCount(), live - 1);
    // The camera must lose the target too, or it would go on pointing at a released texture.
    EXPECT_EQ(engine::RenderTexture::targetTexture(*mirrorCam), nullptr);
    mainCam->Render();
    EXPECT_EQ(mirrorCam->renderCount(), 0);
    // Enabled again, it renders into a fresh picture.
    mirror->setEnabled(true);
    ASSERT_NE(mirror->m_ReflectionTexture, nullptr);
    // The old target is still held by the test, so a new one cannot have the same address and the
    // comparison is reliable.
    EXPECT_NE(mirror->m_ReflectionTexture, target);
    EXPECT_EQ(engine::RenderTexture::targetTexture(*mirrorCam), mirror->m_ReflectionTexture);
    mainCam->Render();
    EXPECT_EQ(mirrorCam->renderCount(), 1);
}

TEST_F(PropsTest, MirrorNeedsAPicture) {
    // Written without load, which would report the failed instantiation as an error. Here a size
    // of 0 has to make the whole prefab fail, with a message naming the field.
    writeAsset("Props/M.json", R"({"template":{"name":"M","components":[{"type":"MirrorView","m_TextureSize":0}]}})");
    EXPECT_EQ(engine::Instantiate("Props/M"), nullptr);
    EXPECT_TRUE(engine::Debug::contains("m_TextureSize: a picture needs at least one pixel"));
}

}  // namespace
