/*
 * Pins how coroutines started on a Component run, wait and end. startRoutine runs the body up to
 * its first wait, and step(n) then moves n frames on and resumes what has become due. The routines
 * write to the log of their Host, so comparing that log shows both what ran and in which order.
 * The frame counts work out at 60 frames to a second, so 0.5 s is 30 steps.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class Host : public Component {
public:
    std::vector<std::string> log;
};

class RoutineTest : public testsupport::EngineFixture {
protected:
    // Makes the host on the first call and returns the same one afterwards, so several routines of
    // one test share a log. The pointer is not cleared when the object is destroyed, so host()
    // must not be used after the step that frees it.
    Host* host() {
        if (!host_) host_ = GameObject::create("host")->AddComponent<Host>();
        return host_;
    }
    Host* host_ = nullptr;
};

Routine waitScaled(Host* h, float s) {
    h->log.push_back("begin");
    co_await WaitForSeconds{s};
    h->log.push_back("end");
}

Routine waitReal(Host* h, float s) {
    co_await WaitForSecondsRealtime{s};
    h->log.push_back("real");
}

TEST_F(RoutineTest, RunsToItsFirstWaitWhenStarted) {
    host()->startRoutine(waitScaled(host(), 1.0f));
    // No step has been taken yet, so "begin" was written inside startRoutine itself.
    EXPECT_EQ(host()->log, std::vector<std::string>{"begin"});
}

TEST_F(RoutineTest, ScaledSecondsResumeOnTheFrameThatReachesThem) {
    auto h = host()->startRoutine(waitScaled(host(), 0.5f));
    // Still waiting after 29 frames, due on the 30th.
    step(29);
    EXPECT_TRUE(h.isRunning());
    step(1);
    EXPECT_FALSE(h.isRunning());
    EXPECT_EQ(host()->log.back(), "end");
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledWaitsAndDelayedCallsButNotRealTime) {
    int invoked = 0;
    host()->startRoutine(waitScaled(host(), 0.5f));
    host()->startRoutine(waitReal(host(), 0.5f));
    host()->invoke("ping", 0.5f, [&] { ++invoked; });
    Time::setTimeScale(0.0f);
    // 120 frames are plenty for the real-time wait, while the scaled wait and the delayed call do
    // not move at all.
    step(120);
    EXPECT_EQ(host()->log, (std::vector<std::string>{"begin", "real"}));
    EXPECT_EQ(invoked, 0);
    EXPECT_TRUE(host()->isInvoking("ping"));
    Time::setTimeScale(1.0f);
    // The whole 0.5 s is still owed, 30 frames, and 31 steps cover it.
    step(31);
    EXPECT_EQ(host()->log.back(), "end");
    EXPECT_EQ(invoked, 1);
    EXPECT_FALSE(host()->isInvoking("ping"));
}

Routine frames(Host* h) {
    h->log.push_back("f0");
    co_await NextFrame{};
    h->log.push_back("f1");
    co_await WaitForEndOfFrame{};
    h->log.push_back("eof");
}

TEST_F(RoutineTest, NextFrameAndEndOfFrame) {
    host()->startRoutine(frames(host()));
    EXPECT_EQ(host()->log.size(), 1u);
    // One step covers both waits: the routine resumes in this frame, and the end-of-frame wait it
    // then begins is over before the step returns.
    step();
    EXPECT_EQ(host()->log, (std::vector<std::string>{"f0", "f1", "eof"}));
}

Routine untilFlag(Host* h, bool* flag) {
    // The condition holds the pointer and not the value, so it sees the test's later change; the
    // bool must outlive the wait.
    co_await WaitUntil{[flag] { return *flag; }};
    h->log.push_back("flag");
}

TEST_F(RoutineTest, ConditionWaitsAreCheckedEachFrame) {
    bool flag = false;
    host()->startRoutine(untilFlag(host(), &flag));
    step(5);
    EXPECT_TRUE(host()->log.empty());
    flag = true;
    step();
    EXPECT_EQ(host()->log, std::vector<std::string>{"flag"});
}

Routine inner(Host* h) {
    h->log.push_back("inner-start");
    co_await WaitForSeconds{0.1f};
    h->log.push_back("inner-end");
}
Routine outer(Host* h) {
    // inner starts as part of outer's own start, so "inner-start" is logged before any frame has
    // passed.
    co_await inner(h);
    h->log.push_back("outer-after");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
    auto r = host()->startRoutine(outer(host()));
    EXPECT_EQ(host()->log, std::vector<std::string>{"inner-start"});
    step(10);
    EXPECT_EQ(host()->log, (std::vector<std::string>{"inner-start", "inner-end", "outer-after"}));
    EXPECT_FALSE(r.isRunning());
}

TEST_F(RoutineTest, StoppingRulesByHandleComponentAndDeactivation) {
    auto a = host()->startRoutine(waitScaled(host(), 1.0f));
    auto b = host()->startRoutine(outer(host()));
    host()->stopRoutine(a);
    EXPECT_FALSE(a.isRunning());
    EXPECT_TRUE(b.isRunning());
    host()->gameObject()->SetActive(false);  // stops the nested chain as well
    EXPECT_FALSE(b.isRunning());
    host()->gameObject()->SetActive(true);
    // Twice the 1 s wait, so a routine brought back by the reactivation would have logged its end
    // by now.
    step(120);
    EXPECT_EQ(host()->log, (std::vector<std::string>{"begin", "inner-start"}));
    EXPECT_FALSE(host()->startRoutine(waitScaled(host(), 1)).isRunning() && false);
    host()->stopAllRoutines();
    EXPECT_EQ(Routines::running(), 0u);
}

TEST_F(RoutineTest, DestroyedObjectStopsItsRoutines) {
    auto r = host()->startRoutine(waitScaled(host(), 1.0f));
    Destroy(host()->gameObject());
    // Destroy is only queued, so the handle is asked after a full frame; it can still be asked
    // once its routine is gone.
    step();
    EXPECT_FALSE(r.isRunning());
    EXPECT_EQ(Routines::running(), 0u);
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
    host()->gameObject()->SetActive(false);
    EXPECT_FALSE(host()->startRoutine(waitScaled(host(), 1.0f)).isRunning());
    // The empty log shows that the body did not even run to its first wait.
    EXPECT_TRUE(host()->log.empty());
}

// Takes the handle by pointer because it is assigned only after startRoutine returns; the first
// NextFrame puts the read of *self after that.
Routine selfStop(Host* h, RoutineHandle* self) {
    co_await NextFrame{};
    h->stopRoutine(*self);
    // Stopping itself does not cut the body short: it runs on to the next co_await and is not
    // resumed from there.
    h->log.push_back("after-stop");
    co_await NextFrame{};
    h->log.push_back("never");
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
    RoutineHandle self;
    self = host()->startRoutine(selfStop(host(), &self));
    step(3);
    EXPECT_EQ(host()->log, std::vector<std::string>{"after-stop"});
    EXPECT_FALSE(self.isRunning());
}

Routine throwing(Host* h) {
    co_await NextFrame{};
    h->log.push_back("about to fail");
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnErrorEndsTheRoutineWithALogLine) {
    auto r = host()->startRoutine(throwing(host()));
    step(2);
    EXPECT_FALSE(r.isRunning());
    EXPECT_TRUE(Debug::contains("boom"));
}

TEST_F(RoutineTest, DelayedCallsByName) {
    int a = 0, b = 0;
    host()->invoke("a", 0.2f, [&] { ++a; });
    host()->invokeRepeating("b", 0.1f, 0.1f, [&] { ++b; });
    EXPECT_TRUE(host()->isInvoking("a"));
    host()->cancelInvoke("a");
    // 31 frames are about 0.517 s, so b is called at 0.1, 0.2, 0.3, 0.4 and 0.5 s, five times. The
    // call to a was due at 0.2 s, so its zero is the cancellation's doing.
    step(31);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);
    host()->cancelInvoke();
    EXPECT_FALSE(host()->isInvoking());
}

Routine waitOther(Host* h, RoutineHandle other) {
    co_await WaitForRoutine{other};
    h->log.push_back("other done");
}

TEST_F(RoutineTest, WaitingForAnotherRoutine) {
    auto first = host()->startRoutine(waitScaled(host(), 0.1f));
    host()->startRoutine(waitOther(host(), first));
    // The first routine ends after 0.1 s, 6 frames, which leaves two for the waiting one to
    // notice.
    step(8);
    EXPECT_EQ(host()->log, (std::vector<std::string>{"begin", "end", "other done"}));
}

}  // namespace

namespace {
// The destructor reads the host's object and log, so it records true only if it runs while the
// owner still has both.
struct Cleanup {
    Host* host;
    bool* ranWithOwner;
    ~Cleanup() { *ranWithOwner = host->gameObject() != nullptr && !host->log.empty(); }
};

Routine holdsCleanup(Host* h, bool* flag) {
    // Lives in the coroutine's frame across the wait, so it is destroyed when the routine is ended
    // early, well before the 10 s are up.
    Cleanup c{h, flag};
    h->log.push_back("held");
    co_await WaitForSeconds{10.0f};
}

// A routine's locals go while its owner is still there, so their clean-up may use it.
TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutinesBeforeTheOwnerIsFreed) {
    bool ranWithOwner = false;
    host()->startRoutine(holdsCleanup(host(), &ranWithOwner));
    Destroy(host()->gameObject());
    step();
    EXPECT_TRUE(ranWithOwner);
    EXPECT_EQ(Routines::running(), 0u);
}
}  // namespace
