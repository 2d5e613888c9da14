/*
 * Checks how KSAnalytics turns the graphics version string into the first custom dimension, and
 * how the analytics plugin accepts or refuses values. Fixture tests place the component, which
 * starts the plugin at once, then step a frame, in which the dimension is set, and read the result
 * from the plugin's static state and the log. The last test drives the plugin without the fixture,
 * so it resets that shared state itself, before and after.
 */
#include "services/GraphicsDimensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/AnalyticsPlugin.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using engine::AnalyticsPlugin;
using engine::Debug;

namespace {

class GraphicsDimensionsTest : public testsupport::EngineFixture {
protected:
    KSAnalytics* place(const std::string& name = "KSAnalytics") {
        return engine::GameObject::create(name)->AddComponent<KSAnalytics>();
    }
};

struct VersionCase {
    std::string version;
    std::optional<std::string> dimension;
};

TEST_F(GraphicsDimensionsTest, DimensionIsOpenglAndTheCharacterAtIndexTen) {
    // Index ten is the character right after the ten of "OpenGL ES ", so "OpenGL ES 3.2 Headless"
    // yields '3' and "opengl3". The text before it plays no part: in "Vulkan 1.1.0" index ten
    // holds the second dot, hence "opengl.".
    const std::vector<VersionCase> cases = {
        {"OpenGL ES 3.2 Headless", "opengl3"},
        {"OpenGL ES 2.0 build 1.2", "opengl2"},
        {"OpenGL ES 3", "opengl3"},  // exactly 11 characters: the last one
        {"OpenGL ES 39", "opengl3"},
        {"Vulkan 1.1.0", "opengl."},
        {"OpenGL ES ", std::nullopt},  // 10 characters: nothing set, nothing logged
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh engine, since a dimension left by the case before would fail the
        // check made ahead of the first frame.
        engine::Engine::reset();
        Debug::clear();
        engine::SystemInfo::current().graphicsDeviceVersion = c.version;
        place();
        EXPECT_EQ(AnalyticsPlugin::customDimension(1), std::nullopt);  // not before the first frame
        step();
        EXPECT_EQ(AnalyticsPlugin::customDimension(1), c.dimension) << c.version;
        if (c.dimension) {
            EXPECT_TRUE(Debug::contains(*c.dimension));
            EXPECT_EQ(AnalyticsPlugin::history(), (std::vector<AnalyticsPlugin::DimensionSet>{{1, *c.dimension}}));
        } else {
            EXPECT_TRUE(Debug::lines().empty()) << c.version;
            EXPECT_TRUE(AnalyticsPlugin::history().empty());
        }
        EXPECT_EQ(AnalyticsPlugin::customDimension(2), std::nullopt);
        EXPECT_EQ(AnalyticsPlugin::customDimension(3), std::nullopt);
    }
}

TEST_F(GraphicsDimensionsTest, WakingStartsThePluginAndTheObjectSurvivesSceneLoads) {
    useScratchAssets();
    writeAsset("scenes/boot.json",
               R"({"objects": [{"name": "KSAnalytics", "components": [{"type": "KSAnalytics"}]}]})");
    writeAsset("scenes/next.json", R"({"objects": []})");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
    EXPECT_EQ(AnalyticsPlugin::initializeCount(), 1);
    EXPECT_EQ(AnalyticsPlugin::settings().customDimensions01.front(), "opengl ");
    step();
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("next"));
    step();
    // The next scene holds no objects, so an instance found here must have survived the load.
    EXPECT_NE(KSAnalytics::instance(), nullptr);
    EXPECT_EQ(AnalyticsPlugin::customDimension(1), "opengl3");
}

TEST_F(GraphicsDimensionsTest, ACopyDestroysItselfOnlyOnceTheInstanceWasAskedFor) {
    KSAnalytics* first = place("first");
    place("second");
    step();
    EXPECT_EQ(engine::FindObjectsOfType<KSAnalytics>().size(), 2u);  // waking registers nobody
    EXPECT_EQ(KSAnalytics::instance(), first);
    // The instance() call above registered the first component, so this copy marks itself
    // destroyed while waking, before another frame runs.
    KSAnalytics* third = place("third");
    EXPECT_TRUE(third->gameObject()->isDestroyed());
    step();
    EXPECT_EQ(engine::FindObjectsOfType<KSAnalytics>().size(), 2u);
    // The third copy started the plugin too, although it was destroyed.
    EXPECT_EQ(AnalyticsPlugin::initializeCount(), 3);
}

TEST_F(GraphicsDimensionsTest, OtherDimensionsPassToThePluginWhichRefusesValuesItWasNotGiven) {
    KSAnalytics* ks = place();
    step();
    ks->SetDimension1("opengl2");
    EXPECT_EQ(AnalyticsPlugin::customDimension(1), "opengl2");
    ks->SetDimension1("vulkan");
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(AnalyticsPlugin::customDimension(1), "opengl2");
    EXPECT_TRUE(Debug::contains("custom dimension 01 value 'vulkan' is not in the allowed list"));
    ks->SetDimension2("x");
    ks->SetDimension3("y");
    EXPECT_EQ(AnalyticsPlugin::customDimension(2), std::nullopt);
    EXPECT_EQ(AnalyticsPlugin::customDimension(3), std::nullopt);
}

TEST(AnalyticsPluginTest, RefusesDimensionsBeforeItIsInitialised) {
    AnalyticsPlugin::reset();
    EXPECT_FALSE(AnalyticsPlugin::setCustomDimension01("opengl3"));
    EXPECT_FALSE(AnalyticsPlugin::isInitialized());
    // The lists hold the values allowed for dimensions 1, 2 and 3; the third is empty, so "c" is
    // refused below and stays out of the history.
    AnalyticsPlugin::initialize({{"opengl3"}, {"b"}, {}});
    EXPECT_TRUE(AnalyticsPlugin::setCustomDimension01("opengl3"));
    EXPECT_TRUE(AnalyticsPlugin::setCustomDimension02("b"));
    EXPECT_FALSE(AnalyticsPlugin::setCustomDimension03("c"));
    EXPECT_EQ(AnalyticsPlugin::history(), (std::vector<AnalyticsPlugin::DimensionSet>{{1, "opengl3"}, {2, "b"}}));
    AnalyticsPlugin::reset();
}

}  // namespace
