/*
 * Checks when a handle stops giving its object: at the moment of the mark by Destroy, not at the
 * frame step that follows. Raw pointers are kept beside the handles so the two can be compared,
 * for whole objects, for a single component and for slots taken again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Object.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
class Marker : public Component {};

class HandleTest : public testsupport::EngineFixture {};

TEST_F(HandleTest, AHandleReadsNoneOnceItsObjectIsMarkedEvenWhenMadeAfterwards) {
    GameObject* g = GameObject::create("g");
    Marker* m = g->AddComponent<Marker>();
    Handle<GameObject> before(g);
    Handle<Marker> part(m);
    Destroy(g);
    EXPECT_FALSE(before);
    EXPECT_FALSE(part);
    EXPECT_FALSE(Handle<GameObject>(g)) << "made from the raw pointer after the mark";
    EXPECT_FALSE(Handle<Marker>(m));
    // Reads through the raw pointer, so it has to come before step(), while the marked object is
    // still in memory.
    EXPECT_FALSE(Object::alive(g->handleSlot(), g->handleGeneration()));
    step();
    EXPECT_FALSE(before);
}

TEST_F(HandleTest, AReusedSlotDoesNotReviveOldHandles) {
    std::vector<Handle<GameObject>> old;
    for (int round = 0; round < 3; ++round) {
        std::vector<GameObject*> made;
        for (int i = 0; i < 5000; ++i) made.push_back(GameObject::create("n"));
        // Rounds two and three check the previous round's 5000 handles while 5000 new objects are
        // live and may hold the same slots.
        for (auto& h : old) EXPECT_FALSE(h);
        old.clear();
        for (GameObject* g : made) {
            old.emplace_back(g);
            EXPECT_EQ(old.back().get(), g);
            DestroyImmediate(g);
        }
    }
    for (auto& h : old) EXPECT_FALSE(h);
}

TEST_F(HandleTest, AComponentDestroyedAloneLeavesItsObjectReachable) {
    GameObject* g = GameObject::create("g");
    Handle<Marker> part(g->AddComponent<Marker>());
    Handle<GameObject> whole(g);
    Destroy(part.get());
    EXPECT_FALSE(part);
    EXPECT_EQ(whole.get(), g);
    step();
    EXPECT_EQ(whole.get(), g);
    EXPECT_EQ(g->GetComponent<Marker>(), nullptr);
}
}  // namespace
