#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Object.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
// Counts the look-ups that walk the world, through a type only this test makes.
class Sought : public Component {};

class InstanceSlotTest : public testsupport::EngineFixture {};

// A miss is kept while nothing that could be found appears; a new component or an object that
// comes active ends it, and the look-up finds what is there as before.
TEST_F(InstanceSlotTest, AMissLastsUntilSomethingFindableAppears) {
    InstanceSlot<Sought> slot;
    EXPECT_EQ(slot.get(), nullptr);
    const uint64_t missed = Findable::epoch;
    step(3);
    EXPECT_EQ(slot.get(), nullptr);
    EXPECT_EQ(Findable::epoch, missed);  // quiet frames do not end the miss

    GameObject* hidden = GameObject::create("hidden");
    hidden->SetActive(false);
    Sought* inside = hidden->AddComponent<Sought>();
    EXPECT_EQ(slot.get(), nullptr);  // on an inactive object: not found, as before
    hidden->SetActive(true);
    EXPECT_EQ(slot.get(), inside);

    Destroy(hidden);
    EXPECT_EQ(slot.get(), nullptr);
    Sought* fresh = GameObject::create("fresh")->AddComponent<Sought>();
    EXPECT_EQ(slot.get(), fresh);
}

TEST_F(InstanceSlotTest, SetAndClearForgetAMiss) {
    InstanceSlot<Sought> slot;
    EXPECT_EQ(slot.get(), nullptr);
    Sought* s = GameObject::create("s")->AddComponent<Sought>();
    slot.clear();
    EXPECT_EQ(slot.get(), s);
    slot.set(nullptr);
    EXPECT_EQ(slot.get(), s);
}

GameObject* camera(const char* name, const char* tag) {
    GameObject* g = GameObject::create(name);
    g->tag = tag;
    g->AddComponent<Camera>();
    return g;
}

// The main camera is the enabled one of the first active object tagged "MainCamera", whichever
// way cameras come and go.
TEST_F(InstanceSlotTest, TheMainCameraFollowsTagsAndSwitches) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* side = camera("side", "Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* first = camera("first", "MainCamera");
    GameObject* second = camera("second", "MainCamera");
    EXPECT_EQ(Camera::main(), first->GetComponent<Camera>());
    first->GetComponent<Camera>()->setEnabled(false);
    EXPECT_EQ(Camera::main(), second->GetComponent<Camera>());
    second->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    side->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), side->GetComponent<Camera>());
    first->GetComponent<Camera>()->setEnabled(true);
    EXPECT_EQ(Camera::main(), side->GetComponent<Camera>());  // the earlier of the two in the scene
    DestroyImmediate(side);
    EXPECT_EQ(Camera::main(), first->GetComponent<Camera>());
}
}  // namespace
