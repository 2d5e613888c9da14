#include <gtest/gtest.h>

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
