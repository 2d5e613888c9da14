/*
 * Checks how a turning globe shows and hides the flat markers tied to its points. A test builds
 * the globe from a list of starting turns, steps frames and reads each marker's alpha, scale and
 * state. Points whose turn lies strictly between 110 and 230 degrees face the viewer. The globe
 * moves two thirds of a degree a frame, so the starting turns decide on which frame an edge is
 * crossed.
 */
#include <vector>

#include "menus/World.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

namespace {

// A globe with points at given turns and a marker for each, built inactive and then shown.
class WorldTest : public testsupport::EngineFixture {
protected:
    void build(const std::vector<float>& turns) {
        globe = engine::GameObject::create("globe");
        // Kept inactive until the points are in place, because World hides its markers when it is
        // enabled and would otherwise find none.
        globe->SetActive(false);
        world = globe->AddComponent<World>();
        engine::GameObject* canvas = engine::GameObject::create("markers");
        canvas->AddComponent<engine::Canvas>();
        for (size_t i = 0; i < turns.size(); ++i) {
            engine::GameObject* p = engine::GameObject::create("p" + std::to_string(i), globe);
            p->transform().setLocalPosition({0.4f, 0.1f * static_cast<float>(i), 0.3f});
            p->transform().setLocalEulerAngles({0, turns[i], 0});
            engine::GameObject* m = engine::GameObject::create("m" + std::to_string(i), canvas);
            auto* image = m->AddComponent<engine::Image>();
            // Opaque red differs from the expected hidden state of transparent white, so the test
            // can tell that enabling reset both colour and alpha.
            image->color = {1, 0, 0, 1};
            WorldPointData point;
            point.tranform.reset(p);
            point.image.reset(image);
            world->points.push_back(point);
        }
        globe->SetActive(true);
    }
    float alpha(size_t i) const { return world->points[i].image->color.a; }
    float scale(size_t i) const { return world->points[i].image->gameObject()->transform().localScale().x; }

    engine::GameObject* globe = nullptr;
    World* world = nullptr;
};

TEST_F(WorldTest, EnablingHidesEveryMarker) {
    build({150, 20});
    EXPECT_EQ(world->points[0].image->color, (engine::Color{1, 1, 1, 0}));
    EXPECT_FALSE(world->points[0].isVisible);
    step(30);
    ASSERT_TRUE(world->points[0].isVisible);
    EXPECT_FLOAT_EQ(alpha(0), 1);
    // No frame runs between the two calls, so enabling alone has to reset a marker that was fully
    // shown.
    globe->SetActive(false);
    globe->SetActive(true);
    EXPECT_FALSE(world->points[0].isVisible);
    EXPECT_FALSE(world->points[0].isAnimating);
    EXPECT_FLOAT_EQ(alpha(0), 0);
}

TEST_F(WorldTest, TheGlobeTurnsFortyDegreesASecond) {
    build({});
    step(60);
    EXPECT_NEAR(globe->transform().eulerAngles().y, 40, 0.01f);
}

TEST_F(WorldTest, APointOnAnEdgeOfTheFacingSideDoesNotShow) {
    build({110, 230, 110.5f, 229.5f});
    // Stopping time keeps the points exactly on 110 and 230; one frame of turning would carry the
    // first past its edge.
    engine::Time::setTimeScale(0);
    step(3);
    EXPECT_FALSE(world->points[0].isVisible);
    EXPECT_FALSE(world->points[1].isVisible);
    EXPECT_TRUE(world->points[2].isVisible);
    EXPECT_TRUE(world->points[3].isVisible);
}

TEST_F(WorldTest, AMarkerFadesAndGrowsInOverAThirdOfASecond) {
    // One frame takes 109.5 to about 110.17, just over the edge, so the show starts on the first
    // step.
    build({109.5f});
    step();
    ASSERT_TRUE(world->points[0].isAnimating);
    // About half of the 20-frame show, so alpha is near 0.5 and scale is halfway between 0.3 and
    // 0.7.
    step(9);
    EXPECT_GT(alpha(0), 0.3f);
    EXPECT_LT(alpha(0), 0.7f);
    EXPECT_GT(scale(0), 0.3f);
    EXPECT_LT(scale(0), 0.7f);
    step(10);
    EXPECT_FALSE(world->points[0].isAnimating);
    EXPECT_FLOAT_EQ(alpha(0), 1);
    EXPECT_FLOAT_EQ(scale(0), 0.7f);
}

TEST_F(WorldTest, APointCrossingTheFarEdgeWhileShowingHidesOnlyAfterTheShowEnds) {
    build({229});
    step();
    ASSERT_TRUE(world->points[0].isAnimating);
    // Three frames take 229 to about 231, past the far edge while the marker is still fading in.
    step(2);
    ASSERT_GT(World::turnOf(world->points[0]), 230);
    EXPECT_TRUE(world->points[0].isVisible);
    step(16);
    EXPECT_TRUE(world->points[0].isVisible);
    EXPECT_FLOAT_EQ(alpha(0), 1);
    // The show has ended, so the pending hide may start. isVisible turns false when the hide
    // begins, not when it ends.
    step(2);
    EXPECT_FALSE(world->points[0].isVisible);
    EXPECT_TRUE(world->points[0].isAnimating);
    step(20);
    EXPECT_FALSE(world->points[0].isAnimating);
    EXPECT_FLOAT_EQ(alpha(0), 0);
    EXPECT_FLOAT_EQ(scale(0), 0.3f);
}

TEST_F(WorldTest, MarkersFollowTheirPointsEvenWhileHidden) {
    // After 21 frames the globe has turned 14 degrees, so the points stand at 24 and 314, both
    // still outside the facing side.
    build({10, 300});
    for (int i = 0; i < 3; ++i) {
        step(7);
        for (size_t p = 0; p < 2; ++p) {
            const engine::Vector3 at = world->points[p].tranform->transform().position();
            const engine::Vector3 marker = world->points[p].image->gameObject()->transform().position();
            EXPECT_NEAR(marker.x, at.x, 1e-5f);
            EXPECT_NEAR(marker.y, at.y, 1e-5f);
            // Only x and y are copied from the point; depth stays fixed at 1.
            EXPECT_FLOAT_EQ(marker.z, 1);
        }
    }
    EXPECT_FALSE(world->points[0].isVisible);
    EXPECT_FALSE(world->points[1].isVisible);
}

}  // namespace
