#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/Object.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
class TransformTest : public testsupport::EngineFixture {};

void expectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// World values are kept between reads; every way of changing a transform or one above it shows.
TEST_F(TransformTest, WorldValuesFollowEveryChangeAboveAndHere) {
    GameObject* root = GameObject::create("root");
    GameObject* mid = GameObject::create("mid", root);
    GameObject* leaf = GameObject::create("leaf", mid);
    mid->transform().setLocalPosition({0, 0, 10});
    leaf->transform().setLocalPosition({1, 0, 0});
    expectNear(leaf->transform().position(), {1, 0, 10});

    root->transform().setLocalPosition({5, 0, 0});  // a write two levels up
    expectNear(leaf->transform().position(), {6, 0, 10});

    root->transform().setLocalRotation(Quaternion::Euler(0, 90, 0));
    expectNear(leaf->transform().position(), {15, 0, -1});
    expectNear(leaf->transform().forward(), {1, 0, 0});

    mid->transform().setLocalScale({2, 2, 2});
    expectNear(leaf->transform().position(), {15, 0, -2});
    expectNear(leaf->transform().lossyScale(), {2, 2, 2});

    leaf->transform().Translate({0, 1, 0});
    expectNear(leaf->transform().position(), {15, 2, -2});

    // A new parent, keeping the world place, then a plain one that does not.
    GameObject* other = GameObject::create("other");
    other->transform().setLocalPosition({100, 0, 0});
    leaf->setParent(other);
    expectNear(leaf->transform().position(), {15, 2, -2});
    leaf->setParent(mid, false);  // local (-85, 2, -2), doubled and turned by mid at (15, 0, 0)
    expectNear(leaf->transform().position(), {11, 4, 170});
}

TEST_F(TransformTest, AParentFreedAndReplacedAtTheSameAddressIsNotTakenForTheOld) {
    GameObject* keep = GameObject::create("keep");
    for (int i = 0; i < 50; ++i) {
        GameObject* p = GameObject::create("p");
        p->transform().setLocalPosition({static_cast<float>(i), 0, 0});
        GameObject* c = GameObject::create("c", p);
        EXPECT_FLOAT_EQ(c->transform().position().x, static_cast<float>(i));
        c->setParent(keep, false);
        EXPECT_FLOAT_EQ(c->transform().position().x, 0);
        DestroyImmediate(c);
        DestroyImmediate(p);
    }
}
}  // namespace

namespace {
// World values read once are kept; a write anywhere above shows below, and one beside does not
// disturb them.
TEST_F(TransformTest, AKeptWorldValueFollowsAWriteAboveAndNotOneBeside) {
    GameObject* root = GameObject::create("root");
    GameObject* left = GameObject::create("left", root);
    GameObject* right = GameObject::create("right", root);
    GameObject* leaf = GameObject::create("leaf", left);
    leaf->transform().setLocalPosition({0, 0, 1});
    right->transform().setLocalPosition({5, 0, 0});
    expectNear(leaf->transform().position(), {0, 0, 1});
    expectNear(right->transform().position(), {5, 0, 0});

    right->transform().setLocalPosition({6, 0, 0});
    expectNear(leaf->transform().position(), {0, 0, 1});
    root->transform().setLocalRotation(Quaternion::Euler(0, 90, 0));
    root->transform().setLocalPosition({0, 2, 0});
    expectNear(leaf->transform().position(), {1, 2, 0});
    expectNear(right->transform().position(), {0, 2, -6});
    left->transform().setLocalScale({3, 3, 3});
    expectNear(leaf->transform().position(), {3, 2, 0});
    expectNear(right->transform().position(), {0, 2, -6});
}
}  // namespace

namespace {
struct World3 {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// The world values made afresh from the locals up the chain, with the arithmetic of the kept ones.
World3 worldFromLocals(const Transform& t) {
    const Transform* p = t.parent();
    if (!p) return {t.localPosition(), t.localRotation(), t.localScale()};
    const World3 up = worldFromLocals(*p);
    return {up.rotation * Vector3::Scale(up.scale, t.localPosition()) + up.position, up.rotation * t.localRotation(),
            Vector3::Scale(up.scale, t.localScale())};
}

// Seeded writes, reads and moves over a small tree: every read equals the values made afresh,
// whichever parts of the tree were read or left unread since the last write above them.
TEST_F(TransformTest, KeptWorldValuesMatchFreshOnesThroughAnyMixOfWritesReadsAndMoves) {
    std::vector<GameObject*> nodes{GameObject::create("n0")};
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 1; i < 14; ++i) nodes.push_back(GameObject::create("n" + std::to_string(i), nodes[next(nodes.size())]));
    for (int op = 0; op < 4000; ++op) {
        GameObject* g = nodes[next(nodes.size())];
        Transform& t = g->transform();
        const float a = static_cast<float>(next(200)) - 100;
        switch (next(7)) {
            case 0: t.setLocalPosition({a, a * 0.5f, -a}); break;
            case 1: t.setLocalRotation(Quaternion::Euler(a, a * 2, a * 0.25f)); break;
            case 2: t.setLocalScale({1 + a / 400, 1, 1 - a / 400}); break;
            case 3: t.setPositionAndRotation({a, 1, a}, Quaternion::Euler(0, a, 0)); break;
            case 4: {
                GameObject* to = nodes[next(nodes.size())];
                bool under = false;
                for (GameObject* p = to; p; p = p->parent()) under = under || p == g;
                if (!under) g->setParent(to, next(2) == 0);
                break;
            }
            default: {
                const World3 fresh = worldFromLocals(t);
                ASSERT_EQ(t.position(), fresh.position) << "read " << op;
                ASSERT_EQ(t.rotation(), fresh.rotation) << "read " << op;
                ASSERT_EQ(t.lossyScale(), fresh.scale) << "read " << op;
            }
        }
    }
}

// Placing and turning at once leaves the very values that placing and then turning leave.
TEST_F(TransformTest, PlacingAndTurningAtOnceMatchesPlacingThenTurning) {
    GameObject* parent = GameObject::create("parent");
    parent->transform().setLocalPosition({3, -2, 7});
    parent->transform().setLocalRotation(Quaternion::Euler(10, 75, -20));
    parent->transform().setLocalScale({2, 0.5f, 1.5f});
    for (GameObject* above : {static_cast<GameObject*>(nullptr), parent}) {
        GameObject* one = GameObject::create("one", above);
        GameObject* two = GameObject::create("two", above);
        const Vector3 at{1.25f, -4, 9.5f};
        const Quaternion turn = Quaternion::Euler(33, -140, 5);
        one->transform().setPosition(at);
        one->transform().setRotation(turn);
        two->transform().setPositionAndRotation(at, turn);
        EXPECT_EQ(two->transform().localPosition(), one->transform().localPosition());
        EXPECT_EQ(two->transform().localRotation(), one->transform().localRotation());
        EXPECT_EQ(two->transform().position(), one->transform().position());
        EXPECT_EQ(two->transform().rotation(), one->transform().rotation());
    }
}
}  // namespace

namespace {
// Moves its transform to where the light is when asked, counting the asks.
struct FollowLight final : Placer {
    GameObject* light = nullptr;
    int asked = 0;
    void place(Transform& t) override {
        ++asked;
        t.setPosition(light->transform().position() + Vector3{0, 1, 0});
    }
};

struct PlacedCase {
    const char* name;
    // What looks at the placed object, or at what is below it.
    void (*look)(GameObject* placed, GameObject* child);
};

void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

class PlacedTransformTest : public TransformTest, public ::testing::WithParamInterface<PlacedCase> {};

// An owed place is made before anything sees the transform, once, from where things are then.
TEST_P(PlacedTransformTest, AnOwedPlaceIsMadeOnceBeforeTheFirstLook) {
    GameObject* light = GameObject::create("light");
    GameObject* placed = GameObject::create("placed");
    GameObject* child = GameObject::create("child", placed);
    FollowLight placer;
    placer.light = light;
    placed->transform().setPlacer(&placer);
    expectNear(placed->transform().position(), {0, 0, 0});

    light->transform().setPosition({3, 0, 5});
    placed->transform().owePlacement();
    light->transform().setPosition({4, 0, 5});  // the place is made from where the light is at the look
    EXPECT_EQ(placer.asked, 0);
    GetParam().look(placed, child);
    EXPECT_EQ(placer.asked, 1);
    expectNear(placed->transform().position(), {4, 1, 5});
    expectNear(child->transform().position(), {4, 1, 5});
    GetParam().look(placed, child);
    EXPECT_EQ(placer.asked, 1);  // made once until owed again
}

INSTANTIATE_TEST_SUITE_P(
    Looks, PlacedTransformTest,
    ::testing::Values(PlacedCase{"position", [](GameObject* p, GameObject*) { (void)p->transform().position(); }},
                      PlacedCase{"rotation", [](GameObject* p, GameObject*) { (void)p->transform().rotation(); }},
                      PlacedCase{"localPosition", [](GameObject* p, GameObject*) { (void)p->transform().localPosition(); }},
                      PlacedCase{"localRotation", [](GameObject* p, GameObject*) { (void)p->transform().localRotation(); }},
                      PlacedCase{"localScale", [](GameObject* p, GameObject*) { (void)p->transform().localScale(); }},
                      PlacedCase{"TransformPoint", [](GameObject* p, GameObject*) { (void)p->transform().TransformPoint({}); }},
                      PlacedCase{"a child's position", [](GameObject*, GameObject* c) { (void)c->transform().position(); }},
                      PlacedCase{"a new parent", [](GameObject* p, GameObject*) { p->setParent(GameObject::create("holder")); }}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(TransformTest, AWriteToAnOwedTransformLandsOnTheMadePlace) {
    GameObject* light = GameObject::create("light");
    GameObject* placed = GameObject::create("placed");
    FollowLight placer;
    placer.light = light;
    placed->transform().setPlacer(&placer);
    light->transform().setPosition({2, 0, 0});

    placed->transform().owePlacement();
    placed->transform().setLocalRotation(Quaternion::Euler(0, 90, 0));  // the owed place first, then the turn
    EXPECT_EQ(placer.asked, 1);
    expectNear(placed->transform().position(), {2, 1, 0});
    expectNear(placed->transform().forward(), {1, 0, 0});

    placed->transform().owePlacement();
    placed->transform().setPosition({9, 9, 9});  // a later write wins over the owed place
    EXPECT_EQ(placer.asked, 2);
    expectNear(placed->transform().position(), {9, 9, 9});

    // Without a placer nothing is owed, and letting go drops what was.
    placed->transform().owePlacement();
    placed->transform().setPlacer(nullptr);
    placed->transform().owePlacement();
    expectNear(placed->transform().position(), {9, 9, 9});
    EXPECT_EQ(placer.asked, 2);
}
}  // namespace
