#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/World.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
std::vector<std::string>* g_log = nullptr;

// Logs its calls; a test can hang work on its start or update.
class Step : public Component {
public:
    std::string label;
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    void start() override {
        g_log->push_back(label + ":start");
        if (onStart) onStart();
    }
    void update() override {
        g_log->push_back(label + ":update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { g_log->push_back(label + ":late"); }
    void rest(bool idle) { setIdle(idle); }
};

class UpdateOnly : public Component {
public:
    void update() override {}
};
class FromUpdateOnly : public UpdateOnly {
public:
    void lateUpdate() override {}
};
class NoPasses : public Component {
public:
    void awake() override {}
};

class FramePassesTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_log = &log;
    }
    void TearDown() override {
        EngineFixture::TearDown();
        g_log = nullptr;
    }
    Step* make(const std::string& label, bool active = true) {
        GameObject* g = GameObject::create(label);
        g->SetActive(active);
        Step* s = g->AddComponent<Step>();
        s->label = label;
        return s;
    }
    std::vector<std::string> log;
};

TEST_F(FramePassesTest, OnlyTheCallsATypeHasAreMade) {
    EXPECT_EQ(Component::passesOf<Step>(), Component::kAllPasses);
    EXPECT_EQ(Component::passesOf<UpdateOnly>(), Component::kUpdate);
    EXPECT_EQ(Component::passesOf<FromUpdateOnly>(), Component::kUpdate | Component::kLateUpdate);
    EXPECT_EQ(Component::passesOf<NoPasses>(), 0);

    GameObject::create("idle")->AddComponent<NoPasses>();
    GameObject::create("mover")->AddComponent<UpdateOnly>();
    step();
    EXPECT_EQ(World::get().updates.size(), 1u);
    EXPECT_EQ(World::get().lateUpdates.size(), 0u);
}

TEST_F(FramePassesTest, PassesKeepCreationOrderWhateverOrderThingsWake) {
    make("a", false);
    make("b", false);
    make("c", false);
    for (const char* name : {"c", "a", "b"}) {
        // Inactive objects are not found by name; wake them through the world's roots.
        for (auto& r : World::get().active.roots)
            if (r->name == name) r->SetActive(true);
    }
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:start", "b:start", "c:start", "a:update", "b:update", "c:update", "a:late",
                                             "b:late", "c:late"}));
}

TEST_F(FramePassesTest, AComponentWokenDuringAPassIsCalledThereOnlyWhenItComesLater) {
    Step* a = make("a");
    Step* b = make("b");
    Step* c = make("c");
    step();
    b->setEnabled(false);
    log.clear();

    // Woken by an earlier component: called in the same pass.
    a->onUpdate = [b] { b->setEnabled(true); };
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "b:update", "c:update", "a:late", "b:late", "c:late"}));

    // Woken by a later one: its update waits for the next frame, its late update does not.
    a->onUpdate = nullptr;
    b->setEnabled(false);
    c->onUpdate = [b] { b->setEnabled(true); };
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "c:update", "a:late", "b:late", "c:late"}));
}

TEST_F(FramePassesTest, AnIdleComponentIsPassedByAndKeepsItsPlaceWhenItWakes) {
    Step* a = make("a");
    Step* b = make("b");
    make("c");
    b->rest(true);
    step();
    // Idle from the first frame: still started, only the two passes skip it.
    EXPECT_EQ(log, (std::vector<std::string>{"a:start", "b:start", "c:start", "a:update", "c:update", "a:late", "c:late"}));

    // Switched off and on while idle, it stays idle.
    b->setEnabled(false);
    b->setEnabled(true);
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "c:update", "a:late", "c:late"}));

    // Woken by an earlier component: called in its own place in the same pass.
    a->onUpdate = [b] { b->rest(false); };
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "b:update", "c:update", "a:late", "b:late", "c:late"}));

    // Gone idle during the update pass, its late update is skipped too.
    a->onUpdate = [b] { b->rest(true); };
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "c:update", "a:late", "c:late"}));
}

TEST_F(FramePassesTest, AComponentSwitchedOffDuringAPassIsSkipped) {
    Step* a = make("a");
    Step* b = make("b");
    make("c");
    step();
    log.clear();
    a->onUpdate = [b] { b->setEnabled(false); };
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "c:update", "a:late", "c:late"}));
}

TEST_F(FramePassesTest, StartsMadeDuringTheStartPassFollowCreationOrder) {
    Step* early = make("early", false);
    Step* a = make("a");
    a->onStart = [early] {
        // Created before the one starting now: starts on the next frame.
        early->gameObject()->SetActive(true);
        // Created now: starts in this pass.
        GameObject* g = GameObject::create("made");
        g->AddComponent<Step>()->label = "made";
    };
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:start", "made:start", "a:update", "made:update", "a:late", "made:late"}));
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"early:start", "early:update", "a:update", "made:update", "early:late",
                                             "a:late", "made:late"}));
}

TEST_F(FramePassesTest, ADestroyedComponentLeavesThePassesAtOnce) {
    Step* a = make("a");
    Step* b = make("b");
    step();
    log.clear();
    a->onUpdate = [h = Handle<Step>(b)] {
        if (Step* s = h.get()) Destroy(s->gameObject());
    };
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "a:late"}));
    log.clear();
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "a:late"}));
    EXPECT_EQ(World::get().updates.size(), 1u);
}

}  // namespace
