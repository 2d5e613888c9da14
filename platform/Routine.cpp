/*
 * Runs coroutines and delayed calls for components on one shared scheduler. Routines::start gives
 * a coroutine a runner and resumes it up to its first wait; a wait only records in the runner what
 * it waits for, and resumeDue or resumeEndOfFrame resumes it once that is over. A routine awaited
 * inside another is pushed on the same runner's stack, so a stop ends the whole chain. Delayed
 * calls sit in a separate list that runDueInvokes works through. Callbacks can change both lists
 * in mid-pass, so the passes walk by index and remove entries at the end.
 */
#include "platform/Routine.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Time.h"

namespace engine {

namespace {
struct SchedulerState {
    std::vector<std::shared_ptr<RoutineRunner>> runners;
    uint64_t nextId = 0;
    struct Invoke {
        engine::Handle<Component> owner;
        const Component* ownerRaw;
        std::string name;
        double due;
        float rate;  // <= 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::vector<std::shared_ptr<Invoke>> invokes;
};
SchedulerState& sched() {
    // Allocated once and not deleted, so it can still be reached while other statics are destroyed
    // at exit.
    static SchedulerState* s = new SchedulerState;
    return *s;
}

void reportError(RoutineRunner& r, std::exception_ptr e) {
    std::string what = "unknown error";
    // An exception_ptr is read by throwing it again; a type outside std::exception keeps the text
    // "unknown error".
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        what = ex.what();
    } catch (...) {
    }
    Component* c = r.owner.get();
    Debug::LogError("Routine on '" + (c && c->gameObject() ? c->gameObject()->name : std::string("?")) +
                    "' stopped by an error: " + what);
}

// Resumes the innermost frame; when a frame ends, control passes back to its parent inside
// the final awaiter, so one resume runs until the chain waits again or ends.
void resume(RoutineRunner& r) {
    if (r.done || r.stack.empty()) return;
    // While this is set, destroyFrames only records a stop, because destroying a coroutine that is
    // executing is undefined; the frames go at the end of this function instead.
    r.running = true;
    r.wait = WaitKind::None;
    r.stack.back().resume();
    r.running = false;
    // Errors surface in the frame that threw; the whole chain ends with it.
    for (auto& h : r.stack)
        if (h.done() && h.promise().error) {
            // Ended children have already left the stack and passed their error to the parent,
            // which may catch it; an error found here got past the outermost frame.
            reportError(r, h.promise().error);
            r.stopRequested = true;
            break;
        }
    if (r.stack.size() == 1 && r.stack.front().done()) {
        if (r.stack.front().promise().error && !r.stopRequested) reportError(r, r.stack.front().promise().error);
        r.stopRequested = true;
    }
    if (r.stopRequested) r.destroyFrames();
}

// Time waits compare a clock with until: 1.5 seconds begun at 2.0 are due once the clock reads
// 3.5. NextFrame and Condition need a later frame number, so a wait begun in frame 10 is looked at
// from frame 11 on.
bool isDue(const RoutineRunner& r) {
    switch (r.wait) {
        case WaitKind::ScaledSeconds: return Time::timeDouble() >= r.until;
        case WaitKind::RealSeconds: return Time::unscaledTimeDouble() >= r.until;
        case WaitKind::NextFrame: return Time::frameCount() > r.frame;
        case WaitKind::Condition: return Time::frameCount() > r.frame && r.condition();
        case WaitKind::EndOfFrame: return false;
        case WaitKind::None: return false;
    }
    return false;
}
}  // namespace

void RoutineRunner::destroyFrames() {
    // Set even when the frames must wait, so handles read as finished and the passes skip this
    // runner from here on.
    done = true;
    if (running) { stopRequested = true; return; }
    // Innermost first: a parent's frame may own the child's routine object.
    while (!stack.empty()) {
        auto h = stack.back();
        stack.pop_back();
        h.destroy();
    }
    condition = nullptr;
}

// Returning a handle resumes that coroutine directly, so the parent goes on within the same resume
// call. The outermost frame has no continuation; the no-op handle gives control back to resume,
// which finds the frame done.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto cont = h.promise().continuation;
    if (cont) {
        RoutineRunner* r = h.promise().runner;
        // The child's frame stays until the parent destroys its awaiting Routine object.
        if (r && !r->stack.empty() && r->stack.back() == h) r->stack.pop_back();
        return cont;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    RoutineRunner* r = parent.promise().runner;
    // The runner owns the child's frame from here, so a stop can tear down the whole chain.
    child_ = h_;
    // With h_ empty, ~Routine leaves the frame alone; it is destroyed through child_ in
    // await_resume, or by destroyFrames when the chain is stopped.
    h_ = {};
    child_.promise().runner = r;
    child_.promise().continuation = parent;
    if (r) r->stack.push_back(child_);
    return child_;
}

void Routine::await_resume() {
    auto c = child_;
    child_ = {};
    if (!c) return;
    // The error lives in the child's promise, so it is copied out before destroy frees the frame.
    // Throwing it afterwards lets the parent catch it at its co_await.
    auto e = c.promise().error;
    c.destroy();
    if (e) std::rethrow_exception(e);
}

// The runner is set before a frame first runs, by start for the outermost and by the parent's
// await for a child, so the waits use it unchecked.
void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::ScaledSeconds;
    r->until = Time::timeDouble() + seconds;
    r->frame = Time::frameCount();
}
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::RealSeconds;
    r->until = Time::unscaledTimeDouble() + seconds;
    r->frame = Time::frameCount();
}
void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::NextFrame;
    r->frame = Time::frameCount();
}
void WaitForEndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::EndOfFrame;
    r->frame = Time::frameCount();
}
void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::Condition;
    r->condition = condition;
    r->frame = Time::frameCount();
}
void WaitWhile::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::Condition;
    auto c = condition;
    r->condition = [c] { return !c(); };
    r->frame = Time::frameCount();
}
void WaitForRoutine::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto* r = h.promise().runner;
    r->wait = WaitKind::Condition;
    auto other = handle;
    // The handle holds a weak pointer, so waiting does not keep the other runner alive; one that
    // is gone counts as finished.
    r->condition = [other] { return !other.isRunning(); };
    r->frame = Time::frameCount();
}

// Takes the routine by value, so when the owner is refused the unstarted frame is destroyed with
// the parameter. After release the runner's stack owns it.
RoutineHandle Routines::start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy() || owner->isDestroyed()) {
        Debug::LogWarning("Routine could not be started on '" +
                          (owner && owner->gameObject() ? owner->gameObject()->name : std::string("?")) +
                          "' because the object is inactive");
        return {};
    }
    auto r = std::make_shared<RoutineRunner>();
    auto& s = sched();
    r->id = ++s.nextId;
    r->owner.reset(owner);
    r->ownerRaw = owner;
    auto h = routine.release();
    h.promise().runner = r.get();
    r->stack.push_back(h);
    // Listed before the first resume, so a stopAll called by the routine itself finds it.
    s.runners.push_back(r);
    RoutineHandle handle{r};
    resume(*r);  // runs until its first wait, like a plain call
    // Already reads as finished if the routine ended without waiting.
    return handle;
}

void Routines::stop(const RoutineHandle& h) {
    if (auto r = h.runner()) r->destroyFrames();
}

void Routines::stopAll(const Component* owner) {
    for (auto& r : sched().runners)
        if (!r->done && r->ownerRaw == owner) r->destroyFrames();
}

void Routines::resumeDue() {
    auto& s = sched();
    // Routines started during the pass lie beyond n and are left for the next one; the second
    // bound covers a clear() that empties the list.
    size_t n = s.runners.size();
    for (size_t i = 0; i < n && i < s.runners.size(); ++i) {
        // Copying the pointer keeps the runner alive if the list is reallocated or cleared while
        // it runs.
        auto r = s.runners[i];
        if (r->done) continue;
        if (!r->owner) { r->destroyFrames(); continue; }
        if (isDue(*r)) resume(*r);
    }
    // A runner stopped while it is still running stays, since the resume call that is executing it
    // has yet to destroy its frames.
    std::erase_if(s.runners, [](const std::shared_ptr<RoutineRunner>& r) { return r->done && !r->running; });
}

// Visits a runner once per call, so one that awaits the end of the frame again is resumed by the
// next call. Finished runners stay listed until resumeDue removes them.
void Routines::resumeEndOfFrame() {
    auto& s = sched();
    size_t n = s.runners.size();
    for (size_t i = 0; i < n && i < s.runners.size(); ++i) {
        auto r = s.runners[i];
        if (r->done) continue;
        if (!r->owner) { r->destroyFrames(); continue; }
        if (r->wait == WaitKind::EndOfFrame) resume(*r);
    }
}

size_t Routines::running() {
    size_t n = 0;
    for (auto& r : sched().runners)
        if (!r->done) ++n;
    return n;
}

void Routines::clear() {
    auto& s = sched();
    for (auto& r : s.runners) r->destroyFrames();
    s.runners.clear();
    s.invokes.clear();
}

void Routines::invoke(Component* owner, const std::string& name, float delay, float rate, std::function<void()> fn) {
    auto inv = std::make_shared<SchedulerState::Invoke>();
    inv->owner.reset(owner);
    inv->ownerRaw = owner;
    inv->name = name;
    // At time 10 a delay of 2 with rate 0.5 is due at 12, then 12.5, 13 and so on; a negative
    // delay counts as zero.
    inv->due = Time::timeDouble() + std::max(0.0f, delay);
    inv->rate = rate;
    inv->fn = std::move(fn);
    sched().invokes.push_back(std::move(inv));
}

// Only marks the entries, because a callback may call it while runDueInvokes walks the list; that
// pass drops them at its end.
void Routines::cancelInvoke(const Component* owner, const std::string* name) {
    for (auto& i : sched().invokes)
        if (i->ownerRaw == owner && (!name || i->name == *name)) i->cancelled = true;
}

bool Routines::isInvoking(const Component* owner, const std::string* name) {
    for (auto& i : sched().invokes)
        if (!i->cancelled && i->ownerRaw == owner && i->owner && (!name || i->name == *name)) return true;
    return false;
}

void Routines::runDueInvokes() {
    auto& s = sched();
    double now = Time::timeDouble();
    size_t n = s.invokes.size();
    for (size_t i = 0; i < n && i < s.invokes.size(); ++i) {
        auto inv = s.invokes[i];
        if (inv->cancelled || !inv->owner) { inv->cancelled = true; continue; }
        if (inv->due > now) continue;
        // Set before the call, so a callback can cancel its own repetition and a single call no
        // longer counts as invoking. The step starts from the old due time, not from now: due at
        // 12 with rate 0.5 and run at 13.2, it moves to 12.5 and runs again in the next pass, one
        // call per pass until it has caught up.
        if (inv->rate > 0) inv->due += inv->rate;
        else inv->cancelled = true;
        inv->fn();
    }
    std::erase_if(s.invokes, [](const std::shared_ptr<SchedulerState::Invoke>& i) { return i->cancelled; });
}

// ---- component conveniences

RoutineHandle Component::startRoutine(Routine routine) { return Routines::start(this, std::move(routine)); }
void Component::stopRoutine(const RoutineHandle& handle) { Routines::stop(handle); }
void Component::stopAllRoutines() { Routines::stopAll(this); }
void Component::invoke(const std::string& n, float delay, std::function<void()> fn) {
    Routines::invoke(this, n, delay, 0.0f, std::move(fn));
}
void Component::invokeRepeating(const std::string& n, float delay, float rate, std::function<void()> fn) {
    Routines::invoke(this, n, delay, rate, std::move(fn));
}
void Component::cancelInvoke(const std::string& n) { Routines::cancelInvoke(this, &n); }
void Component::cancelInvoke() { Routines::cancelInvoke(this, nullptr); }
bool Component::isInvoking(const std::string& n) const { return Routines::isInvoking(this, &n); }
bool Component::isInvoking() const { return Routines::isInvoking(this, nullptr); }

}  // namespace engine
