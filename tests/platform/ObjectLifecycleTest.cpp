/*
 * Follows objects and components from creation to destruction by having a Recorder component write
 * each callback into a list that the tests compare in order. AddComponent runs awake and onEnable
 * at once, while start, the updates and queued destroys wait for step(), which plays whole frames.
 * Later tests load scenes from scratch files and use Single to see what survives a load. The list
 * is reached through a global pointer that the fixture sets and clears around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
// Null outside a LifecycleTest, in which case recorders log nothing.
std::vector<std::string>* g_calls = nullptr;

class Recorder : public Component {
public:
    // Tests that set a label after AddComponent come too late for awake and onEnable, which are
    // then logged as "r".
    std::string label = "r";
    void awake() override { log("awake"); }
    void onEnable() override { log("onEnable"); }
    void start() override { log("start"); }
    void update() override { log("update"); }
    void lateUpdate() override { log("lateUpdate"); }
    void onDisable() override { log("onDisable"); }
    void onDestroy() override { log("onDestroy"); }
    void readFields(FieldReader& r) override { r.read("label", label); }

private:
    void log(const char* what) {
        if (g_calls) g_calls->push_back(label + ":" + what);
    }
};
// Lets scene files create the component by its type name.
VANTORIA_REGISTER_COMPONENT(Recorder);

// The single-object rule: a later copy destroys itself when it wakes.
class Single : public Component {
public:
    static InstanceSlot<Single> slot;
    void awake() override {
        // Destroy only queues the object, so the return is what keeps a later copy from taking the
        // slot and surviving scene loads.
        if (slot.peek() && slot.peek() != this) {
            Destroy(gameObject());
            return;
        }
        slot.set(this);
        DontDestroyOnLoad(gameObject());
    }
};
// Static, so it outlives each test; the scene tests clear it before loading to start without an
// owner.
InstanceSlot<Single> Single::slot;
VANTORIA_REGISTER_COMPONENT(Single);

class LifecycleTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_calls = &calls;
    }
    void TearDown() override {
        // The base goes first, while the pointer still leads to a live list, so any callback it
        // runs can be logged.
        EngineFixture::TearDown();
        g_calls = nullptr;
    }
    std::vector<std::string> calls;
};

TEST_F(LifecycleTest, CallsRunInFrameOrder) {
    auto* go = GameObject::create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(calls, (std::vector<std::string>{"r:awake", "r:onEnable"}));
    // Two frames show that start runs once, before the first update, and not again.
    step(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"r:awake", "r:onEnable", "r:start", "r:update", "r:lateUpdate",
                                               "r:update", "r:lateUpdate"}));
}

TEST_F(LifecycleTest, LateUpdateComesAfterEveryUpdate) {
    for (const char* n : {"a", "b"}) {
        auto* r = GameObject::create(n)->AddComponent<Recorder>();
        r->label = n;
    }
    // Drops the awake and onEnable entries made under the default label.
    calls.clear();
    step();
    // Each phase finishes for all components before the next begins; it does not run object by
    // object.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "a:lateUpdate",
                                               "b:lateUpdate"}));
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationEnables) {
    auto* parent = GameObject::create("p");
    auto* child = GameObject::create("c", parent);
    child->AddComponent<Recorder>();
    step();
    calls.clear();
    parent->SetActive(false);
    // Switching the parent off changes the child's state in the hierarchy but not its own flag, so
    // it comes back with the parent.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    step();
    parent->SetActive(true);
    step();
    // The frame with the parent off adds nothing, and start does not run a second time.
    EXPECT_EQ(calls, (std::vector<std::string>{"r:onDisable", "r:onEnable", "r:update", "r:lateUpdate"}));
}

TEST_F(LifecycleTest, AwakeWaitsUntilTheObjectIsFirstActive) {
    auto* go = GameObject::create("a");
    // Has to come before AddComponent; on an active object awake would run right there.
    go->SetActive(false);
    go->AddComponent<Recorder>();
    step();
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"r:awake", "r:onEnable", "r:start", "r:update", "r:lateUpdate"}));
}

TEST_F(LifecycleTest, DisablingOneComponentStopsOnlyItsCalls) {
    auto* go = GameObject::create("a");
    auto* a = go->AddComponent<Recorder>();
    a->label = "a";
    auto* b = go->AddComponent<Recorder>();
    b->label = "b";
    step();
    calls.clear();
    a->setEnabled(false);
    // The object stays active, so its other component goes on as usual.
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:onDisable", "b:update", "b:lateUpdate"}));
}

TEST_F(LifecycleTest, DestroyedObjectReadsAsNoneAtOnceAndGoesAtFrameEnd) {
    auto* go = GameObject::create("a");
    auto* r = go->AddComponent<Recorder>();
    Handle<GameObject> h(go);
    Handle<Recorder> hr(r);
    step();
    calls.clear();
    Destroy(go);
    // The handles read as empty at once, although the object itself is only taken down in the next
    // step.
    EXPECT_FALSE(h);
    EXPECT_FALSE(hr);
    EXPECT_EQ(GameObject::Find("a"), nullptr);
    step();
    // No update appears: the object was already marked when the frame began.
    EXPECT_EQ(calls, (std::vector<std::string>{"r:onDisable", "r:onDestroy"}));
    // A new object in the same slot must not revive the old handle.
    GameObject::create("b");
    EXPECT_FALSE(h);
}

TEST_F(LifecycleTest, DestroyedInUpdateSkipsLaterCallsThatFrame) {
    struct Killer : Component {
        GameObject* victim = nullptr;
        void update() override { Destroy(victim); }
    };
    // Created first, so its update runs before the victim's.
    auto* killer = GameObject::create("k")->AddComponent<Killer>();
    auto* victim = GameObject::create("v");
    victim->AddComponent<Recorder>();
    killer->victim = victim;
    step();
    // The victim still gets start, because all starts come before the first update. Its update and
    // lateUpdate are skipped, and the frame's end takes it down.
    EXPECT_EQ(calls, (std::vector<std::string>{"r:awake", "r:onEnable", "r:start", "r:onDisable", "r:onDestroy"}));
}

// Destroy waits for the frame's end; an object freed before then, or a parent of it, must not
// leave it in the queue. Queued parents and children go together in either order.
TEST_F(LifecycleTest, AQueuedDestroyOfAnObjectFreedSinceIsDropped) {
    struct Case {
        const char* name;
        bool queueChildFirst;
        bool freeParentAtOnce;
    };
    for (const Case& c : {Case{"child queued, parent freed at once", true, true},
                          Case{"parent queued, then its child", false, false},
                          Case{"child queued, then its parent", true, false}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        auto* parent = GameObject::create("parent");
        auto* child = GameObject::create("child", parent);
        // Named apart from the component under test, so the two onDestroy calls can be counted
        // separately.
        child->AddComponent<Recorder>()->label = "child";
        auto* sibling = GameObject::create("sibling");
        auto* kept = sibling->AddComponent<Recorder>();
        kept->label = "component";
        step();
        calls.clear();
        // Queues just the component; its object is freed below before the queue is worked through.
        Destroy(kept);
        if (c.queueChildFirst) Destroy(child);
        if (c.freeParentAtOnce) {
            // Now the object is queued as well as its component, and the next line frees both
            // ahead of the queue.
            Destroy(kept->gameObject());
            DestroyImmediate(sibling);
            DestroyImmediate(parent);
        } else {
            Destroy(parent);
            if (!c.queueChildFirst) Destroy(child);
            DestroyImmediate(sibling);
        }
        step();
        // Exactly one means that the callback was neither lost nor run again from the leftover
        // entry.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "child:onDestroy"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "component:onDestroy"), 1);
        EXPECT_EQ(GameObject::Find("parent"), nullptr);
    }
}

TEST_F(LifecycleTest, FindingByNamePathTypeAndTag) {
    auto* root = GameObject::create("ui");
    auto* bar = GameObject::create("bottomBar", root);
    auto* dist = GameObject::create("distance", bar);
    dist->tag = "Hud";
    dist->AddComponent<Recorder>();
    // Paths given to a transform start at its children, so "ui" is left out here but needed in
    // GameObject::Find.
    EXPECT_EQ(root->transform().Find("bottomBar/distance")->gameObject(), dist);
    EXPECT_EQ(root->transform().Find("bottomBar/nothing"), nullptr);
    EXPECT_EQ(GameObject::Find("distance"), dist);
    EXPECT_EQ(GameObject::Find("ui/bottomBar/distance"), dist);
    EXPECT_EQ(GameObject::FindWithTag("Hud"), dist);
    EXPECT_EQ(FindObjectOfType<Recorder>()->gameObject(), dist);
    // Only the parent is switched off; the object below is hidden from searches through it, unless
    // inactive ones are asked for.
    bar->SetActive(false);
    EXPECT_EQ(GameObject::Find("distance"), nullptr);
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_NE(root->transform().Find("bottomBar/distance"), nullptr);  // paths see inactive children
}

TEST_F(LifecycleTest, WorldTransformFollowsParents) {
    auto* p = GameObject::create("p");
    p->transform().setLocalPosition({10, 0, 0});
    p->transform().setLocalRotation(Quaternion::Euler(0, 90, 0));
    auto* c = GameObject::create("c", p);
    c->transform().setLocalPosition({0, 0, 1});
    Vector3 w = c->transform().position();
    // The parent's quarter turn about y carries the child's local +z onto +x, so x is 10 + 1 = 11
    // and z is 0.
    EXPECT_NEAR(w.x, 11, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // With true the world position is kept, so without a parent the local position becomes that
    // same 11.
    c->setParent(nullptr, true);
    EXPECT_NEAR(c->transform().localPosition().x, 11, 1e-5);
}

TEST_F(LifecycleTest, SiblingOrderCanBeChanged) {
    auto* p = GameObject::create("p");
    auto* a = GameObject::create("a", p);
    auto* b = GameObject::create("b", p);
    // In creation order a is 0 and b is 1; the move swaps them.
    b->transform().SetAsFirstSibling();
    EXPECT_EQ(b->siblingIndex(), 0);
    EXPECT_EQ(a->siblingIndex(), 1);
    EXPECT_EQ(p->transform().GetChild(0)->gameObject(), b);
}

class SceneFlowTest : public LifecycleTest {};

TEST_F(SceneFlowTest, SceneLoadKeepsSurvivorsAndDropsTheRest) {
    useScratchAssets();
    // Both scenes hold an App with a Single, so loading the second one wakes a copy beside the
    // survivor.
    writeAsset("scenes/one.json", R"({"objects":[
        {"name":"App","components":[{"type":"Single"}]},
        {"name":"Menu","components":[{"type":"Recorder","label":"menu"}]}]})");
    writeAsset("scenes/two.json", R"({"objects":[
        {"name":"App","components":[{"type":"Single"}]},
        {"name":"Race","components":[{"type":"Recorder","label":"race"}]}]})");
    Single::slot.clear();
    ASSERT_TRUE(SceneManager::loadSceneNow("one"));
    GameObject* app = GameObject::Find("App");
    ASSERT_NE(app, nullptr);
    step();
    SceneManager::LoadScene("two");
    EXPECT_NE(GameObject::Find("Menu"), nullptr);  // the load waits for the frame's end
    step();
    EXPECT_EQ(SceneManager::activeSceneName(), "two");
    EXPECT_EQ(GameObject::Find("Menu"), nullptr);
    EXPECT_NE(GameObject::Find("Race"), nullptr);
    // One more frame, so that the destroy the copy asked for while waking has been carried out.
    step();
    // The survivor stays; the second copy in scene two destroyed itself.
    EXPECT_EQ(Single::slot.peek()->gameObject(), app);
    EXPECT_EQ(FindObjectsOfType<Single>().size(), 1u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "menu:onDestroy"), calls.end());
    Single::slot.clear();
}

}  // namespace

// The end of a process tears the world down as a reset does, survivors included, and the engine
// can still start over after it.
TEST_F(SceneFlowTest, ShutdownRunsEveryDestroyCallbackAndLeavesAnEmptyWorld) {
    useScratchAssets();
    // App is listed first but has marked itself to survive loads, which decides its place in the
    // teardown below.
    writeAsset("scenes/one.json", R"({"objects":[
        {"name":"App","components":[{"type":"Single"},{"type":"Recorder","label":"app"}]},
        {"name":"Menu","children":[{"name":"Row","components":[{"type":"Recorder","label":"row"}]}]}]})");
    Single::slot.clear();
    ASSERT_TRUE(SceneManager::loadSceneNow("one"));
    step();
    // A handle, not a pointer, since it is asked again after the object is gone.
    Handle<GameObject> row(GameObject::Find("Menu/Row"));
    ASSERT_TRUE(row.get());
    calls.clear();
    Engine::shutdown();
    // The scene's own objects go first and the survivors last, although App was created before
    // Menu.
    EXPECT_EQ(calls, (std::vector<std::string>{"row:onDisable", "row:onDestroy", "app:onDisable", "app:onDestroy"}))
        << "in the order a reset tears down";
    EXPECT_FALSE(row.get());
    EXPECT_EQ(GameObject::Find("App"), nullptr);
    EXPECT_TRUE(FindObjectsOfType<Recorder>().empty());
    // The App loaded next must find the slot free, or it could take itself for a copy.
    Single::slot.clear();
    ASSERT_TRUE(SceneManager::loadSceneNow("one"));
    EXPECT_NE(GameObject::Find("Menu/Row"), nullptr);
}
