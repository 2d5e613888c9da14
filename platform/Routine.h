#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace engine {

struct RoutineRunner;

// A resumable routine: a C++20 coroutine started on a component with startRoutine.
// Inside, `co_await` one of the waits below, or another Routine to run it to its end.
class Routine {
public:
    struct promise_type {
        RoutineRunner* runner = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { if (h_) h_.destroy(); h_ = o.h_; o.h_ = {}; }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { if (h_) h_.destroy(); }

    Handle release() { auto h = h_; h_ = {}; return h; }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine runs it inside the current one, at once, until it ends.
    bool await_ready() const noexcept { return !h_; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume();

private:
    Handle h_{};
    Handle child_{};
};

enum class WaitKind { None, ScaledSeconds, RealSeconds, NextFrame, EndOfFrame, Condition };

struct RoutineRunner {
    uint64_t id = 0;
    engine::Handle<Component> owner;
    const Component* ownerRaw = nullptr;  // still matches while the owner is being torn down
    std::vector<Routine::Handle> stack;  // outermost first; the last one is running or waiting
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t frame = 0;
    std::function<bool()> condition;
    bool done = false;
    bool running = false;
    bool stopRequested = false;

    void destroyFrames();
};

// Refers to a started routine; reads as finished once it ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineRunner> r) : r_(std::move(r)) {}
    bool isRunning() const { auto r = r_.lock(); return r && !r->done; }
    std::shared_ptr<RoutineRunner> runner() const { return r_.lock(); }
    explicit operator bool() const { return isRunning(); }

private:
    std::weak_ptr<RoutineRunner> r_;
};

// ---- waits

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> condition;
    bool await_ready() const { return !condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
// Waits for a routine started elsewhere to finish.
struct WaitForRoutine {
    RoutineHandle handle;
    bool await_ready() const { return !handle.isRunning(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

// The scheduler the frame loop drives.
class Routines {
public:
    static RoutineHandle start(Component* owner, Routine routine);
    static void stop(const RoutineHandle& h);
    static void stopAll(const Component* owner);
    static void resumeDue();        // frame step 4
    static void resumeEndOfFrame();  // frame step 6
    static size_t running();
    static void clear();

    // Delayed calls by name, on scaled time.
    static void invoke(Component* owner, const std::string& name, float delay, float rate, std::function<void()> fn);
    static void cancelInvoke(const Component* owner, const std::string* name);
    static bool isInvoking(const Component* owner, const std::string* name);
    static void runDueInvokes();  // frame step 4, before routines
};

}  // namespace engine
